/*
 * Runs one project's backup on the user-interface thread and shows its progress. Start stores the
 * project and posts kRunStartMessage; once the click handler has returned and the page is current,
 * Run builds a session, fills the views, locks the frame and blocks in the session's Run until the
 * backup ends. Progress and status messages arrive through HandleFrameMessage during that call,
 * and the library's questions come back through Ask.
 */
#include "ui/schedule/run_page.h"

#include <algorithm>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/text.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"
#include "ui/schedule/history_page.h"

namespace ui {
namespace {

constexpr int kStopQuestion = 44;
constexpr int kCompletedWord = 140, kNotCompletedWord = 141;
constexpr int kPreparingText = 1521;

// The library takes message-box answers (IDOK, IDYES ...).
int AnswerOf(int dialogResult, uint32_t flags) {
    if (dialogResult == SkinDialog::kAffirmative) return flags & message_flags::kYes ? IDYES : IDOK;
    return flags & message_flags::kNo ? IDNO : IDCANCEL;
}

}  // namespace

std::unique_ptr<Page> RunPage::Make(MainFrame& frame, int, skin::Control layer) {
    auto page = std::make_unique<RunPage>(frame);
    if (!page->Load(kRunPageLayout, layer)) return nullptr;
    return page;
}

bool RunPage::OnCreated() {
    SetTitle(Find(L"view_title").Text());
    EventBindings& b = bindings();
    b.On(Find(L"butn_unBurn"), tesk_event::kClick, [this] { AskToStop(); });
    b.On(Find(L"butn_backup"), tesk_event::kClick, [this] {
        // Starts another run of the stored project; ignored while one is running.
        if (!running_) PostMessageW(frame().hwnd(), kRunStartMessage, 0, 0);
    });
    for (const wchar_t* name : {L"butn_back", L"butn_cancel"}) {
        b.On(Find(name), tesk_event::kClick, [this] {
            // Leaving is blocked while a run lasts.
            if (!running_) frame().ShowPage(kHistoryPage);
        });
    }
    Find(L"hscrl_Progress").Show(config::GetInstallSwitch(config::install::kShowProgressBar));
    ShowRunning(false);
    return true;
}

void RunPage::Start(const std::wstring& projectFile, const std::wstring& projectIdText) {
    if (running_) return;
    projectFile_ = projectFile;
    projectId_ = projectIdText;
    PostMessageW(frame().hwnd(), kRunStartMessage, 0, 0);
}

bool RunPage::HandleFrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case kRunStartMessage:
            // Ignored when a run is already going or another page became current before the
            // message arrived.
            if (!running_ && frame().currentPage() == kRunPage) Run();
            result = 0;
            return true;
        case kRunQuestionMessage:
            result = AnswerOf(ShowMessage(static_cast<int>(wParam), 0, static_cast<uint32_t>(lParam)),
                              static_cast<uint32_t>(lParam));
            return true;
        case schedule::kRunProgressMessage:
            // Ignored before the first run, when there is no session yet.
            if (session_) ShowProgress(static_cast<int>(wParam), lParam != 0);
            result = 0;
            return true;
        case schedule::kRunStatusMessage:
            if (session_) ShowStatus();
            result = 0;
            return true;
        default:
            return false;
    }
}

// The library asks from its own threads; the question is shown on the
// user-interface thread, which pumps messages while it waits for the run.
int RunPage::Ask(int number, UINT flags) {
    // On the user-interface thread the dialog is shown directly. Other threads block in the send
    // until the user answers; if the send fails the answer stays IDCANCEL.
    if (GetCurrentThreadId() == uiThread_) return AnswerOf(ShowMessage(number, 0, flags), flags);
    DWORD_PTR answer = IDCANCEL;
    SendMessageTimeoutW(frame().hwnd(), kRunQuestionMessage, static_cast<WPARAM>(number), flags, SMTO_NORMAL,
                        INFINITE, &answer);
    return static_cast<int>(answer);
}

void RunPage::Run() {
    schedule::RunNowHooks hooks;
    hooks.mainWindow = frame().hwnd();
    hooks.showMessage = [this](int number, UINT flags) { return Ask(number, flags); };
    session_ = std::make_unique<schedule::RunNowSession>(library_, std::move(hooks));
    session_->Load(projectFile_, projectId_);
    Find(L"view_name").SetText(session_->record().projectName);
    Find(L"view_destination").SetText(session_->record().destPath);
    Find(L"view_progress").SetText(config::LoadPackageString(kPreparingText));
    Find(L"view_status").SetText(L"");
    ShowProgress(0, false);

    running_ = true;
    ShowRunning(true);
    frame().EnableFrameControls(false);
    // Blocks until the run ends; the frame controls and running_ are restored only after it
    // returns.
    const schedule::RunNowOutcome outcome = session_->Run();
    frame().EnableFrameControls(true);
    running_ = false;
    ShowRunning(false);

    // A run counts as completed only when it started and its result is not kRunNotCompleted; only
    // then is the bar set to 100.
    const bool completed = outcome.started && outcome.result != schedule::kRunNotCompleted;
    if (completed) ShowProgress(100, false);
    Find(L"view_progress").SetText(config::LoadPackageString(completed ? kCompletedWord : kNotCompletedWord));
    if (outcome.message) ShowMessage(*outcome.message, 0, schedule::kRunResultMessageFlags);
}

void RunPage::AskToStop() {
    // Does nothing when no run is going or a cancel was already requested.
    if (!running_ || !session_ || session_->cancelled()) return;
    // The session is held while the question is open and released whatever the answer; any answer
    // but the negative one cancels.
    session_->Hold(true);
    if (ShowMessage(kStopQuestion, 0, message_flags::kQuestion) != SkinDialog::kNegative) session_->Cancel();
    session_->Hold(false);
}

void RunPage::ShowProgress(int value, bool textChanged) {
    // Example: 130 shows 100%, and -5 shows 0%.
    const int percent = std::clamp(value, 0, 100);
    Find(L"view_percent").SetText(platform::FillFormat(L"%d%%", {std::to_wstring(percent)}));
    Find(L"hscrl_Progress").SetProgress(percent);
    if (textChanged && session_) Find(L"view_progress").SetText(session_->lastText());
}

void RunPage::ShowStatus() {
    skin::Control status = Find(L"view_status");
    status.Show(session_->statusShown());
    status.SetText(session_->statusText());
}

void RunPage::ShowRunning(bool running) {
    Find(L"butn_unBurn").Enable(running);
    Find(L"butn_backup").Enable(!running);
    Find(L"butn_back").Enable(!running);
    Find(L"cata_spinner").Show(running);
    if (running) {
        Find(L"cata_spinner").StartAnimation(80);
    } else {
        Find(L"cata_spinner").StopAnimation();
    }
}

}  // namespace ui
