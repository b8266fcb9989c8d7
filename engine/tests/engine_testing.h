#pragma once
// Helpers for the engine's tests: scan results made from files on disk, a
// progress recorder that can stop the run, and an attribute store that
// remembers what the run changed (Wine never clears the archive bit itself).
#include <map>
#include <string>
#include <vector>

#include "engine/backup_job.h"
#include "platform/file_attributes.h"
#include "selection/scan_result.h"

namespace enginetest {

// A scan result listing `paths` in order, grouped by folder, with the sizes
// and attributes the file system reports.
selection::ScanResult ScanOf(const std::vector<std::wstring>& paths);

struct Event {
    engine::BackupEvent event;
    intptr_t argument;  // for Progress: the percent
    int32_t filesDone;  // for Progress
};

// Records every callback; answers kStopRun from the `stopAt`-th call on
// (counting from 1; 0 never stops).
struct Recorder {
    std::vector<Event> events;
    size_t stopAt = 0;

    static int16_t Callback(engine::BackupEvent event, intptr_t argument, void* self);
    // The percents of the Progress events, in order.
    [[nodiscard]] std::vector<int32_t> Percents() const;
    [[nodiscard]] size_t Count(engine::BackupEvent event) const;
};

// Keeps attribute changes in memory; reads fall through to the file system
// until a file was written.
class MemoryAttributeStore final : public platform::FileAttributeStore {
public:
    MemoryAttributeStore() { platform::SetFileAttributeStoreForTests(this); }
    ~MemoryAttributeStore() override { platform::SetFileAttributeStoreForTests(nullptr); }
    DWORD Read(const std::wstring& path, DWORD enumerated) override;
    bool Write(const std::wstring& path, DWORD attributes) override;
    [[nodiscard]] bool Changed(const std::wstring& path) const { return written_.count(path) != 0; }

private:
    std::map<std::wstring, DWORD> written_;
};

}  // namespace enginetest
