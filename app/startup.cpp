/*
 * Start-up helpers used before the Application exists. InstanceGuard derives two mutex names from
 * the program path, a global one and a session one. From which of them already exist, it tells
 * whether a copy runs here, under another logon, or not at all, and its mutexes must stay alive
 * for the whole run. The other functions raise a running copy's window, start the monitor program,
 * switch font smoothing on for a scope, and show the other-logon message.
 */
#include "app/startup.h"

#include "config/configuration.h"
#include "platform/command_line.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace app {

// E.g. C:\Prog\App.exe becomes c__prog_app.exe.
std::wstring InstanceGuardText(const std::wstring& programPath) {
    std::wstring text = platform::ToLower(programPath);
    for (wchar_t& c : text) {
        if (c == L':' || c == L'\\') c = L'_';
    }
    return text;
}

InstanceGuard::InstanceGuard(const std::wstring& programPath) {
    const std::wstring text = InstanceGuardText(programPath);
    // Every supported system is NT 5.0 or later: the first name is global.
    std::wstring firstName = L"Global\\" + text;
    if (firstName.size() > 260) firstName.resize(259);
    first_ = platform::NamedMutex(firstName);
    second_ = platform::NamedMutex(text + L"local");
    // Access denied on the global name is taken to mean another logon's copy holds it. The session
    // name then decides: if it is taken or cannot be created, a copy runs here; if it is free,
    // only another logon has one. Any other failure leaves the state Unknown.
    if (first_.valid()) {
        state_ = first_.alreadyExisted() ? InstanceState::RunningHere : InstanceState::First;
    } else if (first_.creationError() == ERROR_ACCESS_DENIED) {
        const bool secondTaken = second_.alreadyExisted() || !second_.valid();
        state_ = secondTaken ? InstanceState::RunningHere : InstanceState::OtherLogon;
    }
}

bool ActivateRunningCopy(const std::wstring& className, const std::wstring& windowName) {
    HWND window = FindWindowW(className.c_str(), windowName.c_str());
    // IsWindow also rejects the null that FindWindowW returns when nothing matches.
    if (!IsWindow(window)) return false;
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

void StartMonitor() {
    const std::wstring name = config::GetInstallString(config::install::kMonitorName);
    (void)platform::StartProgram(platform::JoinPath(config::Config().programFolder, name));
}

FontSmoothingScope::FontSmoothingScope() {
    // The old setting is restored only if it could be read.
    known_ = SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &saved_, 0) != FALSE;
    SystemParametersInfoW(SPI_SETFONTSMOOTHING, TRUE, nullptr, 0);
}

FontSmoothingScope::~FontSmoothingScope() {
    if (known_) SystemParametersInfoW(SPI_SETFONTSMOOTHING, saved_, nullptr, 0);
}

void TellRunningUnderOtherLogon() {
    const std::wstring path = platform::JoinPath(config::Config().programFolder, L"Res_DLL.DLL");
    platform::UniqueModule resources(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    wchar_t text[512] = {};
    // Shows nothing when the resource file or the string is missing; longer text is cut to the
    // 512-character buffer.
    if (!resources || LoadStringW(resources.get(), 11000, text, 512) <= 0) return;
    MessageBoxW(nullptr, text, config::GetWindowName().c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace app
