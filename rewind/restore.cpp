#include "rewind/restore.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/copy_ahead.h"
#include "engine/manifest/manifest.h"
#include "platform/full_path.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quickrestore {

namespace {

constexpr int kMaxNumberedNames = 10000;

std::vector<std::wstring> SplitNames(std::wstring_view path) {
    std::vector<std::wstring> names;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(L'\\', start);
        names.emplace_back(path.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
        if (end == std::wstring_view::npos) return names;
        start = end + 1;
    }
}

DWORD AttributesOf(const std::wstring& path) {
    return GetFileAttributesW(platform::ExtendedLengthPath(path).c_str());
}

// A name as the file system compares it, so that "a.txt" and "A.TXT" meet.
std::wstring NameKey(const std::wstring& path) {
    return platform::ToUpper(path);
}

// What the files of one run share: the last folder known to be in place
// (files come folder by folder), every name the run has written or is
// writing, and the numbering of its temporary files.
struct RunState {
    std::wstring readyFolder;
    bool setOnDisc = false;
    std::optional<platform::FilePlace> setPlace;  // where the set's data lies
    std::wstring temporaryPrefix;              // ".rewind-<process>-<start>-"
    std::unordered_set<std::wstring> written;  // NameKey of each final name
    // NameKey of each folder this run made: nothing is in them but what the
    // run writes, so their names need not be looked up on the disk.
    std::unordered_set<std::wstring> madeFolders;
    // NameKey of each folder on the way to a target that this run made or
    // found in place (a folder, not a link where links are refused): files
    // come folder by folder, and each new folder's way is mostly known.
    std::unordered_set<std::wstring> checkedFolders;
    uint64_t temporaryCount = 0;
    // NameKey of each original path the set's manifest saved in this set → its checksum.
    std::unordered_map<std::wstring, engine::Checksum128> saved;
};

// The checksums of the files saved in the set, by NameKey of their original
// paths; empty when the set has no manifest (or it does not read).
std::unordered_map<std::wstring, engine::Checksum128> SavedChecksums(const std::optional<engine::Manifest>& manifest) {
    std::unordered_map<std::wstring, engine::Checksum128> saved;
    if (!manifest) return saved;
    for (const engine::ManifestEntry& entry : manifest->files)
        if (entry.heldBy.empty()) saved.emplace(NameKey(entry.path), entry.checksum);
    return saved;
}

// A set burned to a disc shows every file read-only, whatever the original was.
bool IsOnOpticalDisc(const std::wstring& folder) {
    const std::wstring root = platform::WithTrailingBackslash(platform::SplitDriveFolder(folder).drive);
    return root.size() == 3 && GetDriveTypeW(root.c_str()) == DRIVE_CDROM;
}

// Where the set folder lies, so that a file of it whose data lies elsewhere
// (a link) is known; nullopt when the file system cannot say, and then no
// file of the set is taken for a link.
std::optional<platform::FilePlace> PlaceOfFolder(const std::wstring& folder) {
    const platform::UniqueHandle handle(CreateFileW(platform::ExtendedLengthPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? platform::PlaceOf(handle.get()) : std::nullopt;
}

bool IsReadFailure(engine::FailureReason reason) {
    switch (reason) {
        case engine::FailureReason::CannotOpen:
        case engine::FailureReason::Locked:
        case engine::FailureReason::Denied:
        case engine::FailureReason::Vanished:
        case engine::FailureReason::ReadError:
            return true;
        default:
            return false;
    }
}

// Replacements wait on the disk more than on the processor: each is put on
// the disk and renamed over the existing file, so more go at once.
unsigned ThreadsFor(ConflictRule rule) {
    const bool replaces = rule == ConflictRule::Overwrite || rule == ConflictRule::Newer;
    return replaces ? engine::kCopyAheadDiskBoundThreads : engine::kCopyAheadThreads;
}

// One file on its way to the target; fills `result` as it goes. Prepare runs
// in set order before the data is copied, Finish in set order after.
class FileRestore {
public:
    FileRestore(const SetFile& file, const RestoreOptions& options, RunState& run, FileResult& result)
        : file_(file), options_(options), run_(run), result_(result) {}

    // Checks the path, makes its folder and applies the conflict rule; true
    // when the data is to be copied (see job()).
    bool Prepare() {
        result_.originalPath = file_.originalPath;
        result_.targetPath = TargetPathOf(file_, options_);
        if (!CheckPath() || !EnsureFolder() || !ResolveConflict()) return false;
        run_.written.insert(NameKey(result_.targetPath));
        job_.source = file_.setPath;
        job_.destination = replacing_ ? NewTemporaryName() : result_.targetPath;
        // A free name is written directly: there is nothing to protect. A
        // replacement is written aside and must be on the disk before it
        // takes the name: the file system's journal records the rename, not
        // the data, so after a crash the name could otherwise stand on a file
        // whose data never reached the disk. Each copy is made durable itself
        // (see CopyRules::flush), not in one pass at the end: a pass would
        // hold every temporary file at once and still flush each one, while a
        // small copy written through costs the disk no more than its data.
        job_.rules.replaceExisting = false;
        job_.rules.attributes = RestoredAttributes(file_.attributes, run_.setOnDisc);
        job_.rules.metadataRequired = true;
        job_.rules.flush = replacing_;
        if (replacing_) job_.rules.finalName = result_.targetPath;
        // A file of the set that is a link to a file elsewhere is not followed.
        job_.rules.sourceWithin = run_.setPlace;
        return true;
    }

    [[nodiscard]] const engine::FileCopyJob& job() const { return job_; }

    // Ends the file after its copy; returns the bytes written.
    uint64_t Finish(const engine::CopyOutcome& copied) {
        if (!copied.ok) {
            if (copied.reason == engine::FailureReason::Cancelled) {
                Fail(Problem::None, 0, FileStatus::Stopped);
            } else if (copied.reason == engine::FailureReason::Link) {
                result_.name = NameProblem::Link;
                Fail(Problem::UnsafeName, 0, FileStatus::Refused);
            } else {
                Fail(IsReadFailure(copied.reason) ? Problem::CannotRead : Problem::CannotWrite, copied.error);
            }
            return 0;
        }
        result_.status = asCopy_ ? FileStatus::RestoredAsCopy : FileStatus::Restored;
        if (const auto saved = run_.saved.find(NameKey(file_.originalPath)); saved != run_.saved.end())
            result_.check = copied.checksum == saved->second ? DataCheck::Matches : DataCheck::Differs;
        return copied.bytes;
    }

    // The run was stopped before this file's turn. A new file its copy made
    // goes; a replacement that finished has taken its name and is restored.
    uint64_t Drop(const engine::CopyOutcome& copied) {
        if (copied.ok && replacing_) return Finish(copied);
        if (copied.ok) DeleteFileW(platform::ExtendedLengthPath(job_.destination).c_str());
        Fail(Problem::None, 0, FileStatus::Stopped);
        return 0;
    }

private:
    bool Fail(Problem problem, DWORD error = 0, FileStatus status = FileStatus::Failed) {
        result_.status = status;
        result_.problem = problem;
        result_.error = error;
        return false;
    }

    bool CheckPath() {
        for (const std::wstring& name : SplitNames(file_.relativePath)) {
            if (const NameProblem problem = CheckName(name); problem != NameProblem::None) {
                result_.name = problem;
                return Fail(Problem::UnsafeName, 0, FileStatus::Refused);
            }
        }
        const bool network = file_.originalPath.starts_with(L"\\\\");
        const std::wstring base = BaseFolder();
        if (base.empty() || OriginalRootOf(file_.originalPath).empty())
            return Fail(Problem::OutsideTarget, 0, FileStatus::Refused);
        // Every name below the base passed the check above and every call
        // below it takes the long-path form, which the system does not
        // reinterpret: names ending in a dot or a blank and device names stay
        // ordinary names there, and the path stays below the base.
        if (!platform::StartsWithNoCase(result_.targetPath, platform::WithTrailingBackslash(base)))
            return Fail(Problem::OutsideTarget, 0, FileStatus::Refused);
        if (options_.targetFolder.empty() &&
            (network ? !platform::FolderExists(base) : GetDriveTypeW(base.c_str()) == DRIVE_NO_ROOT_DIR))
            return Fail(Problem::NoSuchDrive);
        return true;
    }

    // The folder every write of this file stays below: the chosen target, or
    // the original drive or network share.
    std::wstring BaseFolder() const {
        if (!options_.targetFolder.empty()) return options_.targetFolder;
        return OriginalRootOf(file_.originalPath);
    }

    // Walks from the base folder down to the file's folder, making what is
    // missing. Below a chosen target, a link on the way could lead elsewhere and
    // is refused; the original places follow the system's own links.
    bool EnsureFolder() {
        const std::wstring wanted = platform::FolderOf(result_.targetPath);
        if (wanted == run_.readyFolder) return true;
        run_.readyFolder.clear();
        const bool belowTarget = !options_.targetFolder.empty();
        std::wstring folder = platform::WithoutTrailingBackslash(BaseFolder());
        if (belowTarget && !run_.checkedFolders.contains(NameKey(folder))) {
            if (!platform::CreateFolderTree(folder)) return Fail(Problem::CannotMakeFolder, GetLastError());
            run_.checkedFolders.insert(NameKey(folder));
        }
        const std::wstring below = wanted.substr(folder.size());
        for (const std::wstring& name : SplitNames(below)) {
            if (name.empty()) continue;
            folder = platform::JoinPath(folder, name);
            std::wstring key = NameKey(folder);
            if (run_.checkedFolders.contains(key)) continue;
            const DWORD attributes = AttributesOf(folder);
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                if (CreateDirectoryW(platform::ExtendedLengthPath(folder).c_str(), nullptr)) {
                    run_.madeFolders.insert(NameKey(folder));
                } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
                    return Fail(Problem::CannotMakeFolder, GetLastError());
                }
            } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return Fail(Problem::CannotMakeFolder, ERROR_ALREADY_EXISTS);
            } else if (belowTarget && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                return Fail(Problem::LinkInTarget, 0, FileStatus::Refused);
            }
            run_.checkedFolders.insert(std::move(key));
        }
        run_.readyFolder = wanted;
        return true;
    }

    // Decides the final name; false when the file is not to be written. A
    // name this run has written is never replaced: two files of the set whose
    // names differ only in case cannot both have it.
    bool ResolveConflict() {
        if (run_.written.contains(NameKey(result_.targetPath))) {
            if (options_.conflict == ConflictRule::Keep) return PickNumberedName();
            return Fail(Problem::SameNameInSet);
        }
        if (run_.madeFolders.contains(NameKey(platform::FolderOf(result_.targetPath)))) return true;
        WIN32_FILE_ATTRIBUTE_DATA existing;
        if (!GetFileAttributesExW(platform::ExtendedLengthPath(result_.targetPath).c_str(), GetFileExInfoStandard,
                                  &existing))
            return true;  // nothing there
        const bool isFolder = (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        switch (options_.conflict) {
            case ConflictRule::Skip:
                if (isFolder) break;
                return Fail(Problem::None, 0, FileStatus::SkippedExisting);
            case ConflictRule::Newer:
                if (isFolder) break;
                if (CompareFileTime(&file_.lastWrite, &existing.ftLastWriteTime) <= 0)
                    return Fail(Problem::None, 0, FileStatus::SkippedExisting);
                replacing_ = true;
                return true;
            case ConflictRule::Overwrite:
                if (isFolder) break;
                replacing_ = true;
                return true;
            case ConflictRule::Keep:
                return PickNumberedName();
        }
        return Fail(Problem::FolderInTheWay);
    }

    bool PickNumberedName() {
        for (int number = 1; number <= kMaxNumberedNames; ++number) {
            const std::wstring candidate = NumberedName(result_.targetPath, number);
            if (!run_.written.contains(NameKey(candidate)) && AttributesOf(candidate) == INVALID_FILE_ATTRIBUTES) {
                result_.targetPath = candidate;
                asCopy_ = true;
                return true;
            }
        }
        return Fail(Problem::NoFreeName);
    }

    // A name beside the target that only this run uses; the copy creates it
    // as new, so a name that is somehow taken fails the file, never another file.
    std::wstring NewTemporaryName() {
        return platform::JoinPath(platform::FolderOf(result_.targetPath),
                                  run_.temporaryPrefix + std::to_wstring(++run_.temporaryCount) + L".tmp");
    }

    const SetFile& file_;
    const RestoreOptions& options_;
    RunState& run_;
    FileResult& result_;
    engine::FileCopyJob job_;
    bool replacing_ = false;
    bool asCopy_ = false;
};

// The whole restore: files are prepared and reported in set order; small
// ones are copied ahead by the pool while the run handles the files before
// them, large ones by the run itself so that their bytes show as they move.
class RestoreRun {
public:
    RestoreRun(const SetContents& contents, const RestoreOptions& options, bool targetUnusable,
               std::unordered_map<std::wstring, engine::Checksum128> saved, RestoreProgress& progress,
               RestoreReport& report)
        : contents_(contents),
          options_(options),
          targetUnusable_(targetUnusable),
          progress_(progress),
          report_(report),
          ahead_([&progress] { return progress.StopRequested(); }, ThreadsFor(options.conflict)) {
        run_.saved = std::move(saved);
        run_.setOnDisc = IsOnOpticalDisc(contents.setFolder);
        run_.setPlace = PlaceOfFolder(contents.setFolder);
        run_.temporaryPrefix =
            L".rewind-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-";
    }

    void Run() {
        const size_t first = report_.files.size();
        report_.files.resize(first + contents_.files.size());
        results_ = report_.files.data() + first;
        for (size_t index = 0; index < contents_.files.size(); ++index) {
            const SetFile& file = contents_.files[index];
            progress_.BeginFile(file.originalPath);
            report_.bytesWritten += RunFile(index);
            progress_.EndFile(file.size);
        }
    }

private:
    struct Step {
        std::unique_ptr<FileRestore> restore;
        bool copy = false;   // its data is to be copied
        bool ahead = false;  // by the pool
    };

    uint64_t RunFile(size_t index) {
        FileResult& result = results_[index];
        const SetFile& file = contents_.files[index];
        if (progress_.StopRequested()) {
            if (!steps_.empty()) {
                Step step = TakeStep();
                if (step.ahead) {
                    const uint64_t bytes = step.restore->Drop(Replay(ahead_.TakeNext()));
                    if (result.status == FileStatus::Restored) return bytes;
                }
            }
            result = {file.originalPath, TargetPathOf(file, options_), FileStatus::Stopped, Problem::None,
                      NameProblem::None, 0};
            return 0;
        }
        if (targetUnusable_) {
            result = {file.originalPath, {}, FileStatus::Failed, Problem::CannotMakeFolder, NameProblem::None,
                      ERROR_BAD_PATHNAME};
            return 0;
        }
        if (steps_.empty()) PrepareNext();
        PrepareFollowing(index);
        Step step = TakeStep();
        if (!step.copy) return 0;
        return step.restore->Finish(step.ahead ? Replay(ahead_.TakeNext()) : CopyHere(step.restore->job()));
    }

    // Prepares the next file not yet prepared; a small one's copy goes to the pool.
    void PrepareNext() {
        const size_t index = prepared_++;
        const SetFile& file = contents_.files[index];
        Step step{std::make_unique<FileRestore>(file, options_, run_, results_[index])};
        step.copy = step.restore->Prepare();
        step.ahead = step.copy && file.size <= engine::kCopyAheadMaxSize;
        if (step.ahead) ahead_.Queue(step.restore->job());
        steps_.push_back(std::move(step));
    }

    // Prepares the small files after `current` up to the pool's window, as
    // long as they go to the folder made last: folders are made in set order,
    // and none is made ahead of its file's turn.
    void PrepareFollowing(size_t current) {
        while (prepared_ < contents_.files.size() && prepared_ - current < engine::kCopyAheadWindow &&
               !progress_.StopRequested()) {
            const SetFile& file = contents_.files[prepared_];
            if (file.size > engine::kCopyAheadMaxSize) return;
            if (run_.readyFolder.empty() || platform::FolderOf(TargetPathOf(file, options_)) != run_.readyFolder)
                return;
            PrepareNext();
        }
    }

    Step TakeStep() {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        return step;
    }

    // The bytes of a file the pool copied count when its turn comes.
    engine::CopyOutcome Replay(const engine::FileCopyResult& copied) {
        progress_.AddBytes(copied.outcome.bytes);
        return copied.outcome;
    }

    engine::CopyOutcome CopyHere(const engine::FileCopyJob& job) {
        uint64_t counted = 0;
        return engine::CopyWholeFile(
            job,
            [&](uint64_t written) {
                progress_.AddBytes(written - counted);
                counted = written;
                return !progress_.StopRequested();
            },
            buffer_);
    }

    const SetContents& contents_;
    const RestoreOptions& options_;
    const bool targetUnusable_;
    RestoreProgress& progress_;
    RestoreReport& report_;
    FileResult* results_ = nullptr;
    RunState run_;
    std::deque<Step> steps_;  // prepared files from the current one on, in set order
    size_t prepared_ = 0;     // files before this index are prepared
    engine::CopyBuffer buffer_;
    engine::CopyAhead ahead_;  // last: its destructor removes copies not taken while the rest still stands
};

}  // namespace

size_t RestoreReport::Count(FileStatus status) const {
    size_t count = 0;
    for (const FileResult& file : files) count += file.status == status ? 1 : 0;
    return count;
}

size_t RestoreReport::Count(DataCheck check) const {
    size_t count = 0;
    for (const FileResult& file : files) count += file.check == check ? 1 : 0;
    return count;
}

bool RestoreReport::Complete() const {
    return Count(FileStatus::Failed) == 0 && Count(FileStatus::Refused) == 0 && Count(FileStatus::Stopped) == 0 &&
           Count(DataCheck::Differs) == 0;
}

DWORD RestoredAttributes(DWORD saved, bool setOnDisc) {
    DWORD kept = saved & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (setOnDisc) kept &= ~DWORD(FILE_ATTRIBUTE_READONLY);
    return kept ? kept : FILE_ATTRIBUTE_NORMAL;
}

std::wstring TargetPathOf(const SetFile& file, const RestoreOptions& options) {
    if (options.targetFolder.empty()) return file.originalPath;
    return platform::JoinPath(options.targetFolder, file.relativePath);
}

std::wstring NumberedName(std::wstring_view path, int number) {
    const std::wstring folder = platform::FolderOf(path);
    const std::wstring name = platform::FileNameOf(path);
    const size_t dot = name.rfind(L'.');
    const bool hasExtension = dot != std::wstring::npos && dot > 0;
    const std::wstring numbered = (hasExtension ? name.substr(0, dot) : name) + L" (" + std::to_wstring(number) + L")" +
                                  (hasExtension ? name.substr(dot) : L"");
    return folder.empty() ? numbered : platform::JoinPath(folder, numbered);
}

RestoreReport RestoreFiles(const SetContents& contents, const RestoreOptions& options, RestoreProgress& progress) {
    RestoreReport report;
    for (const RefusedEntry& entry : contents.refused)
        report.files.push_back({entry.originalPath, {}, FileStatus::Refused, Problem::UnsafeName, entry.problem, 0});

    RestoreOptions resolved = options;
    if (!resolved.targetFolder.empty())
        resolved.targetFolder = platform::WithoutTrailingBackslash(platform::FullPathOf(resolved.targetFolder));
    const bool targetUnusable = !options.targetFolder.empty() && resolved.targetFolder.empty();
    const std::optional<engine::Manifest> manifest = engine::ReadManifest(contents.setFolder);
    report.checkable = manifest.has_value();
    progress.Begin(contents.files.size(), contents.TotalBytes());
    RestoreRun(contents, resolved, targetUnusable, SavedChecksums(manifest), progress, report).Run();
    report.stopped = progress.StopRequested();
    progress.BeginFile({});
    return report;
}

}  // namespace quickrestore
