#include "platform/full_path.h"

#include <vector>

#include "platform/text.h"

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

std::optional<FilePlace> PlaceOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
    // FILE_NAME_INFO and a name of up to the system's limit.
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
        return std::nullopt;
    const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    return FilePlace{information.dwVolumeSerialNumber,
                     std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t))};
}

bool IsWithin(const FilePlace& place, const FilePlace& folder) {
    if (place.volume != folder.volume || !StartsWithNoCase(place.path, folder.path)) return false;
    return place.path.size() == folder.path.size() || folder.path.ends_with(L'\\') ||
           place.path[folder.path.size()] == L'\\';
}

}  // namespace platform
