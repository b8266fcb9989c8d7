// Verify benchmark: how long verifying a set takes beside a plain read of the
// same bytes. Lays out (once) the copy benchmark's set C, backs it up (once)
// with the engine into ROOT\verify\set-C, which leaves the set's manifest,
// then times in rounds, in turn, a plain read of every saved copy the
// manifest names (the same files, in the same order, with the same reads as
// the checksum's) and VerifySet, and prints the medians and their ratio.
//
//   verify_bench.exe ROOT [ROUNDS]   (default 5)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_files.h"
#include "config/configuration.h"
#include "engine/backup_job.h"
#include "engine/catalogue/set_layout.h"
#include "engine/manifest/manifest.h"
#include "engine/verify.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "selection/scan_result.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kReadSize = 1024 * 1024;

// The set made once from data set C: a set folder with its manifest.
bool MakeSet(const std::wstring& root, const std::wstring& setFolder) {
    if (engine::ReadManifest(setFolder)) return true;
    config::SetConfiguration(config::ResolveConfiguration(
        platform::JoinPath(platform::FolderOf(platform::ModuleFolder()), L"program"), platform::ModuleFilePath()));
    selection::ScanResult scan;
    benchfiles::WalkIntoScan(platform::JoinPath(root, L"data\\C"), scan);
    engine::BackupJob job(&scan, setFolder, L"", scan.ByteCount());
    engine::BackupSummary summary;
    if (job.Run(&summary) != 0 || summary.filesFailed != 0) {
        fwprintf(stderr, L"the backup of set C failed\n");
        return false;
    }
    return engine::ReadManifest(setFolder).has_value();
}

// Reads every saved copy the manifest names from start to end; the bytes read.
uint64_t PlainRead(const std::wstring& setFolder, const engine::Manifest& manifest) {
    std::vector<char> buffer(kReadSize);
    uint64_t total = 0;
    for (const engine::ManifestEntry& entry : manifest.files) {
        const platform::UniqueHandle file(
            CreateFileW(platform::ExtendedLengthPath(engine::SetFileOf(setFolder, entry.path)).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr));
        if (!file) continue;
        for (DWORD read = 0; ReadFile(file.get(), buffer.data(), kReadSize, &read, nullptr) && read > 0;)
            total += read;
    }
    return total;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Work>
double Seconds(const Work& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: verify_bench ROOT [ROUNDS]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    const std::wstring setFolder = platform::JoinPath(root, L"verify\\set-C");
    if (!benchfiles::LayOutCopySet(root, L"C") || !MakeSet(root, setFolder)) return 1;
    const engine::Manifest manifest = *engine::ReadManifest(setFolder);

    std::vector<double> reads, verifies;
    uint64_t bytes = 0;
    size_t files = 0;
    for (int round = 0; round < rounds; ++round) {
        reads.push_back(Seconds([&] { bytes = PlainRead(setFolder, manifest); }));
        engine::VerifyResult result;
        verifies.push_back(Seconds([&] {
            engine::VerifyProgress progress;
            result = engine::VerifySet(setFolder, progress);
        }));
        if (result.outcome != engine::VerifyOutcome::Good) {
            fwprintf(stderr, L"the set did not verify as good\n");
            return 1;
        }
        files = result.filesChecked;
    }
    const double read = Median(reads), verify = Median(verifies);
    wprintf(L"Set C: %zu files, %.1f MB; medians of %d rounds.\n", files, bytes / 1e6, rounds);
    wprintf(L"%-12ls %9ls %9ls\n", L"", L"seconds", L"MB/s");
    wprintf(L"%-12ls %9.3f %9.1f\n", L"plain read", read, bytes / 1e6 / read);
    wprintf(L"%-12ls %9.3f %9.1f\n", L"verify", verify, bytes / 1e6 / verify);
    wprintf(L"verify / plain read: %.2f (target at most 1.30)\n", verify / read);
    return 0;
}
