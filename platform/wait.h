#pragma once
// The one message-pumping wait of the program.
#include <windows.h>

namespace platform {

// Waits for `handle` while dispatching this thread's messages, so windows of
// the thread stay live (stop buttons keep working). A WM_QUIT met on the way
// is left in the queue and the wait goes on without pumping. `timeoutMs` is
// INFINITE (or -1) for no limit. True when the handle was signalled.
[[nodiscard]] bool WaitWithMessages(HANDLE handle, DWORD timeoutMs);

}  // namespace platform
