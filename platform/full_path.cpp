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

// The final path of an open file, empty when the system cannot give it.
std::wstring FinalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        const bool fits = length < path.size();
        path.resize(length);  // when too small: the size needed, with the terminating null
        if (fits) return path;
    }
}

// The volume and the path on it of an open file.
std::optional<FilePlace> VolumePlaceOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
    // FILE_NAME_INFO and a name of up to the system's limit.
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
        return std::nullopt;
    const auto* name = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    return FilePlace{{}, information.dwVolumeSerialNumber,
                     std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t))};
}

// `path` is `folder` or lies below it.
bool IsWithinPath(const std::wstring& path, const std::wstring& folder) {
    if (!StartsWithNoCase(path, folder)) return false;
    return path.size() == folder.size() || folder.ends_with(L'\\') || path[folder.size()] == L'\\';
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
    std::optional<FilePlace> place = VolumePlaceOf(file);
    if (place) place->finalPath = FinalPathOf(file);
    return place;
}

bool LiesWithin(HANDLE file, const FilePlace& folder) {
    if (!folder.finalPath.empty()) {
        if (const std::wstring finalPath = FinalPathOf(file); !finalPath.empty())
            return IsWithinPath(finalPath, folder.finalPath);
    }
    const std::optional<FilePlace> place = VolumePlaceOf(file);
    return place && place->volume == folder.volume && IsWithinPath(place->path, folder.path);
}

}  // namespace platform
