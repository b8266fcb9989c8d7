/*
 * Tests RunScheduleMode, the unattended run driven by a command line, and the callback table that
 * ScheduledRunCallbacks builds. FakeLibrary loads fake_schedule_library.dll into the test process,
 * so the test can read the counters and values that the mode's calls left there. The fixture
 * writes a project file and reads it back for its stop id, so a test can create and open the same
 * named event. The logoff test runs the mode on a worker thread that initializes COM for itself.
 * It finds the mode's hidden window by title, sends WM_QUERYENDSESSION, and then checks the stop
 * event, the result and what the library received.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <future>
#include <thread>

#include "config/configuration.h"
#include "platform/handle.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "project/project_document.h"
#include "schedule/run/schedule_library.h"
#include "schedule/run/scheduled_run.h"
#include "tests/support/testkit.h"

using namespace schedule;

namespace {

using namespace std::chrono_literals;

// The stand-in library beside the test program, loaded here too so that the
// test reads what the mode's call left in it.
class FakeLibrary {
public:
    // The load happens in the constructor; loaded() reports whether it succeeded, and tests assert
    // it before reading exports.
    FakeLibrary() : module_(LoadLibraryW(Path().c_str())) {}
    static std::wstring Path() { return platform::JoinPath(platform::ModuleFolder(), L"fake_schedule_library.dll"); }
    [[nodiscard]] bool loaded() const { return static_cast<bool>(module_); }
    template <typename T>
    T Get(const char* name) const {
        return module_.Export<T (*)()>(name)();
    }

private:
    platform::UniqueModule module_;
};

class ScheduledRunTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        config::Configuration configuration;
        configuration.programFolder = root_.path();
        configuration.userDataFolder = root_ / L"AppData\\Velmora\\Product\\1.1";
        config::SetConfiguration(configuration);
        project::ProjectRecord record;
        record.projectName = L"Photos";
        record.destPath = root_ / L"Sets";
        ASSERT_TRUE(project::ProjectDocumentWriter(project::kQuickCategoryProject)
                        .WriteCategory(projectFile_, record, root_ / L"categories.xml"));
        // The writer generates the stop id, so the project is read back to learn stopIdText for
        // the named event.
        ASSERT_TRUE(project::ProjectDocumentReader::Read(projectFile_, record));
        stopId_ = record.stopIdText;
    }
    void TearDown() override { CoUninitialize(); }

    [[nodiscard]] std::wstring CommandLine() const {
        // Builds the command line from the project file, a fixed entry id and the Sets
        // destination, the same one each test passes.
        return ScheduleCommandLine({projectFile_, L"{5C1E0A3B-0000-4000-8000-000000000001}", root_ / L"Sets"});
    }

    testkit::TempFolder root_;
    const std::wstring projectFile_ = root_ / L"project.xml";
    std::wstring stopId_;
};

// Polls up to 200 times, 50 ms apart, which is about 10 seconds. Returns null if no window with
// this title appears.
HWND WaitForWindow(const wchar_t* title) {
    for (int i = 0; i < 200; ++i) {
        if (const HWND window = FindWindowW(nullptr, title)) return window;
        Sleep(50);
    }
    return nullptr;
}

// None of these command lines has a project-file switch. The mode returns nullopt, and the library
// is never asked about progress.
TEST_F(ScheduledRunTest, DoesNothingWithoutAProjectFileSwitch) {
    FakeLibrary fake;
    ASSERT_TRUE(fake.loaded());
    for (const std::wstring& commandLine :
         {std::wstring(), std::wstring(L" /PrjGUID:\"{X}\""), std::wstring(L" /ScheduleOnly:")}) {
        SCOPED_TRACE(commandLine);
        EXPECT_FALSE(RunScheduleMode(GetModuleHandleW(nullptr), commandLine, FakeLibrary::Path()));
        EXPECT_EQ(0, fake.Get<int>("FakeProgressCalls"));
    }
}

TEST_F(ScheduledRunTest, LogoffDuringTheRunSetsTheStopEventAndTheRunEndsNotCompleted) {
    FakeLibrary fake;
    ASSERT_TRUE(fake.loaded());
    // A stop asked of an earlier run, with the event held open as the history page holds it.
    const platform::NamedEvent earlierStop = platform::NamedEvent::Create(stopId_, true, true);
    const std::wstring commandLine = CommandLine();
    // std::launch::async forces a separate thread. COM is initialized there per thread and
    // uninitialized only if that call succeeded.
    auto run = std::async(std::launch::async, [&] {
        const HRESULT com = CoInitialize(nullptr);
        std::optional<int32_t> result = RunScheduleMode(GetModuleHandleW(nullptr), commandLine, FakeLibrary::Path());
        if (SUCCEEDED(com)) CoUninitialize();
        return result;
    });
    const HWND window = WaitForWindow(kScheduledRunWindowTitle);
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(IsWindowVisible(window));
    // The library is asked about progress before the stop, so the run is under way.
    for (int i = 0; i < 200 && fake.Get<int>("FakeProgressCalls") == 0; ++i) Sleep(25);
    ASSERT_GT(fake.Get<int>("FakeProgressCalls"), 0);
    // The event already exists from an earlier stop. The run must still be going 300 ms later,
    // which shows that the existing event alone does not end it.
    EXPECT_EQ(std::future_status::timeout, run.wait_for(300ms)) << "the earlier stop stopped this run";

    DWORD_PTR answer = 0;
    // Blocks up to 5000 ms for the window's answer. TRUE lets the logoff proceed, and by then the
    // stop event must be set.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000, &answer));
    EXPECT_EQ(TRUE, static_cast<BOOL>(answer));
    const platform::NamedEvent stop = platform::NamedEvent::Open(stopId_);
    ASSERT_TRUE(stop.valid());
    EXPECT_TRUE(stop.IsSet());

    // Allows up to 30 seconds for the run to notice the stop and end.
    ASSERT_EQ(std::future_status::ready, run.wait_for(30s));
    EXPECT_EQ(std::optional<int32_t>(kRunNotCompleted), run.get());
    // The library received exactly the command line given to the mode, and a block size equal to
    // sizeof(RunCallbacks).
    EXPECT_EQ(commandLine, fake.Get<const wchar_t*>("FakeCommandLine"));
    EXPECT_EQ(sizeof(RunCallbacks), fake.Get<uint32_t>("FakeBlockSize"));
    EXPECT_EQ(1, fake.Get<int>("FakeMessageAnswer"));  // answered without showing anything
    EXPECT_EQ(0, fake.Get<int>("FakeWaitAnswer"));     // a wait that timed out
    // By the time the mode has returned, its window is gone.
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kScheduledRunWindowTitle));
}

TEST_F(ScheduledRunTest, EndsAtOnceWhenTheLibraryIsMissing) {
    // A missing library ends the mode with nullopt before any window is created.
    EXPECT_FALSE(RunScheduleMode(GetModuleHandleW(nullptr), CommandLine(), root_ / L"missing.dll"));
    EXPECT_EQ(nullptr, FindWindowW(nullptr, kScheduledRunWindowTitle));
}

// Progress returns 1 (go on) with no context, with no stop event, or with an unset event, and
// returns 0 once the event is set. In the wait cases, pump 1 with an unset event that times out
// after 30 ms gives 0. A set event, a null handle, or pump 0 with an unset event gives 1.
TEST(ScheduledRunCallbacksTest, ProgressStopsOnceTheStopEventIsSetAndWaitsReportTheirOutcome) {
    ScheduledRunContext context;
    const RunCallbacks callbacks = ScheduledRunCallbacks(context, nullptr);
    EXPECT_EQ(1, callbacks.progress(L"a", 1, nullptr));
    EXPECT_EQ(1, callbacks.progress(L"a", 1, &context));  // no stop event
    const platform::UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    context.stopEvent = stop.get();
    EXPECT_EQ(1, callbacks.progress(L"a", 1, &context));
    SetEvent(stop.get());
    EXPECT_EQ(0, callbacks.progress(nullptr, 0, &context));
    EXPECT_EQ(nullptr, callbacks.status);

    const platform::UniqueHandle unset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    struct Case {
        HANDLE handle;
        int pump;
        int expected;
    };
    for (const Case& c : {Case{unset.get(), 0, 1}, Case{unset.get(), 1, 0}, Case{stop.get(), 1, 1}, Case{nullptr, 1, 1},
                          Case{nullptr, 0, 1}}) {
        EXPECT_EQ(c.expected, callbacks.wait(c.handle, 30, c.pump)) << c.pump;
    }
}

}  // namespace
