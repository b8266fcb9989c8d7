#pragma once
// Absolute, normalised paths (GetFullPathNameW): "." and ".." resolved, "/"
// turned into "\", relative paths taken against the current folder.
#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// The full path without the "\\?\" prefix; empty when the path is not valid.
[[nodiscard]] std::wstring FullPathOf(const std::wstring& path);

// Where the data of an open file or folder lies: its volume and its path on
// that volume ("\\Sets\\a.txt"), links followed, in the form the file system
// gives it for every file of the volume, of any length.
struct FilePlace {
    DWORD volume = 0;
    std::wstring path;
};
[[nodiscard]] std::optional<FilePlace> PlaceOf(HANDLE file);
// True when `place` is `folder` or lies below it (whole names, without regard to case).
[[nodiscard]] bool IsWithin(const FilePlace& place, const FilePlace& folder);

}  // namespace platform
