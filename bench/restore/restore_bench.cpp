// Restore benchmark: lays out (once) a real-shaped data set of deep folders
// and 10,400 files of mixed sizes, then times, in one run,
//   1. a full backup of it by the engine (BackupJob::Run),
//   2. the quick-restore tool restoring that set into an empty folder,
//   3. the same restore over the copy it just made, with the overwrite rule,
//   4. a plain CopyFileW loop over the same files into the same layout,
// and prints the four times and their ratios with the targets beside them.
//
//   restore_bench.exe ROOT [ROUNDS]   (medians of ROUNDS runs, default 1)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_files.h"
#include "config/configuration.h"
#include "engine/backup_job.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "rewind/restore.h"
#include "rewind/set_contents.h"
#include "selection/scan_result.h"

namespace {

using Clock = std::chrono::steady_clock;

// Folders: 8 top folders, each 3 levels of 4 below it, then leaves: 8 × (1 +
// 4 + 16 + 64) = 680 folders, about 15 files each. Sizes spread evenly on a
// log scale from 100 bytes to 128 KiB, plus a few large files, like a home
// folder of documents, pictures and program data (about 250 MB in all).
constexpr int kTopFolders = 8;
constexpr int kBranching = 4;
constexpr int kDepth = 4;
constexpr int kFilesPerFolder = 15;
constexpr double kSmallest = 100;
constexpr double kLargest = 128 * 1024;
constexpr int kLargeFiles = 4;
constexpr uint64_t kLargeSize = 16ULL << 20;

bool LayOutFolder(const std::wstring& folder, int depth, std::mt19937& random, const std::vector<char>& block) {
    if (!platform::CreateFolderTree(folder)) return false;
    std::uniform_real_distribution<double> spread(std::log(kSmallest), std::log(kLargest));
    for (int n = 0; n < kFilesPerFolder; ++n) {
        const auto size = static_cast<uint64_t>(std::exp(spread(random)));
        if (!benchfiles::WriteFileOfSize(platform::JoinPath(folder, L"document " + std::to_wstring(n) + L".dat"), size, block))
            return false;
    }
    if (depth == kDepth) return true;
    for (int b = 0; b < kBranching; ++b)
        if (!LayOutFolder(platform::JoinPath(folder, L"folder " + std::to_wstring(b)), depth + 1, random, block))
            return false;
    return true;
}

bool LayOutData(const std::wstring& data) {
    const std::wstring done = data + L".complete";
    if (platform::FileExists(done)) return true;
    std::vector<char> block(1 << 20);
    std::mt19937 random(20261212);
    for (char& c : block) c = static_cast<char>(random());
    for (int top = 0; top < kTopFolders; ++top)
        if (!LayOutFolder(platform::JoinPath(data, L"Users\\Anna\\Area " + std::to_wstring(top)), 1, random, block))
            return false;
    const std::wstring videos = platform::JoinPath(data, L"Users\\Anna\\Videos");
    if (!platform::CreateFolderTree(videos)) return false;
    for (int n = 0; n < kLargeFiles; ++n)
        if (!benchfiles::WriteFileOfSize(platform::JoinPath(videos, L"clip " + std::to_wstring(n) + L".mp4"), kLargeSize, block))
            return false;
    return benchfiles::WriteFileOfSize(done, 0, block);
}

void DeleteTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    platform::UniqueFindHandle find(FindFirstFileW(platform::JoinPath(path, L"*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = platform::JoinPath(path, name);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.get(), &data));
    }
    RemoveDirectoryW(path.c_str());
}

double Seconds(const std::function<bool()>& run, bool& ok) {
    const auto start = Clock::now();
    ok = run() && ok;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a page's callback does: keep the percent, never stop.
int16_t PageLikeCallback(engine::BackupEvent event, intptr_t argument, void* context) {
    if (event == engine::BackupEvent::Progress)
        *static_cast<int*>(context) = reinterpret_cast<const engine::ProgressInfo*>(argument)->percent;
    return 0;
}

struct Round {
    double backup = 0, intoEmpty = 0, overExisting = 0, copyFileW = 0;
};

bool RunRound(const std::wstring& root, const std::wstring& data, int number, Round& round, size_t& files,
              uint64_t& bytes) {
    const std::wstring out = platform::JoinPath(root, L"out\\" + std::to_wstring(number));
    const std::wstring set = platform::JoinPath(out, L"set");
    const std::wstring restored = platform::JoinPath(out, L"restored");
    const std::wstring copied = platform::JoinPath(out, L"copied");
    bool ok = true;

    selection::ScanResult scan;
    benchfiles::WalkIntoScan(data, scan);
    files = scan.FileCount();
    bytes = scan.ByteCount();
    round.backup = Seconds(
        [&] {
            engine::BackupJob job(&scan, set, L"", scan.ByteCount());
            int percent = 0;
            job.SetProgress(&PageLikeCallback, &percent);
            engine::BackupSummary summary;
            return job.Run(&summary) == 0 && summary.filesCopied == files && percent == 100;
        },
        ok);

    quickrestore::SetContents contents;
    ok = quickrestore::ListSetContents(set, contents) && contents.files.size() == files && ok;
    const auto restore = [&](quickrestore::ConflictRule rule) {
        quickrestore::RestoreProgress progress;
        const quickrestore::RestoreReport report = quickrestore::RestoreFiles(contents, {restored, rule}, progress);
        return report.Count(quickrestore::FileStatus::Restored) == files;
    };
    round.intoEmpty = Seconds([&] { return restore(quickrestore::ConflictRule::Skip); }, ok);
    round.overExisting = Seconds([&] { return restore(quickrestore::ConflictRule::Overwrite); }, ok);
    round.copyFileW = Seconds(
        [&] {
            bool all = true;
            std::wstring lastFolder;
            for (const quickrestore::SetFile& file : contents.files) {
                const std::wstring to = platform::JoinPath(copied, file.relativePath);
                if (const std::wstring folder = platform::FolderOf(to); folder != lastFolder) {
                    all = platform::CreateFolderTree(folder) && all;
                    lastFolder = folder;
                }
                all = CopyFileW(file.setPath.c_str(), to.c_str(), FALSE) && all;
            }
            return all;
        },
        ok);
    return ok;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: restore_bench ROOT [ROUNDS]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 1;
    config::SetConfiguration(config::ResolveConfiguration(
        platform::JoinPath(platform::FolderOf(platform::ModuleFolder()), L"program"), platform::ModuleFilePath()));
    const std::wstring data = platform::JoinPath(root, L"data");
    if (!LayOutData(data)) {
        fwprintf(stderr, L"cannot lay out the data in %ls\n", data.c_str());
        return 1;
    }

    // Every round's copies stay until the end: a file system that has just
    // freed thousands of files creates new ones more slowly for a while,
    // which would weigh on whichever step ran next.
    std::vector<Round> results;
    size_t files = 0;
    uint64_t bytes = 0;
    for (int number = 0; number < rounds; ++number) {
        Round round;
        if (!RunRound(root, data, number, round, files, bytes)) {
            fwprintf(stderr, L"round %d did not save, restore or copy every file\n", number);
            return 1;
        }
        results.push_back(round);
    }
    DeleteTree(platform::JoinPath(root, L"out"));

    const auto median = [&](double Round::*field) {
        std::vector<double> values;
        for (const Round& round : results) values.push_back(round.*field);
        return Median(values);
    };
    const double backup = median(&Round::backup), intoEmpty = median(&Round::intoEmpty),
                 overExisting = median(&Round::overExisting), copyFileW = median(&Round::copyFileW);
    wprintf(L"data: %ls, %zu files, %.0f MB; medians of %d round(s)\n", data.c_str(), files, bytes / 1e6, rounds);
    wprintf(L"%-34ls %8ls %9ls\n", L"step", L"seconds", L"files/s");
    const auto line = [&](const wchar_t* step, double seconds) {
        wprintf(L"%-34ls %8.2f %9.0f\n", step, seconds, files / seconds);
    };
    line(L"backup by the engine", backup);
    line(L"restore into an empty folder", intoEmpty);
    line(L"restore over the copy (overwrite)", overExisting);
    line(L"CopyFileW loop", copyFileW);
    wprintf(L"restore into empty / backup      %5.2f  (target at most 1.00)\n", intoEmpty / backup);
    wprintf(L"restore into empty / CopyFileW   %5.2f  (target at most 0.80)\n", intoEmpty / copyFileW);
    wprintf(L"restore over copy / backup       %5.2f  (target at most 1.50)\n", overExisting / backup);
    return 0;
}
