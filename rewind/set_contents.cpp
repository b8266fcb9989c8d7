/*
 * Turns a backup set folder into the list of files a restore may write, plus the entries it must
 * leave out. ListSetContents lists the set folder's top level and keeps only its sub-folders. It
 * walks each of them through WalkFolder, which lists a folder with ListFolder and refuses entries
 * whose name fails CheckName or that are reparse points; every other entry becomes a file or is
 * descended into. Each relative path is mapped to an original path by the set layout's rule, so
 * files and refused entries carry both. SelectContents narrows the result by original path, and
 * IsUnderPrefix and OriginalRootOf test original paths.
 */
#include "rewind/set_contents.h"

#include <algorithm>

#include "engine/catalogue/set_layout.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quickrestore {

namespace {

// One directory entry as the find functions report it, copied out so the listing can be sorted and
// then walked twice.
struct Listing {
    std::wstring name;
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME created{}, lastAccess{}, lastWrite{};
};

// Lists the folder through the extended-length form of "folder\*", so long paths and names ending
// in a dot or blank are reached; FindExInfoBasic leaves out the short names. `ok` is false only
// when the first find call fails, and the list is then empty. "." and ".." are dropped, and the
// 64-bit size is joined from its two halves. Entries are sorted by upper-cased name, so "b.txt"
// follows "A.txt"; std::sort gives names that are equal in upper case no fixed order.
std::vector<Listing> ListFolder(const std::wstring& folder, bool& ok) {
    std::vector<Listing> entries;
    WIN32_FIND_DATAW data;
    const std::wstring pattern = platform::ExtendedLengthPath(platform::JoinPath(folder, L"*"));
    platform::UniqueFindHandle find(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    ok = find.valid();
    if (!ok) return entries;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({std::wstring(name), data.dwFileAttributes,
                           (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow, data.ftCreationTime,
                           data.ftLastAccessTime, data.ftLastWriteTime});
    } while (FindNextFileW(find.get(), &data));
    std::sort(entries.begin(), entries.end(),
              [](const Listing& a, const Listing& b) { return platform::ToUpper(a.name) < platform::ToUpper(b.name); });
    return entries;
}

bool IsFolder(const Listing& entry) {
    return (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The name rules come first, so a reparse point with a bad name is reported by its name problem.
// One with a good name is refused as Link, so linked folders are never walked and linked files
// never restored.
NameProblem ProblemOf(const Listing& entry) {
    const NameProblem problem = CheckName(entry.name);
    if (problem == NameProblem::None && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return NameProblem::Link;
    return problem;
}

// A refused entry keeps both the path it was found under and its original path, so SelectContents
// can filter it like a file.
void Refuse(SetContents& contents, const std::wstring& relative, NameProblem problem) {
    contents.refused.push_back({relative, OriginalPathOf(relative), problem});
}

// Files of a folder first, then its sub-folders, each in name order.
void WalkFolder(SetContents& contents, const std::wstring& relative) {
    // An unlistable folder is refused as Unreadable, but the walk goes on: its empty listing
    // simply yields nothing below it.
    bool ok = false;
    const std::vector<Listing> entries = ListFolder(platform::JoinPath(contents.setFolder, relative), ok);
    if (!ok) Refuse(contents, relative, NameProblem::Unreadable);
    // The second pass recurses, so the recursion is as deep as the set's folder tree, and
    // everything below a sub-folder comes after the folder's own files.
    for (const bool folders : {false, true}) {
        for (const Listing& entry : entries) {
            if (IsFolder(entry) != folders) continue;
            const std::wstring path = relative + L"\\" + entry.name;
            if (const NameProblem problem = ProblemOf(entry); problem != NameProblem::None) {
                Refuse(contents, path, problem);
            } else if (folders) {
                WalkFolder(contents, path);
            } else {
                // The listing's size, times and attributes are kept here as what the restore later
                // gives back; setPath points at the saved copy.
                contents.files.push_back({platform::JoinPath(contents.setFolder, path), path, OriginalPathOf(path),
                                          entry.size, entry.created, entry.lastAccess, entry.lastWrite,
                                          entry.attributes});
            }
        }
    }
}

}  // namespace

// Names ending in a dot or blank and device names such as "CON" pass; only an empty name, "." and
// "..", separators, control characters and < > : " | ? * are refused. The first offending
// character decides: "a:stream" fails on the colon as ForbiddenChar, and "x\y" fails as Separator.
NameProblem CheckName(std::wstring_view name) {
    if (name.empty()) return NameProblem::Empty;
    if (name == L"." || name == L"..") return NameProblem::DotName;
    for (const wchar_t c : name) {
        if (c == L'\\' || c == L'/') return NameProblem::Separator;
        if (c < 0x20 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos)
            return NameProblem::ForbiddenChar;
    }
    return NameProblem::None;
}

uint64_t SetContents::TotalBytes() const {
    uint64_t total = 0;
    for (const SetFile& file : files) total += file.size;
    return total;
}

// An empty string stands for a relative path that the set layout cannot map.
std::wstring OriginalPathOf(std::wstring_view relativePath) {
    return engine::SourceFileOf(relativePath).value_or(std::wstring());
}

// Trace: "C:\Data\a.txt" gives "C:\". For "\\server\share\a" the server name ends at index 8 and
// the share at index 14, giving "\\server\share". The result is empty when the path stops at the
// share with no further backslash, or when the server or share name is empty.
std::wstring OriginalRootOf(std::wstring_view originalPath) {
    if (originalPath.size() >= 3 && originalPath[1] == L':' && originalPath[2] == L'\\')
        return std::wstring(originalPath.substr(0, 3));
    if (!originalPath.starts_with(L"\\\\")) return {};
    const size_t server = originalPath.find(L'\\', 2);
    if (server == std::wstring_view::npos || server == 2) return {};
    const size_t share = originalPath.find(L'\\', server + 1);
    if (share == std::wstring_view::npos || share == server + 1) return {};
    return std::wstring(originalPath.substr(0, share));
}

bool ListSetContents(const std::wstring& setFolder, SetContents& contents) {
    // The output is reset first, so nothing from an earlier listing survives; on failure only
    // setFolder is filled.
    contents = {};
    contents.setFolder = platform::WithoutTrailingBackslash(setFolder);
    bool ok = false;
    const std::vector<Listing> top = ListFolder(contents.setFolder, ok);
    if (!ok) return false;
    for (const Listing& entry : top) {
        if (!IsFolder(entry)) continue;  // the set's own files: catalogue, marker, the tool
        if (const NameProblem problem = ProblemOf(entry); problem != NameProblem::None) {
            Refuse(contents, entry.name, problem);
        } else {
            WalkFolder(contents, entry.name);
        }
    }
    return true;
}

// Case-insensitive prefix match, then a whole-name check. With prefix "C:\Data", "C:\Data\a.txt"
// has a backslash at index 7 and passes, while "C:\Database" has 'b' there and fails. An exact
// match passes. A prefix that still ends in a backslash after trimming accepts whatever follows,
// and an empty prefix accepts nothing.
bool IsUnderPrefix(std::wstring_view originalPath, std::wstring_view prefix) {
    const std::wstring bare = platform::WithoutTrailingBackslash(prefix);
    if (bare.empty() || !platform::StartsWithNoCase(originalPath, bare)) return false;
    if (originalPath.size() == bare.size()) return true;
    return bare.back() == L'\\' || originalPath[bare.size()] == L'\\';
}

// Files and refused entries are filtered by the same test on their original paths and keep their
// order.
SetContents SelectContents(const SetContents& contents,
                           const std::function<bool(const std::wstring& originalPath)>& keep) {
    SetContents chosen;
    chosen.setFolder = contents.setFolder;
    for (const SetFile& file : contents.files)
        if (keep(file.originalPath)) chosen.files.push_back(file);
    for (const RefusedEntry& entry : contents.refused)
        if (keep(entry.originalPath)) chosen.refused.push_back(entry);
    return chosen;
}

}  // namespace quickrestore
