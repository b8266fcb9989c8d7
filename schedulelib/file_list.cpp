/*
 * Builds the list of files a saved project backs up. BuildProjectFileList turns the project
 * record's backup type, hidden-file flag, progress and stop flag into walk options. A tree
 * project's content tree is read and collected through the user's filters. A category project's
 * file is loaded over the settings store's disks and options, then scanned through
 * ScanCategorySelection. Both paths fill the caller's ScanResult, and a stop flag set at any time
 * makes the result Stopped, even after a walk that finished.
 */
#include "schedulelib/file_list.h"

#include "selection/category_file.h"
#include "settings/settings_store.h"

namespace schedulelib {
namespace {

constexpr int kQuickScanMode = 1;
constexpr int kPersonalScanMode = 5;

// A null stop pointer means the walk can never be stopped.
bool Stopped(const FileListOptions& options) {
    return options.stop && options.stop->load();
}

}  // namespace

bool ScanCategorySelection(const selection::CategorySet& set, bool quickSet, const FileListOptions& options,
                           selection::ScanResult& result) {
    const selection::FilterSet noFilters;
    const selection::ScanFolders folders = selection::BuildScanFolders();
    selection::ScanJob job({&set, &set, &noFilters, &folders});
    job.SetMode(quickSet ? kQuickScanMode : kPersonalScanMode);
    job.SetFullBackup(options.fullBackup);
    job.SetRules(selection::ReadScanRules(options.filterHiddenFiles));
    job.SetNotifySuppressed(true);
    // A stop is only noticed here, when the scan reports a folder: the folder goes to the caller
    // first, then a set flag asks the job to end.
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
        result.Clear();
        selection::CollectSelection(*selection, filters, options, result);
    } else {
        // The file's disk mask counts over the candidate disks the settings
        // store lists; its options override the user's current ones.
        selection::CategorySet set;
        selection::CategorySet unused;
        // Fills `set` with the stored disks and options first, so the category file loaded next
        // overrides what it records; the second set is discarded.
        settings::SettingsStore().LoadInto(set, unused);
        if (record.categoryFile.empty() || !selection::LoadCategorySetFrom(record.categoryFile, set))
            return FileListError::SelectionUnreadable;
        if (!ScanCategorySelection(set, record.projectKind == project::kQuickCategoryProject, options, result))
            return FileListError::Stopped;
    }
    return Stopped(options) ? FileListError::Stopped : FileListError::None;
}

}  // namespace schedulelib
