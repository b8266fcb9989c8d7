#pragma once
// The schedule library "uVelmora.ScheduleBackupDll.dll" as its callers see it:
// the command line it takes, the callback block it is given, and loading it.
// The library performs the backup of one saved project; the scheduled-run mode
// and the run page call it on a worker thread.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace schedule {

inline constexpr wchar_t kScheduleLibraryName[] = L"uVelmora.ScheduleBackupDll.dll";
inline constexpr char kRunScheduleExport[] = "SBE_RunSchedule";

// The switches of the library's command line (and of the scheduled-run mode's).
inline constexpr wchar_t kScheduleOnlySwitch[] = L"ScheduleOnly";
inline constexpr wchar_t kProjectIdSwitch[] = L"PrjGUID";
inline constexpr wchar_t kFolderSwitch[] = L"Folder";

// What the library leaves in the block's `result` (and the schedule entry's
// last result): anything but kRunNotCompleted means the set was made.
enum RunResult : int32_t { kRunCompleted = 0, kRunNotCompleted = 1, kRunCompletedWithFailures = 2 };

// Messages posted to the owner window by the run page's callbacks.
inline constexpr UINT kRunProgressMessage = WM_APP + 0x10;
inline constexpr UINT kRunStatusMessage = WM_APP + 0x11;

extern "C" {
// Called on the library's threads. Progress: the current file (or null) and
// the percentage; 0 stops the run, 1 goes on.
using RunProgressCallback = int (*)(const wchar_t* text, int value, void* context);
// The library's waits: 1 when `handle` was signalled (or with no pumping, always);
// with `pump` the calling thread's messages are dispatched while it waits.
using RunWaitCallback = int (*)(HANDLE handle, DWORD timeoutMs, int pump);
// A question for the user: a string number of the resource package and the
// message-box flags; the answer is a message-box result (IDOK, IDRETRY ...).
using RunMessageCallback = int (*)(int messageNumber, UINT flags, void* context);
// Status: 0 shows the status display, 2 hides it, anything else sets its text.
using RunStatusCallback = int (*)(int state, const wchar_t* text, intptr_t, intptr_t, intptr_t, intptr_t,
                                  void* context);

// Filled by the caller and passed by address. `size` is sizeof(RunCallbacks):
// the block of eight fields is wider than 32 bytes with 64-bit pointers.
struct RunCallbacks {
    uint32_t size = sizeof(RunCallbacks);
    HWND owner = nullptr;
    RunProgressCallback progress = nullptr;
    RunWaitCallback wait = nullptr;
    RunMessageCallback message = nullptr;
    RunStatusCallback status = nullptr;  // may be null
    void* context = nullptr;
    int32_t result = kRunCompleted;  // the library's result when it returns
};

// The export: runs the project the command line names and returns when done.
using RunScheduleFunction = int (*)(const wchar_t* commandLine, RunCallbacks* callbacks);
}

// The three switches as the library and the scheduled-run mode take them.
struct ScheduleArguments {
    std::wstring projectFile;  // ScheduleOnly
    std::wstring projectId;    // PrjGUID: the project's "prjID", naming its running event
    std::wstring folder;       // Folder: the project's destination
};
[[nodiscard]] ScheduleArguments ParseScheduleArguments(std::wstring_view commandLine);
// ` /ScheduleOnly:"<file>" /PrjGUID:"<id>" /Folder:"<destination>"`.
[[nodiscard]] std::wstring ScheduleCommandLine(const ScheduleArguments& arguments);

// The `ScheduleOnly` file when the command line names one; what decides the
// scheduled-run mode. A file that cannot be read still runs the mode, which
// records the failure for the file's schedule entries: a scheduled start never
// shows the main window to a screen nobody may be watching.
[[nodiscard]] std::optional<std::wstring> ScheduledProjectFile(std::wstring_view commandLine);

// The library loaded from a path (normally the program folder's copy).
class ScheduleLibrary {
public:
    // The program folder's library.
    [[nodiscard]] static std::wstring DefaultPath();
    explicit ScheduleLibrary(const std::wstring& path = DefaultPath());

    // The library and its export were found.
    [[nodiscard]] bool loaded() const { return run_ != nullptr; }
    // Calls the export; false (nothing run) when it is missing.
    bool Run(const std::wstring& commandLine, RunCallbacks& callbacks) const;

private:
    platform::UniqueModule module_;
    RunScheduleFunction run_ = nullptr;
};

}  // namespace schedule
