// Folder-tree count benchmark: lays out 20,000 files in 200 folders (once),
// ticks them in a FolderTree and times the background count to its end while
// this thread serves the count's messages as the page's window does, beside
// the scanner's own walk over the same tree. Target: the count costs at most
// 1.5 times the scan.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/bench_files.h"
#include "platform/message_window.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/folder_tree.h"
#include "selection/scanner.h"
#include "selection/tree_jobs.h"

namespace {

constexpr int kRuns = 3;

// Best of kRuns, in milliseconds.
double BestMs(const std::function<void()>& run) {
    double best = 1e12;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Counts `content` in the background and serves the count's messages here
// until it ends, reading the totals on each as the page does.
uint64_t CountWithWindow(const selection::ContentTree& content) {
    bool finished = false;
    uint64_t shown = 0;
    selection::SelectionCounter* counting = nullptr;
    platform::MessageWindow window([&](UINT message, WPARAM, LPARAM) {
        if (!counting) return;
        shown = counting->Totals().files;
        if (message == selection::kCountFinishedMessage) finished = true;
    });
    selection::SelectionCounter counter(window.handle());
    counting = &counter;
    counter.Start(content, selection::FilterSet{}, {});
    MSG message;
    while (!finished && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return shown;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring root = argc > 1 ? std::wstring(argv[1]) : platform::JoinPath(temp, L"lmr-tree-bench");
    if (!benchfiles::LayOutSmallFileTree(root)) {
        std::fprintf(stderr, "cannot lay out the tree in %s\n", platform::ToUtf8(root).c_str());
        return 1;
    }
    const std::wstring drive = root.substr(0, 3);

    // The bench folder ticked wholly, below its partly ticked drive.
    selection::FolderTree tree;
    tree.SetRoots({drive});
    selection::TreeNode& top = *tree.roots()[0];
    tree.ApplyListing(top, selection::ListChildren(top.path, false));
    selection::TreeNode* bench = tree.Find(root);
    if (!bench) return 1;
    tree.SetTick(*bench, true);
    const selection::ContentTree whole = tree.Content();

    // The same with one folder opened and one of its files left out.
    for (const wchar_t* folder : {L"", L"top0", L"top0\\folder0"}) {
        selection::TreeNode* node = tree.Find(platform::JoinPath(root, folder));
        if (!node) return 1;
        tree.ApplyListing(*node, selection::ListChildren(node->path, false));
    }
    selection::TreeNode* opened = tree.Find(platform::JoinPath(root, L"top0\\folder0"));
    tree.SetTick(*opened->children.front(), false);
    const selection::ContentTree partly = tree.Content();

    const selection::FilterSet filters;
    std::atomic<bool> stop{false};
    selection::ScanContext context;
    context.filters = &filters;
    context.mode = 2;
    context.stop = &stop;
    size_t scanned = 0;
    const double scan = BestMs([&] {
        selection::ScanResult result;
        selection::ScanFolder(context, root, result);
        scanned = result.FileCount();
    });
    uint64_t counted = 0, counted2 = 0;
    const double count = BestMs([&] { counted = CountWithWindow(whole); });
    const double count2 = BestMs([&] { counted2 = CountWithWindow(partly); });
    std::printf("tree: %s\n", platform::ToUtf8(root).c_str());
    std::printf("scanner over the folder:          %8.1f ms (%zu files)\n", scan, scanned);
    std::printf("count, folder ticked:             %8.1f ms (%llu files)  %.2fx the scan\n", count,
                static_cast<unsigned long long>(counted), count / scan);
    std::printf("count, one folder open, one out:  %8.1f ms (%llu files)  %.2fx the scan\n", count2,
                static_cast<unsigned long long>(counted2), count2 / scan);
    std::printf("target: the count at most 1.5x the scan\n");
    return 0;
}
