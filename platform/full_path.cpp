#include "platform/full_path.h"

namespace platform {

namespace {

std::wstring WithoutExtendedPrefix(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

}  // namespace

std::wstring FullPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    // Asked in the plain form: a "\\?\" path would be taken as already normalised.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    return WithoutExtendedPrefix(std::move(full));
}

std::wstring FinalPathOf(HANDLE file) {
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring path(MAX_PATH, L'\0');  // most paths fit: one call
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), kFlags);
    if (length >= path.size()) {  // the size needed, terminator included
        path.resize(length);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), kFlags);
        if (length >= path.size()) return {};
    }
    if (length == 0) return {};
    path.resize(length);
    return WithoutExtendedPrefix(std::move(path));
}

}  // namespace platform
