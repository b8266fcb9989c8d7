#pragma once
// The scheduled-run mode: the process the monitor starts with the switch
// "ScheduleOnly" runs one saved project through the schedule library without
// a main window, and ends when the library returns.
//
// Threads: the calling (first) thread owns the hidden window "Schedule Backup"
// and its message loop; a worker thread (COM initialised) loads the library,
// creates the project's stop event and calls the library. The stop event
// handle is the only thing both threads touch.
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

#include "schedule/run/schedule_library.h"

namespace schedule {

inline constexpr wchar_t kScheduledRunWindowTitle[] = L"Schedule Backup";

// Entry of the mode. Returns 0 at once when the command line names no
// ScheduleOnly file; otherwise runs the program folder's schedule library with
// the command line and returns 0 when done.
int RunScheduleApp(HINSTANCE instance, const wchar_t* commandLine);

// The mode with the library named; the library's result, or nullopt when the
// mode did not start or the library (or its export) is missing.
[[nodiscard]] std::optional<int32_t> RunScheduleMode(HINSTANCE instance, const std::wstring& commandLine,
                                                     const std::wstring& libraryPath);

// What the scheduled-run callbacks read: the project's stop event (null
// without one). Written by the worker before the library is called.
struct ScheduledRunContext {
    std::atomic<HANDLE> stopEvent{nullptr};
};

// The callback block of the scheduled-run mode: progress says stop once the
// stop event is set, waits pump messages when asked, questions are answered
// 1 without showing anything, no status callback.
[[nodiscard]] RunCallbacks ScheduledRunCallbacks(ScheduledRunContext& context, HWND owner);

}  // namespace schedule
