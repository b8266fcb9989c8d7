/*
 * Shows the file types of one category as ticked rows and returns their ticks, in row order, only
 * when the dialog is accepted.
 */
#include "ui/dialogs/file_type_dialog.h"

namespace ui {

std::optional<std::vector<bool>> FileTypeDialog::Run(HWND owner) {
    if (!CreateCentred(kFileTypeDialogLayout, SIZE{0, 0}, owner)) return std::nullopt;
    if (RunModal() != kAffirmative) return std::nullopt;
    return types_.Ticks();
}

bool FileTypeDialog::OnCreated() {
    SkinDialog::OnCreated();
    BindRole(L"butn_close", Role::Negative);
    BindRole(L"cata_drag", Role::Drag);
    Find(L"view_title").SetText(category_.category.text);
    SetWindowTextW(hwnd(), category_.category.text.c_str());
    // No tick handler is given: the ticks are read only when Run collects them.
    types_.Attach(Find(L"listview_filetypes"), bindings(), nullptr);
    std::vector<CheckList::Row> rows;
    // Rows are only the description nodes, ticked when `selected` is non-zero, so the returned
    // vector lines up with those nodes in order.
    for (const selection::TypeNode& fileType : category_.category.children)
        if (fileType.kind == selection::NodeKind::Description)
            rows.push_back({selection::FileTypeLine(fileType), fileType.selected != 0});
    types_.SetRows(rows);
    types_.Select(0);
    SetInitialFocus(types_.Window());
    return true;
}

}  // namespace ui
