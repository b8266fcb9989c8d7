#pragma once
// Page 7, "ScheduleBackup.aui": the list of scheduled projects with their
// next run, schedule, last run and result, state and destination, and the
// row actions (edit, back up now, view report, turn on or off, stop,
// remove). The list follows running backups once a second through the
// projects' running events. User-interface thread.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/drives/drive_identity.h"
#include "platform/handle.h"
#include "schedule/history_rows.h"
#include "ui/page.h"

namespace ui {

inline constexpr wchar_t kHistoryPageLayout[] = L"ScheduleBackup.aui";
inline constexpr int kHistoryPage = 7;
// Posted to the main window: update the buttons / the Delete key in the list.
inline constexpr UINT kHistoryButtonsMessage = WM_APP + 0x13;
inline constexpr UINT kHistoryDeleteKeyMessage = WM_APP + 0x14;

class HistoryPage : public SkinPage {
public:
    // `chooseBackup` starts a new scheduled backup of a kind: the scan mode
    // (3 quick, 6 personal, 4 advanced) and the wizard's first page.
    HistoryPage(MainFrame& frame, std::function<void(int scanMode, int page)> chooseBackup);
    ~HistoryPage() override;
    static std::unique_ptr<Page> Make(MainFrame& frame, int pageNumber, skin::Control layer,
                                      std::function<void(int scanMode, int page)> chooseBackup);

    bool HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Rebuilds the rows from the schedule file and the project files.
    void Refresh();

protected:
    bool OnCreated() override;
    void OnShow() override;
    void Hide() override;

private:
    struct ListedRow {
        schedule::HistoryRow row;
        platform::UniqueHandle runningEvent, stopEvent;
        bool lastSeenRunning = false;
    };

    void SetUpList();
    void BindActions();
    int OnListNotify(const NMHDR& header);
    void StartTimer();
    void StopTimer();
    static void CALLBACK OnTimer(HWND window, UINT, UINT_PTR, DWORD);
    void FollowRunningEvents();

    [[nodiscard]] int IndexOf(const ListedRow* row) const;
    [[nodiscard]] ListedRow* Selected() const;
    [[nodiscard]] static bool IsRunning(const ListedRow& row);
    void ShowRow(ListedRow& row, bool added);
    void Sort();
    void ShowSortMark();
    void UpdateButtons();
    void DeleteRow(ListedRow* row);

    void Edit();
    void BackUpNow();
    void ViewReport();
    void ToggleEnabled();
    void Stop();
    void Remove();

    std::function<void(int, int)> chooseBackup_;
    HWND list_ = nullptr;
    HIMAGELIST images_ = nullptr;
    std::vector<std::unique_ptr<ListedRow>> rows_;
    engine::DriveTable machineDrives_{};
    schedule::HistoryColumn sortColumn_ = schedule::HistoryColumn::Name;
    bool ascending_ = true;
    bool timerOn_ = false;
};

}  // namespace ui
