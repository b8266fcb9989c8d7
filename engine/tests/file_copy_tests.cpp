/*
 * Tests the file copy routines: progress after each chunk with cumulative byte counts, a checksum
 * matching the target, and the source's write time and attributes carried over. Other tests cover
 * replacing a read-only target, stopping from the callback, refusing a taken name, and the failure
 * reasons for locked, missing and uncreatable files. A locked source is read from an alternative
 * path while keeping the live file's attributes. One CopyBuffer is reused across the copies in
 * each test.
 */
#include <gtest/gtest.h>

#include "engine/copy_ahead.h"
#include "engine/file_copy.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

using namespace engine;

namespace {

uint64_t WriteTimeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    (void)GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    // Packs the FILETIME halves into one 64-bit count of 100-nanosecond ticks.
    return (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
}

void SetWriteTime(const std::wstring& path, uint64_t ticks) {
    platform::UniqueHandle file{
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    // Splits the tick count into the low and high FILETIME words.
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
}

}  // namespace

TEST(CopyFileData, SizesChunksTimesAndAttributes) {
    testkit::TempFolder folder;
    CopyBuffer buffer;
    struct Case {
        size_t size;
        std::vector<uint64_t> chunks;  // bytes written after each chunk
    };
    // Zero bytes produce no callback, and up to one chunk produces a single callback. One byte
    // more than a chunk produces two callbacks, at kCopyChunkSize and then kCopyChunkSize + 1.
    const Case cases[] = {
        {0, {}},
        {10240, {10240}},
        {kCopyChunkSize, {kCopyChunkSize}},
        {kCopyChunkSize + 1, {kCopyChunkSize, kCopyChunkSize + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::wstring source = folder / L"source.bin";
        const std::wstring target = folder / (L"copy" + std::to_wstring(c.size));
        testkit::WriteTree(folder.path(), {{L"source.bin", std::string(c.size, 's'), FILE_ATTRIBUTE_HIDDEN}});
        // A fixed write time that the copy must carry to the target.
        SetWriteTime(source, 130'000'000'000'000'000ULL);
        std::vector<uint64_t> chunks;
        const CopyOutcome outcome = CopyFileData(
            source, L"", target,
            [&](uint64_t written) {
                chunks.push_back(written);
                return true;
            },
            buffer);
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(testkit::ReadFileBytes(target), std::string(c.size, 's'));
        EXPECT_EQ(outcome.checksum, ChecksumOfFile(target));  // of every chunk, in order
        EXPECT_EQ(WriteTimeOf(target), 130'000'000'000'000'000ULL);
        EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
        // Clears the hidden attribute before the next case rewrites the source.
        SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(CopyFileData, ReplacesAnExistingCopyAndStopsWhenAsked) {
    testkit::TempFolder folder;
    CopyBuffer buffer;
    testkit::WriteTree(folder.path(), {{L"source.bin", std::string(3 * kCopyChunkSize, 'n')},
                                       {L"old.bin", std::string(5 * kCopyChunkSize, 'o'), FILE_ATTRIBUTE_READONLY}});
    // A read-only target five chunks long is replaced and ends up exactly three chunks of the new
    // data.
    EXPECT_TRUE(CopyFileData(folder / L"source.bin", L"", folder / L"old.bin", nullptr, buffer).ok);
    EXPECT_EQ(testkit::ReadFileBytes(folder / L"old.bin"), std::string(3 * kCopyChunkSize, 'n'));

    int calls = 0;
    const CopyOutcome stopped = CopyFileData(
        folder / L"source.bin", L"", folder / L"stopped.bin", [&](uint64_t) { return ++calls < 2; }, buffer);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.reason, FailureReason::Cancelled);
    EXPECT_EQ(calls, 2);
}

// A copy that may only take a free name never touches a file already there,
// also when the caller drops what a failed copy made.
TEST(CopyFileData, AFreeNameOnlyLeavesAnExistingFileAlone) {
    testkit::TempFolder folder;
    CopyBuffer buffer;
    testkit::WriteTree(folder.path(), {{L"source.bin", "new"}, {L"taken.bin", "someone else's"}});
    // With replaceExisting false, a taken name fails with ERROR_FILE_EXISTS and the existing
    // content stays.
    FileCopyJob job{folder / L"source.bin", L"", folder / L"taken.bin"};
    job.rules.replaceExisting = false;
    const CopyOutcome outcome = CopyWholeFile(job, nullptr, buffer);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, FailureReason::CannotCreate);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(testkit::ReadFileBytes(folder / L"taken.bin"), "someone else's");
}

TEST(CopyFileData, LockedSourceUsesTheAlternative) {
    testkit::TempFolder folder;
    CopyBuffer buffer;
    testkit::WriteTree(folder.path(), {{L"live.txt", "live", FILE_ATTRIBUTE_SYSTEM}, {L"shadow.txt", "snapshot"}});
    // Share mode 0 keeps the source locked for as long as this handle lives.
    const platform::UniqueHandle holder{CreateFileW((folder / L"live.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                    nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_TRUE(holder);
    const CopyOutcome locked = CopyFileData(folder / L"live.txt", L"", folder / L"a.txt", nullptr, buffer);
    EXPECT_EQ(locked.reason, FailureReason::Locked);

    // The data comes from the alternative file, while the attributes come from the locked live
    // file.
    ASSERT_TRUE(CopyFileData(folder / L"live.txt", folder / L"shadow.txt", folder / L"b.txt", nullptr, buffer).ok);
    EXPECT_EQ(testkit::ReadFileBytes(folder / L"b.txt"), "snapshot");
    EXPECT_TRUE(GetFileAttributesW((folder / L"b.txt").c_str()) & FILE_ATTRIBUTE_SYSTEM)
        << "the live file's attributes";

    // A missing source is reported as Vanished, and a target whose folder does not exist as
    // CannotCreate.
    const CopyOutcome missing = CopyFileData(folder / L"none.txt", L"", folder / L"c.txt", nullptr, buffer);
    EXPECT_EQ(missing.reason, FailureReason::Vanished);
    const CopyOutcome noFolder =
        CopyFileData(folder / L"shadow.txt", L"", folder / L"no\\such\\d.txt", nullptr, buffer);
    EXPECT_EQ(noFolder.reason, FailureReason::CannotCreate);
}
