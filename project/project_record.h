#pragma once
// The in-memory form of a backup project: what the wizards fill, the project
// file stores, the history rows keep and the scheduled run reads.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/drives/drive_identity.h"

namespace project {

inline constexpr uint32_t kRecordSizeConstructed = 724;
inline constexpr uint32_t kRecordSizeFilled = 740;

inline constexpr int32_t kFullBackup = 0;
inline constexpr int32_t kIncrementalBackup = 2;

// How the sources of a project were chosen ("BackupProject" in the file).
inline constexpr int32_t kPersonalCategoryProject = 0;
inline constexpr int32_t kQuickCategoryProject = 1;
inline constexpr int32_t kTreeProject = 2;

inline constexpr int32_t kDestinationFolderOnDisk = 1;

// Limits of the texts taken from the wizard's fields.
inline constexpr size_t kMaxProjectNameLength = 260;
inline constexpr size_t kMaxDestinationLength = 260;
inline constexpr size_t kMaxCommentLength = 1025;

// One drive identity per drive letter: entry i belongs to 'A' + i; the part
// of the machine's drive table that projects and catalogues keep.
using DriveEntries = decltype(engine::DriveTable::entries);

struct ProjectRecord {
    // Layout tag: 724 when constructed or reset, 740 once filled for saving.
    uint32_t recordSize = kRecordSizeConstructed;
    int32_t compression = 0;
    std::wstring password;
    std::wstring projectName;
    GUID projectId{};
    // Carried and copied; no operation of the program sets them.
    std::array<int32_t, 6> reservedNumbers{};
    int32_t backupType = kFullBackup;
    // Carried and copied; no operation of the program sets them.
    std::array<std::wstring, 2> reservedTexts;
    std::wstring includeList;
    std::wstring excludeList;
    // Lines separated by CR LF.
    std::wstring comment;
    // A category project's own copy of its category file; empty for a tree project.
    std::wstring categoryFile;
    int32_t destType = 0;
    std::wstring destPath;
    // Carried and copied; no operation of the program sets them.
    std::vector<uint32_t> reservedListA;
    std::array<int32_t, 4> reservedCounts{};
    std::wstring reservedText;
    std::vector<uint32_t> reservedListB;
    int32_t verify = 0;
    DriveEntries driveTable{};
    // The fields below extend the 724 layout to 740.
    int32_t projectKind = 0;
    std::wstring projectIdText;  // "prjID" as read from the file
    std::wstring stopIdText;     // "StopID" as read: the name of the project's stop event
    int32_t filterHiddenFiles = 0;

    // Back to the values of construction.
    void Reset() { *this = ProjectRecord{}; }
};

// What a wizard page offers the fill; the tree wizard and the category wizard
// each implement it over their own pages.
class ProjectPageSource {
public:
    virtual ~ProjectPageSource() = default;
    [[nodiscard]] virtual std::wstring Comment() const = 0;
    [[nodiscard]] virtual bool IncrementalSelected() const = 0;
    [[nodiscard]] virtual std::wstring ProjectName() const = 0;
    [[nodiscard]] virtual std::wstring Destination() const = 0;
};

// Fills `record` for saving: layout 740, a fresh identity, the page's texts
// (cut to their field lengths), a folder destination, the machine's current
// drive table and the hidden-file option. False when no identity can be made.
[[nodiscard]] bool FillProjectFromPage(const ProjectPageSource& page, bool skipHiddenFiles, ProjectRecord& record);

// Removes leading and trailing white space from the name; false when nothing
// is left (such a project must not be saved).
[[nodiscard]] bool TrimProjectName(ProjectRecord& record);

}  // namespace project
