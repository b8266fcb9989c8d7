// Restore benchmark: lays out a backup set (once) of 5,000 small files and
// four files of 64 MiB, then prints, best of three runs, how fast the
// quick-restore tool lists the set and restores it into an empty folder, in
// files and megabytes per second, beside CopyFileW copying the same files.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "rewind/restore.h"
#include "rewind/set_contents.h"

namespace {

constexpr int kFolders = 50;
constexpr int kSmallFilesPerFolder = 100;
constexpr int kLargeFiles = 4;
constexpr size_t kLargeBytes = 64u << 20;
constexpr int kRuns = 3;

bool WriteFileOfSize(const std::wstring& path, size_t size) {
    platform::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const std::string chunk(std::min<size_t>(size, 1 << 20), 'r');
    for (size_t left = size; left > 0;) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min(left, chunk.size()));
        if (!WriteFile(file.get(), chunk.data(), part, &written, nullptr) || written != part) return false;
        left -= part;
    }
    return true;
}

bool LayOutSet(const std::wstring& set) {
    if (platform::FileExists(platform::JoinPath(set, L"complete"))) return true;
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::wstring path = platform::JoinPath(set, L"C\\Users\\Anna\\Pictures\\album" + std::to_wstring(folder));
        if (!platform::CreateFolderTree(path)) return false;
        for (int file = 0; file < kSmallFilesPerFolder; ++file)
            if (!WriteFileOfSize(platform::JoinPath(path, L"photo" + std::to_wstring(file) + L".jpg"),
                                 1024 + 97 * static_cast<size_t>(file)))
                return false;
    }
    const std::wstring videos = platform::JoinPath(set, L"C\\Users\\Anna\\Videos");
    if (!platform::CreateFolderTree(videos)) return false;
    for (int file = 0; file < kLargeFiles; ++file)
        if (!WriteFileOfSize(platform::JoinPath(videos, L"clip" + std::to_wstring(file) + L".mp4"), kLargeBytes))
            return false;
    return WriteFileOfSize(platform::JoinPath(set, L"complete"), 0);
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

// Best of kRuns, in seconds; `prepare` runs before each timed run.
double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring root = argc > 1 ? std::wstring(argv[1]) : platform::JoinPath(temp, L"lmr-restore-bench");
    const std::wstring set = platform::JoinPath(root, L"set");
    const std::wstring target = platform::JoinPath(root, L"target");
    if (!LayOutSet(set)) {
        std::fprintf(stderr, "cannot lay out the set in %s\n", platform::ToUtf8(set).c_str());
        return 1;
    }
    quickrestore::SetContents contents;
    const double listing = BestSeconds([] {}, [&] { (void)quickrestore::ListSetContents(set, contents); });
    const double files = static_cast<double>(contents.files.size());
    const double megabytes = static_cast<double>(contents.TotalBytes()) / (1 << 20);
    std::printf("set: %s, %zu files, %.0f MiB\n", platform::ToUtf8(set).c_str(), contents.files.size(), megabytes);
    std::printf("listing the set:        %10.0f files/s\n", files / listing);

    size_t restored = 0;
    const double restore = BestSeconds(
        [&] { DeleteTree(target); },
        [&] {
            quickrestore::RestoreProgress progress;
            const quickrestore::RestoreReport report = quickrestore::RestoreFiles(contents, {target, {}}, progress);
            restored = report.Count(quickrestore::FileStatus::Restored);
        });
    std::printf("restore into a folder:  %10.0f files/s  %8.1f MiB/s  (%zu restored)\n", files / restore,
                megabytes / restore, restored);

    const double copy = BestSeconds([&] { DeleteTree(target); },
                                    [&] {
                                        for (const quickrestore::SetFile& file : contents.files) {
                                            const std::wstring to = platform::JoinPath(target, file.relativePath);
                                            (void)platform::CreateFolderTree(platform::FolderOf(to));
                                            CopyFileW(file.setPath.c_str(), to.c_str(), FALSE);
                                        }
                                    });
    std::printf("CopyFileW, same files:  %10.0f files/s  %8.1f MiB/s\n", files / copy, megabytes / copy);
    DeleteTree(target);
    return 0;
}
