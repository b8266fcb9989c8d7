#pragma once
// A message-only window of the thread that makes it: a message that a worker
// posts to it (WM_APP and above) runs the handler on that thread. This is how
// a worker hands news back to the user-interface thread; the payload stays
// with the worker's owner, which the handler then reads.
#include <windows.h>

#include <functional>

namespace platform {

class MessageWindow {
public:
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit MessageWindow(Handler handler);
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    ~MessageWindow();

    // Null when the window could not be made.
    [[nodiscard]] HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler handler_;
    HWND window_ = nullptr;
};

}  // namespace platform
