/*
 * Reads one string from a file's version resource by loading the whole resource, taking its first
 * language and code-page pair, and querying the string stored under that pair.
 */
#include "platform/version_info.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace platform {

std::wstring ReadVersionString(const std::wstring& modulePath, const wchar_t* key) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(modulePath.c_str(), 0, size, data.data())) return {};

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        return {};

    wchar_t query[128];
    // Both words print as four hex digits, so language 0x0012 with code page 0x0ab0 gives the
    // block "00120ab0".
    swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, key);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &length) || !value) return {};
    return std::wstring(value);
}

}  // namespace platform
