#pragma once
// The file list of a saved project, as the backup run copies it: a tree
// project's "Content" selection or a category project's own category file.
//
// Threads: the library's run thread (COM initialised for the project file).
#include <atomic>
#include <functional>
#include <string>

#include "project/project_document.h"
#include "project/project_record.h"
#include "selection/filters.h"
#include "selection/scan_result.h"
#include "selection/scanner.h"
#include "selection/tree_selection.h"

namespace schedulelib {

// What the walk needs besides the selection (a tree project's "Content" goes
// through `selection::CollectSelection`, as the advanced backup page's run does).
using FileListOptions = selection::CollectOptions;

// A category selection: the selected disks of the set scanned for the set's
// selected extensions (quick rules for `quickSet`, personal rules otherwise).
// False when the scan was stopped.
[[nodiscard]] bool ScanCategorySelection(const selection::CategorySet& set, bool quickSet,
                                         const FileListOptions& options, selection::ScanResult& result);

enum class FileListError { None, ProjectUnreadable, SelectionUnreadable, Stopped };

// The file list of the project in `projectFile`, already read into `record`:
// its "Content" tree narrowed by the user's filters ("BackupFilters.xml"), or
// its category file ("CategoryName") with the disks and options that file
// records; incremental when "BackupType" is 2, hidden system files left out
// when "FilterHiddenFile" is 1.
[[nodiscard]] FileListError BuildProjectFileList(const std::wstring& projectFile, const project::ProjectRecord& record,
                                                 selection::ScanProgress progress, const std::atomic<bool>* stop,
                                                 selection::ScanResult& result);

}  // namespace schedulelib
