// Restore benchmark, the Windows side: lays out (once) a real-shaped data set
// of deep folders and 10,400 files of mixed sizes, and times one step of a
// round at a time, so that run.sh can let the disk settle between steps:
//   backup  a full backup of it by the engine (BackupJob::Run),
//   empty   the quick-restore tool restoring that set into an empty folder,
//   over    the same restore over the copy it just made, with the overwrite rule,
//   copy    a plain CopyFileW loop over the same files into the same layout.
//
//   restore_bench.exe ROOT layout          prints "<files> <bytes>"
//   restore_bench.exe ROOT STEP ROUND      prints the step's seconds
//   restore_bench.exe ROOT clean           deletes every round's copies
// A round's copies go to ROOT\out\ROUND.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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

// What a page's callback does: keep the percent, never stop.
int16_t PageLikeCallback(engine::BackupEvent event, intptr_t argument, void* context) {
    if (event == engine::BackupEvent::Progress)
        *static_cast<int*>(context) = reinterpret_cast<const engine::ProgressInfo*>(argument)->percent;
    return 0;
}

struct RoundFolders {
    std::wstring set, restored, copied;
};

RoundFolders FoldersOf(const std::wstring& root, const std::wstring& round) {
    const std::wstring out = platform::JoinPath(root, L"out\\" + round);
    return {platform::JoinPath(out, L"set"), platform::JoinPath(out, L"restored"), platform::JoinPath(out, L"copied")};
}

bool Backup(const std::wstring& data, const RoundFolders& folders, double& seconds) {
    selection::ScanResult scan;
    benchfiles::WalkIntoScan(data, scan);
    const auto start = Clock::now();
    engine::BackupJob job(&scan, folders.set, L"", scan.ByteCount());
    int percent = 0;
    job.SetProgress(&PageLikeCallback, &percent);
    engine::BackupSummary summary;
    const bool ok = job.Run(&summary) == 0 && summary.filesCopied == scan.FileCount() && percent == 100;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok;
}

// The set's files are listed before the clock starts, as the tool lists them
// before the user chooses to restore.
bool Restore(const RoundFolders& folders, quickrestore::ConflictRule rule, double& seconds) {
    quickrestore::SetContents contents;
    if (!quickrestore::ListSetContents(folders.set, contents)) return false;
    const auto start = Clock::now();
    quickrestore::RestoreProgress progress;
    const quickrestore::RestoreReport report = quickrestore::RestoreFiles(contents, {folders.restored, rule}, progress);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return report.Count(quickrestore::FileStatus::Restored) == contents.files.size();
}

bool CopyLoop(const RoundFolders& folders, double& seconds) {
    quickrestore::SetContents contents;
    if (!quickrestore::ListSetContents(folders.set, contents)) return false;
    const auto start = Clock::now();
    bool all = true;
    std::wstring lastFolder;
    for (const quickrestore::SetFile& file : contents.files) {
        const std::wstring to = platform::JoinPath(folders.copied, file.relativePath);
        if (const std::wstring folder = platform::FolderOf(to); folder != lastFolder) {
            all = platform::CreateFolderTree(folder) && all;
            lastFolder = folder;
        }
        all = CopyFileW(file.setPath.c_str(), to.c_str(), FALSE) && all;
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return all;
}

bool RunStep(const std::wstring& root, const std::wstring& step, const std::wstring& round, double& seconds) {
    const RoundFolders folders = FoldersOf(root, round);
    if (step == L"backup") return Backup(platform::JoinPath(root, L"data"), folders, seconds);
    if (step == L"empty") return Restore(folders, quickrestore::ConflictRule::Skip, seconds);
    if (step == L"over") return Restore(folders, quickrestore::ConflictRule::Overwrite, seconds);
    if (step == L"copy") return CopyLoop(folders, seconds);
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: restore_bench ROOT layout | clean | backup|empty|over|copy ROUND\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const std::wstring action = argv[2];
    config::SetConfiguration(config::ResolveConfiguration(
        platform::JoinPath(platform::FolderOf(platform::ModuleFolder()), L"program"), platform::ModuleFilePath()));
    if (action == L"layout") {
        const std::wstring data = platform::JoinPath(root, L"data");
        if (!LayOutData(data)) {
            fwprintf(stderr, L"cannot lay out the data in %ls\n", data.c_str());
            return 1;
        }
        selection::ScanResult scan;
        benchfiles::WalkIntoScan(data, scan);
        wprintf(L"%zu %llu\n", scan.FileCount(), static_cast<unsigned long long>(scan.ByteCount()));
        return 0;
    }
    if (action == L"clean") {
        DeleteTree(platform::JoinPath(root, L"out"));
        return 0;
    }
    if (argc < 4) return 2;
    double seconds = 0;
    if (!RunStep(root, action, argv[3], seconds)) {
        fwprintf(stderr, L"%ls in round %ls did not save, restore or copy every file\n", action.c_str(), argv[3]);
        return 1;
    }
    wprintf(L"%.3f\n", seconds);
    return 0;
}
