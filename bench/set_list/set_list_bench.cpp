// Backup set list benchmark: lays out 500 sets with their local catalogue
// copies (once) and prints how long the list takes to read them, beside the
// drive lookup alone.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "config/configuration.h"
#include "engine/backup_sets.h"
#include "platform/guid.h"
#include "platform/path.h"

namespace {

constexpr int kSets = 500;
constexpr int kRuns = 3;

// Writes each set's catalogue into its own folder plus a copy into the local catalogue folder,
// then a marker file; when the marker exists a later run returns at once. A failed folder or write
// returns false with no marker, so the next run starts over.
bool LayOutSets(const std::wstring& root) {
    const std::wstring done = platform::JoinPath(root, L"complete");
    if (platform::FileExists(done)) return true;
    for (int n = 0; n < kSets; ++n) {
        engine::BackupSetRecord record;
        record.projectName = L"Set " + std::to_wstring(n);
        // One set in ten lies on a drive that is not connected.
        record.saveTo = n % 10 == 9 ? L"K:\\Sets\\Set " + std::to_wstring(n)
                                    : platform::JoinPath(root, L"sets\\Set " + std::to_wstring(n));
        record.destDozFile = platform::JoinPath(record.saveTo, L"261212120000.DOZ");
        record.totalSize = 1'000'000LL * n;
        record.backupTime = 134'000'000'000'000'000LL + n * 10'000'000LL;
        record.comment = L"A set of the benchmark.";
        record.guid = platform::GuidToText(platform::NewGuid().value_or(GUID{}));
        // Sets on the unconnected drive get no folder or catalogue there; only their local copy
        // below is written.
        if (n % 10 != 9 && (!platform::CreateFolderTree(record.saveTo) ||
                            !engine::WriteCatalogue(record, record.destDozFile)))
            return false;
        const std::optional<std::wstring> local = engine::NewCatalogueName(engine::LocalCatalogueFolder());
        if (!local || !engine::WriteCatalogue(record, *local)) return false;
    }
    // The marker is an empty record's catalogue written last, so it exists only after every set
    // succeeded.
    return engine::WriteCatalogue({}, done);
}

double BestMilliseconds(const std::function<size_t()>& run, size_t& count) {
    // Starts far above any real time so the first run always becomes the best; `count` keeps the
    // last run's result.
    double best = 1e30;
    for (int attempt = 0; attempt < kRuns; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        count = run();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: set_list_bench <folder>\n");
        return 2;
    }
    const std::wstring root = argv[1];
    config::Configuration configuration;
    configuration.programFolder = root;
    configuration.userDataFolder = platform::JoinPath(root, L"profile");
    // Only the two folders are filled in and the profile members stay default-built; this
    // configuration is in place before anything is laid out or timed.
    config::SetConfiguration(std::move(configuration));
    if (!LayOutSets(root)) {
        std::fprintf(stderr, "the sets could not be laid out\n");
        return 1;
    }
    size_t count = 0;
    // The drive mask is cast only to fit the timing helper's signature; the count it leaves is
    // overwritten by the listing run.
    const double lookup = BestMilliseconds([] { return static_cast<size_t>(engine::LookUpDriveTable().driveMask()); },
                                           count);
    std::printf("drive lookup (read only):    %8.1f ms\n", lookup);
    size_t present = 0;
    const double listing = BestMilliseconds(
        [&] {
            const std::vector<engine::ListedSet> sets = engine::ListBackupSets();
            present = 0;
            // `present` is reset inside each run so it reflects one listing, not the sum of all
            // runs.
            for (const engine::ListedSet& set : sets) present += set.present ? 1 : 0;
            return sets.size();
        },
        count);
    std::printf("list of %zu sets (%zu present): %8.1f ms\n", count, present, listing);
    return 0;
}
