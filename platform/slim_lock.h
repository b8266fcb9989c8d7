#pragma once
// An in-process lock and condition variable built on the system's slim
// reader/writer lock and condition variable. Unlike the C++ library's mutex
// of this tool chain, which waits on kernel events and semaphores, these wait
// without a system object, so handing work between threads stays cheap when
// it happens once per file.
//
// Threads: any; the lock is not recursive.
#include <windows.h>

#include <mutex>

namespace platform {

class SlimLock {
public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    [[nodiscard]] bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != FALSE; }

private:
    friend class SlimCondition;
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
public:
    SlimCondition() = default;
    SlimCondition(const SlimCondition&) = delete;
    SlimCondition& operator=(const SlimCondition&) = delete;

    // Waits until `ready()` holds; `guard` holds the lock on entry and exit.
    template <typename Predicate>
    void Wait(std::unique_lock<SlimLock>& guard, Predicate ready) {
        while (!ready()) (void)SleepConditionVariableSRW(&condition_, &guard.mutex()->lock_, INFINITE, 0);
    }
    void NotifyAll() { WakeAllConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

}  // namespace platform
