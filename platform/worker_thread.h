#pragma once
// A worker thread started at most once; its body runs with COM initialised.
#include <windows.h>

#include <functional>

#include "platform/handle.h"

namespace platform {

class WorkerThread {
public:
    // `body` runs on the new thread; an exception escaping it is caught there.
    explicit WorkerThread(std::function<void()> body);
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Waits for a running thread to end.
    ~WorkerThread();

    // Starts the thread; false when it was started before or cannot start.
    [[nodiscard]] bool Start();
    [[nodiscard]] bool Started() const;
    // True when the thread was started and has ended.
    [[nodiscard]] bool Finished() const;
    // Waits for the end while dispatching this thread's messages.
    bool WaitWithMessages(DWORD timeoutMs = INFINITE);
    // Waits for the end without dispatching messages.
    bool Join(DWORD timeoutMs = INFINITE);
    [[nodiscard]] HANDLE handle() const { return thread_.get(); }

private:
    static DWORD WINAPI ThreadMain(void* self);

    std::function<void()> body_;
    mutable CRITICAL_SECTION lock_;
    UniqueHandle thread_;
    bool started_ = false;
};

}  // namespace platform
