/*
 * Loads the built drive-information library and checks the buffer it fills for A to Z. It checks
 * the flag of a letter that cannot be asked, that every name is terminated inside its field, and
 * that a range past the entries is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/handle.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

namespace {

using GetDriveInfo = int (*)(int, int, void*);
// This must match the library's entry size; the 33024-byte buffer below is 32 × 1032.
constexpr size_t kEntrySize = 1032;

uint32_t FirstValue(const std::vector<unsigned char>& buffer, char letter) {
    uint32_t value;
    memcpy(&value, buffer.data() + (letter - 'A') * kEntrySize, sizeof value);
    return value;
}

}  // namespace

TEST(Drivescope, FillsTheBufferPerLetter) {
    const platform::UniqueModule library{
        LoadLibraryW(platform::JoinPath(testkit::ProgramFolder(), L"uDrivescope.dll").c_str())};
    ASSERT_TRUE(library);
    const auto query = library.Export<GetDriveInfo>("DSC_GetDriveInfo2");
    ASSERT_TRUE(query);
    std::vector<unsigned char> buffer(33024, 0);
    ASSERT_NE(query('A', 'Z', buffer.data()), 0);
    // Q: does not exist in the test prefix: it cannot be asked.
    EXPECT_NE(FirstValue(buffer, 'Q'), 0u);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const wchar_t* name = reinterpret_cast<const wchar_t*>(buffer.data() + (letter - 'A') * kEntrySize + 8);
        // Searching at most 513 characters and finding fewer than 512 shows that the terminator
        // lies inside the field.
        EXPECT_LT(wcsnlen(name, 513), 512u) << letter;
    }
    // 'a' is 'A' + 32, one past the last entry.
    EXPECT_EQ(query('A', 'a', buffer.data()), 0) << "letters past the 32 entries are refused";
}
