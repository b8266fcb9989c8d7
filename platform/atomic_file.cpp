/*
 * Writes files by filling a temporary file beside the target and moving it over, retrying the move
 * while another process briefly holds the target; it also claims new file names and reads whole
 * files. The temporary name carries the process and thread ids, so concurrent writers do not share
 * one.
 */
#include "platform/atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/handle.h"
#include "platform/path.h"

namespace platform {

static bool WriteAll(HANDLE file, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // WriteFile takes a DWORD count, so writes go in pieces of at most 1 GiB: 3 GiB takes
        // three calls. A short write counts as failure.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written != chunk) return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

// Moves the temporary file over the target. A reader that holds the target
// open for a moment (a virus scanner, the indexer, another program reading the
// file) makes the move fail; it is tried again for up to half a second.
static bool ReplaceWith(const std::wstring& temp, const std::wstring& target) {
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 25;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const bool heldFile = (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) &&
                              attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        // Only an existing file held by someone is waited for; a folder of that name or any other
        // error fails at once. Twenty tries with nineteen pauses of 25 ms wait about half a
        // second.
        if (!heldFile || attempt == kTries) return false;
        Sleep(kPauseMs);
    }
}

bool WriteFileAtomically(const std::wstring& path, const void* data, size_t size) {
    const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetCurrentThreadId()) + L".tmp";
    const std::wstring longTemp = ExtendedLengthPath(temp);
    {
        UniqueHandle file(CreateFileW(longTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        // The flush puts the bytes on disk before the move can make them the target.
        if (!WriteAll(file.get(), data, size) || !FlushFileBuffers(file.get())) {
            // The handle was opened without sharing, so it is closed before the delete.
            file.reset();
            DeleteFileW(longTemp.c_str());
            return false;
        }
    }
    if (!ReplaceWith(longTemp, ExtendedLengthPath(path))) {
        DeleteFileW(longTemp.c_str());
        return false;
    }
    return true;
}

bool WriteUtf16FileAtomically(const std::wstring& path, std::wstring_view text) {
    std::string bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return WriteFileAtomically(path, bytes);
}

ClaimResult ClaimNewFile(const std::wstring& path) {
    const UniqueHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    // CREATE_NEW fails if the name exists, so one racing caller alone creates it; the handle
    // closes on return, leaving an empty file.
    if (file) return ClaimResult::Claimed;
    const DWORD error = GetLastError();
    // A folder of that name answers "access denied".
    const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                       (error == ERROR_ACCESS_DENIED && FolderExists(path));
    return taken ? ClaimResult::Taken : ClaimResult::Failed;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    UniqueHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(file.get(), bytes.data() + done, chunk, &read, nullptr)) return false;
        // A file that shrank during reading ends early and the string is cut to what arrived; an
        // empty file gives empty bytes and true.
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return true;
}

}  // namespace platform
