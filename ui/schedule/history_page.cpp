/*
 * Runs the page that lists scheduled backup entries in a list view and acts on the selected one.
 * Refresh reads the schedule listing and keeps one heap-held ListedRow per entry in rows_. Each
 * row's address is stored as its list item's lParam, which Selected, IndexOf and the sort callback
 * turn back into the row. A one-second timer on the list window polls each row's named running
 * event; on a change it redraws the row and posts a schedule-changed message that leads back to
 * Refresh. Row actions reread or rewrite the schedule file, or hand the entry to the reschedule or
 * run page.
 */
#include "ui/schedule/history_page.h"

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>

#include <algorithm>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/path.h"
#include "platform/text.h"
#include "schedule/run/run_record.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_notification.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"
#include "ui/schedule/reschedule_page.h"
#include "ui/schedule/run_page.h"

namespace ui {
namespace {

// FollowRunningEvents runs once per kTimerMs, only while the page is shown and the last listing
// had entries.
constexpr UINT_PTR kTimerId = 100;
constexpr UINT kTimerMs = 1000;
// Window property on the list that holds this page's address, so the static OnTimer callback can
// reach the page; the destructor removes it.
constexpr wchar_t kPageProperty[] = L"LmrHistoryPage";

constexpr int kTurnOffCaption = 161, kTurnOnCaption = 160;
constexpr int kStopQuestion = 126, kRemoveQuestion = 110;

// Pairs a column's header string number with the configuration key of its width; SetUpList reads
// both for column i from kColumns[i].
struct ColumnSpec {
    int header;
    config::Column widthKey;
};
// In the order of schedule::HistoryColumn.
constexpr ColumnSpec kColumns[schedule::kHistoryColumnCount] = {
    {146, config::Column::Name},   {147, config::Column::NextRun}, {157, config::Column::ScheduledTime},
    {151, config::Column::ExecutionStatus}, {150, config::Column::Status}, {149, config::Column::TargetPath},
};

// The row pictures, in the order of schedule::RowLook: a dot in the colour of
// the state (on, off, running, failed, missed).
constexpr COLORREF kLookColours[] = {RGB(46, 160, 67), RGB(150, 156, 166), RGB(0, 120, 212), RGB(209, 52, 56),
                                     RGB(230, 150, 20)};

// Builds one small image per entry of kLookColours, so image index i is the dot for RowLook value
// i. Each picture is filled with magenta, which ImageList_AddMasked treats as transparent, and
// gets a dot inset by a quarter of the size on each side: for 16 pixels the dot spans pixels 4 to
// 12. The caller owns the returned list.
HIMAGELIST MakeRowImages(int size) {
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 5, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    for (COLORREF colour : kLookColours) {
        HBITMAP picture = CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = SelectObject(dc, picture);
        const RECT all{0, 0, size, size};
        HBRUSH back = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, back);
        DeleteObject(back);
        HBRUSH fill = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        const int inset = size / 4;
        Ellipse(dc, inset, inset, size - inset + 1, size - inset + 1);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(fill);
        // The bitmap is deselected before it is handed to the image list, since a bitmap still
        // selected into a device context cannot be used elsewhere.
        SelectObject(dc, old);
        ImageList_AddMasked(images, picture, RGB(255, 0, 255));
        DeleteObject(picture);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return images;
}

// Opens the manual-reset event of that name, creating it non-signalled if it does not exist yet.
// An empty name gives an empty handle, and IsRunning then reports the row as never running.
platform::UniqueHandle OpenProjectEvent(const std::wstring& name) {
    if (name.empty()) return {};
    return platform::UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

// Probes the file by opening it for reading; sharing write access lets the probe succeed while
// another process still has the file open for writing. The handle closes on return.
bool FileCanBeRead(const std::wstring& path) {
    platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    return file.valid();
}

SYSTEMTIME LocalNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

// Read at every call, so a changed install setting shows up the next time a row is drawn.
schedule::HistoryTextOptions TextOptions() {
    return {config::GetInstallSwitch(config::install::kShowLastResult),
            config::GetInstallString(config::install::kLastResultFormat)};
}

}  // namespace

HistoryPage::HistoryPage(MainFrame& frame, std::function<void(int, int)> chooseBackup)
    : SkinPage(frame), chooseBackup_(std::move(chooseBackup)) {}

// The list items hold raw pointers into rows_, so they are cleared before rows_ is destroyed with
// the page, and the property is removed so nothing reaches the page through the list window
// afterwards.
HistoryPage::~HistoryPage() {
    StopTimer();
    if (list_) {
        ListView_DeleteAllItems(list_);
        RemovePropW(list_, kPageProperty);
    }
    if (images_) ImageList_Destroy(images_);
}

// Returns nullptr when the layout fails to load.
std::unique_ptr<Page> HistoryPage::Make(MainFrame& frame, int, skin::Control layer,
                                        std::function<void(int, int)> chooseBackup) {
    auto page = std::make_unique<HistoryPage>(frame, std::move(chooseBackup));
    if (!page->Load(kHistoryPageLayout, layer)) return nullptr;
    return page;
}

// The drive table is built once here and rebuilt only on device changes; it is passed to RowTexts
// for every row drawn.
bool HistoryPage::OnCreated() {
    SetTitle(Find(L"view_title").Text());
    machineDrives_ = engine::BuildDriveTable();
    SetUpList();
    BindActions();
    return true;
}

// Without a list window the page stays empty: Refresh, Sort and Selected return early on a null
// list_.
void HistoryPage::SetUpList() {
    skin::Control list = Find(L"listview_history");
    list_ = list.Window();
    if (!list_) return;
    SetPropW(list_, kPageProperty, this);
    ListView_SetExtendedListViewStyleEx(list_, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP,
                                        LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    const LONG style = GetWindowLongW(list_, GWL_STYLE);
    // Single selection makes the first selected item that Selected finds the only one.
    SetWindowLongW(list_, GWL_STYLE, style | LVS_SINGLESEL);
    // Dots are sized to the system small-icon width, the size small images are drawn at in report
    // view.
    images_ = MakeRowImages(GetSystemMetrics(SM_CXSMICON));
    ListView_SetImageList(list_, images_, LVSIL_SMALL);
    for (int column = 0; column < schedule::kHistoryColumnCount; ++column) {
        std::wstring header = config::LoadPackageString(kColumns[column].header);
        LVCOLUMNW columnInfo{};
        columnInfo.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        columnInfo.pszText = header.data();
        columnInfo.cx = config::ColumnWidth(kColumns[column].widthKey);
        columnInfo.iSubItem = column;
        ListView_InsertColumn(list_, column, &columnInfo);
    }
    // Marks the initial sort, Name ascending, in the header.
    ShowSortMark();
}

// Cancel and back both return to page 0. The three wizard buttons pass their scan mode and first
// page unchanged to chooseBackup_, which may be empty.
void HistoryPage::BindActions() {
    EventBindings& b = bindings();
    for (const wchar_t* name : {L"butn_cancel", L"butn_back"}) {
        b.On(Find(name), tesk_event::kClick, [this] { frame().ShowPage(0); });
    }
    const struct {
        const wchar_t* name;
        int scanMode, page;
    } wizards[] = {{L"butn_photo", 3, 8}, {L"butn_personal", 6, 10}, {L"butn_AdBackup", 4, 12}};
    for (const auto& wizard : wizards) {
        const int mode = wizard.scanMode, page = wizard.page;
        b.On(Find(wizard.name), tesk_event::kClick, [this, mode, page] {
            if (chooseBackup_) chooseBackup_(mode, page);
        });
    }
    b.On(Find(L"butn_edit"), tesk_event::kClick, [this] { Edit(); });
    b.On(Find(L"butn_backupnow"), tesk_event::kClick, [this] { BackUpNow(); });
    b.On(Find(L"butn_viewreport"), tesk_event::kClick, [this] { ViewReport(); });
    b.On(Find(L"butn_disable"), tesk_event::kClick, [this] { ToggleEnabled(); });
    b.On(Find(L"butn_stop"), tesk_event::kClick, [this] { Stop(); });
    b.On(Find(L"butn_remove"), tesk_event::kClick, [this] { Remove(); });
    // The list's notifications carry an NMHDR address in the first argument; the handler's return
    // value becomes the notification result.
    b.Bind(Find(L"listview_history"), tesk_event::kNotify,
           [this](intptr_t header, intptr_t) { return OnListNotify(*reinterpret_cast<const NMHDR*>(header)); });
}

int HistoryPage::OnListNotify(const NMHDR& header) {
    switch (header.code) {
        case LVN_ITEMCHANGED:
            // Posted rather than handled here, so UpdateButtons runs after the list has finished
            // applying the selection change and Selected reads the final state.
            PostMessageW(frame().hwnd(), kHistoryButtonsMessage, 0, 0);
            return 0;
        case LVN_COLUMNCLICK: {
            const auto column = static_cast<schedule::HistoryColumn>(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
            // Clicking the sorted column flips the direction; another column starts ascending.
            // Example: sorted by Name ascending, a click on Name sorts descending, then a click on
            // Status sorts by Status ascending.
            ascending_ = column == sortColumn_ ? !ascending_ : true;
            sortColumn_ = column;
            Sort();
            return 0;
        }
        case LVN_KEYDOWN:
            if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE)
                PostMessageW(frame().hwnd(), kHistoryDeleteKeyMessage, 0, 0);
            return 0;
        case NM_DBLCLK:
            // A double-click edits only when the edit button is enabled, that is when a row is
            // selected and not running.
            if (Find(L"butn_edit").IsEnabled()) Edit();
            return 0;
        default:
            return 0;
    }
}

// Frame messages reach this page even when it is hidden, so work that changes the list is done
// only while it is current. Returns true only for the messages it consumes.
bool HistoryPage::HandleFrameMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    const bool shown = frame().currentPage() == kHistoryPage;
    switch (message) {
        case schedule::kScheduleChangedMessage:
        case WM_TIMECHANGE:
            if (shown) Refresh();
            result = 0;
            // The schedule-changed message is reported as handled; WM_TIMECHANGE is not.
            return message == schedule::kScheduleChangedMessage;
        case WM_DEVICECHANGE:
            // New devices or changed device nodes can change the drive letters, so with the
            // auto-refresh install switch on the drive table is rebuilt even while hidden; the
            // message is never reported as handled.
            if ((wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVNODES_CHANGED) &&
                config::GetInstallSwitch(config::install::kAutoRefreshPath)) {
                machineDrives_ = engine::BuildDriveTable();
                if (shown) Refresh();
            }
            return false;
        case kHistoryButtonsMessage:
            UpdateButtons();
            result = 0;
            return true;
        case kHistoryDeleteKeyMessage:
            if (shown) Remove();
            result = 0;
            return true;
        default:
            return false;
    }
}

void HistoryPage::OnShow() {
    Refresh();
}

// The timer is stopped while the page is hidden; OnShow refreshes and starts it again.
void HistoryPage::Hide() {
    StopTimer();
    SkinPage::Hide();
}

// Merges the listing into the existing rows rather than clearing the list, so rows keep their
// items and the selection. Rows with no entry left are deleted first; then each listed row is
// matched by node id, case-insensitively, and updated or appended. Row addresses stay valid as
// rows_ grows because each row lives on the heap.
void HistoryPage::Refresh() {
    if (!list_) return;
    const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The timer stays off during the rebuild and restarts only when the listing has entries; when
    // the listing cannot be read, rows stay as they were and the timer stays off.
    StopTimer();
    const SYSTEMTIME now = LocalNow();
    std::optional<schedule::ScheduleListing> listing = schedule::ReadScheduleListing(now);
    if (!listing) {
        SetCursor(previous);
        return;
    }
    // Rows whose entry went away leave the list, every row when none is left.
    std::vector<std::wstring> shown;
    for (const auto& row : rows_) shown.emplace_back(row->row.node.nodeId);
    for (const std::wstring& id : schedule::RowsToRemove(shown, listing->entries)) {
        const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) {
            return platform::EqualsNoCase(row->row.node.nodeId, id);
        });
        if (found != rows_.end()) DeleteRow(found->get());
    }
    for (schedule::HistoryRow& read : listing->rows) {
        auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) {
            return platform::EqualsNoCase(row->row.node.nodeId, read.node.nodeId);
        });
        const bool added = found == rows_.end();
        if (added) {
            rows_.push_back(std::make_unique<ListedRow>());
            found = rows_.end() - 1;
        }
        ListedRow& row = **found;
        // The read row is moved in, so listing->rows is not used after this loop.
        row.row = std::move(read);
        // Events are reopened on every refresh from the ids in the record just read.
        row.runningEvent = OpenProjectEvent(row.row.record.projectIdText);
        row.stopEvent = OpenProjectEvent(row.row.record.stopIdText);
        row.row.running = IsRunning(row);
        // Recorded here so FollowRunningEvents reacts only to changes after this refresh.
        row.lastSeenRunning = row.row.running;
        ShowRow(row, added);
    }
    Sort();
    UpdateButtons();
    if (!listing->entries.empty()) StartTimer();
    SetCursor(previous);
}

// Draws one row: texts[0] is the item label and the later texts go to the sub-items in column
// order. A row not found in the list is appended even when added is false.
void HistoryPage::ShowRow(ListedRow& listed, bool added) {
    const SYSTEMTIME now = LocalNow();
    const auto texts = schedule::RowTexts(listed.row, now, machineDrives_, TextOptions());
    const int image = static_cast<int>(schedule::LookOf(listed.row, now));
    int index = IndexOf(&listed);
    if (added || index < 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = ListView_GetItemCount(list_);
        item.pszText = const_cast<wchar_t*>(texts[0].c_str());
        // The item keeps the row's address; rows_ owns the row, and DeleteRow removes the item
        // before freeing it.
        item.lParam = reinterpret_cast<LPARAM>(&listed);
        item.iImage = image;
        index = ListView_InsertItem(list_, &item);
        if (index < 0) return;
    } else {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = const_cast<wchar_t*>(texts[0].c_str());
        item.iImage = image;
        ListView_SetItem(list_, &item);
    }
    for (int column = 1; column < schedule::kHistoryColumnCount; ++column)
        ListView_SetItemText(list_, index, column, const_cast<wchar_t*>(texts[column].c_str()));
}

// Searches from the start (-1) for the item whose lParam is this address; the result is -1 when
// the row has no item.
int HistoryPage::IndexOf(const ListedRow* row) const {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(row);
    return ListView_FindItem(list_, -1, &find);
}

// Returns the row behind the single selected item, or nullptr when there is no list or no
// selection.
HistoryPage::ListedRow* HistoryPage::Selected() const {
    if (!list_) return nullptr;
    const int index = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    if (index < 0) return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!ListView_GetItem(list_, &item)) return nullptr;
    return reinterpret_cast<ListedRow*>(item.lParam);
}

// Polls with a zero timeout: the row is running while its manual-reset running event is signalled.
bool HistoryPage::IsRunning(const ListedRow& row) {
    return row.runningEvent && WaitForSingleObject(row.runningEvent.get(), 0) == WAIT_OBJECT_0;
}

// Redraw is off while the list reorders. The comparator gets its column and direction through the
// Order on this stack frame, which ListView_SortItems uses only before it returns. RowBefore is
// asked both ways: -1 when left comes first, 1 when right does, 0 when neither, so equal rows
// compare equal.
void HistoryPage::Sort() {
    if (!list_) return;
    struct Order {
        schedule::HistoryColumn column;
        bool ascending;
    } order{sortColumn_, ascending_};
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_SortItems(
        list_,
        [](LPARAM a, LPARAM b, LPARAM context) -> int {
            const auto& o = *reinterpret_cast<const Order*>(context);
            const auto& left = reinterpret_cast<const ListedRow*>(a)->row;
            const auto& right = reinterpret_cast<const ListedRow*>(b)->row;
            if (schedule::RowBefore(left, right, o.column, o.ascending)) return -1;
            return schedule::RowBefore(right, left, o.column, o.ascending) ? 1 : 0;
        },
        reinterpret_cast<LPARAM>(&order));
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    ShowSortMark();
}

// Clears both arrow flags on every header item, then sets the arrow of sortColumn_: up when
// ascending, down otherwise.
void HistoryPage::ShowSortMark() {
    HWND header = ListView_GetHeader(list_);
    if (!header) return;
    for (int column = 0; column < schedule::kHistoryColumnCount; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == static_cast<int>(sortColumn_)) item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, column, &item);
    }
}

// A running row allows only Stop; an idle selected row allows every other action, and View report
// also needs a readable report file. With no selection every button is off.
void HistoryPage::UpdateButtons() {
    const ListedRow* row = Selected();
    const bool selected = row != nullptr;
    const bool running = selected && IsRunning(*row);
    const bool idle = selected && !running;
    Find(L"butn_remove").Enable(idle);
    Find(L"butn_edit").Enable(idle);
    Find(L"butn_backupnow").Enable(idle);
    // The && short-circuits, so row is dereferenced only when idle, and therefore selected.
    Find(L"butn_viewreport").Enable(idle && FileCanBeRead(schedule::RunReportPath(row->row.node.nodeId)));
    skin::Control disable = Find(L"butn_disable");
    disable.Enable(idle);
    // With no selection the caption reads as for an enabled entry.
    const bool enabled = !row || row->row.node.enabled;
    disable.SetText(config::LoadPackageString(enabled ? kTurnOffCaption : kTurnOnCaption));
    Find(L"butn_stop").Enable(running);
}

// The list item goes first, so no item is left pointing at the freed row.
void HistoryPage::DeleteRow(ListedRow* row) {
    const int index = IndexOf(row);
    if (index >= 0) ListView_DeleteItem(list_, index);
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const auto& owned) { return owned.get() == row; }),
                rows_.end());
}

// Does nothing when a timer is already on; timerOn_ stays false when SetTimer fails, so the next
// Refresh tries again.
void HistoryPage::StartTimer() {
    if (!list_ || timerOn_) return;
    timerOn_ = SetTimer(list_, kTimerId, kTimerMs, &HistoryPage::OnTimer) != 0;
}

// Clears the flag even without a list, so StartTimer can start a new timer later.
void HistoryPage::StopTimer() {
    if (timerOn_ && list_) KillTimer(list_, kTimerId);
    timerOn_ = false;
}

void CALLBACK HistoryPage::OnTimer(HWND window, UINT, UINT_PTR, DWORD) {
    if (auto* page = static_cast<HistoryPage*>(GetPropW(window, kPageProperty))) page->FollowRunningEvents();
}

// A row that starts or stops running shows it at once; the page then reads
// the schedule again (the run's time and result).
void HistoryPage::FollowRunningEvents() {
    // Example: a backup starts and its running event becomes signalled; the next tick finds
    // running true against lastSeenRunning false, redraws the row as running and posts one
    // schedule-changed message.
    for (const auto& owned : rows_) {
        ListedRow& row = *owned;
        const bool running = IsRunning(row);
        if (running == row.lastSeenRunning) continue;
        row.lastSeenRunning = running;
        row.row.running = running;
        ShowRow(row, false);
        // Posting instead of calling Refresh keeps rows_ unchanged while this loop walks it,
        // because Refresh can delete rows.
        PostMessageW(frame().hwnd(), schedule::kScheduleChangedMessage, 0, 0);
    }
}

void HistoryPage::Edit() {
    ListedRow* row = Selected();
    if (!row || IsRunning(*row)) return;
    // Name and id are copied before the page switch; the reschedule page then loads the entry from
    // the schedule file, or returns here when it is gone.
    const std::wstring name = row->row.record.projectName, id = row->row.node.nodeId;
    frame().ShowPage(kReschedulePage);
    // PageObject is cast to its concrete type; when it is not a ReschedulePage nothing is loaded.
    if (auto* page = dynamic_cast<ReschedulePage*>(frame().PageObject(kReschedulePage))) page->Edit(name, id);
}

void HistoryPage::BackUpNow() {
    ListedRow* row = Selected();
    if (!row || IsRunning(*row)) return;
    const std::wstring file = row->row.projectFile, id = row->row.record.projectIdText;
    // The run page is shown first because the run starts from a posted message that RunPage acts
    // on only while it is the current page.
    frame().ShowPage(kRunPage);
    if (auto* page = dynamic_cast<RunPage*>(frame().PageObject(kRunPage))) page->Start(file, id);
}

void HistoryPage::ViewReport() {
    const ListedRow* row = Selected();
    if (!row || IsRunning(*row)) return;
    const std::wstring report = schedule::RunReportPath(row->row.node.nodeId);
    // The report may have gone since the buttons were updated, so readability is checked again
    // before the shell opens it with its associated program.
    if (FileCanBeRead(report)) ShellExecuteW(frame().hwnd(), L"open", report.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void HistoryPage::ToggleEnabled() {
    ListedRow* row = Selected();
    if (!row || IsRunning(*row)) return;
    {
        // The entry as the file holds it now: a run may have recorded its
        // result since the list was read.
        schedule::ScheduleFile file;
        if (!file.Load()) return;
        // Flips the entry from the row's own state: nonzero becomes 0, zero becomes 1. The rest of
        // the node comes from the file, or from the row when the file lacks the id, in which case
        // AddOrReplace adds it back. When loading, replacing or saving fails the row keeps its old
        // state.
        schedule::ScheduleNode node = file.GetById(row->row.node.nodeId).value_or(row->row.node);
        node.enabled = row->row.node.enabled ? 0 : 1;
        if (!file.AddOrReplace(node) || !file.Save()) return;
        row->row.node = node;
    }
    // The file object closes at the end of the block, before the row and the caption are redrawn.
    ShowRow(*row, false);
    UpdateButtons();
}

void HistoryPage::Stop() {
    ListedRow* row = Selected();
    if (!row) return;
    // Any answer but the negative one goes on; the running state is checked after the dialog
    // because the run may have ended while it was open.
    if (ShowMessage(kStopQuestion, 0, message_flags::kQuestion) == SkinDialog::kNegative) return;
    if (IsRunning(*row) && row->stopEvent) SetEvent(row->stopEvent.get());
}

void HistoryPage::Remove() {
    ListedRow* row = Selected();
    if (!row || IsRunning(*row)) return;
    // Only an affirmative answer removes; any other answer keeps the entry.
    if (ShowMessage(kRemoveQuestion, 0, message_flags::kQuestion) != SkinDialog::kAffirmative) return;
    {
        schedule::ScheduleFile file;
        if (!file.Load()) return;
        file.Remove(row->row.node.nodeId);
        // When loading or saving fails nothing is deleted and the row stays listed.
        if (!file.Save()) return;
    }
    // With the install switch on, the project's files go too: the category file when one is named,
    // the run report and the project file; failed deletions are ignored.
    if (config::GetInstallSwitch(config::install::kAutoDeleteProject)) {
        if (!row->row.record.categoryFile.empty()) DeleteFileW(row->row.record.categoryFile.c_str());
        DeleteFileW(schedule::RunReportPath(row->row.node.nodeId).c_str());
        DeleteFileW(row->row.projectFile.c_str());
    }
    // The selection is gone with the row, so the buttons are updated at once.
    DeleteRow(row);
    UpdateButtons();
}

}  // namespace ui
