#include "platform/named_objects.h"

namespace platform {

NamedMutex::NamedMutex(const std::wstring& name, bool initiallyOwned) {
    handle_.reset(CreateMutexW(nullptr, initiallyOwned ? TRUE : FALSE, name.c_str()));
    // Read at once, before any other call can overwrite the last error; ERROR_ALREADY_EXISTS means
    // an existing mutex was opened.
    creationError_ = GetLastError();
    alreadyExisted_ = handle_.valid() && creationError_ == ERROR_ALREADY_EXISTS;
}

bool NamedMutex::Acquire(DWORD timeoutMs) const {
    const DWORD result = WaitForSingleObject(handle_.get(), timeoutMs);
    // An abandoned mutex still passes ownership, so the caller must Release it; a timeout or
    // failure returns false.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void NamedMutex::Release() const { ReleaseMutex(handle_.get()); }

NamedEvent NamedEvent::Create(const std::wstring& name, bool manualReset, bool initialState) {
    NamedEvent event;
    event.handle_.reset(CreateEventW(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, name.c_str()));
    return event;
}

NamedEvent NamedEvent::Open(const std::wstring& name) {
    NamedEvent event;
    event.handle_.reset(OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str()));
    return event;
}

}  // namespace platform
