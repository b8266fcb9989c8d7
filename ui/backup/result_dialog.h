#pragma once
// The end of a completed backup: the finished text and one sentence of what
// was saved, the files that were not saved with their reasons, and the
// button that opens the report. Runs on the user-interface thread.
#include <string>
#include <vector>

#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kBackupResultLayout[] = L"BackupResult.aui";

class BackupResultDialog : public SkinDialog {
public:
    BackupResultDialog(std::wstring text, std::vector<std::wstring> notSaved, std::wstring reportPath);
    // Builds the window over `owner` (the main window when null).
    bool Create(HWND owner = nullptr);

protected:
    bool OnCreated() override;

private:
    std::wstring text_;
    std::vector<std::wstring> notSaved_;
    std::wstring reportPath_;
};

}  // namespace ui
