#include "schedulelib/scheduled_backup.h"

#include <atomic>
#include <vector>

#include "config/package_strings.h"
#include "engine/catalogue/catalogue.h"
#include "engine/destinations.h"
#include "engine/drives/drive_identity.h"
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
constexpr int kMaxSetNumber = 10000;
constexpr wchar_t kIndent[] = L"   ";
enum StatusState { kShowStatus = 0, kStatusText = 1, kHideStatus = 2 };

// The caller's callbacks as the run uses them; remembers a stop once asked.
class Caller {
public:
    explicit Caller(const schedule::RunCallbacks& callbacks) : callbacks_(callbacks) {}

    // Tells the progress; false once the caller said stop.
    bool GoOn(const wchar_t* text, int value) {
        if (stop_) return false;
        if (callbacks_.progress && callbacks_.progress(text, value, callbacks_.context) == 0) stop_ = true;
        return !stop_;
    }
    // The caller's status display, when it has one: shown, a text, hidden.
    void Status(int state, const std::wstring& text = {}) const {
        if (callbacks_.status) callbacks_.status(state, text.c_str(), 0, 0, 0, 0, callbacks_.context);
    }
    [[nodiscard]] int Ask(int number, UINT flags) const {
        return callbacks_.message ? callbacks_.message(number, flags, callbacks_.context) : IDCANCEL;
    }
    // Waits for the backup thread through the caller's wait, pumping its messages.
    void WaitFor(platform::WorkerThread& thread) const {
        if (!callbacks_.wait || !callbacks_.wait(thread.handle(), INFINITE, 1)) (void)thread.Join();
    }
    [[nodiscard]] const std::atomic<bool>* stop() const { return &stop_; }

private:
    const schedule::RunCallbacks& callbacks_;
    std::atomic<bool> stop_{false};
};

// The engine's run events turned into the caller's progress: the file being
// saved and the percentage.
struct JobProgress {
    Caller* caller;
    std::vector<const std::wstring*> files;

    const wchar_t* FileAt(int32_t index) const {
        if (files.empty()) return nullptr;
        return files[std::min(static_cast<size_t>(std::max(index, 0)), files.size() - 1)]->c_str();
    }
};

int16_t OnJobEvent(engine::BackupEvent event, intptr_t argument, void* userData) {
    auto& progress = *static_cast<JobProgress*>(userData);
    switch (event) {
        case engine::BackupEvent::Begin:
            return progress.caller->GoOn(nullptr, 0) ? 0 : engine::kStopRun;
        case engine::BackupEvent::Progress: {
            const auto* info = reinterpret_cast<const engine::ProgressInfo*>(argument);
            return progress.caller->GoOn(progress.FileAt(info->filesDone), info->percent) ? 0 : engine::kStopRun;
        }
        case engine::BackupEvent::End:
            return progress.caller->GoOn(nullptr, 100) ? 0 : engine::kStopRun;
        case engine::BackupEvent::Error:
            return 0;  // counted in the summary
    }
    return 0;
}

std::vector<const std::wstring*> FilePaths(const selection::ScanResult& files) {
    std::vector<const std::wstring*> paths;
    for (const selection::ScannedFolder& folder : files.folders)
        for (const selection::ScannedFile& file : folder.files) paths.push_back(&file.path);
    return paths;
}

// The destination folder exists and takes files; the caller may retry.
bool PrepareDestination(const std::wstring& destination, const Caller& caller) {
    for (;;) {
        if (!destination.empty() && platform::CreateFolderTree(destination) && !engine::IsNotWritable(destination))
            return true;
        if (caller.Ask(kDestinationQuestion, kDestinationQuestionFlags) != IDRETRY) return false;
    }
}

// The set's entry in the catalogues, as the backup page makes it.
void StoreCatalogue(const project::ProjectRecord& record, const engine::BackupSummary& summary, uint64_t totalSize) {
    engine::BackupSetRecord set;
    set.projectName = summary.setName;
    set.saveTo = summary.destination;
    set.comment = record.comment;
    set.backupTime = static_cast<int64_t>(platform::ToTicks(summary.finishedAt));
    set.totalSize = static_cast<int64_t>(totalSize);
    set.totalFileNum = summary.filesCopied;
    set.backupType = record.backupType;
    set.backupProject = record.projectKind;
    set.driveTable = engine::BuildDriveTable().entries;
    (void)engine::StoreCatalogueOfSet(set);
}

RunOutcome NotCompleted(RunOutcome outcome, RunProblem problem) {
    outcome.problem = problem;
    outcome.result = schedule::kRunNotCompleted;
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
    if (!PrepareDestination(destination, caller))
        return NotCompleted(std::move(outcome), RunProblem::DestinationUnavailable);
    const std::optional<std::wstring> setFolder = FreeSetFolder(destination, record.projectName);
    if (!setFolder) return NotCompleted(std::move(outcome), RunProblem::DestinationUnavailable);
    const uint64_t totalSize = files.ByteCount();
    if (!engine::EnoughFreeSpace(destination, totalSize)) {
        (void)caller.Ask(kNotEnoughSpaceText, kNotEnoughSpaceFlags);
        return NotCompleted(std::move(outcome), RunProblem::NotEnoughSpace);
    }

    caller.Status(kStatusText, *setFolder);  // where the set is being made
    engine::BackupJob job(&files, *setFolder, record.comment.substr(0, engine::kNoteCapacity - 1), totalSize);
    JobProgress progress{&caller, FilePaths(files)};
    job.SetProgress(&OnJobEvent, &progress);
    if (record.projectKind != project::kTreeProject) job.SetCategorySource(record.categoryFile);
    const int16_t code = job.Run(&outcome.summary);
    if (code == engine::kJobRefused) return NotCompleted(std::move(outcome), RunProblem::CannotStart);
    if (code != 0) return NotCompleted(std::move(outcome), RunProblem::Stopped);

    const bool someFailed = outcome.summary.filesFailed > 0 || !outcome.summary.skippedEntries.empty();
    outcome.result = someFailed ? schedule::kRunCompletedWithFailures : schedule::kRunCompleted;
    outcome.setFolder = *setFolder;
    (void)engine::WriteBackupReport(outcome.summary, false);  // nobody is at the screen to read it now
    StoreCatalogue(record, outcome.summary, totalSize);
    return outcome;
}

bool IsNameCharacterAllowed(wchar_t c) {
    return c >= 32 && !wcschr(L"\\/:*?\"<>|", c);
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
        if (event_.valid()) event_.Reset();
    }

private:
    platform::NamedEvent event_;
};

}  // namespace

std::optional<std::wstring> FreeSetFolder(const std::wstring& destination, const std::wstring& name) {
    std::wstring cleanName;
    for (wchar_t c : name) cleanName += IsNameCharacterAllowed(c) ? c : L'_';
    while (!cleanName.empty() && (cleanName.back() == L'.' || cleanName.back() == L' ')) cleanName.pop_back();
    if (cleanName.empty()) cleanName = L"_";
    const auto taken = [](const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    const std::wstring plain = platform::JoinPath(destination, cleanName);
    if (!taken(plain)) return plain;
    for (int number = 0; number <= kMaxSetNumber; ++number) {
        const std::wstring numbered = plain + std::to_wstring(number);
        if (!taken(numbered)) return numbered;
    }
    return std::nullopt;
}

RunOutcome PerformScheduledBackup(const schedule::ScheduleArguments& arguments,
                                  const schedule::RunCallbacks& callbacks) {
    Caller caller(callbacks);
    RunOutcome outcome;
    caller.Status(kShowStatus);
    platform::WorkerThread thread([&] {
        project::ProjectRecord record;
        if (arguments.projectFile.empty() || !project::ProjectDocumentReader::Read(arguments.projectFile, record)) {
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
    caller.Status(kHideStatus);
    return outcome;
}

std::wstring RunReportText(const RunOutcome& outcome) {
    const auto text = [](int number) { return config::LoadPackageString(number); };
    std::wstring report = engine::BackupReportText(outcome.summary, text);
    report += kIndent + text(kResultLabel) + kIndent + text(ResultWord(outcome.result)) + L"\r\n";
    if (const int reason = ReasonText(outcome.problem)) report += kIndent + text(reason) + L"\r\n";
    return report;
}

int32_t RunScheduledProject(const std::wstring& commandLine, schedule::RunCallbacks& callbacks) {
    const schedule::ScheduleArguments arguments = schedule::ParseScheduleArguments(commandLine);
    SYSTEMTIME startedAt{};
    GetLocalTime(&startedAt);
    std::wstring runningName = arguments.projectId;
    if (runningName.empty()) {
        project::ProjectRecord record;
        if (project::ProjectDocumentReader::Read(arguments.projectFile, record)) runningName = record.projectIdText;
    }
    const RunningSignal running(runningName);
    const RunOutcome outcome = PerformScheduledBackup(arguments, callbacks);
    // The report is in place before the entry changes, so a list that
    // refreshes on the change finds it.
    const std::wstring report = RunReportText(outcome);
    for (const std::wstring& nodeId : schedule::EntriesOfProject(arguments.projectFile))
        (void)platform::WriteUtf16FileAtomically(schedule::RunReportPath(nodeId), report);
    (void)schedule::RecordRunResult(arguments.projectFile, startedAt, outcome.result);
    callbacks.result = outcome.result;
    return outcome.result;
}

}  // namespace schedulelib
