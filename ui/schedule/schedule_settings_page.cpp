/*
 * Runs the schedule step of the wizard: Make loads the layout, and OnCreated attaches the schedule
 * editor, shows a default schedule built from today's local time, fills in the default destination
 * and binds the four buttons. Confirm runs a fixed chain of checks and saves, and stops at the
 * first failure with a message. The chain is: the editor's validation, the wizard's selection,
 * filling the project record through PageFields, then the trimmed name and destination. On success
 * it remembers the destination, clears the name, comment and schedule for the next visit, and goes
 * to the history page.
 */
#include "ui/schedule/schedule_settings_page.h"

#include "config/package_strings.h"
#include "engine/destinations.h"
#include "platform/folder_dialog.h"
#include "schedule/scheduled_project.h"
#include "selection/scanner.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"
#include "ui/schedule/history_page.h"

namespace ui {
namespace {

// Package text numbers: the first three are messages for ShowMessage, and kBrowseTitle is the
// folder dialog's title.
constexpr int kNameAndFolderMessage = 40;
constexpr int kNothingSelectedMessage = 139;
constexpr int kNotSavedMessage = 1522;
constexpr int kBrowseTitle = 1523;

// The fill's view of the page's fields and of the selection's backup mode.
class PageFields : public project::ProjectPageSource {
public:
    // Each getter reads its field from the page at the moment it is called, so the record gets
    // what is typed then. It keeps a reference to the page, so it is built only as a temporary
    // inside Confirm.
    PageFields(const SkinPage& page, bool incremental) : page_(page), incremental_(incremental) {}
    std::wstring Comment() const override { return page_.Find(L"edit_comment").Text(); }
    bool IncrementalSelected() const override { return incremental_; }
    std::wstring ProjectName() const override { return page_.Find(L"edit_backup_name").Text(); }
    std::wstring Destination() const override { return page_.Find(L"edit_harddisc_folder").Text(); }

private:
    const SkinPage& page_;
    bool incremental_;
};

// Local, not UTC, time, because the default schedule choice is built from it. It is read again
// after every save, so the default follows the current date.
SYSTEMTIME Today() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

}  // namespace

ScheduleSettingsPage::ScheduleSettingsPage(MainFrame& frame, int previousPage, WizardSelectionSource selection)
    : SkinPage(frame), previousPage_(previousPage), selection_(std::move(selection)) {}

std::unique_ptr<Page> ScheduleSettingsPage::Make(MainFrame& frame, int, skin::Control layer, int previousPage,
                                                 WizardSelectionSource selection) {
    auto page = std::make_unique<ScheduleSettingsPage>(frame, previousPage, std::move(selection));
    // A layout that fails to load yields no page at all, not a half-built one.
    if (!page->Load(kScheduleSettingsLayout, layer)) return nullptr;
    return page;
}

bool ScheduleSettingsPage::OnCreated() {
    SetTitle(Find(L"view_title").Text());
    // Attach must come first, since ShowChoice writes into the controls that Attach finds and
    // binds.
    editor_.Attach(*this);
    editor_.ShowChoice(schedule::DefaultScheduleChoice(Today()));
    Find(L"edit_harddisc_folder").SetText(engine::DefaultDestination());
    EventBindings& b = bindings();
    b.On(Find(L"butn_back"), tesk_event::kClick, [this] { frame().ShowPage(previousPage_); });
    b.On(Find(L"butn_cancel"), tesk_event::kClick, [this] { frame().ShowPage(kHistoryPage); });
    b.On(Find(L"butn_browse"), tesk_event::kClick, [this] { Browse(); });
    b.On(Find(L"butn_finish"), tesk_event::kClick, [this] { Confirm(); });
    return true;
}

// The default is restored only when the field is empty, so a folder the user browsed to or typed
// survives going back and forth between pages.
void ScheduleSettingsPage::OnShow() {
    if (Find(L"edit_harddisc_folder").Text().empty())
        Find(L"edit_harddisc_folder").SetText(engine::DefaultDestination());
}

void ScheduleSettingsPage::Browse() {
    // A cancelled dialog yields no folder and leaves the field as it was.
    if (auto folder = platform::BrowseForFolder(frame().hwnd(), config::LoadPackageString(kBrowseTitle), {}))
        Find(L"edit_harddisc_folder").SetText(*folder);
}

// In the order the project files expect: the schedule is checked, the record
// filled and its name trimmed, then the project (with its category copy) is
// written and its entry added.
void ScheduleSettingsPage::Confirm() {
    if (!editor_.Validate()) return;
    // An empty selection function is treated the same as a selection page that has nothing chosen.
    const std::optional<WizardSelection> selection = selection_ ? selection_() : std::nullopt;
    if (!selection) {
        ShowMessage(kNothingSelectedMessage, 0, message_flags::kWarning);
        return;
    }
    project::ProjectRecord record;
    if (!project::FillProjectFromPage(PageFields(*this, selection->incremental), selection::ReadHiddenFileFilter(),
                                      record)) {
        ShowMessage(kNotSavedMessage, 0, message_flags::kError);
        return;
    }
    // The trimmed name is written back before the check, so the user sees exactly the name that
    // was refused or saved.
    const bool named = project::TrimProjectName(record);
    Find(L"edit_backup_name").SetText(record.projectName);
    if (!named || record.destPath.empty()) {
        ShowMessage(kNameAndFolderMessage, 0, message_flags::kWarning);
        return;
    }
    const schedule::ScheduleChoice choice = editor_.ReadChoice();
    // Only the tree kind saves the ticked tree; every other kind saves the category file along
    // with its kind.
    const schedule::ProjectSaveResult saved =
        selection->kind == project::kTreeProject
            ? schedule::SaveTreeProject(record, selection->tree, choice)
            : schedule::SaveCategoryProject(record, selection->categoryFile, selection->kind, choice);
    if (saved != schedule::ProjectSaveResult::Saved) {
        ShowMessage(kNotSavedMessage, 0, message_flags::kError);
        return;
    }
    // The destination is remembered only after a successful save. It is also the one field not
    // cleared below.
    engine::RememberDestination(record.destPath);
    Find(L"edit_backup_name").SetText(L"");
    Find(L"edit_comment").SetText(L"");
    editor_.ShowChoice(schedule::DefaultScheduleChoice(Today()));
    frame().ShowPage(kHistoryPage);
}

}  // namespace ui
