/*
 * Checks the package that holds the program's numbered texts. The shipped package must parse and
 * give a non-empty text for every number in the list. A malformed package must fail with a message
 * that names the file and the line. LoadPackageString must read from whichever program folder the
 * current configuration names. On failure ReadStringPackage returns an empty result and fills the
 * error text, which each assertion prints.
 */
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/path.h"
#include "tests/support/testkit.h"

using namespace config;

namespace {

std::wstring ShippedPackage() {
    // Both folder and file names come from config constants, so the test follows the path the
    // program itself builds under the test program folder.
    return platform::JoinPath(platform::JoinPath(testkit::ProgramFolder(), kUiFolderName), kStringPackageFileName);
}

}  // namespace

TEST(StringPackage, ShippedPackageHoldsEveryNumberTheProgramUses) {
    std::wstring error;
    const auto table = ReadStringPackage(ShippedPackage(), &error);
    // ASSERT stops the test here, so `table` is never dereferenced when reading failed; the error
    // explains why.
    ASSERT_TRUE(table) << error;
    const int used[] = {23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  40,  43,  44,  61,  65,  68,
                        69,  70,  71,  72,  73,  79,  85,  86,  87,  88,  89,  92,  94,  95,  96,  97,  98,
                        99,  100, 101, 102, 103, 104, 105, 106, 108, 109, 110, 114, 118, 120, 121, 122, 126,
                        130, 133, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 152, 157, 158, 159,
                        160, 161, 162, 212, 213, 221, 222, 223, 224, 225, 226, 227, 231, 304, 311, 312};
    for (int number : used) {
        auto found = table->find(number);
        // ASSERT rather than EXPECT, so a missing number stops the loop before `found->second` is
        // read at the end iterator.
        ASSERT_NE(found, table->end()) << "string " << number;
        EXPECT_FALSE(found->second.empty()) << "string " << number;
    }
    EXPECT_EQ(table->at(304), L"ENU");
    // Formats that callers fill take exactly the values they are given.
    EXPECT_NE(table->at(85).find(L"%s"), std::wstring::npos);
    // find and rfind give different positions only when "%s" appears at least twice, so text 122
    // needs two string slots; with none, both are npos and the check fails too.
    EXPECT_NE(table->at(122).find(L"%s"), table->at(122).rfind(L"%s"));
    EXPECT_NE(table->at(159).find(L"%d"), std::wstring::npos);
}

TEST(StringPackage, FaultsNameTheFileAndLine) {
    testkit::TempFolder folder;
    const struct {
        const char* text;
        const wchar_t* expected;  // part of the message
    } cases[] = {
        {"<strings>\n<string id=\"1\">a</string>\n<string id=\"1\">b</string>\n</strings>",
         L"(3): duplicate string id 1"},
        {"<strings>\n<label id=\"1\">a</label>\n</strings>", L"(2): unknown element <label>"},
        {"<strings>\n\n<string id=\"1\" lang=\"en\">a</string>\n</strings>", L"(3): unknown attribute \"lang\""},
        {"<strings>\n<string id=\"x1\">a</string>\n</strings>", L"(2): the id is not a number"},
        {"<strings>\n<string>a</string>\n</strings>", L"(2): a string without an id"},
        {"<package/>", L"(1): the root must be"},
        {"<strings>\n<string id=\"1\">a</strings>", L"not well-formed"},
    };
    // Every case overwrites the same file. The error must contain the path and the fragment, and
    // most fragments carry "(line)", so a wrong line number also fails.
    for (const auto& c : cases) {
        const std::wstring path = folder / L"bad.aui";
        testkit::WriteFileBytes(path, c.text);
        std::wstring error;
        EXPECT_FALSE(ReadStringPackage(path, &error)) << c.text;
        EXPECT_NE(error.find(path), std::wstring::npos) << error;
        EXPECT_NE(error.find(c.expected), std::wstring::npos) << error;
    }
    std::wstring error;
    // A file that does not exist fails as well, with a read error rather than a parse error.
    EXPECT_FALSE(ReadStringPackage(folder / L"missing.aui", &error));
    EXPECT_NE(error.find(L"cannot be read"), std::wstring::npos);
}

TEST(StringPackage, LoadPackageStringReadsTheConfiguredProgramFolder) {
    testkit::TempFolder folder;
    // The comment is skipped, the newline inside text 7 comes back as CRLF, &amp; is decoded, and
    // the UTF-8 bytes become U+00E9, as the expectations below show.
    testkit::WriteTree(folder.path(), {{L"UI\\AUIuLmrBackupRes.aui",
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n"
                                        "  <!-- comment -->\n  <string id=\"7\">two\nlines &amp; \xC3\xA9</string>\n"
                                        "  <string id=\"8\"></string>\n</strings>\n"}});
    SetConfiguration(
        ResolveConfiguration(folder.path(), platform::JoinPath(testkit::ProgramFolder(), kMainProgramName)));
    EXPECT_EQ(LoadPackageString(7), L"two\r\nlines & \u00E9");
    // An empty element and an id the package lacks both give "".
    EXPECT_EQ(LoadPackageString(8), L"");
    EXPECT_EQ(LoadPackageString(9), L"");

    // Another program folder is read afresh; one without a package gives "".
    testkit::TempFolder empty;
    SetConfiguration(
        ResolveConfiguration(empty.path(), platform::JoinPath(testkit::ProgramFolder(), kMainProgramName)));
    EXPECT_EQ(LoadPackageString(7), L"");
    // Going back to the real program folder shows the package is read again after each
    // configuration change, not kept from the first folder.
    SetConfiguration(
        ResolveConfiguration(testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), kMainProgramName)));
    EXPECT_EQ(LoadPackageString(304), L"ENU");
}
