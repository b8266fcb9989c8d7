#pragma once
// Drives real windows from a test, as a user's mouse and keyboard would: the
// program started as a child process (LmrBackup.exe under Wine, no display
// needed) or windows of the test's own process. Controls are found by their
// layout names, which the skin engine puts on each view's window
// (tesk_property in skinengine/tesk.h). Every wait has a bound and fails the
// current test with a message saying what did not happen.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <functional>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace windowkit {

// The bound of every wait unless a call gives its own. Only a broken program
// meets it: a passing wait ends as soon as its condition holds, so the bound is
// wide enough for a machine loaded by every other test running beside it.
inline constexpr DWORD kWaitMs = 60000;

// Polls `condition` until it holds, pumping this thread's messages meanwhile
// (windows of the test's own thread stay live). On time-out, fails the test
// with "timed out waiting for <what>" and returns false.
bool WaitFor(const std::string& what, const std::function<bool()>& condition, DWORD timeoutMs = kWaitMs);

// One window of a skinned layout (or any window). Reads go straight to the
// window; actions are posted, so an action that opens a modal dialog or a
// menu does not hold the test: wait for its outcome with WaitFor.
class Control {
public:
    Control() = default;
    explicit Control(HWND window) : window_(window) {}
    [[nodiscard]] HWND hwnd() const { return window_; }
    explicit operator bool() const { return window_ != nullptr; }
    // The layout name ("" when the window has none).
    [[nodiscard]] std::wstring name() const;
    // The label used in failure messages: the layout name, else the class.
    [[nodiscard]] std::string label() const;

    // A window below this one by layout name: a visible one when there is
    // one (hidden pages keep their windows), else a hidden one; empty when
    // the name is not there.
    [[nodiscard]] Control Find(const std::wstring& name) const;
    // Waits until a visible window of that name is below this one; empty
    // (and the test failed) when none appears.
    [[nodiscard]] Control WaitFor(const std::wstring& name, DWORD timeoutMs = kWaitMs) const;

    // States.
    [[nodiscard]] std::wstring Text() const;  // window text (a tile: "title, detail")
    [[nodiscard]] bool Visible() const;       // the window and all its parents are shown
    [[nodiscard]] bool Enabled() const;
    [[nodiscard]] bool Checked() const;  // check and radio buttons, drawn ones included
    [[nodiscard]] bool Focused() const;  // has the keyboard focus of its thread
    [[nodiscard]] RECT ScreenRect() const;
    bool WaitVisible(bool visible = true, DWORD timeoutMs = kWaitMs) const;
    bool WaitGone(DWORD timeoutMs = kWaitMs) const;  // the window is destroyed

    // Actions. Each waits (bounded) for its control to be shown and enabled,
    // and fails the test (doing nothing) when it is missing or stays hidden or
    // disabled, as a user could not reach it either.
    // Click: BM_CLICK for buttons, check and radio buttons and the menu
    // button; the owner's message loop runs what follows.
    void Click() const;
    // The left mouse button pressed and released in the control's middle
    // (posted), for views that answer a press rather than a click.
    void Press() const;
    // Replaces an edit's text as typing would (the edit reports the change).
    void SetText(const std::wstring& text) const;
    // A key pressed and released on this control, wherever the focus is
    // (Program::PressKey sends one where the focus is).
    void PressKey(UINT virtualKey) const;

    // List boxes, combo boxes and list views: rows, one column's text,
    // selection. The owner hears a selection or double click as from the mouse.
    [[nodiscard]] int RowCount() const;
    [[nodiscard]] std::wstring RowText(int row, int column = 0) const;
    [[nodiscard]] int SelectedRow() const;  // -1 for none
    // A list view row's picture: its index in the list's small images.
    [[nodiscard]] int RowImage(int row) const;
    void SelectRow(int row) const;
    // List views: adds a row to the selection, as a Ctrl+click does.
    void ExtendSelection(int row) const;
    void DoubleClickRow(int row) const;
    // A progress bar's or scroll bar's position.
    [[nodiscard]] int Position() const;
    // Tree views: an item by the texts of its path from the root ("C:\",
    // "Users"), expanding the items on the way; null when missing.
    [[nodiscard]] HTREEITEM TreeItem(const std::vector<std::wstring>& path) const;
    [[nodiscard]] std::wstring TreeItemText(HTREEITEM item) const;
    [[nodiscard]] std::vector<std::wstring> TreeChildren(HTREEITEM parent) const;  // null: the roots
    void SelectTreeItem(HTREEITEM item) const;
    // The index of the item's state image (check boxes: 1 clear, 2 ticked, and
    // in the folder tree 3 partly ticked).
    [[nodiscard]] int TreeItemStateImage(HTREEITEM item) const;
    // A click on the item's state image (its check box), as with the mouse:
    // the pointer is moved there, since owners read it on NM_CLICK.
    void ClickTreeStateImage(HTREEITEM item) const;

private:
    bool Reachable(const char* action) const;
    HWND window_ = nullptr;
};

// Visible top-level windows of a process, front first.
[[nodiscard]] std::vector<HWND> TopWindows(DWORD processId);

// A program started for the test: in its own folder, with the test's
// environment (its redirected profile root), in a job so that whatever it
// starts (the schedule monitor) ends with it. Closing: WM_CLOSE to every
// window of the job's processes, then, past a bound, termination.
class Program {
public:
    // The program folder's LmrBackup.exe.
    [[nodiscard]] static std::wstring MainProgram();
    explicit Program(const std::wstring& path = MainProgram(), const std::wstring& arguments = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    [[nodiscard]] bool started() const { return process_.valid(); }
    [[nodiscard]] DWORD processId() const { return processId_; }
    // Waits for the first visible top-level window of the process.
    Control MainWindow(DWORD timeoutMs = kWaitMs);
    // Waits for a visible top-level window of the process, other than the
    // main window, that holds a visible control named `controlName`.
    Control WaitForDialog(const std::wstring& controlName, DWORD timeoutMs = kWaitMs);
    // The window that has the keyboard focus in the program's interface thread.
    [[nodiscard]] Control Focused() const;
    // A key pressed and released where the program's focus is, through its
    // message loop (Tab, Escape, Return and arrows behave as on a keyboard).
    void PressKey(UINT virtualKey) const;

    // Opens the menu of `menuButton` and chooses its item at `position`
    // (0 first; separators and disabled items do not count), with the arrow
    // keys and Return as a user at the keyboard would.
    void ChooseMenuItem(const Control& menuButton, int position);

    // True once the process has ended within the bound; the exit code out.
    bool WaitForExit(DWORD timeoutMs = kWaitMs, DWORD* exitCode = nullptr) const;
    // Closes the program and what it started; the program's exit code
    // (STILL_ACTIVE when it had to be terminated).
    DWORD Close(DWORD timeoutMs = kWaitMs);

private:
    std::vector<DWORD> JobProcesses() const;
    platform::UniqueHandle job_, process_;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
};

}  // namespace windowkit
