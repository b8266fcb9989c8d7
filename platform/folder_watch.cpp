#include "platform/folder_watch.h"

namespace platform {

bool FolderWatch::Start(const std::wstring& folder) {
    // Stopping first means a restart on another folder closes the old handle instead of leaking
    // it.
    Stop();
    handle_ = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
    return valid();
}

void FolderWatch::Stop() {
    if (valid()) FindCloseChangeNotification(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

bool FolderWatch::Rearm() {
    // A failed rearm closes the handle, so valid() turns false until Start.
    if (valid() && FindNextChangeNotification(handle_)) return true;
    Stop();
    return false;
}

}  // namespace platform
