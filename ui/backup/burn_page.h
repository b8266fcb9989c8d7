#pragma once
// Pages 2 and 4: the search of the quick or personal selection shown as it
// runs (folder, files and bytes found so far, from the scan's counters), one
// line per category when it ends, search again, stop the search, the list of
// files; then the run.
#include <memory>

#include "platform/timer.h"
#include "ui/backup/backup_pages.h"
#include "ui/backup/backup_run_page.h"

namespace ui {

class BackupBurnPage : public BackupRunPage {
public:
    BackupBurnPage(MainFrame& frame, int pageNumber, BackupPageSources sources);

    [[nodiscard]] bool scanning() const { return scanning_; }
    void Hide() override;

    // Searches the selection again as "Search Again" does.
    void Rescan();

protected:
    bool OnCreated() override;
    void OnShow() override;
    // The found files no longer match the options: a shown page searches again.
    void OnSettingsChanged() override;
    const selection::ScanResult* PrepareFiles() override;
    void CompleteRequest(engine::BackupRequest& request) const override;
    [[nodiscard]] bool FullBackup() const override;
    void SetFullBackup(bool full) override;
    void EnablePageControls(bool enable) override;
    [[nodiscard]] int BackPage() const override { return pageNumber_ - 1; }

private:
    [[nodiscard]] const selection::CategorySet* CurrentSet() const;
    // Searches once the frame's loop runs again (after the search under way).
    void ScheduleRescan();
    void EnterScanning(bool scanning);
    void ShowLiveCounts();
    void ShowSummary();
    void ShowDetails();

    int pageNumber_;
    BackupPageSources sources_;
    bool scanning_ = false;
    bool scanComplete_ = false;
    bool rescanWhenDone_ = false;
    std::unique_ptr<platform::WindowTimer> startTimer_, countTimer_;
};

}  // namespace ui
