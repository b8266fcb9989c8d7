/*
 * Converts between SYSTEMTIME, FILETIME and 64-bit tick counts, and formats times in the user's
 * locale; failures of the conversion calls are not reported.
 */
#include "platform/filetime.h"

namespace platform {

FILETIME ToFileTime(const SYSTEMTIME& time) {
    FILETIME result{};
    SystemTimeToFileTime(&time, &result);
    return result;
}

SYSTEMTIME ToSystemTime(const FILETIME& time) {
    SYSTEMTIME result{};
    FileTimeToSystemTime(&time, &result);
    return result;
}

FILETIME LocalNowFileTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return ToFileTime(now);
}

uint64_t ToTicks(const FILETIME& time) {
    // E.g. high 1 and low 5 give 4294967301 ticks of 100 ns; FromTicks splits them back the same
    // way.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

std::wstring FormatUserDate(const SYSTEMTIME& time) {
    wchar_t buffer[128] = {};
    const int length = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, buffer, 128, nullptr);
    // A time the system rejects, or text longer than 127 characters, gives zero and so an empty
    // string.
    return length > 0 ? std::wstring(buffer) : std::wstring();
}

std::wstring FormatUserTime(const SYSTEMTIME& time, DWORD flags) {
    wchar_t buffer[128] = {};
    const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &time, nullptr, buffer, 128);
    return length > 0 ? std::wstring(buffer) : std::wstring();
}

std::wstring FormatUserDateTime(const SYSTEMTIME& time, DWORD timeFlags) {
    return FormatUserDate(time) + L" " + FormatUserTime(time, timeFlags);
}

}  // namespace platform
