#pragma once
// Absolute, normalised paths (GetFullPathNameW): "." and ".." resolved, "/"
// turned into "\", relative paths taken against the current folder.
#include <string>

namespace platform {

// The full path without the "\\?\" prefix; empty when the path is not valid.
[[nodiscard]] std::wstring FullPathOf(const std::wstring& path);

}  // namespace platform
