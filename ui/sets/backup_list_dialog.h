#pragma once
// The backup set list: every set made on this computer with its size, time,
// place and comment. The user removes a set from the list, points a moved set
// at its new place, imports a set from elsewhere, verifies a set, and in
// restore mode starts the restore of a set. The sets and what is done with them are
// engine/backup_sets; this dialog shows them. Runs on the user-interface
// thread.
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/backup_sets.h"
#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kBackupListLayout[] = L"backuphistory.aui";

enum class BackupListMode { Details = 0, Restore = 1 };

class BackupListDialog : public SkinDialog {
public:
    explicit BackupListDialog(BackupListMode mode) : mode_(mode) {}
    // Builds the dialog centred over `owner` (the main window when null).
    bool Create(HWND owner = nullptr);

protected:
    bool OnCreated() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void BindControls();
    void ShowMode();
    void Fill();
    void ShowSelection();
    void Activate();
    void RemoveSelected();
    void Relink();
    void Import();
    void Verify();
    void Restore(int row);
    // Asks for the place of an absent set; true once it is there.
    bool LocateAbsent(int row);

    void AddRow(const engine::ListedSet& set);
    void UpdateRow(int row);
    void SelectOnly(int row);
    [[nodiscard]] std::vector<int> SelectedRows() const;
    [[nodiscard]] std::optional<std::wstring> AskForCatalogue() const;
    void ShowLinkProblem(engine::LinkResult result) const;
    LRESULT OnListNotify(const NMHDR& header);
    void PostOnce(UINT message);

    BackupListMode mode_;
    HWND list_ = nullptr;
    std::vector<engine::ListedSet> sets_;  // in the order of the rows
    bool selectionPosted_ = false;
};

// Opens the list modally over `owner`: 0 details, 1 restore.
void OpenBackupList(HWND owner, int mode);

}  // namespace ui
