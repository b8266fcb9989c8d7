#pragma once
// Absolute, normalised paths (GetFullPathNameW): "." and ".." resolved, "/"
// turned into "\", relative paths taken against the current folder.
#include <windows.h>

#include <string>

namespace platform {

// The full path without the "\\?\" prefix; empty when the path is not valid.
[[nodiscard]] std::wstring FullPathOf(const std::wstring& path);

// Where the data of an open file or folder really lies, links and mapped
// drives resolved (GetFinalPathNameByHandleW), without the "\\?\" prefix
// ("\\?\UNC\server" becomes "\\server"); empty when it cannot be asked.
[[nodiscard]] std::wstring FinalPathOf(HANDLE file);

}  // namespace platform
