#pragma once
// The schedule editor's values apart from its windows: the defaults of a new
// schedule, the user's clock (12 or 24 hours, designators), the time as the
// editor's fields show it, the up/down steps, and the editor's choice as the
// schedule entry takes it. Plain logic on the user-interface thread.
#include <windows.h>

#include <optional>
#include <string>

#include "schedule/schedule_entry.h"

namespace schedule {

// The clock of the user's locale, read once when the editor is set up.
struct LocaleClock {
    bool twentyFourHour = true;   // LOCALE_ITIME is not 0, or cannot be read
    bool hourLeadingZero = true;  // LOCALE_ITLZERO
    std::wstring amDesignator = L"AM", pmDesignator = L"PM";
    std::wstring timeSeparator = L":", dateSeparator = L"/";
    std::wstring timeFormat;  // LOCALE_STIMEFORMAT, for the time picker
};
[[nodiscard]] LocaleClock ReadLocaleClock(LCID locale = LOCALE_USER_DEFAULT);

// A new schedule: the configured type, weekday, hour and minute on `today`.
[[nodiscard]] ScheduleChoice DefaultScheduleChoice(const SYSTEMTIME& today);

// The time as the editor's fields show it.
struct TimeFields {
    std::wstring hour, minute, second;
    std::wstring designator;  // empty with a 24-hour clock
};
[[nodiscard]] TimeFields ShowTime(const SYSTEMTIME& time, const LocaleClock& clock);
// The time of day the fields give, on the date of `date`; nullopt when a field
// is not a number in its range.
[[nodiscard]] std::optional<SYSTEMTIME> ReadTimeFields(const TimeFields& fields, const SYSTEMTIME& date,
                                                       const LocaleClock& clock);

// What the up and down buttons act on: the field that has the focus.
enum class TimeField { Hour, Minute, Second, Designator };
// One step of `field` up (+1) or down (-1). Minutes and seconds wrap within
// the hour and the minute; the designator switches between AM and PM (12
// hours); the hour wraps 23 → 0 with a 24-hour clock and 12 → 1, keeping AM
// or PM, with a 12-hour clock.
[[nodiscard]] SYSTEMTIME StepTime(const SYSTEMTIME& time, TimeField field, int direction, const LocaleClock& clock);

// The editor's values as the schedule entry takes them: the date of `date`
// with the time of day of `time` (once), the weekday (weekly), and for monthly
// the day of month index + 1, at most 31, in the start time's day.
[[nodiscard]] ScheduleChoice ChoiceOf(int32_t type, int32_t weekDay, int dayIndex, const SYSTEMTIME& date,
                                      const SYSTEMTIME& time);

}  // namespace schedule
