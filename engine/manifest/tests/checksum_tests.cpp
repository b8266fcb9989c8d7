/*
 * Tests ChecksumStream against fixed expected texts, fed both in one call and in 777-byte pieces.
 * Also tests the hex text round trip and what it refuses. Also tests ChecksumOfFile on a file
 * whose path is longer than 300 characters: its per-read callback sizes, a second run on the same
 * thread, a missing file and a stop flag that is already set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/manifest/checksum.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

using namespace engine;

namespace {

struct KnownChecksum {
    std::string data;
    const wchar_t* text;
};

// Vectors from the reference command-line tool of the algorithm.
const KnownChecksum kKnown[] = {
    {"", L"99aa06d3014798d86001c324468d497f"},
    {"abc", L"06b05ab6733a618578af5f94892f3950"},
    {std::string(100000, 'x'), L"0fe996a84987456bd8b99a30e426ac41"},
};

TEST(Checksum, KnownVectorsInAnyChunking) {
    for (const KnownChecksum& known : kKnown) {
        ChecksumStream whole;
        whole.Add(known.data.data(), known.data.size());
        EXPECT_EQ(known.text, ChecksumText(whole.Finish()));

        ChecksumStream pieces;  // uneven pieces, as reads of a copy come
        // For 100000 bytes this makes 128 pieces of 777 and a last piece of 544. The empty input
        // adds nothing, and "abc" is one piece of 3.
        for (size_t at = 0; at < known.data.size(); at += 777)
            pieces.Add(known.data.data() + at, std::min<size_t>(777, known.data.size() - at));
        // Finish is called on the same stream more than once; each call reads the state without
        // ending it.
        EXPECT_EQ(whole.Finish(), pieces.Finish());
        EXPECT_EQ(whole.Finish(), ChecksumFromText(known.text));
    }
}

TEST(Checksum, TextRefusesAnythingButThirtyTwoHexDigits) {
    EXPECT_FALSE(ChecksumFromText(L""));
    EXPECT_FALSE(ChecksumFromText(L"99aa06d3014798d86001c324468d497"));
    EXPECT_FALSE(ChecksumFromText(L"99aa06d3014798d86001c324468d497fa"));
    EXPECT_FALSE(ChecksumFromText(L"99aa06d3014798d86001c324468d497g"));
    // Upper-case digits parse to the same value as the lower-case text.
    EXPECT_EQ(ChecksumFromText(L"99AA06D3014798D86001C324468D497F"), ChecksumFromText(kKnown[0].text));
}

TEST(Checksum, OfFileMatchesTheStreamForLongPathsAndFailsForMissingFiles) {
    testkit::TempFolder folder;
    std::wstring deep = folder.path();
    while (deep.size() < 300) deep = platform::JoinPath(deep, L"a folder name of some length \u00E9");
    const std::wstring path = platform::JoinPath(deep, L"data.bin");
    std::string bytes(3 * 1024 * 1024 + 5, '\0');
    // The bytes vary with their position, so the three full reads do not carry the same data.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + (i >> 12));
    testkit::WriteFileBytes(path, bytes);

    ChecksumStream stream;
    stream.Add(bytes.data(), bytes.size());
    std::vector<uint64_t> reads;
    EXPECT_EQ(stream.Finish(), ChecksumOfFile(path, nullptr, [&](uint64_t read) { reads.push_back(read); }));
    // 3 MiB plus 5 bytes come in three full 1 MiB reads and then the 5 left over. The closing
    // zero-byte read is not reported.
    EXPECT_EQ(reads, (std::vector<uint64_t>{1 << 20, 1 << 20, 1 << 20, 5}));  // each read as it is done
    EXPECT_EQ(stream.Finish(), ChecksumOfFile(path));  // again on the same thread, its buffer reused
    EXPECT_FALSE(ChecksumOfFile(platform::JoinPath(deep, L"missing.bin")));

    const std::atomic<bool> stopped{true};
    // With the flag already set, the check before the first read returns nullopt even though the
    // file exists.
    EXPECT_FALSE(ChecksumOfFile(path, &stopped));
}

}  // namespace
