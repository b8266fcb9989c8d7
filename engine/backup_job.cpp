#include "engine/backup_job.h"

#include <algorithm>
#include <optional>

#include "engine/catalogue/set_layout.h"
#include "engine/destinations.h"
#include "engine/restore_media.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "platform/text.h"

namespace engine {

namespace {

constexpr uint64_t kLargeFileSize = 1ULL << 32;

bool Stops(int16_t answer) {
    return answer != 0;
}

int32_t Percent(uint32_t done, uint32_t steps) {
    return static_cast<int32_t>(static_cast<double>(done) * 100.0 / static_cast<double>(steps));
}

}  // namespace

const platform::NamedMutex& BackupMutex() {
    static const platform::NamedMutex mutex{kBackupMutexName};
    return mutex;
}

BackupJob::BackupJob(const selection::ScanResult* entries, std::wstring destination, std::wstring note,
                     uint64_t totalSize)
    : entries_(entries), destination_(std::move(destination)), note_(std::move(note)), totalSize_(totalSize) {}

BackupJob::~BackupJob() {
    CloseShadowCopies(snapshots_);
}

void BackupJob::SetProgress(ProgressCallback progress, void* userData) {
    progress_ = progress;
    userData_ = userData;
}

void BackupJob::SetCategorySource(std::wstring path) {
    categorySource_ = std::move(path);
}

void BackupJob::SetCatalogueStep(std::function<bool()> step) {
    catalogueStep_ = std::move(step);
}

void BackupJob::SetIncrementalPlan(ChangeRule rule, std::vector<ManifestEntry> unchanged, bool archiveClearingWorks) {
    changeRule_ = rule;
    unchanged_ = std::move(unchanged);
    manifest_.archiveClearingWorks = archiveClearingWorks;
}

JobProblem BackupJob::problem() const {
    if (!entries_) return JobProblem::NoEntries;
    if (destination_.empty()) return JobProblem::NoDestination;
    if (destination_.size() >= kDestinationCapacity) return JobProblem::DestinationTooLong;
    if (note_.size() >= kNoteCapacity) return JobProblem::NoteTooLong;
    return JobProblem::None;
}

int16_t BackupJob::Notify(BackupEvent event, intptr_t argument) const {
    return progress_ ? static_cast<int16_t>(progress_(event, argument, userData_)) : 0;
}

int16_t BackupJob::NotifyProgress(uint32_t done, uint32_t steps, uint64_t fileBytesDone) const {
    ProgressInfo info{Percent(done, steps), static_cast<int32_t>(done), fileBytesDone};
    return Notify(BackupEvent::Progress, reinterpret_cast<intptr_t>(&info));
}

int16_t BackupJob::Run(BackupSummary* summary) {
    aborted_ = false;
    if (problem() != JobProblem::None) return kJobRefused;
    {
        const platform::MutexLock lock{BackupMutex(), kBackupMutexWaitMs};
        if (lock.owned()) OpenShadowCopies(snapshots_);
    }
    const std::wstring setName = SetNameOf(destination_);
    destinationTakesLargeFiles_ = DestinationTakesLargeFiles(destination_);

    const uint32_t count = static_cast<uint32_t>(entries_->FileCount());
    manifest_.files.clear();
    if (summary) {
        summary->filesTotal = static_cast<int32_t>(count);
        summary->skippedEntries = entries_->skipped;
        summary->changeRule = changeRule_;
        summary->filesUnchanged = static_cast<uint32_t>(unchanged_.size());
    }
    if (const int16_t answer = Notify(BackupEvent::Begin, count); Stops(answer)) return Abort(answer);
    totalSteps_ = count + 2;
    (void)EnsureFolder(platform::WithoutTrailingBackslash(destination_));
    if (summary) {
        summary->destination = destination_;
        summary->setName = setName;
        summary->startedAt = platform::LocalNowFileTime();
    }

    std::vector<SavedSource> saved;
    if (const int16_t answer = CopyFiles(summary, saved); Stops(answer)) return Abort(answer);

    if (!FinishSet()) return NotFinished();
    result_ = BackupJobResult{};
    result_.setName = setName;
    result_.setPath = SetPathOf(destination_, setName);
    result_.finishedAt = platform::LocalNowFileTime();
    result_.totalSize = totalSize_;
    result_.note = note_;

    for (uint32_t extra = 1; extra <= 2; ++extra)
        if (const int16_t answer = NotifyProgress(count + extra, totalSteps_); Stops(answer)) return Abort(answer);
    if (summary) summary->finishedAt = result_.finishedAt;
    if (const int16_t answer = Notify(BackupEvent::End, 100); Stops(answer)) return Abort(answer);
    if (catalogueStep_ && !catalogueStep_()) return NotFinished();

    aborted_ = false;
    ClearArchiveMarksOf(saved);
    CloseShadowCopies(snapshots_);
    return 0;
}

int16_t BackupJob::CopyFiles(BackupSummary* summary, std::vector<SavedSource>& saved) {
    std::vector<const selection::ScannedFile*> files;
    files.reserve(entries_->FileCount());
    for (const selection::ScannedFolder& folder : entries_->folders)
        for (const selection::ScannedFile& file : folder.files) files.push_back(&file);

    // Small files are copied ahead by the pool; their events are still given
    // here, file by file in order. Leaving early discards the copies not yet
    // reported.
    CopyAhead ahead;
    size_t queued = 0;  // files from `index` up to here are with the pool (or, at `index`, handled below)
    for (size_t index = 0; index < files.size(); ++index) {
        const selection::ScannedFile& file = *files[index];
        currentIndex_ = static_cast<uint32_t>(index);
        chunkCancel_ = 0;
        std::optional<FileCopyJob> ownCopy;
        CopyOutcome outcome;
        bool withPool = queued > index;  // queued ahead by an earlier turn
        if (queued == index) {
            if (!destinationTakesLargeFiles_ && file.size >= kLargeFileSize) {
                outcome.reason = FailureReason::TooLarge;
            } else if (!Claim(SetFileOf(destination_, file.path))) {
                outcome.reason = FailureReason::SameName;
            } else {
                FileCopyJob job = CopyJobFor(file);
                (void)EnsureFolder(platform::FolderOf(job.destination));
                withPool = file.size <= kCopyAheadMaxSize;
                if (withPool) {
                    ahead.Queue(std::move(job));
                } else {
                    ownCopy = std::move(job);
                }
            }
            queued = index + 1;
        }
        QueueFollowingFiles(files, index, queued, ahead);

        if (ownCopy) {
            outcome = SaveFile(*ownCopy);
        } else if (withPool) {
            outcome = ReplayChunks(ahead.TakeNext(), file.size);
            // Copied ahead while an earlier large file was filling the disk:
            // that partial copy is gone now, so the file gets its own try.
            if (!outcome.ok && outcome.reason == FailureReason::DiskFull) outcome = SaveFile(CopyJobFor(file));
        }
        if (outcome.ok) {
            saved.push_back({file.path, outcome.sourceLastWrite, outcome.sourceChangeTime});
            manifest_.files.push_back({file.path, outcome.bytes, outcome.sourceLastWrite, outcome.sourceChangeTime,
                                       file.attributes, outcome.checksum, {}});
            if (summary) ++summary->filesCopied;
        } else if (summary) {
            ++summary->filesFailed;
            summary->failedFiles.push_back({file.path, outcome.reason, outcome.error});
        }
        if (outcome.reason == FailureReason::Cancelled && !outcome.ok) return chunkCancel_;
        if (!outcome.ok)
            if (const int16_t answer = Notify(BackupEvent::Error, kFileErrorCode); Stops(answer)) return answer;
        if (const int16_t answer = NotifyProgress(currentIndex_ + 1, totalSteps_); Stops(answer)) return answer;
    }
    return 0;
}

FileCopyJob BackupJob::CopyJobFor(const selection::ScannedFile& file) const {
    return {file.path, ShadowPathOf(snapshots_, file.path).value_or(L""), SetFileOf(destination_, file.path)};
}

// Hands the pool the small files after `current` up to the window, as long as
// their folder in the set exists already: folders are made in file order.
void BackupJob::QueueFollowingFiles(const std::vector<const selection::ScannedFile*>& files, size_t current,
                                    size_t& queued, CopyAhead& ahead) {
    while (queued < files.size() && queued - current < kCopyAheadWindow) {
        const selection::ScannedFile& file = *files[queued];
        if (file.size > kCopyAheadMaxSize) return;
        const std::wstring destination = SetFileOf(destination_, file.path);
        if (platform::FolderOf(destination) != lastFolder_) return;
        if (claimed_.contains(platform::ToUpper(destination))) return;  // failed at its turn
        (void)Claim(destination);
        ahead.Queue(CopyJobFor(file));
        ++queued;
    }
}

// Takes a name in the set for one file; false when another file of the run
// has it already (names that differ only in case are one name here).
bool BackupJob::Claim(const std::wstring& destination) {
    return claimed_.insert(platform::ToUpper(destination)).second;
}

CopyOutcome BackupJob::SaveFile(const FileCopyJob& job) {
    return CopyWholeFile(
        job, [this](uint64_t written) { return ReportChunk(written); }, buffer_);
}

// Gives the chunk events of a file the pool copied; a stop among them cancels
// the file as a stop during its copy would.
CopyOutcome BackupJob::ReplayChunks(const FileCopyResult& copy, uint64_t size) {
    for (uint32_t chunk = 0; chunk < copy.chunks; ++chunk) {
        if (!ReportChunk(std::min<uint64_t>(uint64_t{chunk + 1} * kCopyChunkSize, size))) {
            DeleteFileW(platform::ExtendedLengthPath(copy.destination).c_str());
            CopyOutcome cancelled;
            cancelled.reason = FailureReason::Cancelled;
            return cancelled;
        }
    }
    return copy.outcome;
}

bool BackupJob::ReportChunk(uint64_t fileBytesDone) {
    if (!progress_) return true;
    chunkCancel_ = NotifyProgress(currentIndex_, totalSteps_, fileBytesDone);
    return !Stops(chunkCancel_);
}

// Makes the folder and every missing level above it. Files come folder by
// folder, so the folder made last is usually the one asked for again.
bool BackupJob::EnsureFolder(const std::wstring& folder) {
    if (folder == lastFolder_) return true;
    const std::wstring path = platform::ExtendedLengthPath(folder);
    bool made = CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    if (!made && GetLastError() == ERROR_PATH_NOT_FOUND) {
        const std::wstring parent = platform::FolderOf(folder);
        made = parent.size() > 2 && parent != folder && EnsureFolder(parent) &&
               (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    }
    if (made) lastFolder_ = folder;
    return made;
}

// The manifest is part of the finished set: it carries the previous set's
// finding on archive clearing until this run's own clearing tells again.
bool BackupJob::FinishSet() {
    manifest_.files.insert(manifest_.files.end(), std::make_move_iterator(unchanged_.begin()),
                           std::make_move_iterator(unchanged_.end()));
    unchanged_.clear();
    return MarkAndEquipSet(categorySource_, destination_) && WriteManifest(destination_, manifest_);
}

// Clears the archive marks of the saved files and records in the manifest
// whether clearing took effect. A manifest that cannot be written again
// keeps the earlier finding, which costs the next run time but no file.
void BackupJob::ClearArchiveMarksOf(const std::vector<SavedSource>& saved) {
    const ArchiveClearing clearing = ClearArchiveMarks(saved);
    if (!clearing.works) return;
    manifest_.archiveClearingWorks = *clearing.works;
    for (const auto& [index, changeTime] : clearing.changeTimes) manifest_.files[index].changeTime = changeTime;
    (void)WriteManifest(destination_, manifest_);
}

// Nothing of an unfinished set is kept and no archive mark is cleared, so the
// next run saves the files again.
int16_t BackupJob::NotFinished() {
    (void)DeleteSetFolder(destination_);
    CloseShadowCopies(snapshots_);
    return kSetNotFinished;
}

int16_t BackupJob::Abort(int16_t value) {
    aborted_ = true;
    (void)DeleteSetFolder(destination_);
    CloseShadowCopies(snapshots_);
    return value;
}

}  // namespace engine
