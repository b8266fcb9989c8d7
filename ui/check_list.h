#pragma once
// A list view of a layout used as a list of ticked rows: one column as wide as
// the list and a check box on every row. The mouse and the Space key tick a
// row; the page hears of each tick the user makes (not of its own).
#include <functional>
#include <string>
#include <vector>

#include "ui/event_bindings.h"
#include "ui/skin/control.h"

namespace ui {

class CheckList {
public:
    struct Row {
        std::wstring text;
        bool ticked = false;
    };
    using TickHandler = std::function<void(int row, bool ticked)>;
    using RowHandler = std::function<void(int row)>;

    // Gives the list its check boxes and column and binds its notifications;
    // false when the control is missing. `onActivate` runs on a double click
    // or Enter on a row, `onSelect` when the selected row changes.
    bool Attach(skin::Control list, EventBindings& bindings, TickHandler onTick, RowHandler onActivate = {},
                RowHandler onSelect = {});

    void SetRows(const std::vector<Row>& rows);
    [[nodiscard]] int Count() const;
    [[nodiscard]] bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    [[nodiscard]] std::vector<bool> Ticks() const;
    [[nodiscard]] std::wstring Text(int row) const;
    [[nodiscard]] int Selected() const;  // -1 for none
    void Select(int row);
    [[nodiscard]] HWND Window() const { return window_; }

private:
    int OnNotify(const NMHDR& header);
    void FitColumn();
    void SetRowHeight();

    HWND window_ = nullptr;
    bool filling_ = false;  // ticks set by the program are not the user's
    TickHandler onTick_;
    RowHandler onActivate_;
    RowHandler onSelect_;
};

}  // namespace ui
