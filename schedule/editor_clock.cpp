/*
 * Turns schedule times into the editor's text fields and back, using the locale clock that
 * ReadLocaleClock reads once. ShowTime formats a SYSTEMTIME as hour, minute, second and designator
 * strings. ReadTimeFields parses those strings back onto a given date and rejects any out-of-range
 * text. StepTime moves a single field for the up and down buttons. DefaultScheduleChoice seeds a
 * new schedule from configuration values clamped to valid ranges, and ChoiceOf assembles the
 * finished editor values into a ScheduleChoice.
 */
#include "schedule/editor_clock.h"

#include <algorithm>
#include <cwchar>

#include "config/configuration.h"

namespace schedule {
namespace {

std::optional<std::wstring> LocaleText(LCID locale, LCTYPE type) {
    wchar_t buffer[96] = {};
    // GetLocaleInfoW returns 0 on failure, including a value longer than the 96-character buffer;
    // the caller then keeps the LocaleClock default.
    if (GetLocaleInfoW(locale, type, buffer, 96) <= 0) return std::nullopt;
    return std::wstring(buffer);
}

std::wstring TwoDigits(int value) {
    wchar_t text[16];
    swprintf(text, 16, L"%02d", value);
    return text;
}

// A whole number in [low, high]; nullopt for anything else.
std::optional<int> NumberIn(const std::wstring& text, int low, int high) {
    // Only digits count, so a sign, a space or an empty field gives nullopt; at most four digits
    // keeps _wtoi far from overflow.
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), iswdigit)) return std::nullopt;
    const int value = _wtoi(text.c_str());
    if (value < low || value > high) return std::nullopt;
    return value;
}

int Wrap(int value, int count) {
    // C++ % keeps the sign of the dividend, so adding count first lifts negatives: (-1 % 60 + 60)
    // % 60 = 59.
    return (value % count + count) % count;
}

}  // namespace

LocaleClock ReadLocaleClock(LCID locale) {
    LocaleClock clock;
    const std::optional<std::wstring> twentyFour = LocaleText(locale, LOCALE_ITIME);
    // Only the exact text "0" selects a 12-hour clock; an unreadable value leaves the clock at 24
    // hours.
    clock.twentyFourHour = !twentyFour || *twentyFour != L"0";
    if (auto zero = LocaleText(locale, LOCALE_ITLZERO)) clock.hourLeadingZero = *zero != L"0";
    if (auto am = LocaleText(locale, LOCALE_S1159)) clock.amDesignator = *am;
    if (auto pm = LocaleText(locale, LOCALE_S2359)) clock.pmDesignator = *pm;
    if (auto separator = LocaleText(locale, LOCALE_STIME)) clock.timeSeparator = *separator;
    if (auto separator = LocaleText(locale, LOCALE_SDATE)) clock.dateSeparator = *separator;
    if (auto format = LocaleText(locale, LOCALE_STIMEFORMAT)) clock.timeFormat = *format;
    return clock;
}

ScheduleChoice DefaultScheduleChoice(const SYSTEMTIME& today) {
    ScheduleChoice choice;
    // Out-of-range configuration values are clamped rather than rejected, so a configured hour of
    // 30 becomes 23.
    choice.scheduleType = std::clamp(config::GetProductInt(config::product::kScheduleType), 0, 3);
    choice.weekDay = std::clamp(config::GetProductInt(config::product::kScheduleWeekDate), 0, 6);
    // The date comes from today, and seconds and milliseconds are zeroed so the start falls on a
    // whole minute.
    choice.startTime = today;
    choice.startTime.wHour = static_cast<WORD>(std::clamp(config::GetProductInt(config::product::kScheduleHour), 0, 23));
    choice.startTime.wMinute =
        static_cast<WORD>(std::clamp(config::GetProductInt(config::product::kScheduleMinute), 0, 59));
    choice.startTime.wSecond = 0;
    choice.startTime.wMilliseconds = 0;
    return choice;
}

TimeFields ShowTime(const SYSTEMTIME& time, const LocaleClock& clock) {
    TimeFields fields;
    int hour = time.wHour;
    if (!clock.twentyFourHour) {
        fields.designator = hour >= 12 ? clock.pmDesignator : clock.amDesignator;
        // Hour 0 shows as 12 with AM, 12 as 12 with PM, and 13 as 1 with PM.
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    fields.hour = clock.hourLeadingZero ? TwoDigits(hour) : std::to_wstring(hour);
    fields.minute = TwoDigits(time.wMinute);
    fields.second = TwoDigits(time.wSecond);
    return fields;
}

std::optional<SYSTEMTIME> ReadTimeFields(const TimeFields& fields, const SYSTEMTIME& date, const LocaleClock& clock) {
    const std::optional<int> hour =
        clock.twentyFourHour ? NumberIn(fields.hour, 0, 23) : NumberIn(fields.hour, 1, 12);
    const std::optional<int> minute = NumberIn(fields.minute, 0, 59);
    const std::optional<int> second = NumberIn(fields.second, 0, 59);
    if (!hour || !minute || !second) return std::nullopt;
    int hour24 = *hour;
    if (!clock.twentyFourHour) {
        // A designator that matches neither text counts as AM, as does every designator when the
        // two texts are equal. For example, 12 AM gives 0, 12 PM gives 12, and 7 PM gives 19.
        const bool pm = fields.designator == clock.pmDesignator && clock.pmDesignator != clock.amDesignator;
        hour24 = *hour % 12 + (pm ? 12 : 0);
    }
    SYSTEMTIME result = date;
    result.wHour = static_cast<WORD>(hour24);
    result.wMinute = static_cast<WORD>(*minute);
    result.wSecond = static_cast<WORD>(*second);
    result.wMilliseconds = 0;
    return result;
}

SYSTEMTIME StepTime(const SYSTEMTIME& time, TimeField field, int direction, const LocaleClock& clock) {
    SYSTEMTIME result = time;
    const int step = direction < 0 ? -1 : 1;
    switch (field) {
        case TimeField::Minute: result.wMinute = static_cast<WORD>(Wrap(time.wMinute + step, 60)); break;
        case TimeField::Second: result.wSecond = static_cast<WORD>(Wrap(time.wSecond + step, 60)); break;
        // The direction is ignored here; adding 12 modulo 24 flips the half of the day, so 9
        // becomes 21 and 21 becomes 9.
        case TimeField::Designator: result.wHour = static_cast<WORD>(Wrap(time.wHour + 12, 24)); break;
        case TimeField::Hour:
            if (clock.twentyFourHour) {
                result.wHour = static_cast<WORD>(Wrap(time.wHour + step, 24));
            } else {
                // The shown hour runs 12, 1 ... 11 and stays in its half of the day.
                const int shown = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
                // For example, 23:00 stepped up shows 11, next is 12, and the result is 0 + 12 =
                // 12 (noon, still PM). 00:00 stepped down shows 12, next is 11, and the result is
                // 11 (AM).
                const int next = Wrap(shown - 1 + step, 12) + 1;
                result.wHour = static_cast<WORD>(next % 12 + (time.wHour >= 12 ? 12 : 0));
            }
            break;
    }
    return result;
}

ScheduleChoice ChoiceOf(int32_t type, int32_t weekDay, int dayIndex, const SYSTEMTIME& date, const SYSTEMTIME& time) {
    ScheduleChoice choice;
    choice.scheduleType = type;
    choice.weekDay = weekDay;
    choice.startTime = date;
    choice.startTime.wHour = time.wHour;
    choice.startTime.wMinute = time.wMinute;
    choice.startTime.wSecond = time.wSecond;
    choice.startTime.wMilliseconds = 0;
    // dayIndex is zero-based, so index 30 gives day 31. The day is not checked against the length
    // of the date's month.
    if (type == kMonthly) choice.startTime.wDay = static_cast<WORD>(std::clamp(dayIndex + 1, 1, 31));
    return choice;
}

}  // namespace schedule
