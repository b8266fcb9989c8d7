#pragma once
// What a scan hands to the backup run: the selected files, folder by folder,
// with what the enumeration reported about each, the entries that could not
// be taken (with the reason), and the counts per category.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace selection {

enum class EntryKind : uint32_t { Folder = 0x41464423, File = 0x4E505641 };

// One selected file.
struct ScannedFile {
    std::wstring path;         // full path
    uint64_t size = 0;         // bytes, from the enumeration record
    DWORD attributes = 0;      // from the enumeration record
    FILETIME lastWriteTime{};  // as the file system stores it (UTC)
    int category = -1;         // the category claiming the extension; -1 for none or in filter modes
    FILETIME changeTime{};     // FILE_BASIC_INFO's ChangeTime (UTC); zero when unknown
};

// The selected files of one folder in enumeration order; never empty. A list
// gathered from a folder tree selection spans folders and has no folder.
struct ScannedFolder {
    std::wstring folder;  // with the trailing "\"; empty for a list spanning folders
    std::vector<ScannedFile> files;
};

enum class SkipReason {
    PathTooLong,       // the full path is beyond the system's limit for long-path names
    FolderUnreadable,  // the folder could not be listed (error holds the system code)
    ReparsePoint,      // a junction or directory link, not followed
};

// An entry the user selected that the scan could not take.
struct SkippedEntry {
    std::wstring path;  // folders end with "\"
    EntryKind kind = EntryKind::File;
    SkipReason reason = SkipReason::PathTooLong;
    DWORD error = 0;
};

struct CategoryStatistics {
    uint32_t files = 0;
    uint64_t bytes = 0;
};

struct ScanStatistics {
    std::vector<CategoryStatistics> categories;  // one per category of the set scanned, in its order
    uint32_t totalFiles = 0;                     // category modes: every selected file
    uint64_t totalBytes = 0;                     // category modes: every selected byte
    uint32_t filterFiles = 0;                    // filter modes
    uint64_t filterBytes = 0;
};

struct ScanResult {
    std::vector<ScannedFolder> folders;
    // Incremental scans: the selected files whose archive attribute says they
    // are unchanged. They are not saved by the archive rule; the run decides
    // by its own rule where that attribute cannot be trusted, and lists them
    // in the set's manifest. Not counted in the statistics.
    bool incremental = false;
    std::vector<ScannedFolder> unchanged;
    std::vector<SkippedEntry> skipped;
    ScanStatistics statistics;

    [[nodiscard]] size_t FileCount() const {
        size_t count = 0;
        for (const ScannedFolder& folder : folders) count += folder.files.size();
        return count;
    }
    [[nodiscard]] uint64_t ByteCount() const {
        uint64_t bytes = 0;
        for (const ScannedFolder& folder : folders)
            for (const ScannedFile& file : folder.files) bytes += file.size;
        return bytes;
    }
    void Clear() { *this = ScanResult{}; }
};

}  // namespace selection
