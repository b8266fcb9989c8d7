/*
 * SpecialFolder first looks for the folder below the root named by kProfileRootVariable and asks
 * the shell only when that gives nothing. WindowsFolder and TempFolder read into fixed MAX_PATH
 * buffers and return "" when the result does not fit.
 */
#include "platform/special_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/path.h"

namespace platform {

// Where each folder lies below the test root; mirrors a current profile.
static const wchar_t* RedirectedName(int csidl) {
    switch (csidl) {
        case CSIDL_APPDATA: return L"AppData\\Roaming";
        case CSIDL_LOCAL_APPDATA: return L"AppData\\Local";
        case CSIDL_INTERNET_CACHE: return L"AppData\\Local\\Microsoft\\Windows\\INetCache";
        case CSIDL_PERSONAL: return L"Documents";
        case CSIDL_MYPICTURES: return L"Pictures";
        case CSIDL_MYMUSIC: return L"Music";
        case CSIDL_MYVIDEO: return L"Videos";
        case CSIDL_DESKTOPDIRECTORY: return L"Desktop";
        case CSIDL_COMMON_APPDATA: return L"ProgramData";
        case CSIDL_COMMON_DOCUMENTS: return L"Public\\Documents";
        // The profile folder is the root itself.
        case CSIDL_PROFILE: return L"";
        default: return nullptr;
    }
}

static std::optional<std::wstring> RedirectedFolder(int csidl, bool create) {
    wchar_t root[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(kProfileRootVariable, root, MAX_PATH);
    // Zero means the variable is unset. A result of MAX_PATH or more is the size needed, so a root
    // that does not fit turns redirection off.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    // CSIDL_FLAG_CREATE is stripped so that flagged values still match the table.
    const wchar_t* name = RedirectedName(csidl & ~CSIDL_FLAG_CREATE);
    if (!name) return std::nullopt;
    // Root "T:\r\" with CSIDL_PERSONAL gives "T:\r\Documents"; CSIDL_PROFILE gives "T:\r".
    std::wstring folder = WithoutTrailingBackslash(*name ? JoinPath(root, name) : std::wstring(root));
    if (create && !CreateFolderTree(folder)) return std::nullopt;
    return folder;
}

std::optional<std::wstring> SpecialFolder(int csidl, bool create) {
    // Any nullopt from the redirection lets the shell answer, whether the variable is unset, the
    // CSIDL is unlisted or creation failed.
    if (auto redirected = RedirectedFolder(csidl, create)) return redirected;
    wchar_t buffer[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, create ? TRUE : FALSE) || buffer[0] == L'\0')
        return std::nullopt;
    return WithoutTrailingBackslash(buffer);
}

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return length > 0 && length <= MAX_PATH ? WithoutTrailingBackslash(std::wstring(buffer, length)) : std::wstring();
}

}  // namespace platform
