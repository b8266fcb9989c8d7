// End to end: the monitor started from the program folder, a tree project and
// a category project saved with schedule entries due within a minute (the
// monitor learns of them from the change message), and what their runs leave
// checked: the sets, the listed catalogues, the reports beside the schedule
// file and the recorded time and result. Then the session ends.
#include <gtest/gtest.h>
#include <objbase.h>

#include "config/configuration.h"
#include "engine/catalogue/catalogue.h"
#include "engine/catalogue/set_layout.h"
#include "platform/filetime.h"
#include "platform/guid.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "schedule/run/run_record.h"
#include "schedule/run/schedule_library.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_notification.h"
#include "schedule/scheduled_project.h"
#include "selection/category.h"
#include "selection/category_file.h"
#include "tests/support/testkit.h"

namespace {

// Both saves must finish before this time passes: an entry the monitor first reads after its due
// time counts only from then on and would never run.
constexpr int kSecondsUntilDue = 20;
// Not a timing test: the bound only keeps a broken run from hanging.
constexpr int kLongestWaitSeconds = 240;

// Milliseconds are dropped so that the schedule start falls on a whole second.
SYSTEMTIME LocalTimeIn(int seconds) {
    const uint64_t ticks = platform::ToTicks(platform::LocalNowFileTime()) + seconds * platform::kTicksPerSecond;
    SYSTEMTIME time = platform::ToSystemTime(platform::FromTicks(ticks));
    time.wMilliseconds = 0;
    return time;
}

HWND MonitorWindow() {
    const schedule::WindowIdentity monitor = schedule::MonitorWindowIdentity();
    return FindWindowW(monitor.className.c_str(), monitor.windowName.c_str());
}

// Every monitor's window, closed; a copy left by another test would hold the
// one-per-logon place.
void CloseMonitors() {
    // Up to 300 rounds of 100 ms, about 30 s; each round asks the window it finds to close and
    // then looks again, so several monitors are closed one after another.
    for (int i = 0; i < 300; ++i) {
        const HWND window = MonitorWindow();
        if (!window) return;
        PostMessageW(window, WM_CLOSE, 0, 0);
        Sleep(100);
    }
}

// Stays STILL_ACTIVE while the process runs or when the query fails.
DWORD ExitCodeOf(HANDLE process) {
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(process, &exitCode);
    return exitCode;
}

class MonitorRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        const std::wstring program = testkit::ProgramFolder();
        // The configuration is resolved from the built program folder and its main program name.
        config::SetConfiguration(
            config::ResolveConfiguration(program, platform::JoinPath(program, config::kMainProgramName)));
    }
    void TearDown() override {
        // Leftover monitors are closed before COM is released.
        CloseMonitors();
        CoUninitialize();
    }

    project::ProjectRecord Record(const std::wstring& name) const {
        project::ProjectRecord record;
        // A fresh GUID per record gives the two projects distinct ids.
        record.projectId = *platform::NewGuid();
        record.projectName = name;
        record.destPath = destination_;
        return record;
    }

    static std::wstring LastEntryId() {
        schedule::ScheduleFile file;
        EXPECT_TRUE(file.Load());
        // Relies on a save adding its entry at the end of the schedule file.
        return file.Enumerate().back().nodeId;
    }

    testkit::TempFolder root_;
    const std::wstring treeSource_ = root_ / L"documents";
    const std::wstring destination_ = testkit::CleanTestDrive(L'F') + L"Sets";
};

TEST_F(MonitorRunTest, TheMonitorStartsDueRunsThatLeaveSetsCataloguesReportsAndResults) {
    testkit::WriteTree(treeSource_, {{L"letter.txt", "dear"}, {L"sub\\budget.dat", "1234"}});
    const std::wstring disk = testkit::CleanTestDrive(L'E');
    // Drive E holds two pictures whose extensions differ in case, and one text file that the
    // category must leave out.
    testkit::WriteTree(disk, {{L"photos\\a.jpg", "a"}, {L"photos\\b.JPG", "b"}, {L"notes.txt", "n"}});

    // A monitor left running would hold the mutex, and the one launched here would exit at once.
    CloseMonitors();
    const std::wstring monitorProgram = platform::JoinPath(testkit::ProgramFolder(), L"uSTMonitor.exe");
    const platform::UniqueHandle monitor = platform::LaunchProgram(monitorProgram);
    ASSERT_TRUE(monitor);
    for (int i = 0; i < 300 && !MonitorWindow(); ++i) Sleep(100);
    ASSERT_TRUE(MonitorWindow());
    // One monitor per logon: a second one ends at once.
    const std::optional<DWORD> second = platform::StartProgram(monitorProgram, {}, true);
    EXPECT_EQ(std::optional<DWORD>(0), second);

    const SYSTEMTIME due = LocalTimeIn(kSecondsUntilDue);
    ASSERT_EQ(schedule::ProjectSaveResult::Saved,
              schedule::SaveTreeProject(Record(L"Documents"),
                                        project::ContentTreeFromDriveRoot({treeSource_, project::ContentState::Whole}),
                                        {schedule::kOnce, due, 0}));
    const std::wstring treeEntry = LastEntryId();

    selection::TypeNode photos = selection::MakeDescriptionNode(L"Photos", true);
    photos.children.push_back(selection::MakeExtensionNode(L"JPG"));
    selection::CategorySet set;
    set.categories.push_back({selection::MakeDescriptionNode(L"Pictures", true)});
    set.categories[0].category.children.push_back(photos);
    // Every drive letter from C to Z is listed, and only E, the drive prepared above, gets true.
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter)
        set.diskList.push_back({letter == L'E', std::wstring(1, letter) + L":\\"});
    const std::wstring categoryFile = root_ / L"MyCategories.xml";
    ASSERT_TRUE(selection::SaveCategorySetTo(categoryFile, set));
    ASSERT_EQ(schedule::ProjectSaveResult::Saved,
              schedule::SaveCategoryProject(Record(L"Photos"), categoryFile, project::kQuickCategoryProject,
                                            {schedule::kDaily, due, 0}));
    const std::wstring categoryEntry = LastEntryId();

    // Both entries record their run once it is over.
    std::optional<schedule::ScheduleNode> tree, category;
    // Polls twice a second for up to kLongestWaitSeconds; the file is loaded again in its own
    // block each round, so newly recorded run times are seen.
    for (int i = 0; i < kLongestWaitSeconds * 2; ++i) {
        {
            schedule::ScheduleFile file;
            ASSERT_TRUE(file.Load());
            tree = file.GetById(treeEntry);
            category = file.GetById(categoryEntry);
        }
        // A nonzero year shows that a run time has been recorded.
        if (tree && category && tree->lastRunTime.wYear != 0 && category->lastRunTime.wYear != 0) break;
        // Fails at once if the monitor ended instead of waiting out the bound.
        ASSERT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(monitor.get(), 0)) << "the monitor ended";
        Sleep(500);
    }
    ASSERT_TRUE(tree && category);
    ASSERT_NE(0, tree->lastRunTime.wYear) << "the tree project did not run";
    ASSERT_NE(0, category->lastRunTime.wYear) << "the category project did not run";

    const uint64_t dueTicks = platform::ToTicks(platform::ToFileTime(due));
    for (const schedule::ScheduleNode* node : {&*tree, &*category}) {
        EXPECT_EQ(schedule::kRunCompleted, node->lastResult);
        // The recorded run time must not be earlier than the due time: the monitor never starts a
        // run early.
        EXPECT_GE(platform::ToTicks(platform::ToFileTime(node->lastRunTime)), dueTicks);
        EXPECT_TRUE(platform::FileExists(schedule::RunReportPath(node->nodeId))) << node->nodeId;
    }
    const std::wstring treeSet = platform::JoinPath(destination_, L"Documents");
    const std::wstring photoSet = platform::JoinPath(destination_, L"Photos");
    EXPECT_TRUE(platform::FileExists(engine::SetFileOf(treeSet, treeSource_ + L"\\letter.txt")));
    EXPECT_TRUE(platform::FileExists(engine::SetFileOf(treeSet, treeSource_ + L"\\sub\\budget.dat")));
    EXPECT_TRUE(platform::FileExists(engine::SetFileOf(photoSet, disk + L"photos\\a.jpg")));
    // b.JPG must be included and notes.txt left out: the extension matches regardless of case.
    EXPECT_TRUE(platform::FileExists(engine::SetFileOf(photoSet, disk + L"photos\\b.JPG")));
    EXPECT_FALSE(platform::FileExists(engine::SetFileOf(photoSet, disk + L"notes.txt")));
    // Each set must be listed in the local catalogues with two files: the two tree files, or the
    // two pictures.
    for (const std::wstring& setFolder : {treeSet, photoSet}) {
        const std::vector<engine::BackupSetRecord> listed = engine::ListLocalCatalogues();
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const engine::BackupSetRecord& record) {
            return platform::EqualsNoCase(record.saveTo, setFolder) && record.totalFileNum == 2;
        })) << setFolder;
    }

    // Logging off: the monitor lets the session end and then ends itself.
    const HWND window = MonitorWindow();
    ASSERT_TRUE(window);
    DWORD_PTR answer = 0;
    // SMTO_BLOCK waits up to 10 s for the answer; TRUE lets the logoff go ahead.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000, &answer));
    EXPECT_EQ(TRUE, static_cast<BOOL>(answer));
    // WM_ENDSESSION with TRUE destroys the window, which posts WM_QUIT; RunMonitor then returns
    // and the process ends.
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000, &answer);
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(monitor.get(), 30000));
    EXPECT_EQ(0u, ExitCodeOf(monitor.get()));
}

}  // namespace
