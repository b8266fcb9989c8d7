/*
 * Registers the window class, later attempts failing once it exists, and makes a message-only
 * window whose user data points back at its MessageWindow, so the static procedure can reach the
 * handler. Messages from WM_APP up go to the handler; the rest, and any that arrive while the
 * pointer is unset, go to DefWindowProcW.
 */
#include "platform/message_window.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"LmrMessageWindow";

}  // namespace

MessageWindow::MessageWindow(Handler handler) : handler_(std::move(handler)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &MessageWindow::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);  // fails harmlessly once the class exists
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow() {
    if (!window_) return;
    // Cleared before destroying, so messages that arrive during destruction fall to DefWindowProcW
    // instead of the handler.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

LRESULT CALLBACK MessageWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP) {
        auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && self->handler_) {
            try {
                self->handler_(message, wParam, lParam);
            } catch (...) {
                // A window procedure is a wall: nothing escapes into the system.
            }
            // Handled messages return 0, even when the handler threw.
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace platform
