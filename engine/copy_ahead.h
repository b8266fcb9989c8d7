#pragma once
// Copies small files on worker threads ahead of a run (a backup or a
// restore), so that the per-file work of opening, creating and closing
// overlaps between files. The run queues files in its own order and takes the
// results in that order; it alone reports progress, replaying each file's
// chunks.
//
// Threads: Queue, TakeNext and the destructor are called by the run's worker
// thread; the copies and the stop question run on the pool's own threads.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_copy.h"
#include "platform/slim_lock.h"
#include "platform/worker_thread.h"

namespace engine {

// Files up to this size (8 MiB) may be copied ahead; larger ones are copied by
// the run itself, so that their chunk events come while their data moves.
// A stop reaches the copies under way at their next chunk either way.
inline constexpr uint64_t kCopyAheadMaxSize = 128 * kCopyChunkSize;
// How many files the pool may hold queued or copied but not yet taken.
inline constexpr size_t kCopyAheadWindow = 16;
inline constexpr unsigned kCopyAheadThreads = 2;
// For copies that mostly wait on the disk rather than on the processor (each
// put on the disk and renamed over an existing file): more of them under way
// at once keep the disk busy.
inline constexpr unsigned kCopyAheadDiskBoundThreads = 4;

struct FileCopyJob {
    std::wstring source;
    std::wstring alternativeSource;  // the shadow-copy path, or empty
    std::wstring destination;
    CopyRules rules;
};

struct FileCopyResult {
    std::wstring destination;
    CopyOutcome outcome;
    uint32_t chunks = 0;  // chunk callbacks the copy made
};

// Copies one file as CopyFileData does; a failed or cancelled copy leaves
// nothing: the partial file it made is deleted (a file it was not allowed to
// replace stays untouched).
[[nodiscard]] CopyOutcome CopyWholeFile(const FileCopyJob& job, const ChunkCallback& onChunk, CopyBuffer& buffer);

// Asked at every chunk of the pool's copies; true cancels them.
using StopQuestion = std::function<bool()>;

class CopyAhead {
public:
    explicit CopyAhead(StopQuestion stopAsked = nullptr, unsigned threads = kCopyAheadThreads)
        : stopAsked_(std::move(stopAsked)), threadCount_(threads) {}
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;
    // Stops the copies under way, waits for the threads, and deletes every
    // copy that was made but not taken, so that nothing the run did not
    // report stays in the set.
    ~CopyAhead();

    // Queues a copy; starts the threads on first use.
    void Queue(FileCopyJob job);
    // Waits for the oldest queued copy and hands over its result; its file
    // (when saved) is then the caller's.
    [[nodiscard]] FileCopyResult TakeNext();

private:
    enum class State { Waiting, Copying, Done };
    struct Slot {
        FileCopyJob job;
        State state = State::Waiting;
        FileCopyResult result;
    };

    void StartThreads();
    void WorkLoop();
    // Copy on a pool thread: a failure to allocate becomes a failed file, so
    // the run waiting for this file in order is never left waiting.
    FileCopyResult CopyOnPoolThread(const FileCopyJob& job, std::unique_ptr<CopyBuffer>& buffer) const;
    Slot* NextWaiting();
    FileCopyResult Copy(const FileCopyJob& job, CopyBuffer& buffer) const;

    const StopQuestion stopAsked_;
    const unsigned threadCount_;
    platform::SlimLock lock_;
    platform::SlimCondition changed_;
    std::deque<Slot> slots_;              // oldest first; elements stay in place while others come and go
    std::atomic<bool> stopping_ = false;  // also read by copies under way, outside the lock
    std::vector<std::unique_ptr<platform::WorkerThread>> threads_;
    CopyBuffer callerBuffer_;  // used only when no thread could start
};

}  // namespace engine
