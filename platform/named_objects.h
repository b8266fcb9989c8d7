#pragma once
// Named mutexes and events shared between threads and programs.
#include <windows.h>

#include <string>

#include "platform/handle.h"

namespace platform {

class NamedMutex {
public:
    NamedMutex() = default;
    // Creates or opens the mutex; check valid().
    explicit NamedMutex(const std::wstring& name, bool initiallyOwned = false);

    [[nodiscard]] bool valid() const { return handle_.valid(); }
    // The mutex existed before this call created it.
    [[nodiscard]] bool alreadyExisted() const { return alreadyExisted_; }
    // GetLastError() right after creation (ERROR_ACCESS_DENIED and the like).
    [[nodiscard]] DWORD creationError() const { return creationError_; }
    [[nodiscard]] HANDLE handle() const { return handle_.get(); }

    // True once owned; an abandoned mutex counts as owned.
    [[nodiscard]] bool Acquire(DWORD timeoutMs) const;
    void Release() const;

private:
    UniqueHandle handle_;
    bool alreadyExisted_ = false;
    DWORD creationError_ = 0;
};

// Holds a NamedMutex for one scope.
class MutexLock {
public:
    MutexLock(const NamedMutex& mutex, DWORD timeoutMs) : mutex_(mutex), owned_(mutex.valid() && mutex.Acquire(timeoutMs)) {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock() {
        if (owned_) mutex_.Release();
    }
    [[nodiscard]] bool owned() const { return owned_; }

private:
    const NamedMutex& mutex_;
    bool owned_;
};

class NamedEvent {
public:
    NamedEvent() = default;
    [[nodiscard]] static NamedEvent Create(const std::wstring& name, bool manualReset, bool initialState = false);
    [[nodiscard]] static NamedEvent Open(const std::wstring& name);

    [[nodiscard]] bool valid() const { return handle_.valid(); }
    [[nodiscard]] HANDLE handle() const { return handle_.get(); }
    bool Set() const { return SetEvent(handle_.get()) != FALSE; }
    bool Reset() const { return ResetEvent(handle_.get()) != FALSE; }
    [[nodiscard]] bool IsSet() const { return WaitForSingleObject(handle_.get(), 0) == WAIT_OBJECT_0; }

private:
    UniqueHandle handle_;
};

}  // namespace platform
