#pragma once
// Where project files live and how a new one is named.
#include <windows.h>

#include <optional>
#include <string>

namespace project {

inline constexpr wchar_t kProjectFolderName[] = L"BackupProject";
inline constexpr wchar_t kProjectFileExtension[] = L".xml";
// The highest number put between the time stamp and the extension.
inline constexpr int kMaxProjectFileNumber = 10000;

// The per-user data folder, "\BackupProject\"; every missing level is created.
[[nodiscard]] std::wstring ProjectFolder();

// A free file name in the folder `folderName` below the per-user data folder:
// "yyMMddHHmmss" of the local time, then the extension; when that file exists,
// the same with 1, 2 ... 10000 before the extension. The folder is created.
// nullopt when every number is taken or the folder cannot be made.
[[nodiscard]] std::optional<std::wstring> MakeProjectFilePath(const std::wstring& folderName = kProjectFolderName,
                                                              const std::wstring& extension = kProjectFileExtension);
// The same for a given local time.
[[nodiscard]] std::optional<std::wstring> MakeProjectFilePathAt(const SYSTEMTIME& localTime,
                                                                const std::wstring& folderName = kProjectFolderName,
                                                                const std::wstring& extension = kProjectFileExtension);

}  // namespace project
