#pragma once
// The road of every backup once its files are chosen: the destination made
// ready, a free set folder in it (numbered when the name is taken), the free
// space, the run of a `BackupJob` on a worker thread, then the report and the
// catalogue in the set and in "MyBackup". The backup pages and the schedule
// library take this one road; what differs between them (who answers the
// questions, whether the report is opened, what the catalogue records, how
// progress is shown and how the caller waits) is in the request and the
// callbacks.
//
// Threads: RunBackup runs on the caller's thread and calls the questions and
// `copying` there; the files are copied on a worker thread of its own, which
// calls `progress`. The caller waits for that thread through `waitForRun`.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/backup_job.h"
#include "engine/catalogue/catalogue.h"
#include "platform/worker_thread.h"
#include "selection/scan_result.h"

namespace engine {

// What to save and where.
struct BackupRequest {
    const selection::ScanResult* files = nullptr;  // not owned; read only
    std::wstring destination;                      // the folder the set is made in
    std::wstring setName;                          // the set folder's name in it
    std::wstring comment;                          // the job keeps up to kNoteCapacity - 1 characters
    std::wstring categorySource;                   // the category file stored in the set; none when empty
    int32_t backupType = 0;                        // recorded in the catalogue: 0 full, 2 incremental
    int32_t backupProject = 0;                     // recorded in the catalogue
    bool openReport = false;                       // show "BackupReport.txt" once written
};

// Why a run did not complete.
enum class BackupProblem {
    None,
    DestinationUnavailable,  // the destination cannot be made or written, or every set name is taken
    NameDeclined,            // the user did not want the numbered set name
    NotEnoughSpace,
    CannotStart,  // the set folder or the comment is too long, or no thread
    Stopped,      // the progress callback said stop
};

// Where a run stands; handed to `progress` on the run's worker thread.
struct BackupProgress {
    const std::wstring* currentFile = nullptr;  // the file being saved; none at the start and the end
    uint32_t filesDone = 0;
    uint32_t filesTotal = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    int32_t percent = 0;  // of the run's steps, 0..100
};

struct BackupCallbacks {
    // The destination cannot be made or written: true to try again. None: give up.
    std::function<bool()> retryDestination;
    // The set name is taken: true to go on with `numbered` (the folder's full
    // path) instead of `requested`. None: go on.
    std::function<bool(const std::wstring& requested, const std::wstring& numbered)> acceptNumberedName;
    // The destination has too little room for the selection; the run ends.
    std::function<void()> notEnoughSpace;
    // The set folder is known and copying begins.
    std::function<void(const std::wstring& setFolder)> copying;
    // Worker thread; false stops the run (the partial set is then deleted).
    std::function<bool(const BackupProgress&)> progress;
    // Waits for the run's thread to end; none: waits without pumping messages.
    std::function<void(platform::WorkerThread& run)> waitForRun;
};

struct BackupOutcome {
    BackupProblem problem = BackupProblem::None;
    // The run's own summary once it ran; else the name, the destination and
    // the times alone.
    BackupSummary summary;
    uint64_t totalSize = 0;                  // of the selection
    uint64_t bytesSaved = 0;                 // of the files saved (completed runs)
    std::wstring setFolder;                  // the set made (completed runs)
    std::optional<std::wstring> reportPath;  // "BackupReport.txt", when written
    BackupSetRecord catalogue;               // as stored (completed runs)
    bool catalogueStored = false;

    [[nodiscard]] bool completed() const { return problem == BackupProblem::None; }
    // Completed, but some selected files were not saved.
    [[nodiscard]] bool someNotSaved() const {
        return summary.filesFailed > 0 || !summary.skippedEntries.empty();
    }
};

// Takes the whole road for `request`.
[[nodiscard]] BackupOutcome RunBackup(const BackupRequest& request, const BackupCallbacks& callbacks);

// A free set folder in `destination`: the name itself, or with 0, 1, 2 ...
// appended when a file or folder of that name is there. Characters that
// cannot stand in a file name become "_". nullopt when every number is taken.
[[nodiscard]] std::optional<std::wstring> FreeSetFolder(const std::wstring& destination, const std::wstring& name);

}  // namespace engine
