// Scan benchmark: lays out a tree of 20,000 files (once) and prints how many
// files per second the scanner walks, beside a bare enumeration walk and a walk
// that asks for every file's size with one more find-first call.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/bench_files.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/scanner.h"

namespace {

// Each timed walk runs this many times and only the fastest run is reported, so one slow pass over
// a cold cache does not set the figure.
constexpr int kRuns = 3;

// A walk with nothing but the enumeration; `perFile` is called for each file.
size_t EnumerationWalk(const std::wstring& folder, const std::function<void(const std::wstring&)>& perFile) {
    size_t files = 0;
    // Lists one folder level at a time and recurses into each subfolder, so only files add to the
    // count; an empty folder returns 0.
    for (const selection::ListedEntry& entry : selection::ListFolder(folder, false).entries) {
        if (entry.kind == selection::EntryKind::Folder) {
            files += EnumerationWalk(entry.path, perFile);
        } else {
            ++files;
            // With a null callback the walk stays a bare listing; passing ExtraFindFirst adds one
            // lookup per file.
            if (perFile) perFile(entry.path);
        }
    }
    return files;
}

void ExtraFindFirst(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    // The wrapper closes the handle as it leaves scope and the returned data is dropped, so only
    // the cost of one more find-first call per file is measured.
    platform::UniqueFindHandle find(FindFirstFileW(path.c_str(), &data));
}

// Best of kRuns: files per second.
double FilesPerSecond(size_t& files, const std::function<size_t()>& walk) {
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        files = walk();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A rate is kept only when the clock saw time pass, so a zero-length run cannot divide by
        // zero; `files` keeps the last run's count, whichever run was fastest.
        if (seconds > 0 && files / seconds > best) best = files / seconds;
    }
    return best;
}

// Seven extensions across two categories, with the bench root as the one disk entry.
selection::CategorySet EverythingSet(const std::wstring& root) {
    selection::CategorySet set;
    selection::CategoryTree media{selection::MakeDescriptionNode(L"Media", true)};
    selection::TypeNode types = selection::MakeDescriptionNode(L"Media", true);
    selection::ParseExtensionList(L"*.JPG,*.MP3,*.MOV,*.NEF,*.PNG", types);
    media.category.children.push_back(types);
    selection::CategoryTree documents{selection::MakeDescriptionNode(L"Documents", true)};
    selection::TypeNode texts = selection::MakeDescriptionNode(L"Texts", true);
    selection::ParseExtensionList(L"*.TXT,*.DOC", texts);
    documents.category.children.push_back(texts);
    set.categories = {media, documents};
    set.diskList = {{1, root}};
    return set;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring root = argc > 1 ? std::wstring(argv[1]) : platform::JoinPath(temp, L"lmr-scan-bench");
    if (!benchfiles::LayOutSmallFileTree(root)) {
        std::fprintf(stderr, "cannot lay out the tree in %s\n", platform::ToUtf8(root).c_str());
        return 1;
    }
    const selection::CategorySet set = EverythingSet(root);
    const selection::FilterSet filters;
    const selection::ScanFolders folders;
    // Nothing sets the stop flag, so every scan runs to the end of the tree.
    std::atomic<bool> stop{false};
    selection::ScanContext context;
    context.set = &set;
    context.filters = &filters;
    context.folders = &folders;
    context.stop = &stop;
    size_t considered = 0;
    // Each progress call is counted as one file considered, and the timed lambda returns that
    // count as the scanner's file total.
    context.progress = [&](const std::wstring&) { ++considered; };

    size_t files = 0;
    const double bare = FilesPerSecond(files, [&] { return EnumerationWalk(root, nullptr); });
    // `files` here is the count from the bare walk's last run.
    std::printf("tree: %s, %zu files\n", platform::ToUtf8(root).c_str(), files);
    std::printf("bare enumeration walk:        %10.0f files/s\n", bare);
    const double scanner = FilesPerSecond(files, [&] {
        // Reset on each run because the callback keeps adding to the same captured counter.
        considered = 0;
        selection::ScanResult result;
        selection::ScanFolder(context, root, result);
        return considered;
    });
    std::printf("scanner (sizes from listing): %10.0f files/s\n", scanner);
    const double extra = FilesPerSecond(files, [&] { return EnumerationWalk(root, ExtraFindFirst); });
    std::printf("walk + find-first per file:   %10.0f files/s\n", extra);
    std::printf("target: at least 100000 files/s for the scanner\n");
    return 0;
}
