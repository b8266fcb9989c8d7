/*
 * Tests the schedule arithmetic and RunPlanner at fixed local times in June 2026 rather than
 * against the clock. LastDueTime is checked against a table of once, daily, weekly and monthly
 * cases. The planner tests call SetEntries, then ask DueRuns, MarkStarted and NextDue at chosen
 * times, covering missed runs, recorded runs, disabled entries, new or changed entries and
 * one-time entries.
 */
#include <gtest/gtest.h>

#include "monitor/run_planner.h"
#include "platform/filetime.h"

using namespace monitor;
using schedule::ScheduleNode;

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0) {
    // The fields are year, month, day of week, day, hour, minute, second and milliseconds; the day
    // of week is passed as 0 and set by the round trip.
    SYSTEMTIME time{year, month, 0, day, hour, minute, second, 0};
    return platform::ToSystemTime(platform::ToFileTime(time));  // with its day of week
}

// Unlike the planner's own Ticks, this has no fallback to 0 for an invalid date.
uint64_t Ticks(const SYSTEMTIME& time) {
    return platform::ToTicks(platform::ToFileTime(time));
}

ScheduleNode Node(int32_t type, const SYSTEMTIME& start, int32_t weekDay = 0, const wchar_t* id = L"{A}") {
    ScheduleNode node = schedule::ClearedScheduleNode();
    node.scheduleType = type;
    node.startTime = start;
    node.weekDay = weekDay;
    wcscpy(node.nodeId, id);
    return node;
}

// Compares only to the minute; "none" stands for a missing due time.
std::wstring Format(const std::optional<SYSTEMTIME>& t) {
    if (!t) return L"none";
    wchar_t text[64];
    swprintf(text, 64, L"%04u-%02u-%02u %02u:%02u", t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute);
    return text;
}

// 2026-06-10 is a Wednesday.
TEST(LastDueTimeTest, FindsTheLatestDueTimeAtOrBeforeNow) {
    struct Case {
        ScheduleNode node;
        SYSTEMTIME now;
        const wchar_t* expected;
    };
    // Monthly on the 31st falls on the last day of a shorter month: on 30 April the due time is 30
    // April 08:00, but on 29 April it is still 31 March. Weekly with weekDay 3 gives the same
    // Wednesday once 09:00 has passed, and the Wednesday before when 11:00 has not.
    const Case cases[] = {
        {Node(schedule::kOnce, Time(2026, 6, 10, 9, 0)), Time(2026, 6, 10, 9, 0), L"2026-06-10 09:00"},
        {Node(schedule::kOnce, Time(2026, 6, 10, 9, 0)), Time(2026, 6, 10, 8, 59), L"none"},
        {Node(schedule::kDaily, Time(2000, 1, 1, 5, 0)), Time(2026, 6, 10, 6, 0), L"2026-06-10 05:00"},
        {Node(schedule::kDaily, Time(2000, 1, 1, 5, 0)), Time(2026, 6, 10, 4, 59), L"2026-06-09 05:00"},
        {Node(schedule::kDaily, Time(2000, 1, 1, 23, 0)), Time(2026, 1, 1, 1, 0), L"2025-12-31 23:00"},
        {Node(schedule::kWeekly, Time(2000, 1, 1, 9, 0), 3), Time(2026, 6, 10, 10, 0), L"2026-06-10 09:00"},
        {Node(schedule::kWeekly, Time(2000, 1, 1, 11, 0), 3), Time(2026, 6, 10, 10, 0), L"2026-06-03 11:00"},
        {Node(schedule::kWeekly, Time(2000, 1, 1, 9, 0), 1), Time(2026, 6, 10, 10, 0), L"2026-06-08 09:00"},
        {Node(schedule::kMonthly, Time(2000, 1, 31, 8, 0)), Time(2026, 4, 30, 9, 0), L"2026-04-30 08:00"},
        {Node(schedule::kMonthly, Time(2000, 1, 31, 8, 0)), Time(2026, 4, 29, 9, 0), L"2026-03-31 08:00"},
        {Node(schedule::kMonthly, Time(2000, 1, 29, 8, 0)), Time(2026, 3, 1, 7, 0), L"2026-02-28 08:00"},
        {Node(schedule::kMonthly, Time(2000, 1, 15, 8, 0)), Time(2026, 1, 10, 7, 0), L"2025-12-15 08:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(c.now) + L" type " + std::to_wstring(c.node.scheduleType));
        EXPECT_EQ(c.expected, Format(schedule::LastDueTime(c.node, c.now)));
    }
}

class RunPlannerTest : public testing::Test {
protected:
    // A daily entry at 05:00 whose project was made long ago.
    WatchedEntry Daily(const wchar_t* id = L"{A}") {
        // createdAt 1 is nonzero but long past, so it never limits a run.
        return {Node(schedule::kDaily, Time(2000, 1, 1, 5, 0), 0, id), 1};
    }

    size_t DueCount(const SYSTEMTIME& now) const { return planner_.DueRuns(now).size(); }

    RunPlanner planner_;
};

TEST_F(RunPlannerTest, AMissedRunStartsOnceAtStartAndThenAtTheNextDueTime) {
    WatchedEntry entry = Daily();
    entry.node.lastRunTime = Time(2026, 6, 8, 5, 0, 3);  // ran on Monday, missed Tuesday
    // This is the first load (watching_ false), so `since` is 0 and the floor is Monday 05:00:03;
    // Tuesday 05:00 lies after it.
    planner_.SetEntries({entry}, Time(2026, 6, 9, 12, 0));
    const std::vector<DueRun> due = planner_.DueRuns(Time(2026, 6, 9, 12, 0));
    ASSERT_EQ(1u, due.size());
    EXPECT_EQ(Ticks(Time(2026, 6, 9, 5, 0)), due[0].dueAt);
    // The lower-case id reaches the same key as {A}.
    planner_.MarkStarted(L"{a}", due[0].dueAt);
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 9, 12, 1)));
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 10, 4, 59)));
    // The floor is now Tuesday 05:00, so only Wednesday 05:00 is due again.
    EXPECT_EQ(1u, DueCount(Time(2026, 6, 10, 5, 0)));
    EXPECT_EQ(Ticks(Time(2026, 6, 10, 5, 0)), *planner_.NextDue(Time(2026, 6, 9, 12, 1)));
}

TEST_F(RunPlannerTest, ARecordedRunAndADisabledEntryStartNothing) {
    WatchedEntry ran = Daily(L"{A}");
    ran.node.lastRunTime = Time(2026, 6, 9, 5, 0, 2);
    WatchedEntry disabled = Daily(L"{B}");
    disabled.node.enabled = 0;
    planner_.SetEntries({ran, disabled}, Time(2026, 6, 9, 12, 0));
    // {A} ran at 05:00:02, after its last due time of 05:00; {B} is skipped because it is
    // disabled.
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 9, 12, 0)));
}

TEST_F(RunPlannerTest, NoMissedRunBeforeTheProjectWasMadeOrTheEntryAppearedOrChanged) {
    WatchedEntry madeToday = Daily(L"{A}");
    madeToday.createdAt = Ticks(Time(2026, 6, 9, 6, 0));
    planner_.SetEntries({madeToday}, Time(2026, 6, 9, 12, 0));
    // The project was made at 06:00, after the last due time of 05:00, so nothing is due.
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 9, 12, 0)));

    // Added while watching with a time already past today, and an existing
    // entry moved to a time already past: both wait for tomorrow.
    WatchedEntry added = Daily(L"{B}");
    added.node.startTime = Time(2000, 1, 1, 11, 0);
    WatchedEntry moved = madeToday;
    moved.node.startTime = Time(2000, 1, 1, 10, 0);
    // While watching, {B} is new and {A}'s definition changed, so both get `since` 12:00. Their
    // dues today at 11:00 and 10:00 lie before it; tomorrow's dues at 10:00 and 11:00 lie after
    // it, so two runs are due.
    planner_.SetEntries({moved, added}, Time(2026, 6, 9, 12, 0));
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 9, 12, 30)));
    EXPECT_EQ(2u, DueCount(Time(2026, 6, 10, 11, 0)));
}

TEST_F(RunPlannerTest, AOneTimeEntryRunsOnceWhenDue) {
    const WatchedEntry once{Node(schedule::kOnce, Time(2026, 6, 9, 12, 0, 30)), Ticks(Time(2026, 6, 9, 11, 59))};
    planner_.SetEntries({once}, Time(2026, 6, 9, 12, 0));
    // Before the start time there is no last due time.
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 9, 12, 0, 29)));
    EXPECT_EQ(Ticks(Time(2026, 6, 9, 12, 0, 30)), *planner_.NextDue(Time(2026, 6, 9, 12, 0)));
    const std::vector<DueRun> due = planner_.DueRuns(Time(2026, 6, 9, 12, 0, 30));
    ASSERT_EQ(1u, due.size());
    planner_.MarkStarted(due[0].node.nodeId, due[0].dueAt);
    // The last due time stays 12:00:30, which equals the started mark and so is not greater.
    EXPECT_EQ(0u, DueCount(Time(2026, 6, 20, 0, 0)));
    // A one-time entry that has already passed has no next run after now.
    EXPECT_FALSE(planner_.NextDue(Time(2026, 6, 9, 12, 1)));
}

}  // namespace
