#pragma once
// A folder-tree selection as data, and the walk that turns it into the files
// a run saves. The advanced backup page, its schedule variant and the
// schedule library all go through here: the page hands its ticks over as a
// `ContentTree` (the same tree a tree project stores as its "Content"), and
// `CollectSelection` walks it, so the count on the page, the run started
// from it and a scheduled run of the saved project take the same files.
#include <atomic>
#include <string>
#include <vector>

#include "selection/filters.h"
#include "selection/scan_result.h"
#include "selection/scanner.h"

namespace selection {

enum class ContentState { Whole = 2, Partial = 3 };

struct ContentFolder {
    // Full path; a drive root ends in a backslash ("C:\").
    std::wstring path;
    ContentState state = ContentState::Whole;
    // For a partly selected folder: its selected subfolders (wholly or partly)
    // and the names of its selected files. Empty for a wholly selected one.
    std::vector<ContentFolder> folders;
    std::vector<std::wstring> files;

    bool operator==(const ContentFolder&) const = default;
};

// The top-level folders of the selection (normally the drive roots).
using ContentTree = std::vector<ContentFolder>;

// The selection of one folder as the tree stores it: `folder` under each of
// its parents up to the drive root, those partly selected.
[[nodiscard]] ContentTree ContentTreeFromDriveRoot(ContentFolder folder);

// What the walk needs besides the selection. `progress` is called on the
// walking thread for every file considered, with its folder; `stop` ends the
// walk before the next entry.
struct CollectOptions {
    bool fullBackup = true;
    bool filterHiddenFiles = false;
    ScanProgress progress;
    const std::atomic<bool>* stop = nullptr;
};

// Any thread. Appends the files of `selection` to `result`, folder by folder:
// a wholly selected folder gives every file below it that the filters accept
// (the scanner's own walk in its filter mode: earlier backup sets, links and
// the recycle bin left out, unreadable folders and links kept as skipped
// entries); a partly selected folder gives its selected files that the
// filters accept, then its selected subfolders. A selected file that is gone
// stays in the list, so the run reports it as failed; a selected folder that
// is gone is kept as a skipped entry. Incremental (`fullBackup` false): only
// files whose archive attribute is set; the others go to `unchanged`. The statistics' filter count and
// bytes grow with every file taken, so a caller may read them from
// `progress` while the walk runs.
void CollectSelection(const ContentTree& selection, const FilterSet& filters, const CollectOptions& options,
                      ScanResult& result);

}  // namespace selection
