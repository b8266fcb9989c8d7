#pragma once
// Restoring the files of a set, into their original places or below a chosen
// folder (keeping the original path below it: T\C\Data\a.txt).
//
// A restore writes only below the target, never deletes a file, and reports
// every file it was given: restored, skipped by the conflict rule, refused or
// failed with the reason. A file counts as restored only once its data, times
// and attributes are in place under its final name. A free name is written
// directly (a failed or stopped copy is removed); a file that replaces an
// existing one is written to a temporary file beside it first, put on the
// disk, and takes its name at the end (on the thread that copied it, so a stop
// may come after files ahead of their turn have already been replaced: those
// are reported restored). Small files are copied ahead on worker threads
// while the results are still given in set order.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_work_progress.h"
#include "rewind/set_contents.h"

namespace quickrestore {

// What to do when the target file exists; chosen once for the run.
enum class ConflictRule {
    Skip,
    Overwrite,
    Newer,  // overwrite only when the saved copy was written later than the existing file
    Keep,   // keep both: the restored copy gets a numbered name, "a (1).txt"
};

struct RestoreOptions {
    std::wstring targetFolder;  // empty: the original places
    ConflictRule conflict = ConflictRule::Skip;
};

enum class FileStatus {
    Restored,
    RestoredAsCopy,   // the keep rule gave it a numbered name
    SkippedExisting,  // skip rule, or the newer rule found the existing file as new
    Refused,
    Failed,
    Stopped,  // the user stopped the run before or during this file
};

enum class Problem {
    None,
    UnsafeName,        // see `name` for which rule
    OutsideTarget,     // the path would leave the target
    LinkInTarget,      // a folder on the way below the target is a link
    NoSuchDrive,       // the original drive is not on this computer
    FolderInTheWay,    // a folder has the file's name
    CannotMakeFolder,  // see `error`
    CannotRead,        // see `error`
    CannotWrite,       // see `error`
    NoFreeName,        // the keep rule found no free numbered name
    SameNameInSet,     // another file of the set has the same name (they differ in case only)
};

// A restored file's data against the checksum the set's manifest keeps for
// it, computed as the data was written.
enum class DataCheck {
    NotChecked,  // not restored, or the set has no manifest or it does not list the file
    Matches,
    Differs,  // the copy in the set is damaged: what was restored is not what was saved
};

struct FileResult {
    std::wstring originalPath;
    std::wstring targetPath;  // where it was (or would have been) written
    FileStatus status = FileStatus::Failed;
    Problem problem = Problem::None;
    NameProblem name = NameProblem::None;
    DWORD error = 0;  // the system error behind CannotMakeFolder/CannotRead/CannotWrite
    DataCheck check = DataCheck::NotChecked;
};

struct RestoreReport {
    std::vector<FileResult> files;  // refused entries first, then the files in set order
    uint64_t bytesWritten = 0;
    bool stopped = false;
    bool checkable = false;  // the set has a manifest, so restored files were checked against it
    [[nodiscard]] size_t Count(FileStatus status) const;
    [[nodiscard]] size_t Count(DataCheck check) const;
    // True when nothing failed, was refused, was stopped or differs from the
    // backup (skips are the user's choice).
    [[nodiscard]] bool Complete() const;
};

// Shared between the restore (any thread) and whoever shows its progress.
using RestoreProgress = engine::FileWorkProgress;

// Where a file of the set goes: below the target folder, or its original path.
[[nodiscard]] std::wstring TargetPathOf(const SetFile& file, const RestoreOptions& options);

// The attributes a restored file gets: the saved read-only, hidden, system,
// archive and not-indexed marks; a set on an optical disc shows every file
// read-only, so there the read-only mark says nothing and is left off.
[[nodiscard]] DWORD RestoredAttributes(DWORD saved, bool setOnDisc);

// "a.txt", 2 -> "a (2).txt"; "archive" -> "archive (2)".
[[nodiscard]] std::wstring NumberedName(std::wstring_view path, int number);

// Restores `contents` (all of it: select first with SelectContents), and
// checks each restored file against the set's manifest when it has one. Runs
// on the calling thread; `progress` may be read and stopped from another one.
[[nodiscard]] RestoreReport RestoreFiles(const SetContents& contents, const RestoreOptions& options,
                                         RestoreProgress& progress);

}  // namespace quickrestore
