#pragma once
// The layout of a backup-set folder: where each source file lands, and the
// names of the files the finish step adds to the set.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A folder that holds this file is a backup set; scans leave it alone.
inline constexpr wchar_t kSetMarkerName[] = L"VelBackupedFlag";
// The category file the selection was made with.
inline constexpr wchar_t kSetCategoryFileName[] = L"VelBackup.dav";
// The quick-restore tool and what travels with it: source name in the program
// folder → name in the set. The old runtime libraries are optional: the tool
// runs without them, so a set is complete without them.
inline constexpr wchar_t kRestoreToolName[] = L"uRewind.exe";
struct RestoreMediaFile {
    const wchar_t* programFile;
    const wchar_t* setFile;
    bool optional = false;
};
inline constexpr RestoreMediaFile kRestoreMedia[] = {
    {L"RestoreAutorun.dat", L"Autorun.inf"},
    {L"uRewind.exe", L"uRewind.exe"},
    {L"unicows.dll", L"unicows.dll", true},
    {L"RewindRes.dll", L"RewindRes.dll"},
    {L"msvcp60.dll", L"msvcp60.dll", true},
};

// The set's name: the last component of the destination folder without its
// extension ("E:\Sets\Set1" → "Set1").
[[nodiscard]] std::wstring SetNameOf(std::wstring_view destination);
// The destination, a backslash if missing, and the set name.
[[nodiscard]] std::wstring SetPathOf(std::wstring_view destination, std::wstring_view setName);

// Where a source file is saved in the set: the set folder, then the source path
// with its drive colon removed, so the drive letter becomes the first folder
// ("C:\Data\a.txt" in "E:\Sets\Set1" → "E:\Sets\Set1\C\Data\a.txt"). A
// network source "\\server\share\a" lands in "server\share\a".
[[nodiscard]] std::wstring SetFileOf(std::wstring_view setFolder, std::wstring_view sourcePath);

// The other way: the original path of a path relative to the set folder
// ("C\Data\a.txt" → "C:\Data\a.txt", "server\share\a" → "\\server\share\a").
// nullopt for an empty path.
[[nodiscard]] std::optional<std::wstring> SourceFileOf(std::wstring_view pathInSet);

}  // namespace engine
