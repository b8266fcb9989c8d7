#pragma once
// What the two pages that start backups share: the destination, set name,
// comment and full-or-incremental controls, "Back Up Now" on the engine's
// backup road, the running state (the frame locked, only stop acts), the
// progress shown from counters on a timer, stop with its confirmation, and
// the result. The pages add how the files are chosen.
//
// Threads: the user-interface thread; the run's progress callback writes the
// live counters on the run's worker thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/backup_run.h"
#include "platform/slim_lock.h"
#include "platform/taskbar_progress.h"
#include "platform/timer.h"
#include "ui/page.h"

namespace ui {

// Numbered texts and styles of the run.
namespace run_text {
inline constexpr int kNoNameOrFolder = 40;
inline constexpr int kStopQuestion = 44;
inline constexpr int kNotEnoughSpace = 61;
inline constexpr int kFinished = 65;
inline constexpr int kDestinationQuestion = 120;
inline constexpr int kNumberedNameQuestion = 122;
inline constexpr int kCannotStart = 742;
inline constexpr int kStopped = 743;
inline constexpr int kFileCount = 1317;
inline constexpr int kByteCount = 1318;
inline constexpr int kBackingUp = 1319;
inline constexpr int kDoneOfTotal = 1320;
inline constexpr int kThroughput = 1321;
inline constexpr int kMinutesLeft = 1322;
inline constexpr int kUnderAMinuteLeft = 1323;
inline constexpr int kFolderPrompt = 1326;
inline constexpr int kNothingToSave = 1330;
inline constexpr int kReadyHint = 1331;
}  // namespace run_text

// The live state of a run: written by the run's worker, read by the page's
// timer.
class LiveRun {
public:
    void Reset();
    // Worker thread: notes where the run stands; false once stop was asked.
    bool Note(const engine::BackupProgress& progress);
    struct Snapshot {
        std::wstring currentFile;
        engine::BackupProgress counts;  // currentFile not set
    };
    [[nodiscard]] Snapshot Take() const;

    // Stop: asked once; read by the worker at the next chunk or file.
    void AskStop() { stop_ = true; }
    [[nodiscard]] bool stopAsked() const { return stop_; }

private:
    mutable platform::SlimLock lock_;
    engine::BackupProgress counts_;
    const std::wstring* lastFile_ = nullptr;
    std::wstring currentFile_;
    std::atomic<bool> stop_{false};
};

// The texts of the progress display from a snapshot and the seconds since
// copying began: "%d%%", the counts with throughput and, once 5 % of the
// bytes are done, the time left.
struct ProgressTexts {
    int percent = 0;
    std::wstring percentText;
    std::wstring detail;
};
[[nodiscard]] ProgressTexts MakeProgressTexts(const engine::BackupProgress& counts, double seconds);

// The one sentence a completed run ends with, and the lines of the files not
// saved with their reasons.
[[nodiscard]] std::wstring ResultSentence(const engine::BackupOutcome& outcome);
[[nodiscard]] std::vector<std::wstring> NotSavedLines(const engine::BackupSummary& summary);

class BackupRunPage : public SkinPage {
public:
    explicit BackupRunPage(MainFrame& frame) : SkinPage(frame) {}
    ~BackupRunPage() override;

    [[nodiscard]] bool running() const { return running_; }

    // Starts the run as "Back Up Now" does.
    void BackupNow();

protected:
    // The files to save, made ready just before the run; null when there is
    // nothing to run (the page has told the user why).
    virtual const selection::ScanResult* PrepareFiles() = 0;
    // What the catalogue records and the category file the set keeps.
    virtual void CompleteRequest(engine::BackupRequest& request) const = 0;
    // The selection's full-or-incremental flag.
    [[nodiscard]] virtual bool FullBackup() const = 0;
    virtual void SetFullBackup(bool full) = 0;
    // The page's own controls enabled or not with the running state.
    virtual void EnablePageControls(bool enable) { (void)enable; }
    // Where "Back" leads.
    [[nodiscard]] virtual int BackPage() const = 0;

    // Binds the run controls; OnCreated of the pages calls it.
    void BindRunControls();
    // On showing: a destination proposed, a set name, the radio buttons.
    void ShowRunDefaults();
    void SetStatus(const std::wstring& text);

private:
    [[nodiscard]] engine::BackupCallbacks Callbacks();
    void EnterRunning();
    void LeaveRunning();
    void ShowProgress();
    void AskStop();
    void Browse();
    void ShowOutcome(const engine::BackupOutcome& outcome);

    bool running_ = false;
    bool stopConfirming_ = false;
    LiveRun live_;
    ULONGLONG copyStartedAt_ = 0;
    std::unique_ptr<platform::WindowTimer> progressTimer_;
    std::unique_ptr<platform::TaskbarProgress> taskbar_;
};

}  // namespace ui
