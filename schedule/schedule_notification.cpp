/*
 * Reads the monitor settings file in the program folder to find two top-level windows, one under
 * the sibling section and one under the monitor section, and posts the schedule-changed message to
 * each one that exists. Missing keys fall back to built-in defaults, and both sections share the
 * same defaults. The message's wParam tells receivers whether the sender is the monitor itself.
 * That is decided by comparing this module's file name with the monitor's configured executable
 * name.
 */
#include "schedule/schedule_notification.h"

#include "config/configuration.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace schedule {
namespace {

// "STMonitor.set": where the two windows and the monitor's file name are.
constexpr wchar_t kSiblingSection[] = L"STEXE";
constexpr wchar_t kMonitorSection[] = L"STMonitor";
constexpr wchar_t kClassNameKey[] = L"ClassName";
constexpr wchar_t kWindowNameKey[] = L"WindowName";
constexpr wchar_t kExeNameKey[] = L"ExeName";
constexpr wchar_t kDefaultClassName[] = L"Lumenar2FMainFrame";
constexpr wchar_t kDefaultWindowName[] = L"Velmora Strand";
constexpr wchar_t kDefaultMonitorExe[] = L"uSTMonitor.exe";

// Both keys fall back to the same default pair whatever the section, so an absent section gives
// the default window identity.
WindowIdentity WindowOf(const platform::ProfileFile& file, const wchar_t* section) {
    return {file.GetString(section, kClassNameKey, kDefaultClassName),
            file.GetString(section, kWindowNameKey, kDefaultWindowName)};
}

// The path is built against the configured program folder on each call, so a changed configuration
// applies to the next notification.
platform::ProfileFile MonitorSetFile() {
    return platform::ProfileFile(platform::JoinPath(config::Config().programFolder, config::kMonitorSetFileName));
}

void PostTo(const platform::ProfileFile& file, const wchar_t* section, WPARAM fromMonitor) {
    const WindowIdentity identity = WindowOf(file, section);
    // FindWindowW matches class and title exactly. A window that is not open gives null, and the
    // post to it is skipped.
    const HWND window = FindWindowW(identity.className.c_str(), identity.windowName.c_str());
    // PostMessageW queues the message without waiting for the receiver, and its result is not
    // checked.
    if (window && IsWindow(window)) PostMessageW(window, kScheduleChangedMessage, fromMonitor, 0);
}

}  // namespace

bool IsMonitorProgram(const std::wstring& programPath, const std::wstring& monitorExeName) {
    std::wstring stem = platform::ToUpper(platform::StemOf(programPath));
    // Example: "C:\P\D_uSTMonitor.exe" gives stem "D_USTMONITOR", trimmed to "USTMONITOR", and
    // with ".exe" it matches "uSTMonitor.exe". The prefix is checked after upper-casing, so "d_"
    // is removed too.
    if (stem.starts_with(L"D_")) stem.erase(0, 2);
    return platform::EqualsNoCase(stem + platform::ExtensionOf(programPath), monitorExeName);
}

WindowIdentity MonitorWindowIdentity() { return WindowOf(MonitorSetFile(), kMonitorSection); }

void NotifyScheduleChanged() {
    const platform::ProfileFile file = MonitorSetFile();
    const std::wstring monitorExe = file.GetString(kMonitorSection, kExeNameKey, kDefaultMonitorExe);
    const WPARAM fromMonitor = IsMonitorProgram(platform::ModuleFilePath(), monitorExe) ? 1 : 0;
    // The same wParam goes to both windows, sibling first, then monitor.
    PostTo(file, kSiblingSection, fromMonitor);
    PostTo(file, kMonitorSection, fromMonitor);
}

}  // namespace schedule
