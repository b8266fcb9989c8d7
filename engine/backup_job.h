#pragma once
// One backup run: copies every file of a scan result into a new backup-set
// folder, reports each file and each chunk through the progress callback
// (which may stop the run), finishes the set, and on success clears the
// archive attribute of every saved source file; a stopped run deletes the
// partial set. The set's manifest lists every file of the selection with its
// checksum, computed as the file was copied.
//
// Threads: Run executes on the caller's worker thread (COM initialised) and
// calls the progress callback there. The job is used for one run.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/copy_ahead.h"
#include "engine/file_copy.h"
#include "engine/incremental.h"
#include "engine/manifest/manifest.h"
#include "engine/restore_media.h"
#include "engine/shadow_copy.h"
#include "platform/named_objects.h"
#include "selection/scan_result.h"

namespace engine {

// Guards shadow-copy preparation and destination marker files across every
// program of the product; holders wait at most kBackupMutexWaitMs.
inline constexpr wchar_t kBackupMutexName[] = L"{103AB30D-D8E5-4da8-A280-554E091AF5C1}";
inline constexpr DWORD kBackupMutexWaitMs = 60000;
// The process's handle of the backup mutex, created on first use and kept.
[[nodiscard]] const platform::NamedMutex& BackupMutex();

// Capacities (terminator included) of the job's text buffers in the layout the
// family's programs share; longer texts are refused.
inline constexpr size_t kDestinationCapacity = MAX_PATH;
inline constexpr size_t kNoteCapacity = 1024;

enum class BackupEvent : int32_t { Begin = 0, Progress = 1, End = 2, Error = 3 };

struct ProgressInfo {
    int32_t percent = 0;
    int32_t filesDone = 0;
    uint64_t fileBytesDone = 0;  // of the file being saved (file `filesDone`); 0 between files
};

// Begin: argument = number of files; Progress: argument = ProgressInfo*
// valid during the call; End: argument = 100; Error: argument = -1. A return
// value whose low 16 bits are not zero stops the run (the pages answer
// kStopRun once the user pressed stop). Called on the run's worker thread.
using ProgressCallback = int16_t (*)(BackupEvent event, intptr_t argument, void* userData);
inline constexpr int16_t kStopRun = -128;
inline constexpr intptr_t kFileErrorCode = -1;

struct BackupJobResult {
    std::wstring setName;    // last component of the destination, without extension
    std::wstring setPath;    // destination, "\", set name
    uint64_t totalSize = 0;  // as the caller gave it
    FILETIME finishedAt{};   // local time
    std::wstring note;
};

struct FailedFile {
    std::wstring path;
    FailureReason reason = FailureReason::CannotOpen;
    DWORD error = 0;  // the system error, 0 when none
};

// Filled by the run for the report and the catalogue.
struct BackupSummary {
    std::wstring setName;
    std::wstring destination;
    FILETIME startedAt{};    // local time
    FILETIME finishedAt{};   // local time
    int32_t filesTotal = 0;  // files the run was given
    uint32_t filesCopied = 0;
    uint32_t filesFailed = 0;
    std::vector<FailedFile> failedFiles;                  // in processing order
    std::vector<selection::SkippedEntry> skippedEntries;  // what the scan could not take
    ChangeRule changeRule = ChangeRule::None;              // how an incremental run chose its files
    uint32_t filesUnchanged = 0;                           // left out as unchanged, held by earlier sets
};

// Why a job could not start (Run returned kJobRefused).
enum class JobProblem { None, NoEntries, NoDestination, DestinationTooLong, NoteTooLong };
inline constexpr int16_t kJobRefused = -1;
// The files were copied but the set's own files (marker, category file,
// restore tool, catalogue) could not all be written, as on a destination that
// filled up: the run did not complete, and its partial set is deleted like a
// stopped run's.
inline constexpr int16_t kSetNotFinished = -2;

class BackupJob {
public:
    // `entries` is not owned and must outlive the run. `totalSize` is the
    // selection's size as the caller computed it.
    BackupJob(const selection::ScanResult* entries, std::wstring destination, std::wstring note, uint64_t totalSize);
    BackupJob(const BackupJob&) = delete;
    BackupJob& operator=(const BackupJob&) = delete;
    ~BackupJob();

    void SetProgress(ProgressCallback progress, void* userData);
    // The category file to store in the set; none when empty.
    void SetCategorySource(std::wstring path);
    // Stores the set's catalogue: called on the run's thread once the set is
    // finished and the summary filled, before any archive mark is cleared;
    // false means the set is not finished (kSetNotFinished).
    void SetCatalogueStep(std::function<bool()> step);
    // An incremental run: the rule that chose the files, the files of the
    // selection left out (listed in the set's manifest with the set that
    // holds each) and whether clearing took effect for the previous set.
    void SetIncrementalPlan(ChangeRule rule, std::vector<ManifestEntry> unchanged, bool archiveClearingWorks);

    // 0 when the run completed (some files may have failed); kJobRefused when
    // it could not start (see problem()); kSetNotFinished when the set could
    // not be finished; otherwise the value with which the callback stopped it.
    [[nodiscard]] int16_t Run(BackupSummary* summary);

    [[nodiscard]] bool aborted() const { return aborted_; }
    [[nodiscard]] const BackupJobResult& result() const { return result_; }
    [[nodiscard]] JobProblem problem() const;
    [[nodiscard]] const std::wstring& destination() const { return destination_; }
    [[nodiscard]] const std::wstring& categorySource() const { return categorySource_; }

private:
    int16_t Notify(BackupEvent event, intptr_t argument) const;
    int16_t NotifyProgress(uint32_t done, uint32_t steps, uint64_t fileBytesDone = 0) const;
    int16_t CopyFiles(BackupSummary* summary, std::vector<SavedSource>& saved);
    FileCopyJob CopyJobFor(const selection::ScannedFile& file) const;
    void QueueFollowingFiles(const std::vector<const selection::ScannedFile*>& files, size_t current, size_t& queued,
                             CopyAhead& ahead);
    bool Claim(const std::wstring& destination);
    CopyOutcome SaveFile(const FileCopyJob& job);
    CopyOutcome ReplayChunks(const FileCopyResult& copy, uint64_t size);
    bool ReportChunk(uint64_t fileBytesDone);
    bool EnsureFolder(const std::wstring& folder);
    [[nodiscard]] bool FinishSet();
    void ClearArchiveMarksOf(const std::vector<SavedSource>& saved);
    int16_t Abort(int16_t value);
    int16_t NotFinished();

    const selection::ScanResult* entries_;
    std::wstring destination_;
    std::wstring note_;
    uint64_t totalSize_;
    std::wstring categorySource_;
    std::function<bool()> catalogueStep_;
    ProgressCallback progress_ = nullptr;
    void* userData_ = nullptr;

    uint32_t totalSteps_ = 0;
    uint32_t currentIndex_ = 0;
    int16_t chunkCancel_ = 0;  // what the callback answered during a chunk
    bool aborted_ = false;
    bool destinationTakesLargeFiles_ = true;
    std::wstring lastFolder_;  // the set folder most recently made
    // Every name in the set the run has written or is writing, as the file
    // system compares names: a run never replaces a file it wrote itself.
    std::unordered_set<std::wstring> claimed_;
    CopyBuffer buffer_;
    ChangeRule changeRule_ = ChangeRule::None;
    // The saved files first, in the order of `saved`, then the unchanged ones.
    Manifest manifest_;
    std::vector<ManifestEntry> unchanged_;
    ShadowCopyState snapshots_;
    BackupJobResult result_;
};

}  // namespace engine
