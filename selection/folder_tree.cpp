/*
 * Keeps the tick model of the folder tree. Drive roots gain children as listings are hung in. Fill
 * pushes ticks down a subtree, and SettleFrom and Derive pull them up the parent chain.
 * ApplyListing reuses the nodes it already held, matched by upper-case name and kind, so their
 * ticks survive a refresh. Content turns the ticks into a ContentTree, where a whole folder stands
 * alone and a partial one lists its ticked files and sub-folders. LoadContent walks such a tree
 * back onto the nodes.
 */
#include "selection/folder_tree.h"

#include <shlwapi.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/path.h"
#include "platform/text.h"

namespace selection {
namespace {

constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsDriveRoot(std::wstring_view path) {
    return (path.size() == 2 || (path.size() == 3 && path[2] == L'\\')) && path[1] == L':';
}

std::wstring NameOf(const std::wstring& path) {
    return IsDriveRoot(path) ? path.substr(0, 2) : platform::FileNameOf(path);
}

void SortByName(std::vector<std::unique_ptr<TreeNode>>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) {
        // StrCmpLogicalW compares digit runs as numbers and ignores case, so "file2" sorts before
        // "file10".
        return StrCmpLogicalW(a->name.c_str(), b->name.c_str()) < 0;
    });
}

std::wstring KeyOf(const TreeNode& node) {
    // The kind suffix keeps a file and a folder of the same name apart. The upper case lets a
    // child whose name changed only in case still match.
    return platform::ToUpper(node.name) + (node.isFile ? L"|F" : L"|D");
}

std::unique_ptr<TreeNode> MakeNode(std::wstring path, bool isFile) {
    auto node = std::make_unique<TreeNode>();
    node->name = NameOf(path);
    node->path = std::move(path);
    node->isFile = isFile;
    return node;
}

void Fill(TreeNode& node, Tick tick) {
    node.tick = tick;
    for (const std::unique_ptr<TreeNode>& child : node.children) Fill(*child, tick);
}

// A folder's tick from its children. Only a listed folder can be whole by its
// children: one not listed may hold more than the tree knows of.
Tick Derive(const TreeNode& folder) {
    bool any = false;
    bool all = true;
    for (const std::unique_ptr<TreeNode>& child : folder.children) {
        any = any || child->tick != Tick::None;
        all = all && child->tick == Tick::Whole;
    }
    // A folder without children, or with none of them ticked, derives None.
    if (!any) return Tick::None;
    // Example: a NotListed folder whose children are all Whole gives Partial.
    return all && folder.state == FolderState::Listed ? Tick::Whole : Tick::Partial;
}

void SettleFrom(TreeNode* folder) {
    for (; folder; folder = folder->parent) folder->tick = Derive(*folder);
}

TreeNode* ChildNamed(const TreeNode& folder, std::wstring_view name, bool isFile) {
    for (const std::unique_ptr<TreeNode>& child : folder.children)
        if (child->isFile == isFile && platform::EqualsNoCase(child->name, name)) return child.get();
    return nullptr;
}

// The child a saved selection names: the one the tree holds, or a new one
// while the folder is not listed (a listed folder shows what the disk holds).
TreeNode* ChildFor(TreeNode& folder, const std::wstring& name, bool isFile) {
    if (TreeNode* child = ChildNamed(folder, name, isFile)) return child;
    // A listed folder gets no invented child, so a saved name that is missing from the disk is
    // dropped.
    if (folder.state == FolderState::Listed) return nullptr;
    std::unique_ptr<TreeNode> child = MakeNode(platform::WithTrailingBackslash(folder.path) + name, isFile);
    child->parent = &folder;
    folder.children.push_back(std::move(child));
    return folder.children.back().get();
}

void ApplyContent(TreeNode& node, const ContentFolder& folder) {
    // A whole folder needs no named children: the whole subtree the tree holds is filled.
    if (folder.state == ContentState::Whole) return Fill(node, Tick::Whole);
    node.tick = Tick::Partial;
    for (const ContentFolder& sub : folder.folders) {
        if (TreeNode* child = ChildFor(node, NameOf(platform::WithoutTrailingBackslash(sub.path)), false))
            ApplyContent(*child, sub);
    }
    for (const std::wstring& name : folder.files) {
        if (TreeNode* child = ChildFor(node, name, true)) child->tick = Tick::Whole;
    }
    // This replaces the interim Partial. When no named child could be found, the folder ends up
    // None.
    node.tick = Derive(node);
}

std::optional<ContentFolder> ContentOf(const TreeNode& node) {
    // Files are given only through their folder's `files` list, never on their own.
    if (node.isFile || node.tick == Tick::None) return std::nullopt;
    ContentFolder folder{node.path, node.tick == Tick::Whole ? ContentState::Whole : ContentState::Partial, {}, {}};
    if (folder.state == ContentState::Whole) return folder;
    for (const std::unique_ptr<TreeNode>& child : node.children) {
        if (child->isFile) {
            if (child->tick == Tick::Whole) folder.files.push_back(child->name);
        } else if (std::optional<ContentFolder> sub = ContentOf(*child)) {
            folder.folders.push_back(std::move(*sub));
        }
    }
    // A partly ticked folder whose ticks yield nothing below it is left out.
    if (folder.folders.empty() && folder.files.empty()) return std::nullopt;
    return folder;
}

}  // namespace

FolderChildren ChildrenFromListing(const std::wstring& folder, const FolderListing& listing, bool filterHiddenFiles) {
    FolderChildren children{folder, {}, listing.error};
    if (listing.error) return children;
    std::vector<std::unique_ptr<TreeNode>> files;
    for (const ListedEntry& entry : listing.entries) {
        if (entry.TooLong()) continue;
        if (entry.kind == EntryKind::File) {
            files.push_back(MakeNode(entry.path, true));
            files.back()->size = entry.size;
            continue;
        }
        if (IsLinkFolder(entry.attributes, entry.reparseTag)) continue;
        if (filterHiddenFiles && (entry.attributes & kHiddenSystem) == kHiddenSystem) continue;
        children.nodes.push_back(MakeNode(platform::WithoutTrailingBackslash(entry.path), false));
    }
    SortByName(children.nodes);
    SortByName(files);
    children.nodes.reserve(children.nodes.size() + files.size());
    // Files go after all folders, matching the order TreeNode children keep.
    std::move(files.begin(), files.end(), std::back_inserter(children.nodes));
    return children;
}

FolderChildren ListChildren(const std::wstring& folder, bool filterHiddenFiles) {
    return ChildrenFromListing(folder, ListFolder(folder, filterHiddenFiles), filterHiddenFiles);
}

void FolderTree::SetRoots(const std::vector<std::wstring>& roots) {
    // Every held node and tick is dropped. Each root keeps a trailing backslash in its path.
    roots_.clear();
    for (const std::wstring& root : roots) roots_.push_back(MakeNode(platform::WithTrailingBackslash(root), false));
}

TreeNode* FolderTree::Find(std::wstring_view path) const {
    // The path is normalised to the form node paths take: "E:\" for a root, and no trailing
    // backslash otherwise.
    const std::wstring wanted = IsDriveRoot(path) ? platform::WithTrailingBackslash(path)
                                                  : platform::WithoutTrailingBackslash(path);
    for (const std::unique_ptr<TreeNode>& root : roots_) {
        if (!platform::StartsWithNoCase(platform::WithTrailingBackslash(wanted), root->path)) continue;
        TreeNode* node = root.get();
        // Example "E:\a\b.txt": root "E:\" leaves "a\b.txt", and "a" is found as a folder. Then
        // "b.txt", the last part, is tried as a folder and then as a file. For the root itself the
        // rest is empty, so the root is returned.
        std::wstring_view rest = std::wstring_view(wanted).substr(std::min(wanted.size(), root->path.size()));
        while (node && !rest.empty()) {
            const size_t slash = rest.find(L'\\');
            const std::wstring_view name = rest.substr(0, slash);
            TreeNode* next = ChildNamed(*node, name, false);
            node = next ? next : (slash == std::wstring_view::npos ? ChildNamed(*node, name, true) : nullptr);
            rest = slash == std::wstring_view::npos ? std::wstring_view() : rest.substr(slash + 1);
        }
        // A missing part under this root moves the search on to the next root.
        if (node) return node;
    }
    return nullptr;
}

void FolderTree::ApplyListing(TreeNode& folder, FolderChildren listing) {
    if (listing.error) {
        folder.state = FolderState::Unreadable;
        folder.error = listing.error;
        return;
    }
    std::unordered_map<std::wstring, std::unique_ptr<TreeNode>> known;
    // The held children move into a map by key. A node still on disk is then reused with its tick,
    // state and subtree.
    for (std::unique_ptr<TreeNode>& child : folder.children) known.emplace(KeyOf(*child), std::move(child));
    folder.children.clear();
    folder.children.reserve(listing.nodes.size());
    // A partly ticked or unticked folder gives its new children None.
    const Tick inherited = folder.tick == Tick::Whole ? Tick::Whole : Tick::None;
    for (std::unique_ptr<TreeNode>& node : listing.nodes) {
        if (!known.empty()) {
            if (auto found = known.find(KeyOf(*node)); found != known.end()) {
                // Only the size is refreshed; the listing's fresh node is dropped in favour of the
                // held one.
                found->second->size = node->size;
                node = std::move(found->second);
                known.erase(found);
                folder.children.push_back(std::move(node));
                continue;
            }
        }
        node->tick = inherited;
        node->parent = &folder;
        folder.children.push_back(std::move(node));
    }
    // Held children that were not in the listing are still in `known` and are destroyed with it.
    folder.state = FolderState::Listed;
    folder.error = 0;
    // Children a saved selection named may be gone: the folder follows what is left.
    if (folder.tick == Tick::Partial) SettleFrom(&folder);
}

void FolderTree::SetTick(TreeNode& node, bool ticked) {
    Fill(node, ticked ? Tick::Whole : Tick::None);
    SettleFrom(node.parent);
}

bool FolderTree::HasSelection() const {
    // Ticks settle upward, so any tick deep in the tree leaves its root other than None.
    return std::any_of(roots_.begin(), roots_.end(),
                       [](const std::unique_ptr<TreeNode>& root) { return root->tick != Tick::None; });
}

ContentTree FolderTree::Content() const {
    ContentTree content;
    for (const std::unique_ptr<TreeNode>& root : roots_)
        if (std::optional<ContentFolder> folder = ContentOf(*root)) content.push_back(std::move(*folder));
    return content;
}

void FolderTree::LoadContent(const ContentTree& content) {
    for (const std::unique_ptr<TreeNode>& root : roots_) Fill(*root, Tick::None);
    for (const ContentFolder& folder : content) {
        TreeNode* node = Find(folder.path);
        if (!node && IsDriveRoot(folder.path)) {
            // A drive that is not there now keeps its part of the selection.
            roots_.push_back(MakeNode(platform::WithTrailingBackslash(folder.path), false));
            node = roots_.back().get();
        }
        // Find only walks held nodes, so a non-root folder whose path the tree does not hold is
        // skipped.
        if (!node) continue;
        ApplyContent(*node, folder);
        SettleFrom(node->parent);
    }
}

}  // namespace selection
