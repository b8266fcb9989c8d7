#pragma once
// Verifying one backup set from the set list: its files are read again on a
// worker thread (engine/verify) while the dialog shows the progress from the
// worker's counters and offers a stop; at the end it says what was found and
// lists every file missing, changed or unreadable, or that the set cannot be
// verified. Closing the dialog stops the check. Runs on the user-interface
// thread.
#include <memory>
#include <string>

#include "engine/verify.h"
#include "platform/timer.h"
#include "platform/worker_thread.h"
#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kVerifyLayout[] = L"VerifyBackup.aui";

class VerifyDialog : public SkinDialog {
public:
    // `setFolder` is the folder that holds the set's catalogue.
    VerifyDialog(std::wstring setName, std::wstring setFolder);
    ~VerifyDialog() override;
    bool Create(HWND owner);

protected:
    bool OnCreated() override;
    void OnDestroying() override;

private:
    void BindControls();
    void Tick();
    void ShowProgress();
    void ShowResult();
    void ShowProblems();
    void Stop();
    // Asks the check to stop and waits for it; nothing when it has ended.
    void EndCheck();

    std::wstring setName_;
    std::wstring setFolder_;
    engine::VerifyProgress progress_;
    engine::VerifyResult result_;  // written by the worker, read once it has ended
    std::unique_ptr<platform::WindowTimer> timer_;
    std::unique_ptr<platform::WorkerThread> worker_;  // last: it ends before what it uses goes
    bool shown_ = false;                              // the result is on screen
};

// Opens the dialog modally over `owner` and verifies the set at once.
void VerifyBackupSet(HWND owner, const std::wstring& setName, const std::wstring& setFolder);

}  // namespace ui
