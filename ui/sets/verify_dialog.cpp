/*
 * Shows the verifying of one backup set. OnCreated starts engine::VerifySet on a worker thread,
 * which fills progress_ while it runs and result_ at the end, and a window timer calls Tick every
 * 100 ms. Tick copies the worker's counters into the progress controls until the worker has
 * finished, then joins it, and ShowResult swaps the progress controls for the outcome text and,
 * when there are findings, the problems' list. shown_ marks that switch, so later ticks and Stop
 * do nothing. Stop only asks the worker to stop, and the dialog keeps polling until the worker
 * ends. The destructor asks for a stop and joins, so the worker has ended before the dialog's
 * members go.
 */
#include "ui/sets/verify_dialog.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "config/package_strings.h"
#include "ui/message_dialog.h"
#include "ui/text_format.h"

namespace ui {
namespace {

constexpr UINT kProgressIntervalMs = 100;
// The height at 96 DPI of a result without a list: as short as a message.
constexpr LONG kShortHeight = 250;

// Texts of the resource package.
constexpr int kTitle = 2002;
constexpr int kProgressLine = 2005;
constexpr int kAllGood = 2006;
constexpr int kSomeNotGood = 2007;
constexpr int kNotVerifiable = 2008;
constexpr int kStoppedClean = 2009;
constexpr int kStoppedWithProblems = 2010;
constexpr int kStopping = 2017;
constexpr int kCannotStart = 2018;

// The problems' list: header text and width at 96 DPI; the last column
// takes what is left of the list's width.
constexpr struct {
    int text;
    int width;
} kColumns[] = {{2011, 360}, {2012, 0}};

// The controls of the running check, hidden once the result shows.
constexpr const wchar_t* kProgressControls[] = {L"view_progress", L"view_percent", L"hscrl_Progress",
                                                L"view_progressdetail"};

std::wstring Text(int number) {
    return config::LoadPackageString(number);
}

// Unreadable, and any value not named in the switch, fall through to the text for an unreadable
// file.
std::wstring ProblemText(engine::VerifyProblem problem) {
    switch (problem) {
        case engine::VerifyProblem::Missing:
            return Text(2013);
        case engine::VerifyProblem::SizeChanged:
            return Text(2014);
        case engine::VerifyProblem::ContentChanged:
            return Text(2015);
        case engine::VerifyProblem::Unreadable:
            break;
    }
    return Text(2016);
}

// "1 missing, 2 changed": the kinds of problem found, with their counts.
std::wstring ProblemCounts(const engine::VerifyResult& result) {
    using engine::VerifyProblem;
    const struct {
        int text;
        size_t count;
    } kinds[] = {
        {2019, result.Count(VerifyProblem::Missing)},
        {2020, result.Count(VerifyProblem::SizeChanged) + result.Count(VerifyProblem::ContentChanged)},
        {2021, result.Count(VerifyProblem::Unreadable)},
    };
    std::wstring counts;
    for (const auto& kind : kinds) {
        if (kind.count == 0) continue;
        if (!counts.empty()) counts += L", ";
        counts += config::FormatPackageString(kind.text, NumberText(kind.count));
    }
    return counts;
}

std::wstring ResultText(const engine::VerifyResult& result) {
    switch (result.outcome) {
        case engine::VerifyOutcome::Good:
            return config::FormatPackageString(kAllGood, NumberText(result.filesChecked));
        case engine::VerifyOutcome::Problems:
            // Files found good are those checked less those with a finding: 4 checked with 1
            // finding gives 3, shown against all the files in the set.
            return config::FormatPackageString(kSomeNotGood,
                                               {NumberText(result.filesChecked - result.findings.size()),
                                                NumberText(result.filesInSet), ProblemCounts(result)});
        case engine::VerifyOutcome::Stopped:
            // A stopped check reports how many files it reached out of all in the set. It picks
            // its text by whether any finding came before the stop.
            return config::FormatPackageString(result.findings.empty() ? kStoppedClean : kStoppedWithProblems,
                                               {NumberText(result.filesChecked), NumberText(result.filesInSet)});
        case engine::VerifyOutcome::NotVerifiable:
            break;
    }
    // NotVerifiable, and any outcome not named above, gets the text with no numbers.
    return Text(kNotVerifiable);
}

void AddRow(HWND list, const std::wstring& file, const std::wstring& problem) {
    LVITEMW item{LVIF_TEXT};
    // The row is appended at the end, and its problem text is set on column 1 of the row the
    // insert reports.
    item.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<wchar_t*>(file.c_str());
    const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMW cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<wchar_t*>(problem.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
}

}  // namespace

VerifyDialog::VerifyDialog(std::wstring setName, std::wstring setFolder)
    : setName_(std::move(setName)), setFolder_(std::move(setFolder)) {}

VerifyDialog::~VerifyDialog() {
    EndCheck();
}

bool VerifyDialog::Create(HWND owner) {
    return CreateCentred(kVerifyLayout, SIZE{0, 0}, owner);
}

bool VerifyDialog::OnCreated() {
    SetMinimumSize({0, 0});
    const std::wstring title = Text(kTitle);
    SetWindowTextW(hwnd(), title.c_str());
    BindControls();
    Find(L"view_setname").SetText(setName_);
    Find(L"view_setplace").SetText(setFolder_);
    SetInitialFocus(Find(L"butn_stop").Window());

    // The worker writes result_ without a lock, and the dialog reads it only after Join in Tick.
    worker_ = std::make_unique<platform::WorkerThread>([this] { result_ = engine::VerifySet(setFolder_, progress_); });
    if (!worker_->Start()) {
        // Resetting worker_ leaves Tick, Stop and EndCheck with nothing to do. Creation then
        // reports false after the error is shown.
        worker_.reset();
        ShowMessageText(Text(kCannotStart), message_flags::kError);
        return false;
    }
    ShowProgress();
    // The first progress is shown before the timer exists, so the dialog does not open with empty
    // progress fields.
    timer_ = std::make_unique<platform::WindowTimer>(hwnd(), kProgressIntervalMs, [this] { Tick(); });
    return true;
}

// The one table of the dialog's controls and what they do. Closing the
// dialog in any way (the close button, Escape, Alt+F4) ends it, and the
// check stops with the dialog.
void VerifyDialog::BindControls() {
    BindRole(L"cata_drag", Role::Drag);
    BindRole(L"butn_close", Role::Negative);
    BindRole(L"butn_ok", Role::Affirmative);
    bindings().On(Find(L"butn_stop"), tesk_event::kClick, [this] { Stop(); });
}

void VerifyDialog::OnDestroying() {
    // With the timer gone, no Tick reaches a window that is being destroyed. The worker itself is
    // ended by the destructor.
    timer_.reset();
}

void VerifyDialog::Tick() {
    // After the result is on screen, or when no worker was started, ticks do nothing.
    if (shown_ || !worker_) return;
    if (!worker_->Finished()) {
        ShowProgress();
        return;
    }
    worker_->Join();
    ShowResult();
}

void VerifyDialog::ShowProgress() {
    const engine::VerifyProgress::Snapshot now = progress_.Read();
    const int percent =
        now.bytesTotal ? static_cast<int>(std::min<uint64_t>(100, now.bytesDone * 100 / now.bytesTotal)) : 0;
    Find(L"view_progress")
        .SetText(config::FormatPackageString(kProgressLine, {NumberText(now.filesDone), NumberText(now.filesTotal),
                                                             ByteSizeText(now.bytesDone),
                                                             ByteSizeText(now.bytesTotal)}));
    Find(L"view_percent").SetText(std::to_wstring(percent) + L"%");
    Find(L"hscrl_Progress").SetProgress(percent);
    Find(L"view_progressdetail").SetText(now.currentFile);
}

void VerifyDialog::ShowResult() {
    // shown_ is set first, so a Stop or Tick arriving later leaves the result alone.
    shown_ = true;
    timer_.reset();
    for (const wchar_t* name : kProgressControls) Find(name).Show(false);
    const bool good = result_.outcome == engine::VerifyOutcome::Good;
    Find(L"cata_information").Show(good);
    Find(L"cata_warning").Show(!good);
    Find(L"view_result").SetText(ResultText(result_));
    Find(L"view_result").Show(true);
    ShowProblems();
    // Without findings there is no list to show, so the window shrinks to the short height scaled
    // to the display, keeping its width and place.
    if (result_.findings.empty()) {
        RECT frame{};
        GetWindowRect(hwnd(), &frame);
        SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, Scaled(kShortHeight),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The focus is read before the stop button is hidden, because hiding it takes the focus away.
    // OK gets the focus when stop had it or when nothing has it.
    const bool stopHadFocus = GetFocus() == Find(L"butn_stop").Window();
    Find(L"butn_stop").Show(false);
    Find(L"butn_ok").Show(true);
    if (stopHadFocus || !GetFocus()) SetFocus(Find(L"butn_ok").Window());
}

void VerifyDialog::ShowProblems() {
    const skin::Control list = Find(L"listview_problems");
    const HWND rows = list.Window();
    // The list stays hidden when there is nothing to list or when the layout has no list control.
    if (!rows || result_.findings.empty()) return;
    SendMessageW(rows, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP,
                 LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    for (int n = 0; n < static_cast<int>(std::size(kColumns)); ++n) {
        const std::wstring header = Text(kColumns[n].text);
        LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM};
        column.cx = Scaled(kColumns[n].width);
        column.pszText = const_cast<wchar_t*>(header.c_str());
        column.iSubItem = n;
        SendMessageW(rows, LVM_INSERTCOLUMNW, n, reinterpret_cast<LPARAM>(&column));
    }
    for (const engine::VerifyFinding& finding : result_.findings)
        AddRow(rows, finding.path, ProblemText(finding.problem));
    // The last column is sized to fill the rest of the list, its header included.
    SendMessageW(rows, LVM_SETCOLUMNWIDTH, std::size(kColumns) - 1, LVSCW_AUTOSIZE_USEHEADER);
    list.Show(true);
}

void VerifyDialog::Stop() {
    // After the result, or without a worker, a stop does nothing. Otherwise the worker is told to
    // stop, and the result arrives through the next ticks.
    if (!worker_ || shown_) return;
    progress_.RequestStop();
    const skin::Control stop = Find(L"butn_stop");
    stop.SetText(Text(kStopping));
    stop.Enable(false);
    // The focus moves on with the button that had it, so the keyboard is not lost.
    if (!GetFocus() || GetFocus() == stop.Window()) SetFocus(hwnd());
}

void VerifyDialog::EndCheck() {
    // Called from the destructor, so a dialog closed mid-check waits here for the worker.
    if (!worker_) return;
    progress_.RequestStop();
    worker_->Join();
}

void VerifyBackupSet(HWND owner, const std::wstring& setName, const std::wstring& setFolder) {
    VerifyDialog dialog(setName, setFolder);
    // The modal loop runs only when creation succeeded.
    if (dialog.Create(owner)) dialog.RunModal();
}

}  // namespace ui
