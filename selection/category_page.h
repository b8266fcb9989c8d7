#pragma once
// What the quick and personal pages and the options page do to a category
// set, apart from windows: ticks that are saved at once, the category editor's
// commit, a cancel that puts the set and its files back as the page found
// them, and the options of one set as the options page shows them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "selection/category.h"

namespace selection {

class CategoryPage {
public:
    // `save` writes the category files; false when a file could not be written.
    CategoryPage(CategorySet& set, std::function<bool()> save);

    [[nodiscard]] const CategorySet& set() const { return set_; }
    // The page is shown: cancel goes back to the categories as they are now.
    void Begin();
    // A category's tick, saved at once.
    bool TickCategory(size_t index, bool ticked);
    // The file-type dialog was accepted: the ticks of the category's file
    // types in their order, saved at once.
    bool TickFileTypes(size_t index, const std::vector<bool>& ticks);
    // The category editor's save: the name is trimmed and checked, then the
    // category is added or changed and the files written. The editor's work
    // is kept by a later cancel of the page. A failed write leaves the set as
    // it was and returns std::nullopt.
    [[nodiscard]] std::optional<CategoryNameCheck> SaveCategory(std::wstring_view name,
                                                                const std::vector<std::wstring>& lines,
                                                                std::optional<size_t> editing);
    // Deletes a user category and writes the files; false for a predefined
    // category or a failed write (the set is then unchanged).
    bool DeleteCategory(size_t index);
    // Why "next" may not go on yet, as the string the page shows: no selected
    // category holds a selected file type, or no drive is ticked.
    enum class NextCheck { Ok, NothingSelectable = 139, NoDrive = 1105 };
    [[nodiscard]] NextCheck CheckNext() const;
    // The page is left with cancel: the categories and their ticks as Begin
    // found them (with the editor's work), written back when they had been
    // changed. The set's options belong to the options dialog and stay.
    bool Cancel();

private:
    bool Save(const CategorySet& before);

    CategorySet& set_;
    std::vector<CategoryTree> found_;
    std::function<bool()> save_;
};

// The options of one set as the options page shows them: its exclusion boxes,
// the size field's text and the ticks of the drive list.
struct DriveTick {
    std::wstring root;  // "C:\"
    bool ticked = true;
};
struct SetOptions {
    bool excludeProgramFolder = true;
    bool excludeWindowsFolder = true;
    bool excludeLibraryFolder = true;
    bool excludeSmallFiles = false;
    std::wstring smallFileSize = L"0";
    std::vector<DriveTick> drives;
};
// What the page shows for `set` over the drives of the list (roots in order).
[[nodiscard]] SetOptions OptionsOfSet(const CategorySet& set, const std::vector<std::wstring>& driveRoots);
// The defaults buttons: every exclusion ticked but small files, size 0, every drive ticked.
[[nodiscard]] SetOptions DefaultOptions(const std::vector<std::wstring>& driveRoots);
// Commits the page's options into the set; the disk list becomes the drive
// list in its order.
void ApplyOptions(CategorySet& set, const SetOptions& options);

}  // namespace selection
