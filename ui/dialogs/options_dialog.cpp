/*
 * Edits the options of the quick and personal category sets and the include and exclude filter
 * lists of the advanced backup in one modal dialog. OnCreated loads the filter lists and fills the
 * panel of each set from its current options and the source drive roots; the radio buttons only
 * switch which panel or filter list is visible. Every change stays in the controls until Commit
 * reads both panels back, applies them to the sets and passes everything to the settings layer to
 * write; Cancel or close drops them. OpenOptions wraps this for the main frame.
 */
#include "ui/dialogs/options_dialog.h"

#include <shellapi.h>

#include "config/package_strings.h"
#include "settings/selection_state.h"
#include "ui/dialogs/new_format_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"

namespace ui {
namespace {

constexpr int kRemoveFilterQuestion = 114;
constexpr int kNotAllSaved = 1104;

// "Local Disk (C:)" as the shell names the drive; its root ("C:\\") when the
// shell gives no name before the letter.
std::wstring DriveName(const std::wstring& root) {
    SHFILEINFOW info{};
    // A failed shell call also falls back to the root as given.
    if (!SHGetFileInfoW(root.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME)) return root;
    const std::wstring name = selection::Trim(info.szDisplayName);
    return name.empty() || name[0] == L'(' ? root : name;
}

}  // namespace

// Index 0 names the quick set's controls and index 1 the personal set's; Commit reads panel 0 into
// `quick_` and panel 1 into `personal_`.
const OptionsDialog::SetPanel OptionsDialog::kPanels[2] = {
    {L"chck_exclude_program", L"chck_exclude_windows", L"chck_exclude_library", L"chck_exclude_filter", L"sizeedt",
     L"tree_select_folder", L"butn_restore_select"},
    {L"chck_exclude_program1", L"chck_exclude_windows1", L"chck_exclude_library1", L"chck_exclude_filter1",
     L"sizeedt1", L"tree_select_folder1", L"butn_restore_select2"},
};

OptionsDialog::OptionsDialog(selection::CategorySet& quick, selection::CategorySet& personal,
                             selection::FilterSet& filters, OptionsPanel panel)
    : quick_(quick), personal_(personal), filters_(filters), firstPanel_(panel) {}

bool OptionsDialog::Run(HWND owner) {
    if (!CreateCentred(kOptionsLayout, SIZE{0, 0}, owner)) return false;
    return RunModal() == kAffirmative;
}

bool OptionsDialog::OnCreated() {
    BindRole(L"butn_Cancel", Role::Negative);
    SetDefaultButton(L"butn_Ok");
    BindRole(L"butn_close", Role::Negative);
    BindRole(L"cata_drag", Role::Drag);
    EventBindings& b = bindings();
    b.On(Find(L"butn_Ok"), tesk_event::kClick, [this] { Commit(); });
    b.On(Find(L"rado_1"), tesk_event::kClick, [this] { ShowPanel(OptionsPanel::Quick); });
    b.On(Find(L"rado_3"), tesk_event::kClick, [this] { ShowPanel(OptionsPanel::Simple); });
    b.On(Find(L"rado_2"), tesk_event::kClick, [this] { ShowPanel(OptionsPanel::Advanced); });
    b.On(Find(L"rado_include"), tesk_event::kClick, [this] { ShowFilterList(true); });
    b.On(Find(L"rado_exclude"), tesk_event::kClick, [this] { ShowFilterList(false); });
    b.On(Find(L"butn_newformat"), tesk_event::kClick, [this] { AddFilter(); });
    b.On(Find(L"butn_remove"), tesk_event::kClick, [this] { RemoveFilter(); });
    b.On(Find(L"butn_restore_select1"), tesk_event::kClick, [this] { ClearFilters(); });

    selection::FilterLists lists;
    (void)selection::LoadFilterLists(lists);
    // Each filter list gets its stored lines and selects its first line when it has any.
    for (const auto& [name, lines] : {std::pair{L"comb_popup_include", &lists.includeLines},
                                      std::pair{L"comb_popup_exclude", &lists.excludeLines}}) {
        skin::Control list = Find(name);
        for (const std::wstring& line : *lines) list.AddItem(line);
        if (list.ItemCount() > 0) list.SelectItem(0);
    }
    Find(lists.includeMode ? L"rado_include" : L"rado_exclude").Select();
    // The visible list follows the stored mode; VisibleFilterList later relies on the same
    // visibility.
    ShowFilterList(lists.includeMode != 0);

    // The drive roots must be known before the panels are filled: FillSetPanel, the defaults
    // button and ReadSetPanel all work from this one list.
    driveRoots_ = settings::SourceDriveRoots(settings::SettingsStore().ReadRemovableDisc() != 0);
    for (int which = 0; which < 2; ++which) {
        BindSetPanel(which);
        FillSetPanel(which, selection::OptionsOfSet(which == 0 ? quick_ : personal_, driveRoots_));
    }
    ShowPanel(firstPanel_);
    return true;
}

void OptionsDialog::BindSetPanel(int which) {
    const SetPanel& panel = kPanels[which];
    drives_[which].Attach(Find(panel.drives), bindings(), nullptr);
    Find(panel.excludeLibrary).Show(false);  // no library folders are known to leave out
    bindings().On(Find(panel.excludeSmall), tesk_event::kClick,
                  [this, panel] { Find(panel.size).Enable(Find(panel.excludeSmall).IsChecked()); });
    bindings().On(Find(panel.defaults), tesk_event::kClick,
                  [this, which] { FillSetPanel(which, selection::DefaultOptions(driveRoots_)); });
}

void OptionsDialog::FillSetPanel(int which, const selection::SetOptions& options) {
    const SetPanel& panel = kPanels[which];
    Find(panel.excludeProgram).SetChecked(options.excludeProgramFolder);
    Find(panel.excludeWindows).SetChecked(options.excludeWindowsFolder);
    Find(panel.excludeLibrary).SetChecked(options.excludeLibraryFolder);
    Find(panel.excludeSmall).SetChecked(options.excludeSmallFiles);
    Find(panel.size).SetText(options.smallFileSize);
    Find(panel.size).Enable(options.excludeSmallFiles);
    std::vector<CheckList::Row> rows;
    for (const selection::DriveTick& drive : options.drives) rows.push_back({DriveName(drive.root), drive.ticked});
    // ReadSetPanel later pairs these rows with `driveRoots_` by position.
    drives_[which].SetRows(rows);
}

selection::SetOptions OptionsDialog::ReadSetPanel(int which) const {
    const SetPanel& panel = kPanels[which];
    selection::SetOptions options;
    options.excludeProgramFolder = Find(panel.excludeProgram).IsChecked();
    options.excludeWindowsFolder = Find(panel.excludeWindows).IsChecked();
    options.excludeLibraryFolder = Find(panel.excludeLibrary).IsChecked();
    options.excludeSmallFiles = Find(panel.excludeSmall).IsChecked();
    options.smallFileSize = Find(panel.size).Text();
    const std::vector<bool> ticks = drives_[which].Ticks();
    // A drive with no row stays ticked: with three roots and two rows, the third comes back true.
    for (size_t i = 0; i < driveRoots_.size(); ++i)
        options.drives.push_back({driveRoots_[i], i < ticks.size() ? ticks[i] : true});
    return options;
}

void OptionsDialog::ShowPanel(OptionsPanel panel) {
    Find(L"cata_quickbackup").Show(panel == OptionsPanel::Quick);
    Find(L"cata_simplebackup").Show(panel == OptionsPanel::Simple);
    Find(L"cata_advancebackup").Show(panel == OptionsPanel::Advanced);
    const wchar_t* radio = panel == OptionsPanel::Quick ? L"rado_1" : panel == OptionsPanel::Simple ? L"rado_3"
                                                                                                    : L"rado_2";
    Find(radio).Select();
    // The layout is redone after the show and hide so the newly visible panel is placed.
    Root().Relayout();
}

void OptionsDialog::ShowFilterList(bool include) {
    Find(L"comb_popup_include").Show(include);
    Find(L"comb_popup_exclude").Show(!include);
}

skin::Control OptionsDialog::VisibleFilterList() const {
    skin::Control include = Find(L"comb_popup_include");
    // The include list is the one acted on only while it is visible; otherwise the exclude list is
    // used.
    return include.IsVisible() ? include : Find(L"comb_popup_exclude");
}

void OptionsDialog::AddFilter() {
    skin::Control list = VisibleFilterList();
    const int selected = list.Selection();
    NewFormatDialog dialog(list.ItemTexts());
    const std::wstring line = dialog.Run(hwnd());
    if (!line.empty()) list.AddItem(line);
    // The earlier selection is kept, or the first line when there was none; the added line is not
    // selected.
    if (list.ItemCount() > 0) list.SelectItem(selected >= 0 ? selected : 0);
}

void OptionsDialog::RemoveFilter() {
    skin::Control list = VisibleFilterList();
    const int selected = list.Selection();
    if (selected < 0) return;
    if (ShowMessage(kRemoveFilterQuestion, 0, message_flags::kQuestion, hwnd()) == kNegative) return;
    list.DeleteItem(selected);
    // After a removal the first line is selected, not the neighbour.
    if (list.ItemCount() > 0) list.SelectItem(0);
}

void OptionsDialog::ClearFilters() {
    // Both lists are emptied whatever the mode; the files change only if OK commits.
    Find(L"comb_popup_include").ClearItems();
    Find(L"comb_popup_exclude").ClearItems();
}

// The sets first, then the filter file, the filters reloaded from it, both
// category files, the settings store and the two extension list files.
void OptionsDialog::Commit() {
    selection::ApplyOptions(quick_, ReadSetPanel(0));
    selection::ApplyOptions(personal_, ReadSetPanel(1));
    selection::FilterLists lists;
    lists.includeLines = Find(L"comb_popup_include").ItemTexts();
    lists.excludeLines = Find(L"comb_popup_exclude").ItemTexts();
    skin::Control include = Find(L"rado_include");
    // Include mode is stored as 1 when its radio is checked or missing, and 0 otherwise.
    lists.includeMode = !include || include.IsChecked() ? 1 : 0;
    if (!settings::CommitSelectionOptions(quick_, personal_, filters_, lists, settings::SettingsStore()))
        ShowMessage(kNotAllSaved, 0, message_flags::kError, hwnd());
    End(kAffirmative);
}

bool OpenOptions(MainFrame& frame, const SelectionContext& context, OptionsPanel panel) {
    // The search is stopped and waited for, so it is over before any set changes.
    if (context.scanJob) context.scanJob->StopAndWait();
    OptionsDialog dialog(*context.quickSet, *context.personalSet, *context.filters, panel);
    if (!dialog.Run(frame.hwnd())) return false;
    // Only an accepted dialog makes the frame refresh.
    frame.SettingsChanged();
    return true;
}

}  // namespace ui
