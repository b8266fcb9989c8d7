/*
 * Tests how the program starts and stops: plug-in loading through the plug-in manager and through
 * the application's start-up, the scan switches start-up hands to the scan job, schedule switch
 * parsing, the single-instance guard and font smoothing scope. The last two tests start the real
 * program as a separate process through the window kit and observe its windows, exit code and the
 * schedule store it writes. Tests that build an Application first set the process-wide
 * configuration from a program folder, and call InitInstance before use and ExitInstance before
 * the object goes away. Tests that change the current directory restore it through
 * CurrentDirectoryKeeper.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/application.h"
#include "app/plugin_manager.h"
#include "app/startup.h"
#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "schedule/run/run_record.h"
#include "schedule/run/schedule_library.h"
#include "schedule/schedule_entry.h"
#include "schedule/schedule_file.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

// A plug-in module the tests build (skinengine/tests/test_plugin.c): "1"
// registers itself, "0" refuses, "none" lacks the registration export.
std::wstring TestPlugin(const wchar_t* kind) {
    // Copies of the same built module are placed under other names, so every test plug-in reports
    // the same name and version.
    return platform::JoinPath(platform::ModuleFolder(), std::wstring(L"test_plugin_") + kind + L".dll");
}

// Keeps the process's current directory across a test that changes it.
struct CurrentDirectoryKeeper {
    wchar_t saved[MAX_PATH] = {};
    // Captures the directory at construction and restores it at destruction, after every local
    // declared later in the test has been destroyed.
    CurrentDirectoryKeeper() { GetCurrentDirectoryW(MAX_PATH, saved); }
    ~CurrentDirectoryKeeper() { SetCurrentDirectoryW(saved); }
};

}  // namespace

TEST(PluginScan, PluginsOfTheFolderRegisterThroughTheManager) {
    CurrentDirectoryKeeper keeper;
    testkit::TempFolder folder;
    const struct {
        const wchar_t* name;
        const wchar_t* kind;
        bool loaded;
    } files[] = {
        {L"UPPER.DLL", L"1", true},        {L"lower.dll", L"1", true},   {L"plugin.dll.bak", L"1", false},
        {L"refuses.dll", L"0", false},     {L"plain.dll", L"none", false}, {L"notes.txt", L"1", false},
    };
    // Each case copies a module whose behaviour is set by kind under a chosen file name, so the
    // name alone decides whether the scan picks it up.
    for (const auto& file : files) ASSERT_TRUE(CopyFileW(TestPlugin(file.kind).c_str(), (folder / file.name).c_str(), FALSE));
    // A directory whose name ends in .dll checks that the scan loads only files.
    CreateDirectoryW((folder / L"folder.dll").c_str(), nullptr);

    app::PluginManager manager;
    // The core must be set up with the manager's interface before LoadFolder, and is torn down
    // with Tesk0UninitCore at the end.
    Tesk0InitCore(manager.abi());
    manager.LoadFolder(folder.path());
    std::vector<std::wstring> loaded;
    for (const app::Plugin& plugin : manager.plugins()) {
        loaded.push_back(platform::FileNameOf(plugin.path));
        EXPECT_EQ(plugin.name, L"Test plug-in");
        EXPECT_EQ(plugin.version, L"1.0");
        EXPECT_EQ(GetModuleHandleW(plugin.path.c_str()), plugin.module);
    }
    std::sort(loaded.begin(), loaded.end());
    // Both spellings load, so the extension match ignores case; the .dll.bak and .txt names are
    // skipped, and modules that refuse or lack the export are not kept.
    EXPECT_EQ(loaded, (std::vector<std::wstring>{L"UPPER.DLL", L"lower.dll"}));
    for (const auto& file : files) {
        // Checks every file by its loaded state, so rejected modules must also be freed and not
        // just left out of the list.
        EXPECT_EQ(GetModuleHandleW((folder / file.name).c_str()) != nullptr, file.loaded) << platform::ToUtf8(file.name);
    }
    wchar_t variable[8];
    EXPECT_EQ(GetEnvironmentVariableW(L"PATH", variable, 8), 0u) << "PATH is removed after the scan";
    // Registration through the interface returns 0 once loading is over.
    EXPECT_EQ(manager.abi()->registerModule(manager.abi(), L"late", nullptr), 0) << "only while a module loads";

    manager.UnloadAll();
    EXPECT_TRUE(manager.plugins().empty());
    EXPECT_FALSE(GetModuleHandleW((folder / L"UPPER.DLL").c_str()));

    testkit::TempFolder empty;
    manager.LoadFolder(empty.path());
    // A folder with no plug-ins and a folder that does not exist both leave the list empty without
    // failing.
    manager.LoadFolder(empty / L"missing");
    EXPECT_TRUE(manager.plugins().empty());
    Tesk0UninitCore();
}

// The program's start registers the plug-ins of its "SpindleDll" folder and
// its end unloads them.
TEST(Application, RegistersThePluginsOfItsPluginFolder) {
    CurrentDirectoryKeeper keeper;
    testkit::TempFolder program;
    CreateDirectoryW((program / L"SpindleDll").c_str(), nullptr);
    const std::wstring plugin = program / L"SpindleDll\\one.dll";
    ASSERT_TRUE(CopyFileW(TestPlugin(L"1").c_str(), plugin.c_str(), FALSE));
    config::SetConfiguration(
        config::ResolveConfiguration(program.path(), platform::JoinPath(program.path(), L"LmrBackup.exe")));
    app::StartupParams params;
    params.showCommand = SW_HIDE;
    app::Application application(params);
    ASSERT_TRUE(application.InitInstance());
    ASSERT_EQ(application.plugins().size(), 1u);
    EXPECT_EQ(application.plugins()[0].name, L"Test plug-in");
    EXPECT_TRUE(GetModuleHandleW(plugin.c_str()));
    application.ExitInstance();
    EXPECT_FALSE(GetModuleHandleW(plugin.c_str()));
    MSG quit;
    // Removes the WM_QUIT that ExitInstance leaves in this thread's queue so it cannot end a
    // message loop or break a check in a later test.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // left by the main window's end
}

TEST(Application, StartsAndStopsWithoutPlugins) {
    CurrentDirectoryKeeper keeper;
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    app::StartupParams params;
    params.showCommand = SW_HIDE;
    {
        app::Application application(params);
        // TheApplication points at the instance from construction, and returns null once it is
        // destroyed.
        EXPECT_EQ(app::TheApplication(), &application);
        ASSERT_TRUE(application.InitInstance());
        EXPECT_TRUE(application.plugins().empty());
        ASSERT_TRUE(application.mainFrame());
        EXPECT_EQ(application.MainWindow(), application.mainFrame()->hwnd());
        EXPECT_TRUE(application.resourcePackage());
        EXPECT_EQ(config::GetWindowName(), L"Velmora Lumenar Backup");
        EXPECT_TRUE(application.data().scanJob);
        // The predefined categories come from the configuration set above, so this depends on the
        // program folder the tests use.
        EXPECT_FALSE(application.data().quickSet.categories.empty()) << "the predefined categories are read";
        application.ExitInstance();
        EXPECT_FALSE(application.mainFrame());
    }
    EXPECT_FALSE(app::TheApplication());
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        << "closing the main window ends the loop";
}

// The installation's scan switches reach the scan job of an interactive run.
TEST(Application, StartUpGivesTheScanJobTheInstallationsSwitches) {
    CurrentDirectoryKeeper keeper;
    // Runs once with both switches off and once with both on, each time in a fresh program folder,
    // so a value left over from the first pass cannot pass the second.
    for (const bool on : {false, true}) {
        testkit::TempFolder program;
        testkit::WriteFileBytes(program / L"TarnBackup.set",
                                on ? "[USER]\r\nFilterRecycledBin=1\r\nSupportBackupedFlag=1\r\n"
                                   : "[USER]\r\nFilterRecycledBin=0\r\nSupportBackupedFlag=0\r\n");
        config::SetConfiguration(
            config::ResolveConfiguration(program.path(), platform::JoinPath(program.path(), L"LmrBackup.exe")));
        app::StartupParams params;
        params.showCommand = SW_HIDE;
        app::Application application(params);
        ASSERT_TRUE(application.InitInstance());
        const selection::ScanRules& rules = application.data().scanJob->rules();
        EXPECT_EQ(rules.filterRecycledBin, on);
        EXPECT_EQ(rules.supportBackupedFlag, on);
        // The hidden-file rule is not taken from the set file; it must match what
        // ReadHiddenFileFilter reads.
        EXPECT_EQ(rules.filterHiddenFiles, selection::ReadHiddenFileFilter());
        application.ExitInstance();
    }
}

TEST(Startup, AScheduleOnlySwitchChoosesTheScheduledRun) {
    testkit::TempFolder folder;
    testkit::WriteFileBytes(folder / L"p.xml", "<x/>");
    const struct {
        std::wstring commandLine;
        bool scheduled;
    } cases[] = {
        {L"/ScheduleOnly:\"" + (folder / L"p.xml") + L"\" /PrjGUID:{1}", true},
        {L"-scheduleonly:" + (folder / L"p.xml"), true},
        {L"/ScheduleOnly:" + (folder / L"missing.xml"), true},
        {L"/ScheduleOnly:", false},
        {L"ScheduleOnly " + (folder / L"p.xml"), false},
        {L"", false},
    };
    // A missing project file still chooses the scheduled run, so existence is not checked here; an
    // empty path or a switch without its slash and colon does not.
    for (const auto& c : cases)
        EXPECT_EQ(schedule::ScheduledProjectFile(c.commandLine).has_value(), c.scheduled) << c.commandLine;
    // Every path shape is tried in every spelling of the switch, and a /PrjGUID switch after it
    // must not become part of the path.
    for (const std::wstring& path : testkit::CommandLinePaths()) {
        for (const std::wstring& spelling : testkit::SwitchSpellings(L"ScheduleOnly", path)) {
            EXPECT_EQ(schedule::ScheduledProjectFile(spelling + L" /PrjGUID:\"{1}\"").value_or(L"?"), path) << spelling;
        }
    }
    // The guard text lowercases the path and turns ':' and '\' into '_', so "C:\" becomes "c__"
    // while spaces stay.
    EXPECT_EQ(app::InstanceGuardText(L"C:\\Program Files\\Velmora\\LmrBackup.EXE"),
              L"c__program files_velmora_lmrbackup.exe");
}

TEST(Startup, FontSmoothingIsOnWhileTheProgramRuns) {
    BOOL saved = FALSE;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &saved, 0));
    // Smoothing is turned off first so the scope's effect is visible, and the saved setting is put
    // back at the end whatever the test found.
    SystemParametersInfoW(SPI_SETFONTSMOOTHING, FALSE, nullptr, 0);
    {
        app::FontSmoothingScope smoothing;
        BOOL on = FALSE;
        SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &on, 0);
        EXPECT_TRUE(on);
    }
    BOOL after = TRUE;
    SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &after, 0);
    EXPECT_FALSE(after);
    SystemParametersInfoW(SPI_SETFONTSMOOTHING, saved, nullptr, 0);
}

TEST(Startup, ResourceLibraryHoldsTheOtherLogonMessage) {
    const std::wstring path = platform::JoinPath(testkit::ProgramFolder(), L"Res_DLL.DLL");
    // Loading as a data file maps the library for its resources without running its code.
    platform::UniqueModule library(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(library);
    wchar_t text[512] = {};
    // LoadStringW returns the character count, so this checks the string exists and is longer than
    // 20 characters.
    EXPECT_GT(LoadStringW(library.get(), 11000, text, 512), 20);
}

TEST(Startup, InstanceGuardTellsASecondCopy) {
    // The process id makes the path unique per test run, so copies of the test running at once do
    // not share a guard; the file need not exist.
    const std::wstring path = L"C:\\test\\guard-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    app::InstanceGuard first(path);
    EXPECT_EQ(first.state(), app::InstanceState::First);
    app::InstanceGuard second(path);
    // A second guard for the same path in the same process reports RunningHere rather than First.
    EXPECT_EQ(second.state(), app::InstanceState::RunningHere);
}

TEST(Startup, ASecondStartRaisesTheFirstCopyAndEnds) {
    windowkit::Program first;
    const windowkit::Control frame = first.MainWindow();
    ASSERT_TRUE(frame) << "the first copy shows its main window";
    // The first copy is minimised so that its restoring by the second start can be observed.
    ShowWindow(frame.hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(windowkit::WaitFor("the first copy to minimise", [&] { return IsIconic(frame.hwnd()) != FALSE; }));

    // The optional holds the second copy's exit code; 0 means it ended normally after handing over
    // to the first copy.
    const std::optional<DWORD> secondExit = platform::StartProgram(windowkit::Program::MainProgram(), {}, true);
    ASSERT_TRUE(secondExit);
    EXPECT_EQ(*secondExit, 0u);
    EXPECT_FALSE(first.WaitForExit(0)) << "the first copy runs on";
    EXPECT_TRUE(windowkit::WaitFor("the first copy to be restored", [&] { return !IsIconic(frame.hwnd()); }));
    EXPECT_EQ(first.Close(), 0u) << "the first copy closes and ends well";
    EXPECT_FALSE(IsWindow(frame.hwnd()));
}

// A scheduled start whose project file is gone: nobody may be at the screen,
// so no main window opens; the run is recorded as not completed for the
// file's entry, with a report that says why.
TEST(Startup, AScheduledStartOfAMissingProjectRecordsAFailureWithoutAWindow) {
    config::SetConfiguration(config::ResolveConfiguration(
        testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    testkit::TempFolder folder;
    const std::wstring projectFile = folder / L"gone project.xml";
    testkit::WriteFileBytes(projectFile, "<x/>");
    // The entry is added while the file exists, then the file is deleted so that only the
    // scheduled run finds it gone.
    ASSERT_TRUE(schedule::AddScheduleEntry(schedule::ScheduleChoice{}, projectFile));
    ASSERT_TRUE(DeleteFileW(projectFile.c_str()));

    windowkit::Program program(windowkit::Program::MainProgram(),
                               testkit::QuoteArgument(L"/ScheduleOnly:\"" + projectFile + L"\"") +
                                   L" /PrjGUID:\"{5C1E0A3B-0000-4000-8000-0000000000AA}\" /Folder:\"" +
                                   (folder / L"Sets") + L"\"");
    bool windowShown = false;
    DWORD exitCode = 1;
    // Polls for up to 600 times 100 ms, checking the process's top-level windows between waits;
    // exitCode starts at 1 so a run that never ends fails the exit check.
    for (int i = 0; i < 600 && !program.WaitForExit(100, &exitCode); ++i)
        windowShown = windowShown || !windowkit::TopWindows(program.processId()).empty();
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(exitCode, 0u);

    schedule::ScheduleFile file;
    ASSERT_TRUE(file.Load());
    const std::vector<schedule::ScheduleNode> entries = file.AllEntries();
    // Exactly one entry is expected, so the schedule store must hold only the entry this test
    // added.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lastResult, schedule::kRunNotCompleted);
    const std::string report = testkit::ReadFileBytes(schedule::RunReportPath(entries[0].nodeId));
    // The report is read as raw bytes and taken as UTF-16 text; an odd trailing byte is dropped by
    // the division.
    const std::wstring text(reinterpret_cast<const wchar_t*>(report.data()), report.size() / sizeof(wchar_t));
    EXPECT_NE(text.find(config::LoadPackageString(740)), std::wstring::npos)
        << "the report says the project is unreadable";
}
