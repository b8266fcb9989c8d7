#pragma once
// Verifying a backup set: every file the set saved itself (the entries of its
// manifest that no earlier set holds) is read again and its size and
// checksum compared with the manifest's. A set without a manifest, or whose
// manifest does not read, cannot be verified; it is never reported good.
//
// Threads: VerifySet runs on the caller's thread (a worker); VerifyProgress
// is read and stopped from any thread.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_work_progress.h"

namespace engine {

enum class VerifyProblem {
    Missing,         // the saved copy is not in the set
    SizeChanged,     // its size is not the one saved
    ContentChanged,  // the same size, but its checksum is not the one saved
    Unreadable,      // it cannot be opened or read; see `error`
};

struct VerifyFinding {
    std::wstring path;  // the file's original path
    VerifyProblem problem = VerifyProblem::Missing;
    DWORD error = 0;  // Unreadable: the system's error
};

enum class VerifyOutcome {
    Good,           // every file read back as saved
    Problems,       // see `findings`
    NotVerifiable,  // no manifest, or it does not read
    Stopped,        // stopped before the end: `findings` holds what was found until then
};

struct VerifyResult {
    VerifyOutcome outcome = VerifyOutcome::NotVerifiable;
    size_t filesInSet = 0;    // the manifest's files saved in this set
    size_t filesChecked = 0;  // of those, checked before the end or the stop
    uint64_t bytesRead = 0;
    std::vector<VerifyFinding> findings;  // in the manifest's order
    [[nodiscard]] size_t Count(VerifyProblem problem) const;
};

// Shared between the verification and whoever shows its progress.
using VerifyProgress = FileWorkProgress;

// Verifies the set in `setFolder` (the folder that holds its catalogue).
[[nodiscard]] VerifyResult VerifySet(const std::wstring& setFolder, VerifyProgress& progress);

}  // namespace engine
