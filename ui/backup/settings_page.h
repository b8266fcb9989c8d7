#pragma once
// Page 6: the settings of the advanced backup. The files ticked in the
// folder tree are collected just before the run; then the run.
#include "ui/backup/backup_pages.h"
#include "ui/backup/backup_run_page.h"

namespace ui {

class BackupSettingsPage : public BackupRunPage {
public:
    BackupSettingsPage(MainFrame& frame, BackupPageSources sources);

protected:
    bool OnCreated() override;
    void OnShow() override;
    const selection::ScanResult* PrepareFiles() override;
    void CompleteRequest(engine::BackupRequest& request) const override;
    [[nodiscard]] bool FullBackup() const override;
    void SetFullBackup(bool full) override;
    void EnablePageControls(bool enable) override;
    [[nodiscard]] int BackPage() const override { return 5; }

private:
    void ShowCounts();

    BackupPageSources sources_;
    bool fullBackup_ = true;  // when the application keeps no flag
    selection::ScanResult files_;
};

}  // namespace ui
