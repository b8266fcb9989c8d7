/*
 * Runs the tree selection page. It fills a FolderTreeView from a FolderTree owned elsewhere, and
 * each tick restarts a SelectionCounter. The counter reports through messages_, whose handler
 * shows the totals on the user-interface thread, so messages_ must be built before counter_ takes
 * its handle. Showing the page restores the radio choice, the filter text and the tree, then
 * recounts; hiding or destroying the page stops the count.
 */
#include "ui/pages/backup_select_page.h"

#include "config/package_strings.h"
#include "settings/settings_store.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"
#include "ui/text_format.h"

namespace ui {
namespace {

constexpr wchar_t kTreeName[] = L"tree_select_folder";
constexpr int kCountedText = 1204;
constexpr int kCountingText = 1205;
constexpr int kNothingTickedText = 1206;
constexpr int kIncludeFilterText = 1207;
constexpr int kExcludeFilterText = 1208;
constexpr int kNoFilterText = 1209;
constexpr int kTickSomethingText = 1210;

// "*.JPG, *.DOC"
std::wstring ExtensionList(const std::vector<std::wstring>& extensions) {
    std::wstring text;
    // An empty list gives an empty string; only the first extension goes without a leading comma.
    for (const std::wstring& extension : extensions) text += (text.empty() ? L"*." : L", *.") + extension;
    return text;
}

}  // namespace

BackupSelectPage::BackupSelectPage(MainFrame& frame, SelectionContext context, selection::FolderTree& tree,
                                   SelectRoute route, bool* fullBackup)
    : SkinPage(frame),
      context_(context),
      tree_(tree),
      route_(std::move(route)),
      fullBackup_(fullBackup),
      messages_([this](UINT message, WPARAM, LPARAM) {
          if (message == selection::kCountChangedMessage || message == selection::kCountFinishedMessage)
              ShowTotals();
      }),
      counter_(messages_.handle()) {}

BackupSelectPage::~BackupSelectPage() {
    // The count is stopped while every member still exists.
    counter_.Stop();
}

PageFactory BackupSelectPage::Factory(SelectionContext context, selection::FolderTree& tree, SelectRoute route,
                                      bool* fullBackup) {
    if (route.layout.empty()) route.layout = kBackupSelectLayout;
    return [context, &tree, route, fullBackup](MainFrame& frame, int, skin::Control layer) -> std::unique_ptr<Page> {
        // No page is made without filters, since ShowFilter and Recount dereference
        // context.filters.
        if (!context.filters) return nullptr;
        auto page = std::make_unique<BackupSelectPage>(frame, context, tree, route, fullBackup);
        if (!page->Load(route.layout, layer)) return nullptr;
        return page;
    };
}

bool BackupSelectPage::OnCreated() {
    // The hidden-file filter reaches the tree before filling or counting. Roots are set only once,
    // so a tree that outlives the page keeps its drives and ticks.
    tree_.SetFilterHiddenFiles(selection::ReadHiddenFileFilter());
    if (tree_.roots().empty()) SetRoots();
    EventBindings& b = bindings();
    const skin::Control control = Find(kTreeName);
    // Without a tree window the page runs with no view_, which OnShow checks for.
    if (HWND window = control.Window()) {
        view_ = std::make_unique<FolderTreeView>(window, tree_, [this] { Recount(); });
        view_->Fill();
        b.Bind(control, tesk_event::kNotify, [this](intptr_t header, intptr_t) {
            return static_cast<int>(view_->OnNotify(*reinterpret_cast<const NMHDR*>(header)));
        });
    }
    b.On(Find(L"butn_back"), tesk_event::kClick, [this] { frame().ShowPage(route_.backPage); });
    b.On(Find(L"butn_cancel"), tesk_event::kClick, [this] { frame().ShowPage(0); });
    b.On(Find(L"butn_next"), tesk_event::kClick, [this] { GoNext(); });
    b.On(Find(L"butn_options"), tesk_event::kClick, [this] { OpenOptions(); });
    if (fullBackup_) {
        b.On(Find(L"rado_fullbackup"), tesk_event::kClick, [this] { *fullBackup_ = true; });
        b.On(Find(L"rado_incrementalbackup"), tesk_event::kClick, [this] { *fullBackup_ = false; });
    }
    if (route_.heading) Find(L"view_head").SetText(config::LoadPackageString(route_.heading));
    // The title is read after the heading is applied, so route_.heading names the page too.
    SetTitle(Find(L"view_head").Text());
    return true;
}

// The source drives among C to Z, as the user's "RemovableDisc" option counts them.
void BackupSelectPage::SetRoots() {
    const uint32_t drives = settings::CurrentSourceDrives(settings::SettingsStore().ReadRemovableDisc() != 0);
    std::vector<std::wstring> roots;
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter)
        if (drives & (1u << (letter - L'A'))) roots.push_back(std::wstring(1, letter) + L":\\");
    tree_.SetRoots(roots);
}

void BackupSelectPage::OnShow() {
    if (fullBackup_) Find(*fullBackup_ ? L"rado_fullbackup" : L"rado_incrementalbackup").Select();
    ShowFilter();
    if (view_) view_->Refresh();
    Recount();
}

void BackupSelectPage::OnSettingsChanged() {
    // A hidden page skips this step; OnShow redoes both steps when the page is next shown.
    if (!Root().IsVisible()) return;
    ShowFilter();
    Recount();
}

void BackupSelectPage::Hide() {
    counter_.Stop();
    SkinPage::Hide();
}

void BackupSelectPage::Recount() {
    selection::CollectOptions options;
    options.filterHiddenFiles = tree_.filterHiddenFiles();
    counter_.Start(tree_.Content(), *context_.filters, options);
    // The totals are shown at once, before the counter posts any message.
    ShowTotals();
}

void BackupSelectPage::ShowTotals() {
    const skin::Control text = Find(L"view_filenum");
    if (!tree_.HasSelection()) return text.SetText(config::LoadPackageString(kNothingTickedText));
    const selection::SelectionTotals totals = counter_.Totals();
    // The text carries the file count and byte size, worded as finished or still counting.
    text.SetText(config::FormatPackageString(totals.finished ? kCountedText : kCountingText,
                                             {NumberText(totals.files), ByteSizeText(totals.bytes)}));
}

void BackupSelectPage::ShowFilter() {
    const selection::FilterSet& filters = *context_.filters;
    const std::vector<std::wstring>& list = filters.ActiveList();
    std::wstring text = config::LoadPackageString(kNoFilterText);
    // The no-filter text stands when filters are off or the active list is empty.
    if (!filters.filtersEmpty && !list.empty())
        text = config::FormatPackageString(filters.includeMode ? kIncludeFilterText : kExcludeFilterText,
                                           ExtensionList(list));
    Find(L"view_filter").SetText(text);
}

void BackupSelectPage::OpenOptions() {
    // Both category sets must exist, since the Options dialog edits them too.
    if (!context_.quickSet || !context_.personalSet) return;
    (void)ui::OpenOptions(frame(), context_, OptionsPanel::Advanced);
}

void BackupSelectPage::GoNext() {
    if (!tree_.HasSelection()) {
        ShowMessage(kTickSomethingText, 0, message_flags::kWarning);
        return;
    }
    frame().ShowPage(route_.nextPage);
}

}  // namespace ui
