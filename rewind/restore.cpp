#include "rewind/restore.h"

#include <vector>

#include "platform/file_attributes.h"
#include "platform/full_path.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quickrestore {

namespace {

constexpr size_t kChunkBytes = 1 << 20;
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

// What the files of one run share: the copy buffer, and the last folder known
// to be in place (files come folder by folder).
struct RunState {
    std::vector<char> buffer = std::vector<char>(kChunkBytes);
    std::wstring readyFolder;
    bool setOnDisc = false;
};

// A set burned to a disc shows every file read-only, whatever the original was.
bool IsOnOpticalDisc(const std::wstring& folder) {
    const std::wstring root = platform::WithTrailingBackslash(platform::SplitDriveFolder(folder).drive);
    return root.size() == 3 && GetDriveTypeW(root.c_str()) == DRIVE_CDROM;
}

// One file on its way to the target; fills `result` as it goes.
class FileRestore {
public:
    FileRestore(const SetFile& file, const RestoreOptions& options, RestoreProgress& progress, RunState& run,
                FileResult& result)
        : file_(file), options_(options), progress_(progress), run_(run), result_(result) {}

    uint64_t Run() {
        result_.originalPath = file_.originalPath;
        result_.targetPath = TargetPathOf(file_, options_);
        if (!CheckPath() || !EnsureFolder()) return 0;
        if (!ResolveConflict()) return 0;
        return Copy();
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
        const std::wstring full = platform::FullPathOf(result_.targetPath);
        if (full.empty() || !platform::StartsWithNoCase(full, platform::WithTrailingBackslash(base)))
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
        if (belowTarget && !platform::CreateFolderTree(folder)) return Fail(Problem::CannotMakeFolder, GetLastError());
        const std::wstring below = wanted.substr(folder.size());
        for (const std::wstring& name : SplitNames(below)) {
            if (name.empty()) continue;
            folder = platform::JoinPath(folder, name);
            const DWORD attributes = AttributesOf(folder);
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                if (!CreateDirectoryW(platform::ExtendedLengthPath(folder).c_str(), nullptr) &&
                    GetLastError() != ERROR_ALREADY_EXISTS)
                    return Fail(Problem::CannotMakeFolder, GetLastError());
            } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return Fail(Problem::CannotMakeFolder, ERROR_ALREADY_EXISTS);
            } else if (belowTarget && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                return Fail(Problem::LinkInTarget, 0, FileStatus::Refused);
            }
        }
        run_.readyFolder = wanted;
        return true;
    }

    // Decides the final name; false when the file is not to be written.
    bool ResolveConflict() {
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
            if (AttributesOf(candidate) == INVALID_FILE_ATTRIBUTES) {
                result_.targetPath = candidate;
                asCopy_ = true;
                return true;
            }
        }
        return Fail(Problem::NoFreeName);
    }

    // A new, empty file beside the target that only this run knows of.
    platform::UniqueHandle CreateTemporary() {
        const std::wstring folder = platform::FolderOf(result_.targetPath);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary_ = platform::JoinPath(folder, L".rewind-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                                        std::to_wstring(GetTickCount64() + attempt) + L".tmp");
            platform::UniqueHandle handle(CreateFileW(platform::ExtendedLengthPath(temporary_).c_str(), GENERIC_WRITE,
                                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle || GetLastError() != ERROR_FILE_EXISTS) return handle;
        }
        return {};
    }

    void DropTemporary() { DeleteFileW(platform::ExtendedLengthPath(temporary_).c_str()); }

    // Copies the data into a temporary file, then gives it the final name,
    // times and attributes. Returns the bytes written.
    uint64_t Copy() {
        platform::UniqueHandle source(CreateFileW(platform::ExtendedLengthPath(file_.setPath).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                                  nullptr));
        if (!source) {
            Fail(Problem::CannotRead, GetLastError());
            return 0;
        }
        platform::UniqueHandle target = CreateTemporary();
        if (!target) {
            Fail(Problem::CannotWrite, GetLastError());
            return 0;
        }
        if (!CopyData(source.get(), target.get()) || !CopyTimes(source.get(), target.get())) {
            target.reset();
            DropTemporary();
            return 0;
        }
        target.reset();
        if (!MoveIntoPlace()) {
            DropTemporary();
            return 0;
        }
        const DWORD attributes = RestoredAttributes(file_.attributes, run_.setOnDisc);
        if (!platform::WriteFileAttributes(result_.targetPath, attributes)) {
            Fail(Problem::CannotWrite, GetLastError());
            return written_;
        }
        result_.status = asCopy_ ? FileStatus::RestoredAsCopy : FileStatus::Restored;
        return written_;
    }

    bool CopyData(HANDLE source, HANDLE target) {
        std::vector<char>& buffer = run_.buffer;
        for (;;) {
            if (progress_.StopRequested()) return Fail(Problem::None, 0, FileStatus::Stopped);
            DWORD read = 0;
            if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
                return Fail(Problem::CannotRead, GetLastError());
            if (read == 0) return true;
            DWORD written = 0;
            if (!WriteFile(target, buffer.data(), read, &written, nullptr))
                return Fail(Problem::CannotWrite, GetLastError());
            if (written != read) return Fail(Problem::CannotWrite, ERROR_DISK_FULL);
            written_ += read;
            progress_.AddBytes(read);
        }
    }

    // The saved copy's times; a replaced file is flushed first so that a crash
    // cannot leave the old name pointing at data not yet on the disk.
    bool CopyTimes(HANDLE source, HANDLE target) {
        FILETIME created, accessed, modified;
        if (!GetFileTime(source, &created, &accessed, &modified) ||
            !SetFileTime(target, &created, &accessed, &modified) || (replacing_ && !FlushFileBuffers(target)))
            return Fail(Problem::CannotWrite, GetLastError());
        return true;
    }

    // Gives the temporary file the final name; an existing file is replaced
    // only under the overwrite and newer rules, its read-only, hidden and
    // system marks cleared first (and put back when the replace fails).
    bool MoveIntoPlace() {
        const std::wstring target = platform::ExtendedLengthPath(result_.targetPath);
        const std::wstring temporary = platform::ExtendedLengthPath(temporary_);
        if (!replacing_) {
            if (MoveFileExW(temporary.c_str(), target.c_str(), 0)) return true;
            return Fail(Problem::CannotWrite, GetLastError());
        }
        const DWORD previous = GetFileAttributesW(target.c_str());
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        const DWORD error = GetLastError();
        if (previous != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), previous);
        return Fail(Problem::CannotWrite, error);
    }

    const SetFile& file_;
    const RestoreOptions& options_;
    RestoreProgress& progress_;
    RunState& run_;
    FileResult& result_;
    std::wstring temporary_;
    uint64_t written_ = 0;
    bool replacing_ = false;
    bool asCopy_ = false;
};

}  // namespace

size_t RestoreReport::Count(FileStatus status) const {
    size_t count = 0;
    for (const FileResult& file : files) count += file.status == status ? 1 : 0;
    return count;
}

bool RestoreReport::Complete() const {
    return Count(FileStatus::Failed) == 0 && Count(FileStatus::Refused) == 0 && Count(FileStatus::Stopped) == 0;
}

RestoreProgress::Snapshot RestoreProgress::Read() const {
    Snapshot snapshot{bytesDone_, bytesTotal_, filesDone_, filesTotal_, {}};
    std::lock_guard lock(currentLock_);
    snapshot.currentFile = current_;
    return snapshot;
}

void RestoreProgress::Begin(size_t files, uint64_t bytes) {
    filesTotal_ = files;
    bytesTotal_ = bytes;
    filesDone_ = 0;
    bytesDone_ = 0;
    settledBytes_ = 0;
}

void RestoreProgress::BeginFile(const std::wstring& path) {
    std::lock_guard lock(currentLock_);
    current_ = path;
}

void RestoreProgress::EndFile(uint64_t fileBytes) {
    settledBytes_ += fileBytes;
    bytesDone_ = settledBytes_;
    ++filesDone_;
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
    progress.Begin(contents.files.size(), contents.TotalBytes());
    RunState run;
    run.setOnDisc = IsOnOpticalDisc(contents.setFolder);
    for (const SetFile& file : contents.files) {
        FileResult& result = report.files.emplace_back();
        progress.BeginFile(file.originalPath);
        uint64_t written = 0;
        if (progress.StopRequested()) {
            result = {file.originalPath,   TargetPathOf(file, resolved),
                      FileStatus::Stopped, Problem::None,
                      NameProblem::None,   0};
        } else if (!options.targetFolder.empty() && resolved.targetFolder.empty()) {
            result = {file.originalPath, {}, FileStatus::Failed, Problem::CannotMakeFolder, NameProblem::None,
                      ERROR_BAD_PATHNAME};
        } else {
            written = FileRestore(file, resolved, progress, run, result).Run();
        }
        report.bytesWritten += written;
        progress.EndFile(file.size);
    }
    report.stopped = progress.StopRequested();
    progress.BeginFile({});
    return report;
}

}  // namespace quickrestore
