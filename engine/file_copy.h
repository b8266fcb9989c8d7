#pragma once
// Copying the bytes of one file into a backup set, with its times and
// attributes carried over.
//
// Threads: the run's worker thread; nothing is shared.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// opened) to `destination`. The destination is created as a new file; an
// existing file of that name is replaced. After the data, the source's
// creation, access and write times and the attributes of `source` itself are
// set on the copy through its open handle. A failed or cancelled copy leaves
// its partial file behind; deleting it is the caller's task.
[[nodiscard]] CopyOutcome CopyFileData(const std::wstring& source, const std::wstring& alternativeSource,
                                       const std::wstring& destination, const ChunkCallback& onChunk,
                                       CopyBuffer& buffer);

}  // namespace engine
