/*
 * Shows the end of a completed backup. Create sizes the window by whether any file went unsaved.
 * OnCreated fills in the title, the text and the list, shows the information or warning mark to
 * match, and offers the report button only when a report path was given.
 */
#include "ui/backup/result_dialog.h"

#include <shellapi.h>

#include "config/configuration.h"

namespace ui {
namespace {

// The height of the dialog without the list: the message dialog's.
constexpr LONG kShortHeight = 210;

}  // namespace

BackupResultDialog::BackupResultDialog(std::wstring text, std::vector<std::wstring> notSaved, std::wstring reportPath)
    : text_(std::move(text)), notSaved_(std::move(notSaved)), reportPath_(std::move(reportPath)) {}

bool BackupResultDialog::Create(HWND owner) {
    // Nothing to list: as short as a message.
    return CreateCentred(kBackupResultLayout, SIZE{520, notSaved_.empty() ? kShortHeight : 400}, owner);
}

bool BackupResultDialog::OnCreated() {
    SetMinimumSize({0, 0});
    BindRole(L"cata_drag", Role::Drag);
    BindRole(L"butn_close", Role::Negative);
    BindRole(L"butn_ok", Role::Affirmative);
    const std::wstring title = config::GetWindowName();
    Find(L"view_title").SetText(title);
    SetWindowTextW(hwnd(), title.c_str());
    Find(L"view_text").SetText(text_);
    const bool someNotSaved = !notSaved_.empty();
    Find(L"cata_information").Show(!someNotSaved);
    Find(L"cata_warning").Show(someNotSaved);
    skin::Control list = Find(L"listbox_notsaved");
    list.Show(someNotSaved);
    for (const std::wstring& line : notSaved_) list.AddItem(line);
    skin::Control report = Find(L"butn_viewreport");
    report.Show(!reportPath_.empty());
    // The button opens the report with the shell's open verb, in whatever program is associated
    // with its file type.
    bindings().On(report, tesk_event::kClick, [this] {
        ShellExecuteW(hwnd(), L"open", reportPath_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    });
    SetInitialFocus(Find(L"butn_ok").Window());
    Root().Relayout();
    return true;
}

}  // namespace ui
