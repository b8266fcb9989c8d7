#pragma once
// One scheduled backup: when it runs, which project file it runs, and what
// happened last time. The record has a fixed layout because the programs of
// the family exchange it as a block.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace schedule {

enum ScheduleType : int32_t { kOnce = 0, kDaily = 1, kWeekly = 2, kMonthly = 3 };

inline constexpr size_t kProjectFileCapacity = 521;
inline constexpr size_t kNodeIdCapacity = 260;

struct ScheduleNode {
    int32_t scheduleType;
    // Once: date and time of the run. Daily and weekly: only the time of day
    // counts. Monthly: the time of day, and wDay holds the day of the month.
    SYSTEMTIME startTime;
    // Weekly: SYSTEMTIME day-of-week numbering (0 = Sunday).
    int32_t weekDay;
    wchar_t projectFile[kProjectFileCapacity];
    // All zero when the entry never ran.
    SYSTEMTIME lastRunTime;
    int32_t enabled;
    // Braced upper-case GUID text made when the entry was created.
    wchar_t nodeId[kNodeIdCapacity];
    int32_t lastResult;
};
static_assert(sizeof(ScheduleNode) == 1612, "exchanged as a block");

// All zero except `enabled` = 1.
[[nodiscard]] ScheduleNode ClearedScheduleNode();

// The one-line text form "<type><start time ×8><last run ×8><weekday>
// <project file><enabled><id><last result>" stored in the schedule file.
[[nodiscard]] std::wstring FormatScheduleNode(const ScheduleNode& node);
// Reads the text form into a cleared node; numbers that are not numbers give
// 0; the last result is read only when present (older entries have 21 values).
[[nodiscard]] ScheduleNode ParseScheduleNode(std::wstring_view text);

// Days of `month` in `year` (Gregorian); 0 for a month outside 1..12.
[[nodiscard]] int DaysInMonth(int year, int month);

// The date of `day` with the time of day of `start`.
[[nodiscard]] SYSTEMTIME WithTimeOfDay(const SYSTEMTIME& day, const SYSTEMTIME& start);

// When the entry runs next, seen from `now` (local time). A one-time entry
// keeps its start time even when it lies in the past.
[[nodiscard]] SYSTEMTIME NextRun(const ScheduleNode& node, const SYSTEMTIME& now);

// The latest time at or before `now` at which the entry falls due (the
// counterpart of NextRun); nullopt for a one-time entry still ahead.
[[nodiscard]] std::optional<SYSTEMTIME> LastDueTime(const ScheduleNode& node, const SYSTEMTIME& now);

// A one-time schedule must not lie before `now`: the picked date with the
// picked hour and minute (seconds 0). Other types are always accepted.
[[nodiscard]] bool IsScheduleTimeAcceptable(int32_t scheduleType, const SYSTEMTIME& date, const SYSTEMTIME& time,
                                            const SYSTEMTIME& now);

}  // namespace schedule
