/*
 * Runs the schedule monitor. RunMonitor holds a per-session named mutex, initialises COM and
 * drives one Monitor. The Monitor owns a hidden window, a watch on the schedule file's folder, a
 * RunPlanner and a map of the run processes it launched. Each pass of the loop reads the schedule
 * when reload_ is set, starts every due run, then sleeps in MsgWaitForMultipleObjects until a
 * folder change, a message or the next due time. The change message, WM_TIMECHANGE and folder
 * changes only set reload_, so the schedule file is read only on the loop itself and never inside
 * the window procedure.
 */
#include "monitor/monitor_app.h"

#include <objbase.h>

#include <map>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "monitor/run_planner.h"
#include "platform/filetime.h"
#include "platform/folder_watch.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "project/project_document.h"
#include "schedule/run/schedule_library.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_notification.h"

namespace monitor {
namespace {

// Longest sleep between two looks at the clock, so that a changed clock or a
// resumed computer is noticed soon.
constexpr uint64_t kLongestWaitMs = 30000;
// FILETIME ticks are 100 ns, so 10000 make a millisecond; WaitTime uses this to turn a tick gap
// into a wait.
constexpr uint64_t kTicksPerMs = 10000;

SYSTEMTIME Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

// Local now on the same tick scale as RunPlanner::NextDue, so the two can be subtracted.
uint64_t NowTicks() {
    return platform::ToTicks(platform::LocalNowFileTime());
}

// When the project file was made, in local time; 0 when it cannot be asked.
uint64_t CreatedAt(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    // The creation time is stored in UTC and is turned to local time because every planner time is
    // in local ticks; any failing step gives 0, which adds no lower bound in DueRuns.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftCreationTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return 0;
    return platform::ToTicks(platform::ToFileTime(local));
}

// When the load fails, `ok` is false and the list is empty; Reload then keeps the planner's old
// entries rather than clearing them.
std::vector<WatchedEntry> ReadEntries(bool& ok) {
    std::vector<WatchedEntry> entries;
    schedule::ScheduleFile file;
    ok = file.Load();
    if (!ok) return entries;
    // Each node is paired with the creation time of its project file, so DueRuns can ignore due
    // times from before the project existed.
    for (const schedule::ScheduleNode& node : file.Enumerate()) entries.push_back({node, CreatedAt(node.projectFile)});
    return entries;
}

// Single-threaded monitor state. Create must succeed before Run is called. The window's user data
// points back at this object, so the object must outlive the window, which it does because Run
// returns only after the window is destroyed.
class Monitor {
public:
    [[nodiscard]] bool Create(HINSTANCE instance);
    void Run();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Reload();
    void StartDueRuns();
    void Start(const DueRun& run);
    [[nodiscard]] DWORD WaitTime() const;
    [[nodiscard]] bool PumpMessages();

    HWND window_ = nullptr;
    // Signals a change in the schedule file's folder; it may be invalid if Start failed, and Run
    // then waits on messages and the clock alone.
    platform::FolderWatch watch_;
    // Starts true so that the first pass of Run reads the schedule.
    bool reload_ = true;
    RunPlanner planner_;
    // The runs this monitor started that may still go on, by upper-case project file.
    std::map<std::wstring, platform::UniqueHandle> runs_;
};

// WM_NCCREATE stores the Monitor passed as the create parameter; any message that arrives before
// that finds no pointer and goes to the default procedure.
LRESULT CALLBACK Monitor::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* monitor = reinterpret_cast<Monitor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!monitor) return DefWindowProcW(window, message, wParam, lParam);
    // Exceptions must not unwind through the system's dispatch code, so any exception thrown by
    // Handle is dropped and the message is answered with 0.
    try {
        return monitor->Handle(window, message, wParam, lParam);
    } catch (...) {
        // A window procedure is a wall.
        return 0;
    }
}

LRESULT Monitor::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Both only mark the schedule for reading, because the loop works out due runs and the
        // wait again from the reloaded entries.
        case schedule::kScheduleChangedMessage:
        case WM_TIMECHANGE:
            reload_ = true;
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        // wParam is nonzero only when the session really ends; destroying the window then posts
        // WM_QUIT, which ends Run.
        case WM_ENDSESSION:
            if (wParam) DestroyWindow(window);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registers the class and creates the window with `this` as the create parameter, so WindowProc
// can bind it. A failed folder watch is ignored, leaving the change message and the clock. Returns
// false when the class or the window cannot be made.
bool Monitor::Create(HINSTANCE instance) {
    const schedule::WindowIdentity identity = schedule::MonitorWindowIdentity();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Monitor::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = identity.className.c_str();
    if (!RegisterClassExW(&windowClass)) return false;
    // A hidden top-level window (not message-only), so FindWindowW finds it
    // and the session messages reach it.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, identity.className.c_str(), identity.windowName.c_str(), WS_POPUP, 0, 0,
                              0, 0, nullptr, nullptr, instance, this);
    (void)watch_.Start(platform::FolderOf(schedule::ScheduleFilePath()));
    return window_ != nullptr;
}

void Monitor::Reload() {
    bool ok = false;
    std::vector<WatchedEntry> entries = ReadEntries(ok);
    if (ok) planner_.SetEntries(std::move(entries), Now());
}

// Starts one due run unless a process this monitor started for the same project file is still
// running, or the project's named event is set. Keys are upper-cased, so paths that differ only in
// case count as the same project.
void Monitor::Start(const DueRun& run) {
    const std::wstring key = platform::ToUpper(run.node.projectFile);
    if (const auto running = runs_.find(key); running != runs_.end()) {
        // The zero timeout only polls. Returning before MarkStarted leaves this due time unmarked,
        // so DueRuns offers it again on a later pass.
        if (WaitForSingleObject(running->second.get(), 0) == WAIT_TIMEOUT) return;  // still running: later
        runs_.erase(running);
    }
    project::ProjectRecord record;
    const bool read = project::ProjectDocumentReader::Read(run.node.projectFile, record);
    // A run of the project started elsewhere (run now): look again after it.
    if (read && !record.projectIdText.empty()) {
        // An event that cannot be opened means no such run is going on, and the launch goes ahead;
        // a set event returns without marking, so the entry is tried again later.
        const platform::NamedEvent running = platform::NamedEvent::Open(record.projectIdText);
        if (running.valid() && running.IsSet()) return;
    }
    // An unreadable project is still started: the run records why it failed.
    const std::wstring arguments =
        schedule::ScheduleCommandLine({run.node.projectFile, record.projectIdText, record.destPath});
    platform::UniqueHandle process = platform::LaunchProgram(
        platform::JoinPath(config::Config().programFolder, config::kMainProgramName), arguments);
    // The due time is marked even when the launch fails, so a program that fails to start is not
    // launched again for the same due time; only a real process is kept in runs_.
    planner_.MarkStarted(run.node.nodeId, run.dueAt);
    if (process) runs_[key] = std::move(process);
}

void Monitor::StartDueRuns() {
    for (const DueRun& run : planner_.DueRuns(Now())) Start(run);
}

// Example: with the next due 12.3 s away, the wait is 12300 + 50 = 12350 ms; with it 5 minutes
// away, or with none, the wait is the 30000 ms cap.
DWORD Monitor::WaitTime() const {
    const std::optional<uint64_t> next = planner_.NextDue(Now());
    const uint64_t now = NowTicks();
    uint64_t waitMs = kLongestWaitMs;
    // A little past the due time, so that the entry is due when the loop wakes.
    if (next && *next > now) waitMs = std::min(waitMs, (*next - now) / kTicksPerMs + 50);
    return static_cast<DWORD>(waitMs);
}

// Empties the queue and returns false at WM_QUIT so that Run ends.
bool Monitor::PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void Monitor::Run() {
    for (;;) {
        if (reload_) {
            reload_ = false;
            Reload();
        }
        StartDueRuns();
        HANDLE handles[1] = {watch_.handle()};
        // Without a valid watch the count is 0, so only messages and the timeout can wake the
        // wait.
        const DWORD count = watch_.valid() ? 1 : 0;
        const DWORD woke = MsgWaitForMultipleObjects(count, handles, FALSE, WaitTime(), QS_ALLINPUT);
        // Rearm prepares the watch for the next change, and the schedule is read on the next pass.
        if (count && woke == WAIT_OBJECT_0) {
            (void)watch_.Rearm();
            reload_ = true;
        } else if (woke == WAIT_OBJECT_0 + count && !PumpMessages()) {
            return;
        }
    }
}

}  // namespace

int RunMonitor(HINSTANCE instance) {
    const schedule::WindowIdentity identity = schedule::MonitorWindowIdentity();
    // One monitor per logon: the mutex lives in this session's namespace.
    const platform::NamedMutex single(identity.className + L"$", true);
    // A failed or already existing mutex ends this process at once with 0.
    if (!single.valid() || single.alreadyExisted()) return 0;
    // COM is uninitialised only when this call succeeded, and only after the Monitor in the inner
    // block has been destroyed.
    const HRESULT com = CoInitialize(nullptr);
    {
        Monitor monitor;
        if (monitor.Create(instance)) monitor.Run();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

}  // namespace monitor
