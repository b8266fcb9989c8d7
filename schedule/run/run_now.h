#pragma once
// Backing up a saved project at once from the run page, apart from the page's
// windows: the page constructs a session with its loaded schedule library and
// its hooks, loads the project of the selected history row, and calls Run on
// the user-interface thread; the library runs on a worker thread while Run
// dispatches messages. The library's callbacks post kRunProgressMessage and
// kRunStatusMessage to the main window, where the page reads the session's
// last text, value and status.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/destination_marker.h"
#include "platform/handle.h"
#include "project/project_record.h"
#include "schedule/run/schedule_library.h"

namespace schedule {

// What the page shows after a run that was not cancelled.
inline constexpr int kRunNotCompletedMessage = 43;
inline constexpr int kRunCompletedMessage = 65;
inline constexpr UINT kRunResultMessageFlags = 0x3041;

struct RunNowHooks {
    HWND mainWindow = nullptr;  // receives the progress and status messages
    // Shows the message dialog with a string number and flags over the main
    // window and returns the answer. Called on the library's threads.
    std::function<int(int number, UINT flags)> showMessage;
    // The page's destination check (make the folder, refuse with a message
    // when it cannot be used); true to go on. Without one, the folder is made.
    std::function<bool(const std::wstring& destination)> checkDestination;
};

struct RunNowOutcome {
    bool started = false;  // false: the backup mutex was busy or the destination check failed
    int32_t result = kRunCompleted;
    std::optional<int> message;  // kRunNotCompletedMessage or kRunCompletedMessage, unless cancelled
};

class RunNowSession {
public:
    RunNowSession(const ScheduleLibrary& library, RunNowHooks hooks);
    RunNowSession(const RunNowSession&) = delete;
    RunNowSession& operator=(const RunNowSession&) = delete;

    // Reads the project of the history row; when it cannot be read, the
    // destination becomes the user's documents folder. COM must be initialised.
    void Load(const std::wstring& projectFile, const std::wstring& projectIdText);
    [[nodiscard]] const project::ProjectRecord& record() const { return record_; }

    // User-interface thread: prepares the destination under the backup mutex,
    // calls the library on a worker thread while dispatching messages, and
    // cleans up after a run that did not complete.
    [[nodiscard]] RunNowOutcome Run();

    // Any thread: the user pressed stop; the next callback says stop.
    void Cancel() { cancelled_ = true; }
    // Any thread: while held (the user is asked whether to stop), the
    // library's next progress callback waits, so the run neither finishes
    // nor copies on behind the question.
    void Hold(bool hold);
    [[nodiscard]] bool cancelled() const { return cancelled_; }

    // Read by the page when the messages arrive.
    [[nodiscard]] int lastValue() const { return lastValue_; }
    [[nodiscard]] std::wstring lastText() const;
    [[nodiscard]] std::wstring statusText() const;
    [[nodiscard]] bool statusShown() const { return statusShown_; }

private:
    static int OnProgress(const wchar_t* text, int value, void* context);
    static int OnWait(HANDLE handle, DWORD timeoutMs, int pump);
    static int OnMessage(int number, UINT flags, void* context);
    static int OnStatus(int state, const wchar_t* text, intptr_t, intptr_t, intptr_t, intptr_t, void* context);
    [[nodiscard]] bool PrepareDestination();
    void CleanUpAfterFailure();

    const ScheduleLibrary& library_;
    const RunNowHooks hooks_;
    std::wstring projectFile_;
    project::ProjectRecord record_;
    engine::DestinationMarker marker_;
    std::atomic<bool> cancelled_{false};
    platform::UniqueHandle resume_{CreateEventW(nullptr, TRUE, TRUE, nullptr)};  // set unless held
    std::atomic<int> lastValue_{0};
    std::atomic<bool> statusShown_{false};
    mutable std::mutex textLock_;
    std::wstring lastText_;
    std::wstring statusText_;
};

}  // namespace schedule
