/*
 * Tests the schedule entry's text form, the run-time arithmetic, the monitor-name check, and the
 * schedule file's loading, saving, replacing and hiding. Before each test, ScheduleFileTest points
 * the configuration at a temporary folder, so ScheduleFilePath and the window lookup resolve
 * there. Tests that save through AddScheduleEntry or SaveCategoryProject read the result back
 * through a fresh ScheduleFile. The last test runs a separate writer program twice at once and
 * checks that no entry is lost.
 */
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "config/configuration.h"
#include "platform/guid.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "project/project_file_name.h"
#include "schedule/schedule_entry.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_notification.h"
#include "schedule/scheduled_project.h"
#include "tests/support/testkit.h"

using namespace schedule;

namespace {

// The aggregate order is year, month, day of week, day, hour, minute, second, milliseconds, so
// wDayOfWeek and milliseconds are always 0 here.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}

// Every field not set here keeps the cleared node's value, which the byte-for-byte round-trip
// checks depend on.
ScheduleNode Node(ScheduleType type, const SYSTEMTIME& start, int weekDay = 0) {
    ScheduleNode node = ClearedScheduleNode();
    node.scheduleType = type;
    node.startTime = start;
    node.weekDay = weekDay;
    return node;
}

// Equal as moments, whatever the day of week fields say.
bool SameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // wDayOfWeek is left out because NextRun fills it, while the expected values built by Time
    // leave it 0.
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::wstring Format(const SYSTEMTIME& t) {
    wchar_t text[64];
    // Used only in failure messages. The format yields 19 characters, well within the 64-character
    // buffer.
    swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

// A program folder and per-user data folder of the test's own; the schedule
// file lands in <root>\AppData\Velmora\Backup Schedule.
class ScheduleFileTest : public testing::Test {
protected:
    // The project file is written up front because the schedule file hides entries whose project
    // is missing.
    void SetUp() override {
        config::Configuration configuration;
        configuration.programFolder = root_.path();
        // ScheduleFilePath is expected two levels above this folder, in a "Backup Schedule" folder
        // beside it.
        configuration.userDataFolder = root_ / L"AppData\\Velmora\\Product\\1.1";
        config::SetConfiguration(configuration);
        testkit::WriteFileBytes(project_, "<Project/>");
    }

    // Each call takes a new GUID text as its id, so repeated calls give distinct entries. EXPECT
    // is used instead of ASSERT because ASSERT can only return from void functions.
    ScheduleNode Entry(const std::wstring& project) {
        ScheduleNode node = Node(kDaily, Time(2026, 1, 1, 5, 0));
        EXPECT_TRUE(platform::CopyToFixed(node.nodeId, kNodeIdCapacity, platform::GuidToText(*platform::NewGuid())));
        EXPECT_TRUE(platform::CopyToFixed(node.projectFile, kProjectFileCapacity, project));
        return node;
    }

    // Reads through a fresh ScheduleFile, so the list shows what is on disk, in the order
    // Enumerate gives.
    static std::vector<std::wstring> ListedIds() {
        ScheduleFile file;
        EXPECT_TRUE(file.Load());
        std::vector<std::wstring> ids;
        for (const ScheduleNode& node : file.Enumerate()) ids.emplace_back(node.nodeId);
        return ids;
    }

    testkit::TempFolder root_;
    // A non-ASCII file name checks that the path survives both the UTF-16 file and the text form.
    const std::wstring project_ = root_ / L"Jürgen 田中.xml";
};

}  // namespace

TEST(ScheduleText, FormatAndParseWith22Or21Values) {
    ScheduleNode node = Node(kMonthly, Time(2026, 5, 31, 23, 59, 58), 4);
    node.lastRunTime = Time(2026, 4, 30, 23, 59, 1);
    node.enabled = 0;
    node.lastResult = 7;
    ASSERT_TRUE(platform::CopyToFixed(node.projectFile, kProjectFileCapacity, L"C:\\Users\\田中\\p.xml"));
    ASSERT_TRUE(platform::CopyToFixed(node.nodeId, kNodeIdCapacity, L"{ABC}"));
    // The 22 values are: type, the eight start-time fields, the eight last-run fields, week day,
    // project path, enabled, id and last result.
    const std::wstring text = FormatScheduleNode(node);
    EXPECT_EQ(
        text,
        L"<3><2026><5><0><31><23><59><58><0><2026><4><0><30><23><59><1><0><4><C:\\Users\\田中\\p.xml><0><{ABC}><7>");
    const ScheduleNode back = ParseScheduleNode(text);
    // memcmp checks every byte, including the unused tails of the fixed-size arrays, so parsing
    // must fill them exactly as the original was filled.
    EXPECT_EQ(std::memcmp(&back, &node, sizeof node), 0);

    // Cutting at the last '<' drops the final value and leaves the 21-value form; lastResult then
    // keeps 0.
    const ScheduleNode older = ParseScheduleNode(text.substr(0, text.rfind(L'<')));
    EXPECT_EQ(older.lastResult, 0);
    EXPECT_STREQ(older.nodeId, L"{ABC}");
    EXPECT_EQ(older.enabled, 0);

    // A non-numeric value gives 0 and parsing goes on to the next one. Values never reached keep
    // the cleared node's values.
    const ScheduleNode junk = ParseScheduleNode(L"<x><2026>");
    EXPECT_EQ(junk.scheduleType, 0);
    EXPECT_EQ(junk.startTime.wYear, 2026);
    EXPECT_EQ(junk.enabled, 1) << "values never given keep the cleared node's";
}

// These cases cover the century rule (1900 is not a leap year, 2000 is) and months out of range (0
// and 13 give 0 days).
TEST(ScheduleTime, DaysInMonth) {
    const struct {
        int year, month, days;
    } cases[] = {{2026, 1, 31}, {2026, 4, 30},  {2026, 2, 28}, {2024, 2, 29}, {1900, 2, 28},
                 {2000, 2, 29}, {2026, 12, 31}, {2026, 0, 0},  {2026, 13, 0}};
    for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

// Daily and weekly use only the start's time of day, and the year-2000 date is ignored. Monthly
// clamps the day to the month's length. A time equal to now counts as the next run. A one-time
// schedule returns its start even when that is past.
TEST(ScheduleTime, NextRun) {
    // 2026-03-09 is a Monday.
    const struct {
        const char* what;
        ScheduleNode node;
        SYSTEMTIME now;
        SYSTEMTIME next;
    } cases[] = {
        {"daily, already past today", Node(kDaily, Time(2000, 1, 1, 5, 0)), Time(2026, 3, 9, 6, 0),
         Time(2026, 3, 10, 5, 0)},
        {"daily, still ahead today", Node(kDaily, Time(2000, 1, 1, 5, 0)), Time(2026, 3, 9, 4, 59),
         Time(2026, 3, 9, 5, 0)},
        {"daily, exactly now", Node(kDaily, Time(2000, 1, 1, 5, 0)), Time(2026, 3, 9, 5, 0), Time(2026, 3, 9, 5, 0)},
        {"daily, over the year's end", Node(kDaily, Time(2000, 1, 1, 1, 0)), Time(2026, 12, 31, 8, 0),
         Time(2027, 1, 1, 1, 0)},
        {"weekly Monday, past today", Node(kWeekly, Time(2000, 1, 1, 9, 0), 1), Time(2026, 3, 9, 10, 0),
         Time(2026, 3, 16, 9, 0)},
        {"weekly Monday, ahead today", Node(kWeekly, Time(2000, 1, 1, 11, 0), 1), Time(2026, 3, 9, 10, 0),
         Time(2026, 3, 9, 11, 0)},
        {"weekly Sunday from Monday", Node(kWeekly, Time(2000, 1, 1, 9, 0), 0), Time(2026, 3, 9, 10, 0),
         Time(2026, 3, 15, 9, 0)},
        {"monthly 31 in April", Node(kMonthly, Time(2000, 1, 31, 5, 0)), Time(2026, 4, 10, 8, 0),
         Time(2026, 4, 30, 5, 0)},
        {"monthly 31 after 30 April", Node(kMonthly, Time(2000, 1, 31, 5, 0)), Time(2026, 4, 30, 6, 0),
         Time(2026, 5, 31, 5, 0)},
        {"monthly 29, February 2026", Node(kMonthly, Time(2000, 1, 29, 5, 0)), Time(2026, 2, 1, 8, 0),
         Time(2026, 2, 28, 5, 0)},
        {"monthly 29, February 2024", Node(kMonthly, Time(2000, 1, 29, 5, 0)), Time(2024, 2, 1, 8, 0),
         Time(2024, 2, 29, 5, 0)},
        {"monthly, after December", Node(kMonthly, Time(2000, 1, 5, 5, 0)), Time(2026, 12, 6, 8, 0),
         Time(2027, 1, 5, 5, 0)},
        {"once in the past is kept", Node(kOnce, Time(2020, 6, 1, 12, 30)), Time(2026, 3, 9, 10, 0),
         Time(2020, 6, 1, 12, 30)},
    };
    for (const auto& c : cases) {
        const SYSTEMTIME next = NextRun(c.node, c.now);
        EXPECT_TRUE(SameMoment(next, c.next)) << c.what << ": " << platform::ToUtf8(Format(next));
    }
    // cases[4] is the weekly Monday case. NextRun also fills wDayOfWeek, which SameMoment ignores.
    const SYSTEMTIME nextMonday = NextRun(cases[4].node, cases[4].now);
    EXPECT_EQ(nextMonday.wDayOfWeek, 1);
}

// Only kOnce is checked against now, at minute precision. 10:00:59 against a clock at 10:00:30 is
// refused, and 10:01 is the first time accepted.
TEST(ScheduleTime, OneTimeScheduleMustNotLieInThePast) {
    const SYSTEMTIME now = Time(2026, 3, 9, 10, 0, 30);
    const SYSTEMTIME date = Time(2026, 3, 9, 0, 0);
    EXPECT_FALSE(IsScheduleTimeAcceptable(kOnce, date, Time(2000, 1, 1, 9, 59), now)) << "one minute ago";
    EXPECT_FALSE(IsScheduleTimeAcceptable(kOnce, date, Time(2000, 1, 1, 10, 0, 59), now)) << "seconds are dropped";
    EXPECT_TRUE(IsScheduleTimeAcceptable(kOnce, date, Time(2000, 1, 1, 10, 1), now));
    EXPECT_TRUE(IsScheduleTimeAcceptable(kDaily, date, Time(2000, 1, 1, 9, 59), now));
}

TEST(ScheduleNotification, MonitorProgramByName) {
    const struct {
        const wchar_t* path;
        bool monitor;
    } cases[] = {{L"C:\\P\\uSTMonitor.exe", true},
                 {L"C:\\P\\USTMONITOR.EXE", true},
                 {L"C:\\P\\D_uSTMonitor.exe", true},
                 {L"C:\\P\\LmrBackup.exe", false},
                 {L"C:\\P\\uSTMonitor.dll", false}};
    // The ".dll" case shows the extension must match as well; case differences anywhere are
    // ignored.
    for (const auto& c : cases) EXPECT_EQ(IsMonitorProgram(c.path, L"uSTMonitor.exe"), c.monitor) << c.path;
}

TEST_F(ScheduleFileTest, MissingFileLoadsEmptyAndSavesAsUtf16) {
    EXPECT_EQ(ScheduleFilePath(), root_ / L"AppData\\Velmora\\Backup Schedule\\BackupSchedule.xml");
    EXPECT_TRUE(ListedIds().empty());
    ScheduleFile file;
    ASSERT_TRUE(file.Load());
    const ScheduleNode entry = Entry(project_);
    ASSERT_TRUE(file.AddOrReplace(entry));
    ASSERT_TRUE(file.Save());

    const std::string bytes = testkit::ReadFileBytes(ScheduleFilePath());
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 little-endian byte order mark. The rest is read as wchar_t text.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_NE(text.find(L"encoding=\"UTF-16\""), std::wstring::npos);
    EXPECT_NE(text.find(L"<BackupSchedule Version=\"1.0\" Name=\"BackupSchedule\">"), std::wstring::npos);
    std::wstring escaped;
    // Each entry's text form is stored in a ScheduleNodeInfor attribute, with the angle brackets
    // escaped as XML entities.
    for (const wchar_t c : FormatScheduleNode(entry))
        escaped += c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : std::wstring(1, c);
    EXPECT_NE(text.find(L"ScheduleNodeInfor=\"" + escaped + L"\""), std::wstring::npos)
        << "the project path with non-ASCII characters is kept: " << platform::ToUtf8(text);

    ScheduleFile again;
    ASSERT_TRUE(again.Load());
    // The lower-cased id still finds the entry, so lookups ignore case.
    const std::optional<ScheduleNode> found = again.GetById(platform::ToLower(entry.nodeId));
    ASSERT_TRUE(found);
    EXPECT_EQ(std::memcmp(&*found, &entry, sizeof entry), 0);
}

TEST_F(ScheduleFileTest, CorruptFileLoadsEmpty) {
    // A truncated XML document loads as an empty schedule; ListedIds asserts that Load still
    // succeeds.
    testkit::WriteFileBytes(ScheduleFilePath(), "<BackupSchedule><Sched");
    EXPECT_TRUE(ListedIds().empty());
}

TEST_F(ScheduleFileTest, ReplacedEntryMovesToTheEnd) {
    const ScheduleNode a = Entry(project_), b = Entry(project_);
    ScheduleFile file;
    ASSERT_TRUE(file.Load());
    ASSERT_TRUE(file.AddOrReplace(a));
    ASSERT_TRUE(file.AddOrReplace(b));
    ScheduleNode changed = a;
    changed.enabled = 0;
    // Replacing an entry takes it out of its place and appends it, so the order becomes b, then a.
    ASSERT_TRUE(file.AddOrReplace(changed));
    ASSERT_TRUE(file.Save());
    EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{b.nodeId, a.nodeId}));
    ScheduleFile read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetById(a.nodeId)->enabled, 0);
}

// Entries whose project file is missing stay in the file, but GetById and Enumerate skip them.
// Writing the project later brings the hidden entry back, while the removed one is gone from the
// file.
TEST_F(ScheduleFileTest, EntriesOfMissingProjectsAreHiddenButKept) {
    const std::wstring later = root_ / L"later.xml";
    const ScheduleNode shown = Entry(project_), hidden = Entry(later), removed = Entry(later);
    {
        ScheduleFile file;
        ASSERT_TRUE(file.Load());
        for (const ScheduleNode& node : {shown, hidden, removed}) ASSERT_TRUE(file.AddOrReplace(node));
        ASSERT_TRUE(file.Save());
    }
    {
        ScheduleFile file;
        ASSERT_TRUE(file.Load());
        EXPECT_FALSE(file.GetById(hidden.nodeId));
        file.Remove(removed.nodeId);  // found although its project is missing
        ASSERT_TRUE(file.Save());
    }
    EXPECT_EQ(ListedIds(), std::vector<std::wstring>{shown.nodeId});
    testkit::WriteFileBytes(later, "<Project/>");
    EXPECT_EQ(ListedIds(), (std::vector<std::wstring>{shown.nodeId, hidden.nodeId}));
}

TEST_F(ScheduleFileTest, SaveReportsAFileThatCannotBeWritten) {
    ScheduleFile unloaded;
    // Save fails when nothing has been loaded. Below, a folder at the file's path makes the write
    // fail even after a successful load.
    EXPECT_FALSE(unloaded.Save()) << "nothing loaded, nothing to write";

    ScheduleFile file;
    ASSERT_TRUE(file.Load());
    ASSERT_TRUE(file.AddOrReplace(Entry(project_)));
    ASSERT_TRUE(CreateDirectoryW(ScheduleFilePath().c_str(), nullptr));  // a folder where the file belongs
    EXPECT_FALSE(file.Save());
}

TEST_F(ScheduleFileTest, SaveTellsTheFamilysWindows) {
    // Only the monitor section is given, so that lookup finds this test's window; the sibling
    // lookup falls back to the built-in defaults.
    testkit::WriteFileBytes(root_ / L"STMonitor.set",
                            "[STMonitor]\r\nClassName=LmrTestMonitorClass\r\nWindowName=Test Monitor\r\n");
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LmrTestMonitorClass";
    ASSERT_TRUE(RegisterClassW(&windowClass));
    const HWND window = CreateWindowW(L"LmrTestMonitorClass", L"Test Monitor", 0, 0, 0, 0, 0, nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
    ASSERT_TRUE(window);

    ASSERT_TRUE(AddScheduleEntry(ScheduleChoice{}, project_));
    MSG message{};
    // The window belongs to this thread, so the posted message lands in this thread's queue.
    // PM_REMOVE takes it out so it does not linger.
    ASSERT_TRUE(PeekMessageW(&message, window, kScheduleChangedMessage, kScheduleChangedMessage, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u) << "this program is not the monitor";
    DestroyWindow(window);
    UnregisterClassW(L"LmrTestMonitorClass", windowClass.hInstance);
}

TEST_F(ScheduleFileTest, AddAndChangeAnEntryAsTheWizardAndEditorDo) {
    ScheduleChoice choice;
    choice.scheduleType = kMonthly;
    choice.startTime = Time(2026, 3, 31, 5, 30);
    // AddScheduleEntry creates the id as GUID text. ChangeScheduleEntry rewrites the schedule
    // fields, keeps enabled and the project path, and refuses an unknown id.
    ASSERT_TRUE(AddScheduleEntry(choice, project_));
    const std::vector<std::wstring> ids = ListedIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(platform::GuidFromText(ids[0]).has_value());

    choice.scheduleType = kWeekly;
    choice.weekDay = 5;
    ASSERT_TRUE(ChangeScheduleEntry(ids[0], choice));
    EXPECT_FALSE(ChangeScheduleEntry(L"{no such entry}", choice));
    ScheduleFile file;
    ASSERT_TRUE(file.Load());
    const std::optional<ScheduleNode> node = file.GetById(ids[0]);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->scheduleType, kWeekly);
    EXPECT_EQ(node->weekDay, 5);
    EXPECT_EQ(node->enabled, 1);
    EXPECT_EQ(node->projectFile, project_);
}

TEST_F(ScheduleFileTest, SavedProjectsGetTheirEntryOnlyWhenWritten) {
    // COM must be initialised on the calling thread before projects are saved.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    project::ProjectRecord record;
    record.projectId = *platform::NewGuid();
    record.projectName = L"Photos";

    EXPECT_EQ(SaveCategoryProject(record, root_ / L"missing.xml", project::kQuickCategoryProject, {}),
              ProjectSaveResult::CategoryCopyFailed);
    EXPECT_TRUE(ListedIds().empty());

    testkit::WriteFileBytes(root_ / L"categories.xml", "<Categories/>");
    ASSERT_EQ(SaveCategoryProject(record, root_ / L"categories.xml", project::kQuickCategoryProject, {}),
              ProjectSaveResult::Saved);
    ASSERT_EQ(SaveTreeProject(record, {{L"C:\\", project::ContentState::Whole}}, {}), ProjectSaveResult::Saved);

    ScheduleFile file;
    ASSERT_TRUE(file.Load());
    const std::vector<ScheduleNode> entries = file.Enumerate();
    ASSERT_EQ(entries.size(), 2u);
    project::ProjectRecord category, tree;
    // Entries come back in the order they were added. The category project refers to its own copy
    // in the project folder, with the same bytes as the original.
    ASSERT_TRUE(project::ProjectDocumentReader::Read(entries[0].projectFile, category));
    ASSERT_TRUE(project::ProjectDocumentReader::Read(entries[1].projectFile, tree));
    EXPECT_EQ(category.projectKind, project::kQuickCategoryProject);
    EXPECT_TRUE(platform::StartsWithNoCase(category.categoryFile, project::ProjectFolder()));
    EXPECT_EQ(testkit::ReadFileBytes(category.categoryFile), "<Categories/>");
    EXPECT_EQ(tree.projectKind, project::kTreeProject);
    EXPECT_EQ(project::ProjectDocumentReader::ReadContent(entries[1].projectFile)->size(), 1u);
    CoUninitialize();
}

// Two programs adding entries at the same moment: every entry survives,
// because each read-change-write holds the schedule mutex throughout.
TEST_F(ScheduleFileTest, TwoProcessesAddingAtOnceLoseNothing) {
    // Each writer adds 25 entries. With the mutex held around each read-change-write, all 50 must
    // survive with distinct ids.
    constexpr int kEntriesEach = 25;
    const std::wstring writer = platform::JoinPath(platform::ModuleFolder(), L"schedule_writer.exe");
    const std::wstring arguments = L"/Data:\"" + config::Config().userDataFolder + L"\" /Project:\"" + project_ +
                                   L"\" /Count:" + std::to_wstring(kEntriesEach);
    std::optional<DWORD> results[2];
    {
        // Two threads start the writer so that both processes run at the same time. Each returned
        // value is compared with 0.
        std::thread first([&] { results[0] = platform::StartProgram(writer, arguments, true); });
        std::thread second([&] { results[1] = platform::StartProgram(writer, arguments, true); });
        first.join();
        second.join();
    }
    for (const auto& result : results) EXPECT_EQ(result, DWORD{0});
    std::vector<std::wstring> ids = ListedIds();
    EXPECT_EQ(ids.size(), 2u * kEntriesEach);
    std::sort(ids.begin(), ids.end());
    // After sorting, std::unique returns end only when no two neighbouring ids are equal, that is,
    // when there are no duplicates.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}
