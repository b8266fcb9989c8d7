/*
 * Prepares a ProjectRecord for saving: fills it from a wizard page and trims its name.
 */
#include "project/project_record.h"

#include <cwctype>

#include "platform/guid.h"

namespace project {

bool FillProjectFromPage(const ProjectPageSource& page, bool skipHiddenFiles, ProjectRecord& record) {
    // The identity is made first, so on failure the record is left unchanged.
    const std::optional<GUID> id = platform::NewGuid();
    if (!id) return false;
    record.recordSize = kRecordSizeFilled;
    record.projectId = *id;
    record.comment = page.Comment().substr(0, kMaxCommentLength);
    record.compression = 0;
    record.backupType = page.IncrementalSelected() ? kIncrementalBackup : kFullBackup;
    record.password.clear();
    record.projectName = page.ProjectName().substr(0, kMaxProjectNameLength);
    record.destType = kDestinationFolderOnDisk;
    record.destPath = page.Destination().substr(0, kMaxDestinationLength);
    // Fields the fill does not set, such as the include and exclude lists and categoryFile, keep
    // their earlier values.
    record.driveTable = engine::BuildDriveTable().entries;
    record.filterHiddenFiles = skipHiddenFiles ? 1 : 0;
    return true;
}

bool TrimProjectName(ProjectRecord& record) {
    std::wstring& name = record.projectName;
    size_t begin = 0;
    while (begin < name.size() && iswspace(name[begin])) ++begin;
    size_t end = name.size();
    while (end > begin && iswspace(name[end - 1])) --end;
    name = name.substr(begin, end - begin);
    return !name.empty();
}

}  // namespace project
