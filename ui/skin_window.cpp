/*
 * Creates a top-level popup, attaches a skin-engine surface built from a layout, and routes its
 * messages. WindowProc finds the object stored at WM_NCCREATE, lets HandleMessage answer first,
 * and passes the rest to the engine or to DefWindowProcW. Create needs a host; it scales the size
 * given at 96 DPI, makes the surface, sizes the root and binds the frame controls to roles.
 * WM_DESTROY unbinds, detaches the surface, leaves the host's list, and posts a quit message for
 * the main window.
 */
#include "ui/skin_window.h"

#include <algorithm>
#include <cstdlib>

#include "ui/skin/host.h"

namespace ui {
namespace {

constexpr wchar_t kGenericClass[] = L"LmrSkinWindow";

}  // namespace

SkinWindow::SkinWindow() = default;

SkinWindow::~SkinWindow() {
    Destroy();
}

std::wstring SkinWindow::ClassName() const {
    return kGenericClass;
}

DWORD SkinWindow::Style() const {
    return WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU;
}

void SkinWindow::RegisterClass(const std::wstring& name) const {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS | CS_DROPSHADOW;
    windowClass.lpfnWndProc = &SkinWindow::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.lpszClassName = name.c_str();
    RegisterClassExW(&windowClass);
}

bool SkinWindow::Create(const std::wstring& layoutFile, const RECT& rect, HWND owner) {
    skin::Host* host = skin::CurrentHost();
    // Create fails with no host, or when this object already has a window; a second Create needs
    // Destroy first.
    if (!host || window_) return false;
    const std::wstring className = ClassName();
    WNDCLASSEXW existing{sizeof(existing)};
    // The class is registered once per process, by the first Create that uses that class name.
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), className.c_str(), &existing)) RegisterClass(className);
    // Rectangles and sizes are given at 96 DPI; the window is made at the system's.
    HDC screen = GetDC(nullptr);
    // For example, at 144 DPI scale_ is 1.5, so a 600 by 400 rectangle makes a 900 by 600 window;
    // the position is used as given.
    scale_ = GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, screen);
    // Passing this as the creation parameter lets WindowProc store the object at WM_NCCREATE, so
    // HandleMessage already runs during CreateWindowExW.
    window_ = CreateWindowExW(0, className.c_str(), L"", Style(), rect.left, rect.top, Scaled(rect.right - rect.left),
                              Scaled(rect.bottom - rect.top), owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!window_) return false;

    const std::wstring bare = host->EnterLayoutFolder(layoutFile);
    tagSurParamW param{};
    param.size = sizeof(param);
    param.engine = host->EngineObject();
    param.rect = rect;
    param.layout = bare.c_str();
    param.flag = 1;
    skin::Reference surface(CSurfaceManage::GetSurfaceManage()->CreateSurfaceW(window_, &param));
    surface.reset();  // the window keeps the surface until DetachSurface
    // CreateSurfaceW fills param.rootView; when it stays null, the layout could not be made.
    root_ = skin::Control(param.rootView);
    if (root_) {
        if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) {
            const SIZE natural = root_.NaturalSize();
            SetWindowPos(window_, nullptr, 0, 0, natural.cx, natural.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT client{};
        GetClientRect(window_, &client);
        root_.SetSize({client.right, client.bottom});
        if (skin::Control resize = root_.Child(L"resize")) resize.SetResizeCursor();
    }
    // The layout folder is left whether or not the root came back, before the failure path
    // destroys the window.
    host->LeaveLayoutFolder();
    if (!root_) {
        Destroy();
        return false;
    }
    host->AddWindow(window_);
    // Every skinned window's frame buttons, where its layout has them.
    BindRoleTo(root_.Child(L"drag"), Role::Drag);
    BindRoleTo(root_.Child(L"resize"), Role::Resize);
    BindRoleTo(root_.Child(L"butn_close"), Role::Close);
    BindRoleTo(root_.Child(L"butn_minimize"), Role::Minimize);
    BindRoleTo(root_.Child(L"butn_maximize"), Role::Maximize);
    return OnCreated();
}

void SkinWindow::Destroy() {
    // DestroyWindow sends WM_DESTROY and WM_NCDESTROY, and WindowProc clears window_ at the
    // latter, so a second call or the destructor does nothing.
    if (window_) DestroyWindow(window_);
}

skin::Control SkinWindow::Find(const std::wstring& name) const {
    skin::Control control = root_.Child(name);
    // A name is noted only when a root exists and the lookup fails, and each missing name is noted
    // once.
    if (!control && root_ && std::find(missing_.begin(), missing_.end(), name) == missing_.end())
        missing_.push_back(name);
    return control;
}

bool SkinWindow::BindRole(const std::wstring& name, Role role) {
    return BindRoleTo(Find(name), role);
}

bool SkinWindow::BindRoleTo(skin::Control control, Role role) {
    if (role == Role::Drag) {
        return bindings_.Bind(control, tesk_event::kPointerPress,
                              [this](intptr_t, intptr_t) { return OnDragPress() ? 1 : 0; });
    }
    if (role == Role::Resize) {
        // The grip holds the mouse while the button is down; each move sizes
        // the window (a borderless window has no sizing loop of its own).
        control.SetResizeCursor();
        bindings_.Bind(control, tesk_event::kPointerPress, [this, control](intptr_t x, intptr_t y) {
            // A maximised window ignores the grip but still claims the press.
            if (IsMaximized()) return 1;
            resizeStart_ = {static_cast<LONG>(x), static_cast<LONG>(y)};
            GetWindowRect(window_, &resizeFrame_);
            resizing_ = true;
            SetCapture(control.Window());
            return 1;
        });
        return bindings_.Bind(control, tesk_event::kPointerMove, [this](intptr_t x, intptr_t y) {
            if (!resizing_) return 0;
            // A move with the left button up ends the resize, in case the release never reached
            // the grip.
            if (GetKeyState(VK_LBUTTON) >= 0) {
                resizing_ = false;
                ReleaseCapture();
                return 1;
            }
            // For example, a frame 800 wide pressed at x 790 and moved to x 850 becomes 860 wide,
            // never narrower than the scaled minimum.
            const LONG width =
                std::max<LONG>(Scaled(minimumSize_.cx), resizeFrame_.right - resizeFrame_.left + (x - resizeStart_.x));
            const LONG height =
                std::max<LONG>(Scaled(minimumSize_.cy), resizeFrame_.bottom - resizeFrame_.top + (y - resizeStart_.y));
            SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 1;
        });
    }
    // Drag and Resize return above, so only the other roles are bound to clicks, which reach the
    // virtual OnRole.
    return bindings_.On(control, tesk_event::kClick, [this, role] { OnRole(role); });
}

bool SkinWindow::OnDragPress() {
    POINT at{};
    GetCursorPos(&at);
    const DWORD now = GetTickCount();
    // A press counts as double when it comes within the double-click time and within half the
    // double-click rectangle of the last press, in each direction.
    const bool doublePress = now - lastPressTime_ <= GetDoubleClickTime() &&
                             std::abs(at.x - lastPressPoint_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                             std::abs(at.y - lastPressPoint_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // Zeroing the time after a double press makes the next press start a new pair instead of
    // toggling again.
    lastPressTime_ = doublePress ? 0 : now;
    lastPressPoint_ = at;
    if (doublePress) {
        ToggleMaximize();
        return true;
    }
    if (IsMaximized()) return false;
    ReleaseCapture();
    // Capture is released so that the system's move loop, which a caption press starts, gets the
    // mouse.
    SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return true;
}

bool SkinWindow::IsMaximized() const {
    return window_ && IsZoomed(window_);
}

void SkinWindow::ToggleMaximize() {
    ShowWindow(window_, IsMaximized() ? SW_RESTORE : SW_MAXIMIZE);
}

void SkinWindow::OnRole(Role role) {
    switch (role) {
        case Role::Close:
            PostMessageW(window_, WM_CLOSE, 0, 0);
            break;
        case Role::Minimize:
            ShowWindow(window_, SW_MINIMIZE);
            break;
        case Role::Maximize:
            ToggleMaximize();
            break;
        default:
            break;
    }
}

bool SkinWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SIZE:
            if (root_) {
                root_.SetSize({LOWORD(lParam), HIWORD(lParam)});
                root_.Relayout();
            }
            return false;
        case WM_COMMAND:
            // Enter (sent by the dialog keyboard handling) presses the focused button.
            if (LOWORD(wParam) == IDOK && lParam == 0) {
                HWND focus = GetFocus();
                wchar_t className[16] = {};
                if (focus && IsChild(window_, focus) && GetClassNameW(focus, className, 16) &&
                    lstrcmpiW(className, L"Button") == 0) {
                    SendMessageW(focus, BM_CLICK, 0, 0);
                }
                // Any Enter is consumed here, so it never reaches the engine, even when the focus
                // is not on a button.
                result = 0;
                return true;
            }
            return false;
        case WM_DPICHANGED:
            // For example, a new DPI of 120 gives a scale_ of 1.25, which later minimum sizes and
            // resizes then use.
            scale_ = HIWORD(wParam) / 96.0;
            return false;  // the engine places the window and its views
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {Scaled(minimumSize_.cx), Scaled(minimumSize_.cy)};
            result = 0;
            return true;
        }
        case WM_DESTROY: {
            // The order matters: the derived class sees its views first, bindings go before the
            // surface is detached, and the main-window test comes before RemoveWindow.
            OnDestroying();
            bindings_.Clear();
            CSurfaceManage::GetSurfaceManage()->DetachSurface(window_);
            root_ = skin::Control();
            skin::Host* host = skin::CurrentHost();
            const bool mainWindow = host && host->MainWindow() == window_;
            if (host) host->RemoveWindow(window_);
            OnDestroyed();
            if (mainWindow) {
                host->SetMainWindow(nullptr);
                OutputDebugStringW(L"Exit application now!");
                // The quit ends the application's loop; a running modal dialog posts it again once
                // its GetMessageW receives it.
                PostQuitMessage(0);
            }
            return false;
        }
        default:
            return false;
    }
}

LRESULT CALLBACK SkinWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SkinWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, such as the first WM_GETMINMAXINFO, find no object and go
    // to DefWindowProcW.
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) self->window_ = window;
    LRESULT result = 0;
    if (self->HandleMessage(message, wParam, lParam, result)) return result;
    // The object is unlinked at WM_NCDESTROY, after HandleMessage, so later messages and Destroy
    // see no window.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
    }
    const TeskEventMsg event{window, message, wParam, lParam};
    // Messages the engine claims go to its dispatcher and the rest go to DefWindowProcW; every
    // event is ended with Tesk0EndUseEvent either way.
    result = Tesk0EventKind(&event) ? Tesk0DispatchEvent(&event) : DefWindowProcW(window, message, wParam, lParam);
    Tesk0EndUseEvent(&event);
    return result;
}

}  // namespace ui
