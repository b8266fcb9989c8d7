#pragma once
// Which files an incremental run saves. The scan sorts the selection by the
// archive attribute; where the previous set of the series found that
// clearing the attribute takes no effect (Wine, some network shares), the
// run decides by that set's manifest instead: a file is saved when the
// manifest does not know it or its size, last-write time or change time
// differs. Either way the files left out are listed in the new set's
// manifest with the set that holds them.
//
// Threads: any; nothing is shared.
#include <optional>
#include <string>
#include <vector>

#include "engine/manifest/manifest.h"
#include "selection/scan_result.h"

namespace engine {

enum class ChangeRule {
    None,              // a full run: every selected file is saved
    ArchiveAttribute,  // files whose archive attribute is set (and files the previous manifest does not know)
    Manifest,          // files the previous set's manifest does not show unchanged
};

// The newest set of a series with a manifest that reads.
struct PreviousSet {
    std::wstring folder;
    Manifest manifest;
};
// The sets of the series `setFolderName` in `destination` are the folders of
// that name and of that name with a number appended (as a run names them
// when the name is taken); the newest is the one whose manifest was written
// last. nullopt when none has a manifest that reads.
[[nodiscard]] std::optional<PreviousSet> FindPreviousSet(const std::wstring& destination,
                                                         const std::wstring& setFolderName);

struct IncrementalPlan {
    ChangeRule rule = ChangeRule::None;
    // What the run saves, when it differs from the scan's selection.
    std::optional<selection::ScanResult> files;
    // The rest of the selection, as the previous manifest describes each,
    // with the set that holds its copy.
    std::vector<ManifestEntry> unchanged;
    // Whether clearing took effect, as the previous set found it (true
    // without one): carried into the new manifest when this run clears none.
    bool archiveClearingWorks = true;
};

// The plan for `scan`. A full scan, or an incremental one without a previous
// set, keeps the scan's own choice (the archive attribute). The previous
// set's entries move into the plan.
[[nodiscard]] IncrementalPlan PlanIncremental(const selection::ScanResult& scan, std::optional<PreviousSet> previous);

// True when the file no longer matches the manifest's entry: size,
// last-write time or change time differ.
[[nodiscard]] bool ChangedSince(const selection::ScannedFile& file, const ManifestEntry& entry);

}  // namespace engine
