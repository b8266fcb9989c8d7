/*
 * Shows the shell's folder chooser and turns the chosen item into a path of at most MAX_PATH
 * characters, freeing the item list either way.
 */
#include "platform/folder_picker.h"

#include <shlobj.h>

namespace platform {

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title) {
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (!chosen) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const bool named = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    // An item with no file-system path is treated like a cancel.
    if (!named) return std::nullopt;
    return std::wstring(path);
}

}  // namespace platform
