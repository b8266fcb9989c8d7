/*
 * Runs folder listing and selection counting on worker threads and reports back to a window by
 * posted messages. FolderLister starts one thread per request; it lists a folder's children
 * through the injected lister or ListChildren, appends them to a locked ready queue and posts the
 * window's message, after which the window's thread calls TakeReady. SelectionCounter keeps Count
 * records, each with its own copy of selection, filters and options and a thread running
 * CollectSelection. Totals reads only the newest record; older ones are told to stop and are
 * dropped once their threads finish.
 */
#include "selection/tree_jobs.h"

#include <mutex>

namespace selection {
namespace {

// A change notice goes out once more than 1 MiB has been counted since the last one or 100 ms have
// passed, whichever comes first.
constexpr uint64_t kNoticeBytes = 0x100000;
constexpr ULONGLONG kNoticeMs = 100;
// The count keeps no file list: lists the walk has finished are dropped
// once there are this many.
constexpr size_t kKeptFolders = 64;

}  // namespace

FolderLister::FolderLister(HWND window, UINT message, Lister lister)
    : window_(window), message_(message), lister_(std::move(lister)) {}

FolderLister::~FolderLister() {
    // Clearing in the destructor body joins the threads while lock_, ready_ and the window handle
    // they use still exist.
    threads_.clear();  // each waits for its thread
}

void FolderLister::PruneFinished() {
    // Drops finished threads before each new request so the list does not keep growing.
    std::erase_if(threads_, [](const std::unique_ptr<platform::WorkerThread>& thread) { return thread->Finished(); });
}

void FolderLister::Request(const std::wstring& folder, bool filterHiddenFiles) {
    PruneFinished();
    // Captures folder by value, since the thread may run after the caller's string is gone.
    auto thread = std::make_unique<platform::WorkerThread>([this, folder, filterHiddenFiles] {
        FolderChildren children =
            lister_ ? ChildrenFromListing(folder, lister_(folder, filterHiddenFiles), filterHiddenFiles)
                    : ListChildren(folder, filterHiddenFiles);
        {
            std::lock_guard<platform::SlimLock> guard(lock_);
            ready_.push_back(std::move(children));
        }
        // Posted after the lock is released; the window's handler is expected to collect the
        // results with TakeReady.
        PostMessageW(window_, message_, 0, 0);
    });
    // If the thread cannot start it is discarded and no message is posted for that folder.
    if (thread->Start()) threads_.push_back(std::move(thread));
}

std::vector<FolderChildren> FolderLister::TakeReady() {
    std::lock_guard<platform::SlimLock> guard(lock_);
    return std::exchange(ready_, {});
}

struct SelectionCounter::Count {
    ContentTree selection;
    FilterSet filters;
    CollectOptions options;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> files{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<bool> finished{false};
    std::unique_ptr<platform::WorkerThread> thread;
};

SelectionCounter::SelectionCounter(HWND window) : window_(window) {}

SelectionCounter::~SelectionCounter() {
    // Every count is told to stop before any is joined, so destruction waits only until each one
    // notices the flag.
    for (const std::unique_ptr<Count>& count : counts_) count->stop = true;
    counts_.clear();  // each waits for its thread
}

void SelectionCounter::Start(ContentTree selection, const FilterSet& filters, const CollectOptions& options) {
    Stop();
    // A stopped count whose thread still runs is kept, because that thread uses the record until
    // it ends.
    std::erase_if(counts_, [](const std::unique_ptr<Count>& count) { return count->thread->Finished(); });
    auto count = std::make_unique<Count>();
    count->selection = std::move(selection);
    count->filters = filters;
    count->options = options;
    count->options.stop = &count->stop;
    Count& started = *count;
    // The record is heap-allocated and owned through unique_ptr, so the reference the thread holds
    // survives counts_ growing.
    count->thread = std::make_unique<platform::WorkerThread>([this, &started] { Run(started); });
    counts_.push_back(std::move(count));
    // When the thread cannot start, a finish message is still posted so the window stops waiting;
    // Totals then shows zero and unfinished.
    if (!started.thread->Start()) PostMessageW(window_, kCountFinishedMessage, 0, 0);
}

void SelectionCounter::Stop() {
    if (!counts_.empty()) counts_.back()->stop = true;
}

SelectionTotals SelectionCounter::Totals() const {
    // With no count started, totals are zero and read as finished.
    if (counts_.empty()) return {0, 0, true};
    const Count& count = *counts_.back();
    return {count.files.load(), count.bytes.load(), count.finished.load()};
}

void SelectionCounter::Run(Count& count) {
    ScanResult result;
    uint64_t noticedBytes = 0;
    ULONGLONG noticedAt = GetTickCount64();
    const auto publish = [&] {
        count.files = result.statistics.filterFiles;
        count.bytes = result.statistics.filterBytes;
    };
    PostMessageW(window_, kCountChangedMessage, 0, 0);
    CollectOptions options = count.options;
    options.progress = [&](const std::wstring&) {
        publish();
        // Only the statistics matter here, so folder lists are thrown away once 64 have gathered.
        if (result.folders.size() >= kKeptFolders) result.folders.clear();
        const ULONGLONG now = GetTickCount64();
        if (result.statistics.filterBytes - noticedBytes > kNoticeBytes || now - noticedAt >= kNoticeMs) {
            noticedBytes = result.statistics.filterBytes;
            noticedAt = now;
            PostMessageW(window_, kCountChangedMessage, 0, 0);
        }
    };
    CollectSelection(count.selection, count.filters, options, result);
    publish();
    // A stopped count keeps its partial totals but reads as unfinished.
    count.finished = !count.stop.load();
    PostMessageW(window_, kCountChangedMessage, 0, 0);
    PostMessageW(window_, kCountFinishedMessage, 0, 0);
}

}  // namespace selection
