#pragma once
// Page 15, "ScheduleadBackupSettings.aui": backs up a listed project at once
// through the schedule library, with its progress, its status, a stop button
// and the result. The frame is locked while the run lasts. User-interface
// thread; the library's callbacks only post to the main window.
#include <windows.h>

#include <memory>
#include <string>

#include "schedule/run/run_now.h"
#include "schedule/run/schedule_library.h"
#include "ui/page.h"

namespace ui {

inline constexpr wchar_t kRunPageLayout[] = L"ScheduleadBackupSettings.aui";
inline constexpr int kRunPage = 15;
// Posted to the main window to start the run once the click that asked for it
// has returned; sent by the library's threads to ask the user a question.
inline constexpr UINT kRunStartMessage = WM_APP + 0x15;
inline constexpr UINT kRunQuestionMessage = WM_APP + 0x16;

class RunPage : public SkinPage {
public:
    using SkinPage::SkinPage;
    static std::unique_ptr<Page> Make(MainFrame& frame, int pageNumber, skin::Control layer);

    // Shows the project of a history row and starts its backup.
    void Start(const std::wstring& projectFile, const std::wstring& projectIdText);

    bool HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    [[nodiscard]] bool running() const { return running_; }

protected:
    bool OnCreated() override;

private:
    void Run();
    void AskToStop();
    void ShowProgress(int value, bool textChanged);
    void ShowStatus();
    void ShowRunning(bool running);
    int Ask(int number, UINT flags);

    schedule::ScheduleLibrary library_;
    std::unique_ptr<schedule::RunNowSession> session_;
    std::wstring projectFile_, projectId_;
    bool running_ = false;
    DWORD uiThread_ = GetCurrentThreadId();
};

}  // namespace ui
