#pragma once
// Listing a folder through its own handle (GetFileInformationByHandleEx with
// FileIdBothDirectoryInfo), which reports each entry's change time beside the
// usual fields without opening the entry.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DirectoryEntry {
    std::wstring_view name;  // valid during the call only
    DWORD attributes = 0;
    DWORD reparseTag = 0;  // for reparse points
    uint64_t size = 0;
    FILETIME lastWrite{};
    FILETIME changeTime{};  // FILE_BASIC_INFO's ChangeTime: also moves when a program keeps the write time
};

// Calls `each` for every entry of `folder` (a path of any length, with or
// without the trailing "\"), "." and ".." left out. 0 when the whole folder
// was listed, else the system error (entries listed before it were given).
[[nodiscard]] DWORD ListDirectory(const std::wstring& folder, const std::function<void(const DirectoryEntry&)>& each);

// The change time of one file or folder, asked through a handle that only
// reads attributes; nullopt when it cannot be opened.
[[nodiscard]] std::optional<FILETIME> ReadChangeTime(const std::wstring& path);

}  // namespace platform
