/*
 * Each member passes its arguments together with path_ to one Windows private-profile function.
 * The setters report that call's success, and GetSwitch and SetInt build on GetInt and SetString.
 */
#include "platform/profile.h"

#include <windows.h>

#include <vector>

#include "platform/handle.h"

namespace platform {

int ProfileFile::GetInt(const wchar_t* section, const wchar_t* key, int fallback) const {
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, path_.c_str()));
}

bool ProfileFile::GetSwitch(const wchar_t* section, const wchar_t* key, bool fallback) const {
    // Any nonzero value is true, so "2" reads as on.
    return GetInt(section, key, fallback ? 1 : 0) != 0;
}

std::wstring ProfileFile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                                    size_t capacity) const {
    // A capacity of 0 is raised to 1 so the buffer is never empty. The returned length excludes
    // the terminator, so a capacity of 3 yields two characters.
    std::vector<wchar_t> buffer(capacity > 0 ? capacity : 1, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(section, key, fallback, buffer.data(), static_cast<DWORD>(buffer.size()), path_.c_str());
    return std::wstring(buffer.data(), length);
}

bool ProfileFile::SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value) const {
    return WritePrivateProfileStringW(section, key, value.c_str(), path_.c_str()) != FALSE;
}

bool ProfileFile::SetInt(const wchar_t* section, const wchar_t* key, int value) const {
    return SetString(section, key, std::to_wstring(value));
}

bool ProfileFile::GetStruct(const wchar_t* section, const wchar_t* key, void* data, size_t size) const {
    return GetPrivateProfileStructW(section, key, data, static_cast<UINT>(size), path_.c_str()) != FALSE;
}

bool ProfileFile::SetStruct(const wchar_t* section, const wchar_t* key, const void* data, size_t size) const {
    return WritePrivateProfileStructW(section, key, const_cast<void*>(data), static_cast<UINT>(size),
                                      path_.c_str()) != FALSE;
}

bool ProfileFile::EnsureUnicodeFile() const {
    // CREATE_NEW fails on an existing file, and ERROR_FILE_EXISTS counts as success, so an
    // existing file is left untouched whatever its encoding.
    UniqueHandle file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError() == ERROR_FILE_EXISTS;
    static const unsigned char kBom[2] = {0xFF, 0xFE};
    DWORD written = 0;
    // A short write fails just as a failed call does.
    return WriteFile(file.get(), kBom, sizeof kBom, &written, nullptr) && written == sizeof kBom;
}

}  // namespace platform
