#pragma once
// What a backup set holds: its top folders turned back into the original paths
// ("C\Data\a.txt" in the set was "C:\Data\a.txt", "server\share\a" was
// "\\server\share\a").
//
// Every name met on the way is checked before it can become part of a path the
// restore writes: a set copied through another system can carry names that
// Windows would read as a way out of the target ("..\..\x", "a:stream"). Such
// entries are listed as refused, never as files. Names that end in a dot or a
// blank and device names ("CON", "nul.txt") are what a backup saves through
// long-path names; the restore writes them back the same way.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quickrestore {

// Why a name or file of the set cannot be restored.
enum class NameProblem {
    None,
    Empty,          // an empty name
    DotName,        // "." or ".."
    Separator,      // "\" or "/" inside the name
    ForbiddenChar,  // a control character or one of < > : " | ? *
    Link,           // a reparse point in the set, or a file whose data lies elsewhere: not followed
    Unreadable,     // a folder of the set that cannot be listed
};

// The check every file and folder name of the set passes.
[[nodiscard]] NameProblem CheckName(std::wstring_view name);

// One saved file of the set.
struct SetFile {
    std::wstring setPath;       // full path of the saved copy
    std::wstring relativePath;  // below the set folder: "C\Data\a.txt"
    std::wstring originalPath;  // where it was saved from: "C:\Data\a.txt"
    uint64_t size = 0;
    FILETIME created{};
    FILETIME lastAccess{};
    FILETIME lastWrite{};
    DWORD attributes = 0;
};

// An entry of the set that is left out, with the reason.
struct RefusedEntry {
    std::wstring relativePath;  // as found below the set folder
    std::wstring originalPath;  // the same turned into an original path, for display and /Only
    NameProblem problem = NameProblem::None;
};

struct SetContents {
    std::wstring setFolder;
    std::vector<SetFile> files;  // in folder order, names sorted within a folder
    std::vector<RefusedEntry> refused;
    [[nodiscard]] uint64_t TotalBytes() const;
};

// The original path of a path below the set folder (the set layout's rule).
[[nodiscard]] std::wstring OriginalPathOf(std::wstring_view relativePath);

// The drive root ("C:\") or network share ("\\server\share") an original path
// lies on; empty when it names neither.
[[nodiscard]] std::wstring OriginalRootOf(std::wstring_view originalPath);

// Lists the files below the top folders of `setFolder` (drive letters and
// network servers). The set's own files beside them (catalogue, marker, the
// tool) are not part of the contents. False when the set folder cannot be listed.
[[nodiscard]] bool ListSetContents(const std::wstring& setFolder, SetContents& contents);

// True when `originalPath` is `prefix` or lies below it (whole names, without
// regard to case): "C:\Data" takes "C:\Data\a.txt" but not "C:\Database".
[[nodiscard]] bool IsUnderPrefix(std::wstring_view originalPath, std::wstring_view prefix);

// The part of `contents` whose original paths `keep` accepts.
[[nodiscard]] SetContents SelectContents(const SetContents& contents,
                                         const std::function<bool(const std::wstring& originalPath)>& keep);

}  // namespace quickrestore
