/*
 * Tests RunNowSession against fake_schedule_library.dll, which is loaded from the test program's
 * folder. Each test writes a quick-category project file into a temporary folder and points the
 * configuration there. It also creates a hidden popup window whose procedure counts
 * kRunProgressMessage. The fixture loads the same DLL itself, so Configure can set, through the
 * FakeConfigure export, the step count and result the next run reports, and so the tests can read
 * back exports such as FakeMessageAnswer. The showMessage hook replaces the message box: it
 * records which message numbers would be shown, and it can cancel the session from inside the
 * callback.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include "config/configuration.h"
#include "platform/path.h"
#include "project/project_document.h"
#include "schedule/run/run_now.h"
#include "tests/support/testkit.h"

using namespace schedule;

namespace {

// The fixture and ScheduleLibrary load the DLL from this one path, so within the process both get
// the same loaded module and see the same state.
std::wstring FakePath() {
    return platform::JoinPath(platform::ModuleFolder(), L"fake_schedule_library.dll");
}

// Counts the progress messages the run posts to the main window.
int g_progressMessages = 0;
// Used as the procedure of the main window. Every message still goes on to DefWindowProcW, so
// creating and destroying the window behave normally.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunProgressMessage) ++g_progressMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

// True when at least one file matching "~VelTFR*" exists directly in folder. The find handle is
// closed before returning, so repeated checks leak nothing.
bool HasMarker(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(platform::JoinPath(folder, L"~VelTFR*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

class RunNowTest : public testing::Test {
protected:
    // CoInitialize comes first. The configuration is set before the project file is written, and
    // the record names a folder-on-disk destination under the temporary root.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        config::Configuration configuration;
        configuration.programFolder = root_.path();
        configuration.userDataFolder = root_ / L"AppData\\Velmora\\Product\\1.1";
        config::SetConfiguration(configuration);
        project::ProjectRecord record;
        record.projectName = L"Photos";
        record.destPath = destination_;
        record.destType = project::kDestinationFolderOnDisk;
        ASSERT_TRUE(project::ProjectDocumentWriter(project::kQuickCategoryProject)
                        .WriteCategory(projectFile_, record, root_ / L"categories.xml"));
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &CountingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"RunNowTestMain";
        // The result is ignored. A later test registering the same class name fails, but the class
        // from the first registration stays usable by CreateWindowW.
        RegisterClassW(&windowClass);
        window_ = CreateWindowW(L"RunNowTestMain", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        // The counter is global and outlives each fixture, so it is reset for every test.
        g_progressMessages = 0;
        fake_ = platform::UniqueModule(LoadLibraryW(FakePath().c_str()));
        ASSERT_TRUE(fake_);
    }
    void TearDown() override {
        DestroyWindow(window_);
        CoUninitialize();
    }
    // Calls FakeConfigure(steps, result) in the shared module before the session is loaded, so the
    // next Run reports that many steps and that result.
    void Configure(int steps, int result) { fake_.Export<void (*)(int, int)>("FakeConfigure")(steps, result); }

    testkit::TempFolder root_;
    const std::wstring projectFile_ = root_ / L"project.xml";
    const std::wstring destination_ = root_ / L"Sets";
    HWND window_ = nullptr;
    platform::UniqueModule fake_;
};

// Each case runs a full session. A completed run keeps the empty destination. A run that is not
// completed, or completed with failures, removes it, although with failures the completed message
// is still chosen.
TEST_F(RunNowTest, TheResultDecidesTheMessageAndAFailedRunLeavesNoTrace) {
    struct Case {
        int32_t result;
        int message;
        bool destinationKept;  // an empty destination goes unless the run completed
    };
    const ScheduleLibrary library(FakePath());
    for (const Case& c :
         {Case{kRunCompleted, kRunCompletedMessage, true}, Case{kRunNotCompleted, kRunNotCompletedMessage, false},
          Case{kRunCompletedWithFailures, kRunCompletedMessage, false}}) {
        SCOPED_TRACE(c.result);
        Configure(3, c.result);
        std::vector<int> shown;
        bool markerDuringRun = false;
        RunNowHooks hooks;
        hooks.mainWindow = window_;
        hooks.showMessage = [&](int number, UINT) {
            shown.push_back(number);
            markerDuringRun = HasMarker(destination_);
            return IDOK;
        };
        RunNowSession session(library, hooks);
        session.Load(projectFile_, L"{00000000-0000-0000-0000-00000000000A}");
        const RunNowOutcome outcome = session.Run();

        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(c.result, outcome.result);
        EXPECT_EQ(std::optional<int>(c.message), outcome.message);
        EXPECT_EQ(std::vector<int>{61}, shown);  // 120 is answered without showing it
        EXPECT_EQ(1, fake_.Export<int (*)()>("FakeMessageAnswer")());
        EXPECT_TRUE(markerDuringRun);
        EXPECT_FALSE(HasMarker(destination_));
        EXPECT_EQ(c.destinationKept, platform::FolderExists(destination_));
        // The value recorded last differs by outcome: 100 after a completed run and 2 otherwise,
        // as set up by Configure(3, ...).
        EXPECT_EQ(c.result == kRunCompleted ? 100 : 2, session.lastValue());
        EXPECT_EQ(L"C:\\file.txt", session.lastText());
        EXPECT_GT(g_progressMessages, 0);
    }
}

// Covers three sessions: one cancelled from inside the message hook, one whose library file does
// not exist, and one whose third hook refuses the run.
TEST_F(RunNowTest, CancellingShowsNoMessageAndWhatCannotRunIsNotCompleted) {
    const ScheduleLibrary library(FakePath());
    Configure(1000, kRunCompleted);
    RunNowHooks hooks;
    hooks.mainWindow = window_;
    // The lambda is copied into the session before the session exists, so it reaches the session
    // through this pointer, which is set right after construction.
    RunNowSession* running = nullptr;
    hooks.showMessage = [&](int, UINT) {
        running->Cancel();  // the user pressed stop
        return IDOK;
    };
    RunNowSession cancelled(library, hooks);
    running = &cancelled;
    cancelled.Load(projectFile_, L"{00000000-0000-0000-0000-00000000000B}");
    const RunNowOutcome stopped = cancelled.Run();
    EXPECT_EQ(kRunNotCompleted, stopped.result);
    // A cancelled run reports kRunNotCompleted but leaves the message empty, so nothing is shown.
    EXPECT_FALSE(stopped.message);

    const ScheduleLibrary missing(root_ / L"missing.dll");
    // {window_} sets only mainWindow; the other hooks stay empty.
    RunNowSession withoutLibrary(missing, {window_});
    withoutLibrary.Load(projectFile_, L"");
    const RunNowOutcome notRun = withoutLibrary.Run();
    EXPECT_EQ(kRunNotCompleted, notRun.result);
    EXPECT_EQ(std::optional<int>(kRunNotCompletedMessage), notRun.message);

    // The third hook receives a wide string and returns false; with it Run reports started as
    // false.
    RunNowHooks refusing{window_, {}, [](const std::wstring&) { return false; }};
    RunNowSession refused(library, refusing);
    refused.Load(projectFile_, L"");
    EXPECT_FALSE(refused.Run().started);
}

}  // namespace
