/*
 * Lists a folder's entries in batches through GetFileInformationByHandleEx, handing each to a
 * callback, and reads a file's change time. ListDirectory returns 0 on success or a Win32 error
 * code.
 */
#include "platform/directory_listing.h"

#include <vector>

#include "platform/handle.h"
#include "platform/path.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kListingBufferSize = 64 * 1024;

FILETIME ToFileTime(const LARGE_INTEGER& value) {
    return {value.LowPart, static_cast<DWORD>(value.HighPart)};
}

HANDLE OpenFolder(const std::wstring& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; sharing everything keeps
    // others' work on the folder unhindered.
    return CreateFileW(ExtendedLengthPath(path).c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsDotName(std::wstring_view name) {
    return name == L"." || name == L"..";
}

}  // namespace

DWORD ListDirectory(const std::wstring& folder, const std::function<void(const DirectoryEntry&)>& each) {
    // A root ("C:\", "\\server\share\") opens with its backslash, any other
    // folder without it.
    const std::wstring bare = WithoutTrailingBackslash(folder);
    UniqueHandle handle{OpenFolder(bare)};
    if (!handle) handle.reset(OpenFolder(WithTrailingBackslash(folder)));
    if (!handle) {
        const DWORD error = GetLastError();
        // A missing folder is reported as a missing path.
        return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
    }
    // 8-byte alignment for the records' 64-bit fields.
    std::vector<uint64_t> buffer(kListingBufferSize / sizeof(uint64_t));
    for (;;) {
        // Each call fills the buffer with as many records as fit and continues where the previous
        // call stopped; ERROR_NO_MORE_FILES ends the listing as success.
        if (!GetFileInformationByHandleEx(handle.get(), FileIdBothDirectoryInfo, buffer.data(),
                                          static_cast<DWORD>(kListingBufferSize))) {
            const DWORD error = GetLastError();
            return error == ERROR_NO_MORE_FILES ? 0 : error;
        }
        const auto* bytes = reinterpret_cast<const char*>(buffer.data());
        for (;;) {
            const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            DirectoryEntry entry;
            // The name is not null-terminated and its length is in bytes; the view points into the
            // buffer, so it is valid only during the callback.
            entry.name = std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t));
            if (!IsDotName(entry.name)) {
                entry.attributes = record->FileAttributes;
                // For a reparse point the record's EA size holds its tag.
                entry.reparseTag = (record->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? record->EaSize : 0;
                entry.size = static_cast<uint64_t>(record->EndOfFile.QuadPart);
                entry.lastWrite = ToFileTime(record->LastWriteTime);
                entry.changeTime = ToFileTime(record->ChangeTime);
                each(entry);
            }
            // Records are chained by byte offsets; 0 marks the last one in this batch.
            if (record->NextEntryOffset == 0) break;
            bytes += record->NextEntryOffset;
        }
    }
}

std::optional<FILETIME> ReadChangeTime(const std::wstring& path) {
    // FILE_READ_ATTRIBUTES with backup semantics opens files and folders alike.
    const UniqueHandle file{CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    FILE_BASIC_INFO basic{};
    if (!file || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) return std::nullopt;
    return ToFileTime(basic.ChangeTime);
}

}  // namespace platform
