#pragma once
// The folder tree's background work: listing folders as they are expanded,
// and counting the ticked selection while the user goes on ticking. Both run
// on worker threads of their own and tell a window of the user-interface
// thread by posted messages; the window then takes the results from here.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/slim_lock.h"
#include "platform/worker_thread.h"
#include "selection/filters.h"
#include "selection/folder_tree.h"
#include "selection/tree_selection.h"

namespace selection {

inline constexpr UINT kCountChangedMessage = WM_APP + 6;   // wParam 0, lParam 0: the counted total changed
inline constexpr UINT kCountFinishedMessage = WM_APP + 7;  // wParam 0, lParam 0: counting finished

// Lists folders on worker threads, one per request.
class FolderLister {
public:
    // How a folder is listed; empty means the scanner's ListFolder. Tests
    // stand in here for what Wine cannot make (junctions).
    using Lister = std::function<FolderListing(const std::wstring& folder, bool filterHiddenFiles)>;

    // `message` (wParam 0, lParam 0) is posted to `window` whenever a listing is ready.
    FolderLister(HWND window, UINT message, Lister lister = {});
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;
    // Waits for the listings under way.
    ~FolderLister();

    // Lists `folder` in the background.
    void Request(const std::wstring& folder, bool filterHiddenFiles);
    // The listings ready since the last call, in the order they finished.
    [[nodiscard]] std::vector<FolderChildren> TakeReady();

private:
    void PruneFinished();

    HWND window_;
    UINT message_;
    Lister lister_;
    platform::SlimLock lock_;
    std::vector<FolderChildren> ready_;
    std::vector<std::unique_ptr<platform::WorkerThread>> threads_;
};

struct SelectionTotals {
    uint64_t files = 0;
    uint64_t bytes = 0;
    bool finished = false;  // the count ran to its end
};

// Counts what `CollectSelection` would take from a selection, on a worker
// thread: the same walk, so the count matches the run. Posts
// kCountChangedMessage at the start, whenever the total has grown by more
// than 1 MiB or 100 ms have passed, and at the end, then kCountFinishedMessage.
class SelectionCounter {
public:
    explicit SelectionCounter(HWND window);
    SelectionCounter(const SelectionCounter&) = delete;
    SelectionCounter& operator=(const SelectionCounter&) = delete;
    // Stops every count and waits for it.
    ~SelectionCounter();

    // Stops the count under way (it ends on its own thread; its totals are no
    // longer shown) and counts `selection` afresh.
    void Start(ContentTree selection, const FilterSet& filters, const CollectOptions& options);
    // Ends the count under way; its totals stay as far as they got.
    void Stop();
    // The totals of the latest count (read on the window's thread).
    [[nodiscard]] SelectionTotals Totals() const;

private:
    struct Count;
    void Run(Count& count);

    HWND window_;
    std::vector<std::unique_ptr<Count>> counts_;  // the latest last
};

}  // namespace selection
