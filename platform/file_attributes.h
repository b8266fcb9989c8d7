#pragma once
// Reading and changing file attributes, with a seam for tests.
//
// Wine never clears FILE_ATTRIBUTE_ARCHIVE on a regular file, so tests of the
// incremental rules install their own store; the product always uses the real
// Win32 calls.
#include <windows.h>

#include <optional>
#include <string>

namespace platform {

class FileAttributeStore {
public:
    virtual ~FileAttributeStore() = default;
    // Attributes of `path`; `enumerated` is what a directory listing reported
    // (INVALID_FILE_ATTRIBUTES when the caller has no listing).
    virtual DWORD Read(const std::wstring& path, DWORD enumerated) = 0;
    virtual bool Write(const std::wstring& path, DWORD attributes) = 0;
};

// INVALID_FILE_ATTRIBUTES when the file cannot be asked.
[[nodiscard]] DWORD ReadFileAttributes(const std::wstring& path);
// The attributes of a listed file as the store sees them.
[[nodiscard]] DWORD ListedFileAttributes(const std::wstring& path, DWORD enumerated);
[[nodiscard]] bool WriteFileAttributes(const std::wstring& path, DWORD attributes);

struct FileStamp {
    DWORD attributes = 0;  // as the store sees them
    FILETIME lastWrite{};
};
// The attributes and last-write time of `path` in one query; nullopt when the
// file cannot be asked.
[[nodiscard]] std::optional<FileStamp> ReadFileStamp(const std::wstring& path);

// Wine makes no junctions: a test names folders in the environment variable
// LMRBACKUP_TEST_JUNCTIONS (full paths separated by ";"), and directory
// listings report those as junctions. Outside tests the variable is unset
// and this is always false.
inline constexpr wchar_t kTestJunctionsVariable[] = L"LMRBACKUP_TEST_JUNCTIONS";
[[nodiscard]] bool IsTestJunction(const std::wstring& folderPath);

// Installs a store for tests (null restores the real one); not thread-safe,
// install before any worker starts. Calls into an installed store are
// serialised, so it need not be thread-safe itself.
void SetFileAttributeStoreForTests(FileAttributeStore* store);

}  // namespace platform
