/*
 * Converts a ScheduleNode to and from its bracketed text form and computes when an entry runs.
 * Formatting writes each value inside "<...>" in a fixed order. Parsing takes the values by
 * position and leaves fields that run out at their cleared defaults. Times are compared and
 * shifted as FILETIME ticks (100 ns units) through the platform helpers, then converted back to
 * SYSTEMTIME. NextRun looks forward from now and LastDueTime looks back; both clamp a monthly day
 * to the length of the target month.
 */
#include "schedule/schedule_node.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/filetime.h"

namespace schedule {
namespace {

// One day in FILETIME ticks: 86,400 seconds times the ticks per second.
constexpr uint64_t kTicksPerDay = 86'400 * platform::kTicksPerSecond;

// Copies as much of `text` as the buffer holds, always terminated.
template <size_t N>
void CopyTruncated(wchar_t (&buffer)[N], std::wstring_view text) {
    // N - 1 keeps room for the terminator; for N = 260, a 300-character value keeps its first 259
    // characters.
    const size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = L'\0';
}

int ToInt(std::wstring_view text) {
    // Copied into a std::wstring because the view is not terminated. wcstol gives 0 for text that
    // does not start as a number and ignores trailing text, so "12x" gives 12.
    return static_cast<int>(wcstol(std::wstring(text).c_str(), nullptr, 10));
}

// The eight fields of a SYSTEMTIME, in declaration order.
using TimeFields = std::array<WORD, 8>;
static_assert(sizeof(TimeFields) == sizeof(SYSTEMTIME));

// The memcpy relies on SYSTEMTIME being eight WORDs (year, month, day of week, day, hour, minute,
// second, milliseconds); the static_assert checks the size.
TimeFields FieldsOf(const SYSTEMTIME& time) {
    TimeFields fields;
    std::memcpy(fields.data(), &time, sizeof time);
    return fields;
}

SYSTEMTIME TimeOf(const TimeFields& fields) {
    SYSTEMTIME time;
    std::memcpy(&time, fields.data(), sizeof time);
    return time;
}

// The text between each "<" and the next ">", in order.
std::vector<std::wstring_view> BracketedValues(std::wstring_view text) {
    std::vector<std::wstring_view> values;
    size_t pos = 0;
    // An unmatched "<" ends the scan, and text outside brackets is ignored. A "<" inside a value
    // stays in it: "<a<b>" gives "a<b".
    while ((pos = text.find(L'<', pos)) != std::wstring_view::npos) {
        const size_t end = text.find(L'>', pos + 1);
        if (end == std::wstring_view::npos) break;
        values.push_back(text.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return values;
}

uint64_t Ticks(const SYSTEMTIME& time) {
    return platform::ToTicks(platform::ToFileTime(time));
}

SYSTEMTIME AddDays(const SYSTEMTIME& time, int days) {
    return platform::ToSystemTime(platform::FromTicks(Ticks(time) + static_cast<uint64_t>(days) * kTicksPerDay));
}

// A combined time with its day of week recomputed from the date.
SYSTEMTIME Normalized(const SYSTEMTIME& time) {
    // The round trip through FILETIME recomputes wDayOfWeek, which callers then use for weekly
    // arithmetic.
    return platform::ToSystemTime(platform::ToFileTime(time));
}

SYSTEMTIME NextMonthly(const SYSTEMTIME& start, const SYSTEMTIME& now) {
    SYSTEMTIME result = WithTimeOfDay(now, start);
    // The start's day is clamped to this month first. Example: start day 31 at 08:00, now April 30
    // at 23:00; April 30 08:00 is already past, so the month advances and the result is May 31
    // 08:00.
    result.wDay = static_cast<WORD>(std::min<int>(start.wDay, DaysInMonth(now.wYear, now.wMonth)));
    if (Ticks(result) >= Ticks(now)) return Normalized(result);
    if (result.wMonth == 12) {
        result.wMonth = 1;
        ++result.wYear;
    } else {
        ++result.wMonth;
    }
    result.wDay = static_cast<WORD>(std::min<int>(start.wDay, DaysInMonth(result.wYear, result.wMonth)));
    return Normalized(result);
}

SYSTEMTIME FromTicksLocal(uint64_t ticks) {
    return platform::ToSystemTime(platform::FromTicks(ticks));
}

std::optional<SYSTEMTIME> LastMonthly(const ScheduleNode& node, const SYSTEMTIME& now, uint64_t nowTicks) {
    const int wanted = node.startTime.wDay;
    // A monthly entry with day 0 has no due time.
    if (wanted < 1) return std::nullopt;
    SYSTEMTIME run = WithTimeOfDay(now, node.startTime);
    // This month's occurrence is used if it is not after now; otherwise the previous month,
    // clamped again. Example: day 31, now March 15, so March 31 is ahead and the result is the
    // last day of February.
    run.wDay = static_cast<WORD>(std::min(wanted, DaysInMonth(run.wYear, run.wMonth)));
    if (Ticks(run) <= nowTicks) return run;
    if (run.wMonth == 1) {
        run.wMonth = 12;
        --run.wYear;
    } else {
        --run.wMonth;
    }
    run.wDay = static_cast<WORD>(std::min(wanted, DaysInMonth(run.wYear, run.wMonth)));
    return run;
}

}  // namespace

ScheduleNode ClearedScheduleNode() {
    // Value-initialization zeroes every field, including both times and both strings.
    ScheduleNode node{};
    node.enabled = 1;
    return node;
}

std::wstring FormatScheduleNode(const ScheduleNode& node) {
    std::wstring text;
    const auto add = [&text](std::wstring_view value) {
        text += L'<';
        text += value;
        text += L'>';
    };
    // Writes 22 values: type, the eight start-time fields, the eight last-run fields, weekday,
    // project file, enabled, id and last result.
    add(std::to_wstring(node.scheduleType));
    for (const WORD field : FieldsOf(node.startTime)) add(std::to_wstring(field));
    for (const WORD field : FieldsOf(node.lastRunTime)) add(std::to_wstring(field));
    add(std::to_wstring(node.weekDay));
    add(node.projectFile);
    add(std::to_wstring(node.enabled));
    add(node.nodeId);
    add(std::to_wstring(node.lastResult));
    return text;
}

ScheduleNode ParseScheduleNode(std::wstring_view text) {
    ScheduleNode node = ClearedScheduleNode();
    const std::vector<std::wstring_view> values = BracketedValues(text);
    size_t next = 0;
    // Each step reads the next value when there is one.
    const auto take = [&](auto&& store) {
        if (next < values.size()) store(values[next++]);
    };
    take([&](std::wstring_view v) { node.scheduleType = ToInt(v); });
    // The time fields start at zero, so a short text leaves the fields that are not present at 0.
    TimeFields start{};
    TimeFields lastRun{};
    for (WORD& field : start) take([&](std::wstring_view v) { field = static_cast<WORD>(ToInt(v)); });
    for (WORD& field : lastRun) take([&](std::wstring_view v) { field = static_cast<WORD>(ToInt(v)); });
    node.startTime = TimeOf(start);
    node.lastRunTime = TimeOf(lastRun);
    take([&](std::wstring_view v) { node.weekDay = ToInt(v); });
    take([&](std::wstring_view v) { CopyTruncated(node.projectFile, v); });
    take([&](std::wstring_view v) { node.enabled = ToInt(v); });
    take([&](std::wstring_view v) { CopyTruncated(node.nodeId, v); });
    take([&](std::wstring_view v) { node.lastResult = ToInt(v); });
    return node;
}

SYSTEMTIME WithTimeOfDay(const SYSTEMTIME& day, const SYSTEMTIME& start) {
    // Everything else, including the date and wDayOfWeek, comes from day.
    SYSTEMTIME result = day;
    result.wHour = start.wHour;
    result.wMinute = start.wMinute;
    result.wSecond = start.wSecond;
    result.wMilliseconds = start.wMilliseconds;
    return result;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // A year divisible by 100 is a leap year only if it is also divisible by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

SYSTEMTIME NextRun(const ScheduleNode& node, const SYSTEMTIME& time) {
    const SYSTEMTIME now = Normalized(time);  // a day of week that matches the date
    switch (node.scheduleType) {
        case kDaily: {
            // Today at the start time. If that is earlier than now, the result is tomorrow;
            // exactly now counts as today.
            const SYSTEMTIME today = Normalized(WithTimeOfDay(now, node.startTime));
            return Ticks(today) < Ticks(now) ? AddDays(today, 1) : today;
        }
        case kWeekly: {
            // Days ahead to the wanted weekday. Example: weekDay 1 (Monday) and now Wednesday (3)
            // give -2 + 7 = 5 days. On the same day with the time already past, 7 more days are
            // added.
            int days = node.weekDay - now.wDayOfWeek;
            if (days < 0) days += 7;
            const SYSTEMTIME run = AddDays(WithTimeOfDay(now, node.startTime), days);
            return Ticks(run) < Ticks(now) ? AddDays(run, 7) : run;
        }
        case kMonthly:
            return NextMonthly(node.startTime, now);
        default:
            // Once entries, and any unknown type, return the start time unchanged.
            return node.startTime;
    }
}

std::optional<SYSTEMTIME> LastDueTime(const ScheduleNode& node, const SYSTEMTIME& nowGiven) {
    const uint64_t nowTicks = Ticks(nowGiven);
    // A now that converts to 0 ticks has no due time.
    if (nowTicks == 0) return std::nullopt;
    const SYSTEMTIME now = FromTicksLocal(nowTicks);  // with its day of week
    std::optional<SYSTEMTIME> due;
    switch (node.scheduleType) {
        case kOnce:
            // A one-time entry is due only when its start is not after now.
            if (Ticks(node.startTime) <= nowTicks) due = node.startTime;
            break;
        case kDaily: {
            uint64_t run = Ticks(WithTimeOfDay(now, node.startTime));
            // If today's occurrence is still ahead, it steps back one day.
            if (run > nowTicks) run -= kTicksPerDay;
            due = FromTicksLocal(run);
            break;
        }
        case kWeekly: {
            // C++ % keeps the sign, hence the + 7 and second % 7. Example: now Monday (1) and
            // weekDay Friday (5): (1 - 5) % 7 = -4, plus 7 gives 3 days back, which is Friday.
            const int back = ((now.wDayOfWeek - node.weekDay) % 7 + 7) % 7;
            uint64_t run =
                Ticks(WithTimeOfDay(now, node.startTime)) - static_cast<uint64_t>(back) * kTicksPerDay;
            // On the wanted weekday but before the start time, it goes back to the previous week.
            if (run > nowTicks) run -= 7 * kTicksPerDay;
            due = FromTicksLocal(run);
            break;
        }
        case kMonthly:
            due = LastMonthly(node, now, nowTicks);
            break;
        default:
            break;
    }
    // A due time that converts to 0 ticks is treated as no due time.
    if (due && Ticks(*due) == 0) return std::nullopt;
    return due;
}

bool IsScheduleTimeAcceptable(int32_t scheduleType, const SYSTEMTIME& date, const SYSTEMTIME& time,
                              const SYSTEMTIME& now) {
    if (scheduleType != kOnce) return true;
    // The date's fields with the picked hour and minute. A moment equal to now is accepted.
    SYSTEMTIME moment = date;
    moment.wHour = time.wHour;
    moment.wMinute = time.wMinute;
    moment.wSecond = 0;
    moment.wMilliseconds = 0;
    return Ticks(moment) >= Ticks(now);
}

}  // namespace schedule
