/*
 * Wraps a list view as a one-column list of rows with tick boxes. Attach restyles the control,
 * sizes its rows and column, and sends its notifications to OnNotify. OnNotify turns tick changes,
 * selections and activations into calls to the three handlers. filling_ is raised around changes
 * made by code (SetRows, SetTicked), so only the user's ticks and selections reach the handlers.
 */
#include "ui/check_list.h"

#include <commctrl.h>

namespace ui {

bool CheckList::Attach(skin::Control list, EventBindings& bindings, TickHandler onTick, RowHandler onActivate,
                       RowHandler onSelect) {
    window_ = list.Window();
    // A control without a window cannot be attached, and the handlers keep their earlier values.
    if (!window_) return false;
    onTick_ = std::move(onTick);
    onActivate_ = std::move(onActivate);
    onSelect_ = std::move(onSelect);
    // No header and single selection, so the first selected row that Selected finds is the only
    // one.
    SetWindowLongPtrW(window_, GWL_STYLE,
                      GetWindowLongPtrW(window_, GWL_STYLE) | LVS_NOCOLUMNHEADER | LVS_SINGLESEL);
    ListView_SetExtendedListViewStyleEx(window_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                                        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    SetRowHeight();
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    // The rows' text needs a column; the width of 100 is replaced at once by FitColumn.
    ListView_InsertColumn(window_, 0, &column);
    FitColumn();
    bindings.Bind(list, tesk_event::kNotify,
                  [this](intptr_t a, intptr_t) { return a ? OnNotify(*reinterpret_cast<const NMHDR*>(a)) : 0; });
    // The column is refitted each time the list's geometry changes.
    bindings.On(list, tesk_event::kGeometryChanged, [this] { FitColumn(); });
    return true;
}

// Rows get a little air around their text: a list view's rows are as high as
// its small images, so an empty image list of that height sets them.
void CheckList::SetRowHeight() {
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    // Four pixels more than the font's height: a 16-pixel font gives 20-pixel rows.
    const int height = metrics.tmHeight + 4;
    // The list view owns the image list and destroys it with itself.
    if (HIMAGELIST spacer = ImageList_Create(1, height, ILC_COLOR32, 1, 0))
        ListView_SetImageList(window_, spacer, LVSIL_SMALL);
}

// The one column fills the list beside its vertical scroll bar.
void CheckList::FitColumn() {
    if (!window_) return;
    RECT client{};
    GetClientRect(window_, &client);
    ListView_SetColumnWidth(window_, 0, client.right - client.left);
}

int CheckList::OnNotify(const NMHDR& header) {
    switch (header.code) {
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // Changes to the whole list (iItem -1), or to fields other than the state, are
            // ignored.
            if (change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return 0;
            if ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) {
                // The first state image is set when a row is inserted: no tick of the user's.
                if (!filling_ && onTick_ && (change.uOldState & LVIS_STATEIMAGEMASK))
                    onTick_(change.iItem, IsTicked(change.iItem));
            }
            // Only a row that becomes selected is reported; deselection and repeated updates of a
            // row already selected are not.
            if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED) && !filling_ && onSelect_)
                onSelect_(change.iItem);
            return 0;
        }
        case NM_DBLCLK:
        case NM_RETURN: {
            // Double-click and Enter both act on the selected row; with no row selected nothing
            // happens.
            const int row = Selected();
            if (row >= 0 && onActivate_) onActivate_(row);
            return 0;
        }
        default:
            return 0;
    }
}

void CheckList::SetRows(const std::vector<Row>& rows) {
    if (!window_) return;
    filling_ = true;
    // Redrawing is off while the rows are replaced, then the whole list is repainted once.
    SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(window_);
    for (size_t i = 0; i < rows.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(rows[i].text.c_str());
        const int index = ListView_InsertItem(window_, &item);
        // The tick is set after insertion with filling_ raised, so it reaches no handler.
        if (index >= 0) ListView_SetCheckState(window_, index, rows[i].ticked);
    }
    SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window_, nullptr, TRUE);
    FitColumn();
    filling_ = false;
}

int CheckList::Count() const {
    return window_ ? ListView_GetItemCount(window_) : 0;
}

bool CheckList::IsTicked(int row) const {
    return window_ && ListView_GetCheckState(window_, row) != 0;
}

void CheckList::SetTicked(int row, bool ticked) {
    if (!window_) return;
    // filling_ keeps this tick set by code from reaching onTick_.
    filling_ = true;
    ListView_SetCheckState(window_, row, ticked);
    filling_ = false;
}

std::vector<bool> CheckList::Ticks() const {
    std::vector<bool> ticks;
    for (int row = 0; row < Count(); ++row) ticks.push_back(IsTicked(row));
    return ticks;
}

std::wstring CheckList::Text(int row) const {
    if (!window_) return {};
    // Text longer than 511 characters comes back cut to fit the buffer.
    wchar_t text[512] = {};
    ListView_GetItemText(window_, row, 0, text, 512);
    return text;
}

int CheckList::Selected() const {
    // -1 when no row is selected or there is no window.
    return window_ ? ListView_GetNextItem(window_, -1, LVNI_SELECTED) : -1;
}

void CheckList::Select(int row) {
    // Rows out of range are ignored; a valid row also takes the focus and is scrolled into view.
    if (!window_ || row < 0 || row >= Count()) return;
    ListView_SetItemState(window_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(window_, row, FALSE);
}

}  // namespace ui
