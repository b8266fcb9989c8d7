#pragma once
// A top-level window drawn by the skin engine from a layout: the base of the
// main frame and of every dialog. Runs on the user-interface thread.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/event_bindings.h"
#include "ui/skin/control.h"

namespace ui {

// What a frame button does when clicked (or, for 3 and 4, pressed).
enum class Role {
    Close = 0,
    Minimize = 1,
    Maximize = 2,     // maximise or restore
    Drag = 3,         // moves the window; a double press maximises or restores
    Resize = 4,       // resize grip
    Affirmative = 5,  // dialogs: ends with 0
    Negative = 6,     // dialogs: ends with 1
};

class SkinWindow {
public:
    SkinWindow();
    SkinWindow(const SkinWindow&) = delete;
    SkinWindow& operator=(const SkinWindow&) = delete;
    virtual ~SkinWindow();

    // Creates the window, binds the layout to it and runs the class's own
    // creation step. A rectangle narrower or lower than 1 takes the layout's
    // natural size. False when the window or the layout cannot be made.
    bool Create(const std::wstring& layoutFile, const RECT& rect, HWND owner = nullptr);
    void Destroy();

    [[nodiscard]] HWND hwnd() const { return window_; }
    [[nodiscard]] skin::Control Root() const { return root_; }
    // A control of the layout by name (empty when missing; the name is noted).
    [[nodiscard]] skin::Control Find(const std::wstring& name) const;
    // Names looked up with Find that the layout does not have.
    [[nodiscard]] const std::vector<std::wstring>& missingControls() const { return missing_; }
    EventBindings& bindings() { return bindings_; }

    bool BindRole(const std::wstring& name, Role role);
    [[nodiscard]] SIZE minimumSize() const { return minimumSize_; }
    void SetMinimumSize(SIZE size) { minimumSize_ = size; }
    [[nodiscard]] bool IsMaximized() const;
    void ToggleMaximize();

protected:
    // The window class and its style; the main frame registers its own.
    [[nodiscard]] virtual std::wstring ClassName() const;
    [[nodiscard]] virtual DWORD Style() const;
    virtual void RegisterClass(const std::wstring& name) const;
    // The class's bindings and initial state, after the surface exists.
    virtual bool OnCreated() { return true; }
    // The program's handling of a window message, before the engine's.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // A role a derived class gives a meaning (dialogs: 5 and 6).
    virtual void OnRole(Role role);
    // Called on WM_DESTROY while the views still exist, and after the
    // surface is detached.
    virtual void OnDestroying() {}
    virtual void OnDestroyed() {}
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // 96-DPI pixels to the window's pixels.
    [[nodiscard]] LONG Scaled(LONG pixels) const { return static_cast<LONG>(pixels * scale_ + 0.5); }

private:
    bool BindRoleTo(skin::Control control, Role role);
    bool OnDragPress();

    HWND window_ = nullptr;
    skin::Control root_;
    EventBindings bindings_;
    SIZE minimumSize_{600, 400};  // at 96 DPI
    double scale_ = 1.0;
    bool resizing_ = false;
    POINT resizeStart_{};
    RECT resizeFrame_{};
    DWORD lastPressTime_ = 0;
    POINT lastPressPoint_{};
    mutable std::vector<std::wstring> missing_;
};

}  // namespace ui
