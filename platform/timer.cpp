#include "platform/timer.h"

#include <map>

namespace platform {
namespace {

// The timers of this thread by id; ids are unique per thread.
thread_local std::map<UINT_PTR, WindowTimer*> timers;
thread_local UINT_PTR lastId = 0;

}  // namespace

WindowTimer::WindowTimer(HWND window, UINT intervalMs, std::function<void()> tick)
    : window_(window), tick_(std::move(tick)) {
    const UINT_PTR id = ++lastId;
    if (window_ && SetTimer(window_, id, intervalMs, &WindowTimer::OnTimer)) {
        id_ = id;
        timers[id_] = this;
    }
}

WindowTimer::~WindowTimer() {
    if (!id_) return;
    KillTimer(window_, id_);
    timers.erase(id_);
}

void CALLBACK WindowTimer::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    const auto found = timers.find(id);
    if (found == timers.end()) return;
    // A copy: the tick may destroy its own timer.
    const std::function<void()> tick = found->second->tick_;
    if (tick) tick();
}

}  // namespace platform
