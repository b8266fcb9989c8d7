// A menu button's items in a popup window drawn in the engine's look: opens
// below the band that holds the button, takes the keyboard while it is open
// (arrows, Home, End, Return, Space, Escape, first letters), follows the
// pointer, and closes when it loses the activation. The chosen item's event
// fires after the popup is gone, so the item may open a dialog or close the
// window that owns the menu.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cwctype>

#include "skinengine/objects.h"

namespace skinengine {
namespace {

constexpr wchar_t kPopupClass[] = L"TeskMenu";
// Below this, a click on the menu button that closed its own popup (by taking
// the activation) does not open it again at once.
constexpr DWORD kReopenGuardMs = 400;

struct Popup {
    View* menu = nullptr;
    std::vector<View*> items;  // the visible items and separators
    std::vector<RECT> rows;    // each item's rectangle in the popup
    int hot = -1;
    bool tracking = false;
    bool closing = false;  // closed by the user, not by losing the activation
};

View* g_lastClosedMenu = nullptr;
DWORD g_lastClosedAt = 0;

Popup* PopupOf(HWND window) {
    return reinterpret_cast<Popup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool Choosable(const View& item) {
    return item.kind == Kind::MenuItem && item.enabled;
}

// While the popup is open its button stays lit and its tooltip is off.
void MarkOpen(View& menu, bool open) {
    if (menu.surface && menu.surface->tooltips) SendMessageW(menu.surface->tooltips, TTM_ACTIVATE, !open, 0);
    menu.checked = open;
    if (menu.window) InvalidateRect(menu.window, nullptr, FALSE);
}

void SetHot(HWND window, Popup& popup, int hot) {
    if (popup.hot == hot) return;
    popup.hot = hot;
    InvalidateRect(window, nullptr, FALSE);
}

// The next choosable item from `from` in steps of `step`, wrapping around.
int NextChoosable(const Popup& popup, int from, int step) {
    const int count = static_cast<int>(popup.items.size());
    int at = from;
    for (int i = 0; i < count; ++i) {
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (Choosable(*popup.items[at])) return at;
    }
    return -1;
}

int ItemAt(const Popup& popup, POINT point) {
    for (size_t i = 0; i < popup.rows.size(); ++i) {
        if (PtInRect(&popup.rows[i], point) && Choosable(*popup.items[i])) return static_cast<int>(i);
    }
    return -1;
}

void Close(HWND window) {
    Popup* popup = PopupOf(window);
    if (!popup) return;
    popup->closing = true;
    DestroyWindow(window);
}

void Choose(HWND window, int index, bool byKey) {
    Popup* popup = PopupOf(window);
    if (!popup || index < 0 || !Choosable(*popup->items[index])) return;
    View* item = popup->items[index];
    Close(window);
    Fire(item, byKey ? tesk_event::kMenuChosenByKey : tesk_event::kMenuChosen, reinterpret_cast<intptr_t>(item));
}

bool OnKey(HWND window, Popup& popup, WPARAM key) {
    switch (key) {
        case VK_DOWN:
            SetHot(window, popup, NextChoosable(popup, popup.hot, 1));
            return true;
        case VK_UP:
            SetHot(window, popup, NextChoosable(popup, popup.hot, -1));
            return true;
        case VK_HOME:
            SetHot(window, popup, NextChoosable(popup, -1, 1));
            return true;
        case VK_END:
            SetHot(window, popup, NextChoosable(popup, -1, -1));
            return true;
        case VK_RETURN:
        case VK_SPACE:
            Choose(window, popup.hot, true);
            return true;
        case VK_ESCAPE:
        case VK_MENU:
        case VK_F10:
            Close(window);
            return true;
        default:
            return false;
    }
}

// A letter chooses the first item that begins with it.
void OnLetter(HWND window, Popup& popup, wchar_t letter) {
    for (size_t i = 0; i < popup.items.size(); ++i) {
        const View& item = *popup.items[i];
        if (Choosable(item) && !item.text.empty() && std::towupper(item.text[0]) == std::towupper(letter)) {
            Choose(window, static_cast<int>(i), true);
            return;
        }
    }
}

void Paint(HWND window, const Popup& popup) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    PaintMenuPopup(dc, *popup.menu, client, popup.items, popup.rows, popup.hot);
    EndPaint(window, &paint);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Popup* popup = PopupOf(window);
    if (!popup) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(window, *popup);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (OnKey(window, *popup, wParam)) return 0;
            break;
        case WM_CHAR:
            OnLetter(window, *popup, static_cast<wchar_t>(wParam));
            return 0;
        case WM_MOUSEMOVE: {
            if (!popup->tracking) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
                popup->tracking = TrackMouseEvent(&track) != FALSE;
            }
            SetHot(window, *popup, ItemAt(*popup, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}));
            return 0;
        }
        case WM_MOUSELEAVE:
            popup->tracking = false;
            SetHot(window, *popup, -1);
            return 0;
        case WM_LBUTTONUP:
            Choose(window, ItemAt(*popup, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}),
                   false);
            return 0;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && !popup->closing) {
                g_lastClosedMenu = popup->menu;
                g_lastClosedAt = GetTickCount();
                PostMessageW(window, WM_CLOSE, 0, 0);
            }
            break;
        case WM_CLOSE:
            Close(window);
            return 0;
        case WM_NCDESTROY:
            MarkOpen(*popup->menu, false);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete popup;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterPopupClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_DROPSHADOW;
        windowClass.lpfnWndProc = PopupProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kPopupClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// Below the band (the button's panel) and right-aligned with the button,
// kept on the monitor's work area.
POINT PopupPlace(const View& menu, SIZE size) {
    RECT button{}, band{};
    GetWindowRect(menu.window, &button);
    band = button;
    if (menu.parent && menu.parent->window) GetWindowRect(menu.parent->window, &band);
    POINT at{button.right - size.cx, band.bottom};
    MONITORINFO monitor{sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromWindow(menu.window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        at.x = std::clamp<LONG>(at.x, work.left, std::max(work.left, work.right - size.cx));
        if (at.y + size.cy > work.bottom) at.y = std::max(work.top, button.top - size.cy);
    }
    return at;
}

}  // namespace

void ShowMenu(View* menu) {
    if (!menu || !menu->window) return;
    if (menu == g_lastClosedMenu && GetTickCount() - g_lastClosedAt < kReopenGuardMs) {
        g_lastClosedMenu = nullptr;
        return;
    }
    RegisterPopupClass();
    auto* popup = new Popup();
    popup->menu = menu;
    for (View* item : menu->children) {
        if (item->visible) popup->items.push_back(item);
    }
    const SIZE size = MeasureMenuPopup(*menu, popup->items, popup->rows);
    const POINT at = PopupPlace(*menu, size);
    HWND owner = GetAncestor(menu->window, GA_ROOT);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, menu->tooltip.c_str(), WS_POPUP,
                                  at.x, at.y, size.cx, size.cy, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        delete popup;
        return;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(popup));
    // The button's tooltip never covers the open menu.
    MarkOpen(*menu, true);
    // Opened from the keyboard, the first item is ready for Return.
    if (GetKeyState(VK_SPACE) < 0 || GetKeyState(VK_RETURN) < 0) popup->hot = NextChoosable(*popup, -1, 1);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
}

}  // namespace skinengine
