/*
 * Declares each configuration value as a constant that holds its section, key and default, grouped
 * by the file it is read from, together with the table of list column widths. IntKey and StringKey
 * are plain aggregates. The accessors in configuration.cpp pass their fields straight to one
 * profile file's read, so a constant's fallback is the default that read is given. The column
 * table is indexed by the Column enumeration's value.
 */
#pragma once
// Every section, key and default of the installation and per-user
// configuration files, declared once.
namespace config {

struct IntKey {
    const wchar_t* section;
    const wchar_t* key;
    // Passed as the default to the profile read; for column widths, the installed value replaces
    // it as the default of the per-user read.
    int fallback;
};

struct StringKey {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* fallback;
    // The string accessors pass this as the read's buffer size, so keys holding paths or addresses
    // get 520 where most get 260.
    unsigned capacity;  // characters, terminator included
};

// "TarnBackup.set": installation switches and defaults.
namespace install {
inline constexpr IntKey kShowProgressBar{L"USER", L"ShowProgressBar", 1};
inline constexpr IntKey kDeleteTmp{L"USER", L"DeleteTmp", 1};
inline constexpr IntKey kSpecialDriveFirst{L"USER", L"SPECIALDRIVEFIRST", 0};
inline constexpr StringKey kDefaultDrive{L"USER", L"DEFAULTDRIVE", L"Tarn", 520};
inline constexpr IntKey kShowLastResult{L"USER", L"ShowLastResult", 1};
inline constexpr StringKey kLastResultFormat{L"USER", L"LastResultFormat", L" (%s)", 260};
inline constexpr IntKey kFilterTemp{L"USER", L"FilterTemp", 1};
inline constexpr IntKey kFilterAllUserTemp{L"USER", L"FilterAllUserTemp", 1};
inline constexpr IntKey kFilterRecycledBin{L"USER", L"FilterRecycledBin", 1};
inline constexpr IntKey kSupportBackupedFlag{L"USER", L"SupportBackupedFlag", 1};
inline constexpr IntKey kHideBackupedFlag{L"USER", L"HideBackupedFlag", 0};
inline constexpr IntKey kUserSupportShadowCopy{L"USER", L"SupportShadowCopy", 0};
// Same key name as the entry above but in another section with another default; each constant
// reads only its own section.
inline constexpr IntKey kShadowCopySupportShadowCopy{L"ShadowCopy", L"SupportShadowCopy", 1};
inline constexpr IntKey kShowDlgAlways{L"USER", L"ShowDlgAlways", 1};
inline constexpr IntKey kDeleteTempFile{L"USER", L"DeleteTempFile", 1};
inline constexpr IntKey kAutoDeleteProject{L"User", L"AutoDeleteProject", 0};
inline constexpr IntKey kAutoRefreshPath{L"User", L"AutoRefreshPath", 0};
inline constexpr StringKey kMonitorName{L"Monitor", L"Name", L"uSTMonitor.exe", 260};
inline constexpr StringKey kViewAccessories{L"USER", L"TarnBackupViewAccessories",
                                            L"https://velmora.example/lumenar/accessories", 260};
inline constexpr StringKey kVisitStore{L"USER", L"TarnBackupVisitTarnStore", L"https://velmora.example/store", 260};
// Where the update tool reads the update description: a path or an http(s) address.
inline constexpr StringKey kUpdateDescription{L"Update", L"Description",
                                              L"https://velmora.example/lumenar/update.txt", 520};
}  // namespace install

// "TarnBackup.ini": per-user values.
namespace user {
inline constexpr StringKey kBackupPath{L"BACKUP", L"Path", L"", 520};
inline constexpr StringKey kDiscGuid{L"BACKUP", L"DiscGUID", L"", 260};
}  // namespace user

// "LmrBackup.set": product identity and defaults.
namespace product {
inline constexpr IntKey kUseRes{L"Common", L"UseRes", 0};
inline constexpr StringKey kClassName{L"LmrBackup", L"ClassName", L"Lumenar2FBackupClass", 260};
inline constexpr StringKey kWindowName{L"LmrBackup", L"WindowName", L"Velmora Lumenar Backup", 260};
// The key text is used exactly as spelled, since it is the name looked up in the file.
inline constexpr IntKey kCopyCategory{L"USER", L"CopyCatagory", 1};
inline constexpr IntKey kCopyRestore{L"USER", L"CopyRestore", 1};
inline constexpr IntKey kScheduleType{L"Schedule", L"ScheduleType", 2};
inline constexpr IntKey kScheduleWeekDate{L"Schedule", L"ScheduleWeekDate", 1};
inline constexpr IntKey kScheduleHour{L"Schedule", L"ScheduleHour", 5};
inline constexpr IntKey kScheduleMinute{L"Schedule", L"ScheduleMinute", 0};
// No fixed key here: the menu code passed to GetMenuInternetAddress is the key, and the fallback
// below serves every code.
inline constexpr wchar_t kMenuInternetSection[] = L"MENUINTERNET";
inline constexpr wchar_t kMenuInternetFallback[] = L"https://velmora.example/lumenar";
}  // namespace product

// "HelpFile.set".
namespace help {
inline constexpr StringKey kHelpFile{L"Help", L"HelpFile", L"", 260};
}  // namespace help

// The list columns of the project history, with their built-in widths.
enum class Column { Name, TargetPath, Status, ExecutionStatus, ScheduledTime, NextRun };
inline constexpr wchar_t kColumnWidthSection[] = L"ColumnWidth";
// Entries follow the Column enumeration's order because ColumnWidth indexes this array by the
// enumerator's value; a new column needs its entry at the same position.
inline constexpr IntKey kColumnWidths[] = {
    {kColumnWidthSection, L"Name", 120},          {kColumnWidthSection, L"TargetPath", 140},
    {kColumnWidthSection, L"Status", 80},         {kColumnWidthSection, L"ExecutionStatus", 160},
    {kColumnWidthSection, L"ScheduledTime", 200}, {kColumnWidthSection, L"NextRun", 100},
};

// Used when UseRes is off; these equal the product file's fallbacks, so both paths give the same
// identity unless that file sets another.
inline constexpr wchar_t kDefaultClassName[] = L"Lumenar2FBackupClass";
inline constexpr wchar_t kDefaultWindowName[] = L"Velmora Lumenar Backup";

}  // namespace config
