#pragma once
// Times of runs are FILETIME values holding local time, not UTC.
#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

// The current local time as a FILETIME (GetLocalTime, then SystemTimeToFileTime).
[[nodiscard]] FILETIME LocalNowFileTime();
[[nodiscard]] FILETIME ToFileTime(const SYSTEMTIME& time);
[[nodiscard]] SYSTEMTIME ToSystemTime(const FILETIME& time);
[[nodiscard]] uint64_t ToTicks(const FILETIME& time);
[[nodiscard]] FILETIME FromTicks(uint64_t ticks);

inline constexpr uint64_t kTicksPerSecond = 10'000'000ULL;
inline constexpr uint64_t kTicksPerMinute = 60 * kTicksPerSecond;

// The user's short date and time formats (GetDateFormatEx / GetTimeFormatEx).
[[nodiscard]] std::wstring FormatUserDate(const SYSTEMTIME& time);
// `flags` are GetTimeFormatEx's (TIME_NOSECONDS ...).
[[nodiscard]] std::wstring FormatUserTime(const SYSTEMTIME& time, DWORD flags = 0);
// The date, a blank, then the time with `timeFlags`.
[[nodiscard]] std::wstring FormatUserDateTime(const SYSTEMTIME& time, DWORD timeFlags = 0);

}  // namespace platform
