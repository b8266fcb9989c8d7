#pragma once
// Telling the other programs of the family that the schedule changed: the
// sibling program's and the monitor's main windows, named in "STMonitor.set"
// of the program folder, get the message 0x8032.
#include <windows.h>

#include <string>

namespace schedule {

inline constexpr UINT kScheduleChangedMessage = WM_APP + 0x32;

// A top-level window as FindWindowW finds it.
struct WindowIdentity {
    std::wstring className;
    std::wstring windowName;
};
// The monitor's window as "STMonitor.set" of the program folder names it.
[[nodiscard]] WindowIdentity MonitorWindowIdentity();

// Posts kScheduleChangedMessage to each of the two windows that exists, with
// wParam 1 when this process is the monitor itself, else 0.
void NotifyScheduleChanged();

// Whether the program at `programPath` is the monitor named `monitorExeName`:
// its base name upper-cased with a leading "D_" removed, plus its extension,
// equals the name without regard to case.
[[nodiscard]] bool IsMonitorProgram(const std::wstring& programPath, const std::wstring& monitorExeName);

}  // namespace schedule
