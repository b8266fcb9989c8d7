#include "schedulelib/file_list.h"

#include "platform/file_attributes.h"
#include "platform/path.h"
#include "selection/category_file.h"
#include "settings/settings_store.h"

namespace schedulelib {
namespace {

constexpr int kTreeScanMode = 2;  // the advanced backup's filter rules
constexpr int kQuickScanMode = 1;
constexpr int kPersonalScanMode = 5;

bool Stopped(const FileListOptions& options) {
    return options.stop && options.stop->load();
}

// The walk of a tree selection; wholly selected folders go through the
// scanner's own folder walk in its filter mode.
class TreeCollector {
public:
    TreeCollector(const selection::FilterSet& filters, const FileListOptions& options, selection::ScanResult& result)
        : options_(options), filterStrings_(selection::BuildFilterStrings(filters)), result_(result) {
        context_.filters = &filters;
        context_.mode = kTreeScanMode;
        context_.fullBackup = options.fullBackup;
        context_.rules = selection::ReadScanRules(options.filterHiddenFiles);
        // What the user ticked is taken as ticked: no temporary or cache
        // folders are left out, only backup sets, links and the recycle bin.
        context_.folders = nullptr;
        context_.progress = options.progress;
        context_.stop = options.stop;
    }

    void Collect(const project::ContentFolder& folder) {
        if (Stopped(options_)) return;
        if (!platform::FolderExists(folder.path)) {
            result_.skipped.push_back({platform::WithTrailingBackslash(folder.path), selection::EntryKind::Folder,
                                       selection::SkipReason::FolderUnreadable, ERROR_PATH_NOT_FOUND});
            return;
        }
        if (folder.state == project::ContentState::Whole) {
            selection::ScanFolder(context_, folder.path, result_);
            return;
        }
        for (const project::ContentFolder& child : folder.folders)
            if (child.state == project::ContentState::Whole) Collect(child);
        CollectListedFiles(folder);
        for (const project::ContentFolder& child : folder.folders)
            if (child.state != project::ContentState::Whole) Collect(child);
    }

private:
    // A listed file that is gone stays in the list: the run then reports it.
    void CollectListedFiles(const project::ContentFolder& folder) {
        selection::ScannedFolder listed{platform::WithTrailingBackslash(folder.path), {}};
        for (const std::wstring& name : folder.files) {
            if (!selection::AcceptByFilter(filterStrings_, name)) continue;
            selection::ScannedFile file;
            file.path = platform::JoinPath(folder.path, name);
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (GetFileAttributesExW(file.path.c_str(), GetFileExInfoStandard, &data)) {
                file.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                file.attributes = data.dwFileAttributes;
                file.lastWriteTime = data.ftLastWriteTime;
                if (!options_.fullBackup && !IsArchivePending(file)) continue;
            }
            if (options_.progress) options_.progress(listed.folder);
            result_.statistics.filterFiles += 1;
            result_.statistics.filterBytes += file.size;
            listed.files.push_back(std::move(file));
        }
        if (!listed.files.empty()) result_.folders.push_back(std::move(listed));
    }

    static bool IsArchivePending(const selection::ScannedFile& file) {
        const DWORD attributes = platform::ListedFileAttributes(file.path, file.attributes);
        return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_ARCHIVE);
    }

    const FileListOptions& options_;
    const selection::FilterStrings filterStrings_;
    selection::ScanContext context_;
    selection::ScanResult& result_;
};

}  // namespace

selection::ScanResult CollectTreeSelection(const project::ContentTree& selection, const selection::FilterSet& filters,
                                           const FileListOptions& options) {
    selection::ScanResult result;
    TreeCollector collector(filters, options, result);
    for (const project::ContentFolder& folder : selection) collector.Collect(folder);
    return result;
}

bool ScanCategorySelection(const selection::CategorySet& set, bool quickSet, const FileListOptions& options,
                           selection::ScanResult& result) {
    const selection::FilterSet noFilters;
    const selection::ScanFolders folders = selection::BuildScanFolders();
    selection::ScanJob job({&set, &set, &noFilters, &folders});
    job.SetMode(quickSet ? kQuickScanMode : kPersonalScanMode);
    job.SetFullBackup(options.fullBackup);
    job.SetRules(selection::ReadScanRules(options.filterHiddenFiles));
    job.SetNotifySuppressed(true);
    job.SetProgressCallback([&](const std::wstring& folder) {
        if (options.progress) options.progress(folder);
        if (Stopped(options)) job.RequestStop();
    });
    const bool completed = job.StartAndWait();
    result = job.result();
    return completed;
}

FileListError BuildProjectFileList(const std::wstring& projectFile, const project::ProjectRecord& record,
                                   selection::ScanProgress progress, const std::atomic<bool>* stop,
                                   selection::ScanResult& result) {
    FileListOptions options;
    options.fullBackup = record.backupType != project::kIncrementalBackup;
    options.filterHiddenFiles = record.filterHiddenFiles != 0;
    options.progress = std::move(progress);
    options.stop = stop;
    if (record.projectKind == project::kTreeProject) {
        const std::optional<project::ContentTree> selection = project::ProjectDocumentReader::ReadContent(projectFile);
        if (!selection) return FileListError::ProjectUnreadable;
        selection::FilterSet filters;
        (void)selection::LoadFilterSet(filters);  // no filter file: no filters
        result = CollectTreeSelection(*selection, filters, options);
    } else {
        // The file's disk mask counts over the candidate disks the settings
        // store lists; its options override the user's current ones.
        selection::CategorySet set;
        selection::CategorySet unused;
        settings::SettingsStore().LoadInto(set, unused);
        if (record.categoryFile.empty() || !selection::LoadCategorySetFrom(record.categoryFile, set))
            return FileListError::SelectionUnreadable;
        if (!ScanCategorySelection(set, record.projectKind == project::kQuickCategoryProject, options, result))
            return FileListError::Stopped;
    }
    return Stopped(options) ? FileListError::Stopped : FileListError::None;
}

}  // namespace schedulelib
