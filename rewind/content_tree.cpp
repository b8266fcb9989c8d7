/*
 * Builds the tree from the set's files and keeps its ticks. The constructor splits each relative
 * path at backslashes and finds or adds each level through a map keyed by parent and upper-case
 * name. It then sorts every child list and sums sizes, counts and newest times up through the
 * folders. SetChecked pushes a tick down to every descendant and recomputes each ancestor from its
 * children. CheckedFiles, Find and IsTickedAround read those ticks and names back.
 */
#include "rewind/content_tree.h"

#include <algorithm>

#include "platform/text.h"

namespace quickrestore {

ContentTree::ContentTree(const SetContents& contents) {
    NodeIndex nodeIndex;
    for (size_t index = 0; index < contents.files.size(); ++index) {
        const std::wstring& path = contents.files[index].relativePath;
        size_t node = kNoNode;
        size_t start = 0;
        for (;;) {
            const size_t end = path.find(L'\\', start);
            std::wstring name = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            // The first name is the drive letter or the server: "c" becomes "C:", and "srv"
            // becomes "\\srv".
            if (node == kNoNode) name = name.size() == 1 ? platform::ToUpper(name) + L":" : L"\\\\" + name;
            node = ChildNamed(nodeIndex, node, name);
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
        const SetFile& file = contents.files[index];
        // A file's node takes its own size, count and time; folders get theirs later from Total.
        nodes_[node].file = index;
        nodes_[node].bytes = file.size;
        nodes_[node].files = 1;
        nodes_[node].lastWrite = file.lastWrite;
        // fileNodes_ follows set order, so position i holds the node of file i, which NodeOfFile
        // and CheckedFiles rely on.
        fileNodes_.push_back(node);
    }
    SortChildren(roots_);
    for (ContentNode& node : nodes_) SortChildren(node.children);
    for (const size_t root : roots_) Total(root);
}

size_t ContentTree::ChildNamed(NodeIndex& index, size_t parent, const std::wstring& name) {
    // The key uses the upper-case name, so "Data" and "DATA" under one parent share a node that
    // keeps the name first seen; a new node's index is the size of nodes_ before its push.
    const auto [place, added] = index.try_emplace({parent, platform::ToUpper(name)}, nodes_.size());
    if (!added) return place->second;
    nodes_.push_back({name, parent, {}, std::nullopt, 0, 0, {}, true});
    (parent == kNoNode ? roots_ : nodes_[parent].children).push_back(place->second);
    return place->second;
}

void ContentTree::SortChildren(std::vector<size_t>& children) {
    std::sort(children.begin(), children.end(), [this](size_t a, size_t b) {
        const bool aFile = nodes_[a].file.has_value(), bFile = nodes_[b].file.has_value();
        // Folders sort before files, and within each kind names compare in upper case.
        if (aFile != bFile) return bFile;
        return platform::ToUpper(nodes_[a].name) < platform::ToUpper(nodes_[b].name);
    });
}

// Children are totalled before they are added in, and a folder that starts at zero bytes and a
// zero time takes the newest time below it.
void ContentTree::Total(size_t node) {
    ContentNode& folder = nodes_[node];
    if (folder.file) return;
    for (const size_t child : folder.children) {
        Total(child);
        const ContentNode& below = nodes_[child];
        folder.bytes += below.bytes;
        folder.files += below.files;
        if (CompareFileTime(&below.lastWrite, &folder.lastWrite) > 0) folder.lastWrite = below.lastWrite;
    }
}

void ContentTree::SetChecked(size_t node, bool checked) {
    std::vector<size_t> pending{node};
    while (!pending.empty()) {
        const size_t current = pending.back();
        pending.pop_back();
        nodes_[current].checked = checked;
        pending.insert(pending.end(), nodes_[current].children.begin(), nodes_[current].children.end());
    }
    // Ancestors are recomputed nearest first, so each one sees its children already updated, and a
    // folder is ticked only when all its children are.
    for (size_t folder = nodes_[node].parent; folder != kNoNode; folder = nodes_[folder].parent) {
        const auto& children = nodes_[folder].children;
        nodes_[folder].checked =
            std::all_of(children.begin(), children.end(), [this](size_t child) { return nodes_[child].checked; });
    }
}

std::vector<size_t> ContentTree::CheckedFiles() const {
    std::vector<size_t> files;
    for (size_t index = 0; index < fileNodes_.size(); ++index)
        if (nodes_[fileNodes_[index]].checked) files.push_back(index);
    return files;
}

bool ContentTree::IsTickedAround(std::wstring_view originalPath) const {
    bool ticked = false;
    const std::vector<size_t>* level = &roots_;
    // Descends one level at a time into the folder whose path is a prefix of originalPath and
    // keeps that folder's tick; with no matching drive the result is false. For "C:\Data\x.txt"
    // the result is the tick of Data.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const size_t node : *level) {
            if (nodes_[node].file || !IsUnderPrefix(originalPath, PathOf(node))) continue;
            ticked = nodes_[node].checked;
            level = &nodes_[node].children;
            deeper = true;
            break;
        }
    }
    return ticked;
}

std::vector<size_t> ContentTree::Find(std::wstring_view text) const {
    std::vector<size_t> found;
    // An empty search finds nothing rather than every file.
    if (text.empty()) return found;
    const std::wstring wanted = platform::ToUpper(text);
    // Node indexes are returned, not file indexes, in set order.
    for (const size_t node : fileNodes_)
        if (platform::ToUpper(nodes_[node].name).find(wanted) != std::wstring::npos) found.push_back(node);
    return found;
}

std::wstring ContentTree::PathOf(size_t node) const {
    std::wstring path = nodes_[node].name;
    for (size_t up = nodes_[node].parent; up != kNoNode; up = nodes_[up].parent) path = nodes_[up].name + L"\\" + path;
    // A two-character name such as "C:" gets a backslash, so the path names the drive's root.
    return path.size() == 2 ? path + L"\\" : path;
}

}  // namespace quickrestore
