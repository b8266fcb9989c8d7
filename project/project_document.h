#pragma once
// The project file: one XML document per project, built and parsed through
// the platform's XML DOM component and stored as UTF-16 with a byte-order mark.
// COM must be initialised on the calling thread.
#include <optional>
#include <string>
#include <vector>

#include "project/project_record.h"

namespace project {

// The folder-tree selection as the "Content" element stores it.
enum class ContentState { Whole = 2, Partial = 3 };

struct ContentFolder {
    // Full path; a drive root ends in a backslash ("C:\").
    std::wstring path;
    ContentState state = ContentState::Whole;
    // For a partly selected folder: its selected subfolders (wholly or partly)
    // and the names of its selected files. Empty for a wholly selected one.
    std::vector<ContentFolder> folders;
    std::vector<std::wstring> files;

    bool operator==(const ContentFolder&) const = default;
};

// The top-level folders of the selection (normally the drive roots).
using ContentTree = std::vector<ContentFolder>;

// The selection of one folder as the tree stores it: `folder` under each of
// its parents up to the drive root, those partly selected.
[[nodiscard]] ContentTree ContentTreeFromDriveRoot(ContentFolder folder);

class ProjectDocumentWriter {
public:
    // A tree project: "BackupProject" 2 and the selection under "Content".
    [[nodiscard]] static bool WriteTree(const std::wstring& path, const ContentTree& selection,
                                        const ProjectRecord& record);

    // A category project of the given kind (0 personal set, 1 quick set).
    explicit ProjectDocumentWriter(int32_t categoryKind) : categoryKind_(categoryKind) {}
    [[nodiscard]] bool WriteCategory(const std::wstring& path, const ProjectRecord& record,
                                     const std::wstring& categoryFilePath) const;

private:
    int32_t categoryKind_;
};

class ProjectDocumentReader {
public:
    // Fills the identity texts and the option fields of `record`; false when
    // the file cannot be loaded or a DOM call fails.
    [[nodiscard]] static bool Read(const std::wstring& path, ProjectRecord& record);
    // The "Content" selection of a tree project (empty for a category project).
    [[nodiscard]] static std::optional<ContentTree> ReadContent(const std::wstring& path);
};

// The "DriveInfo" text: 32 braced GUID texts without separators, drive A first.
[[nodiscard]] std::wstring DriveInfoText(const DriveEntries& entries);
// Parses 38-character slices into the entries in order; entries not covered
// by a whole valid slice stay zero.
[[nodiscard]] DriveEntries ParseDriveInfo(const std::wstring& text);

// The comment as the file stores it (CR LF → LF LF) and back (LF LF → CR LF;
// a lone LF stays).
[[nodiscard]] std::wstring CommentToFile(const std::wstring& comment);
[[nodiscard]] std::wstring CommentFromFile(const std::wstring& text);

}  // namespace project
