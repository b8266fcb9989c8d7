/*
 * Lays out benchmark data on disk and reads a folder back as a scan result. WriteFileOfSize does
 * all the file writing for the other functions, repeating a block until the size is reached. Each
 * layout function checks for a marker file first and writes it last, so a finished layout is
 * skipped and an interrupted one is written again. WalkIntoScan recurses folder by folder and adds
 * one entry for each folder that holds files.
 */
#include "bench/common/bench_files.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "platform/handle.h"
#include "platform/path.h"

namespace benchfiles {

bool WriteFileOfSize(const std::wstring& path, uint64_t size, const std::vector<char>& block) {
    platform::UniqueHandle file{
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return false;
    // A size of zero writes nothing, but CREATE_ALWAYS still leaves an empty file; the marker
    // files rely on this. A 256 MiB file with a 1 MiB block takes 256 writes.
    for (uint64_t left = size; left > 0;) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(left, block.size()));
        DWORD written = 0;
        // A short write counts as a failure, the same as an error.
        if (!WriteFile(file.get(), block.data(), chunk, &written, nullptr) || written != chunk) return false;
        left -= chunk;
    }
    return true;
}

bool LayOutSmallFileTree(const std::wstring& root) {
    constexpr int kFolders = 200;
    constexpr int kFilesPerFolder = 100;
    const wchar_t* const kExtensions[] = {L"jpg", L"mp3", L"txt", L"mov", L"doc", L"nef", L"png", L"dat"};
    const std::vector<char> block(8, 'x');
    if (platform::FileExists(platform::JoinPath(root, L"complete"))) return true;
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::wstring path = platform::JoinPath(
            root, L"top" + std::to_wstring(folder / 20) + L"\\folder" + std::to_wstring(folder % 20));
        if (!platform::CreateFolderTree(path)) return false;
        for (int file = 0; file < kFilesPerFolder; ++file) {
            // The extension rotates with folder plus file, so neighbouring folders start at
            // different extensions: folder 1, file 0 gets "mp3".
            const wchar_t* extension = kExtensions[(folder + file) % std::size(kExtensions)];
            // Sizes are 0 to 6 bytes, so the 8-byte block covers each file in one write.
            if (!WriteFileOfSize(platform::JoinPath(path, L"file" + std::to_wstring(file) + L"." + extension),
                                 static_cast<uint64_t>(file % 7), block))
                return false;
        }
    }
    // Written only after every file, so an early failure leaves no marker and the next call lays
    // the tree out again.
    return WriteFileOfSize(platform::JoinPath(root, L"complete"), 0, block);
}

namespace {

struct DataSet {
    const wchar_t* name;
    int folders;
    int filesPerFolder;
    uint64_t minSize;
    uint64_t maxSize;  // sizes are spread evenly on a log scale between the two
    unsigned seed;     // each set draws its own sizes, laid out alone or with the others
};

// A: large files; B: many small files in 200 folders; C: a mixed set; D: many
// small files in one folder (Wine checks each new name against the folder).
constexpr DataSet kCopySets[] = {
    {L"A", 1, 4, 256ULL << 20, 256ULL << 20, 20261212},
    {L"B", 200, 100, 4096, 4096, 20261213},
    {L"C", 20, 100, 1024, 8ULL << 20, 20261214},
    {L"D", 1, 5000, 4096, 4096, 20261215},
};

}  // namespace

bool LayOutCopySet(const std::wstring& root, const std::wstring& name) {
    const auto set = std::find_if(std::begin(kCopySets), std::end(kCopySets),
                                  [&](const DataSet& candidate) { return name == candidate.name; });
    if (set == std::end(kCopySets)) return false;
    const std::wstring folder = platform::JoinPath(root, L"data\\" + name);
    const std::wstring done = platform::JoinPath(root, L"data\\" + name + L".complete");
    if (platform::FileExists(done)) return true;
    std::vector<char> block(1 << 20);
    // The block is filled first from the set's own seed, and the sizes continue from the same
    // generator, so both come out the same on every run.
    std::mt19937 random(set->seed);
    for (char& c : block) c = static_cast<char>(random());
    std::uniform_real_distribution<double> spread(std::log(static_cast<double>(set->minSize)),
                                                  std::log(static_cast<double>(set->maxSize)));
    for (int f = 0; f < set->folders; ++f) {
        const std::wstring sub = platform::JoinPath(folder, L"folder" + std::to_wstring(f));
        if (!platform::CreateFolderTree(sub)) return false;
        for (int n = 0; n < set->filesPerFolder; ++n) {
            // Drawing the logarithm and taking exp spreads sizes evenly on a log scale. For C, a
            // draw of 11.0 between log 1024 (about 6.93) and log 8 MiB (about 15.94) gives about
            // 59,874 bytes; the cast truncates.
            const auto size = static_cast<uint64_t>(std::exp(spread(random)));
            if (!WriteFileOfSize(platform::JoinPath(sub, L"file" + std::to_wstring(n) + L".dat"), size, block))
                return false;
        }
    }
    if (!WriteFileOfSize(done, 0, block)) return false;
    fwprintf(stderr, L"laid out set %ls\n", name.c_str());
    return true;
}

void WalkIntoScan(const std::wstring& folder, selection::ScanResult& scan) {
    WIN32_FIND_DATAW found;
    // The "*" pattern lists every entry; a folder that cannot be opened adds nothing.
    const platform::UniqueFindHandle find{FindFirstFileW(platform::JoinPath(folder, L"*").c_str(), &found)};
    if (!find) return;
    selection::ScannedFolder files{platform::WithTrailingBackslash(folder), {}};
    std::vector<std::wstring> subfolders;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = platform::JoinPath(folder, name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            subfolders.push_back(path);
        } else {
            // The size joins the two halves, so a high part of 1 and a low part of 0 give 4 GiB.
            files.files.push_back({path, (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow,
                                   found.dwFileAttributes, found.ftLastWriteTime});
        }
    } while (FindNextFileW(find.get(), &found));
    // A folder with no files gets no entry of its own, but its subfolders are still walked.
    if (!files.files.empty()) scan.folders.push_back(std::move(files));
    // Subfolders are walked after this folder's entry is pushed, so a parent with files comes
    // before its children in scan.folders.
    for (const std::wstring& sub : subfolders) WalkIntoScan(sub, scan);
}

}  // namespace benchfiles
