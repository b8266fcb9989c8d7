/*
 * Round-trips a sample manifest through a temporary set folder. Checks that damaged or cut-off
 * manifest text, and a truncated manifest file, are all rejected. SampleManifest supplies the
 * entries, and ExpectSame compares two manifests field by field, with times compared by their
 * ticks.
 */
#include <gtest/gtest.h>

#include "engine/manifest/manifest.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

using namespace engine;

namespace {

Manifest SampleManifest() {
    Manifest manifest;
    // Uses the non-default value, so a round trip that lost the flag would show.
    manifest.archiveClearingWorks = false;
    ManifestEntry saved;
    // Accented letters, CJK characters and a character that UTF-16 holds as a surrogate pair
    // exercise the UTF-8 conversion both ways.
    saved.path = L"C:\\Photos \u00E9t\u00E9\\\u65E5\u672C\\\U0001F600 smile.jpg";
    // Above 2^32, so any 32-bit step in the size field would not round-trip.
    saved.size = 5'000'000'000ULL;
    saved.lastWrite = platform::FromTicks(133'000'000'123'456'789ULL);
    saved.changeTime = platform::FromTicks(133'000'000'987'654'321ULL);
    saved.attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
    saved.checksum = {0x0123456789abcdefULL, 0xfedcba9876543210ULL};
    ManifestEntry held;
    // A UNC path of over 400 characters with a non-empty holder, unlike the first entry.
    held.path = L"\\\\server\\share\\" + std::wstring(400, L'x') + L".txt";
    held.heldBy = L"E:\\Sets\\Monday \u00FC";
    ManifestEntry empty;  // a zero-byte file with no change time known
    empty.path = L"D:\\empty";
    manifest.files = {saved, held, empty};
    return manifest;
}

void ExpectSame(const Manifest& a, const Manifest& b) {
    EXPECT_EQ(a.archiveClearingWorks, b.archiveClearingWorks);
    // ASSERT stops the test before the loop indexes past the shorter list.
    ASSERT_EQ(a.files.size(), b.files.size());
    for (size_t i = 0; i < a.files.size(); ++i) {
        const ManifestEntry& x = a.files[i];
        const ManifestEntry& y = b.files[i];
        EXPECT_EQ(x.path, y.path);
        EXPECT_EQ(x.size, y.size);
        // FILETIME has no ==, so the times are compared as ticks.
        EXPECT_EQ(platform::ToTicks(x.lastWrite), platform::ToTicks(y.lastWrite));
        EXPECT_EQ(platform::ToTicks(x.changeTime), platform::ToTicks(y.changeTime));
        EXPECT_EQ(x.attributes, y.attributes);
        EXPECT_EQ(x.checksum, y.checksum);
        EXPECT_EQ(x.heldBy, y.heldBy);
    }
}

TEST(Manifest, RoundTripsThroughTheSetFolder) {
    testkit::TempFolder set;
    // Before anything is written the folder has no manifest, and that reads as nullopt.
    EXPECT_FALSE(ReadManifest(set.path())) << "a set without a manifest";
    const Manifest written = SampleManifest();
    ASSERT_TRUE(WriteManifest(set.path(), written));
    EXPECT_EQ(platform::JoinPath(set.path(), kSetManifestName), ManifestPathOf(set.path()));
    const std::optional<Manifest> read = ReadManifest(set.path());
    ASSERT_TRUE(read);
    ExpectSame(written, *read);

    Manifest clearingWorks;  // and an empty one, with clearing that worked
    // Replaces the first manifest. The empty one still has its header, a clearing value of 1 and
    // an end count of 0.
    ASSERT_TRUE(WriteManifest(set.path(), clearingWorks));
    ASSERT_TRUE(ReadManifest(set.path()));
    ExpectSame(clearingWorks, *ReadManifest(set.path()));
}

TEST(Manifest, DamagedTextDoesNotParse) {
    const std::string good = ManifestText(SampleManifest());
    ASSERT_TRUE(ParseManifest(good));
    // Points at the first entry's F, just after the CR LF before it. The checksum spans +2 to +33,
    // the tab is +34, and the size starts at +35.
    const size_t firstFile = good.find("\r\nF\t") + 2;
    // The start of the end line, the last place "end\t" appears.
    const size_t endLine = good.rfind("end\t");
    auto replaced = [&](size_t at, size_t count, std::string_view with) {
        // Each edit works on a fresh copy of the good text.
        return std::string(good).replace(at, count, with);
    };
    const std::string damaged[] = {
        "",
        good.substr(0, endLine),                          // cut off before its end line
        good.substr(0, good.size() / 2),                  // cut off in a line
        replaced(0, 3, "Xel"),                            // foreign header
        replaced(endLine, std::string::npos, "end\t2\r\n"),  // count does not match
        good + "F\tjunk\r\n",                             // something after the end
        replaced(firstFile + 2, 1, "z"),                  // checksum not hex
        replaced(firstFile + 35, 1, "-"),                 // size not a number
        replaced(good.find("\t0\r\n"), 2, "\t7"),         // clearing neither 0 nor 1
        replaced(firstFile, good.find('\n', firstFile) - firstFile, "F\t1\t2"),  // too few fields
    };
    for (const std::string& text : damaged) EXPECT_FALSE(ParseManifest(text)) << text;
}

TEST(Manifest, UnparsableFileReadsAsNoManifest) {
    testkit::TempFolder set;
    testkit::WriteFileBytes(ManifestPathOf(set.path()), "VelBackup manifest 1\r\narchive-clearing\t1\r\nF\t");
    // A file that ends mid-entry with no end line reads the same as a set with no manifest.
    EXPECT_FALSE(ReadManifest(set.path()));
}

}  // namespace
