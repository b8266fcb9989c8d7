#include "engine/file_copy.h"

#include "platform/full_path.h"
#include "platform/handle.h"
#include "platform/path.h"

namespace engine {

namespace {

// Attributes a copy may carry; the rest (compressed, sparse, reparse point,
// encrypted) describe the source's storage, not its content.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                    FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

CopyOutcome Failure(FailureReason reason, DWORD error) {
    CopyOutcome outcome;
    outcome.reason = reason;
    outcome.error = error;
    return outcome;
}

FailureReason OpenFailureReason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return FailureReason::Vanished;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FailureReason::Locked;
        case ERROR_ACCESS_DENIED:
            return FailureReason::Denied;
        default:
            return FailureReason::CannotOpen;
    }
}

bool IsDiskFull(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

HANDLE OpenSource(const std::wstring& path) {
    return CreateFileW(platform::ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Copies up to this size that must be on the disk are written through.
constexpr uint64_t kWriteThroughMaxSize = 4 * kCopyChunkSize;

// The name is normally free (a backup set is a new folder, a restore asks
// first): creating the file as new spares the file system a truncation. Only
// a name that exists already is replaced, and only when the rules allow it.
// A copy that is to take another name at the end is opened for that too.
HANDLE CreateDestination(const std::wstring& path, const CopyRules& rules, bool writeThrough) {
    const std::wstring name = platform::ExtendedLengthPath(path);
    const DWORD access = GENERIC_WRITE | (rules.finalName.empty() ? 0 : DELETE);
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (writeThrough ? FILE_FLAG_WRITE_THROUGH : 0);
    HANDLE file = CreateFileW(name.c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && rules.replaceExisting) {
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only leftover must not block the copy
        file = CreateFileW(name.c_str(), access, 0, nullptr, CREATE_ALWAYS, flags, nullptr);
    }
    return file;
}

// Whether a copy that must be on the disk is written through (small) or
// flushed at the end (large): written through, a large copy would wait for
// the disk at every chunk.
bool WritesThrough(HANDLE input) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(input, &size) && static_cast<uint64_t>(size.QuadPart) <= kWriteThroughMaxSize;
}

// Gives the finished copy, still open, the name `target`, replacing the file
// there; a read-only, hidden or system mark on that file is cleared first and
// put back when the replace fails. Returns the system error, 0 on success.
DWORD ReplaceWith(HANDLE copy, const std::wstring& target) {
    constexpr DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const std::wstring name = platform::ExtendedLengthPath(target);
    const DWORD existing = GetFileAttributesW(name.c_str());
    const bool clear = existing != INVALID_FILE_ATTRIBUTES && (existing & kInTheWay) != 0;
    if (clear) SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (platform::RenameOpenFile(copy, target, true)) return 0;
    const DWORD error = GetLastError();
    if (clear) SetFileAttributesW(name.c_str(), existing);
    return error;
}

// Sets the times and attributes on the copy; false when the file system refused.
bool CarryOver(HANDLE output, const FILE_BASIC_INFO& times, DWORD attributes) {
    FILE_BASIC_INFO copied = times;
    copied.ChangeTime.QuadPart = 0;  // left to the file system
    copied.FileAttributes = attributes;
    return SetFileInformationByHandle(output, FileBasicInfo, &copied, sizeof copied);
}

}  // namespace

CopyOutcome CopyFileData(const std::wstring& source, const std::wstring& alternativeSource,
                         const std::wstring& destination, const ChunkCallback& onChunk, CopyBuffer& buffer,
                         const CopyRules& rules) {
    platform::UniqueHandle input{OpenSource(source)};
    const DWORD openError = input ? 0 : GetLastError();
    const bool fromAlternative = !input && !alternativeSource.empty();
    if (fromAlternative) input.reset(OpenSource(alternativeSource));
    if (!input) return Failure(OpenFailureReason(openError), openError);
    if (rules.sourceWithin && !platform::LiesWithin(input.get(), *rules.sourceWithin))
        return Failure(FailureReason::Link, 0);

    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandleEx(input.get(), FileBasicInfo, &times, sizeof times)) times = FILE_BASIC_INFO{};

    const bool writeThrough = rules.flush && WritesThrough(input.get());
    platform::UniqueHandle output{CreateDestination(destination, rules, writeThrough)};
    if (!output) {
        const DWORD error = GetLastError();
        return Failure(IsDiskFull(error) ? FailureReason::DiskFull : FailureReason::CannotCreate, error);
    }
    const auto failure = [](FailureReason reason, DWORD error, uint64_t bytes) {
        CopyOutcome outcome = Failure(reason, error);
        outcome.created = true;
        outcome.bytes = bytes;
        return outcome;
    };
    const auto writeFailure = [&](DWORD error, uint64_t bytes) {
        return failure(IsDiskFull(error) ? FailureReason::DiskFull : FailureReason::WriteError, error, bytes);
    };

    uint64_t written = 0;
    ChecksumStream checksum;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(input.get(), buffer.data(), kCopyChunkSize, &read, nullptr))
            return failure(FailureReason::ReadError, GetLastError(), written);
        if (read == 0) break;
        DWORD put = 0;
        const bool failed = !WriteFile(output.get(), buffer.data(), read, &put, nullptr);
        if (failed || put != read) return writeFailure(failed ? GetLastError() : ERROR_DISK_FULL, written);
        checksum.Add(buffer.data(), read);
        written += read;
        if (onChunk && !onChunk(written)) return failure(FailureReason::Cancelled, 0, written);
    }

    DWORD attributes = 0;
    if (rules.attributes) {
        attributes = *rules.attributes;
    } else {
        // The live file's attributes, also when the data came from a shadow copy.
        attributes = times.FileAttributes;
        if (fromAlternative) attributes = GetFileAttributesW(platform::ExtendedLengthPath(source).c_str());
        attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kCopiedAttributes;
    }
    if (!CarryOver(output.get(), times, attributes) && rules.metadataRequired)
        return writeFailure(GetLastError(), written);
    if (rules.flush && !writeThrough && !FlushFileBuffers(output.get())) return writeFailure(GetLastError(), written);
    if (!rules.finalName.empty()) {
        if (const DWORD error = ReplaceWith(output.get(), rules.finalName); error != 0)
            return failure(FailureReason::WriteError, error, written);
    }

    CopyOutcome outcome;
    outcome.ok = true;
    outcome.created = true;
    outcome.bytes = written;
    outcome.sourceLastWrite.dwLowDateTime = times.LastWriteTime.LowPart;
    outcome.sourceLastWrite.dwHighDateTime = static_cast<DWORD>(times.LastWriteTime.HighPart);
    outcome.sourceChangeTime.dwLowDateTime = times.ChangeTime.LowPart;
    outcome.sourceChangeTime.dwHighDateTime = static_cast<DWORD>(times.ChangeTime.HighPart);
    outcome.checksum = checksum.Finish();
    return outcome;
}

}  // namespace engine
