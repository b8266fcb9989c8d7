#pragma once
// Path helpers: Windows paths with "\" separators, no trailing "\" unless the
// path is a drive root.
#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// The path rule for configuration files: the folder, "\", and the file name and
// extension of `name`; any drive or folder written in `name` is dropped.
[[nodiscard]] std::wstring ApplyPathRule(std::wstring_view folder, std::wstring_view name);

[[nodiscard]] std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
[[nodiscard]] std::wstring WithTrailingBackslash(std::wstring_view path);
[[nodiscard]] std::wstring WithoutTrailingBackslash(std::wstring_view path);

// "C:\a\b.txt" -> "C:\a"; a name without a folder gives "".
[[nodiscard]] std::wstring FolderOf(std::wstring_view path);
// "C:\a\b.txt" -> "b.txt".
[[nodiscard]] std::wstring FileNameOf(std::wstring_view path);
// "b.tar.gz" -> ".gz"; "" when the last part has no dot.
[[nodiscard]] std::wstring ExtensionOf(std::wstring_view path);
// "b.txt" -> "b".
[[nodiscard]] std::wstring StemOf(std::wstring_view path);

struct DriveAndFolder {
    std::wstring drive;   // "C:" or "\\server\share", may be empty
    std::wstring folder;  // the rest, starting with "\" when absolute
};
[[nodiscard]] DriveAndFolder SplitDriveFolder(std::wstring_view path);

// Adds the "\\?\" prefix that lifts the 260-character limit of file calls;
// leaves relative paths and already-prefixed paths alone.
[[nodiscard]] std::wstring ExtendedLengthPath(std::wstring_view path);

[[nodiscard]] bool FileExists(const std::wstring& path);
[[nodiscard]] bool FolderExists(const std::wstring& path);
// Creates every missing level; true when the folder exists afterwards.
[[nodiscard]] bool CreateFolderTree(const std::wstring& path);

// Gives an open file (opened with DELETE access) the name `path`, a full
// path, replacing a file of that name when `replace`: one call on the handle,
// where a rename by path opens the file again. False with the error set.
[[nodiscard]] bool RenameOpenFile(HANDLE file, const std::wstring& path, bool replace);

// Full path of a module's file (null: the program itself).
[[nodiscard]] std::wstring ModuleFilePath(HMODULE module = nullptr);
// Folder of a module's file, without the trailing "\".
[[nodiscard]] std::wstring ModuleFolder(HMODULE module = nullptr);

}  // namespace platform
