/*
 * Edits one category's name and file-type lines in a modal dialog, for the category passed in or
 * for a new one when it is null. OnCreated fills the texts and the list, and the add and remove
 * buttons change only the list. Save passes the trimmed name and every list line to the caller's
 * handler, and closes the editor only when that handler answers Ok, so nothing is kept before
 * then.
 */
#include "ui/dialogs/category_editor.h"

#include <algorithm>

#include "config/package_strings.h"
#include "ui/dialogs/new_format_dialog.h"
#include "ui/message_dialog.h"

namespace ui {
namespace {

constexpr int kNewCategoryName = 92;
constexpr int kRemoveQuestion = 94;
constexpr int kSaveFailed = 1101;

// Each text of the editor: the first string for a new category, the second
// when editing one.
struct TextRow {
    const wchar_t* control;
    int newNumber;
    int editNumber;
};
constexpr TextRow kTexts[] = {
    {L"view_title", 95, 96},     {L"view_name_label", 97, 98}, {L"view_types_label", 99, 100},
    {L"view_hint", 101, 102},    {L"butn_save", 103, 104},
};

}  // namespace

CategoryEditorDialog::CategoryEditorDialog(const selection::CategoryTree* editing, SaveHandler save)
    : editing_(editing), save_(std::move(save)) {}

bool CategoryEditorDialog::Run(HWND owner) {
    if (!CreateCentred(kCategoryEditorLayout, SIZE{0, 0}, owner)) return false;
    // Only Save's End(kAffirmative), after the handler accepted, counts as saved; the back and
    // close buttons both end negative.
    return RunModal() == kAffirmative;
}

bool CategoryEditorDialog::OnCreated() {
    BindRole(L"butn_back", Role::Negative);
    SetDefaultButton(L"butn_save");
    BindRole(L"butn_close", Role::Negative);
    BindRole(L"cata_drag", Role::Drag);
    EventBindings& b = bindings();
    b.On(Find(L"butn_newformat"), tesk_event::kClick, [this] { AddFormat(); });
    b.On(Find(L"butn_remove"), tesk_event::kClick, [this] { RemoveFormat(); });
    b.On(Find(L"butn_save"), tesk_event::kClick, [this] { Save(); });
    for (const TextRow& row : kTexts)
        Find(row.control).SetText(config::LoadPackageString(editing_ ? row.editNumber : row.newNumber));
    // The window text is copied from the title view just set, so both show the same new or edit
    // title.
    SetWindowTextW(hwnd(), Find(L"view_title").Text().c_str());
    skin::Control list = Find(L"FileTypeList");
    if (editing_) {
        Find(L"edit_category_name").SetText(editing_->category.text);
        // Only description nodes become lines; other children of the category are left out of the
        // list.
        for (const selection::TypeNode& fileType : editing_->category.children)
            if (fileType.kind == selection::NodeKind::Description) list.AddItem(selection::FileTypeLine(fileType));
        if (list.ItemCount() > 0) list.SelectItem(0);
    } else {
        Find(L"edit_category_name").SetText(config::LoadPackageString(kNewCategoryName));
    }
    skin::Control name = Find(L"edit_category_name");
    SetInitialFocus(name.Window());
    // The whole name is selected so that typing replaces it, including the default name of a new
    // category.
    if (name.Window()) SendMessageW(name.Window(), EM_SETSEL, 0, -1);
    return true;
}

void CategoryEditorDialog::AddFormat() {
    // The dialog gets the current lines so it can refuse one already listed; an empty answer means
    // it was cancelled.
    NewFormatDialog dialog(Find(L"FileTypeList").ItemTexts());
    const std::wstring line = dialog.Run(hwnd());
    if (line.empty()) return;
    skin::Control list = Find(L"FileTypeList");
    list.SelectItem(list.AddItem(line));
}

void CategoryEditorDialog::RemoveFormat() {
    skin::Control list = Find(L"FileTypeList");
    const int selected = list.Selection();
    if (selected < 0) return;
    if (ShowMessage(kRemoveQuestion, 0, message_flags::kQuestion, hwnd()) == kNegative) return;
    list.DeleteItem(selected);
    // The same index stays selected, or the last row when the removed one was last: removing row 2
    // of 3 leaves 2 rows and selects min(2, 1) = 1.
    if (list.ItemCount() > 0) list.SelectItem(std::min(selected, list.ItemCount() - 1));
}

// A refused name or list names its fault and keeps the editor open.
void CategoryEditorDialog::Save() {
    const std::wstring name = selection::Trim(Find(L"edit_category_name").Text());
    // Without a handler the check stays empty and the save is reported as failed.
    const std::optional<selection::CategoryNameCheck> check = save_ ? save_(name, Find(L"FileTypeList").ItemTexts()) : std::nullopt;
    if (!check) {
        ShowMessage(kSaveFailed, 0, message_flags::kError, hwnd());
        return;
    }
    switch (*check) {
        case selection::CategoryNameCheck::Ok:
            End(kAffirmative);
            return;
        case selection::CategoryNameCheck::DuplicateName:
            // The check's value serves as the string number; for a duplicate the name is formatted
            // into the message.
            ShowMessageText(config::FormatPackageString(static_cast<int>(*check), name), message_flags::kError,
                            hwnd());
            break;
        default:
            ShowMessage(static_cast<int>(*check), 0, message_flags::kError, hwnd());
            break;
    }
    const bool listFault = *check == selection::CategoryNameCheck::NoFileTypes;
    // Focus goes to the part at fault: the add button when no file types were given, the name
    // field for any other refusal.
    SetFocus(Find(listFault ? L"butn_newformat" : L"edit_category_name").Window());
}

}  // namespace ui
