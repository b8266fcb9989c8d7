#include "platform/folder_dialog.h"

#include <shlobj.h>

namespace platform {
namespace {

int CALLBACK OnBrowseEvent(HWND dialog, UINT message, LPARAM, LPARAM start) {
    // lParam carries `start`'s text, or 0 when it is empty, in which case the dialog keeps its
    // default folder.
    if (message == BFFM_INITIALIZED && start) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

}  // namespace

std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& prompt, const std::wstring& start) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = prompt.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &OnBrowseEvent;
    // The pointer stays valid because `start` outlives the modal SHBrowseForFolderW call.
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const bool named = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    // An item with no file-system path counts as cancelled.
    if (!named) return std::nullopt;
    return std::wstring(path);
}

}  // namespace platform
