/*
 * Drives the windows of another program from a test through window messages. Program starts the
 * program suspended inside a job that kills the job's processes when the job is closed, finds its
 * top windows by process id, and closes it in stages. Control wraps one window and reads or acts
 * on it. Sent messages have a time bound, input is posted, and list- and tree-view structures are
 * passed through memory allocated in the owning process. Every wait polls with this thread's
 * messages pumped, and records a test failure when it times out.
 */
#include "tests/support/window_kit.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "skinengine/tesk.h"
#include "tests/support/testkit.h"

namespace windowkit {
namespace {

// The bound of one message sent to another program (it may be busy, never hung).
constexpr UINT kSendMs = 5000;

// UTF-8 for gtest's failure messages.
std::string Narrow(const std::wstring& text) {
    return platform::ToUtf8(text);
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Returns 0 when the window does not answer within kSendMs, after recording a failure, so callers
// read a silent window as a zero result.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendMs, &result)) {
        ADD_FAILURE() << "message " << message << " to a window got no answer";
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// A key as the keyboard driver posts it: down, then up.
void PostKey(HWND window, UINT virtualKey) {
    // The scan code goes in bits 16–23 and the repeat count of 1 in the low word; for the key-up
    // message, bits 30 and 31 (previous state down, key released) are set as well.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, virtualKey, scan | 1);
    PostMessageW(window, WM_KEYUP, virtualKey, scan | 1 | (LPARAM{3} << 30));
}

HWND FocusOfThread(DWORD threadId) {
    // The brace initializer sets cbSize, which must be filled in before the call.
    GUITHREADINFO info{sizeof(info)};
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

// Memory in the process that owns a window, for the messages of list and
// tree views whose structures the system does not carry between processes.
class RemoteMemory {
public:
    // Opens the owning process with memory rights only and commits a read-write block there. Any
    // failure leaves address_ null, and then Write and Read return false without touching
    // anything.
    RemoteMemory(HWND window, SIZE_T size) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        process_.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
        if (process_) address_ = VirtualAllocEx(process_.get(), nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        if (!address_) ADD_FAILURE() << "cannot reach the memory of the window's process";
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    ~RemoteMemory() {
        // The block is released with the object; the process handle closes through its holder.
        if (address_) VirtualFreeEx(process_.get(), address_, 0, MEM_RELEASE);
    }
    explicit operator bool() const { return address_ != nullptr; }
    // The remote address of byte `offset`.
    [[nodiscard]] void* at(SIZE_T offset) const { return static_cast<char*>(address_) + offset; }
    bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
        return address_ && WriteProcessMemory(process_.get(), at(offset), data, size, nullptr);
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size) const {
        return address_ && ReadProcessMemory(process_.get(), at(offset), data, size, nullptr);
    }

private:
    platform::UniqueHandle process_;
    void* address_ = nullptr;
};

// Room for the item text, in characters, after the structure in the remote block.
constexpr SIZE_T kTextChars = 1024;

// The text a list or tree view message writes into a remote buffer: the
// structure `item` lies first, the text after it.
template <typename Item>
std::wstring RemoteItemText(HWND window, UINT message, WPARAM wParam, Item item) {
    RemoteMemory memory(window, sizeof(Item) + kTextChars * sizeof(wchar_t));
    if (!memory) return {};
    // The pointer is an address in the other process, placed right after the structure, so the
    // control writes the text into the same block.
    item.pszText = static_cast<wchar_t*>(memory.at(sizeof(Item)));
    item.cchTextMax = kTextChars;
    memory.Write(0, &item, sizeof(item));
    Send(window, message, wParam, reinterpret_cast<LPARAM>(memory.at(0)));
    // The whole buffer is read back and cut at its first null. VirtualAllocEx commits zeroed
    // pages, so a message that writes nothing yields an empty string.
    std::wstring text(kTextChars, L'\0');
    memory.Read(sizeof(Item), text.data(), kTextChars * sizeof(wchar_t));
    text.resize(wcsnlen(text.c_str(), kTextChars));
    return text;
}

// The messages of the rows of a list box and of a combo box's list; null
// for other windows (list views).
struct RowMessages {
    UINT count, textLength, text, selection, select;
    WORD selectionChanged, doubleClicked;
};
// Class names compare without regard to case; any other class gets null and is treated as a list
// view.
const RowMessages* RowMessagesOf(HWND window) {
    static const RowMessages list{LB_GETCOUNT,  LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL,
                                  LB_SETCURSEL, LBN_SELCHANGE, LBN_DBLCLK};
    static const RowMessages combo{CB_GETCOUNT,  CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL,
                                   CB_SETCURSEL, CBN_SELCHANGE,   CBN_DBLCLK};
    const std::wstring className = ClassOf(window);
    if (lstrcmpiW(className.c_str(), L"ListBox") == 0) return &list;
    if (lstrcmpiW(className.c_str(), L"ComboBox") == 0) return &combo;
    return nullptr;
}

// The notification a user's action on a row leads to, which a program's own
// selection does not send.
void NotifyOwner(HWND window, WORD code) {
    // Posted, so the test goes on even if the owner opens a modal window in answer.
    PostMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code),
                 reinterpret_cast<LPARAM>(window));
}

// EnumWindows reports top-level windows in z-order, top first. Tooltip windows are skipped since
// they belong to controls. With visibleOnly set, hidden windows are left out too.
std::vector<HWND> TopWindowsOf(DWORD processId, bool visibleOnly) {
    struct Search {
        DWORD processId;
        bool visibleOnly;
        std::vector<HWND> found;
    } search{processId, visibleOnly, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s->processId || (s->visibleOnly && !IsWindowVisible(window))) return TRUE;
            if (ClassOf(window) == TOOLTIPS_CLASSW) return TRUE;
            s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls `condition` until it holds or the time is up, pumping this thread's
// messages meanwhile.
bool Poll(const std::function<bool()>& condition, DWORD timeoutMs) {
    // An event that is never signalled, so that each wait only pumps messages for up to 50 ms.
    static const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD start = timeGetTime();
    for (;;) {
        // The condition is tested before the deadline check, so a timeout of 0 still tests it
        // once.
        if (condition()) return true;
        // Unsigned subtraction keeps the elapsed time right across timeGetTime's wraparound.
        if (timeGetTime() - start >= timeoutMs) return false;
        (void)platform::WaitWithMessages(never, 50);
    }
}

}  // namespace

bool WaitFor(const std::string& what, const std::function<bool()>& condition, DWORD timeoutMs) {
    if (Poll(condition, timeoutMs)) return true;
    ADD_FAILURE() << "timed out after " << timeoutMs << " ms waiting for " << what;
    return false;
}

std::wstring Control::name() const {
    // The layout name is kept as a global atom stored in a window property; a window without one
    // has atom 0, which gives an empty name.
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(window_, tesk_property::kLayoutName)));
    wchar_t text[256] = {};
    return atom && GlobalGetAtomNameW(atom, text, 256) ? text : L"";
}

std::string Control::label() const {
    if (!window_) return "(no control)";
    const std::wstring layoutName = name();
    // The layout name in quotes, or the window class when there is none, for failure messages.
    return Narrow(layoutName.empty() ? L"a window of class " + ClassOf(window_) : L"\"" + layoutName + L"\"");
}

// Searches every descendant, not only direct children. The first visible match wins and ends the
// search; otherwise the first hidden match is returned, and a null Control when nothing matches.
Control Control::Find(const std::wstring& name) const {
    struct Search {
        const std::wstring& name;
        HWND visible = nullptr, hidden = nullptr;
    } search{name};
    EnumChildWindows(
        window_,
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            // Global atoms keep the case of the name first added ("butn_cancel"
            // of one layout serves "butn_Cancel" of another): names compare
            // without regard to case.
            if (CompareStringOrdinal(Control(window).name().c_str(), -1, s->name.c_str(), -1, TRUE) != CSTR_EQUAL)
                return TRUE;
            if (IsWindowVisible(window)) {
                s->visible = window;
                return FALSE;
            }
            if (!s->hidden) s->hidden = window;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return Control(search.visible ? search.visible : search.hidden);
}

// Searches again on each poll, since the control may be created or shown later; returns a null
// Control unless a visible match turned up in time.
Control Control::WaitFor(const std::wstring& name, DWORD timeoutMs) const {
    Control found;
    windowkit::WaitFor(
        "a visible \"" + Narrow(name) + "\" in " + label(),
        [&] {
            found = Find(name);
            return found.Visible();
        },
        timeoutMs);
    return found.Visible() ? found : Control();
}

std::wstring Control::Text() const {
    if (!window_) return {};
    // The length is asked for first, so the buffer has room for the terminator.
    const auto length = static_cast<size_t>(Send(window_, WM_GETTEXTLENGTH));
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<size_t>(
        Send(window_, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
    // Never longer than the reported length: the text may change between the two messages.
    text.resize(std::min(copied, length));
    return text;
}

bool Control::Visible() const {
    return window_ && IsWindowVisible(window_);
}

bool Control::Enabled() const {
    return window_ && IsWindowEnabled(window_);
}

bool Control::Checked() const {
    if (!window_) return false;
    const LONG type = GetWindowLongW(window_, GWL_STYLE) & BS_TYPEMASK;
    // An owner-drawn button keeps its check state in a window property, where BM_GETCHECK would
    // not see it.
    if (type == BS_OWNERDRAW) return GetPropW(window_, tesk_property::kChecked) != nullptr;
    return Send(window_, BM_GETCHECK) == BST_CHECKED;
}

bool Control::Focused() const {
    // The focus is read from the GUI state of the control's own thread, since another process's
    // focus is not visible through GetFocus.
    return window_ && FocusOfThread(GetWindowThreadProcessId(window_, nullptr)) == window_;
}

RECT Control::ScreenRect() const {
    RECT rect{};
    if (window_) GetWindowRect(window_, &rect);
    return rect;
}

bool Control::WaitVisible(bool visible, DWORD timeoutMs) const {
    return windowkit::WaitFor(
        label() + (visible ? " to show" : " to hide"), [&] { return Visible() == visible; }, timeoutMs);
}

bool Control::WaitGone(DWORD timeoutMs) const {
    return windowkit::WaitFor(
        label() + " to close", [&] { return !IsWindow(window_); }, timeoutMs);
}

// A missing window fails at once. Otherwise the poll waits until the control is visible and
// enabled, or gone, for up to kWaitMs, and then checks again. The failure names the cause: gone,
// disabled (visible but not enabled), or hidden.
bool Control::Reachable(const char* action) const {
    if (!window_ || !IsWindow(window_)) {
        ADD_FAILURE() << "cannot " << action << ": no such control";
        return false;
    }
    // As a user waits to see the control, up to the bound.
    if (Poll([&] { return (Visible() && Enabled()) || !IsWindow(window_); }, kWaitMs) && Visible() && Enabled())
        return true;
    ADD_FAILURE() << "cannot " << action << " " << label() << ": it is "
                  << (!IsWindow(window_) ? "gone"
                      : Visible()        ? "disabled"
                                         : "hidden");
    return false;
}

void Control::Click() const {
    // Posted rather than sent: a click that opens a modal dialog would otherwise keep the test
    // waiting.
    if (Reachable("click")) PostMessageW(window_, BM_CLICK, 0, 0);
}

void Control::Press() const {
    if (!Reachable("press")) return;
    RECT client{};
    GetClientRect(window_, &client);
    // For controls that act on the mouse rather than on BM_CLICK: a press and a release at the
    // middle of the client area.
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window_, WM_LBUTTONUP, 0, at);
}

void Control::SetText(const std::wstring& text) const {
    if (!Reachable("type into")) return;
    // Selecting all text first makes the replacement overwrite the old text; the read-back then
    // checks that the control took the whole of it.
    Send(window_, EM_SETSEL, 0, -1);
    Send(window_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (Text() != text) ADD_FAILURE() << label() << " did not take the text " << Narrow(text);
}

void Control::PressKey(UINT virtualKey) const {
    if (Reachable("press a key on")) PostKey(window_, virtualKey);
}

int Control::RowCount() const {
    if (!window_) return 0;
    const RowMessages* rows = RowMessagesOf(window_);
    // List views have no RowMessages entry, so their count comes from LVM_GETITEMCOUNT.
    return static_cast<int>(Send(window_, rows ? rows->count : LVM_GETITEMCOUNT));
}

std::wstring Control::RowText(int row, int column) const {
    if (!window_) return {};
    if (const RowMessages* rows = RowMessagesOf(window_)) {
        const auto length = Send(window_, rows->textLength, static_cast<WPARAM>(row));
        // LB_ERR and CB_ERR are -1, so a row that does not exist gives an empty string.
        if (length < 0) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        Send(window_, rows->text, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        return text;
    }
    LVITEMW item{};
    item.iSubItem = column;
    // For list views, column picks the subitem, with 0 as the item's own text.
    return RemoteItemText(window_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item);
}

int Control::RowImage(int row) const {
    if (!window_) return -1;
    RemoteMemory memory(window_, sizeof(LVITEMW));
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    // Preset to -1: if the remote memory is missing, Read fails and -1 comes back as no image.
    item.iImage = -1;
    memory.Write(0, &item, sizeof(item));
    Send(window_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.at(0)));
    memory.Read(0, &item, sizeof(item));
    return item.iImage;
}

int Control::SelectedRow() const {
    if (!window_) return -1;
    if (const RowMessages* rows = RowMessagesOf(window_)) return static_cast<int>(Send(window_, rows->selection));
    // Searching from -1 finds the first selected item; the result is -1 when none is selected.
    return static_cast<int>(Send(window_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void Control::SelectRow(int row) const {
    if (!Reachable("select a row of")) return;
    if (row < 0 || row >= RowCount()) {
        ADD_FAILURE() << label() << " has no row " << row;
        return;
    }
    // A selection made through a message sends no notification, so the owner is told as if a user
    // had chosen the row.
    if (const RowMessages* rows = RowMessagesOf(window_)) {
        Send(window_, rows->select, static_cast<WPARAM>(row));
        NotifyOwner(window_, rows->selectionChanged);
        return;
    }
    RemoteMemory memory(window_, sizeof(LVITEMW));
    LVITEMW item{};
    // With row -1, LVM_SETITEMSTATE applies to every row; state 0 here clears selection and focus
    // on all of them before the one row is set.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    memory.Write(0, &item, sizeof(item));
    Send(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(memory.at(0)));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    memory.Write(0, &item, sizeof(item));
    Send(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.at(0)));
    Send(window_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

// List views only: the row is added to the selection, and rows already selected stay selected.
void Control::ExtendSelection(int row) const {
    if (!Reachable("extend the selection of")) return;
    if (RowMessagesOf(window_) || row < 0 || row >= RowCount()) {
        ADD_FAILURE() << label() << " is no list view with a row " << row;
        return;
    }
    RemoteMemory memory(window_, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    memory.Write(0, &item, sizeof(item));
    Send(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.at(0)));
}

void Control::DoubleClickRow(int row) const {
    SelectRow(row);
    if (!window_ || row < 0 || row >= RowCount()) return;
    if (const RowMessages* rows = RowMessagesOf(window_)) {
        NotifyOwner(window_, rows->doubleClicked);
        return;
    }
    RemoteMemory memory(window_, sizeof(RECT));
    // LVM_GETITEMRECT takes the part of the item it should measure in the rectangle's left field;
    // the brace initializer puts LVIR_LABEL there.
    RECT bounds{LVIR_LABEL};
    memory.Write(0, &bounds, sizeof(bounds));
    Send(window_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.at(0)));
    memory.Read(0, &bounds, sizeof(bounds));
    // The middle of the row's label, in client coordinates, where a user's double-click would
    // land.
    const LPARAM at = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    PostMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(window_, WM_LBUTTONUP, 0, at);
}

int Control::Position() const {
    if (!window_) return 0;
    const std::wstring className = ClassOf(window_);
    // Progress bars answer PBM_GETPOS; every other class is asked as a scroll bar.
    if (lstrcmpiW(className.c_str(), PROGRESS_CLASSW) == 0) return static_cast<int>(Send(window_, PBM_GETPOS));
    return static_cast<int>(Send(window_, SBM_GETPOS));
}

std::wstring Control::TreeItemText(HTREEITEM item) const {
    if (!window_ || !item) return {};
    TVITEMW request{};
    request.mask = TVIF_TEXT | TVIF_HANDLE;
    request.hItem = item;
    return RemoteItemText(window_, TVM_GETITEMW, 0, request);
}

std::vector<std::wstring> Control::TreeChildren(HTREEITEM parent) const {
    std::vector<std::wstring> texts;
    if (!window_) return texts;
    auto item = reinterpret_cast<HTREEITEM>(
        Send(window_, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    for (; item;
         item = reinterpret_cast<HTREEITEM>(Send(window_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        texts.push_back(TreeItemText(item));
    return texts;
}

// Walks one level per path element, matching item text without regard to case. Returns null when
// any level is missing or the path is empty.
HTREEITEM Control::TreeItem(const std::vector<std::wstring>& path) const {
    HTREEITEM parent = nullptr;
    for (size_t depth = 0; depth < path.size(); ++depth) {
        // Each parent is expanded before its children are read, so a tree that adds children only
        // on expansion has them by now.
        if (parent) Send(window_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        auto item = reinterpret_cast<HTREEITEM>(
            Send(window_, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
        while (item && lstrcmpiW(TreeItemText(item).c_str(), path[depth].c_str()) != 0)
            item =
                reinterpret_cast<HTREEITEM>(Send(window_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
        if (!item) return nullptr;
        parent = item;
    }
    return parent;
}

void Control::SelectTreeItem(HTREEITEM item) const {
    if (Reachable("select an item of")) Send(window_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

int Control::TreeItemStateImage(HTREEITEM item) const {
    if (!window_ || !item) return 0;
    const auto state =
        static_cast<UINT>(Send(window_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
    // The state image index lives in bits 12–15; for example, state 0x2000 gives 2.
    return static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
}

void Control::ClickTreeStateImage(HTREEITEM item) const {
    if (!Reachable("click in") || !item) return;
    Send(window_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    // One remote block holds the item rectangle first, followed by the hit-test structure.
    RemoteMemory memory(window_, sizeof(RECT) + sizeof(TVHITTESTINFO));
    RECT text{};
    memory.Write(0, &item, sizeof(item));  // the message's input: the item, where the rectangle comes back
    // wParam TRUE asks for the rectangle of the text alone.
    Send(window_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(memory.at(0)));
    memory.Read(0, &text, sizeof(text));
    // The state image lies left of the text (and of the item's picture).
    const LONG y = (text.top + text.bottom) / 2;
    // Scans leftward one pixel at a time from just left of the text until the hit test reports
    // this item's state icon; reaching x = 0 means the item has none.
    for (LONG x = text.left - 1; x >= 0; --x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        memory.Write(sizeof(RECT), &hit, sizeof(hit));
        Send(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(memory.at(sizeof(RECT))));
        memory.Read(sizeof(RECT), &hit, sizeof(hit));
        if (hit.hItem == item && (hit.flags & TVHT_ONITEMSTATEICON)) {
            // The pointer goes there too: the owner reads it to tell where the click was.
            POINT screen{x, y};
            ClientToScreen(window_, &screen);
            SetCursorPos(screen.x, screen.y);
            PostMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            PostMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            return;
        }
    }
    ADD_FAILURE() << label() << ": the item shows no state image";
}

std::vector<HWND> TopWindows(DWORD processId) {
    return TopWindowsOf(processId, true);
}

std::wstring Program::MainProgram() {
    return platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe");
}

Program::Program(const std::wstring& path, const std::wstring& arguments) {
    // Kill-on-close: when job_ is closed or reset, every process still in the job ends, including
    // children the program started.
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_) SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));

    // The pointer goes off the windows first: a pointer that an earlier click
    // left over the new window's left bar would show its other group, and any
    // control under it would show its hover look.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    std::wstring commandLine = L"\"" + path + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    const std::wstring folder = platform::FolderOf(path);
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION info{};
    // Environment: this test's own, its redirected profile root included.
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        folder.c_str(), &startup, &info)) {
        ADD_FAILURE() << "cannot start " << Narrow(path) << " (error " << GetLastError() << ")";
        return;
    }
    process_.reset(info.hProcess);
    processId_ = info.dwProcessId;
    if (job_) AssignProcessToJobObject(job_.get(), info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
}

Program::~Program() {
    Close();
}

Control Program::MainWindow(DWORD timeoutMs) {
    // A cached main window is returned at once while it still exists.
    if (main_ && IsWindow(main_)) return Control(main_);
    WaitFor(
        "the main window of the started program",
        [&] {
            for (HWND window : TopWindows(processId_)) {
                // An unowned visible top window counts as the main window; when there are several,
                // the last one in z-order wins.
                if (!GetWindow(window, GW_OWNER)) main_ = window;
            }
            return main_ != nullptr;
        },
        timeoutMs);
    return Control(main_);
}

Control Program::WaitForDialog(const std::wstring& controlName, DWORD timeoutMs) {
    HWND dialog = nullptr;
    WaitFor(
        "a window of the program holding \"" + Narrow(controlName) + "\"",
        [&] {
            for (HWND window : TopWindows(processId_)) {
                // Any top window other than the main one that holds the named control visibly; the
                // main window must already be known for it to be left out.
                if (window != main_ && Control(window).Find(controlName).Visible()) dialog = window;
            }
            return dialog != nullptr;
        },
        timeoutMs);
    return Control(dialog);
}

// The focus is read on the thread of the main window, so it is known only after MainWindow found
// that window; before then the result is a null Control.
Control Program::Focused() const {
    const HWND anyWindow = main_ ? main_ : nullptr;
    if (!anyWindow) return {};
    return Control(FocusOfThread(GetWindowThreadProcessId(anyWindow, nullptr)));
}

void Program::PressKey(UINT virtualKey) const {
    Control focused;
    if (WaitFor("a window of the program to have the focus for the key " + std::to_string(virtualKey), [&] {
            focused = Focused();
            return static_cast<bool>(focused);
        }))
        PostKey(focused.hwnd(), virtualKey);
}

void Program::ChooseMenuItem(const Control& menuButton, int position) {
    // Another window taking the activation closes an open menu, as it should:
    // the keys go straight to the menu's window, sent, so they reach it while
    // it is open or fail, and then the menu is opened again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The menu is found as the top window that was not there before the click.
        const std::vector<HWND> before = TopWindows(processId_);
        menuButton.Click();
        HWND menu = nullptr;
        if (!Poll(
                [&] {
                    for (HWND window : TopWindows(processId_)) {
                        if (std::find(before.begin(), before.end(), window) == before.end()) menu = window;
                    }
                    return menu != nullptr;
                },
                3000))
            continue;
        // Return is sent without waiting: the chosen item may open a modal dialog.
        bool delivered = true;
        // position+1 Down keys, then Return: for position 2, three Downs and then Return. Downs
        // are sent with a bound, so a closed menu shows up as a failed send.
        for (int i = 0; i <= position + 1 && delivered; ++i) {
            const UINT key = i <= position ? VK_DOWN : VK_RETURN;
            const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
            DWORD_PTR result = 0;
            delivered = IsWindow(menu) && (key == VK_RETURN ? SendNotifyMessageW(menu, WM_KEYDOWN, key, scan | 1)
                                                            : SendMessageTimeoutW(menu, WM_KEYDOWN, key, scan | 1,
                                                                                  SMTO_NORMAL, kSendMs, &result)) != 0;
        }
        if (delivered) {
            Control(menu).WaitGone();
            return;
        }
        // Retried at most five times before the failure is recorded.
        Sleep(500);  // a menu closed by the activation does not open again at once
    }
    ADD_FAILURE() << "the menu of " << menuButton.label() << " did not stay open for its item to be chosen";
}

bool Program::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const {
    if (!process_) return false;
    if (!platform::WaitWithMessages(process_.get(), timeoutMs)) return false;
    if (exitCode) GetExitCodeProcess(process_.get(), exitCode);
    return true;
}

// Room for 64 ids: the one inside the list structure plus 63 after it; the loop caps its reading
// at 64 as well.
std::vector<DWORD> Program::JobProcesses() const {
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 64;
    std::vector<DWORD> processes;
    if (!job_ || !QueryInformationJobObject(job_.get(), JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr))
        return processes;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < 64; ++i)
        processes.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    return processes;
}

// Returns the program's exit code, or STILL_ACTIVE when it had not ended within the timeout or was
// never started. A second call finds no process and returns STILL_ACTIVE.
DWORD Program::Close(DWORD timeoutMs) {
    if (!process_) return STILL_ACTIVE;
    DWORD exitCode = STILL_ACTIVE;
    // The program first (its dialogs before its main window), then what it started.
    for (HWND window : TopWindowsOf(processId_, true)) PostMessageW(window, WM_CLOSE, 0, 0);
    if (!WaitForExit(timeoutMs, &exitCode)) exitCode = STILL_ACTIVE;
    // What it started (the schedule monitor) is asked alike, again while it
    // lasts: one still starting has no window to ask yet.
    const DWORD start = timeGetTime();
    // The job's list includes the main program while it still runs; each pass asks every window
    // again, since a process that is still starting may only now have one.
    for (std::vector<DWORD> others = JobProcesses(); !others.empty() && timeGetTime() - start < timeoutMs;
         others = JobProcesses()) {
        for (DWORD other : others) {
            for (HWND window : TopWindowsOf(other, false)) PostMessageW(window, WM_CLOSE, 0, 0);
        }
        Sleep(200);
    }
    // Whatever has not closed by now is ended through the job, and then the handles are dropped.
    if (job_) TerminateJobObject(job_.get(), 1);
    job_.reset();
    process_.reset();
    return exitCode;
}

}  // namespace windowkit
