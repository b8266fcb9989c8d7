#pragma once
// The progress of a job that works through a list of files on worker threads
// (a restore, a verification), read by whoever shows it. The job's own thread
// calls Begin, BeginFile and EndFile; AddBytes may come from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace engine {

class FileWorkProgress {
public:
    struct Snapshot {
        uint64_t bytesDone = 0;
        uint64_t bytesTotal = 0;
        size_t filesDone = 0;
        size_t filesTotal = 0;
        std::wstring currentFile;  // original path
    };
    void RequestStop() { stop_ = true; }
    [[nodiscard]] bool StopRequested() const { return stop_; }
    [[nodiscard]] const std::atomic<bool>* StopFlag() const { return &stop_; }
    [[nodiscard]] Snapshot Read() const {
        Snapshot snapshot{bytesDone_, bytesTotal_, filesDone_, filesTotal_, {}};
        std::lock_guard lock(currentLock_);
        snapshot.currentFile = current_;
        return snapshot;
    }

    void Begin(size_t files, uint64_t bytes) {
        filesTotal_ = files;
        bytesTotal_ = bytes;
        filesDone_ = 0;
        bytesDone_ = 0;
        settledBytes_ = 0;
    }
    void BeginFile(const std::wstring& path) {
        std::lock_guard lock(currentLock_);
        current_ = path;
    }
    void AddBytes(uint64_t bytes) { bytesDone_ += bytes; }
    // Counts the whole file as done, however far its work went.
    void EndFile(uint64_t fileBytes) {
        settledBytes_ += fileBytes;
        bytesDone_ = settledBytes_;
        ++filesDone_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> bytesDone_{0};
    std::atomic<uint64_t> bytesTotal_{0};
    std::atomic<size_t> filesDone_{0};
    std::atomic<size_t> filesTotal_{0};
    uint64_t settledBytes_ = 0;  // the job's own: sizes of the files ended so far
    mutable std::mutex currentLock_;
    std::wstring current_;
};

}  // namespace engine
