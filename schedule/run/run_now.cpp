/*
 * Runs one saved project's backup through the schedule library from the user-interface thread.
 * Load fills the record, falling back to the documents folder for the destination when the project
 * cannot be read. Run prepares the destination under the backup mutex, calls the library on a
 * worker thread while dispatching messages, and then either posts 100 percent or cleans up. The
 * static callbacks find the session through the block's context pointer, guard the two texts with
 * textLock_ and post progress and status messages to the main window. Hold and Cancel steer those
 * callbacks: the resume event blocks progress, and cancelled_ turns their answer into 0.
 */
#include "schedule/run/run_now.h"

#include <shlobj.h>

#include "config/configuration.h"
#include "engine/backup_job.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/worker_thread.h"
#include "project/project_document.h"

namespace schedule {
namespace {

// Questions of the library that the run page answers without showing them.
bool IsSilentQuestion(int number) {
    // Questions 120 and 121 get the answer 1 without any dialog, because OnMessage checks this
    // before calling the hook.
    return number == 120 || number == 121;
}

// The state values of the status callback; any other state carries new text.
enum StatusState { kShowStatus = 0, kHideStatus = 2 };

}  // namespace

RunNowSession::RunNowSession(const ScheduleLibrary& library, RunNowHooks hooks)
    : library_(library), hooks_(std::move(hooks)) {}

void RunNowSession::Load(const std::wstring& projectFile, const std::wstring& projectIdText) {
    projectFile_ = projectFile;
    // Clearing the record first means a failed read leaves no fields from an earlier Load.
    record_ = project::ProjectRecord{};
    if (!project::ProjectDocumentReader::Read(projectFile, record_))
        record_.destPath = platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(L"");
    record_.projectIdText = projectIdText;
}

std::wstring RunNowSession::lastText() const {
    const std::lock_guard lock(textLock_);
    return lastText_;
}

std::wstring RunNowSession::statusText() const {
    const std::lock_guard lock(textLock_);
    return statusText_;
}

void RunNowSession::Hold(bool hold) {
    if (hold) {
        // The resume event is manual-reset, so the next OnProgress blocks in its wait until
        // Hold(false) sets the event again.
        ResetEvent(resume_.get());
    } else {
        SetEvent(resume_.get());
    }
}

int RunNowSession::OnProgress(const wchar_t* text, int value, void* context) {
    auto& session = *static_cast<RunNowSession*>(context);
    WaitForSingleObject(session.resume_.get(), INFINITE);
    // Cancellation is checked after the wait, so a stop chosen while held takes effect at the
    // first callback that resumes.
    if (session.cancelled_) return 0;
    bool changed = false;
    if (text) {
        const std::lock_guard lock(session.textLock_);
        // lParam 1 tells the page that lastText changed. If the same file is reported twice, the
        // second post carries 0.
        changed = session.lastText_ != text;
        if (changed) session.lastText_ = text;
    }
    PostMessageW(session.hooks_.mainWindow, kRunProgressMessage, static_cast<WPARAM>(value), changed ? 1 : 0);
    session.lastValue_ = value;
    return 1;
}

int RunNowSession::OnWait(HANDLE handle, DWORD timeoutMs, int) {
    // The wait's outcome and the pump flag are ignored; the callback returns 1 in every case.
    WaitForSingleObject(handle, timeoutMs);
    return 1;
}

int RunNowSession::OnMessage(int number, UINT flags, void* context) {
    const auto& session = *static_cast<RunNowSession*>(context);
    // Without a showMessage hook, every question is answered 1.
    if (IsSilentQuestion(number) || !session.hooks_.showMessage) return 1;
    return session.hooks_.showMessage(number, flags);
}

int RunNowSession::OnStatus(int state, const wchar_t* text, intptr_t, intptr_t, intptr_t, intptr_t, void* context) {
    auto& session = *static_cast<RunNowSession*>(context);
    {
        const std::lock_guard lock(session.textLock_);
        if (state == kShowStatus) {
            session.statusShown_ = true;
        } else if (state == kHideStatus) {
            session.statusShown_ = false;
            session.statusText_.clear();
        } else if (text) {
            session.statusText_ = text;
        }
    }
    PostMessageW(session.hooks_.mainWindow, kRunStatusMessage, static_cast<WPARAM>(state), 0);
    // The status callback also answers 0 once cancelled.
    return session.cancelled_ ? 0 : 1;
}

bool RunNowSession::PrepareDestination() {
    // The mutex wait is bounded by kBackupMutexWaitMs. When the mutex is not owned, no check runs
    // and Run returns with started false.
    const platform::MutexLock lock(engine::BackupMutex(), engine::kBackupMutexWaitMs);
    if (!lock.owned()) return false;
    const bool usable = hooks_.checkDestination ? hooks_.checkDestination(record_.destPath)
                                                : platform::CreateFolderTree(record_.destPath);
    // The marker is made only for a non-zero destType, and a failed Create is ignored.
    if (usable && record_.destType != 0) (void)marker_.Create(record_.destPath);
    return usable;
}

// The set was not made: the marker goes, and so does a destination folder
// that this run left empty.
void RunNowSession::CleanUpAfterFailure() {
    const platform::MutexLock lock(engine::BackupMutex(), engine::kBackupMutexWaitMs);
    // Nothing is removed unless the kDeleteTmp install switch is on.
    if (!lock.owned() || !config::GetInstallSwitch(config::install::kDeleteTmp)) return;
    if (marker_.open()) (void)marker_.Delete();
    // RemoveDirectoryW removes only an empty folder, so a destination that holds files stays.
    RemoveDirectoryW(record_.destPath.c_str());
}

RunNowOutcome RunNowSession::Run() {
    RunNowOutcome outcome;
    // The default outcome here has started false, result kRunCompleted and no message.
    if (!PrepareDestination()) return outcome;
    outcome.started = true;

    RunCallbacks callbacks;
    callbacks.owner = hooks_.mainWindow;
    callbacks.progress = &OnProgress;
    callbacks.wait = &OnWait;
    callbacks.message = &OnMessage;
    callbacks.status = &OnStatus;
    callbacks.context = this;
    const std::wstring commandLine = ScheduleCommandLine({projectFile_, record_.projectIdText, record_.destPath});
    // callbacks.result is read only after the worker has finished below.
    platform::WorkerThread thread([&] { (void)library_.Run(commandLine, callbacks); });
    // Short-circuit: an unloaded library never starts the thread.
    const bool ran = library_.loaded() && thread.Start() && thread.WaitWithMessages(INFINITE);
    // A missing library runs nothing, which is no completed backup.
    outcome.result = ran ? callbacks.result : kRunNotCompleted;

    // Only kRunCompleted posts 100 percent; any other result, kRunCompletedWithFailures included,
    // goes to clean-up.
    if (outcome.result == kRunCompleted) {
        lastValue_ = 100;
        PostMessageW(hooks_.mainWindow, kRunProgressMessage, 100, 0);
    } else {
        CleanUpAfterFailure();
    }
    // A cancelled run leaves message empty.
    if (!cancelled_)
        outcome.message = outcome.result == kRunNotCompleted ? kRunNotCompletedMessage : kRunCompletedMessage;
    // The clean-up may already have deleted the marker, hence the open() check.
    if (marker_.open()) (void)marker_.Delete();
    return outcome;
}

}  // namespace schedule
