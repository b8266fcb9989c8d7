#pragma once
// The shell's folder chooser.
#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// Lets the user choose a file-system folder over `owner`; nullopt when the
// chooser was closed without one. COM must be initialised on the thread.
[[nodiscard]] std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title);

}  // namespace platform
