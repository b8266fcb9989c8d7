// End to end through the windows: a tree project made through the advanced
// schedule wizard (its folder ticked in the tree, then its schedule step), then the real program's history page listing, editing,
// turning off, refusing a past one-time schedule, backing up at once, stopping
// and removing it; and the schedule monitor running the wizard's project when
// it falls due. Sources lie on E:, sets go to F:.
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>

#include "app/application.h"
#include "config/configuration.h"
#include "config/package_strings.h"
#include "engine/catalogue/set_layout.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "platform/process.h"
#include "schedule/editor_clock.h"
#include "schedule/run/run_record.h"
#include "schedule/run/schedule_library.h"
#include "schedule/history_rows.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_notification.h"
#include "schedule/scheduled_project.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"
#include "ui/schedule/history_page.h"

namespace {

using windowkit::Control;
using windowkit::Program;
using windowkit::WaitFor;

// One day in platform ticks. DayAt multiplies it by a day count, so that count is cast to uint64_t
// before the product is formed.
constexpr uint64_t kTicksPerDay = 86'400 * platform::kTicksPerSecond;
// Not timing tests: the bounds only keep a broken run from hanging.
constexpr DWORD kRunWaitMs = 180'000;

// Expectations compare against the very text the program shows for a number, read from the
// configured package, so they hold whatever language the package is in.
std::wstring S(int number) {
    return config::LoadPackageString(number);
}

// `ticks` is unsigned, so this only reaches now or later. The milliseconds are cleared so the
// result carries whole seconds.
SYSTEMTIME LocalIn(uint64_t ticks) {
    SYSTEMTIME time = platform::ToSystemTime(platform::FromTicks(platform::ToTicks(platform::LocalNowFileTime()) + ticks));
    time.wMilliseconds = 0;
    return time;
}

// `days` from today at hh:mm.
SYSTEMTIME DayAt(int days, WORD hour, WORD minute) {
    // Steps whole days from now through LocalIn, then replaces the clock fields. The milliseconds
    // are already zero.
    SYSTEMTIME day = LocalIn(static_cast<uint64_t>(days) * kTicksPerDay);
    day.wHour = hour;
    day.wMinute = minute;
    day.wSecond = 0;
    return platform::ToSystemTime(platform::ToFileTime(day));  // with its day of week
}

HWND MonitorWindow() {
    const schedule::WindowIdentity monitor = schedule::MonitorWindowIdentity();
    // Looks the monitor up by the class and window names schedule exposes, so a monitor started by
    // any process is found.
    return FindWindowW(monitor.className.c_str(), monitor.windowName.c_str());
}

void CloseMonitors() {
    // Posts WM_CLOSE every 100 ms while a monitor window exists, for at most 300 tries (about 30
    // seconds). Running it in both SetUp and TearDown keeps a monitor from one test from running
    // projects during the next.
    for (int i = 0; i < 300 && MonitorWindow(); ++i) {
        PostMessageW(MonitorWindow(), WM_CLOSE, 0, 0);
        Sleep(100);
    }
}

// Reads the schedule file afresh on every call. A failed load is recorded as a failure, but the
// test goes on with whatever Enumerate returns.
std::vector<schedule::ScheduleNode> Entries() {
    schedule::ScheduleFile file;
    EXPECT_TRUE(file.Load());
    return file.Enumerate();
}

// The wizard's schedule step choice as its fields take it.
struct WizardChoice {
    // Compared with the row index of comb_whattime, so the schedule type constants double as that
    // combo's rows. weekDay is a row of comb_date and is used only for weekly.
    int type = schedule::kWeekly;
    int weekDay = 1;
    // Only hour, minute and second reach the wizard, through ShowTime; the date is not entered.
    SYSTEMTIME time{};
    bool incremental = false;
};

class ScheduleWindowTest : public testing::Test {
protected:
    // The configuration points at the test program folder, so S() reads the shipped package. The
    // source files on E: are rewritten before every test.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        const std::wstring program = testkit::ProgramFolder();
        config::SetConfiguration(
            config::ResolveConfiguration(program, platform::JoinPath(program, config::kMainProgramName)));
        CloseMonitors();
        testkit::WriteTree(source_, {{L"letter.txt", "dear"}, {L"sub\\budget.dat", "1234"}});
    }
    // The monitor started by the last test is closed before COM is torn down.
    void TearDown() override {
        CloseMonitors();
        CoUninitialize();
    }

    // Makes a tree project of `source_` through the advanced schedule wizard
    // (the tree of page 12, the schedule step of page 13) in this process, and
    // returns the entry it added.
    schedule::ScheduleNode MakeThroughWizard(const std::wstring& name, const WizardChoice& choice) {
        // The application runs inside the test process, so its pages are driven through the frame
        // pointer and currentPage() rather than through a separate program.
        app::StartupParams params;
        app::Application application(params);
        EXPECT_TRUE(application.InitInstance());
        ui::MainFrame* frame = application.mainFrame();
        // The failed InitInstance has already been recorded, so a default node is returned.
        if (!frame) return {};
        frame->ShowPage(12);
        const Control page(frame->hwnd());
        TickSource(page.Find(L"tree_select_folder"));
        page.Find(choice.incremental ? L"rado_incrementalbackup" : L"rado_fullbackup").Click();
        page.Find(L"butn_next").Click();
        WaitFor("the schedule step", [&] { return frame->currentPage() == 13; });
        // The spaces around the name are there on purpose: the first test checks that the saved
        // project name is trimmed.
        page.Find(L"edit_backup_name").SetText(L"  " + name + L" ");
        page.Find(L"edit_harddisc_folder").SetText(destination_);
        const Control type = page.Find(L"comb_whattime");
        // Choosing a type shows comb_date for weekly and monthly and hides it for the others. The
        // wait lets that settle before a day row is chosen.
        if (type.SelectedRow() != choice.type) {
            type.SelectRow(choice.type);
            const bool byDay = choice.type == schedule::kWeekly || choice.type == schedule::kMonthly;
            WaitFor("the type's day or date", [&] { return page.Find(L"comb_date").Visible() == byDay; });
        }
        if (choice.type == schedule::kWeekly) page.Find(L"comb_date").SelectRow(choice.weekDay);
        // Splits the time into text fields for the locale's clock as read now. The designator is
        // empty under a 24-hour clock, so the AM/PM field is filled only when the clock uses one.
        const schedule::TimeFields fields = schedule::ShowTime(choice.time, schedule::ReadLocaleClock());
        page.Find(L"edit_time_H").SetText(fields.hour);
        page.Find(L"edit_time_M").SetText(fields.minute);
        page.Find(L"edit_time_S").SetText(fields.second);
        if (!fields.designator.empty()) page.Find(L"edit_time_AMPM").SetText(fields.designator);
        // Counted before Finish so the check below proves exactly one entry was added.
        // entries.back() takes the newest entry to be last.
        const size_t before = Entries().size();
        page.Find(L"butn_finish").Click();
        WaitFor("the history page after saving", [&] { return frame->currentPage() == ui::kHistoryPage; });
        const std::vector<schedule::ScheduleNode> entries = Entries();
        // The entries are read before ExitInstance, while the wizard's process state is still up.
        application.ExitInstance();
        EXPECT_EQ(before + 1, entries.size());
        return entries.empty() ? schedule::ScheduleNode{} : entries.back();
    }

    // Ticks the source folder in the wizard's tree of the drives.
    void TickSource(const Control& tree) {
        // The tree's top items are the drives. The one whose text contains "E:" holds source_.
        const std::vector<std::wstring> drives = tree.TreeChildren(nullptr);
        const auto drive = std::find_if(drives.begin(), drives.end(),
                                        [](const std::wstring& text) { return text.find(L"E:") != std::wstring::npos; });
        ASSERT_NE(drive, drives.end());
        HTREEITEM folder = nullptr;
        // Retries until the path from the drive to the source folder's name resolves, because the
        // items may appear only after the tree is shown.
        ASSERT_TRUE(WaitFor("the tree to list the source", [&] {
            return (folder = tree.TreeItem({*drive, platform::FileNameOf(source_)})) != nullptr;
        }));
        tree.ClickTreeStateImage(folder);
        // State image 2 counts as ticked. Waiting on it confirms that the click took effect.
        constexpr int kTicked = 2;
        ASSERT_TRUE(WaitFor("the source ticked", [&] { return tree.TreeItemStateImage(folder) == kTicked; }));
    }

    // The real program showing its history page.
    Control OpenHistory(Program& program) {
        const Control frame = program.MainWindow();
        // chck_schedule switches the main window to the history page. The list is returned once it
        // exists.
        frame.Find(L"chck_schedule").Click();
        return frame.WaitFor(L"listview_history");
    }

    // Answers the message dialog that shows `text` with `button`.
    static void Answer(Program& program, const std::wstring& text, const wchar_t* button) {
        // The dialog is found by its view_text control and its whole text is compared. Waiting
        // until the dialog is gone keeps the next step from acting on it.
        const Control dialog = program.WaitForDialog(L"view_text");
        EXPECT_EQ(text, dialog.Find(L"view_text").Text());
        dialog.Find(button).Click();
        dialog.WaitGone();
    }

    testkit::TempFolder root_;
    // Both folders come from CleanTestDrive on E: and F:. They are initialised in declaration
    // order before SetUp writes into source_.
    const std::wstring source_ = testkit::CleanTestDrive(L'E') + L"documents";
    const std::wstring destination_ = testkit::CleanTestDrive(L'F') + L"Sets";
};

TEST_F(ScheduleWindowTest, AWizardProjectIsListedEditedTurnedOffAndRefusedAPastTime) {
    // Two days ahead at 05:00, weekly on that day's weekday. For example, run on a Monday, the
    // next run is Wednesday 05:00, exactly inTwoDays.
    const SYSTEMTIME inTwoDays = DayAt(2, 5, 0);
    const schedule::ScheduleNode made =
        MakeThroughWizard(L"Documents", {schedule::kWeekly, inTwoDays.wDayOfWeek, inTwoDays, true});
    EXPECT_EQ(schedule::kWeekly, made.scheduleType);
    project::ProjectRecord saved;
    ASSERT_TRUE(project::ProjectDocumentReader::Read(made.projectFile, saved));
    EXPECT_EQ(L"Documents", saved.projectName) << "trimmed";
    EXPECT_EQ(project::kTreeProject, saved.projectKind);
    // An incremental choice is saved as backupType 2.
    EXPECT_EQ(2, saved.backupType) << "incremental, as ticked on the tree page";

    Program program;
    const Control frame = program.MainWindow();
    const Control list = OpenHistory(program);
    ASSERT_TRUE(WaitFor("the project's row", [&] { return list.RowCount() == 1; }));
    EXPECT_EQ(L"Documents", list.RowText(0, 0));
    // Column 1 is the next run. Columns 4 and 5 are the state and the destination.
    EXPECT_EQ(schedule::FormatRunTime(inTwoDays), list.RowText(0, 1)) << "weekly: two days on at 05:00";
    EXPECT_EQ(S(144), list.RowText(0, 4));
    EXPECT_EQ(destination_, list.RowText(0, 5));
    EXPECT_FALSE(frame.Find(L"butn_edit").Enabled()) << "nothing selected";

    // Daily at the same time: the next 05:00 from now.
    list.SelectRow(0);
    // The buttons are enabled a little after selection, so the test waits for them.
    WaitFor("the row's buttons", [&] { return frame.Find(L"butn_edit").Enabled(); });
    frame.Find(L"butn_edit").Click();
    const Control save = frame.WaitFor(L"butn_ok");
    // Only the type changes; the time stays 05:00.
    frame.Find(L"comb_whattime").SelectRow(schedule::kDaily);
    save.Click();
    const SYSTEMTIME now = LocalIn(0);
    // Before 05:00 the next daily run is today's 05:00, otherwise tomorrow's. At 14:30, for
    // example, it is tomorrow at 05:00.
    const SYSTEMTIME daily = now.wHour < 5 ? DayAt(0, 5, 0) : DayAt(1, 5, 0);
    EXPECT_TRUE(WaitFor("the daily next run", [&] { return list.RowText(0, 1) == schedule::FormatRunTime(daily); }));
    // Column 2 must begin with text 23.
    EXPECT_EQ(0u, list.RowText(0, 2).find(S(23))) << list.RowText(0, 2);

    // Turning it off and on again changes the state, the caption and the picture.
    list.SelectRow(0);
    const Control toggle = frame.Find(L"butn_disable");
    WaitFor("the turn-off button", [&] { return toggle.Enabled(); });
    // The button caption switches between texts 161 and 160, and the state column between 144 and
    // 145. The schedule file's enabled flag goes to 0 and back.
    EXPECT_EQ(S(161), toggle.Text());
    toggle.Click();
    EXPECT_TRUE(WaitFor("the row turned off", [&] { return list.RowText(0, 4) == S(145); }));
    EXPECT_EQ(S(160), toggle.Text());
    EXPECT_EQ(static_cast<int>(schedule::RowLook::Disabled), list.RowImage(0));
    EXPECT_EQ(0, Entries().front().enabled);
    toggle.Click();
    EXPECT_TRUE(WaitFor("the row turned on", [&] { return list.RowText(0, 4) == S(144); }));
    EXPECT_EQ(static_cast<int>(schedule::RowLook::Enabled), list.RowImage(0));

    // Once, today at midnight, lies in the past: message 33, and nothing changes.
    list.SelectRow(0);
    WaitFor("the edit button", [&] { return frame.Find(L"butn_edit").Enabled(); });
    frame.Find(L"butn_edit").Click();
    ASSERT_TRUE(frame.WaitFor(L"butn_ok"));
    frame.Find(L"comb_whattime").SelectRow(schedule::kOnce);
    // Midnight today is already past at any later moment, so Save shows text 33 and keeps the edit
    // page. Cancel then leaves the daily type in the file.
    const schedule::TimeFields midnight = schedule::ShowTime(DayAt(0, 0, 0), schedule::ReadLocaleClock());
    frame.Find(L"edit_time_H").SetText(midnight.hour);
    frame.Find(L"edit_time_M").SetText(midnight.minute);
    frame.Find(L"edit_time_S").SetText(midnight.second);
    if (!midnight.designator.empty()) frame.Find(L"edit_time_AMPM").SetText(midnight.designator);
    frame.Find(L"butn_ok").Click();
    Answer(program, S(33), L"butn_ok");
    EXPECT_TRUE(frame.Find(L"butn_ok").Visible()) << "the edit page stays";
    frame.Find(L"butn_cancel").Click();
    list.WaitVisible();
    EXPECT_EQ(schedule::kDaily, Entries().front().scheduleType);

    // The entry removed by another program: the list empties on the change message.
    {
        // The entry is removed through a separate ScheduleFile, as another program would remove
        // it. The block saves and releases the file before the change message is posted.
        schedule::ScheduleFile file;
        ASSERT_TRUE(file.Load());
        file.Remove(made.nodeId);
        ASSERT_TRUE(file.Save());
    }
    PostMessageW(frame.hwnd(), schedule::kScheduleChangedMessage, 0, 0);
    EXPECT_TRUE(WaitFor("the emptied list", [&] { return list.RowCount() == 0; }));
}

TEST_F(ScheduleWindowTest, BackUpNowStopAndRemove) {
    // Enough files that a stop comes while the run copies.
    std::vector<testkit::FileSpec> many;
    // 1500 files of 16 KiB each, about 24 MiB, so there is still copying to stop.
    for (int i = 0; i < 1500; ++i) many.push_back({L"bulk\\file" + std::to_wstring(i) + L".dat", std::string(16384, 'x')});
    testkit::WriteTree(source_, many);
    const SYSTEMTIME later = DayAt(3, 5, 0);
    // Three days ahead, weekly, and a full backup by default.
    const schedule::ScheduleNode made = MakeThroughWizard(L"Papers", {schedule::kWeekly, later.wDayOfWeek, later});

    Program program;
    const Control frame = program.MainWindow();
    const Control list = OpenHistory(program);
    ASSERT_TRUE(WaitFor("the project's row", [&] { return list.RowCount() == 1; }));
    // Column 3 shows "-" until the project has run.
    EXPECT_EQ(L"-", list.RowText(0, 3)) << "never ran";

    // Back up now: the set is made, the result shown, the row says so.
    list.SelectRow(0);
    WaitFor("the back-up-now button", [&] { return frame.Find(L"butn_backupnow").Enabled(); });
    frame.Find(L"butn_backupnow").Click();
    // The stop button is found here and reused later, when the second run is stopped.
    const Control stop = frame.WaitFor(L"butn_unBurn");
    Answer(program, S(65), L"butn_ok");
    // The set lands in destination_/<name>. SetFileOf maps a source path to its place inside the
    // set.
    const std::wstring set = platform::JoinPath(destination_, L"Papers");
    EXPECT_TRUE(platform::FileExists(engine::SetFileOf(set, source_ + L"\\letter.txt")));
    EXPECT_TRUE(platform::FileExists(engine::SetFileOf(set, source_ + L"\\bulk\\file1499.dat")));
    EXPECT_EQ(L"100%", frame.Find(L"view_percent").Text());
    frame.Find(L"butn_back").Click();
    list.WaitVisible();
    // After the run, column 3 contains text 140.
    EXPECT_TRUE(WaitFor("the recorded result", [&] {
        return list.RowText(0, 3).find(S(140)) != std::wstring::npos;
    }));
    EXPECT_EQ(static_cast<int>(schedule::RowLook::Enabled), list.RowImage(0));

    // Stopped while it copies: the run ends without a set.
    list.SelectRow(0);
    WaitFor("the back-up-now button", [&] { return frame.Find(L"butn_backupnow").Enabled(); });
    frame.Find(L"butn_backupnow").Click();
    // The stop button becomes enabled once the run is under way. Answering text 44 with yes
    // confirms the stop.
    WaitFor("the running backup", [&] { return stop.Enabled(); });
    stop.Click();
    Answer(program, S(44), L"butn_yes");
    // butn_backup is enabled again when the run has ended. The wait is bounded by kRunWaitMs.
    ASSERT_TRUE(WaitFor("the stopped run", [&] { return frame.Find(L"butn_backup").Enabled(); }, kRunWaitMs));
    EXPECT_EQ(S(141), frame.Find(L"view_progress").Text());
    // No folder named Papers0 is left beside the first set.
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(destination_, L"Papers0"))) << "no partial set";
    frame.Find(L"butn_back").Click();
    list.WaitVisible();
    // After the stopped run the row's picture is the Failed look.
    EXPECT_TRUE(WaitFor("the failed run at a glance", [&] {
        return list.RowImage(0) == static_cast<int>(schedule::RowLook::Failed);
    }));

    // Removing with AutoDeleteProject off leaves the project and its report.
    list.SelectRow(0);
    WaitFor("the remove button", [&] { return frame.Find(L"butn_remove").Enabled(); });
    frame.Find(L"butn_remove").Click();
    // Removal is confirmed by answering text 110 with yes. Afterwards the schedule file is empty,
    // but the project file and its run report remain.
    Answer(program, S(110), L"butn_yes");
    EXPECT_TRUE(WaitFor("the removed row", [&] { return list.RowCount() == 0; }));
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(platform::FileExists(made.projectFile));
    EXPECT_TRUE(platform::FileExists(schedule::RunReportPath(made.nodeId)));
}

TEST_F(ScheduleWindowTest, TheMonitorRunsTheWizardProjectWhenItFallsDue) {
    // Starts the monitor from the program folder. Its window is closed again by CloseMonitors in
    // TearDown.
    const platform::UniqueHandle monitor =
        platform::LaunchProgram(platform::JoinPath(testkit::ProgramFolder(), L"uSTMonitor.exe"));
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(WaitFor("the monitor's window", [] { return MonitorWindow() != nullptr; }));

    // Due 40 seconds from now, weekly on that weekday at that exact second, so the monitor meets
    // it on its first due time.
    const SYSTEMTIME due = LocalIn(40 * platform::kTicksPerSecond);
    const schedule::ScheduleNode made = MakeThroughWizard(L"Letters", {schedule::kWeekly, due.wDayOfWeek, due});
    ASSERT_TRUE(WaitFor(
        "the monitor's run of the project",
        [&] {
            schedule::ScheduleFile file;
            // Each poll reloads the file. A non-zero lastRunTime year means the monitor has
            // recorded a run of this node.
            const std::optional<schedule::ScheduleNode> node = file.Load() ? file.GetById(made.nodeId) : std::nullopt;
            return node && node->lastRunTime.wYear != 0;
        },
        kRunWaitMs));
    // The wizard's project is the only entry, so back() is it.
    const schedule::ScheduleNode ran = Entries().back();
    EXPECT_EQ(schedule::kRunCompleted, ran.lastResult);
    // The recorded run time is no earlier than the due time.
    EXPECT_GE(platform::ToTicks(platform::ToFileTime(ran.lastRunTime)), platform::ToTicks(platform::ToFileTime(due)));
    EXPECT_TRUE(platform::FileExists(
        engine::SetFileOf(platform::JoinPath(destination_, L"Letters"), source_ + L"\\sub\\budget.dat")));
}

}  // namespace
