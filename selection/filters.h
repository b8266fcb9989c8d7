#pragma once
// Extension filters of the advanced backup: the filter file
// "BackupFilters.xml", the engine-side FilterSet, the filter strings of the
// folder-tree backup, and "BackupInclude.dat" / "BackupExclude.dat".
#include <string>
#include <string_view>
#include <vector>

namespace selection {

inline constexpr wchar_t kFilterFileName[] = L"BackupFilters.xml";
inline constexpr wchar_t kIncludeListFileName[] = L"BackupInclude.dat";
inline constexpr wchar_t kExcludeListFileName[] = L"BackupExclude.dat";

struct FilterSet {
    int32_t includeMode = 1;                // 1: the include list applies; 0: the exclude list
    std::vector<std::wstring> includeList;  // extensions, upper case, in file order
    std::vector<std::wstring> excludeList;
    int32_t filtersEmpty = 1;  // the list in force holds no extension

    [[nodiscard]] const std::vector<std::wstring>& ActiveList() const {
        return includeMode ? includeList : excludeList;
    }
};

// A list line: "Pictures(*.jpg)".
[[nodiscard]] std::wstring FilterLine(std::wstring_view description, std::wstring_view extension);
// Splits a line back: the description before the first "(", the extension from
// the first "." after it up to the next ")". A part that cannot be found is
// left as it was.
void SplitFilterLine(std::wstring_view line, std::wstring& description, std::wstring& extension);

struct FilterLists {
    int32_t includeMode = 1;
    std::vector<std::wstring> includeLines;
    std::vector<std::wstring> excludeLines;
};

// The filter file in the per-user data folder.
[[nodiscard]] std::wstring FilterFilePath();

// Reads the lines of both lists; false (lists empty, include mode 1) when the
// file is missing or does not parse.
[[nodiscard]] bool LoadFilterLists(FilterLists& lists, const std::wstring& path = FilterFilePath());
// Writes both lists; the old file stays unless every part was written.
[[nodiscard]] bool SaveFilterLists(const FilterLists& lists, const std::wstring& path = FilterFilePath());
// Rebuilds the FilterSet from the file; false (set untouched) when the file is
// missing or does not parse.
[[nodiscard]] bool LoadFilterSet(FilterSet& set, const std::wstring& path = FilterFilePath());

// The strings the folder-tree backup tests names against: ".JPG.DOC." for the
// list in force, the other one empty.
struct FilterStrings {
    std::wstring include;
    std::wstring exclude;
    bool active = false;
};
[[nodiscard]] FilterStrings BuildFilterStrings(const FilterSet& set);
// Whether a file name passes the filter.
[[nodiscard]] bool AcceptByFilter(const FilterStrings& filter, std::wstring_view fileName);

// ".JPG.DOC." of a list; empty for an empty list.
[[nodiscard]] std::wstring DottedExtensionString(const std::vector<std::wstring>& extensions);
// Writes "BackupInclude.dat" and "BackupExclude.dat" into `folder` (the
// per-user data folder when empty): UTF-16LE without mark or terminator.
[[nodiscard]] bool WriteExtensionListFiles(const FilterSet& set, const std::wstring& folder = {});

}  // namespace selection
