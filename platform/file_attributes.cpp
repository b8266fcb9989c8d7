#include "platform/file_attributes.h"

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

}  // namespace

DWORD ReadFileAttributes(const std::wstring& path) { return g_store->Read(path, INVALID_FILE_ATTRIBUTES); }

DWORD ListedFileAttributes(const std::wstring& path, DWORD enumerated) { return g_store->Read(path, enumerated); }

bool WriteFileAttributes(const std::wstring& path, DWORD attributes) { return g_store->Write(path, attributes); }

void SetFileAttributeStoreForTests(FileAttributeStore* store) { g_store = store ? store : &g_win32Store; }

}  // namespace platform
