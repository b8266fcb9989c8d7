#pragma once
// The file-type dialog ("BackupSelectFileType.aui"): the file types of one
// category, each with its tick.
#include <optional>
#include <vector>

#include "selection/category.h"
#include "ui/check_list.h"
#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kFileTypeDialogLayout[] = L"BackupSelectFileType.aui";

class FileTypeDialog : public SkinDialog {
public:
    explicit FileTypeDialog(const selection::CategoryTree& category) : category_(category) {}
    // Runs the dialog over `owner`; the ticks of the file types in their
    // order when it was accepted.
    std::optional<std::vector<bool>> Run(HWND owner);

protected:
    bool OnCreated() override;

private:
    const selection::CategoryTree& category_;
    CheckList types_;
};

}  // namespace ui
