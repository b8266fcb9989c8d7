#pragma once
// The marker file a scheduled run keeps open in the destination folder while
// it prepares and runs ("~VelTFR.~$VelmoraBackupTFR$", or with a number when
// that name is taken). Created and removed under the backup mutex.
//
// Threads: the scheduled run's worker thread.
#include <windows.h>

#include <string>

#include "platform/handle.h"

namespace engine {

class DestinationMarker {
public:
    DestinationMarker() = default;
    DestinationMarker(const DestinationMarker&) = delete;
    DestinationMarker& operator=(const DestinationMarker&) = delete;
    // Deletes the marker if it is still open.
    ~DestinationMarker();

    // Creates the marker in `folder` and keeps it open; S_OK, or the system
    // error as an HRESULT (0x8007xxxx).
    [[nodiscard]] HRESULT Create(const std::wstring& folder);
    // Closes and deletes the marker.
    [[nodiscard]] HRESULT Delete();
    // Closes the marker and puts it in place of `target` (which is deleted
    // first; a missing target is fine).
    [[nodiscard]] HRESULT ReplaceTarget(const std::wstring& target);

    [[nodiscard]] const std::wstring& path() const { return path_; }
    [[nodiscard]] bool open() const { return file_.valid(); }

private:
    std::wstring path_;
    platform::UniqueHandle file_;
};

}  // namespace engine
