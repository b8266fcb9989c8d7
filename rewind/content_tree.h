#pragma once
// The set's contents as a tree of drives, folders and files, with the ticks of
// the window: ticking a folder ticks everything below it, and a folder is
// ticked exactly when everything below it is.
#include <windows.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rewind/set_contents.h"

namespace quickrestore {

inline constexpr size_t kNoNode = std::numeric_limits<size_t>::max();

struct ContentNode {
    std::wstring name;  // "C:" for a drive, "\\server" for a network server, else the folder or file name
    size_t parent = kNoNode;
    std::vector<size_t> children;  // folders first, then files, each by name
    std::optional<size_t> file;    // a file: its index in SetContents::files
    uint64_t bytes = 0;            // the file's size, or everything below a folder
    size_t files = 0;              // 1 for a file, or the files below a folder
    FILETIME lastWrite{};          // the file's, or the newest below a folder
    bool checked = true;
};

class ContentTree {
public:
    explicit ContentTree(const SetContents& contents);

    [[nodiscard]] const std::vector<size_t>& Roots() const { return roots_; }
    [[nodiscard]] size_t NodeCount() const { return nodes_.size(); }
    [[nodiscard]] const ContentNode& Node(size_t node) const { return nodes_[node]; }
    [[nodiscard]] size_t NodeOfFile(size_t file) const { return fileNodes_[file]; }

    // Ticks or clears `node` and everything below it, and brings its folders up to date.
    void SetChecked(size_t node, bool checked);
    // Indexes into SetContents::files of the ticked files, in set order.
    [[nodiscard]] std::vector<size_t> CheckedFiles() const;
    // Whether the folder of the tree deepest on the way to `originalPath` is
    // ticked: how an entry left out of the tree (a refused name) follows the
    // ticks around it.
    [[nodiscard]] bool IsTickedAround(std::wstring_view originalPath) const;
    // File nodes whose name contains `text`, without regard to case.
    [[nodiscard]] std::vector<size_t> Find(std::wstring_view text) const;
    // The node's original path: "C:\Data".
    [[nodiscard]] std::wstring PathOf(size_t node) const;

private:
    using NodeIndex = std::map<std::pair<size_t, std::wstring>, size_t>;  // (parent, upper-case name)
    size_t ChildNamed(NodeIndex& index, size_t parent, const std::wstring& name);
    void SortChildren(std::vector<size_t>& children);
    void Total(size_t node);

    std::vector<ContentNode> nodes_;
    std::vector<size_t> roots_;
    std::vector<size_t> fileNodes_;
};

}  // namespace quickrestore
