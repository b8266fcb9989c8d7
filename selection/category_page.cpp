/*
 * Applies each page action to the CategorySet it holds by reference. It copies the whole set,
 * changes it, then calls the save callback, and assigns the copy back when the write fails. Begin
 * keeps a copy of the categories in found_. SaveCategory and DeleteCategory keep that copy in
 * step, so Cancel can restore it. The free functions map a set's option fields to and from the
 * page's SetOptions.
 */
#include "selection/category_page.h"

namespace selection {

CategoryPage::CategoryPage(CategorySet& set, std::function<bool()> save) : set_(set), save_(std::move(save)) {}

void CategoryPage::Begin() {
    found_ = set_.categories;
}

// Writes the files; a failed write puts `before` back so memory and files agree.
bool CategoryPage::Save(const CategorySet& before) {
    // An empty `save` counts as a successful write. On failure the whole set goes back, options
    // included, not only the categories.
    if (!save_ || save_()) return true;
    set_ = before;
    return false;
}

bool CategoryPage::TickCategory(size_t index, bool ticked) {
    if (index >= set_.categories.size()) return false;
    const CategorySet before = set_;
    set_.categories[index].category.selected = ticked ? 1 : 0;
    return Save(before);
}

bool CategoryPage::TickFileTypes(size_t index, const std::vector<bool>& ticks) {
    if (index >= set_.categories.size()) return false;
    const CategorySet before = set_;
    size_t next = 0;
    for (TypeNode& fileType : set_.categories[index].category.children) {
        // Only Description children take a tick, in order. With children Description, other,
        // Description and ticks {true, false}, the first gets 1 and the third gets 0. Extra ticks
        // are ignored, and Description children past the last tick stay as they were.
        if (fileType.kind != NodeKind::Description || next >= ticks.size()) continue;
        fileType.selected = ticks[next++] ? 1 : 0;
    }
    return Save(before);
}

std::optional<CategoryNameCheck> CategoryPage::SaveCategory(std::wstring_view name,
                                                            const std::vector<std::wstring>& lines,
                                                            std::optional<size_t> editing) {
    const std::wstring trimmed = Trim(name);
    const CategoryNameCheck check = CheckNewCategory(set_, trimmed, lines.size(), editing);
    // A failed check returns before the copy is taken, so the set and its files stay untouched.
    if (check != CategoryNameCheck::Ok) return check;
    const CategorySet before = set_;
    CommitCategoryEdit(set_, trimmed, lines, editing);
    if (!Save(before)) return std::nullopt;
    // The same edit goes into the snapshot through a scratch set that holds only its categories. A
    // later Cancel therefore keeps the new or changed category.
    CategorySet found;
    found.categories = std::move(found_);
    CommitCategoryEdit(found, trimmed, lines, editing);
    found_ = std::move(found.categories);
    return check;
}

bool CategoryPage::DeleteCategory(size_t index) {
    const CategorySet before = set_;
    if (!selection::DeleteCategory(set_, index)) return false;
    if (!Save(before)) return false;
    // The bound check covers a snapshot shorter than the set, for example one that is empty
    // because Begin was not called.
    if (index < found_.size()) found_.erase(found_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

CategoryPage::NextCheck CategoryPage::CheckNext() const {
    // This is checked first, so NothingSelectable wins when both checks fail. An empty disk list
    // gives NoDrive.
    if (!HasSelectableFileType(set_)) return NextCheck::NothingSelectable;
    for (const SourceDisk& disk : set_.diskList)
        if (disk.selected) return NextCheck::Ok;
    return NextCheck::NoDrive;
}

bool CategoryPage::Cancel() {
    // Equal categories mean nothing changed since Begin, so no write happens.
    if (set_.categories == found_) return true;
    const CategorySet before = set_;
    set_.categories = found_;
    return Save(before);
}

SetOptions OptionsOfSet(const CategorySet& set, const std::vector<std::wstring>& driveRoots) {
    SetOptions options;
    options.excludeProgramFolder = set.excludeProgramFolder != 0;
    options.excludeWindowsFolder = set.excludeWindowsFolder != 0;
    options.excludeLibraryFolder = set.excludeLibraryFolder != 0;
    options.excludeSmallFiles = set.excludeSmallFiles != 0;
    options.smallFileSize = std::to_wstring(set.smallFileSizeKB);
    for (const std::wstring& root : driveRoots) options.drives.push_back({root, IsDiskTicked(set, root)});
    return options;
}

SetOptions DefaultOptions(const std::vector<std::wstring>& driveRoots) {
    SetOptions options;
    for (const std::wstring& root : driveRoots) options.drives.push_back({root, true});
    return options;
}

void ApplyOptions(CategorySet& set, const SetOptions& options) {
    set.smallFileSizeKB = SizeFieldValue(options.smallFileSize);
    // The disk list is rebuilt from the page's drives alone, so a disk of the set that is not in
    // the drive list is dropped.
    set.diskList.clear();
    for (const DriveTick& drive : options.drives) set.diskList.push_back({drive.ticked ? 1 : 0, drive.root});
    set.excludeProgramFolder = options.excludeProgramFolder ? 1 : 0;
    set.excludeWindowsFolder = options.excludeWindowsFolder ? 1 : 0;
    set.excludeLibraryFolder = options.excludeLibraryFolder ? 1 : 0;
    set.excludeSmallFiles = options.excludeSmallFiles ? 1 : 0;
}

}  // namespace selection
