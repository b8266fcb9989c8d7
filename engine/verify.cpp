/*
 * Re-reads every file a backup set saved itself and compares it with the manifest. VerifySet
 * counts those files and their bytes for the progress totals, then passes each one to CheckFile.
 * CheckFile tries presence, then size, then a full checksum read that feeds the same progress.
 * Mismatches become findings in manifest order, and the outcome follows from how many files were
 * checked before any stop.
 */
#include "engine/verify.h"

#include <optional>

#include "engine/catalogue/set_layout.h"
#include "engine/manifest/checksum.h"
#include "engine/manifest/manifest.h"
#include "platform/path.h"

namespace engine {

namespace {

// An empty heldBy marks an entry whose copy lies in this set's folder; the other entries are
// neither counted nor read.
bool SavedHere(const ManifestEntry& entry) {
    return entry.heldBy.empty();
}

// Reads one saved copy back; nullopt when it is as the manifest says.
std::optional<VerifyFinding> CheckFile(const ManifestEntry& entry, const std::wstring& copy,
                                       VerifyProgress& progress, uint64_t& bytesRead) {
    VerifyFinding finding{entry.path};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(platform::ExtendedLengthPath(copy).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        // Only a not-found error means the copy is gone, reported with error 0; any other failure
        // is Unreadable with the system's code.
        const bool gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        finding.problem = gone ? VerifyProblem::Missing : VerifyProblem::Unreadable;
        finding.error = gone ? 0 : error;
        return finding;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        finding.problem = VerifyProblem::Missing;
        return finding;
    }
    // The two 32-bit halves make the size: a high part of 1 and a low part of 0 give 4 GiB.
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size != entry.size) {
        finding.problem = VerifyProblem::SizeChanged;
        return finding;
    }
    const std::optional<Checksum128> checksum =
        ChecksumOfFile(copy, progress.StopFlag(), [&progress](uint64_t read) { progress.AddBytes(read); });
    if (!checksum) {
        const DWORD error = GetLastError();
        finding.problem = VerifyProblem::Unreadable;
        // A failed read that left no error code still gets one, so Unreadable from here carries a
        // nonzero code.
        finding.error = error ? error : ERROR_READ_FAULT;
        return finding;
    }
    // bytesRead grows only by files read to the end, while the progress counts bytes as they are
    // read.
    bytesRead += size;
    if (*checksum == entry.checksum) return std::nullopt;
    finding.problem = VerifyProblem::ContentChanged;
    return finding;
}

}  // namespace

size_t VerifyResult::Count(VerifyProblem problem) const {
    size_t count = 0;
    for (const VerifyFinding& finding : findings) count += finding.problem == problem ? 1 : 0;
    return count;
}

VerifyResult VerifySet(const std::wstring& setFolder, VerifyProgress& progress) {
    VerifyResult result;
    const std::optional<Manifest> manifest = ReadManifest(setFolder);
    if (!manifest) return result;

    uint64_t bytesTotal = 0;
    for (const ManifestEntry& entry : manifest->files) {
        if (!SavedHere(entry)) continue;
        ++result.filesInSet;
        bytesTotal += entry.size;
    }
    progress.Begin(result.filesInSet, bytesTotal);
    for (const ManifestEntry& entry : manifest->files) {
        if (!SavedHere(entry)) continue;
        if (progress.StopRequested()) break;
        progress.BeginFile(entry.path);
        std::optional<VerifyFinding> finding = CheckFile(entry, SetFileOf(setFolder, entry.path), progress,
                                                         result.bytesRead);
        // A read cut short by the stop says nothing about the file.
        if (progress.StopRequested() && finding && finding->problem == VerifyProblem::Unreadable) break;
        if (finding) result.findings.push_back(std::move(*finding));
        ++result.filesChecked;
        progress.EndFile(entry.size);
    }
    progress.BeginFile({});
    // Fewer files checked than the set holds only follows a stop; a set with no files of its own
    // passes with zero of zero and is Good.
    if (result.filesChecked < result.filesInSet) {
        result.outcome = VerifyOutcome::Stopped;
    } else {
        result.outcome = result.findings.empty() ? VerifyOutcome::Good : VerifyOutcome::Problems;
    }
    return result;
}

}  // namespace engine
