/*
 * Finishes a backup set on disk and handles the archive attribute of its sources after a run.
 * MarkAndEquipSet writes the marker and copies the category file and restore media through
 * CopyIntoSet. FinishingBytes estimates, from the same settings, what those steps add, so the
 * free-space check can count it. ClearArchiveMarks samples a few sources through
 * MarkSourceBackedUp. Once a clearing reads back as clear, it hands the rest to
 * MarkSourcesBackedUp, which shares one atomic index between the calling thread and two helpers.
 */
#include "engine/restore_media.h"

#include <atomic>
#include <memory>

#include "config/configuration.h"
#include "engine/catalogue/set_layout.h"
#include "platform/directory_listing.h"
#include "platform/file_attributes.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/worker_thread.h"

namespace engine {

namespace {

// Room for a catalogue (a few kilobytes) and the set marker, with their
// clusters.
constexpr uint64_t kCatalogueAllowance = 64 * 1024;

// A folder also passes FileExists, so it is excluded here; a folder bearing the tool's name is
// then not taken for the tool.
bool IsFile(const std::wstring& path) {
    return platform::FileExists(path) && !platform::FolderExists(path);
}

uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Returns 0 when the attributes cannot be read, so a missing file adds nothing to
    // FinishingBytes; the extended-length form lets paths past MAX_PATH be sized.
    if (!GetFileAttributesExW(platform::ExtendedLengthPath(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    // The two 32-bit halves make one size: high 1 and low 16 give 4,294,967,312.
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool CopiesCategory(const std::wstring& categoryFile) {
    return config::GetProductInt(config::product::kCopyCategory) && !categoryFile.empty();
}

bool CopiesRestoreMedia() {
    return config::GetProductInt(config::product::kCopyRestore) &&
           IsFile(platform::JoinPath(config::Config().programFolder, kRestoreToolName));
}

// Creates or truncates an empty marker and closes it before touching attributes; a failure to hide
// it does not make the marker count as failed.
bool WriteSetMarker(const std::wstring& setFolder) {
    const std::wstring marker = platform::JoinPath(setFolder, kSetMarkerName);
    platform::UniqueHandle file{
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return false;
    file.reset();
    if (config::GetInstallInt(config::install::kHideBackupedFlag)) {
        const DWORD attributes = GetFileAttributesW(marker.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(marker.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    return true;
}

// Copies a file into the set; a file that is not there to copy counts as
// done (the set is complete without it), a copy that failed does not.
bool CopyIntoSet(const std::wstring& from, const std::wstring& to) {
    if (!IsFile(from)) return true;
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    DeleteFileW(to.c_str());  // nothing half-written stays
    return false;
}

}  // namespace

bool MarkAndEquipSet(const std::wstring& categoryFile, const std::wstring& setFolder) {
    bool finished = true;
    // Each later step is written as copy && finished with the copy first, so every step still runs
    // after an earlier one failed, and any failure leaves the result false.
    if (config::GetInstallInt(config::install::kSupportBackupedFlag)) finished = WriteSetMarker(setFolder);
    if (CopiesCategory(categoryFile))
        finished = CopyIntoSet(categoryFile, platform::JoinPath(setFolder, kSetCategoryFileName)) && finished;
    // Only the setting is tested here; CopyRestoreMedia itself returns true when the tool is not
    // in the program folder.
    if (config::GetProductInt(config::product::kCopyRestore)) finished = CopyRestoreMedia(setFolder) && finished;
    return finished;
}

bool CopyRestoreMedia(const std::wstring& setFolder) {
    const std::wstring program = config::Config().programFolder;
    // Without the tool nothing is copied and the set still counts as finished.
    if (!IsFile(platform::JoinPath(program, kRestoreToolName))) return true;
    bool finished = true;
    for (const RestoreMediaFile& file : kRestoreMedia) {
        const bool copied = CopyIntoSet(platform::JoinPath(program, file.programFile),
                                        platform::JoinPath(setFolder, file.setFile));
        // A failed optional file does not spoil the result; a required failure does, but the
        // remaining files are still copied.
        finished = (copied || file.optional) && finished;
    }
    return finished;
}

uint64_t FinishingBytes(const std::wstring& categoryFile) {
    // Starts from the fixed 65,536-byte allowance; with a 2,000-byte category file being copied
    // and no restore tool, the total is 67,536.
    uint64_t bytes = kCatalogueAllowance;
    if (CopiesCategory(categoryFile)) bytes += SizeOf(categoryFile);
    // Same conditions as the copying steps, so only files MarkAndEquipSet would copy are counted;
    // a missing one adds 0, as its copy is skipped.
    if (CopiesRestoreMedia())
        for (const RestoreMediaFile& file : kRestoreMedia)
            bytes += SizeOf(platform::JoinPath(config::Config().programFolder, file.programFile));
    return bytes;
}

bool LaunchRestoreTool(const BackupSetRecord& record) {
    std::wstring tool = platform::JoinPath(record.saveTo, kRestoreToolName);
    // An empty saveTo would join to a bare tool name, so it falls straight back to the program
    // folder's copy.
    if (record.saveTo.empty() || !IsFile(tool))
        tool = platform::JoinPath(config::Config().programFolder, kRestoreToolName);
    if (!IsFile(tool)) return false;
    // The catalogue path is quoted after /F: so a path with spaces reaches the tool whole; the
    // result says only whether the process started.
    return platform::StartProgram(tool, L"/F:\"" + record.destDozFile + L"\"").has_value();
}

bool IsArchivedAlready(const std::wstring& path) {
    return (platform::ReadFileAttributes(path) & FILE_ATTRIBUTE_ARCHIVE) == 0;
}

bool MarkSourceBackedUp(const SavedSource& file) {
    const std::optional<platform::FileStamp> now = platform::ReadFileStamp(file.path);
    // No readable stamp, or an archive bit already clear, leaves nothing to clear and returns
    // false.
    if (!now || !(now->attributes & FILE_ATTRIBUTE_ARCHIVE)) return false;
    // A last-write time differing from the saved one means the file was written after its copy, so
    // its bit stays set.
    if (CompareFileTime(&now->lastWrite, &file.lastWrite) != 0) return false;
    // Only the archive bit is removed; the other attributes are written back as read.
    return platform::WriteFileAttributes(file.path, now->attributes & ~FILE_ATTRIBUTE_ARCHIVE);
}

void MarkSourcesBackedUp(const std::vector<SavedSource>& files) {
    constexpr unsigned kHelpers = 2;  // besides the calling thread
    // One shared atomic counter hands out indices, so each file is marked once whichever thread
    // takes it; a thread stops at its first index past the end.
    std::atomic<size_t> next = 0;
    const auto markRest = [&] {
        for (size_t index = next++; index < files.size(); index = next++) MarkSourceBackedUp(files[index]);
    };
    std::vector<std::unique_ptr<platform::WorkerThread>> helpers;
    // With one file or none, no helpers start; a failed Start is ignored, as the calling thread's
    // loop takes every index left.
    for (unsigned i = 0; i < kHelpers && files.size() > 1; ++i) {
        helpers.push_back(std::make_unique<platform::WorkerThread>(markRest));
        (void)helpers.back()->Start();
    }
    markRest();
    helpers.clear();  // each waits for its thread
}

ArchiveClearing ClearArchiveMarks(const std::vector<SavedSource>& files) {
    ArchiveClearing clearing;
    size_t sampled = 0;
    size_t next = 0;
    // Stops after kClearingSamples files actually cleared, at the first read-back showing clear,
    // or at the end; files whose clearing was refused do not count as samples.
    while (next < files.size() && sampled < kClearingSamples && clearing.works != true) {
        const SavedSource& file = files[next];
        const std::optional<FILETIME> before = platform::ReadChangeTime(file.path);
        if (MarkSourceBackedUp(file)) {
            ++sampled;
            // works holds the latest sample only; the loop ends as soon as it is true.
            clearing.works = IsArchivedAlready(file.path);
            const std::optional<FILETIME> after = platform::ReadChangeTime(file.path);
            // Only a file untouched since its copy takes the new time: a
            // change made after the copy must still show next time.
            if (before && after && CompareFileTime(&*before, &file.changeTime) == 0)
                clearing.changeTimes.emplace_back(next, *after);
        }
        ++next;
    }
    // The rest begin after the last file examined, and examined files that were not cleared are
    // not retried: with ten files, where file 1 is the first cleared and reads back clear, files 2
    // to 9 go to MarkSourcesBackedUp.
    if (clearing.works == true)
        MarkSourcesBackedUp(std::vector<SavedSource>(files.begin() + static_cast<std::ptrdiff_t>(next), files.end()));
    return clearing;
}

}  // namespace engine
