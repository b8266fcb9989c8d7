#pragma once
// The folder tree of the advanced backup as a model: the source drives, their
// folders listed on demand, each folder's files under it, and a tick on every
// node (none, whole or partly). The tree control of the page only shows this
// model; tests drive it directly.
//
// Threads: a FolderTree belongs to the user-interface thread. Listing a folder
// (`ListChildren`, `FolderLister`) and counting (`SelectionCounter`) run on
// workers and meet the model only through values: a listing is hung in with
// `ApplyListing`, and the selection leaves as a `ContentTree` (`Content`).
//
// The selection goes to a run in two steps, so that the run's worker never
// touches the model:
//     on the user-interface thread:  ContentTree content = tree.Content();
//     on the run's worker thread:    CollectSelection(content, filters, options, scanResult);
// (`CollectSelection` in tree_selection.h; a tree project saves the same
// `content` as its "Content" element.)
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "selection/scanner.h"
#include "selection/tree_selection.h"

namespace selection {

// A node's tick, numbered like the "State" of the project file: nothing of
// it is selected; it and everything below it; some of what is below it.
enum class Tick : int32_t { None = 1, Whole = 2, Partial = 3 };

enum class FolderState {
    NotListed,   // its children are not known yet (or only those a saved selection named)
    Listed,      // its sub-folders and files are the tree's children
    Unreadable,  // listing failed; `error` says why
};

struct TreeNode {
    std::wstring path;  // "E:\" for a drive root, "E:\a\b" for a folder, "E:\a\b\c.txt" for a file
    std::wstring name;  // the last part of the path; "E:" for a drive root
    bool isFile = false;
    Tick tick = Tick::None;
    uint64_t size = 0;  // files: from the listing
    FolderState state = FolderState::NotListed;
    DWORD error = 0;
    TreeNode* parent = nullptr;
    // Sub-folders, then files, each in name order.
    std::vector<std::unique_ptr<TreeNode>> children;
};

// What a folder holds, ready to be hung into the tree; built on a worker.
struct FolderChildren {
    std::wstring folder;  // as requested
    std::vector<std::unique_ptr<TreeNode>> nodes;
    DWORD error = 0;  // non-zero: the folder could not be read
};
// The children of `folder` from its listing: junctions and directory links
// are left out (the tree never enters them), and so are folders that are
// hidden and system while the hidden-file filter is on (the listing has
// already left out such files) and entries whose path is too long to save.
[[nodiscard]] FolderChildren ChildrenFromListing(const std::wstring& folder, const FolderListing& listing,
                                                 bool filterHiddenFiles);
// Lists `folder` with the scanner's own listing; any thread.
[[nodiscard]] FolderChildren ListChildren(const std::wstring& folder, bool filterHiddenFiles);

class FolderTree {
public:
    explicit FolderTree(bool filterHiddenFiles = false) : filterHiddenFiles_(filterHiddenFiles) {}
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // Hidden system folders and files are left out of listings while it is on.
    [[nodiscard]] bool filterHiddenFiles() const { return filterHiddenFiles_; }
    void SetFilterHiddenFiles(bool filter) { filterHiddenFiles_ = filter; }

    // The top level: drive roots ("E:\"), unticked and not listed.
    void SetRoots(const std::vector<std::wstring>& roots);
    [[nodiscard]] const std::vector<std::unique_ptr<TreeNode>>& roots() const { return roots_; }
    // The node of `path` among the nodes the tree holds; null when it holds none.
    [[nodiscard]] TreeNode* Find(std::wstring_view path) const;

    // Hangs a folder's listing in. Children the tree already held keep their
    // ticks (and what is below them); new ones take the folder's tick when it
    // is wholly ticked and none otherwise; children gone from the disk go.
    // An unreadable folder keeps what it held and says so.
    void ApplyListing(TreeNode& folder, FolderChildren listing);

    // Ticks or unticks a node with everything below it; its parents follow
    // (whole when all their children are, none when none are, else partly).
    void SetTick(TreeNode& node, bool ticked);
    // A click on a tick: a wholly ticked node is unticked, any other ticked wholly.
    void Toggle(TreeNode& node) { SetTick(node, node.tick != Tick::Whole); }
    [[nodiscard]] bool HasSelection() const;

    // The selection as the "Content" tree of a tree project, which is also
    // what `CollectSelection` walks.
    [[nodiscard]] ContentTree Content() const;
    // Ticks as a saved selection gives them: everything else unticked.
    // Folders the tree has not listed yet are added as the selection names
    // them; their listing later keeps these ticks.
    void LoadContent(const ContentTree& content);

private:
    bool filterHiddenFiles_;
    std::vector<std::unique_ptr<TreeNode>> roots_;
};

}  // namespace selection
