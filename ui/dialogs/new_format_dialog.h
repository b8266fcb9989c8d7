#pragma once
// The new-format dialog ("AddNewFormat.aui"): an extension and its
// description, checked against the lines of the list it adds to. Used by the
// category editor and by the filter lists of the options page.
#include <string>
#include <vector>

#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kNewFormatLayout[] = L"AddNewFormat.aui";

class NewFormatDialog : public SkinDialog {
public:
    explicit NewFormatDialog(std::vector<std::wstring> existingLines) : existing_(std::move(existingLines)) {}
    // Runs the dialog over `owner`; the new list line, or "" when cancelled.
    std::wstring Run(HWND owner);

protected:
    bool OnCreated() override;

private:
    void Accept();

    std::vector<std::wstring> existing_;
    std::wstring line_;
};

}  // namespace ui
