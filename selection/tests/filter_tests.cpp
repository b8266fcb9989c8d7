/*
 * Tests the extension filter: the "Description(*.ext)" lines the editor shows, the filter XML
 * file, the dot-delimited strings that test a file name, and the scan matcher in filter mode.
 * FilterLists holds the editor's lines and the include mode; LoadFilterSet reads the same file
 * into upper-cased extension lists; BuildFilterStrings turns a FilterSet into strings, and
 * AcceptByFilter checks a name against them.
 */
#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/text.h"
#include "selection/filters.h"
#include "selection/scanner.h"
#include "tests/support/testkit.h"

using namespace selection;

TEST(FilterLine, FormatAndSplit) {
    EXPECT_EQ(FilterLine(L"Pictures", L"jpg"), L"Pictures(*.jpg)");
    const struct {
        const wchar_t* line;
        const wchar_t* description;
        const wchar_t* extension;
    } cases[] = {
        {L"Pictures(*.jpg)", L"Pictures", L"jpg"}, {L"Archive(*.tar.gz)", L"Archive", L"tar.gz"},
        {L"no parenthesis", L"old", L"old"},       {L"Broken(*jpg)", L"Broken", L"old"},
        {L"Dot(after).x", L"Dot", L"old"},
    };
    for (const auto& c : cases) {
        std::wstring description = L"old";
        std::wstring extension = L"old";
        // The text before "(" becomes the description whenever there is one; the extension is
        // written only when "(*." is followed by a closing ")", so "Broken(*jpg)" and
        // "Dot(after).x" keep the old extension.
        SplitFilterLine(c.line, description, extension);
        EXPECT_EQ(description, c.description) << platform::ToUtf8(c.line);
        EXPECT_EQ(extension, c.extension) << platform::ToUtf8(c.line);
    }
}

TEST(FilterFile, ListsRoundTripAndTheSetFollowsTheMode) {
    testkit::TempFolder folder;
    const std::wstring path = folder / L"BackupFilters.xml";
    FilterLists lists;
    // A missing file fails the load and leaves the default include mode of 1.
    EXPECT_FALSE(LoadFilterLists(lists, path));
    EXPECT_EQ(lists.includeMode, 1);

    lists.includeMode = 0;
    lists.includeLines = {L"Pictures \u00FC(*.jpg)", L"Archive(*.tar.gz)"};
    lists.excludeLines = {L"Temporary(*.TMP)"};
    ASSERT_TRUE(SaveFilterLists(lists, path));
    EXPECT_EQ(testkit::ReadFileBytes(path).substr(0, 2), std::string("\xFF\xFE", 2));
    FilterLists loaded;
    ASSERT_TRUE(LoadFilterLists(loaded, path));
    EXPECT_EQ(loaded.includeMode, 0);
    EXPECT_EQ(loaded.includeLines, lists.includeLines);
    EXPECT_EQ(loaded.excludeLines, lists.excludeLines);

    FilterSet set;
    ASSERT_TRUE(LoadFilterSet(set, path));
    EXPECT_EQ(set.includeMode, 0);
    // Both lists are read whatever the mode, upper-cased and without their descriptions.
    EXPECT_EQ(set.includeList, (std::vector<std::wstring>{L"JPG", L"TAR.GZ"})) << "both lists are kept";
    EXPECT_EQ(set.excludeList, std::vector<std::wstring>{L"TMP"});
    EXPECT_EQ(set.filtersEmpty, 0);

    // Include mode with an empty include list filters nothing.
    lists.includeMode = 1;
    lists.includeLines.clear();
    ASSERT_TRUE(SaveFilterLists(lists, path));
    ASSERT_TRUE(LoadFilterSet(set, path));
    // Include mode with no include lines sets filtersEmpty, and the built strings are then
    // inactive.
    EXPECT_EQ(set.filtersEmpty, 1);
    EXPECT_FALSE(BuildFilterStrings(set).active);

    FilterSet untouched;
    untouched.includeList = {L"X"};
    testkit::WriteFileBytes(path, "<FILTERS><SELECTINCLUDE>0");
    // A cut-off file fails the load, and the set keeps its list and its default mode.
    EXPECT_FALSE(LoadFilterSet(untouched, path));
    EXPECT_EQ(untouched.includeList, std::vector<std::wstring>{L"X"});
    EXPECT_EQ(untouched.includeMode, 1);
}

TEST(FilterFile, ExtensionListFiles) {
    testkit::TempFolder folder;
    FilterSet set;
    set.includeMode = 0;
    set.includeList = {L"JPG", L"DOC"};
    ASSERT_TRUE(WriteExtensionListFiles(set, folder.path()));
    const std::wstring expected = L".JPG.DOC.";
    // The include file holds the raw UTF-16 bytes of ".JPG.DOC.", with no byte-order mark and two
    // bytes per character.
    EXPECT_EQ(testkit::ReadFileBytes(folder / L"BackupInclude.dat"),
              std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
    EXPECT_EQ(testkit::ReadFileBytes(folder / L"BackupExclude.dat"), "");
    // The exclude file is created even though it is empty.
    EXPECT_TRUE(platform::FileExists(folder / L"BackupExclude.dat"));
}

TEST(FilterTest, AcceptByFilterInBothModes) {
    FilterSet include;
    include.includeList = {L"JPG", L"TAR.GZ"};
    include.filtersEmpty = 0;
    FilterSet exclude = include;
    exclude.includeMode = 0;
    exclude.excludeList = {L"TMP"};
    const FilterStrings in = BuildFilterStrings(include);
    const FilterStrings out = BuildFilterStrings(exclude);
    // Each extension sits between dots, and only the string of the active mode is filled in.
    EXPECT_EQ(in.include, L".JPG.TAR.GZ.");
    EXPECT_EQ(in.exclude, L"");
    EXPECT_EQ(out.include, L"");
    const struct {
        const wchar_t* name;
        bool included;
        bool excluded;
    } cases[] = {
        {L"PHOTO.JPG", true, true}, {L"photo.Jpg", true, true}, {L"photo.jpeg", false, true},
        {L"README", false, true},   {L"x.tmp", false, false},   {L"backup.tar.gz", true, true},  // by ".GZ."
        {L"notes.gz", true, true},  {L"a.tar", true, true},  // each part of TAR.GZ matches on its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AcceptByFilter(in, c.name), c.included) << platform::ToUtf8(c.name);
        EXPECT_EQ(AcceptByFilter(out, c.name), c.excluded) << platform::ToUtf8(c.name);
    }
    // Default strings accept every name.
    EXPECT_TRUE(AcceptByFilter(FilterStrings{}, L"anything.tmp"));
}

TEST(FilterTest, ScannerMatcherInFilterModes) {
    FilterSet set;
    set.includeList = {L"JPG"};
    set.excludeList = {L"TMP"};
    const CategorySet none;
    const struct {
        int includeMode;
        int filtersEmpty;
        const wchar_t* extension;
        bool selected;
    } cases[] = {
        {1, 0, L"JPG", true},  {1, 0, L"TMP", false}, {1, 0, L"", false}, {0, 0, L"JPG", true},
        {0, 0, L"TMP", false}, {0, 0, L"", true},     {1, 1, L"", true},  {1, 1, L"TMP", true},
    };
    for (const auto& c : cases) {
        set.includeMode = c.includeMode;
        set.filtersEmpty = c.filtersEmpty;
        // In include mode only listed extensions pass, and a file with no extension is refused; in
        // exclude mode everything passes except TMP, including no extension; with filtersEmpty set
        // everything passes.
        EXPECT_EQ(BuildScanMatcher(2, none, set).Selects(c.extension), c.selected)
            << c.includeMode << c.filtersEmpty << platform::ToUtf8(c.extension);
    }
}
