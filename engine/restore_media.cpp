#include "engine/restore_media.h"

#include <atomic>
#include <memory>

#include "config/configuration.h"
#include "engine/catalogue/set_layout.h"
#include "platform/file_attributes.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/worker_thread.h"

namespace engine {

namespace {

bool IsFile(const std::wstring& path) {
    return platform::FileExists(path) && !platform::FolderExists(path);
}

void WriteSetMarker(const std::wstring& setFolder) {
    const std::wstring marker = platform::JoinPath(setFolder, kSetMarkerName);
    platform::UniqueHandle file{
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return;
    file.reset();
    if (config::GetInstallInt(config::install::kHideBackupedFlag)) {
        const DWORD attributes = GetFileAttributesW(marker.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(marker.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
}

}  // namespace

void MarkAndEquipSet(const std::wstring& categoryFile, const std::wstring& setFolder) {
    if (config::GetInstallInt(config::install::kSupportBackupedFlag)) WriteSetMarker(setFolder);
    if (config::GetProductInt(config::product::kCopyCategory) && !categoryFile.empty())
        CopyFileW(categoryFile.c_str(), platform::JoinPath(setFolder, kSetCategoryFileName).c_str(), FALSE);
    if (config::GetProductInt(config::product::kCopyRestore)) CopyRestoreMedia(setFolder);
}

void CopyRestoreMedia(const std::wstring& setFolder) {
    const std::wstring program = config::Config().programFolder;
    if (!IsFile(platform::JoinPath(program, kRestoreToolName))) return;
    for (const RestoreMediaFile& file : kRestoreMedia)
        CopyFileW(platform::JoinPath(program, file.programFile).c_str(),
                  platform::JoinPath(setFolder, file.setFile).c_str(), FALSE);
}

bool LaunchRestoreTool(const BackupSetRecord& record) {
    std::wstring tool = platform::JoinPath(record.saveTo, kRestoreToolName);
    if (record.saveTo.empty() || !IsFile(tool))
        tool = platform::JoinPath(config::Config().programFolder, kRestoreToolName);
    if (!IsFile(tool)) return false;
    return platform::StartProgram(tool, L"/F:\"" + record.destDozFile + L"\"").has_value();
}

bool IsArchivedAlready(const std::wstring& path) {
    return (platform::ReadFileAttributes(path) & FILE_ATTRIBUTE_ARCHIVE) == 0;
}

void MarkSourceBackedUp(const SavedSource& file) {
    const std::optional<platform::FileStamp> now = platform::ReadFileStamp(file.path);
    if (!now || !(now->attributes & FILE_ATTRIBUTE_ARCHIVE)) return;
    if (CompareFileTime(&now->lastWrite, &file.lastWrite) != 0) return;
    (void)platform::WriteFileAttributes(file.path, now->attributes & ~FILE_ATTRIBUTE_ARCHIVE);
}

void MarkSourcesBackedUp(const std::vector<SavedSource>& files) {
    constexpr unsigned kHelpers = 2;  // besides the calling thread
    std::atomic<size_t> next = 0;
    const auto markRest = [&] {
        for (size_t index = next++; index < files.size(); index = next++) MarkSourceBackedUp(files[index]);
    };
    std::vector<std::unique_ptr<platform::WorkerThread>> helpers;
    for (unsigned i = 0; i < kHelpers && files.size() > 1; ++i) {
        helpers.push_back(std::make_unique<platform::WorkerThread>(markRest));
        (void)helpers.back()->Start();
    }
    markRest();
    helpers.clear();  // each waits for its thread
}

}  // namespace engine
