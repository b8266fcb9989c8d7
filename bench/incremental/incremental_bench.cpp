// Incremental benchmark: an incremental run of a selection whose 20,000 files
// are unchanged since its previous set, beside the scan of those files alone.
// Under Wine the archive attribute says every file changed, so the run has to
// decide by the previous set's manifest.
//
//   incremental_bench.exe TREE DESTINATION
// TREE is laid out once (the scan benchmark's tree); DESTINATION receives the
// series "Bench" (its full set is made once and kept) and the benchmark's own
// profile folder, so the catalogues and reports stay out of the prefix's.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_files.h"
#include "config/configuration.h"
#include "engine/backup_run.h"
#include "engine/destinations.h"
#include "engine/incremental.h"
#include "platform/path.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "selection/tree_selection.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 11;
constexpr wchar_t kSeries[] = L"Bench";

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

selection::ScanResult Scan(const std::wstring& tree, bool incremental) {
    selection::ScanResult scan;
    selection::CollectOptions options;
    options.fullBackup = !incremental;
    selection::CollectSelection({{tree, selection::ContentState::Whole, {}, {}}}, selection::FilterSet{}, options,
                                scan);
    return scan;
}

engine::BackupOutcome Run(const selection::ScanResult& scan, const std::wstring& sets, bool incremental) {
    engine::BackupRequest request;
    request.files = &scan;
    request.destination = sets;
    request.setName = kSeries;
    request.backupType = incremental ? 2 : 0;
    return engine::RunBackup(request, {});
}

const char* RuleName(engine::ChangeRule rule) {
    switch (rule) {
        case engine::ChangeRule::None:
            return "none (full)";
        case engine::ChangeRule::ArchiveAttribute:
            return "archive attribute";
        case engine::ChangeRule::Manifest:
            return "previous set's manifest";
    }
    return "?";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: incremental_bench TREE DESTINATION\n");
        return 2;
    }
    const std::wstring tree = argv[1];
    const std::wstring destination = argv[2];
    const std::wstring sets = platform::JoinPath(destination, L"sets");
    SetEnvironmentVariableW(platform::kProfileRootVariable, platform::JoinPath(destination, L"profile").c_str());
    config::SetConfiguration(config::ResolveConfiguration(
        platform::JoinPath(platform::FolderOf(platform::ModuleFolder()), L"program"), platform::ModuleFilePath()));
    if (!benchfiles::LayOutSmallFileTree(tree) || !platform::CreateFolderTree(sets)) {
        std::fprintf(stderr, "cannot lay out %s\n", platform::ToUtf8(tree).c_str());
        return 1;
    }
    if (!engine::FindPreviousSet(sets, kSeries)) {
        const auto start = Clock::now();
        const engine::BackupOutcome full = Run(Scan(tree, false), sets, false);
        if (!full.completed()) return 1;
        std::printf("full set made in %.2f s: %u files\n", SecondsSince(start), full.summary.filesCopied);
    }

    // The rounds interleave the timings, so that a change in the machine's
    // load weighs on each alike, and each scan comes after a set of no files
    // alike. The run's own scan is timed on its own too: it is the same work
    // as the scan alone, and pooling both halves the scan's swing in the ratio.
    std::vector<double> scans, runs, roads, emptyRuns;
    engine::BackupOutcome last;
    const selection::ScanResult nothing;
    const auto runEmpty = [&] {
        const auto start = Clock::now();
        const engine::BackupOutcome empty = Run(nothing, sets + L"\\empty", false);
        emptyRuns.push_back(SecondsSince(start));
        (void)engine::DeleteSetFolder(empty.setFolder);
    };
    for (int round = 0; round < kRounds; ++round) {
        runEmpty();
        auto start = Clock::now();
        (void)Scan(tree, true);
        scans.push_back(SecondsSince(start));
        runEmpty();
        start = Clock::now();
        const selection::ScanResult scan = Scan(tree, true);
        const auto scanned = Clock::now();
        last = Run(scan, sets, true);
        runs.push_back(SecondsSince(start));
        roads.push_back(SecondsSince(scanned));
        scans.push_back(std::chrono::duration<double>(scanned - start).count());
        if (!last.completed()) return 1;
        (void)engine::DeleteSetFolder(last.setFolder);
    }
    const double scan = Median(scans);
    const double run = Median(runs);
    const double road = Median(roads);
    const double fixed = Median(emptyRuns);
    std::printf("selection: %u files, unchanged since the previous set\n",
                last.summary.filesUnchanged + last.summary.filesCopied);
    std::printf("scan:                    %8.3f s (medians of %d rounds, %d scans)\n", scan, kRounds, 2 * kRounds);
    std::printf("incremental run:         %8.3f s (scan, plan, set, manifest, catalogue, report)\n", run);
    std::printf("  after its scan:        %8.3f s (plan, set, manifest, catalogue, report)\n", road);
    std::printf("a set of no files:       %8.3f s (the road's own cost: set, catalogue, report)\n", fixed);
    std::printf("ratio run / scan:        %8.2f (target at most 1.5)\n", run / scan);
    std::printf("ratio without set costs: %8.2f ((run - set of no files) / scan)\n", (run - fixed) / scan);
    std::printf("files saved: %u, unchanged: %u, chosen by: %s\n", last.summary.filesCopied,
                last.summary.filesUnchanged, RuleName(last.summary.changeRule));
    return 0;
}
