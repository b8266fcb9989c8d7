/*
 * Runs one saved project's backup for the schedule library and records the result.
 * RunScheduledProject parses the command line and signals the project's running event. It then
 * calls PerformScheduledBackup, which reads the project and runs Perform on a worker thread while
 * the caller's wait callback blocks. Perform builds the file list and hands it to
 * engine::RunBackup. The outcome becomes a report text, written once per schedule entry of the
 * project, before the run's result is recorded in those entries. A Caller shared by both threads
 * holds the callbacks and a stop flag that stays set once the progress callback says stop.
 */
#include "schedulelib/scheduled_backup.h"

#include <atomic>
#include <vector>

#include "config/package_strings.h"
#include "engine/backup_run.h"
#include "engine/report.h"
#include "platform/atomic_file.h"
#include "platform/filetime.h"
#include "platform/named_objects.h"
#include "platform/path.h"
#include "platform/worker_thread.h"
#include "project/project_document.h"
#include "schedule/run/run_record.h"
#include "schedulelib/file_list.h"

namespace schedulelib {
namespace {

// Numbered texts of the resource package.
enum Text : int {
    kNotFinishedText = 43,  // the destination was not available
    kNotEnoughSpaceText = 61,
    kDestinationQuestion = 120,  // "The destination is not available. Do you want to try again?"
    kSuccessfulWord = 140,
    kNotCompletedWord = 141,
    kFailedWord = 142,
    kProjectUnreadableText = 740,
    kSelectionUnreadableText = 741,
    kCannotStartText = 742,
    kStoppedText = 743,
    kResultLabel = 744,
};
// The style of the backup page's free-space message.
constexpr UINT kNotEnoughSpaceFlags = 12353;
constexpr UINT kDestinationQuestionFlags = MB_RETRYCANCEL | MB_ICONWARNING;
constexpr wchar_t kIndent[] = L"   ";
enum StatusState { kShowStatus = 0, kStatusText = 1, kHideStatus = 2 };

// The caller's callbacks as the run uses them; remembers a stop once asked.
class Caller {
public:
    explicit Caller(const schedule::RunCallbacks& callbacks) : callbacks_(callbacks) {}

    // Tells the progress; false once the caller said stop.
    bool GoOn(const wchar_t* text, int value) {
        // Once stopped, the caller's progress is not called again, so the file list walk and the
        // engine's copy both see the same stop.
        if (stop_) return false;
        // A zero return from the caller's progress means stop; a missing progress callback never
        // stops the run.
        if (callbacks_.progress && callbacks_.progress(text, value, callbacks_.context) == 0) stop_ = true;
        return !stop_;
    }
    // The caller's status display, when it has one: shown, a text, hidden.
    void Status(int state, const std::wstring& text = {}) const {
        if (callbacks_.status) callbacks_.status(state, text.c_str(), 0, 0, 0, 0, callbacks_.context);
    }
    [[nodiscard]] int Ask(int number, UINT flags) const {
        // Without a message callback every question counts as cancelled, so a destination question
        // is never retried.
        return callbacks_.message ? callbacks_.message(number, flags, callbacks_.context) : IDCANCEL;
    }
    // Waits for the backup thread through the caller's wait, pumping its messages.
    void WaitFor(platform::WorkerThread& thread) const {
        // With no wait callback, or one that returns zero, the thread is joined directly, so the
        // outcome is not read while the backup thread may still write it.
        if (!callbacks_.wait || !callbacks_.wait(thread.handle(), INFINITE, 1)) (void)thread.Join();
    }
    [[nodiscard]] const std::atomic<bool>* stop() const { return &stop_; }

private:
    const schedule::RunCallbacks& callbacks_;
    // Atomic because GoOn sets it while the file list walk reads it through stop().
    std::atomic<bool> stop_{false};
};

// The project's file list as the road's request: the set named after the
// project, the catalogue recording the project's type and kind.
engine::BackupRequest RequestFor(const selection::ScanResult& files, const std::wstring& destination,
                                 const project::ProjectRecord& record) {
    engine::BackupRequest request;
    request.files = &files;
    request.destination = destination;
    request.setName = record.projectName;
    request.comment = record.comment;
    if (record.projectKind != project::kTreeProject) request.categorySource = record.categoryFile;
    request.backupType = record.backupType;
    request.backupProject = record.projectKind;
    request.openReport = false;  // nobody is at the screen to read it now
    return request;
}

// The caller's callbacks as the road asks them: questions through the message
// callback (only IDRETRY retries), the progress with the file being saved.
engine::BackupCallbacks RoadCallbacks(Caller& caller) {
    engine::BackupCallbacks callbacks;
    // Only IDRETRY retries; any other answer, including the IDCANCEL of a missing callback, gives
    // up on the destination.
    callbacks.retryDestination = [&caller] {
        return caller.Ask(kDestinationQuestion, kDestinationQuestionFlags) == IDRETRY;
    };
    callbacks.notEnoughSpace = [&caller] { (void)caller.Ask(kNotEnoughSpaceText, kNotEnoughSpaceFlags); };
    callbacks.copying = [&caller](const std::wstring& setFolder) { caller.Status(kStatusText, setFolder); };
    callbacks.progress = [&caller](const engine::BackupProgress& progress) {
        // The engine's progress returns GoOn's answer, so a caller's stop ends the copy as well as
        // the walk.
        return caller.GoOn(progress.currentFile ? progress.currentFile->c_str() : nullptr, progress.percent);
    };
    return callbacks;
}

RunProblem ProblemOf(engine::BackupProblem problem) {
    switch (problem) {
        case engine::BackupProblem::None:
            return RunProblem::None;
        case engine::BackupProblem::DestinationUnavailable:
        // A declined set name is reported the same way as an unavailable destination.
        case engine::BackupProblem::NameDeclined:
            return RunProblem::DestinationUnavailable;
        case engine::BackupProblem::NotEnoughSpace:
            return RunProblem::NotEnoughSpace;
        case engine::BackupProblem::CannotStart:
            return RunProblem::CannotStart;
        case engine::BackupProblem::Stopped:
            return RunProblem::Stopped;
    }
    return RunProblem::CannotStart;
}

RunOutcome NotCompleted(RunOutcome outcome, RunProblem problem) {
    outcome.problem = problem;
    outcome.result = schedule::kRunNotCompleted;
    // The finish time is stamped here because on these paths no engine summary exists to carry it.
    outcome.summary.finishedAt = platform::LocalNowFileTime();
    return outcome;
}

// Everything of the run after the project was read; on the backup thread.
RunOutcome Perform(const schedule::ScheduleArguments& arguments, const project::ProjectRecord& record, Caller& caller) {
    RunOutcome outcome;
    const std::wstring destination =
        platform::WithoutTrailingBackslash(arguments.folder.empty() ? record.destPath : arguments.folder);
    outcome.summary.setName = record.projectName;
    outcome.summary.destination = destination;
    outcome.summary.startedAt = platform::LocalNowFileTime();

    selection::ScanResult files;
    // The walk's progress is reported with a value of 0 and its answer is ignored here; a stop
    // still sticks in the Caller and reaches the walk through caller.stop().
    switch (BuildProjectFileList(
        arguments.projectFile, record, [&](const std::wstring& folder) { (void)caller.GoOn(folder.c_str(), 0); },
        caller.stop(), files)) {
        case FileListError::None:
            break;
        case FileListError::ProjectUnreadable:
            return NotCompleted(std::move(outcome), RunProblem::ProjectUnreadable);
        case FileListError::SelectionUnreadable:
            return NotCompleted(std::move(outcome), RunProblem::SelectionUnreadable);
        case FileListError::Stopped:
            return NotCompleted(std::move(outcome), RunProblem::Stopped);
    }
    engine::BackupOutcome road = engine::RunBackup(RequestFor(files, destination, record), RoadCallbacks(caller));
    // Once the engine ran, the report shows its summary, replacing the name, destination and start
    // time set above.
    outcome.summary = std::move(road.summary);
    outcome.problem = ProblemOf(road.problem);
    // An uncompleted engine run leaves setFolder empty and keeps the mapped problem for the
    // report's reason line.
    if (!road.completed()) {
        outcome.result = schedule::kRunNotCompleted;
        return outcome;
    }
    // A completed run with some files not saved reports kRunCompletedWithFailures, which
    // ResultWord shows as kFailedWord.
    outcome.result = road.someNotSaved() ? schedule::kRunCompletedWithFailures : schedule::kRunCompleted;
    outcome.setFolder = std::move(road.setFolder);
    return outcome;
}

int ReasonText(RunProblem problem) {
    switch (problem) {
        case RunProblem::None:
            return 0;
        case RunProblem::ProjectUnreadable:
            return kProjectUnreadableText;
        case RunProblem::SelectionUnreadable:
            return kSelectionUnreadableText;
        case RunProblem::DestinationUnavailable:
            return kNotFinishedText;
        case RunProblem::NotEnoughSpace:
            return kNotEnoughSpaceText;
        case RunProblem::CannotStart:
            return kCannotStartText;
        case RunProblem::Stopped:
            return kStoppedText;
    }
    return 0;
}

int ResultWord(int32_t result) {
    if (result == schedule::kRunCompleted) return kSuccessfulWord;
    // Any result other than completed and not completed, such as completed with failures, shows
    // the failed word.
    return result == schedule::kRunNotCompleted ? kNotCompletedWord : kFailedWord;
}

// Keeps the project's running event signalled for its lifetime.
class RunningSignal {
public:
    explicit RunningSignal(const std::wstring& name) {
        if (name.empty()) return;
        event_ = platform::NamedEvent::Create(name, true);
        if (event_.valid()) event_.Set();
    }
    ~RunningSignal() {
        // The event is reset in the destructor, so it is clear again after the run even if the run
        // throws.
        if (event_.valid()) event_.Reset();
    }

private:
    platform::NamedEvent event_;
};

}  // namespace

RunOutcome PerformScheduledBackup(const schedule::ScheduleArguments& arguments,
                                  const schedule::RunCallbacks& callbacks) {
    Caller caller(callbacks);
    RunOutcome outcome;
    caller.Status(kShowStatus);
    // The thread writes `outcome` and reads `arguments` by reference; both live in this frame,
    // which waits for the thread before returning.
    platform::WorkerThread thread([&] {
        project::ProjectRecord record;
        if (arguments.projectFile.empty() || !project::ProjectDocumentReader::Read(arguments.projectFile, record)) {
            // A project that cannot be read still gets a report, with the command line's folder
            // and a start time.
            outcome.summary.destination = arguments.folder;
            outcome.summary.startedAt = platform::LocalNowFileTime();
            outcome = NotCompleted(std::move(outcome), RunProblem::ProjectUnreadable);
            return;
        }
        outcome = Perform(arguments, record, caller);
    });
    if (thread.Start()) {
        caller.WaitFor(thread);
    } else {
        outcome = NotCompleted(std::move(outcome), RunProblem::CannotStart);
    }
    // Shown before the thread starts and hidden after it ends, so a caller sees the states 0, then
    // 1 while set folders are copied, then 2.
    caller.Status(kHideStatus);
    return outcome;
}

std::wstring RunReportText(const RunOutcome& outcome) {
    const auto text = [](int number) { return config::LoadPackageString(number); };
    std::wstring report = engine::BackupReportText(outcome.summary, text);
    report += kIndent + text(kResultLabel) + kIndent + text(ResultWord(outcome.result)) + L"\r\n";
    // For example, a Stopped outcome adds a line with text 743; the None problem maps to 0 and
    // adds no line.
    if (const int reason = ReasonText(outcome.problem)) report += kIndent + text(reason) + L"\r\n";
    return report;
}

int32_t RunScheduledProject(const std::wstring& commandLine, schedule::RunCallbacks& callbacks) {
    const schedule::ScheduleArguments arguments = schedule::ParseScheduleArguments(commandLine);
    // Taken before the backup, so the entries record when the run began.
    SYSTEMTIME startedAt{};
    GetLocalTime(&startedAt);
    std::wstring runningName = arguments.projectId;
    // Without an id on the command line, the event is named after the project file's id text; if
    // the file cannot be read either, no event is made.
    if (runningName.empty()) {
        project::ProjectRecord record;
        if (project::ProjectDocumentReader::Read(arguments.projectFile, record)) runningName = record.projectIdText;
    }
    const RunningSignal running(runningName);
    const RunOutcome outcome = PerformScheduledBackup(arguments, callbacks);
    // The report is in place before the entry changes, so a list that
    // refreshes on the change finds it.
    const std::wstring report = RunReportText(outcome);
    // Each schedule entry of the project gets its own copy of the report, named by its node id.
    for (const std::wstring& nodeId : schedule::EntriesOfProject(arguments.projectFile))
        (void)platform::WriteUtf16FileAtomically(schedule::RunReportPath(nodeId), report);
    (void)schedule::RecordRunResult(arguments.projectFile, startedAt, outcome.result);
    // Also left in the caller's block, which SBE_RunSchedule returns from.
    callbacks.result = outcome.result;
    return outcome.result;
}

}  // namespace schedulelib
