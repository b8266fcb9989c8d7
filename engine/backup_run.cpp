#include "engine/backup_run.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/destinations.h"
#include "engine/drives/drive_identity.h"
#include "engine/incremental.h"
#include "engine/report.h"
#include "engine/restore_media.h"
#include "platform/filetime.h"
#include "platform/path.h"

namespace engine {
namespace {

constexpr int kMaxSetNumber = 10000;

// The files of the selection in run order, with the bytes before each, so an
// event of the run turns into files and bytes done.
class RunProgress {
public:
    RunProgress(const selection::ScanResult& files, const BackupCallbacks& callbacks) : callbacks_(callbacks) {
        bytesBefore_.push_back(0);
        for (const selection::ScannedFolder& folder : files.folders) {
            for (const selection::ScannedFile& file : folder.files) {
                files_.push_back(&file);
                bytesBefore_.push_back(bytesBefore_.back() + file.size);
            }
        }
    }

    static int16_t OnJobEvent(BackupEvent event, intptr_t argument, void* userData) {
        auto& self = *static_cast<RunProgress*>(userData);
        switch (event) {
            case BackupEvent::Begin:
                return self.Tell(nullptr, 0, 0, 0);
            case BackupEvent::Progress: {
                const auto* info = reinterpret_cast<const ProgressInfo*>(argument);
                return self.Tell(self.FileAt(info->filesDone), std::max(info->filesDone, 0), info->fileBytesDone,
                                 info->percent);
            }
            case BackupEvent::End:
                return self.Tell(nullptr, static_cast<int32_t>(self.files_.size()), 0, 100);
            case BackupEvent::Error:
                return 0;  // counted in the summary
        }
        return 0;
    }

private:
    const std::wstring* FileAt(int32_t index) const {
        if (files_.empty()) return nullptr;
        return &files_[std::min(static_cast<size_t>(std::max(index, 0)), files_.size() - 1)]->path;
    }

    int16_t Tell(const std::wstring* file, int32_t filesDone, uint64_t fileBytesDone, int32_t percent) const {
        if (!callbacks_.progress) return 0;
        BackupProgress progress;
        progress.currentFile = file;
        progress.filesTotal = static_cast<uint32_t>(files_.size());
        progress.filesDone = std::min(static_cast<uint32_t>(filesDone), progress.filesTotal);
        progress.bytesTotal = bytesBefore_.back();
        progress.bytesDone = std::min(bytesBefore_[progress.filesDone] + fileBytesDone, progress.bytesTotal);
        progress.percent = std::clamp(percent, 0, 100);
        return callbacks_.progress(progress) ? 0 : kStopRun;
    }

    const BackupCallbacks& callbacks_;
    std::vector<const selection::ScannedFile*> files_;
    std::vector<uint64_t> bytesBefore_;
};

// The destination folder exists and takes files; the caller may retry.
bool PrepareDestination(const std::wstring& destination, const BackupCallbacks& callbacks) {
    for (;;) {
        if (!destination.empty() && platform::CreateFolderTree(destination) && !IsNotWritable(destination))
            return true;
        if (!callbacks.retryDestination || !callbacks.retryDestination()) return false;
    }
}

BackupOutcome NotCompleted(BackupOutcome outcome, BackupProblem problem) {
    outcome.problem = problem;
    outcome.summary.finishedAt = platform::LocalNowFileTime();
    return outcome;
}

// The catalogue's drive table asks after every drive, which takes a while;
// it is read beside the run and waited for when the catalogue is stored.
class DriveTableReader {
public:
    DriveTableReader() : thread_([this] { table_ = BuildDriveTable(); }) { started_ = thread_.Start(); }

    DriveTable Take() {
        if (!started_ || !thread_.Join()) return BuildDriveTable();
        return table_;
    }

private:
    DriveTable table_;
    platform::WorkerThread thread_;
    bool started_ = false;
};

// The set's entry in the catalogues: in the set and in "MyBackup".
void StoreCatalogue(const BackupRequest& request, const DriveTable& drives, BackupOutcome& outcome) {
    BackupSetRecord& set = outcome.catalogue;
    set.projectName = outcome.summary.setName;
    set.saveTo = outcome.summary.destination;
    set.comment = request.comment;
    set.backupTime = static_cast<int64_t>(platform::ToTicks(outcome.summary.finishedAt));
    set.totalSize = static_cast<int64_t>(outcome.totalSize);
    set.totalFileNum = outcome.summary.filesCopied;
    set.backupType = request.backupType;
    set.backupProject = request.backupProject;
    set.driveTable = drives.entries;
    outcome.catalogueStored = StoreCatalogueOfSet(set);
}

// The selection's bytes without those of the files that failed.
uint64_t BytesSaved(const selection::ScanResult& files, const BackupSummary& summary) {
    std::unordered_set<std::wstring> failed;
    for (const FailedFile& file : summary.failedFiles) failed.insert(file.path);
    uint64_t bytes = 0;
    for (const selection::ScannedFolder& folder : files.folders)
        for (const selection::ScannedFile& file : folder.files)
            if (!failed.count(file.path)) bytes += file.size;
    return bytes;
}

// Room for the set's manifest: a line per file of the selection.
uint64_t ManifestBytes(const selection::ScanResult& files, size_t unchanged) {
    constexpr uint64_t kLineBytes = 140;  // the fields beside the path
    uint64_t bytes = kLineBytes * unchanged;
    for (const selection::ScannedFolder& folder : files.folders)
        for (const selection::ScannedFile& file : folder.files) bytes += kLineBytes + 3 * file.path.size();
    return bytes;
}

bool IsNameCharacterAllowed(wchar_t c) {
    return c >= 32 && !wcschr(L"\\/:*?\"<>|", c);
}

// The set name as a folder name: characters a file name cannot hold become
// "_", trailing dots and blanks go.
std::wstring CleanSetName(const std::wstring& name) {
    std::wstring cleanName;
    for (wchar_t c : name) cleanName += IsNameCharacterAllowed(c) ? c : L'_';
    while (!cleanName.empty() && (cleanName.back() == L'.' || cleanName.back() == L' ')) cleanName.pop_back();
    return cleanName.empty() ? L"_" : cleanName;
}

}  // namespace

std::optional<std::wstring> FreeSetFolder(const std::wstring& destination, const std::wstring& name) {
    const std::wstring cleanName = CleanSetName(name);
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

BackupOutcome RunBackup(const BackupRequest& request, const BackupCallbacks& callbacks) {
    BackupOutcome outcome;
    const std::wstring destination = platform::WithoutTrailingBackslash(request.destination);
    outcome.summary.setName = request.setName;
    outcome.summary.destination = destination;
    outcome.summary.startedAt = platform::LocalNowFileTime();
    if (!request.files) return NotCompleted(std::move(outcome), BackupProblem::CannotStart);
    outcome.totalSize = request.files->ByteCount();

    if (!PrepareDestination(destination, callbacks))
        return NotCompleted(std::move(outcome), BackupProblem::DestinationUnavailable);
    const std::optional<std::wstring> setFolder = FreeSetFolder(destination, request.setName);
    if (!setFolder) return NotCompleted(std::move(outcome), BackupProblem::DestinationUnavailable);
    const std::wstring requested = platform::JoinPath(destination, CleanSetName(request.setName));
    if (*setFolder != requested && callbacks.acceptNumberedName &&
        !callbacks.acceptNumberedName(requested, *setFolder))
        return NotCompleted(std::move(outcome), BackupProblem::NameDeclined);

    // The catalogue's drive table, read once the destination is in place (it
    // may be a drive the user was just asked to insert): the set is found
    // again by its drive's identity.
    DriveTableReader drives;
    // An incremental run compares with the newest set of its series.
    IncrementalPlan plan;
    if (request.files->incremental)
        plan = PlanIncremental(*request.files, FindPreviousSet(destination, CleanSetName(request.setName)));
    const selection::ScanResult& files = plan.files ? *plan.files : *request.files;
    outcome.totalSize = files.ByteCount();
    // The set needs room for its own files, the manifest and the catalogue too.
    const uint64_t finishing = FinishingBytes(request.categorySource) + ManifestBytes(files, plan.unchanged.size());
    if (!EnoughFreeSpace(destination, outcome.totalSize + finishing)) {
        if (callbacks.notEnoughSpace) callbacks.notEnoughSpace();
        return NotCompleted(std::move(outcome), BackupProblem::NotEnoughSpace);
    }

    if (callbacks.copying) callbacks.copying(*setFolder);
    BackupJob job(&files, *setFolder, request.comment.substr(0, kNoteCapacity - 1), outcome.totalSize);
    job.SetIncrementalPlan(plan.rule, std::move(plan.unchanged), plan.archiveClearingWorks);
    RunProgress progress(files, callbacks);
    job.SetProgress(&RunProgress::OnJobEvent, &progress);
    if (!request.categorySource.empty()) job.SetCategorySource(request.categorySource);
    // The catalogue is part of finishing the set: it is stored before the
    // archive marks are cleared, and a set without it is not complete.
    job.SetCatalogueStep([&] {
        StoreCatalogue(request, drives.Take(), outcome);
        return outcome.catalogueStored;
    });
    int16_t code = kJobRefused;
    platform::WorkerThread run([&] { code = job.Run(&outcome.summary); });
    if (!run.Start()) return NotCompleted(std::move(outcome), BackupProblem::CannotStart);
    if (callbacks.waitForRun) callbacks.waitForRun(run);
    (void)run.Join();
    if (code == kJobRefused) return NotCompleted(std::move(outcome), BackupProblem::CannotStart);
    if (code == kSetNotFinished) return NotCompleted(std::move(outcome), BackupProblem::SetNotFinished);
    if (code != 0) return NotCompleted(std::move(outcome), BackupProblem::Stopped);

    outcome.setFolder = *setFolder;
    outcome.bytesSaved = BytesSaved(files, outcome.summary);
    outcome.reportPath = WriteBackupReport(outcome.summary, request.openReport);
    return outcome;
}

}  // namespace engine
