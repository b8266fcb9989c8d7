/*
 * Runs the quick and personal backup pages. Once the page is shown, it searches the selection
 * through the shared scan job and refreshes the found counts every 100 ms while the search runs.
 * When the search ends it lists one line per selected category and the totals, and hands the
 * scan's result to the run. Rescan returns only after StartAndWait does, so scanning_ guards every
 * way in against a second search or a run. A request that arrives during a search is kept in
 * rescanWhenDone_ and scheduled when that search ends. The title follows the page number; the
 * category set, category file and catalogue code follow the scan job's mode.
 */
#include "ui/backup/burn_page.h"

#include <utility>

#include "config/package_strings.h"
#include "platform/text.h"
#include "selection/category_file.h"
#include "ui/main_frame.h"

namespace ui {
namespace {

// Package string numbers of the page's titles and search texts, loaded through Text.
enum Text : int {
    kQuickTitle = 504,
    kPersonalTitle = 506,
    kFoundHead = 1300,
    kSearchingHead = 1301,
    kFoundSoFar = 1302,
    kSearchStopped = 1303,
};
// Period of the count timer that refreshes the folder, file and byte counts during a search.
constexpr UINT kCountIntervalMs = 100;
// The category line of the summary: name, files, size.
constexpr wchar_t kCategoryLine[] = L"%s : %d (%s)";

std::wstring Text(int number) {
    return config::LoadPackageString(number);
}

}  // namespace

BackupBurnPage::BackupBurnPage(MainFrame& frame, int pageNumber, BackupPageSources sources)
    : BackupRunPage(frame), pageNumber_(pageNumber), sources_(std::move(sources)) {}

bool BackupBurnPage::OnCreated() {
    // Page kPersonalBurnPage gets the personal title; any other page number gets the quick one.
    SetTitle(Text(pageNumber_ == kPersonalBurnPage ? kPersonalTitle : kQuickTitle));
    BindRunControls();
    EventBindings& b = bindings();
    b.On(Find(L"butn_rescan"), tesk_event::kClick, [this] { Rescan(); });
    // Stopping asks the scan job to end, so Rescan gets back a false scanComplete_ and shows the
    // stopped status.
    b.On(Find(L"butn_stopscan"), tesk_event::kClick, [this] {
        if (sources_.scanJob) sources_.scanJob->RequestStop();
    });
    b.On(Find(L"butn_details"), tesk_event::kClick, [this] { ShowDetails(); });
    return true;
}

void BackupBurnPage::OnShow() {
    ShowRunDefaults();
    // A run or a search under way keeps its display, and Rescan would refuse in either case.
    if (running() || scanning_) return;
    // The search starts once the page is on screen, from the frame's loop.
    ScheduleRescan();
}

void BackupBurnPage::OnSettingsChanged() {
    // A hidden page does nothing here, because OnShow schedules a search when the page appears.
    if (running() || !Root().IsVisible()) return;
    if (scanning_) {
        // Rescan refuses while a search runs, so the request is kept and Rescan schedules it as
        // its last step.
        rescanWhenDone_ = true;
    } else {
        ScheduleRescan();
    }
}

void BackupBurnPage::ScheduleRescan() {
    // A one-millisecond timer on the page window puts the search off until the message loop runs.
    // The callback resets the timer first, so it fires once. Assigning a new timer drops any
    // pending one, so repeated requests give a single search.
    startTimer_ = std::make_unique<platform::WindowTimer>(Root().Window(), 1, [this] {
        startTimer_.reset();
        Rescan();
    });
}

void BackupBurnPage::Hide() {
    // Leaving the page ends its search.
    startTimer_.reset();
    // Dropping the pending request means the stopped search, once it returns, schedules nothing
    // more.
    rescanWhenDone_ = false;
    if (scanning_ && sources_.scanJob) sources_.scanJob->RequestStop();
    BackupRunPage::Hide();
}

const selection::CategorySet* BackupBurnPage::CurrentSet() const {
    if (!sources_.scanJob) return nullptr;
    // Null without a scan job. Otherwise ShowSummary walks the returned set by the same index as
    // the scan's statistics.
    return selection::IsPersonalMode(sources_.scanJob->mode()) ? sources_.personalSet : sources_.quickSet;
}

void BackupBurnPage::Rescan() {
    // One search at a time, never during a run, and only when a scan job was supplied.
    if (scanning_ || running() || !sources_.scanJob) return;
    EnterScanning(true);
    countTimer_ = std::make_unique<platform::WindowTimer>(Root().Window(), kCountIntervalMs,
                                                          [this] { ShowLiveCounts(); });
    // The return value is kept as scanComplete_; false leads to the stopped status below.
    scanComplete_ = sources_.scanJob->StartAndWait();
    // The count timer is dropped before the summary replaces the live counts, so no later tick
    // overwrites it.
    countTimer_.reset();
    EnterScanning(false);
    ShowSummary();
    if (!scanComplete_) SetStatus(Text(kSearchStopped));
    // std::exchange reads and clears the flag in one step, so one pending request gives exactly
    // one new search.
    if (std::exchange(rescanWhenDone_, false)) ScheduleRescan();
}

void BackupBurnPage::EnterScanning(bool scanning) {
    scanning_ = scanning;
    Find(L"butn_rescan").Show(!scanning);
    Find(L"butn_stopscan").Show(scanning);
    Find(L"butn_details").Enable(!scanning);
    // Details and Back Up Now stay disabled until the search ends, so neither uses a result that
    // is still being filled.
    Find(L"butn_backup").Enable(!scanning);
    Find(L"view_searchhead").SetText(Text(scanning ? kSearchingHead : kFoundHead));
    if (scanning) {
        // Starting a search clears the last summary, then shows the counters as they stand.
        Find(L"listbox_categories").ClearItems();
        Find(L"view_filenum").SetText({});
        Find(L"view_filesize").SetText({});
        Find(L"viewfolder").SetText({});
        ShowLiveCounts();
    }
    Root().Relayout();
}

void BackupBurnPage::ShowLiveCounts() {
    const selection::ScanCounters& counters = sources_.scanJob->counters();
    Find(L"view_221").SetText(platform::FillFormat(
        Text(kFoundSoFar), {std::to_wstring(counters.files()), platform::ByteSizeText(counters.bytes())}));
    Find(L"viewfolder").SetText(counters.folder());
}

void BackupBurnPage::ShowSummary() {
    const selection::ScanResult& result = sources_.scanJob->result();
    const selection::ScanStatistics& statistics = result.statistics;
    skin::Control list = Find(L"listbox_categories");
    list.ClearItems();
    if (const selection::CategorySet* set = CurrentSet()) {
        // Categories and statistics are matched by index, and the loop stops at the shorter list.
        // Unticked categories are skipped: three categories with the second unticked give two
        // lines.
        for (size_t i = 0; i < set->categories.size() && i < statistics.categories.size(); ++i) {
            const selection::TypeNode& category = set->categories[i].category;
            if (!category.selected) continue;
            list.AddItem(platform::FillFormat(kCategoryLine,
                                              {category.text, std::to_wstring(statistics.categories[i].files),
                                               platform::ByteSizeText(statistics.categories[i].bytes)}));
        }
    }
    // The totals cover the whole result and fill the found line and both count views. The folder
    // line is cleared because no folder is being searched.
    const size_t files = result.FileCount();
    const uint64_t bytes = result.ByteCount();
    Find(L"view_221").SetText(
        platform::FillFormat(Text(kFoundSoFar), {std::to_wstring(files), platform::ByteSizeText(bytes)}));
    Find(L"viewfolder").SetText({});
    Find(L"view_filenum").SetText(platform::FillFormat(Text(run_text::kFileCount), {std::to_wstring(files)}));
    Find(L"view_filesize").SetText(platform::FillFormat(Text(run_text::kByteCount), {platform::ByteSizeText(bytes)}));
}

void BackupBurnPage::ShowDetails() {
    // The file list is always written from the last completed or stopped result.
    if (scanning_ || !sources_.scanJob) return;
    (void)selection::WriteFileList(sources_.scanJob->result(), config::LoadPackageString, true);
}

const selection::ScanResult* BackupBurnPage::PrepareFiles() {
    // No run while searching or without a scan job; otherwise the last result is used as it
    // stands, without a new search.
    if (scanning_ || !sources_.scanJob) return nullptr;
    return &sources_.scanJob->result();
}

void BackupBurnPage::CompleteRequest(engine::BackupRequest& request) const {
    // Without a scan job this is false, so the quick category file and code 0 are used.
    const bool personal = sources_.scanJob && selection::IsPersonalMode(sources_.scanJob->mode());
    request.categorySource =
        selection::ResolveCategoryFile(personal ? selection::SetIndex::Personal : selection::SetIndex::Quick);
    request.backupProject = personal ? 1 : 0;
}

bool BackupBurnPage::FullBackup() const {
    // Without a scan job the page reports a full backup.
    return !sources_.scanJob || sources_.scanJob->fullBackup();
}

void BackupBurnPage::SetFullBackup(bool full) {
    // Setting the flag it already has starts no search.
    if (!sources_.scanJob || sources_.scanJob->fullBackup() == full) return;
    // Incremental lists only the files changed since: search again.
    sources_.scanJob->SetFullBackup(full);
    Rescan();
}

void BackupBurnPage::EnablePageControls(bool enable) {
    // Only the page's search controls follow the running state here.
    for (const wchar_t* name : {L"butn_rescan", L"butn_details", L"listbox_categories"}) Find(name).Enable(enable);
}

PageFactory BackupBurnPageFactory(BackupPageSources sources) {
    // Each page built gets its own copy of the sources; a layout that fails to load gives null
    // instead of a page.
    return [sources](MainFrame& frame, int pageNumber, skin::Control layer) -> std::unique_ptr<Page> {
        auto page = std::make_unique<BackupBurnPage>(frame, pageNumber, sources);
        if (!page->Load(kBackupBurnLayout, layer)) return nullptr;
        return page;
    };
}

}  // namespace ui
