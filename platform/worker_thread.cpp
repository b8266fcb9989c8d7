/*
 * Runs a function once on its own thread with COM initialised. The critical section guards
 * started_, so two Start calls cannot both create a thread, and the destructor joins the thread
 * before the object goes away.
 */
#include "platform/worker_thread.h"

#include <objbase.h>

#include "platform/wait.h"

namespace platform {

WorkerThread::WorkerThread(std::function<void()> body) : body_(std::move(body)) {
    InitializeCriticalSection(&lock_);
}

WorkerThread::~WorkerThread() {
    Join();
    DeleteCriticalSection(&lock_);
}

bool WorkerThread::Start() {
    EnterCriticalSection(&lock_);
    bool ok = false;
    if (!started_) {
        thread_.reset(CreateThread(nullptr, 0, &WorkerThread::ThreadMain, this, 0, nullptr));
        // started_ turns true only when CreateThread returned a valid handle, so a failed start
        // can be tried again.
        started_ = ok = thread_.valid();
    }
    LeaveCriticalSection(&lock_);
    return ok;
}

bool WorkerThread::Started() const {
    EnterCriticalSection(&lock_);
    const bool started = started_;
    LeaveCriticalSection(&lock_);
    return started;
}

bool WorkerThread::Finished() const {
    return Started() && WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
}

bool WorkerThread::WaitWithMessages(DWORD timeoutMs) {
    return !Started() || platform::WaitWithMessages(thread_.get(), timeoutMs);
}

bool WorkerThread::Join(DWORD timeoutMs) {
    return !Started() || WaitForSingleObject(thread_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD WINAPI WorkerThread::ThreadMain(void* self) {
    auto* worker = static_cast<WorkerThread*>(self);
    const HRESULT com = CoInitialize(nullptr);
    try {
        worker->body_();
    } catch (...) {
        // A thread entry is a wall: nothing escapes into the system.
    }
    // Only a successful CoInitialize is undone, S_FALSE for an already initialised thread
    // included.
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

}  // namespace platform
