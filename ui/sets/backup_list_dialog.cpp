/*
 * Lists the backup sets returned by engine::ListBackupSets, either to restore one or just to show
 * details. The list is filled by a message posted at creation, so the dialog is up before the wait
 * cursor shows. sets_ stays parallel to the list's rows by index: every insert and delete changes
 * both in the same order, and custom draw, selection and the row actions rely on that. Clicks and
 * list notifications mostly post private messages that HandleMessage dispatches. Bursts of
 * selection changes collapse into one refresh of the detail pane. Relink and Import take a
 * catalogue file from an open dialog and pass it to the engine.
 */
#include "ui/sets/backup_list_dialog.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <array>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "ui/message_dialog.h"
#include "ui/sets/verify_dialog.h"

namespace ui {
namespace {

// Messages the dialog posts to itself.
constexpr UINT kFillMessage = WM_APP + 8;
// Handled in HandleMessage, after the click or notification that posted it has returned.
constexpr UINT kSelectionMessage = WM_APP + 9;
constexpr UINT kActivateMessage = WM_APP + 11;
constexpr UINT kRemoveMessage = WM_APP + 12;

// Texts of the resource package.
constexpr int kCatalogueFilter = 221;
constexpr int kFindTitle = 222;
constexpr int kNotACatalogue = 223;
constexpr int kOtherSet = 224;
constexpr int kRestoreTitle = 225;
constexpr int kDetailsTitle = 226;
constexpr int kRemoveQuestion = 231;
constexpr int kNotFoundAt = 1409;
constexpr int kDamagedCatalogue = 1412;
constexpr int kRemoveSeveralQuestion = 1413;
constexpr int kCannotRemove = 1414;
constexpr int kCannotRestore = 1415;
constexpr int kCannotWriteList = 1416;

// The list's columns: header text and width at 96 DPI. The last one takes
// what is left of the list's width.
struct Column {
    // text is a package text number, width is in 96-DPI units passed through Scaled, and format is
    // the LVCFMT alignment.
    int text;
    int width;
    int format;
};
// The last width is 0 because Fill autosizes that column with LVSCW_AUTOSIZE_USEHEADER.
constexpr Column kColumns[] = {
    {1400, 148, LVCFMT_LEFT}, {1401, 100, LVCFMT_RIGHT}, {1402, 158, LVCFMT_LEFT}, {1403, 0, LVCFMT_LEFT}};

// Row colours: a set that is not at its place, a catalogue that is damaged.
constexpr COLORREF kAbsentText = RGB(0x8A, 0x94, 0xA6);
// A damaged catalogue takes the red colour even when it is also absent; see the order in
// OnListNotify.
constexpr COLORREF kDamagedText = RGB(0xB4, 0x23, 0x18);

std::wstring Text(int number) {
    return config::LoadPackageString(number);
}

// A package text with its "%s" or "%d" filled in.
std::wstring FillIn(int number, const std::wstring& value) {
    // Only the first mark found is replaced, trying "%s" before "%d". For example, a text like
    // "Remove %d sets?" with value "3" becomes "Remove 3 sets?". A text with neither mark comes
    // back unchanged.
    std::wstring text = Text(number);
    for (const wchar_t* mark : {L"%s", L"%d"}) {
        const size_t at = text.find(mark);
        if (at != std::wstring::npos) return text.replace(at, 2, value);
    }
    return text;
}

std::wstring SizeText(int64_t bytes) {
    wchar_t text[64] = {};
    // The shell formats the size as a kilobyte count into the 64-character buffer.
    StrFormatKBSizeW(bytes, text, ARRAYSIZE(text));
    return text;
}

std::wstring TimeText(int64_t ticks) {
    // The stored tick count is reinterpreted as unsigned before conversion, then formatted in the
    // user's date and time style.
    const SYSTEMTIME local = platform::ToSystemTime(platform::FromTicks(static_cast<uint64_t>(ticks)));
    return platform::FormatUserDateTime(local);
}

std::array<std::wstring, 4> RowTexts(const engine::ListedSet& set) {
    // A damaged set has no size or time; its name comes from ListedName rather than the record,
    // and the place column shows the damaged text.
    if (set.damaged) return {engine::ListedName(set), L"", L"", Text(kDamagedCatalogue)};
    const engine::BackupSetRecord& record = set.record;
    // The place column shows the path for a present set; for an absent one, the not-found text
    // with the path filled in.
    return {record.projectName, SizeText(record.totalSize), TimeText(record.backupTime),
            set.present ? record.saveTo : FillIn(kNotFoundAt, record.saveTo)};
}

// SendMessage is synchronous, so the string's buffer only needs to live for this call.
void SetCell(HWND list, int row, int column, const std::wstring& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int RowCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

}  // namespace

bool BackupListDialog::Create(HWND owner) {
    return CreateCentred(kBackupListLayout, SIZE{0, 0}, owner);
}

bool BackupListDialog::OnCreated() {
    // The caption and view_title both take the mode's title; ShowMode sets the latter.
    SetWindowTextW(hwnd(), Text(mode_ == BackupListMode::Restore ? kRestoreTitle : kDetailsTitle).c_str());
    BindControls();
    // Without this control, no columns are built and Fill returns at once.
    list_ = Find(L"folder_source").Window();
    if (list_) {
        for (int n = 0; n < static_cast<int>(std::size(kColumns)); ++n) {
            const std::wstring header = Text(kColumns[n].text);
            LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM};
            column.fmt = kColumns[n].format;
            column.cx = Scaled(kColumns[n].width);
            column.pszText = const_cast<wchar_t*>(header.c_str());
            column.iSubItem = n;
            SendMessageW(list_, LVM_INSERTCOLUMNW, n, reinterpret_cast<LPARAM>(&column));
        }
        SetInitialFocus(list_);
    }
    ShowMode();
    ShowSelection();
    // Posted so the dialog is shown before the possibly slow listing runs.
    PostMessageW(hwnd(), kFillMessage, 0, 0);
    return true;
}

// The one table of the dialog's controls and what they do.
void BackupListDialog::BindControls() {
    // The three close and cancel buttons all end the dialog as negative.
    BindRole(L"cata_drag", Role::Drag);
    BindRole(L"butn_close", Role::Negative);
    BindRole(L"butn_cancel", Role::Negative);
    BindRole(L"butn_close1", Role::Negative);
    EventBindings& b = bindings();
    // OK and Delete only post, so the action runs outside the button's event handler.
    b.On(Find(L"butn_ok"), tesk_event::kClick, [this] { PostMessageW(hwnd(), kActivateMessage, 0, 0); });
    b.On(Find(L"delbutn"), tesk_event::kClick, [this] { PostMessageW(hwnd(), kRemoveMessage, 0, 0); });
    b.On(Find(L"butn_relink"), tesk_event::kClick, [this] { Relink(); });
    b.On(Find(L"butn_browsebackup"), tesk_event::kClick, [this] { Import(); });
    b.On(Find(L"butn_verify"), tesk_event::kClick, [this] { Verify(); });
    // The handler's return value goes back to the list as the notification result; custom draw
    // depends on it.
    b.Bind(Find(L"folder_source"), tesk_event::kNotify, [this](intptr_t header, intptr_t) {
        return static_cast<int>(OnListNotify(*reinterpret_cast<const NMHDR*>(header)));
    });
}

void BackupListDialog::ShowMode() {
    const bool restore = mode_ == BackupListMode::Restore;
    Find(L"view_title").SetText(Text(restore ? kRestoreTitle : kDetailsTitle));
    Find(L"butn_ok").Show(restore);
    Find(L"butn_cancel").Show(restore);
    Find(L"butn_close1").Show(!restore);
}

bool BackupListDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case kFillMessage:
            Fill();
            return true;
        case kSelectionMessage:
            // Cleared before refreshing, so the next selection change can post again.
            selectionPosted_ = false;
            ShowSelection();
            return true;
        case kActivateMessage:
            Activate();
            return true;
        case kRemoveMessage:
            RemoveSelected();
            return true;
        case WM_COMMAND:
            // Enter on the list restores the selected set, as a double click does.
            if (LOWORD(wParam) == IDOK && lParam == 0 && GetFocus() == list_) {
                if (mode_ == BackupListMode::Restore) PostMessageW(hwnd(), kActivateMessage, 0, 0);
                result = 0;
                return true;
            }
            break;
        default:
            break;
    }
    return SkinDialog::HandleMessage(message, wParam, lParam, result);
}

LRESULT BackupListDialog::OnListNotify(const NMHDR& header) {
    switch (header.code) {
        case LVN_ITEMCHANGED:
            // A change notification arrives per row. Only state changes count, and they collapse
            // into one pending refresh; selecting 50 rows, for example, posts once.
            if (reinterpret_cast<const NMLISTVIEW&>(header).uChanged & LVIF_STATE) PostOnce(kSelectionMessage);
            return 0;
        case NM_DBLCLK:
            // iItem is negative when the double click lands outside any row.
            if (mode_ == BackupListMode::Restore && reinterpret_cast<const NMITEMACTIVATE&>(header).iItem >= 0)
                PostMessageW(hwnd(), kActivateMessage, 0, 0);
            return 0;
        case LVN_KEYDOWN:
            if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE) PostOnce(kRemoveMessage);
            return 0;
        case NM_CUSTOMDRAW: {
            auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
            // Asking for item notifications at prepaint is what makes the per-row colour stage
            // arrive. Rows beyond sets_ keep the default colour.
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            const size_t row = draw.nmcd.dwItemSpec;
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && row < sets_.size()) {
                if (sets_[row].damaged) {
                    draw.clrText = kDamagedText;
                } else if (!sets_[row].present) {
                    draw.clrText = kAbsentText;
                }
            }
            return CDRF_DODEFAULT;
        }
        default:
            return 0;
    }
}

// Only the selection message is deduplicated; every other message is posted each time.
void BackupListDialog::PostOnce(UINT message) {
    if (message == kSelectionMessage) {
        if (selectionPosted_) return;
        selectionPosted_ = true;
    }
    PostMessageW(hwnd(), message, 0, 0);
}

void BackupListDialog::Fill() {
    if (!list_) return;
    // Redraw stays off while the rows are rebuilt, and the cursor is restored afterwards.
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    // sets_ is replaced whole and rows are appended in the same order, so row n shows sets_[n].
    sets_ = engine::ListBackupSets();
    for (const engine::ListedSet& set : sets_) AddRow(set);
    // Stretches the last column over the rest of the width, but no narrower than its header.
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, std::size(kColumns) - 1, LVSCW_AUTOSIZE_USEHEADER);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    SetCursor(previous);
    Find(L"view_empty").Show(sets_.empty());
    // Selecting row 0 also queues a selection message; ShowSelection below updates the pane right
    // away.
    if (!sets_.empty()) SelectOnly(0);
    // With nothing listed, the keyboard starts on Import.
    if (sets_.empty() && GetFocus() == list_) SetFocus(Find(L"butn_browsebackup").Window());
    ShowSelection();
}

void BackupListDialog::AddRow(const engine::ListedSet& set) {
    // The new row goes at the end; its index is the count before inserting, which matches the
    // set's index in sets_.
    const int row = RowCount(list_);
    LVITEMW item{LVIF_TEXT};
    item.iItem = row;
    const std::array<std::wstring, 4> texts = RowTexts(set);
    item.pszText = const_cast<wchar_t*>(texts[0].c_str());
    // The row is created with the first column's text, then the other cells are set on it.
    SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    for (int column = 1; column < static_cast<int>(texts.size()); ++column) SetCell(list_, row, column, texts[column]);
}

// All four cells are rewritten from sets_[row] after a relink or import has changed that set.
void BackupListDialog::UpdateRow(int row) {
    const std::array<std::wstring, 4> texts = RowTexts(sets_[row]);
    for (int column = 0; column < static_cast<int>(texts.size()); ++column) SetCell(list_, row, column, texts[column]);
}

void BackupListDialog::SelectOnly(int row) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 applies to every row. With state 0, this clears selection and focus everywhere
    // before setting both on the one row.
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list_, LVM_ENSUREVISIBLE, row, FALSE);
}

std::vector<int> BackupListDialog::SelectedRows() const {
    std::vector<int> rows;
    if (!list_) return rows;
    // Starting at -1 finds the first selected row. The loop ends at -1 or at a row with no entry
    // in sets_.
    for (int row = -1;;) {
        row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, row, LVNI_SELECTED));
        if (row < 0 || row >= static_cast<int>(sets_.size())) break;
        rows.push_back(row);
    }
    return rows;
}

void BackupListDialog::ShowSelection() {
    const std::vector<int> rows = SelectedRows();
    const engine::ListedSet* set = rows.empty() ? nullptr : &sets_[rows.front()];
    // Relink is offered only for exactly one absent set. With several rows selected, the pane
    // shows the first one.
    const bool absent = rows.size() == 1 && !set->present;
    Find(L"cata_link").Show(absent);
    Find(L"butn_relink").Show(absent);
    std::wstring name, place, comment;
    if (set) {
        name = engine::ListedName(*set);
        place = set->damaged ? Text(kDamagedCatalogue) : set->record.saveTo;
        comment = set->record.comment;
    }
    Find(L"view_detailshead").Show(set != nullptr);
    Find(L"edit_comment").Show(set != nullptr);
    Find(L"view_backupname").SetText(name);
    Find(L"view_backuplocation").SetText(place);
    Find(L"edit_comment").SetText(comment);
    Find(L"delbutn").Enable(set != nullptr);
    // Delete works on any selection; OK needs exactly one present set, and Verify also needs it
    // undamaged.
    Find(L"butn_ok").Enable(rows.size() == 1 && set->present);
    Find(L"butn_verify").Show(set != nullptr);
    Find(L"butn_verify").Enable(rows.size() == 1 && set->present && !set->damaged);
}

void BackupListDialog::Activate() {
    if (mode_ != BackupListMode::Restore) return;
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    // A set that is not at its place is found first, then restored.
    if (!sets_[rows.front()].present && !LocateAbsent(rows.front())) return;
    Restore(rows.front());
}

void BackupListDialog::Verify() {
    const std::vector<int> rows = SelectedRows();
    // Verification is given the folder that holds the set's catalogue file.
    if (rows.size() != 1 || !sets_[rows.front()].present) return;
    const engine::BackupSetRecord& record = sets_[rows.front()].record;
    VerifyBackupSet(hwnd(), record.projectName, platform::FolderOf(record.destDozFile));
}

void BackupListDialog::Restore(int row) {
    // A started tool and a shown note both close the dialog as affirmative. A failure keeps it
    // open with an error.
    switch (engine::StartRestore(sets_[row].record)) {
        case engine::RestoreStart::ToolStarted:
        case engine::RestoreStart::NoteShown:
            End(kAffirmative);
            break;
        case engine::RestoreStart::Failed:
            ShowMessageText(Text(kCannotRestore), message_flags::kError);
            break;
    }
}

void BackupListDialog::RemoveSelected() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const std::wstring question = rows.size() == 1 ? Text(kRemoveQuestion)
                                                   : FillIn(kRemoveSeveralQuestion, std::to_wstring(rows.size()));
    // Only an explicit negative answer cancels the removal.
    if (ShowMessageText(question, message_flags::kQuestion) == SkinDialog::kNegative) return;
    bool failed = false;
    // From the last row up, so that the rows still to go keep their numbers.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // A set that fails to be removed keeps both its row and its sets_ entry; the rest are
        // still tried.
        if (!engine::RemoveFromList(sets_[*row])) {
            failed = true;
            continue;
        }
        SendMessageW(list_, LVM_DELETEITEM, *row, 0);
        sets_.erase(sets_.begin() + *row);
    }
    if (failed) ShowMessageText(Text(kCannotRemove), message_flags::kError);
    Find(L"view_empty").Show(sets_.empty());
    // Selects the row where the first removed one was, clamped to the end. For example, removing
    // rows 3 and 4 of 5 leaves 3 sets, and min(3, 2) selects row 2.
    if (!sets_.empty()) SelectOnly(std::min(rows.front(), static_cast<int>(sets_.size()) - 1));
    ShowSelection();
}

void BackupListDialog::Relink() {
    const std::vector<int> rows = SelectedRows();
    // The result is ignored because LocateAbsent already reports problems and refreshes the row.
    if (rows.size() == 1 && !sets_[rows.front()].present) (void)LocateAbsent(rows.front());
}

// Returns true only when the set was relinked and now counts as present, which lets Activate go on
// to restore it.
bool BackupListDialog::LocateAbsent(int row) {
    const std::optional<std::wstring> chosen = AskForCatalogue();
    if (!chosen) return false;
    const engine::LinkResult result = engine::RelinkSet(sets_[row], *chosen);
    if (result != engine::LinkResult::Linked) {
        ShowLinkProblem(result);
        return false;
    }
    UpdateRow(row);
    InvalidateRect(list_, nullptr, TRUE);
    ShowSelection();
    return sets_[row].present;
}

void BackupListDialog::Import() {
    const std::optional<std::wstring> chosen = AskForCatalogue();
    if (!chosen) return;
    int row = -1;
    // ImportSet sets row. Added means the set was appended to sets_ and needs a new list row.
    // Linked means an existing row changed. AlreadyThere needs no change, only selection.
    const engine::LinkResult result = engine::ImportSet(sets_, *chosen, row);
    switch (result) {
        case engine::LinkResult::Added:
            AddRow(sets_[row]);
            Find(L"view_empty").Show(false);
            break;
        case engine::LinkResult::Linked:
            UpdateRow(row);
            break;
        case engine::LinkResult::AlreadyThere:
            break;
        default:
            ShowLinkProblem(result);
            return;
    }
    // In all three successful cases the set's row is selected, so the pane shows it.
    SelectOnly(row);
    InvalidateRect(list_, nullptr, TRUE);
    ShowSelection();
}

void BackupListDialog::ShowLinkProblem(engine::LinkResult result) const {
    // OtherSet and NotWritten have their own texts; any other failure is reported as not a
    // catalogue.
    const int text = result == engine::LinkResult::OtherSet     ? kOtherSet
                     : result == engine::LinkResult::NotWritten ? kCannotWriteList
                                                                : kNotACatalogue;
    ShowMessageText(Text(text), message_flags::kError);
}

std::optional<std::wstring> BackupListDialog::AskForCatalogue() const {
    // The filter's parts are separated by "|" in the package.
    std::wstring filter = Text(kCatalogueFilter);
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    const std::wstring title = Text(kFindTitle);
    // A zeroed 32768-character buffer allows long paths and starts with no file name.
    std::vector<wchar_t> path(32768, L'\0');
    OPENFILENAMEW open{sizeof(open)};
    open.hwndOwner = hwnd();
    open.lpstrFilter = filter.c_str();
    open.lpstrFile = path.data();
    open.nMaxFile = static_cast<DWORD>(path.size());
    open.lpstrTitle = title.c_str();
    open.lpstrDefExt = L"doz";
    // OFN_NOCHANGEDIR keeps the process's current directory unchanged by the dialog.
    open.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&open)) return std::nullopt;
    return std::wstring(path.data());
}

void OpenBackupList(HWND owner, int mode) {
    // Only mode 1 opens the restore form; any other value shows details.
    BackupListDialog dialog(mode == 1 ? BackupListMode::Restore : BackupListMode::Details);
    // The dialog runs modally only if its window was created.
    if (dialog.Create(owner)) dialog.RunModal();
}

}  // namespace ui
