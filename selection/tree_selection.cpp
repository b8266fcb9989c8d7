/*
 * Turns a ticked folder tree into a ScanResult. CollectSelection builds one Collector per call and
 * feeds it each top-level folder. Collect hands wholly selected folders to the scanner's
 * ScanFolder, using a context set up once in the constructor. For partly selected folders it tests
 * each listed file name against a matcher built from the filters alone, reads the file's
 * attributes and sorts it into the taken or the unchanged list. ContentTreeFromDriveRoot wraps one
 * folder in partly selected parents up to its drive root.
 */
#include "selection/tree_selection.h"

#include "platform/directory_listing.h"
#include "platform/file_attributes.h"
#include "platform/path.h"

namespace selection {
namespace {

constexpr int kTreeScanMode = 2;  // the advanced backup's filter rules

// One walk of a selection; wholly selected folders go through the scanner's
// own folder walk in its filter mode, and selected files meet the same
// extension test.
class Collector {
public:
    // The matcher gets an empty category set, so only the filters decide which listed file names
    // pass.
    Collector(const FilterSet& filters, const CollectOptions& options, ScanResult& result)
        : options_(options), matcher_(BuildScanMatcher(kTreeScanMode, CategorySet{}, filters)), result_(result) {
        context_.filters = &filters;
        context_.mode = kTreeScanMode;
        context_.fullBackup = options.fullBackup;
        context_.rules = ReadScanRules(options.filterHiddenFiles);
        // What the user ticked is taken as ticked: no temporary or cache
        // folders are left out, only backup sets, links and the recycle bin.
        context_.folders = nullptr;
        // The progress callback and the stop flag are also handed to the scanner's walk, so whole
        // folders see the same ones.
        context_.progress = options.progress;
        context_.stop = options.stop;
    }

    void Collect(const ContentFolder& folder) {
        if (Stopped()) return;
        // A missing folder becomes one skipped entry whose path ends in a backslash, and nothing
        // below it is walked.
        if (!platform::FolderExists(folder.path)) {
            result_.skipped.push_back({platform::WithTrailingBackslash(folder.path), EntryKind::Folder,
                                       SkipReason::FolderUnreadable, ERROR_PATH_NOT_FOUND});
            return;
        }
        if (folder.state == ContentState::Whole) {
            ScanFolder(context_, folder.path, result_);
            return;
        }
        // Within a partly selected folder the order is: wholly selected subfolders, then the
        // folder's own listed files, then partly selected subfolders, each in list order.
        for (const ContentFolder& child : folder.folders)
            if (child.state == ContentState::Whole) Collect(child);
        CollectListedFiles(folder);
        for (const ContentFolder& child : folder.folders)
            if (child.state != ContentState::Whole) Collect(child);
    }

private:
    // A null stop pointer means the walk is never stopped.
    bool Stopped() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }

    // A listed file that is gone stays in the list: the run then reports it.
    void CollectListedFiles(const ContentFolder& folder) {
        ScannedFolder listed{platform::WithTrailingBackslash(folder.path), {}};
        ScannedFolder unchanged{listed.folder, {}};
        // A file that fails GetFileAttributesExW skips the incremental test and is taken with the
        // ScannedFile defaults for size and times, so the run meets it and reports it.
        for (const std::wstring& name : folder.files) {
            if (Stopped()) return;
            if (!matcher_.SelectsFile(name)) continue;
            ScannedFile file;
            file.path = platform::JoinPath(folder.path, name);
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExW(platform::ExtendedLengthPath(file.path).c_str(), GetFileExInfoStandard, &data)) {
                // The size joins the two 32-bit halves: high 1 and low 5 give 4294967301 bytes.
                file.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                file.attributes = data.dwFileAttributes;
                file.lastWriteTime = data.ftLastWriteTime;
                file.changeTime = platform::ReadChangeTime(file.path).value_or(FILETIME{});
                // Unchanged files are set aside without adding to the filter statistics or calling
                // progress.
                if (!options_.fullBackup && !IsArchivePending(file)) {
                    unchanged.files.push_back(std::move(file));
                    continue;
                }
            }
            result_.statistics.filterFiles += 1;
            result_.statistics.filterBytes += file.size;
            listed.files.push_back(std::move(file));
            if (options_.progress) options_.progress(listed.folder);
        }
        // An empty list adds no folder entry, so a folder whose files were all filtered out leaves
        // no trace.
        if (!listed.files.empty()) result_.folders.push_back(std::move(listed));
        if (!unchanged.files.empty()) result_.unchanged.push_back(std::move(unchanged));
    }

    static bool IsArchivePending(const ScannedFile& file) {
        const DWORD attributes = platform::ListedFileAttributes(file.path, file.attributes);
        // Attributes that cannot be read count as pending, so such a file is taken rather than
        // left out.
        return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_ARCHIVE);
    }

    const CollectOptions& options_;
    const ScanMatcher matcher_;
    ScanContext context_;
    ScanResult& result_;
};

}  // namespace

ContentTree ContentTreeFromDriveRoot(ContentFolder folder) {
    for (;;) {
        const std::wstring parent = platform::FolderOf(folder.path);
        // A parent of three characters or fewer is taken as the drive root. For C:\Users\Me the
        // loop wraps it in C:\Users, then in C:\, and returns that single root.
        const bool root = parent.size() <= 3;
        ContentFolder up{root ? platform::WithTrailingBackslash(parent) : parent, ContentState::Partial, {}, {}};
        up.folders.push_back(std::move(folder));
        folder = std::move(up);
        if (root) return {folder};
    }
}

void CollectSelection(const ContentTree& selection, const FilterSet& filters, const CollectOptions& options,
                      ScanResult& result) {
    result.incremental = !options.fullBackup;
    Collector collector(filters, options, result);
    for (const ContentFolder& folder : selection) collector.Collect(folder);
}

}  // namespace selection
