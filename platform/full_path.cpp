#include "platform/full_path.h"

#include <windows.h>

namespace platform {

std::wstring FullPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    // Asked in the plain form: a "\\?\" path would be taken as already normalised.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    if (full.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + full.substr(8);
    if (full.starts_with(L"\\\\?\\")) return full.substr(4);
    return full;
}

}  // namespace platform
