/*
 * Asks for an extension and its description and returns the list line built from them. Accept
 * checks the entry against the lines given at construction and ends the dialog only when the check
 * is Ok, keeping the line that Run then returns.
 */
#include "ui/dialogs/new_format_dialog.h"

#include "config/package_strings.h"
#include "selection/category.h"
#include "ui/message_dialog.h"

namespace ui {

std::wstring NewFormatDialog::Run(HWND owner) {
    if (!CreateCentred(kNewFormatLayout, SIZE{0, 0}, owner)) return {};
    // Any other ending, such as Cancel or close, gives an empty line, which callers treat as
    // cancelled.
    return RunModal() == kAffirmative ? line_ : std::wstring();
}

bool NewFormatDialog::OnCreated() {
    BindRole(L"butn_Cancel", Role::Negative);
    SetDefaultButton(L"butn_Ok");
    BindRole(L"cata_drag", Role::Drag);
    BindRole(L"butn_close", Role::Negative);
    bindings().On(Find(L"butn_Ok"), tesk_event::kClick, [this] { Accept(); });
    SetInitialFocus(Find(L"edit_extension").Window());
    return true;
}

// A refused entry names its fault and leaves the dialog open.
void NewFormatDialog::Accept() {
    const selection::NewFormat format =
        selection::CheckNewFormat(Find(L"edit_extension").Text(), Find(L"edit_extension_desc").Text(), existing_);
    switch (format.check) {
        case selection::FormatCheck::Ok:
            line_ = format.line;
            End(kAffirmative);
            return;
        case selection::FormatCheck::DuplicateKey:
            // The check's value serves as the message string number; for a duplicate the clashing
            // key is formatted in.
            ShowMessageText(config::FormatPackageString(static_cast<int>(format.check), format.key),
                            message_flags::kError, hwnd());
            break;
        default:
            ShowMessage(static_cast<int>(format.check), 0, message_flags::kError, hwnd());
            break;
    }
    // Only an empty description sends focus to the description field; every other fault sends it
    // to the extension.
    const wchar_t* field = format.check == selection::FormatCheck::EmptyDescription ? L"edit_extension_desc"
                                                                                     : L"edit_extension";
    SetFocus(Find(field).Window());
}

}  // namespace ui
