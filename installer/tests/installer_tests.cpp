// Setup.exe in a fresh prefix of its own: a silent install, the installed
// program started, an upgrade over it with a higher version, and a silent
// uninstall, each checked in the file system and the registry. The prefix is
// thrown away with the test, so the test works in its real profile there.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "config/configuration.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "project/project_document.h"
#include "project/project_file_name.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelmoraLumenarBackup";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Velmora Schedule Monitor";
constexpr wchar_t kMonitorClass[] = L"Lumenar2FSTMonitor";
// A fresh prefix starts its first programs slowly: generous bounds.
constexpr DWORD kSetupMs = 180000;

std::wstring KnownFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::wstring InstallFolder() {
    return KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Velmora\\Lumenar Backup";
}

std::wstring ShortcutFolder() {
    return KnownFolder(CSIDL_COMMON_PROGRAMS) + L"\\Velmora Lumenar Backup";
}

// A string value of HKLM; nullopt when missing.
std::optional<std::wstring> MachineString(const wchar_t* key, const wchar_t* value) {
    wchar_t data[1024] = {};
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, data, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

bool MachineKeyExists(const wchar_t* key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// Runs a setup program to its end; its exit code. Not in a job: what it
// starts (the monitor) lives on after it.
DWORD RunToEnd(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        ADD_FAILURE() << "cannot start " << platform::ToUtf8(program);
        return STILL_ACTIVE;
    }
    const platform::UniqueHandle process(started.hProcess), thread(started.hThread);
    DWORD exitCode = STILL_ACTIVE;
    if (WaitForSingleObject(process.get(), kSetupMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_NE(exitCode, static_cast<DWORD>(STILL_ACTIVE)) << platform::ToUtf8(program) << " did not end";
    return exitCode;
}

bool MonitorRuns() {
    return FindWindowW(kMonitorClass, nullptr) != nullptr;
}

// The uninstaller copies itself away and returns at once: wait for its work.
bool WaitUntilUninstalled() {
    return windowkit::WaitFor(
        "the uninstall to finish",
        [] { return !MachineKeyExists(kUninstallKey) && !platform::FileExists(InstallFolder() + L"\\Uninstall.exe"); },
        kSetupMs);
}

// A project saved by the installed program's user, in its per-user data
// folder.
std::wstring MakeProject() {
    config::SetConfiguration(config::ResolveConfiguration(InstallFolder(), InstallFolder() + L"\\LmrBackup.exe"));
    const std::optional<std::wstring> path = project::MakeProjectFilePath();
    EXPECT_TRUE(path);
    project::ProjectRecord record;
    record.projectName = L"Photos";
    record.destPath = L"E:\\Sets";
    EXPECT_TRUE(project::ProjectDocumentWriter(project::kQuickCategoryProject)
                    .WriteCategory(*path, record, platform::JoinPath(platform::FolderOf(*path), L"c.xml")));
    return *path;
}

TEST(Installer, InstallsUpgradesInPlaceAndUninstallsKeepingTheUsersFiles) {
    // This prefix is the test's own: the program's user is its real user.
    SetEnvironmentVariableW(platform::kProfileRootVariable, nullptr);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));  // the project file is written through COM
    const std::wstring setup = platform::JoinPath(testkit::BuildFolder(), L"Setup.exe");
    const std::wstring nextSetup = platform::JoinPath(testkit::BuildFolder(), L"tests\\Setup-next.exe");
    ASSERT_TRUE(platform::FileExists(setup));

    ASSERT_EQ(RunToEnd(setup, L"/S"), 0u);
    for (const wchar_t* file : {L"LmrBackup.exe", L"uRewind.exe", L"uSTMonitor.exe", L"UI\\TarnMainFrame.aui",
                                L"TarnBackup.set", L"Uninstall.exe"})
        EXPECT_TRUE(platform::FileExists(InstallFolder() + L"\\" + file)) << platform::ToUtf8(file);
    for (const wchar_t* shortcut : {L"Velmora Lumenar Backup.lnk", L"Restore Files.lnk"})
        EXPECT_TRUE(platform::FileExists(ShortcutFolder() + L"\\" + shortcut)) << platform::ToUtf8(shortcut);
    EXPECT_EQ(MachineString(kRunKey, kRunValue).value_or(L""), L"\"" + InstallFolder() + L"\\uSTMonitor.exe\"");
    EXPECT_EQ(MachineString(kUninstallKey, L"DisplayName").value_or(L""), L"Velmora Lumenar Backup");
    EXPECT_EQ(MachineString(kUninstallKey, L"Publisher").value_or(L""), L"Velmora");
    const std::wstring firstVersion = MachineString(kUninstallKey, L"DisplayVersion").value_or(L"");
    EXPECT_FALSE(firstVersion.empty());
    EXPECT_TRUE(MachineString(kUninstallKey, L"UninstallString"));
    EXPECT_TRUE(MachineString(kUninstallKey, L"DisplayIcon"));
    EXPECT_TRUE(windowkit::WaitFor("the monitor started by the install", MonitorRuns, kSetupMs));

    const std::wstring projectFile = MakeProject();
    {
        // The upgrade finds the program open and closes it (a silent setup
        // takes the question's default), then replaces the files.
        windowkit::Program program(InstallFolder() + L"\\LmrBackup.exe");
        ASSERT_TRUE(program.MainWindow(kSetupMs));
        ASSERT_EQ(RunToEnd(nextSetup, L"/S"), 0u);
        EXPECT_TRUE(program.WaitForExit(kSetupMs)) << "the upgrade closed the open program";
    }
    EXPECT_NE(MachineString(kUninstallKey, L"DisplayVersion").value_or(firstVersion), firstVersion);
    EXPECT_TRUE(platform::FileExists(projectFile)) << "the upgrade keeps the user's projects";
    EXPECT_TRUE(platform::FileExists(InstallFolder() + L"\\LmrBackup.exe"));
    EXPECT_TRUE(windowkit::WaitFor("the monitor started again by the upgrade", MonitorRuns, kSetupMs));

    ASSERT_EQ(RunToEnd(InstallFolder() + L"\\Uninstall.exe", L"/S"), 0u);
    ASSERT_TRUE(WaitUntilUninstalled());
    EXPECT_FALSE(platform::FolderExists(InstallFolder()));
    EXPECT_FALSE(platform::FolderExists(ShortcutFolder()));
    EXPECT_FALSE(MachineString(kRunKey, kRunValue));
    EXPECT_FALSE(MonitorRuns()) << "the uninstall ends the monitor";
    EXPECT_TRUE(platform::FileExists(projectFile)) << "the uninstall keeps the user's files";

    // Asked to, the uninstall removes the user's settings too.
    ASSERT_EQ(RunToEnd(setup, L"/S"), 0u);
    ASSERT_EQ(RunToEnd(InstallFolder() + L"\\Uninstall.exe", L"/S /RemoveSettings"), 0u);
    ASSERT_TRUE(WaitUntilUninstalled());
    EXPECT_TRUE(windowkit::WaitFor("the user's settings to be removed",
                                   [&] { return !platform::FileExists(projectFile); }, kSetupMs));
}

}  // namespace
