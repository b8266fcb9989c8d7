/*
 * Finds the per-user project folder, creating it as needed, and names new files after a local
 * time, adding a number when the plain name is taken.
 */
#include "project/project_file_name.h"

#include "config/configuration.h"
#include "platform/path.h"

namespace project {
namespace {

// "yyMMdd" and "HHmmss" in the user's locale: twelve digits.
std::wstring TimeStamp(const SYSTEMTIME& time) {
    wchar_t date[16] = {};
    wchar_t clock[16] = {};
    // If either format call fails, the stamp is empty, which MakeProjectFilePathAt treats as
    // failure.
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_USE_CP_ACP, &time, L"yyMMdd", date, 16)) return {};
    if (!GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_USE_CP_ACP, &time, L"HHmmss", clock, 16)) return {};
    return std::wstring(date) + clock;
}

// Creates the folder below the configured user data folder on every call and returns it with a
// trailing backslash, so a file name can be appended directly.
std::optional<std::wstring> UserDataSubfolder(const std::wstring& folderName) {
    const std::wstring folder = platform::JoinPath(config::Config().userDataFolder, folderName);
    if (!platform::CreateFolderTree(folder)) return std::nullopt;
    return platform::WithTrailingBackslash(folder);
}

}  // namespace

std::wstring ProjectFolder() {
    // Empty when the folder cannot be created.
    return UserDataSubfolder(kProjectFolderName).value_or(std::wstring());
}

std::optional<std::wstring> MakeProjectFilePathAt(const SYSTEMTIME& localTime, const std::wstring& folderName,
                                                  const std::wstring& extension) {
    const std::optional<std::wstring> folder = UserDataSubfolder(folderName);
    const std::wstring stamp = TimeStamp(localTime);
    if (!folder || stamp.empty()) return std::nullopt;
    const std::wstring base = *folder + stamp;
    // With stamp S the candidates are S.xml, then S1.xml up to S10000.xml; the first one not on
    // disk is returned.
    if (!platform::FileExists(base + extension)) return base + extension;
    for (int number = 1; number <= kMaxProjectFileNumber; ++number) {
        const std::wstring candidate = base + std::to_wstring(number) + extension;
        if (!platform::FileExists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::wstring> MakeProjectFilePath(const std::wstring& folderName, const std::wstring& extension) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return MakeProjectFilePathAt(now, folderName, extension);
}

}  // namespace project
