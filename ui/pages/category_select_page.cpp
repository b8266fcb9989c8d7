/*
 * Builds the two category pages on one base. CategorySelectPage binds the shared back, cancel,
 * next, options and full/incremental buttons, and holds a CategoryPage model of the quick or
 * personal set whose saves go through one callback that writes both sets. Each showing calls the
 * model's Begin and then the subclass's Refresh. A tick, file-type choice, edit or delete goes to
 * the model, ReportSaved tells of a failed write, and Refresh redraws the page from the model.
 */
#include "ui/pages/category_select_page.h"

#include "config/package_strings.h"
#include "selection/category_file.h"
#include "ui/dialogs/category_editor.h"
#include "ui/dialogs/file_type_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"

namespace ui {
namespace {

constexpr int kSaveFailed = 1101;
constexpr int kPredefinedStays = 1102;
constexpr int kDeleteQuestion = 1103;
constexpr int kNoFileTypes = 1119;

// The quick page's rows: category index, its tick, its file-type button, its text.
struct QuickRow {
    size_t index;
    const wchar_t* check;
    const wchar_t* button;
    const wchar_t* text;
};
constexpr QuickRow kQuickRows[] = {
    {0, L"chck_photo", L"butn_photo", L"view_photo"},
    {1, L"chck_video", L"butn_video", L"view_video"},
    {2, L"chck_music", L"butn_music", L"view_music"},
};

template <typename PageType>
PageFactory MakeFactory(SelectionContext context, SelectRoute route) {
    // Shared by both pages; a failed Load gives null.
    return [context, route](MainFrame& frame, int, skin::Control layer) -> std::unique_ptr<Page> {
        auto page = std::make_unique<PageType>(frame, context, route);
        if (!page->Load(route.layout, layer)) return nullptr;
        return page;
    };
}

}  // namespace

// The index chooses the quick or personal set for the model, and both set pointers in context must
// be non-null, because the save callback writes both.
CategorySelectPage::CategorySelectPage(MainFrame& frame, SelectionContext context, SelectRoute route,
                                       selection::SetIndex index)
    : SkinPage(frame),
      context_(context),
      route_(std::move(route)),
      index_(index),
      model_(index == selection::SetIndex::Quick ? *context.quickSet : *context.personalSet,
             [context] { return selection::SaveCategorySets(*context.quickSet, *context.personalSet); }) {}

bool CategorySelectPage::OnCreated() {
    EventBindings& b = bindings();
    b.On(Find(L"butn_back"), tesk_event::kClick, [this] { frame().ShowPage(route_.backPage); });
    b.On(Find(L"butn_cancel"), tesk_event::kClick, [this] { Cancel(); });
    b.On(Find(L"butn_next"), tesk_event::kClick, [this] { GoNext(); });
    b.On(Find(L"butn_options"), tesk_event::kClick, [this] { OpenOptions(); });
    // The full/incremental choice lives in the scan job, and OnShow selects the matching radio
    // button again.
    b.On(Find(L"rado_fullbackup"), tesk_event::kClick, [this] { context_.scanJob->SetFullBackup(true); });
    b.On(Find(L"rado_incrementalbackup"), tesk_event::kClick, [this] { context_.scanJob->SetFullBackup(false); });
    if (route_.heading) Find(L"view_head").SetText(config::LoadPackageString(route_.heading));
    SetTitle(Find(L"view_head").Text());
    return true;
}

void CategorySelectPage::OnShow() {
    // Begin runs on every showing, marking the set the page found, which Cancel returns to.
    model_.Begin();
    Find(context_.scanJob->fullBackup() ? L"rado_fullbackup" : L"rado_incrementalbackup").Select();
    Refresh();
}

void CategorySelectPage::ReportSaved(bool saved) {
    if (!saved) ShowMessage(kSaveFailed, 0, message_flags::kError);
}

void CategorySelectPage::GoNext() {
    const selection::CategoryPage::NextCheck check = model_.CheckNext();
    if (check != selection::CategoryPage::NextCheck::Ok) {
        // Any result other than Ok is itself the string number of the warning shown.
        ShowMessage(static_cast<int>(check), 0, message_flags::kWarning);
        return;
    }
    frame().ShowPage(route_.nextPage);
}

// Cancel goes home with the set and its files as the page found them.
void CategorySelectPage::Cancel() {
    // A failed write of the undo is reported too, and the page goes home either way.
    ReportSaved(model_.Cancel());
    frame().ShowPage(0);
}

void CategorySelectPage::OpenOptions() {
    (void)ui::OpenOptions(frame(), context_,
                          index_ == selection::SetIndex::Quick ? OptionsPanel::Quick : OptionsPanel::Simple);
}

QuickSelectPage::QuickSelectPage(MainFrame& frame, SelectionContext context, SelectRoute route)
    : CategorySelectPage(frame, context, std::move(route), selection::SetIndex::Quick) {}

PageFactory QuickSelectPage::Factory(SelectionContext context, SelectRoute route) {
    if (route.layout.empty()) route.layout = kQuickSelectLayout;
    return MakeFactory<QuickSelectPage>(context, std::move(route));
}

bool QuickSelectPage::OnCreated() {
    // The base's bindings come first; its result is always true.
    CategorySelectPage::OnCreated();
    for (const QuickRow& row : kQuickRows) {
        // The row is captured by value. The tick's state is read after the click, and Refresh
        // shows the model's state even when saving failed.
        bindings().On(Find(row.check), tesk_event::kClick, [this, row] {
            ReportSaved(model().TickCategory(row.index, Find(row.check).IsChecked()));
            Refresh();
        });
        bindings().On(Find(row.button), tesk_event::kClick, [this, row] { ChooseFileTypes(row.index); });
    }
    return true;
}

// Each row shows its category's name and tick and the extensions it saves;
// its button is live while the category is ticked. A set with fewer than
// three categories hides the rows it lacks.
void QuickSelectPage::Refresh() {
    for (const QuickRow& row : kQuickRows) {
        // A set with two categories hides the music row's tick, button and text.
        const bool present = row.index < set().categories.size();
        for (const wchar_t* name : {row.check, row.button, row.text}) Find(name).Show(present);
        if (!present) continue;
        const selection::TypeNode& category = set().categories[row.index].category;
        Find(row.check).SetText(category.text);
        Find(row.check).SetChecked(category.selected != 0);
        Find(row.button).Enable(category.selected != 0);
        const std::wstring text = selection::CategoryRowText(set().categories[row.index]);
        // A category with no extensions to show gets the no-file-types text.
        Find(row.text).SetText(text.empty() ? config::LoadPackageString(kNoFileTypes) : text);
    }
}

void QuickSelectPage::ChooseFileTypes(size_t index) {
    // An index beyond the set does nothing, and a cancelled dialog returns no ticks, leaving the
    // set untouched.
    if (index >= set().categories.size()) return;
    FileTypeDialog dialog(set().categories[index]);
    if (const std::optional<std::vector<bool>> ticks = dialog.Run(frame().hwnd())) {
        ReportSaved(model().TickFileTypes(index, *ticks));
        Refresh();
    }
}

PersonalSelectPage::PersonalSelectPage(MainFrame& frame, SelectionContext context, SelectRoute route)
    : CategorySelectPage(frame, context, std::move(route), selection::SetIndex::Personal) {}

PageFactory PersonalSelectPage::Factory(SelectionContext context, SelectRoute route) {
    if (route.layout.empty()) route.layout = kPersonalSelectLayout;
    return MakeFactory<PersonalSelectPage>(context, std::move(route));
}

bool PersonalSelectPage::OnCreated() {
    CategorySelectPage::OnCreated();
    // The list reports a tick, an opened row and a selection change; after a failed tick, Refresh
    // redraws the list from the model.
    categories_.Attach(
        Find(L"listview_categories"), bindings(),
        [this](int row, bool ticked) {
            if (!model().TickCategory(static_cast<size_t>(row), ticked)) {
                ReportSaved(false);
                Refresh();
            }
        },
        [this](int row) { OpenEditor(static_cast<size_t>(row)); }, [this](int) { UpdateButtons(); });
    EventBindings& b = bindings();
    b.On(Find(L"butn_addcatg"), tesk_event::kClick, [this] { OpenEditor(std::nullopt); });
    b.On(Find(L"butn_editcatg"), tesk_event::kClick, [this] {
        // Edit does nothing when no row is selected.
        if (categories_.Selected() >= 0) OpenEditor(static_cast<size_t>(categories_.Selected()));
    });
    b.On(Find(L"butn_delcatg"), tesk_event::kClick, [this] { DeleteSelected(); });
    return true;
}

void PersonalSelectPage::Refresh() {
    const int selected = categories_.Selected();
    std::vector<CheckList::Row> rows;
    for (const selection::CategoryTree& tree : set().categories)
        rows.push_back({tree.category.text, tree.category.selected != 0});
    categories_.SetRows(rows);
    // The old selection stays while its row still exists; otherwise the first row is selected. For
    // example, selecting row 4 of five and deleting it leaves four rows, and row 0 is selected.
    categories_.Select(selected >= 0 && selected < categories_.Count() ? selected : 0);
    UpdateButtons();
}

// Edit needs a row; delete needs a category of the user's own.
void PersonalSelectPage::UpdateButtons() {
    const int selected = categories_.Selected();
    Find(L"butn_editcatg").Enable(selected >= 0);
    Find(L"butn_delcatg").Enable(selected >= 0 && selection::CanDeleteCategory(set(), static_cast<size_t>(selected)));
}

void PersonalSelectPage::OpenEditor(std::optional<size_t> editing) {
    // Adding a category, or an index beyond the set, opens the editor with no category; editing is
    // passed on to SaveCategory.
    const selection::CategoryTree* shown =
        editing && *editing < set().categories.size() ? &set().categories[*editing] : nullptr;
    CategoryEditorDialog editor(shown, [this, editing](const std::wstring& name, const std::vector<std::wstring>& lines) {
        return model().SaveCategory(name, lines, editing);
    });
    // A cancelled editor leaves the list and its selection as they were.
    if (!editor.Run(frame().hwnd())) return;
    Refresh();
    // After an add, the last row is selected.
    categories_.Select(editing ? static_cast<int>(*editing) : categories_.Count() - 1);
}

void PersonalSelectPage::DeleteSelected() {
    const int selected = categories_.Selected();
    if (selected < 0) return;
    const size_t index = static_cast<size_t>(selected);
    // A category that CanDeleteCategory refuses gets an information message instead of the
    // question.
    if (!selection::CanDeleteCategory(set(), index)) {
        ShowMessage(kPredefinedStays, 0, message_flags::kInformation);
        return;
    }
    const std::wstring question = config::FormatPackageString(kDeleteQuestion, set().categories[index].category.text);
    // Only Yes, the Affirmative answer under kQuestion, goes on to delete.
    if (ShowMessageText(question, message_flags::kQuestion) != SkinDialog::kAffirmative) return;
    ReportSaved(model().DeleteCategory(index));
    Refresh();
}

}  // namespace ui
