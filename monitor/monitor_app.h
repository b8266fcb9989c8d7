#pragma once
// The schedule monitor: a windowless program, one per logon, that starts the
// scheduled-run mode of the main program whenever an enabled schedule entry
// falls due, including runs missed while it was not running.
//
// Threads: one. Its hidden top-level window (class and name from
// "STMonitor.set") receives the schedule-changed message 0x8032 and the
// session messages; the loop also wakes when the schedule file's folder
// changes and when the next entry falls due.
#include <windows.h>

namespace monitor {

// Runs the monitor until its window is closed or the session ends. Returns at
// once when a monitor already runs in this logon.
int RunMonitor(HINSTANCE instance);

}  // namespace monitor
