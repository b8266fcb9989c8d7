#pragma once
// A timer of a window: `tick` runs every `intervalMs` from the dispatch of
// the window's thread (every message loop of that thread, nested ones
// included, delivers it) until the object is destroyed. Pages use it to show
// counters that workers keep, instead of a message per file.
//
// Threads: the window's thread creates, ticks and destroys it.
#include <windows.h>

#include <functional>

namespace platform {

class WindowTimer {
public:
    WindowTimer(HWND window, UINT intervalMs, std::function<void()> tick);
    WindowTimer(const WindowTimer&) = delete;
    WindowTimer& operator=(const WindowTimer&) = delete;
    ~WindowTimer();

    [[nodiscard]] bool running() const { return id_ != 0; }

private:
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

    HWND window_;
    UINT_PTR id_ = 0;
    std::function<void()> tick_;
};

}  // namespace platform
