#pragma once
// The shell's dialog for choosing a folder.
//
// Threads: the user-interface thread (COM initialised).
#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// Shows the dialog over `owner` with `prompt`, starting at `start` when it
// exists. The chosen folder, or nullopt when the user cancelled.
[[nodiscard]] std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& prompt,
                                                          const std::wstring& start);

}  // namespace platform
