#pragma once
// The steps of the start-up before the Application exists: the mode choice,
// the single-instance check, the monitor start and font smoothing.
#include <windows.h>

#include <string>

#include "platform/named_objects.h"

namespace app {

// The text the instance-guard names are built from: the program's full path in
// lower case with every ":" and "\" replaced by "_".
[[nodiscard]] std::wstring InstanceGuardText(const std::wstring& programPath);

enum class InstanceState {
    First = 0,        // no copy runs: go on
    RunningHere = 1,  // a copy runs under this logon: activate it
    OtherLogon = 2,   // a copy runs under another user's logon
    Unknown = -1,     // the check failed: go on
};

// The two mutexes that tell a copy of this program in any logon; held until
// the process ends.
class InstanceGuard {
public:
    explicit InstanceGuard(const std::wstring& programPath);
    [[nodiscard]] InstanceState state() const { return state_; }

private:
    platform::NamedMutex first_;
    platform::NamedMutex second_;
    InstanceState state_ = InstanceState::Unknown;
};

// Restores and raises the running copy's window; false when none is found.
bool ActivateRunningCopy(const std::wstring& className, const std::wstring& windowName);

// Starts the monitor program named in "TarnBackup.set"; failures are ignored.
void StartMonitor();

// Switches font smoothing on for the life of the object, then restores the
// system's setting; the user profile is not written.
class FontSmoothingScope {
public:
    FontSmoothingScope();
    FontSmoothingScope(const FontSmoothingScope&) = delete;
    FontSmoothingScope& operator=(const FontSmoothingScope&) = delete;
    ~FontSmoothingScope();

private:
    BOOL saved_ = TRUE;
    bool known_ = false;
};

// Tells the user in a plain message box that the program already runs under
// another logon (string 11000 of "Res_DLL.DLL" in the program folder).
void TellRunningUnderOtherLogon();

}  // namespace app
