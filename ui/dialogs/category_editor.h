#pragma once
// The category editor ("AddNewCategory.aui"): the name of a category and its
// file types, one line each ("Photos(*.JPG,*.JPEG)"), for a new category or
// one being edited. Saving goes through the caller, which checks and writes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "selection/category.h"
#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kCategoryEditorLayout[] = L"AddNewCategory.aui";

class CategoryEditorDialog : public SkinDialog {
public:
    // Checks and keeps the editor's name and lines; none when it could not be
    // written.
    using SaveHandler = std::function<std::optional<selection::CategoryNameCheck>(
        const std::wstring& name, const std::vector<std::wstring>& lines)>;

    // `editing` is the category to change, null for a new one.
    CategoryEditorDialog(const selection::CategoryTree* editing, SaveHandler save);
    // Runs the editor over `owner`; true when the category was saved.
    bool Run(HWND owner);

protected:
    bool OnCreated() override;

private:
    void AddFormat();
    void RemoveFormat();
    void Save();

    const selection::CategoryTree* editing_;
    SaveHandler save_;
};

}  // namespace ui
