#pragma once
// Categories of file types: the in-memory model shared by the category files,
// the scanner, the filters and the settings store, and the plain rules the
// category pages call (extension lists, list lines, validation).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selection {

enum class NodeKind : uint32_t {
    Description = 0x44455325,  // a category or a file type
    Extension = 0x45585440,    // one extension, upper case, without dot or star
};

// Node texts hold at most this many characters.
inline constexpr size_t kNodeTextLimit = 260;

// One node of a file-type tree: a category, a file type or an extension.
struct TypeNode {
    int32_t selected = 1;
    NodeKind kind = NodeKind::Description;
    std::wstring text;
    int32_t customized = 0;  // categories only: made or changed by the user
    std::vector<TypeNode> children;
    bool operator==(const TypeNode&) const = default;
};

// One category: its node, whose children are file types, whose children are
// extensions.
struct CategoryTree {
    TypeNode category;
    bool operator==(const CategoryTree&) const = default;
};

struct SourceDisk {
    int32_t selected = 0;
    std::wstring root;  // "C:\"
    bool operator==(const SourceDisk&) const = default;
};

// Everything one category file holds, plus the reserved value the settings
// record carries.
struct CategorySet {
    std::vector<SourceDisk> diskList;
    int32_t excludeWindowsFolder = 0;
    int32_t excludeProgramFolder = 0;
    int32_t excludeLibraryFolder = 0;
    int32_t reserved = 0;
    int32_t excludeSmallFiles = 0;
    int32_t smallFileSizeKB = 0;
    std::vector<CategoryTree> categories;
    bool operator==(const CategorySet&) const = default;
};

enum class SetIndex { Quick = 0, Personal = 1 };

// Node builders; texts are cut to kNodeTextLimit characters.
[[nodiscard]] TypeNode MakeDescriptionNode(std::wstring_view text, bool selected, int32_t customized = 0);
[[nodiscard]] TypeNode MakeExtensionNode(std::wstring_view text);

// Appends the extensions of a list such as "*.JPG,*.JPEG" to `fileType`, upper
// case. The two characters before the first extension are skipped unread; after
// each "," the next extension starts behind the next "." (so "*.A, *.B" gives
// A and B); a "," with no later "." ends the list there. "*." yields one empty
// extension.
void ParseExtensionList(std::wstring_view text, TypeNode& fileType);
// The extensions of a file type as a list: "*.JPG,*.JPEG".
[[nodiscard]] std::wstring FormatExtensionList(const TypeNode& fileType);

// Extension (upper case) → index of the first selected category whose
// selected file type holds it.
using ExtensionIndex = std::map<std::wstring, int, std::less<>>;
[[nodiscard]] ExtensionIndex BuildExtensionIndex(const CategorySet& set);

// The selected extensions of every selected category, in pre-order, with
// repeats; what the scanner's key string is made of.
[[nodiscard]] std::vector<std::wstring> SelectedExtensions(const CategorySet& set);
// The same inside one category, whether or not the category is selected.
[[nodiscard]] std::vector<std::wstring> SelectedExtensions(const CategoryTree& category);
// A quick-page row: "*.JPG,*.JPEG" of the category's selected file types.
[[nodiscard]] std::wstring CategoryRowText(const CategoryTree& category);
// True when a selected category holds a selected file type.
[[nodiscard]] bool HasSelectableFileType(const CategorySet& set);

// A line of the category editor's file-type list: "Photos(*.JPG,*.JPEG)".
[[nodiscard]] std::wstring FileTypeLine(const TypeNode& fileType);

// Editor and new-format dialog rules. Each failure names the UI string the
// page shows.
// A name is also refused when it holds a character a file name cannot hold.
enum class CategoryNameCheck { Ok, EmptyName = 118, BadName = 1100, NoFileTypes = 86, DuplicateName = 85 };
// `editing` is the index of the category being edited, none for a new one.
[[nodiscard]] CategoryNameCheck CheckNewCategory(const CategorySet& set, std::wstring_view trimmedName,
                                                 size_t fileTypeLines, std::optional<size_t> editing);

enum class FormatCheck { Ok, BadExtension = 87, DuplicateKey = 88, EmptyDescription = 89 };
struct NewFormat {
    FormatCheck check = FormatCheck::Ok;
    std::wstring line;  // "Photos(*.JPG)"
    std::wstring key;   // "*.JPG"; compared with the keys already listed
};
// Trims both fields, validates them and forms the list line and its key; a
// key already among the lines (compared without regard to case) is refused.
[[nodiscard]] NewFormat CheckNewFormat(std::wstring_view extension, std::wstring_view description,
                                       const std::vector<std::wstring>& existingLines);
// The parts of an editor line "Photos(*.JPG,*.JPEG)": the description before
// "(" and the extension list between "(" and ")".
struct FileTypeLineParts {
    std::wstring description;
    std::wstring extensionList;
};
[[nodiscard]] FileTypeLineParts SplitFileTypeLine(std::wstring_view line);

// Applies the editor's lines to the set: a new category (appended selected and
// customized) or the one at `editing` (renamed; its file types become the
// lines in their order, and a line whose description matches a file type
// keeps that type's tick, so a line removed in the editor is removed here).
void CommitCategoryEdit(CategorySet& set, std::wstring_view name, const std::vector<std::wstring>& lines,
                        std::optional<size_t> editing);

// Only categories the user made or changed can be deleted; the predefined
// ones stay. False (set unchanged) for a predefined category or a bad index.
[[nodiscard]] bool CanDeleteCategory(const CategorySet& set, size_t index);
[[nodiscard]] bool DeleteCategory(CategorySet& set, size_t index);

// The options page's size field: its leading decimal digits (capped at the
// largest 32-bit value); anything else reads as 0.
[[nodiscard]] int32_t SizeFieldValue(std::wstring_view text);
// The tick of a drive in the options page's drive list: the set's entry with
// the same letter, ticked when the set has no entry for it.
[[nodiscard]] bool IsDiskTicked(const CategorySet& set, std::wstring_view root);

// Leading and trailing white space removed.
[[nodiscard]] std::wstring Trim(std::wstring_view text);

}  // namespace selection
