#pragma once
// Copying the bytes of one file into a backup set, with its times and
// attributes carried over.
//
// Threads: the run's worker thread; nothing is shared.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/manifest/checksum.h"
#include "platform/full_path.h"

namespace engine {

// Why a file could not be saved.
enum class FailureReason {
    CannotOpen,    // the source could not be opened (other causes)
    Locked,        // another program holds the source open
    Denied,        // no permission to read the source
    Vanished,      // the source no longer exists
    ReadError,     // reading the source failed
    TooLarge,      // 4 GiB or more for a destination that cannot hold it
    CannotCreate,  // the copy could not be created in the set
    WriteError,    // writing the copy failed
    DiskFull,      // the destination ran out of space
    Cancelled,     // the run was stopped during this file
    Link,          // the source leads out of the folder it must lie in
    SameName,      // another file of the run has the same name (they differ in case only)
};

// Bytes moved per read and write. One buffer per file copy; nothing more of a
// file is held in memory.
inline constexpr DWORD kCopyChunkSize = 64 * 1024;

// Called after every chunk written with the bytes written so far; false stops
// the copy (it then fails as cancelled).
using ChunkCallback = std::function<bool(uint64_t bytesWritten)>;

struct CopyOutcome {
    bool ok = false;
    FailureReason reason = FailureReason::CannotOpen;
    DWORD error = 0;             // the system error behind `reason`
    FILETIME sourceLastWrite{};  // of the data copied (zero when it could not be read)
    FILETIME sourceChangeTime{};  // likewise, FILE_BASIC_INFO's ChangeTime
    Checksum128 checksum;         // of the bytes copied, computed as they passed
    bool created = false;        // the destination file was made (or replaced) by this copy
    uint64_t bytes = 0;          // bytes written
};

// How the copy is written. The defaults are the backup's: a file of the same
// name is replaced, the copy takes the source's attributes, and times and
// attributes are carried over where the destination takes them.
struct CopyRules {
    // False: the copy is made only under a free name; an existing file fails
    // the copy (CannotCreate, ERROR_FILE_EXISTS) and is left as it is.
    bool replaceExisting = true;
    // The copy's attributes; nullopt: those of the source a copy may carry.
    std::optional<DWORD> attributes;
    // The copy fails (WriteError) when its times and attributes cannot be set.
    bool metadataRequired = false;
    // The data is on the disk before the copy is closed, for a copy that is to
    // take the place of an existing file: a copy of a few chunks is written
    // through (each write returns once its data is stored, without flushing
    // the disk's whole cache), a larger one is written behind and flushed once.
    bool flush = false;
    // When set, the finished copy takes this name in the same folder,
    // replacing the file there (a read-only, hidden or system mark on it does
    // not stand in the way); until then it is written under its own name, so a
    // failed or stopped copy never touches the file it was to replace.
    std::wstring finalName;
    // When set, the source's data must really lie in this folder (see
    // platform::LiesWithin): a source that is a link to another place fails
    // (Link) before anything is read or created.
    std::optional<platform::FilePlace> sourceWithin;
};

// A reusable chunk buffer, so a run of many small files allocates once.
class CopyBuffer {
public:
    CopyBuffer() : bytes_(kCopyChunkSize) {}
    [[nodiscard]] char* data() { return bytes_.data(); }

private:
    std::vector<char> bytes_;
};

// Copies `source` (or `alternativeSource`, when given and the source cannot be
// opened) to `destination`, a path of any length. The destination is created
// as a new file; an existing file of that name is replaced unless the rules
// say otherwise. The data is checksummed as it passes. After the data, the source's creation, access and write times
// and the attributes of `source` itself (or those the rules give) are set on
// the copy through its open handle. A failed or cancelled copy leaves its
// partial file behind (under `destination`); deleting it is the caller's task.
[[nodiscard]] CopyOutcome CopyFileData(const std::wstring& source, const std::wstring& alternativeSource,
                                       const std::wstring& destination, const ChunkCallback& onChunk,
                                       CopyBuffer& buffer, const CopyRules& rules = {});

}  // namespace engine
