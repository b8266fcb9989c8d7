#pragma once
// The options of the category and filter backups ("options.aui"): a panel for
// the quick set and one for the personal set (exclusions, small files, the
// drives to scan) and one for the filters of the advanced backup. Nothing is
// written until OK commits every part in its order.
#include "selection/category_page.h"
#include "selection/filters.h"
#include "ui/check_list.h"
#include "ui/selection_context.h"
#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kOptionsLayout[] = L"options.aui";

enum class OptionsPanel { Quick, Simple, Advanced };

class OptionsDialog : public SkinDialog {
public:
    OptionsDialog(selection::CategorySet& quick, selection::CategorySet& personal, selection::FilterSet& filters,
                  OptionsPanel panel = OptionsPanel::Quick);
    // Runs the dialog over `owner`; true when OK committed it (a file that
    // could not be written has been reported).
    bool Run(HWND owner);

protected:
    bool OnCreated() override;

private:
    // The controls of a set's panel, by name.
    struct SetPanel {
        const wchar_t* excludeProgram;
        const wchar_t* excludeWindows;
        const wchar_t* excludeLibrary;
        const wchar_t* excludeSmall;
        const wchar_t* size;
        const wchar_t* drives;
        const wchar_t* defaults;
    };
    static const SetPanel kPanels[2];

    void BindSetPanel(int which);
    void FillSetPanel(int which, const selection::SetOptions& options);
    [[nodiscard]] selection::SetOptions ReadSetPanel(int which) const;
    void ShowPanel(OptionsPanel panel);
    void ShowFilterList(bool include);
    [[nodiscard]] skin::Control VisibleFilterList() const;
    void AddFilter();
    void RemoveFilter();
    void ClearFilters();
    void Commit();

    selection::CategorySet& quick_;
    selection::CategorySet& personal_;
    selection::FilterSet& filters_;
    OptionsPanel firstPanel_;
    std::vector<std::wstring> driveRoots_;
    CheckList drives_[2];
};

class MainFrame;

// The options as the menu and the selection pages open them: a search under
// way ends first (the options change the sets and filters it reads); OK makes
// the frame and its pages refresh. True when OK committed the options.
bool OpenOptions(MainFrame& frame, const SelectionContext& context, OptionsPanel panel = OptionsPanel::Quick);

}  // namespace ui
