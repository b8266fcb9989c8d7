#include "bench/common/bench_files.h"

#include <windows.h>

#include <algorithm>

#include "platform/handle.h"
#include "platform/path.h"

namespace benchfiles {

bool WriteFileOfSize(const std::wstring& path, uint64_t size, const std::vector<char>& block) {
    platform::UniqueHandle file{
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return false;
    for (uint64_t left = size; left > 0;) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(left, block.size()));
        DWORD written = 0;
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
            const wchar_t* extension = kExtensions[(folder + file) % std::size(kExtensions)];
            if (!WriteFileOfSize(platform::JoinPath(path, L"file" + std::to_wstring(file) + L"." + extension),
                                 static_cast<uint64_t>(file % 7), block))
                return false;
        }
    }
    return WriteFileOfSize(platform::JoinPath(root, L"complete"), 0, block);
}

void WalkIntoScan(const std::wstring& folder, selection::ScanResult& scan) {
    WIN32_FIND_DATAW found;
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
            files.files.push_back({path, (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow,
                                   found.dwFileAttributes, found.ftLastWriteTime});
        }
    } while (FindNextFileW(find.get(), &found));
    if (!files.files.empty()) scan.folders.push_back(std::move(files));
    for (const std::wstring& sub : subfolders) WalkIntoScan(sub, scan);
}

}  // namespace benchfiles
