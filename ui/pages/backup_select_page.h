#pragma once
// The advanced backup's selection page: the tree of the source drives with
// tri-state ticks, the count of the ticked files made in the background while
// the user goes on ticking, and the filter in force (changed in Options).
// Page 5 of the frame ("BackupSelect.aui", on to the backup settings page);
// the schedule wizard shows the same page as its page 12 with its own route
// ("ScheduleBackupSelect.aui") and its own tree. Runs on the user-interface
// thread; counting and listing run on workers (selection/tree_jobs.h).
#include <memory>

#include "platform/message_window.h"
#include "selection/folder_tree.h"
#include "selection/tree_jobs.h"
#include "ui/folder_tree_view.h"
#include "ui/page.h"
#include "ui/pages/category_select_page.h"

namespace ui {

inline constexpr wchar_t kBackupSelectLayout[] = L"BackupSelect.aui";
inline constexpr wchar_t kScheduleBackupSelectLayout[] = L"ScheduleBackupSelect.aui";

class BackupSelectPage : public SkinPage {
public:
    // `tree` holds the ticks and outlives the page; `context` gives the
    // filters (and the sets the Options dialog edits beside them).
    // `fullBackup`, when given, is the full-or-incremental choice of the
    // layout's two radio buttons (the schedule wizard asks it here; the
    // advanced backup asks it on its settings page).
    BackupSelectPage(MainFrame& frame, SelectionContext context, selection::FolderTree& tree, SelectRoute route,
                     bool* fullBackup);
    ~BackupSelectPage() override;
    // Page 5: Factory(context, tree, {.backPage = 0, .nextPage = 6}); page 12:
    // the schedule wizard's route with kScheduleBackupSelectLayout and its
    // full-or-incremental choice.
    static PageFactory Factory(SelectionContext context, selection::FolderTree& tree, SelectRoute route,
                               bool* fullBackup = nullptr);

    void Hide() override;

protected:
    bool OnCreated() override;
    void OnShow() override;
    // The filters shown and the totals counted with them again.
    void OnSettingsChanged() override;

private:
    void SetRoots();
    void Recount();
    void ShowTotals();
    void ShowFilter();
    void OpenOptions();
    void GoNext();

    SelectionContext context_;
    selection::FolderTree& tree_;
    SelectRoute route_;
    bool* fullBackup_;
    platform::MessageWindow messages_;
    selection::SelectionCounter counter_;
    std::unique_ptr<FolderTreeView> view_;
};

}  // namespace ui
