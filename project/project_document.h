#pragma once
// The project file: one XML document per project, built and parsed through
// the platform's XML DOM component and stored as UTF-16 with a byte-order mark.
// COM must be initialised on the calling thread.
#include <optional>
#include <string>
#include <vector>

#include "project/project_record.h"
#include "selection/tree_selection.h"

namespace project {

// The folder-tree selection as the "Content" element stores it.
using selection::ContentFolder;
using selection::ContentState;
using selection::ContentTree;
using selection::ContentTreeFromDriveRoot;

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
