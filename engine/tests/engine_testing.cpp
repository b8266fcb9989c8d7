/*
 * Builds scan results from files on disk, records backup callbacks and can stop a run at a chosen
 * call, and keeps attribute writes in memory.
 */
#include "engine/tests/engine_testing.h"

#include "platform/path.h"

namespace enginetest {

selection::ScanResult ScanOf(const std::vector<std::wstring>& paths) {
    selection::ScanResult scan;
    for (const std::wstring& path : paths) {
        const std::wstring folder = platform::WithTrailingBackslash(platform::FolderOf(path));
        // A new folder group starts only when the folder differs from the previous path's folder,
        // so paths from one folder that are not adjacent form separate groups.
        if (scan.folders.empty() || scan.folders.back().folder != folder) scan.folders.push_back({folder, {}});
        selection::ScannedFile file;
        file.path = path;
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A file that cannot be queried keeps the default size, attributes and time.
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            file.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
            file.attributes = data.dwFileAttributes;
            file.lastWriteTime = data.ftLastWriteTime;
        }
        scan.folders.back().files.push_back(file);
    }
    return scan;
}

int16_t Recorder::Callback(engine::BackupEvent event, intptr_t argument, void* self) {
    Recorder& recorder = *static_cast<Recorder*>(self);
    Event recorded{event, argument, 0};
    if (event == engine::BackupEvent::Progress) {
        const auto* info = reinterpret_cast<const engine::ProgressInfo*>(argument);
        // For Progress the argument points at a ProgressInfo, so its percent is stored in place of
        // the pointer.
        recorded.argument = info->percent;
        recorded.filesDone = info->filesDone;
    }
    recorder.events.push_back(recorded);
    // For example, with stopAt 3 the third call and every later one return kStopRun.
    return recorder.stopAt && recorder.events.size() >= recorder.stopAt ? engine::kStopRun : 0;
}

std::vector<int32_t> Recorder::Percents() const {
    std::vector<int32_t> percents;
    for (const Event& e : events)
        if (e.event == engine::BackupEvent::Progress) percents.push_back(static_cast<int32_t>(e.argument));
    return percents;
}

size_t Recorder::Count(engine::BackupEvent event) const {
    size_t count = 0;
    for (const Event& e : events) count += e.event == event;
    return count;
}

DWORD MemoryAttributeStore::Read(const std::wstring& path, DWORD enumerated) {
    // A written value wins. Otherwise the enumerated value is used, and the file system is asked
    // only when that value is INVALID_FILE_ATTRIBUTES.
    if (const auto found = written_.find(path); found != written_.end()) return found->second;
    return enumerated != INVALID_FILE_ATTRIBUTES ? enumerated : GetFileAttributesW(path.c_str());
}

bool MemoryAttributeStore::Write(const std::wstring& path, DWORD attributes) {
    written_[path] = attributes;
    return true;
}

}  // namespace enginetest
