#include "schedule/scheduled_project.h"

#include <windows.h>

#include <functional>

#include "project/project_file_name.h"

namespace schedule {
namespace {

// Names the project file, writes it, and only when it was written adds the
// entry that runs it (an entry without its project would never show).
ProjectSaveResult WriteAndSchedule(const std::function<bool(const std::wstring&)>& write,
                                   const ScheduleChoice& choice) {
    const std::optional<std::wstring> path = project::MakeProjectFilePath();
    if (!path) return ProjectSaveResult::NoFreeName;
    if (!write(*path)) return ProjectSaveResult::ProjectWriteFailed;
    return AddScheduleEntry(choice, *path) ? ProjectSaveResult::Saved : ProjectSaveResult::ScheduleWriteFailed;
}

}  // namespace

ProjectSaveResult SaveTreeProject(const project::ProjectRecord& record, const project::ContentTree& selection,
                                  const ScheduleChoice& choice) {
    return WriteAndSchedule(
        [&](const std::wstring& path) { return project::ProjectDocumentWriter::WriteTree(path, selection, record); },
        choice);
}

ProjectSaveResult SaveCategoryProject(const project::ProjectRecord& record, const std::wstring& categoryFile,
                                      int32_t kind, const ScheduleChoice& choice) {
    // The copy takes the plain time-stamped name, so a project file made in
    // the same second takes the next number.
    const std::optional<std::wstring> copy = project::MakeProjectFilePath();
    if (!copy) return ProjectSaveResult::NoFreeName;
    if (!CopyFileW(categoryFile.c_str(), copy->c_str(), TRUE)) return ProjectSaveResult::CategoryCopyFailed;
    const ProjectSaveResult result = WriteAndSchedule(
        [&](const std::wstring& path) {
            return project::ProjectDocumentWriter(kind).WriteCategory(path, record, *copy);
        },
        choice);
    if (result == ProjectSaveResult::NoFreeName || result == ProjectSaveResult::ProjectWriteFailed)
        DeleteFileW(copy->c_str());
    return result;
}

}  // namespace schedule
