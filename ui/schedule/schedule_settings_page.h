#pragma once
// The schedule step of the schedule wizards ("ScheduleSettings.aui", pages 9,
// 11 and 13): the project's name, destination and comment and the schedule
// editor. Confirming saves the project and its schedule entry and shows the
// history page. User-interface thread.
#include <functional>
#include <optional>
#include <string>

#include "project/project_document.h"
#include "ui/page.h"
#include "ui/schedule/schedule_editor.h"

namespace ui {

inline constexpr wchar_t kScheduleSettingsLayout[] = L"ScheduleSettings.aui";

// What the wizard's selection page chose.
struct WizardSelection {
    int32_t kind = project::kTreeProject;  // or the quick or personal category kind
    bool incremental = false;
    project::ContentTree tree;  // a tree project's ticked folders and files
    std::wstring categoryFile;  // a category project's set in use
};
// Asked when the user confirms; nullopt when nothing is selected.
using WizardSelectionSource = std::function<std::optional<WizardSelection>()>;

class ScheduleSettingsPage : public SkinPage {
public:
    // `previousPage`: the wizard's selection page, shown by "butn_back".
    ScheduleSettingsPage(MainFrame& frame, int previousPage, WizardSelectionSource selection);
    static std::unique_ptr<Page> Make(MainFrame& frame, int pageNumber, skin::Control layer, int previousPage,
                                      WizardSelectionSource selection);

protected:
    bool OnCreated() override;
    void OnShow() override;

private:
    void Browse();
    void Confirm();

    int previousPage_;
    WizardSelectionSource selection_;
    ScheduleEditor editor_;
};

}  // namespace ui
