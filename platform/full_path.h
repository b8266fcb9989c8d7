#pragma once
// Absolute, normalised paths (GetFullPathNameW): "." and ".." resolved, "/"
// turned into "\", relative paths taken against the current folder.
#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// The full path without the "\\?\" prefix; empty when the path is not valid.
[[nodiscard]] std::wstring FullPathOf(const std::wstring& path);

// Where the data of an open file or folder lies, links followed, in two
// forms: its final path with the name of its volume ("\\?\E:\Sets\a.txt"),
// which one call gives but some systems only up to MAX_PATH; and its volume
// with its path on that volume ("\Sets\a.txt"), of any length.
struct FilePlace {
    std::wstring finalPath;  // empty when the system could not give it
    DWORD volume = 0;
    std::wstring path;
};
// Both forms; nullopt when the second cannot be had.
[[nodiscard]] std::optional<FilePlace> PlaceOf(HANDLE file);
// True when the open file is `folder` or lies below it (whole names, without
// regard to case). Asks for the final path, and for the volume and the path on
// it only when that cannot be had: cheap enough to ask for every file.
[[nodiscard]] bool LiesWithin(HANDLE file, const FilePlace& folder);

}  // namespace platform
