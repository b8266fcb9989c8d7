#pragma once
// Saving a project that the user confirmed on a wizard's schedule step: the
// project file (and, for a category project, its own copy of the category
// file) in the project folder, then the schedule entry that runs it. The
// wizard fills and trims the record and refuses an empty name before this.
// COM must be initialised on the calling thread.
#include <string>

#include "project/project_document.h"
#include "project/project_record.h"
#include "schedule/schedule_entry.h"

namespace schedule {

enum class ProjectSaveResult { Saved, NoFreeName, CategoryCopyFailed, ProjectWriteFailed, ScheduleWriteFailed };

// A tree project with its folder-tree selection.
[[nodiscard]] ProjectSaveResult SaveTreeProject(const project::ProjectRecord& record,
                                                const project::ContentTree& selection, const ScheduleChoice& choice);

// A category project: `categoryFile` (the set in use) is copied to a free
// name in the project folder first, and the project refers to the copy.
// `kind` is 0 for the personal set's page, 1 for the quick set's.
[[nodiscard]] ProjectSaveResult SaveCategoryProject(const project::ProjectRecord& record,
                                                    const std::wstring& categoryFile, int32_t kind,
                                                    const ScheduleChoice& choice);

}  // namespace schedule
