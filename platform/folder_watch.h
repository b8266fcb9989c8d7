#pragma once
// A change notification on one folder (FindFirstChangeNotificationW): its
// handle is signalled when a file in the folder is written, made, renamed or
// removed.
#include <windows.h>

#include <string>

namespace platform {

class FolderWatch {
public:
    FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch() { Stop(); }

    // Watches `folder` (not its subfolders); false when it cannot be watched.
    [[nodiscard]] bool Start(const std::wstring& folder);
    void Stop();
    [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Signalled on a change; wait on it, then call Rearm.
    [[nodiscard]] HANDLE handle() const { return handle_; }
    // Waits for the next change; false when the watch broke (it is stopped then).
    bool Rearm();

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace platform
