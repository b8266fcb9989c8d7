#pragma once
// The pages where a category backup's selection is made: the quick page
// (photos, videos, music of the quick set) and the personal page (the
// personal set's categories). Both show the full/incremental choice and lead
// back, home (cancel, undoing the page's ticks) or on to the next page once a
// file type is selectable. The schedule wizard shows the same pages with its
// own route.
#include <memory>
#include <string>

#include "selection/category_page.h"
#include "selection/filters.h"
#include "selection/scanner.h"
#include "ui/check_list.h"
#include "ui/page.h"
#include "ui/selection_context.h"

namespace ui {

inline constexpr wchar_t kQuickSelectLayout[] = L"QuickSelectFileType.aui";
inline constexpr wchar_t kPersonalSelectLayout[] = L"SimpleBackupSelect.aui";

// Where a page comes from and leads to: the backup wizard's pages or the
// schedule wizard's. `heading` is a string number for "view_head" (0 keeps
// the layout's).
struct SelectRoute {
    std::wstring layout;
    int backPage = 0;
    int nextPage = 0;
    int heading = 0;
};

class CategorySelectPage : public SkinPage {
public:
    CategorySelectPage(MainFrame& frame, SelectionContext context, SelectRoute route, selection::SetIndex index);

protected:
    bool OnCreated() override;
    void OnShow() override;
    void OnSettingsChanged() override { Refresh(); }
    // Shows the set as it is now.
    virtual void Refresh() = 0;

    selection::CategoryPage& model() { return model_; }
    [[nodiscard]] const selection::CategorySet& set() const { return model_.set(); }
    // A failed write of the category files is told once per attempt.
    void ReportSaved(bool saved);

private:
    void GoNext();
    void Cancel();
    void OpenOptions();

    SelectionContext context_;
    SelectRoute route_;
    selection::SetIndex index_;
    selection::CategoryPage model_;
};

// Page 1 (and the schedule wizard's page 8).
class QuickSelectPage : public CategorySelectPage {
public:
    QuickSelectPage(MainFrame& frame, SelectionContext context, SelectRoute route);
    static PageFactory Factory(SelectionContext context, SelectRoute route);

protected:
    bool OnCreated() override;
    void Refresh() override;

private:
    void ChooseFileTypes(size_t index);
};

// Page 3 (and the schedule wizard's page 10).
class PersonalSelectPage : public CategorySelectPage {
public:
    PersonalSelectPage(MainFrame& frame, SelectionContext context, SelectRoute route);
    static PageFactory Factory(SelectionContext context, SelectRoute route);

protected:
    bool OnCreated() override;
    void Refresh() override;

private:
    void OpenEditor(std::optional<size_t> editing);
    void DeleteSelected();
    void UpdateButtons();

    CheckList categories_;
};

}  // namespace ui
