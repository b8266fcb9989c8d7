/*
 * Sends every attribute read and write through one FileAttributeStore pointer, which points at the
 * Win32 store unless a test installs another. Calls to the Win32 store go straight through; calls
 * to an installed store are serialised by one mutex. ReadFileStamp asks the system once for
 * attributes and write time, then passes those attributes through the store as if listed, so a
 * test store sees them too.
 */
#include "platform/file_attributes.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {

namespace {

class Win32AttributeStore final : public FileAttributeStore {
public:
    DWORD Read(const std::wstring& path, DWORD enumerated) override {
        // A listing's value is used as is; the system is asked only when there is none.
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
    // The pointer is read without the lock, which holds only because a test store is installed
    // before any worker starts.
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

// Read once: the variable belongs to the test that started the process.
bool IsTestJunction(const std::wstring& folderPath) {
    // Built once, on the first call; later changes to the variable are not seen.
    static const std::vector<std::wstring> junctions = [] {
        std::vector<std::wstring> list;
        wchar_t buffer[4096] = {};
        const DWORD length = GetEnvironmentVariableW(kTestJunctionsVariable, buffer, 4096);
        // Zero means unset or empty, and 4096 or more is the size needed when the buffer was too
        // small; either way the list stays empty.
        if (length == 0 || length >= 4096) return list;
        std::wstring_view text(buffer, length);
        while (!text.empty()) {
            // find gives npos when no ";" remains, which min turns into the end of the text; empty
            // pieces, as in "a;;b", are skipped.
            const size_t end = std::min(text.find(L';'), text.size());
            if (end > 0) list.push_back(WithoutTrailingBackslash(text.substr(0, end)));
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        return list;
    }();
    if (junctions.empty()) return false;
    const std::wstring folder = WithoutTrailingBackslash(folderPath);
    for (const std::wstring& junction : junctions)
        if (EqualsNoCase(junction, folder)) return true;
    return false;
}

}  // namespace platform
