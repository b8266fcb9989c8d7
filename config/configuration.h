#pragma once
// The program's folders and configuration files, resolved once at start and
// then reachable process-wide.
#include <functional>
#include <optional>
#include <string>

#include "config/config_keys.h"
#include "platform/profile.h"

namespace config {

inline constexpr wchar_t kInstallFileName[] = L"TarnBackup.set";
inline constexpr wchar_t kUserFileName[] = L"TarnBackup.ini";
inline constexpr wchar_t kProductFileName[] = L"LmrBackup.set";
inline constexpr wchar_t kHelpSetFileName[] = L"HelpFile.set";
inline constexpr wchar_t kMonitorSetFileName[] = L"STMonitor.set";
inline constexpr wchar_t kMainProgramName[] = L"LmrBackup.exe";
inline constexpr wchar_t kUiFolderName[] = L"UI";
inline constexpr wchar_t kPluginFolderName[] = L"SpindleDll";

struct Configuration {
    std::wstring programFolder;   // without the trailing "\"
    std::wstring userDataFolder;  // without the trailing "\"
    platform::ProfileFile install;  // "TarnBackup.set"
    platform::ProfileFile user;     // "TarnBackup.ini"
    platform::ProfileFile product;  // "LmrBackup.set"
    platform::ProfileFile help;     // "HelpFile.set"
};

// The version folder name from a product version: its first two fields, the
// separator "," when the text holds one, else "."; every character that is not
// a blank, digit or letter becomes ".", and the text ends at the second such
// character. "1.1.0.10" gives "1.1"; "1, 1, 0" gives "1. 1".
[[nodiscard]] std::wstring VersionFolderName(std::wstring_view productVersion);

// The per-user data folder: Application Data\Velmora\<ProductName>\<version
// folder>, named from the version resource of `versionSource`; every missing
// level is created. Without the shell's folder, the Windows folder followed by
// "\Application Data" stands in.
[[nodiscard]] std::wstring ResolveUserDataFolder(const std::wstring& versionSource);

// Resolves every path for a program folder; the version resource of
// `versionSource` names the per-user folder (the main program's file, for the
// companions and tests). The per-user INI file is created with a UTF-16 mark.
[[nodiscard]] Configuration ResolveConfiguration(const std::wstring& programFolder, const std::wstring& versionSource);
// For the running program: its own folder and its own version resource.
[[nodiscard]] Configuration ResolveConfigurationForThisProgram();
// For a companion in the program folder: named by the main program's resource.
[[nodiscard]] Configuration ResolveConfigurationForCompanion();

// The process-wide configuration; set once at start (tests set their own).
void SetConfiguration(Configuration configuration);
[[nodiscard]] const Configuration& Config();

// The path rule against the two folders.
[[nodiscard]] std::wstring ResolveProgramPath(std::wstring_view fileName);
[[nodiscard]] std::wstring ResolveUserDataPath(std::wstring_view fileName);

// Typed accessors, one family per file.
[[nodiscard]] int GetInstallInt(const IntKey& key);
[[nodiscard]] bool GetInstallSwitch(const IntKey& key);
[[nodiscard]] std::wstring GetInstallString(const StringKey& key);
[[nodiscard]] int GetUserInt(const IntKey& key);
[[nodiscard]] std::wstring GetUserString(const StringKey& key);
[[nodiscard]] bool SetUserString(const StringKey& key, const std::wstring& value);
[[nodiscard]] int GetProductInt(const IntKey& key);
[[nodiscard]] bool GetProductSwitch(const IntKey& key);
[[nodiscard]] std::wstring GetProductString(const StringKey& key);
// The web address stored under a menu code ("MI03") in "LmrBackup.set".
[[nodiscard]] std::wstring GetMenuInternetAddress(const std::wstring& code);

// Window identity. Until the user interface names a title source, the window
// name falls back to the product name.
[[nodiscard]] std::wstring GetWindowClassName();
[[nodiscard]] std::wstring GetWindowName();
// The user interface registers where the window title comes from (a numbered
// string of its resource package); an empty function removes it.
void SetWindowTitleSource(std::function<std::wstring()> source);

// Column width: the per-user value over the installation value over the
// built-in default.
[[nodiscard]] int ColumnWidth(Column column);

// The configured help file, when it is configured and exists.
[[nodiscard]] std::optional<std::wstring> GetHelpFilePath();

}  // namespace config
