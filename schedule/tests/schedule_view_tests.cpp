// The history list's texts, order and looks, and the schedule editor's
// values, apart from their windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "schedule/editor_clock.h"
#include "schedule/history_rows.h"
#include "tests/support/testkit.h"

using namespace schedule;

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}

// The time of day as the user's locale shows it, without seconds, so the expected texts do not
// depend on the locale.
std::wstring Clock(const SYSTEMTIME& t) {
    return platform::FormatUserTime(t, TIME_NOSECONDS);
}

// A string from the package string table by number. Tests compare against it rather than a literal
// text.
std::wstring S(int number) {
    return config::LoadPackageString(number);
}

// Tags give distinct non-zero GUIDs that differ only in Data1; tag 1 gives 0x1001.
GUID Identity(unsigned char tag) {
    GUID id{};
    id.Data1 = 0x1000 + tag;
    return id;
}

// weekDay defaults to 1, the value the weekly Monday cases use.
HistoryRow Row(const wchar_t* name, int32_t type, const SYSTEMTIME& start, int32_t weekDay = 1) {
    HistoryRow row;
    row.record.projectName = name;
    row.node.scheduleType = type;
    row.node.startTime = start;
    row.node.weekDay = weekDay;
    return row;
}

// The shipped program folder (its strings and ".set" files) and a per-user
// folder of the test's own.
class ScheduleViewTest : public testing::Test {
protected:
    // The real program folder supplies the string table and .set files. The product settings file
    // is in the temporary user folder, so a test can write its Schedule section.
    void SetUp() override {
        config::Configuration configuration;
        configuration.programFolder = testkit::ProgramFolder();
        configuration.userDataFolder = user_.path();
        configuration.product = platform::ProfileFile(product_);
        config::SetConfiguration(configuration);
    }
    testkit::TempFolder user_;
    std::wstring product_ = user_ / L"LmrBackup.set";
};

TEST_F(ScheduleViewTest, ColumnTextsOfEachScheduleAndRun) {
    // The next run of the weekly Monday schedule from Tuesday 10 March is 16 March at 05:00.
    // Column 3 shows lastResult 1 as "Not completed".
    const SYSTEMTIME now = Time(2026, 3, 10, 12, 0);  // a Tuesday
    HistoryRow weekly = Row(L"Photos", kWeekly, Time(2026, 3, 2, 5, 0), 1);
    weekly.nextRun = NextRun(weekly.node, now);
    weekly.node.lastRunTime = Time(2026, 3, 9, 5, 0, 7);
    weekly.node.lastResult = 1;
    const auto texts = RowTexts(weekly, now, engine::DriveTable{}, HistoryTextOptions{});
    EXPECT_EQ(L"Photos", texts[0]);
    EXPECT_EQ(platform::FormatUserDate(Time(2026, 3, 16, 5, 0)) + L" " + Clock(Time(2026, 3, 16, 5, 0)), texts[1]);
    EXPECT_EQ(L"Weekly, every Monday " + Clock(weekly.node.startTime), texts[2]);
    EXPECT_EQ(FormatRunTime(weekly.node.lastRunTime) + L" (Not completed)", texts[3]);
    EXPECT_EQ(S(144), texts[4]);

    struct Case {
        HistoryRow row;
        std::wstring schedule;
    } cases[] = {
        {Row(L"a", kOnce, Time(2026, 4, 1, 8, 30)), L"Once, " + FormatRunTime(Time(2026, 4, 1, 8, 30))},
        {Row(L"b", kDaily, Time(2026, 1, 1, 21, 15)), L"Daily, " + Clock(Time(2026, 1, 1, 21, 15))},
        {Row(L"c", kMonthly, Time(2026, 1, 31, 6, 0)), L"Monthly, on day 31 " + Clock(Time(2026, 1, 31, 6, 0))},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.schedule, ScheduleDescription(c.row.node));
        c.row.createdAt = platform::ToTicks(platform::ToFileTime(now));
        // A row created now that has never run shows a dash.
        EXPECT_EQ(L"-", ExecutionStatusText(c.row, now, {})) << "never ran";
    }

    HistoryRow off = weekly;
    off.node.enabled = 0;
    off.node.lastResult = 0;
    // A disabled row shows a different package string in the state column.
    EXPECT_EQ(S(145), RowTexts(off, now, {}, {})[4]);
    EXPECT_EQ(FormatRunTime(off.node.lastRunTime), ExecutionStatusText(off, now, {false, L""}));
    // The result name is added through the option's format only when its flag is true.
    EXPECT_EQ(FormatRunTime(off.node.lastRunTime) + L" [Successful]", ExecutionStatusText(off, now, {true, L" [%s]"}));
    HistoryRow running = weekly;
    running.running = true;
    // A running row shows a package string instead of the last run.
    EXPECT_EQ(S(162), ExecutionStatusText(running, now, {}));
}

TEST_F(ScheduleViewTest, DestinationFollowsItsDriveToItsNewLetter) {
    engine::DriveTable machine{};
    // CorrectedDestination looks up the identity recorded for the path's letter in the machine's
    // current table and uses the letter it has now, E becoming F here. With an unknown identity, a
    // zero identity or destType 0, the path stays as written, lower-case letter included.
    machine.entries[L'F' - L'A'] = Identity(1);  // the disk that was E: is F: now
    machine.entries[L'E' - L'A'] = Identity(2);
    project::ProjectRecord record;
    record.destType = 1;
    record.destPath = L"e:\\Backups";
    struct Case {
        const wchar_t* what;
        GUID recorded;
        int32_t destType;
        const wchar_t* shown;
    } cases[] = {
        {L"found under another letter", Identity(1), 1, L"F:\\Backups"},
        {L"no disk with that identity", Identity(9), 1, L"e:\\Backups"},
        {L"no identity recorded", GUID{}, 1, L"e:\\Backups"},
        {L"destination kind 0 is never moved", Identity(1), 0, L"e:\\Backups"},
    };
    for (const Case& c : cases) {
        // Only the E slot matters, because the path starts with "e:".
        record.driveTable[L'E' - L'A'] = c.recorded;
        record.destType = c.destType;
        EXPECT_EQ(c.shown, CorrectedDestination(record, machine)) << c.what;
    }
}

TEST_F(ScheduleViewTest, RowsSortByEachColumnAndTiesByName) {
    const SYSTEMTIME same = Time(2026, 5, 1, 5, 0);
    std::vector<HistoryRow> rows = {Row(L"beta", kDaily, same), Row(L"Alpha", kDaily, same),
                                    Row(L"gamma", kOnce, Time(2026, 4, 1, 5, 0))};
    for (HistoryRow& row : rows) row.nextRun = row.node.scheduleType == kOnce ? row.node.startTime : same;
    rows[2].record.destPath = L"a:\\";
    // Target paths a, m, Z sort as gamma, Alpha, beta, so the comparison ignores case.
    rows[0].record.destPath = L"Z:\\";
    rows[1].record.destPath = L"m:\\";
    const auto names = [&](HistoryColumn column, bool ascending) {
        std::vector<HistoryRow> sorted = rows;
        // RowBefore serves as the strict ordering. stable_sort keeps the input order only where
        // RowBefore ranks neither row first.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const HistoryRow& a, const HistoryRow& b) { return RowBefore(a, b, column, ascending); });
        std::wstring text;
        for (const HistoryRow& row : sorted) text += row.record.projectName + L" ";
        return text;
    };
    EXPECT_EQ(L"Alpha beta gamma ", names(HistoryColumn::Name, true));
    EXPECT_EQ(L"gamma beta Alpha ", names(HistoryColumn::Name, false));
    // Ties in the next run column are broken by name, in the column's direction: descending gives
    // beta before Alpha.
    EXPECT_EQ(L"gamma Alpha beta ", names(HistoryColumn::NextRun, true)) << "equal times by name";
    EXPECT_EQ(L"beta Alpha gamma ", names(HistoryColumn::NextRun, false));
    EXPECT_EQ(L"gamma Alpha beta ", names(HistoryColumn::TargetPath, true));
    // The schedule type is compared before the time, so Daily rows come before Once.
    EXPECT_EQ(L"Alpha beta gamma ", names(HistoryColumn::ScheduledTime, true)) << "Daily before Once";
}

TEST_F(ScheduleViewTest, ARefreshRemovesRowsNoLongerListedAndEveryRowWhenNoneIs) {
    ScheduleNode kept = ClearedScheduleNode();
    wcscpy_s(kept.nodeId, L"{AAAA}");
    // Ids compare without regard to case, so "{aaaa}" matches the node "{AAAA}" and only "{BBBB}"
    // is removed. An empty list removes every row.
    EXPECT_EQ(std::vector<std::wstring>{L"{BBBB}"}, RowsToRemove({L"{aaaa}", L"{BBBB}"}, {kept}));
    EXPECT_EQ((std::vector<std::wstring>{L"{aaaa}", L"{BBBB}"}), RowsToRemove({L"{aaaa}", L"{BBBB}"}, {}));
}

TEST_F(ScheduleViewTest, FailedAndMissedRunsShowAtAGlanceAndOnTheHomePage) {
    // For weekly Monday at 05:00, the last due time before Tuesday noon is 9 March at 05:00. A run
    // seconds after it is on time. lastResult 1 gives Failed with a notice, and 2 gives Failed
    // without one. A last run on 1 March missed 9 March, and the notice counts 9 days to 10 March.
    const SYSTEMTIME now = Time(2026, 3, 10, 12, 0);  // Tuesday
    const uint64_t longAgo = platform::ToTicks(platform::ToFileTime(Time(2026, 1, 1, 0, 0)));
    const auto row = [&](int32_t type, SYSTEMTIME lastRun, int32_t result, int32_t enabled = 1) {
        HistoryRow r = Row(L"Photos", type, Time(2026, 1, 5, 5, 0), 1);
        r.node.lastRunTime = lastRun;
        r.node.lastResult = result;
        r.node.enabled = enabled;
        r.createdAt = longAgo;
        return r;
    };
    struct Case {
        const wchar_t* what;
        HistoryRow row;
        RowLook look;
        std::wstring notice;  // empty: none
    } cases[] = {
        {L"ran at its last due time", row(kWeekly, Time(2026, 3, 9, 5, 0, 4), 0), RowLook::Enabled, L""},
        {L"last run did not complete", row(kWeekly, Time(2026, 3, 9, 5, 0, 4), 1), RowLook::Failed,
         L"Your backup \"Photos\" did not run as scheduled."},
        {L"completed with failed files", row(kWeekly, Time(2026, 3, 9, 5, 0, 4), 2), RowLook::Failed, L""},
        {L"missed Monday's run", row(kWeekly, Time(2026, 3, 1, 5, 0), 0), RowLook::Missed,
         L"Your backup \"Photos\" was last made 9 days ago."},
        {L"never ran though due", row(kDaily, SYSTEMTIME{}, 0), RowLook::Missed,
         L"Your backup \"Photos\" did not run as scheduled."},
        {L"disabled", row(kWeekly, Time(2026, 3, 1, 5, 0), 0, 0), RowLook::Disabled, L""},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.look, LookOf(c.row, now)) << c.what;
        EXPECT_EQ(c.notice, OverdueNotice({c.row}, now).value_or(L"")) << c.what;
    }
    EXPECT_EQ(L"Missed " + FormatRunTime(Time(2026, 3, 9, 5, 0)), ExecutionStatusText(cases[3].row, now, {}));

    HistoryRow fresh = cases[4].row;
    fresh.createdAt = platform::ToTicks(platform::ToFileTime(Time(2026, 3, 10, 11, 0)));
    // A row created after its last due time is not missed yet.
    EXPECT_EQ(RowLook::Enabled, LookOf(fresh, now)) << "made after its last due time";
    HistoryRow justDue = cases[4].row;
    justDue.node.startTime = Time(2026, 1, 1, 11, 55);
    // A daily row due at 11:55 is still Enabled at 12:00, so five minutes past the due time does
    // not yet count as missed.
    EXPECT_EQ(RowLook::Enabled, LookOf(justDue, now)) << "the monitor starts it within moments";
    // Among several rows, the notice comes from the one furthest behind. The on-time and disabled
    // rows give none.
    EXPECT_EQ(L"Your backup \"Photos\" was last made 9 days ago.",
              OverdueNotice({cases[0].row, cases[3].row, cases[5].row}, now).value_or(L""))
        << "the schedule furthest behind";
}

TEST_F(ScheduleViewTest, EditorDefaultsComeFromTheScheduleSection) {
    const SYSTEMTIME today = Time(2026, 3, 10, 14, 33, 12);
    // With no Schedule section, the default is weekly on Monday at 05:00:00 on today's date. The
    // section's keys then override the type, week day, hour and minute.
    ScheduleChoice choice = DefaultScheduleChoice(today);
    EXPECT_EQ(kWeekly, choice.scheduleType);
    EXPECT_EQ(1, choice.weekDay);
    EXPECT_EQ(L"2026-3-10 5:0:0", std::to_wstring(choice.startTime.wYear) + L"-" +
                                      std::to_wstring(choice.startTime.wMonth) + L"-" +
                                      std::to_wstring(choice.startTime.wDay) + L" " +
                                      std::to_wstring(choice.startTime.wHour) + L":" +
                                      std::to_wstring(choice.startTime.wMinute) + L":" +
                                      std::to_wstring(choice.startTime.wSecond));
    testkit::WriteFileBytes(product_, "[Schedule]\r\nScheduleType=3\r\nScheduleWeekDate=5\r\nScheduleHour=22\r\n"
                                      "ScheduleMinute=45\r\n");
    choice = DefaultScheduleChoice(today);
    EXPECT_EQ(kMonthly, choice.scheduleType);
    EXPECT_EQ(5, choice.weekDay);
    EXPECT_EQ(22, choice.startTime.wHour);
    EXPECT_EQ(45, choice.startTime.wMinute);
}

TEST(EditorClock, FieldsAndStepsInBothClocks) {
    LocaleClock h24;
    LocaleClock h12;
    h12.twentyFourHour = false;
    h12.hourLeadingZero = false;
    struct Show {
        WORD hour;
        const LocaleClock& clock;
        const wchar_t* shown;
        const wchar_t* designator;
    } shows[] = {{0, h12, L"12", L"AM"}, {12, h12, L"12", L"PM"}, {23, h12, L"11", L"PM"},
                 {9, h12, L"9", L"AM"},  {9, h24, L"09", L""},    {0, h24, L"00", L""}};
    // A 12-hour clock shows hour 0 as 12 AM and hour 12 as 12 PM, without a leading zero when that
    // flag is off. Reading the fields back must give the same hour.
    for (const Show& s : shows) {
        const TimeFields fields = ShowTime(Time(2026, 1, 1, s.hour, 7, 5), s.clock);
        EXPECT_EQ(s.shown, fields.hour) << s.hour;
        EXPECT_EQ(s.designator, fields.designator) << s.hour;
        EXPECT_EQ(L"07", fields.minute);
        EXPECT_EQ(s.hour, ReadTimeFields(fields, Time(2026, 1, 1, 0, 0), s.clock)->wHour) << "round trip";
    }

    struct Step {
        const wchar_t* what;
        WORD hour, minute;
        TimeField field;
        int direction;
        const LocaleClock& clock;
        WORD hourAfter, minuteAfter;
    } steps[] = {
        {L"24h up from 23 wraps to 0", 23, 0, TimeField::Hour, 1, h24, 0, 0},
        {L"24h down from 0 wraps to 23", 0, 0, TimeField::Hour, -1, h24, 23, 0},
        {L"12h up from 12 PM shows 1 PM", 12, 0, TimeField::Hour, 1, h12, 13, 0},
        {L"12h up from 11 AM shows 12 AM", 11, 0, TimeField::Hour, 1, h12, 0, 0},
        {L"12h down from 1 AM shows 12 AM", 1, 0, TimeField::Hour, -1, h12, 0, 0},
        {L"AM to PM", 12 - 12, 30, TimeField::Designator, 1, h12, 12, 30},
        {L"PM to AM", 15, 30, TimeField::Designator, -1, h12, 3, 30},
        {L"minute wraps up", 5, 59, TimeField::Minute, 1, h24, 5, 0},
        {L"minute wraps down", 5, 0, TimeField::Minute, -1, h24, 5, 59},
    };
    // In a 12-hour clock, stepping the hour stays within the same half of the day: up from 11 AM
    // gives 12 AM, which is hour 0. Stepping the designator adds or removes 12 hours, and minutes
    // wrap without carrying into the hour.
    for (const Step& s : steps) {
        const SYSTEMTIME after = StepTime(Time(2026, 1, 1, s.hour, s.minute), s.field, s.direction, s.clock);
        EXPECT_EQ(s.hourAfter, after.wHour) << s.what;
        EXPECT_EQ(s.minuteAfter, after.wMinute) << s.what;
    }
    // Hour 13 is refused on a 12-hour clock, and a non-numeric minute fails; both give no value.
    EXPECT_FALSE(ReadTimeFields({L"13", L"00", L"00", L"PM"}, Time(2026, 1, 1, 0, 0), h12)) << "no hour 13 in 12h";
    EXPECT_FALSE(ReadTimeFields({L"5", L"x", L"00", L""}, Time(2026, 1, 1, 0, 0), h24));
}

TEST(EditorClock, TheChoiceFoldsTheMonthDayIntoTheStartTime) {
    // For monthly, the start day comes from the arguments rather than the date: 30 gives day 31,
    // while the date's day is 10. For once, the date's year and day are used.
    const ScheduleChoice monthly = ChoiceOf(kMonthly, 2, 30, Time(2026, 4, 10, 0, 0), Time(2000, 1, 1, 6, 15, 9));
    EXPECT_EQ(31, monthly.startTime.wDay);
    EXPECT_EQ(6, monthly.startTime.wHour);
    EXPECT_EQ(15, monthly.startTime.wMinute);
    const ScheduleChoice once = ChoiceOf(kOnce, 2, 30, Time(2026, 4, 10, 0, 0), Time(2000, 1, 1, 6, 15));
    EXPECT_EQ(10, once.startTime.wDay);
    EXPECT_EQ(2026, once.startTime.wYear);
}

}  // namespace
