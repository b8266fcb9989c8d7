#pragma once
// The shell's special folders (CSIDL values).
//
// Tests redirect every per-user and shared profile folder below one root with
// the environment variable LMRBACKUP_PROFILE_ROOT, so that no test touches a
// real profile; child processes inherit it.
#include <optional>
#include <string>

namespace platform {

inline constexpr wchar_t kProfileRootVariable[] = L"LMRBACKUP_PROFILE_ROOT";

// The folder for a CSIDL value, created when `create` is true; nullopt when the
// shell knows no such folder.
[[nodiscard]] std::optional<std::wstring> SpecialFolder(int csidl, bool create);

// The Windows folder (GetWindowsDirectoryW).
[[nodiscard]] std::wstring WindowsFolder();
// The user's temporary folder, without the trailing "\".
[[nodiscard]] std::wstring TempFolder();

}  // namespace platform
