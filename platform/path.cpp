/*
 * Pure string helpers split, join and normalise Windows paths, taking "\" or "/" as separators.
 * LastSeparator is the split point behind FileNameOf and FolderOf, and the extension, stem, join
 * and path-rule helpers build on those two. The file-system calls pass every path through
 * ExtendedLengthPath first. CreateFolderTree climbs through FolderOf recursively before it creates
 * each level, and RenameOpenFile renames an open file through its handle with a FILE_RENAME_INFO
 * record.
 */
#include "platform/path.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {

static bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// With no separator, a colon at index 1 counts as the split point, so "C:b.txt" splits into "C:"
// and "b.txt"; a colon elsewhere, or none, gives npos.
static size_t LastSeparator(std::wstring_view path) {
    const size_t pos = path.find_last_of(L"\\/");
    const size_t colon = path.find(L':');
    if (pos == std::wstring_view::npos) return colon == 1 ? 1 : std::wstring_view::npos;
    return pos;
}

std::wstring FileNameOf(std::wstring_view path) {
    const size_t pos = LastSeparator(path);
    return std::wstring(pos == std::wstring_view::npos ? path : path.substr(pos + 1));
}

std::wstring FolderOf(std::wstring_view path) {
    const size_t pos = LastSeparator(path);
    if (pos == std::wstring_view::npos) return {};
    // Drive forms keep their drive: "C:b" gives "C:", and "C:\b" gives "C:\" with the root
    // backslash rather than "C:".
    if (pos == 1 && path[1] == L':') return std::wstring(path.substr(0, 2));
    if (pos == 2 && path[1] == L':') return std::wstring(path.substr(0, 3));
    return std::wstring(path.substr(0, pos));
}

std::wstring ExtensionOf(std::wstring_view path) {
    // Works on the file name only, so a dot in a folder ("x.d\b") is no extension; rfind takes the
    // last dot, and ".ini" yields ".ini" whole.
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::wstring StemOf(std::wstring_view path) {
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// FileNameOf drops the drive and folder of `name`: "D:\elsewhere\TarnBackup.set" under "C:\Prog"
// gives "C:\Prog\TarnBackup.set".
std::wstring ApplyPathRule(std::wstring_view folder, std::wstring_view name) {
    return JoinPath(folder, FileNameOf(name));
}

std::wstring WithTrailingBackslash(std::wstring_view path) {
    std::wstring result(path);
    if (result.empty() || !IsSeparator(result.back())) result += L'\\';
    return result;
}

std::wstring WithoutTrailingBackslash(std::wstring_view path) {
    std::wstring result(path);
    // Removes every trailing separator, so "C:\a\\" gives "C:\a", and a path of only separators
    // gives "".
    while (!result.empty() && IsSeparator(result.back())) {
        if (result.size() == 3 && result[1] == L':') break;  // keep "C:\"
        result.pop_back();
    }
    return result;
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    if (folder.empty()) return std::wstring(name);
    std::wstring result = WithTrailingBackslash(folder);
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    result += name;
    return result;
}

DriveAndFolder SplitDriveFolder(std::wstring_view path) {
    if (path.size() >= 2 && path[1] == L':') return {std::wstring(path.substr(0, 2)), std::wstring(path.substr(2))};
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // "\\server\share\rest": the drive part is "\\server\share".
        size_t server_end = path.find_first_of(L"\\/", 2);
        if (server_end == std::wstring_view::npos) return {std::wstring(path), {}};
        size_t share_end = path.find_first_of(L"\\/", server_end + 1);
        if (share_end == std::wstring_view::npos) return {std::wstring(path), {}};
        // "\\srv\share\set" has server_end 5 and share_end 11, so the drive is "\\srv\share" and
        // the folder keeps its leading "\"; with fewer components the whole path is the drive.
        return {std::wstring(path.substr(0, share_end)), std::wstring(path.substr(share_end))};
    }
    return {{}, std::wstring(path)};
}

std::wstring ExtendedLengthPath(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\")) return std::wstring(path);
    // Only a full drive path such as "C:\..." or "C:/..." is prefixed; the drive-relative "C:a"
    // stays unchanged.
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return L"\\\\?\\" + std::wstring(path);
    if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(path.substr(2));
    return std::wstring(path);
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderTree(const std::wstring& path) {
    const std::wstring folder = WithoutTrailingBackslash(path);
    if (folder.empty() || FolderExists(folder)) return !folder.empty();
    const std::wstring parent = FolderOf(folder);
    // FolderOf returns a drive root such as "C:\" unchanged, so the parent != folder test stops
    // the recursion there.
    if (!parent.empty() && parent != folder && !FolderExists(parent) && !CreateFolderTree(parent)) return false;
    // A folder that appears between the existence check and this call, for example from another
    // thread, still counts as success.
    return CreateDirectoryW(ExtendedLengthPath(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool RenameOpenFile(HANDLE file, const std::wstring& path, bool replace) {
    const std::wstring extended = ExtendedLengthPath(path);
    // Relative paths come back without the prefix and are refused with ERROR_BAD_PATHNAME.
    if (!extended.starts_with(L"\\\\?\\")) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    // The file system takes the new name as a full path in its own form,
    // "\??\" where the long-path form has "\\?\" (as MoveFileEx hands it on).
    const std::wstring name = L"\\??\\" + extended.substr(4);
    // The record has variable length: the fixed part up to FileName, then the name and its
    // terminator. FileNameLength counts bytes without the terminator.
    std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

std::wstring ModuleFilePath(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles
        // (260, 520, 1040 and so on) until the length is smaller; zero means failure.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ModuleFolder(HMODULE module) { return FolderOf(ModuleFilePath(module)); }

}  // namespace platform
