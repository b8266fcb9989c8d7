/*
 * Implements the header's category rules over TypeNode trees three levels deep: a category, its
 * file-type children and their extension children. Extension lists such as "*.JPG,*.JPEG" enter
 * through ParseExtensionList and leave through FormatExtensionList, so a file type survives a
 * round trip through an editor line (FileTypeLine, then SplitFileTypeLine). An extension counts as
 * selected only when its file type is ticked. Extension nodes sitting directly under a category
 * count without any file-type tick. The editor functions are meant to be called in order:
 * CheckNewCategory and CheckNewFormat validate first, then CommitCategoryEdit rewrites the set.
 */
#include "selection/category.h"

#include <algorithm>
#include <cwctype>

#include "platform/text.h"

namespace selection {

namespace {

std::wstring LimitedText(std::wstring_view text) {
    // substr clamps the count, so shorter text is kept whole, and 300 characters become the first
    // 260.
    return std::wstring(text.substr(0, kNodeTextLimit));
}

bool IsExtension(const TypeNode& node) {
    return node.kind == NodeKind::Extension;
}

// Extensions of the selected file types below `category`, in pre-order.
void AppendSelectedExtensions(const TypeNode& category, std::vector<std::wstring>& out) {
    // Nothing here checks the category's own tick; the callers that need it check it before
    // calling.
    for (const TypeNode& fileType : category.children) {
        if (IsExtension(fileType)) {
            out.push_back(fileType.text);
            continue;
        }
        if (!fileType.selected) continue;
        for (const TypeNode& extension : fileType.children)
            if (IsExtension(extension)) out.push_back(extension.text);
    }
}

bool HasSelectedFileType(const TypeNode& category) {
    for (const TypeNode& fileType : category.children)
        if (!IsExtension(fileType) && fileType.selected) return true;
    return false;
}

// Holds the characters a file name cannot hold; CheckNewCategory uses the same set for category
// names.
constexpr std::wstring_view kForbiddenInExtension = L"\\/:*?\"<>|";

}  // namespace

TypeNode MakeDescriptionNode(std::wstring_view text, bool selected, int32_t customized) {
    TypeNode node;
    node.selected = selected ? 1 : 0;
    node.kind = NodeKind::Description;
    node.text = LimitedText(text);
    node.customized = customized;
    return node;
}

TypeNode MakeExtensionNode(std::wstring_view text) {
    TypeNode node;
    node.kind = NodeKind::Extension;
    node.text = LimitedText(platform::ToUpper(text));
    return node;
}

void ParseExtensionList(std::wstring_view text, TypeNode& fileType) {
    // An empty list means a file type without extensions.
    if (text.size() < 2) return;
    // Indices 0 and 1 are never read. Tracing "*.JPG,*.JPEG": the comma at 5 yields JPG, the dot
    // search from 7 finds 7, start becomes 8, and the tail yields JPEG.
    size_t start = 2;
    size_t i = start;
    while (i < text.size()) {
        if (text[i] != L',') {
            ++i;
            continue;
        }
        fileType.children.push_back(MakeExtensionNode(text.substr(start, i - start)));
        // The search begins two past the comma, so the character right after the comma is skipped
        // as well; when that index is already past the end, the list ends as if no dot followed.
        const size_t dot = i + 2 < text.size() ? text.find(L'.', i + 2) : std::wstring_view::npos;
        if (dot == std::wstring_view::npos) return;  // a "," with nothing behind it ends the list
        start = dot + 1;
        i = start;
    }
    fileType.children.push_back(MakeExtensionNode(text.substr(start)));
}

std::wstring FormatExtensionList(const TypeNode& fileType) {
    std::wstring list;
    for (const TypeNode& extension : fileType.children) {
        if (!IsExtension(extension)) continue;
        if (!list.empty()) list += L',';
        list += L"*." + extension.text;
    }
    return list;
}

ExtensionIndex BuildExtensionIndex(const CategorySet& set) {
    ExtensionIndex index;
    for (size_t i = 0; i < set.categories.size(); ++i) {
        const TypeNode& category = set.categories[i].category;
        if (!category.selected) continue;
        std::vector<std::wstring> extensions;
        AppendSelectedExtensions(category, extensions);
        // emplace leaves an existing key untouched, so an extension held by categories 1 and 3
        // maps to 1. Unticked categories still advance i, so values are positions in
        // set.categories.
        for (const std::wstring& extension : extensions) index.emplace(extension, static_cast<int>(i));
    }
    return index;
}

std::vector<std::wstring> SelectedExtensions(const CategorySet& set) {
    std::vector<std::wstring> extensions;
    for (const CategoryTree& tree : set.categories)
        if (tree.category.selected) AppendSelectedExtensions(tree.category, extensions);
    return extensions;
}

std::vector<std::wstring> SelectedExtensions(const CategoryTree& category) {
    std::vector<std::wstring> extensions;
    AppendSelectedExtensions(category.category, extensions);
    return extensions;
}

std::wstring CategoryRowText(const CategoryTree& category) {
    std::wstring row;
    for (const std::wstring& extension : SelectedExtensions(category)) {
        if (!row.empty()) row += L',';
        row += L"*." + extension;
    }
    return row;
}

bool HasSelectableFileType(const CategorySet& set) {
    for (const CategoryTree& tree : set.categories)
        if (tree.category.selected && HasSelectedFileType(tree.category)) return true;
    return false;
}

std::wstring FileTypeLine(const TypeNode& fileType) {
    return fileType.text + L"(" + FormatExtensionList(fileType) + L")";
}

FileTypeLineParts SplitFileTypeLine(std::wstring_view line) {
    FileTypeLineParts parts;
    const size_t open = line.find(L'(');
    parts.description = std::wstring(line.substr(0, open));
    if (open == std::wstring_view::npos) return parts;
    const size_t close = line.find(L')', open + 1);
    // When ")" is missing, npos is passed as the length and substr reads it as the rest of the
    // line, so "Photos(*.JPG" still yields "*.JPG".
    parts.extensionList =
        std::wstring(line.substr(open + 1, close == std::wstring_view::npos ? close : close - open - 1));
    return parts;
}

int32_t SizeFieldValue(std::wstring_view text) {
    int64_t value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - L'0'), INT32_MAX);
    return static_cast<int32_t>(value);
}

bool IsDiskTicked(const CategorySet& set, std::wstring_view root) {
    // Only the first characters are compared, ignoring case, so "c:\" matches an entry "C:\". The
    // first matching entry decides, and entries with an empty root are skipped.
    if (root.empty()) return true;
    for (const SourceDisk& disk : set.diskList)
        if (!disk.root.empty() && platform::EqualsNoCase(disk.root.substr(0, 1), root.substr(0, 1)))
            return disk.selected != 0;
    return true;
}

std::wstring Trim(std::wstring_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return std::wstring(text.substr(first, last - first));
}

CategoryNameCheck CheckNewCategory(const CategorySet& set, std::wstring_view trimmedName, size_t fileTypeLines,
                                   std::optional<size_t> editing) {
    if (trimmedName.empty()) return CategoryNameCheck::EmptyName;
    if (trimmedName.find_first_of(kForbiddenInExtension) != std::wstring_view::npos) return CategoryNameCheck::BadName;
    if (fileTypeLines == 0) return CategoryNameCheck::NoFileTypes;
    for (size_t i = 0; i < set.categories.size(); ++i) {
        // Skipping the edited index lets a category keep its own name, or change only its case,
        // without counting as a duplicate.
        if (editing && *editing == i) continue;
        if (platform::EqualsNoCase(set.categories[i].category.text, trimmedName))
            return CategoryNameCheck::DuplicateName;
    }
    return CategoryNameCheck::Ok;
}

NewFormat CheckNewFormat(std::wstring_view extension, std::wstring_view description,
                         const std::vector<std::wstring>& existingLines) {
    NewFormat result;
    const std::wstring ext = Trim(extension);
    const std::wstring desc = Trim(description);
    if (ext.empty() || ext.find_first_of(kForbiddenInExtension) != std::wstring::npos) {
        result.check = FormatCheck::BadExtension;
        return result;
    }
    // Both "jpg" and ".jpg" give key "*.jpg". The key keeps the user's case and is compared
    // without regard to case.
    const bool dotted = ext.find(L'.') != std::wstring::npos;
    result.key = (dotted ? L"*" : L"*.") + ext;
    for (const std::wstring& line : existingLines) {
        TypeNode listed;
        // The existing lines are parsed the way a commit parses them, so their upper-case form is
        // compared: "*.JPG" against key "*.jpg" is a duplicate.
        ParseExtensionList(SplitFileTypeLine(line).extensionList, listed);
        for (const TypeNode& node : listed.children) {
            if (platform::EqualsNoCase(L"*." + node.text, result.key)) {
                result.check = FormatCheck::DuplicateKey;
                return result;
            }
        }
    }
    // result.key is already set at this point, so a caller sees the key even when the result is
    // EmptyDescription or DuplicateKey.
    if (desc.empty()) {
        result.check = FormatCheck::EmptyDescription;
        return result;
    }
    result.line = desc + L"(" + result.key + L")";
    return result;
}

static TypeNode FileTypeFromLine(const FileTypeLineParts& parts) {
    TypeNode fileType = MakeDescriptionNode(parts.description, true);
    ParseExtensionList(parts.extensionList, fileType);
    return fileType;
}

void CommitCategoryEdit(CategorySet& set, std::wstring_view name, const std::vector<std::wstring>& lines,
                        std::optional<size_t> editing) {
    // An index past the end is treated like no index, so the lines become a new category at the
    // end instead of failing.
    if (!editing || *editing >= set.categories.size()) {
        CategoryTree tree{MakeDescriptionNode(name, true, 1)};
        for (const std::wstring& line : lines)
            tree.category.children.push_back(FileTypeFromLine(SplitFileTypeLine(line)));
        set.categories.push_back(std::move(tree));
        return;
    }
    TypeNode& category = set.categories[*editing].category;
    category.text = LimitedText(name);
    category.customized = 1;  // changed by the user
    std::vector<TypeNode> fileTypes;
    for (const std::wstring& line : lines) {
        TypeNode fileType = FileTypeFromLine(SplitFileTypeLine(line));
        for (const TypeNode& existing : category.children) {
            // Descriptions must match exactly, case included, and the first match wins. A renamed
            // file type keeps the tick of 1 that FileTypeFromLine gave it.
            if (!IsExtension(existing) && existing.text == fileType.text) {
                fileType.selected = existing.selected;
                break;
            }
        }
        fileTypes.push_back(std::move(fileType));
    }
    // Replacing the children as a whole drops file types absent from the lines, and any extension
    // nodes that sat directly under the category. The category's own tick is left as it was.
    category.children = std::move(fileTypes);
}

bool CanDeleteCategory(const CategorySet& set, size_t index) {
    return index < set.categories.size() && set.categories[index].category.customized != 0;
}

bool DeleteCategory(CategorySet& set, size_t index) {
    if (!CanDeleteCategory(set, index)) return false;
    // Erasing shifts later categories down one place, so indices computed before the delete, such
    // as those in an ExtensionIndex, no longer line up.
    set.categories.erase(set.categories.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace selection
