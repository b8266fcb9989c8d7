/*
 * Runs a backup from the page's controls and reports it. BackupNow checks the set name and folder,
 * gets the files from PrepareFiles and builds an engine::BackupRequest. It then calls
 * engine::RunBackup with the callbacks from Callbacks, which pumps messages while the run goes on.
 * When copying starts, EnterRunning locks the page and starts a 100 ms timer. The timer's
 * ShowProgress reads a LiveRun snapshot that the progress callback fills under LiveRun's lock.
 * After the run, LeaveRunning restores the controls and ShowOutcome shows the status, a message or
 * the result dialog.
 */
#include "ui/backup/backup_run_page.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "config/package_strings.h"
#include "engine/destinations.h"
#include "engine/report.h"
#include "selection/scanner.h"
#include "platform/folder_dialog.h"
#include "platform/path.h"
#include "platform/text.h"
#include "ui/backup/result_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"

namespace ui {
namespace {

constexpr UINT kProgressIntervalMs = 100;
// EM_LIMITTEXT stops typing past 31 characters in the set name edit.
constexpr int kSetNameLimit = 31;  // the last folder of the set's path
constexpr int kCommentLimit = 1024;
constexpr uint32_t kNotEnoughSpaceStyle = 12353;
constexpr uint32_t kNoNameStyle = 12305;
constexpr double kTimeLeftFrom = 0.05;  // of the bytes done before a time left is guessed

// Text looks up a package string by its number.
std::wstring Text(int number) {
    return config::LoadPackageString(number);
}

// The reverse search's base() points one past the last non-blank character, so "  a b " gives "a
// b". For an all-blank or empty text, first is not before last and the result is empty.
std::wstring Trimmed(const std::wstring& text) {
    const auto blank = [](wchar_t c) { return std::iswspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::wstring(first, last) : std::wstring();
}

// A control that has no window is skipped and its limit is not set.
void LimitText(skin::Control edit, int characters) {
    if (HWND window = edit.Window()) SendMessageW(window, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

// A set name proposed for today: "Backup 2026-12-13".
std::wstring ProposedSetName() {
    // A 32-character buffer holds the fixed prefix plus a zero-padded date, which stays well under
    // the limit.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[32] = {};
    swprintf(text, 32, L"Backup %04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

}  // namespace

// Clears the stop request along with the counts, so each run begins without one.
void LiveRun::Reset() {
    const std::lock_guard guard(lock_);
    counts_ = {};
    lastFile_ = nullptr;
    currentFile_.clear();
    stop_ = false;
}

// The pointer is dropped from the stored counts so that a snapshot holds only the copied name,
// never a pointer into the engine's data. A call without a current file keeps the last name shown.
// Returning false tells the engine a stop was asked.
bool LiveRun::Note(const engine::BackupProgress& progress) {
    {
        const std::lock_guard guard(lock_);
        counts_ = progress;
        counts_.currentFile = nullptr;
        // The name is copied only when the file changes, not per chunk.
        if (progress.currentFile && progress.currentFile != lastFile_) currentFile_ = *progress.currentFile;
        lastFile_ = progress.currentFile ? progress.currentFile : lastFile_;
    }
    return !stop_;
}

// Copies the name and counts under the lock, so the timer never sees a half-written update.
LiveRun::Snapshot LiveRun::Take() const {
    const std::lock_guard guard(lock_);
    return {currentFile_, counts_};
}

// Percent goes by bytes when the total is known: 250 MB of 1000 MB gives 25. The engine's own
// percent of 100 forces 100 even where the byte ratio rounds down to 99.
ProgressTexts MakeProgressTexts(const engine::BackupProgress& counts, double seconds) {
    ProgressTexts texts;
    // By bytes when there are any, so a large file moves the bar too.
    const int percent = counts.bytesTotal
                            ? static_cast<int>(static_cast<double>(counts.bytesDone) * 100.0 /
                                               static_cast<double>(counts.bytesTotal))
                            : counts.percent;
    texts.percent = std::clamp(counts.percent == 100 ? 100 : percent, 0, 100);
    texts.percentText = std::to_wstring(texts.percent) + L"%";
    texts.detail = platform::FillFormat(
        Text(run_text::kDoneOfTotal),
        {std::to_wstring(counts.filesDone), std::to_wstring(counts.filesTotal),
         platform::ByteSizeText(counts.bytesDone), platform::ByteSizeText(counts.bytesTotal)});
    // There is no rate until some time has passed and some bytes are done, which also keeps
    // perSecond from dividing by zero.
    if (seconds <= 0 || counts.bytesDone == 0) return texts;
    const double perSecond = static_cast<double>(counts.bytesDone) / seconds;
    texts.detail += L"   " + platform::FillFormat(Text(run_text::kThroughput),
                                                  {platform::ByteSizeText(static_cast<uint64_t>(perSecond))});
    // No time left is shown when the total is unknown, the copy is complete, or under 5% is done.
    // With 1 GB in total, it appears from 50 MB on.
    if (counts.bytesTotal == 0 || counts.bytesDone >= counts.bytesTotal ||
        static_cast<double>(counts.bytesDone) < kTimeLeftFrom * static_cast<double>(counts.bytesTotal))
        return texts;
    const double secondsLeft = static_cast<double>(counts.bytesTotal - counts.bytesDone) / perSecond;
    // Rounds to the nearest minute. 89 s left gives 1.98, which is 1 minute. 29 s gives 0.98,
    // which is 0 and shows the "under a minute" text.
    const int minutes = static_cast<int>(secondsLeft / 60.0 + 0.5);
    texts.detail += L"   " + (minutes < 1 ? Text(run_text::kUnderAMinuteLeft)
                                          : platform::FillFormat(Text(run_text::kMinutesLeft),
                                                                 {std::to_wstring(minutes)}));
    return texts;
}

std::wstring ResultSentence(const engine::BackupOutcome& outcome) {
    constexpr int kSaved = 1324;
    constexpr int kSavedSomeNot = 1325;
    const engine::BackupSummary& summary = outcome.summary;
    const std::wstring saved = std::to_wstring(summary.filesCopied);
    const std::wstring size = platform::ByteSizeText(outcome.bytesSaved);
    if (!outcome.someNotSaved()) return platform::FillFormat(Text(kSaved), {saved, size});
    // Files that failed to copy and entries skipped by the search both count as not saved.
    const size_t notSaved = summary.filesFailed + summary.skippedEntries.size();
    return platform::FillFormat(Text(kSavedSomeNot), {saved, size, std::to_wstring(notSaved)});
}

// "name  (reason)  folder": the name and the reason stay in sight when the
// line is wider than the list.
std::wstring NotSavedLine(const std::wstring& path, int reason) {
    // The trailing backslash is taken off first, so a folder path is split into its name and
    // parent in the same way as a file path.
    const std::wstring bare = platform::WithoutTrailingBackslash(path);
    return platform::FileNameOf(bare) + L"  (" + Text(reason) + L")  " + platform::FolderOf(bare);
}

std::vector<std::wstring> NotSavedLines(const engine::BackupSummary& summary) {
    std::vector<std::wstring> lines;
    // Failed files come first and skipped entries follow, each group in the summary's order.
    for (const engine::FailedFile& file : summary.failedFiles)
        lines.push_back(NotSavedLine(file.path, engine::FailureReasonText(file.reason)));
    for (const selection::SkippedEntry& entry : summary.skippedEntries)
        lines.push_back(NotSavedLine(entry.path, selection::SkipReasonText(entry.reason)));
    return lines;
}

BackupRunPage::~BackupRunPage() = default;

void BackupRunPage::BindRunControls() {
    EventBindings& b = bindings();
    const struct {
        const wchar_t* name;
        std::function<void()> action;
    } table[] = {
        {L"butn_backup", [this] { BackupNow(); }},
        {L"butn_unBurn", [this] { AskStop(); }},
        {L"butn_browse", [this] { Browse(); }},
        {L"butn_back", [this] { frame().ShowPage(BackPage()); }},
        {L"butn_cancel", [this] { frame().ShowPage(0); }},
        {L"rado_fullbackup", [this] { SetFullBackup(true); }},
        {L"rado_incrementalbackup", [this] { SetFullBackup(false); }},
    };
    // Each table row binds a click. Back goes to this page's BackPage() and Cancel returns to page
    // 0.
    for (const auto& row : table) b.On(Find(row.name), tesk_event::kClick, row.action);
    LimitText(Find(L"edit_backup_name"), kSetNameLimit);
    LimitText(Find(L"edit_comment"), kCommentLimit);
}

void BackupRunPage::ShowRunDefaults() {
    // During a run the page is left as it is. Otherwise, only empty fields are filled, so the
    // user's folder and name stay when the page is shown again.
    if (running_) return;
    Find(L"cata_113").Show(false);
    Find(L"view_status").Show(true);
    SetStatus(Text(run_text::kReadyHint));
    skin::Control folder = Find(L"edit_harddisc_folder");
    if (Trimmed(folder.Text()).empty()) folder.SetText(engine::DefaultDestination());
    skin::Control name = Find(L"edit_backup_name");
    if (Trimmed(name.Text()).empty()) name.SetText(ProposedSetName());
    (FullBackup() ? Find(L"rado_fullbackup") : Find(L"rado_incrementalbackup")).Select();
}

void BackupRunPage::SetStatus(const std::wstring& text) {
    Find(L"view_status").SetText(text);
}

void BackupRunPage::BackupNow() {
    if (running_) return;
    skin::Control nameControl = Find(L"edit_backup_name");
    const std::wstring name = Trimmed(nameControl.Text());
    // The trimmed name is written back, so the edit shows exactly the name that will be used.
    nameControl.SetText(name);
    const std::wstring folder = Trimmed(Find(L"edit_harddisc_folder").Text());
    if (name.empty() || folder.empty()) {
        (void)ShowMessage(run_text::kNoNameOrFolder, 0, kNoNameStyle);
        return;
    }
    const selection::ScanResult* files = PrepareFiles();
    // When PrepareFiles returns null, the backup is abandoned here with nothing more said.
    if (!files) return;
    if (files->FileCount() == 0) {
        (void)ShowMessageText(Text(run_text::kNothingToSave), message_flags::kWarning);
        return;
    }

    engine::BackupRequest request;
    request.files = files;
    request.destination = folder;
    request.setName = name;
    request.comment = Find(L"edit_comment").Text().substr(0, kCommentLimit);
    // 0 requests a full backup and 2 an incremental one.
    request.backupType = FullBackup() ? 0 : 2;
    request.openReport = false;  // the result dialog opens it on request
    CompleteRequest(request);

    // A stop asked before this run is cleared for the run by Reset and asked again once the run
    // returns.
    const bool stopBefore = live_.stopAsked();
    live_.Reset();
    SetStatus({});
    const engine::BackupOutcome outcome = engine::RunBackup(request, Callbacks());
    // LeaveRunning is needed only when the copying callback put the page into the running state. A
    // run that stops before copying never enters it.
    if (running_) LeaveRunning();
    if (stopBefore) live_.AskStop();
    ShowOutcome(outcome);
}

engine::BackupCallbacks BackupRunPage::Callbacks() {
    engine::BackupCallbacks callbacks;
    // The destination is tried again only on an affirmative answer.
    callbacks.retryDestination = [] {
        return ShowMessage(run_text::kDestinationQuestion, 0, message_flags::kQuestion) == SkinDialog::kAffirmative;
    };
    callbacks.acceptNumberedName = [](const std::wstring& requested, const std::wstring& numbered) {
        const std::wstring question = platform::FillFormat(
            Text(run_text::kNumberedNameQuestion), {platform::FileNameOf(requested), platform::FileNameOf(numbered)});
        // Anything but a negative answer accepts the numbered name.
        return ShowMessageText(question, message_flags::kQuestion) != SkinDialog::kNegative;
    };
    callbacks.notEnoughSpace = [] { (void)ShowMessage(run_text::kNotEnoughSpace, 0, kNotEnoughSpaceStyle); };
    // The page locks its controls and starts the progress display only when copying actually
    // begins, not while the destination is being checked.
    callbacks.copying = [this](const std::wstring&) { EnterRunning(); };
    callbacks.progress = [this](const engine::BackupProgress& progress) { return live_.Note(progress); };
    // The wait has no bound but keeps pumping messages, so the progress timer and the stop button
    // go on working during the run.
    callbacks.waitForRun = [](platform::WorkerThread& run) { (void)run.WaitWithMessages(INFINITE); };
    return callbacks;
}

void BackupRunPage::EnterRunning() {
    running_ = true;
    frame().EnableFrameControls(false);
    // Every editable control and the navigation buttons are disabled, so the request cannot change
    // or the page cannot be left mid-run.
    for (const wchar_t* name : {L"butn_backup", L"butn_back", L"butn_cancel", L"butn_browse", L"edit_harddisc_folder",
                                L"edit_backup_name", L"edit_comment", L"rado_fullbackup", L"rado_incrementalbackup"})
        Find(name).Enable(false);
    EnablePageControls(false);
    Find(L"butn_backup").Show(false);
    skin::Control stop = Find(L"butn_unBurn");
    stop.Show(true);
    stop.Enable(true);
    Find(L"view_status").Show(false);
    Find(L"cata_113").Show(true);
    Find(L"view_progress").SetText(Text(run_text::kBackingUp));
    Find(L"view_progressdetail").SetText({});
    Find(L"hscrl_Progress").SetProgress(0);
    Find(L"view_percent").SetText(L"0%");
    // The focus moves to the stop button, because the focused backup button has just been hidden.
    if (HWND focus = stop.Window()) SetFocus(focus);
    Root().Relayout();
    // The start time is taken before the timer exists, so the first tick already measures elapsed
    // time from it.
    copyStartedAt_ = GetTickCount64();
    taskbar_ = std::make_unique<platform::TaskbarProgress>(frame().hwnd());
    taskbar_->SetValue(0, 1);
    progressTimer_ = std::make_unique<platform::WindowTimer>(Root().Window(), kProgressIntervalMs,
                                                             [this] { ShowProgress(); });
}

void BackupRunPage::ShowProgress() {
    // An empty file name in the snapshot leaves the last label in place rather than blanking it.
    const LiveRun::Snapshot now = live_.Take();
    const double seconds = static_cast<double>(GetTickCount64() - copyStartedAt_) / 1000.0;
    const ProgressTexts texts = MakeProgressTexts(now.counts, seconds);
    Find(L"hscrl_Progress").SetProgress(texts.percent);
    Find(L"view_percent").SetText(texts.percentText);
    if (!now.currentFile.empty()) Find(L"view_progress").SetText(now.currentFile);
    Find(L"view_progressdetail").SetText(texts.detail);
    if (taskbar_) taskbar_->SetValue(now.counts.bytesDone, now.counts.bytesTotal);
}

void BackupRunPage::LeaveRunning() {
    // One last update shows the final counts before the timer and the taskbar progress are
    // destroyed.
    ShowProgress();
    progressTimer_.reset();
    taskbar_.reset();
    running_ = false;
    stopConfirming_ = false;
    for (const wchar_t* name : {L"butn_backup", L"butn_back", L"butn_cancel", L"butn_browse", L"edit_harddisc_folder",
                                L"edit_backup_name", L"edit_comment", L"rado_fullbackup", L"rado_incrementalbackup"})
        Find(name).Enable(true);
    EnablePageControls(true);
    Find(L"butn_unBurn").Show(false);
    Find(L"butn_backup").Show(true);
    frame().EnableFrameControls(true);
    Root().Relayout();
}

void BackupRunPage::AskStop() {
    // stopConfirming_ blocks a second question while the first is open, since its modal loop can
    // deliver another click.
    if (!running_ || stopConfirming_ || live_.stopAsked()) return;
    stopConfirming_ = true;
    const int answer = ShowMessage(run_text::kStopQuestion, 0, message_flags::kQuestion);
    stopConfirming_ = false;
    // running_ is checked again because the run may end while the question is shown. Only an
    // explicit negative answer keeps the run going.
    if (answer != SkinDialog::kNegative && running_) {
        live_.AskStop();
        Find(L"butn_unBurn").Enable(false);
    }
}

void BackupRunPage::Browse() {
    skin::Control folder = Find(L"edit_harddisc_folder");
    // The browse dialog starts at the edit's current folder, and the chosen folder is stored with
    // a trailing backslash.
    if (const auto chosen =
            platform::BrowseForFolder(frame().hwnd(), Text(run_text::kFolderPrompt), Trimmed(folder.Text())))
        folder.SetText(platform::WithTrailingBackslash(*chosen));
}

void BackupRunPage::ShowOutcome(const engine::BackupOutcome& outcome) {
    switch (outcome.problem) {
        case engine::BackupProblem::None:
            break;
        // A stopped run returns the page to its status text and shows no result dialog.
        case engine::BackupProblem::Stopped:
            Find(L"cata_113").Show(false);
            Find(L"view_status").Show(true);
            SetStatus(Text(run_text::kStopped));
            return;
        case engine::BackupProblem::CannotStart:
            (void)ShowMessage(run_text::kCannotStart, 0, message_flags::kError);
            return;
        default:  // the road's question or message said why
            return;
    }
    // Only a successful run saves the destination and refreshes the home page.
    engine::RememberDestination(Trimmed(Find(L"edit_harddisc_folder").Text()));
    frame().RefreshHome();
    const std::wstring text = Text(run_text::kFinished) + L"\r\n" + ResultSentence(outcome);
    BackupResultDialog dialog(text, NotSavedLines(outcome.summary), outcome.reportPath.value_or(L""));
    // The result dialog runs modally only if it could be created.
    if (dialog.Create(frame().hwnd())) (void)dialog.RunModal();
}

}  // namespace ui
