#include "platform/file_attributes.h"

#include <mutex>

#include "platform/path.h"

namespace platform {

namespace {

class Win32AttributeStore final : public FileAttributeStore {
public:
    DWORD Read(const std::wstring& path, DWORD enumerated) override {
        if (enumerated != INVALID_FILE_ATTRIBUTES) return enumerated;
        return GetFileAttributesW(ExtendedLengthPath(path).c_str());
    }
    bool Write(const std::wstring& path, DWORD attributes) override {
        return SetFileAttributesW(ExtendedLengthPath(path).c_str(), attributes) != FALSE;
    }
};

Win32AttributeStore g_win32Store;
FileAttributeStore* g_store = &g_win32Store;
std::mutex g_testStoreLock;  // a test store is called by one thread at a time

DWORD ReadThroughStore(const std::wstring& path, DWORD enumerated) {
    if (g_store == &g_win32Store) return g_win32Store.Read(path, enumerated);
    const std::lock_guard guard{g_testStoreLock};
    return g_store->Read(path, enumerated);
}

}  // namespace

DWORD ReadFileAttributes(const std::wstring& path) {
    return ReadThroughStore(path, INVALID_FILE_ATTRIBUTES);
}

DWORD ListedFileAttributes(const std::wstring& path, DWORD enumerated) {
    return ReadThroughStore(path, enumerated);
}

bool WriteFileAttributes(const std::wstring& path, DWORD attributes) {
    if (g_store == &g_win32Store) return g_win32Store.Write(path, attributes);
    const std::lock_guard guard{g_testStoreLock};
    return g_store->Write(path, attributes);
}

std::optional<FileStamp> ReadFileStamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(ExtendedLengthPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return FileStamp{ReadThroughStore(path, data.dwFileAttributes), data.ftLastWriteTime};
}

void SetFileAttributeStoreForTests(FileAttributeStore* store) {
    g_store = store ? store : &g_win32Store;
}

}  // namespace platform
