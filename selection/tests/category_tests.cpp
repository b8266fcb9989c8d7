/*
 * Tests the category layer of selection: parsing extension lists into TypeNode trees, indexing the
 * extensions of a CategorySet, writing and reading category XML files, finding the per-user
 * category file from the predefined ones, checking and committing editor input, and the
 * CategoryPage that saves every change through a callback and can roll ticks back. The helpers
 * build sets in memory: FileType makes a description node whose children are Extension nodes, and
 * Category puts file types under a category node. Tests that resolve category files first create
 * ConfiguredFolders, which installs a global configuration, so it must exist before those calls.
 */
#include <gtest/gtest.h>

#include "config/configuration.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/category.h"
#include "selection/category_file.h"
#include "selection/category_page.h"
#include "selection/scanner.h"
#include "tests/support/testkit.h"

using namespace selection;

namespace {

// Parses the list into a fresh node, checks that every child is an Extension node and returns the
// children's texts, so a case table can compare plain strings.
std::vector<std::wstring> Extensions(std::wstring_view list) {
    TypeNode fileType;
    ParseExtensionList(list, fileType);
    std::vector<std::wstring> texts;
    for (const TypeNode& node : fileType.children) {
        EXPECT_EQ(node.kind, NodeKind::Extension);
        texts.push_back(node.text);
    }
    return texts;
}

// Makes the description node first and then lets ParseExtensionList append one Extension child per
// parsed entry; `selected` defaults to true, so only unticked types need the third argument.
TypeNode FileType(std::wstring_view description, std::wstring_view list, bool selected = true) {
    TypeNode node = MakeDescriptionNode(description, selected);
    ParseExtensionList(list, node);
    return node;
}

CategoryTree Category(std::wstring_view name, bool selected, std::vector<TypeNode> fileTypes) {
    CategoryTree tree{MakeDescriptionNode(name, selected, 1)};
    // The file types replace whatever children the category node was made with, keeping the order
    // they were given in.
    tree.category.children = std::move(fileTypes);
    return tree;
}

std::vector<std::wstring> Names(const CategorySet& set) {
    // Names come back in set order, so comparing these vectors checks both which categories exist
    // and their order.
    std::vector<std::wstring> names;
    for (const CategoryTree& tree : set.categories) names.push_back(tree.category.text);
    return names;
}

// A program folder (the built one, with the predefined files) and a per-user
// folder of the test's own.
struct ConfiguredFolders {
    // The per-user folder lives as long as the fixture, and its path is what the configuration
    // points the user data at.
    testkit::TempFolder user;
    // Installs the configuration globally through SetConfiguration, so any later resolution of
    // category files in the same test uses these two folders.
    ConfiguredFolders() {
        config::Configuration configuration;
        configuration.programFolder = testkit::ProgramFolder();
        configuration.userDataFolder = user.path();
        config::SetConfiguration(configuration);
    }
};

}  // namespace

TEST(ExtensionList, ParsesWithoutReadingPastTheEnd) {
    const struct {
        const wchar_t* list;
        std::vector<std::wstring> extensions;
    } cases[] = {
        {L"*.jpg,*.JPEG", {L"JPG", L"JPEG"}},
        {L"*.A, *.B", {L"A", L"B"}},
        {L"*.TAR.GZ", {L"TAR.GZ"}},
        {L"*.", {L""}},
        {L"", {}},
        {L"*", {}},
        {L"*.A,", {L"A"}},   // a "," with nothing behind it
        {L"*.A,*", {L"A"}},  // nor a "." behind it
        {L"*.A,xyz", {L"A"}},
        {L"*.A,,*.B", {L"A", L"B"}},
    };
    // Extensions are upper-cased, an empty entry between commas is skipped, and a trailing piece
    // with no "*." is dropped; "*." gives one empty extension, while "" and "*" give none.
    for (const auto& c : cases) EXPECT_EQ(Extensions(c.list), c.extensions) << platform::ToUtf8(c.list);
    // Formatting joins the stored upper-case extensions as "*.X" entries, separated by commas with
    // no spaces.
    EXPECT_EQ(FormatExtensionList(FileType(L"x", L"*.jpg,*.JPEG")), L"*.JPG,*.JPEG");
    // A 300-character extension is cut to kNodeTextLimit characters rather than being refused.
    EXPECT_EQ(Extensions(std::wstring(L"*.") + std::wstring(300, L'x')).front().size(), kNodeTextLimit);
}

TEST(CategoryModel, IndexKeyStringRowsAndSelectableTest) {
    CategorySet set;
    set.categories.push_back(Category(L"Off", false, {FileType(L"Pictures", L"*.JPG")}));
    set.categories.push_back(
        Category(L"Photos", true, {FileType(L"Pictures", L"*.JPG,*.JPEG"), FileType(L"Raw", L"*.NEF", false)}));
    set.categories.push_back(Category(L"Mixed", true, {FileType(L"Pictures", L"*.jpg"), FileType(L"Bmp", L"*.BMP")}));

    // The first selected category holding a selected file type claims a shared extension.
    const ExtensionIndex index = BuildExtensionIndex(set);
    // Off (index 0) is unticked, so its JPG does not count; Photos (1) claims JPG and JPEG, and
    // its unticked Raw type adds no NEF; Mixed (2) also lists jpg, but JPG is already held by 1,
    // so only BMP maps to 2.
    EXPECT_EQ(index, (ExtensionIndex{{L"JPG", 1}, {L"JPEG", 1}, {L"BMP", 2}}));
    // The selected list keeps duplicates, so JPG appears once for Photos and once for Mixed; every
    // entry is followed by a colon, and there is one more colon at the start.
    EXPECT_EQ(ExtensionKeyString(SelectedExtensions(set)).text(), L":JPG:JPEG:JPG:BMP:");
    // The row text lists only the ticked file types' extensions, so the NEF of the unticked Raw
    // type is left out.
    EXPECT_EQ(CategoryRowText(set.categories[1]), L"*.JPG,*.JPEG");
    EXPECT_TRUE(HasSelectableFileType(set));

    // Unticks Pictures in Photos and the whole Mixed category, leaving only Raw, which is itself
    // unticked.
    set.categories[1].category.children[0].selected = 0;
    set.categories[2].category.selected = 0;
    EXPECT_FALSE(HasSelectableFileType(set)) << "only the raw type is left, and it is not ticked";
    // With nothing selected, the key string is just the single leading colon.
    EXPECT_TRUE(ExtensionKeyString(SelectedExtensions(set)).text() == L":");

    // A long selection is never cut short.
    std::vector<std::wstring> many;
    // Builds the entries X0 through X1999.
    for (int i = 0; i < 2000; ++i) many.push_back(L"X" + std::to_wstring(i));
    const ExtensionKeyString key(many);
    // The text is longer than 4095 characters, so the key is not held to a buffer of that size.
    EXPECT_GT(key.text().size(), 4095u);
    EXPECT_TRUE(key.Contains(L"X1999"));
    // X2000 was never added, so the search finds no false match at the end of the string.
    EXPECT_FALSE(key.Contains(L"X2000"));
}

TEST(CategoryFile, RoundTripKeepsNamesOptionsAndDisks) {
    testkit::TempFolder folder;
    const std::wstring path = folder / L"cats.xml";
    CategorySet set;
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter)
        set.diskList.push_back({letter == L'D' || letter == L'Z', std::wstring(1, letter) + L":\\"});
    // Sets every option except excludeWindowsFolder, which is expected to load back as 0.
    set.excludeProgramFolder = 1;
    set.excludeLibraryFolder = 1;
    set.excludeSmallFiles = 1;
    set.smallFileSizeKB = 10;
    // The name mixes non-ASCII letters with the XML-special characters & < >, so both encoding and
    // escaping must survive the round trip; "Leer" has no extensions at all.
    set.categories.push_back(Category(L"Fotos \u00E4\u00F6\u00FC \u5199\u771F & <Bilder>", true,
                                      {FileType(L"Rohdaten \u00DF", L"*.nef,*.CR2"), FileType(L"Leer", L"")}));
    set.categories.push_back(Category(L"Musik", false, {FileType(L"Verlustfrei", L"*.FLAC", false)}));
    // Musik is saved as not customized, while Fotos keeps the customized value it was made with.
    set.categories[1].category.customized = 0;
    ASSERT_TRUE(SaveCategorySetTo(path, set));

    const std::string bytes = testkit::ReadFileBytes(path);
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "UTF-16 little-endian with a mark";
    // The first 40 UTF-16 characters after the mark are turned into UTF-8 and are expected to
    // contain "UTF-16", so the XML declaration names the file's real encoding.
    EXPECT_NE(platform::ToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), 40)).find("UTF-16"),
              std::string::npos);

    CategorySet loaded;
    // The load is given 24 disks with the same roots but default ticks, so the tick check at the
    // end shows that the ticks come from the file.
    loaded.diskList.assign(24, SourceDisk{});
    for (size_t i = 0; i < loaded.diskList.size(); ++i) loaded.diskList[i].root = set.diskList[i].root;
    ASSERT_TRUE(LoadCategorySetFrom(path, loaded));
    ASSERT_EQ(Names(loaded), Names(set));
    for (size_t i = 0; i < set.categories.size(); ++i) {
        const TypeNode& a = set.categories[i].category;
        const TypeNode& b = loaded.categories[i].category;
        EXPECT_EQ(b.selected, a.selected);
        EXPECT_EQ(b.customized, a.customized);
        ASSERT_EQ(b.children.size(), a.children.size());
        for (size_t t = 0; t < a.children.size(); ++t) {
            EXPECT_EQ(b.children[t].text, a.children[t].text);
            EXPECT_EQ(b.children[t].selected, a.children[t].selected);
            EXPECT_EQ(FormatExtensionList(b.children[t]), FormatExtensionList(a.children[t]));
        }
    }
    // The lowercase "*.nef" was saved upper-cased, and the order NEF, CR2 is kept.
    EXPECT_EQ(FormatExtensionList(loaded.categories[0].category.children[0]), L"*.NEF,*.CR2");
    // IsCategoryCustomized reads the flag for a name straight from the file, not from a loaded
    // set.
    EXPECT_EQ(IsCategoryCustomized(set.categories[0].category.text, path), 1);
    EXPECT_EQ(IsCategoryCustomized(L"Musik", path), 0);
    EXPECT_EQ(IsCategoryCustomized(L"MUSIK", path), 0);
    EXPECT_EQ(loaded.excludeProgramFolder, 1);
    // This field was never set before saving, so it loads as 0.
    EXPECT_EQ(loaded.excludeWindowsFolder, 0);
    EXPECT_EQ(loaded.excludeLibraryFolder, 1);
    EXPECT_EQ(loaded.excludeSmallFiles, 1);
    EXPECT_EQ(loaded.smallFileSizeKB, 10);
    for (size_t i = 0; i < set.diskList.size(); ++i)
        EXPECT_EQ(loaded.diskList[i].selected, set.diskList[i].selected) << i;
}

TEST(CategoryFile, LoadingToleratesMissingPartsAndRefusesBadFiles) {
    testkit::TempFolder folder;
    const std::wstring path = folder / L"cats.xml";
    // The file lacks attributes on purpose: a named category with no children, a category with no
    // name, a type with no description, an element that is not called FileType, a type with no
    // extension, and a disk option whose Customized value carries the disk ticks.
    testkit::WriteFileBytes(path,
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Backup>\n"
                            "  <Category Name=\"Empty\" Selected=\"1\" Customized=\"0\">\n  </Category>\n"
                            "  <Category>\n"
                            "    <FileType Extension=\"*.TXT\"/>\n"
                            "    <Anything Description=\"Notes\" Extension=\"*.md\"/>\n"
                            "    <FileType Description=\"Bare\" Selected=\"0\"/>\n"
                            "  </Category>\n"
                            "  <Option Name=\"Selected Disk\" Customized=\"5\"/>\n"
                            "  <Option Name=\"Exclude Small\" Selected=\"1\"/>\n"
                            "</Backup>\n");
    CategorySet set;
    // Both fields are set beforehand, so the test can tell which ones the load wrote and which it
    // left alone.
    set.smallFileSizeKB = 7;
    set.diskList.assign(34, SourceDisk{1, L"X:\\"});
    ASSERT_TRUE(LoadCategorySetFrom(path, set));
    // The category with no Name attribute is read as "TOP", and the childless "Empty" is dropped.
    ASSERT_EQ(Names(set), std::vector<std::wstring>{L"TOP"}) << "a category without children is ignored";
    const TypeNode& category = set.categories[0].category;
    // Missing Selected and Customized attributes are read as 1.
    EXPECT_EQ(category.selected, 1);
    EXPECT_EQ(category.customized, 1);
    ASSERT_EQ(category.children.size(), 2u) << "a file type without a description is ignored";
    // The element name is not checked, so <Anything> gives a file type, with its extension
    // upper-cased in the line.
    EXPECT_EQ(FileTypeLine(category.children[0]), L"Notes(*.MD)");
    EXPECT_EQ(category.children[1].selected, 0);
    // "Bare" has no Extension attribute, so it has no children, and its Selected="0" is kept.
    EXPECT_TRUE(category.children[1].children.empty());
    EXPECT_EQ(set.excludeSmallFiles, 1);
    EXPECT_EQ(set.smallFileSizeKB, 7) << "an absent attribute leaves the field";
    for (size_t i = 0; i < set.diskList.size(); ++i)
        EXPECT_EQ(set.diskList[i].selected, i == 0 || i == 2 || i >= 32 ? 1 : 0) << i;
    EXPECT_EQ(IsCategoryCustomized(L"Empty", path), 0);
    // "TOP" was only given by the loader and is not in the file, so the lookup gives 0.
    EXPECT_EQ(IsCategoryCustomized(L"TOP", path), 0) << "only a written name is found";

    for (const char* bad : {"", "<Backup><Category", "not xml"}) {
        testkit::WriteFileBytes(path, bad);
        // An empty file, cut-off XML and non-XML text must each fail before the set is touched; it
        // still holds the one category from the earlier load.
        EXPECT_FALSE(LoadCategorySetFrom(path, set)) << bad;
        EXPECT_EQ(set.categories.size(), 1u) << "the set is left unchanged";
    }
    EXPECT_FALSE(LoadCategorySetFrom(folder / L"missing.xml", set));
}

TEST(CategoryFile, ResolvedFromThePredefinedFilesOnce) {
    ConfiguredFolders folders;
    // The name is the set's base name, then "_" and the language code before ".xml", or no suffix
    // when the code is empty.
    EXPECT_EQ(CategoryFileName(SetIndex::Quick, L""), L"MyCategories.xml");
    EXPECT_EQ(CategoryFileName(SetIndex::Quick, L"ENU"), L"MyCategories_ENU.xml");
    EXPECT_EQ(CategoryFileName(SetIndex::Personal, L"DEU"), L"MyPersonalCategories_DEU.xml");

    // The shipped string package names the language.
    EXPECT_EQ(CategoryFileLanguage(), L"ENU");
    // Resolving gives a file in the user folder named for the language, seeded from the predefined
    // file in the program folder.
    const std::wstring quick = ResolveCategoryFile(SetIndex::Quick);
    EXPECT_EQ(quick, folders.user / L"MyCategories_ENU.xml");
    // The seeded copy carries only the archive attribute, so it is not read-only.
    EXPECT_EQ(GetFileAttributesW(quick.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    CategorySet set;
    ASSERT_TRUE(LoadCategorySet(set, SetIndex::Quick));
    EXPECT_EQ(Names(set), (std::vector<std::wstring>{L"Photos", L"Videos", L"Music"}));
    const ExtensionIndex index = BuildExtensionIndex(set);
    // Every predefined extension maps to the index of its category: 0 for Photos, 1 for Videos, 2
    // for Music.
    for (const wchar_t* extension : {L"JPG", L"HEIC", L"NEF", L"CR3", L"DNG", L"ARW"})
        EXPECT_EQ(index.at(extension), 0);
    for (const wchar_t* extension : {L"MP4", L"MOV", L"MKV", L"MTS"}) EXPECT_EQ(index.at(extension), 1);
    for (const wchar_t* extension : {L"MP3", L"FLAC", L"M4A", L"WAV"}) EXPECT_EQ(index.at(extension), 2);

    // A read-only copy is made writable; the user's file is never seeded again.
    set.categories.pop_back();
    // Marks the user's file read-only before the save, which must still succeed.
    SetFileAttributesW(quick.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SaveCategorySet(set, SetIndex::Quick));
    CategorySet reloaded;
    ASSERT_TRUE(LoadCategorySet(reloaded, SetIndex::Quick));
    // Reloading gives the two categories that were saved, not the three predefined ones.
    EXPECT_EQ(Names(reloaded), (std::vector<std::wstring>{L"Photos", L"Videos"}));

    CategorySet personal;
    ASSERT_TRUE(LoadCategorySet(personal, SetIndex::Personal));
    const std::vector<std::wstring> names = Names(personal);
    // Checked by membership, so the order and any further categories in the personal set do not
    // matter.
    for (const wchar_t* name : {L"Documents", L"Spreadsheets", L"Presentations", L"E-mail", L"Pictures"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << platform::ToUtf8(name);
    EXPECT_TRUE(HasSelectableFileType(personal));
}

TEST(CategoryEditor, ValidationOfNamesAndFormats) {
    CategorySet set;
    set.categories.push_back(Category(L"Photos", true, {FileType(L"Pictures", L"*.JPG")}));
    set.categories.push_back(Category(L"Work", true, {FileType(L"Texts", L"*.DOC")}));
    const struct {
        const wchar_t* name;
        size_t lines;
        std::optional<size_t> editing;
        CategoryNameCheck expected;
    } names[] = {
        {L"", 1, std::nullopt, CategoryNameCheck::EmptyName},
        {L"Trip: 2024", 1, std::nullopt, CategoryNameCheck::BadName},
        {L"a/b", 0, std::nullopt, CategoryNameCheck::BadName},
        {L"Holiday", 0, std::nullopt, CategoryNameCheck::NoFileTypes},
        {L"PHOTOS", 1, std::nullopt, CategoryNameCheck::DuplicateName},
        {L"photos", 1, 0, CategoryNameCheck::Ok},
        {L"photos", 1, 1, CategoryNameCheck::DuplicateName},
        {L"Holiday", 2, std::nullopt, CategoryNameCheck::Ok},
    };
    for (const auto& c : names)
        EXPECT_EQ(CheckNewCategory(set, c.name, c.lines, c.editing), c.expected) << platform::ToUtf8(c.name);
    // Trim strips spaces, tabs, CR and LF at both ends.
    EXPECT_EQ(Trim(L" \t Holiday \r\n"), L"Holiday");

    const std::vector<std::wstring> lines = {L"Pictures(*.JPG,*.JPEG)"};
    const struct {
        const wchar_t* extension;
        const wchar_t* description;
        FormatCheck check;
        const wchar_t* line;
    } formats[] = {
        {L" png ", L" Portable ", FormatCheck::Ok, L"Portable(*.png)"},
        {L".tar.gz", L"Archive", FormatCheck::Ok, L"Archive(*.tar.gz)"},
        {L"  ", L"x", FormatCheck::BadExtension, L""},
        {L"a/b", L"x", FormatCheck::BadExtension, L""},
        {L"a|b", L"x", FormatCheck::BadExtension, L""},
        {L"jpeg", L"x", FormatCheck::DuplicateKey, L""},
        {L"gif", L" ", FormatCheck::EmptyDescription, L""},
    };
    for (const auto& c : formats) {
        // On any refusal the returned line is empty, so only an Ok result gives text to add.
        const NewFormat format = CheckNewFormat(c.extension, c.description, lines);
        EXPECT_EQ(format.check, c.check) << platform::ToUtf8(c.extension);
        EXPECT_EQ(format.line, c.line) << platform::ToUtf8(c.extension);
    }
}

TEST(OptionsPage, SizeFieldAndDriveTicks) {
    const struct {
        const wchar_t* text;
        int32_t value;
    } sizes[] = {{L"10", 10}, {L"12kb", 12}, {L"", 0}, {L"x5", 0}, {L"-3", 0}, {L"99999999999", INT32_MAX}};
    for (const auto& c : sizes) EXPECT_EQ(SizeFieldValue(c.text), c.value) << platform::ToUtf8(c.text);

    CategorySet set;
    set.diskList = {{1, L"C:\\"}, {0, L"D:\\"}};
    // The root is matched regardless of case, so "c:\" finds the ticked "C:\".
    EXPECT_TRUE(IsDiskTicked(set, L"c:\\"));
    EXPECT_FALSE(IsDiskTicked(set, L"D:\\"));
    EXPECT_TRUE(IsDiskTicked(set, L"E:\\")) << "a drive the set does not know is ticked";
}

TEST(CategoryEditor, CommitAddsOrUpdates) {
    CategorySet set;
    set.categories.push_back(Category(L"Photos", true, {FileType(L"Pictures", L"*.JPG")}));
    set.categories[0].category.customized = 0;
    // A nullopt index appends a new category marked customized, with the extensions of its lines
    // upper-cased.
    CommitCategoryEdit(set, L"Holiday", {L"Clips(*.mp4,*.MOV)"}, std::nullopt);
    ASSERT_EQ(Names(set), (std::vector<std::wstring>{L"Photos", L"Holiday"}));
    EXPECT_EQ(set.categories[1].category.customized, 1);
    EXPECT_EQ(FileTypeLine(set.categories[1].category.children[0]), L"Clips(*.MP4,*.MOV)");

    // Index 0 edits in place: the name changes, customized becomes 1 although the predefined
    // category had 0, and the children are replaced by the given lines in order.
    CommitCategoryEdit(set, L"My photos", {L"Pictures(*.JPG,*.JPEG)", L"Raw(*.NEF)"}, 0);
    const TypeNode& edited = set.categories[0].category;
    EXPECT_EQ(edited.text, L"My photos");
    EXPECT_EQ(edited.customized, 1);
    ASSERT_EQ(edited.children.size(), 2u);
    EXPECT_EQ(FileTypeLine(edited.children[0]), L"Pictures(*.JPG,*.JPEG)");
    EXPECT_EQ(FileTypeLine(edited.children[1]), L"Raw(*.NEF)");
}

TEST(CategoryEditor, EditingKeepsTicksAndDropsRemovedTypes) {
    CategorySet set;
    set.categories.push_back(Category(L"Work", true,
                                      {FileType(L"Texts", L"*.DOC"), FileType(L"Sheets", L"*.XLS", false),
                                       FileType(L"Slides", L"*.PPT")}));
    // The list drops Texts and Slides, keeps Sheets with a longer extension list, and adds Notes.
    CommitCategoryEdit(set, L"Work", {L"Sheets(*.XLS,*.XLSX)", L"Notes(*.TXT)"}, 0);
    const TypeNode& work = set.categories[0].category;
    ASSERT_EQ(work.children.size(), 2u) << "types removed in the editor are gone";
    EXPECT_EQ(FileTypeLine(work.children[0]), L"Sheets(*.XLS,*.XLSX)");
    // Sheets keeps its cleared tick although its extension list changed, while the new Notes type
    // starts ticked.
    EXPECT_EQ(work.children[0].selected, 0) << "a kept type keeps its tick";
    EXPECT_EQ(work.children[1].selected, 1);
}

TEST(CategoryEditor, OnlyUserCategoriesAreDeleted) {
    CategorySet set;
    set.categories.push_back(Category(L"Documents", true, {FileType(L"Texts", L"*.DOC")}));
    set.categories[0].category.customized = 0;
    set.categories.push_back(Category(L"Mine", true, {FileType(L"Notes", L"*.TXT")}));
    // The predefined category (customized 0) and the out-of-range index 2 are both refused; only
    // the user's category is removed.
    EXPECT_FALSE(DeleteCategory(set, 0));
    EXPECT_FALSE(DeleteCategory(set, 2));
    EXPECT_TRUE(DeleteCategory(set, 1));
    EXPECT_EQ(Names(set), (std::vector<std::wstring>{L"Documents"}));
}

namespace {

// A page over a set whose "files" are the copies each save takes; a save can
// be made to fail.
struct PageFixture {
    // Set and written are declared before page, so both are constructed before the page is built
    // over the set.
    CategorySet set;
    std::vector<CategorySet> written;
    bool failSaves = false;
    // The save callback returns false without recording anything while failSaves is set; otherwise
    // it records a copy of the set as it is at that moment.
    CategoryPage page{set, [this] {
                          if (failSaves) return false;
                          written.push_back(set);
                          return true;
                      }};
    PageFixture() {
        set.categories.push_back(Category(L"Photos", true, {FileType(L"Pictures", L"*.JPG"), FileType(L"Raw", L"*.NEF")}));
        set.categories.push_back(Category(L"Music", true, {FileType(L"Songs", L"*.MP3")}));
        set.categories[0].category.customized = 0;
        set.diskList = {{0, L"C:\\"}, {1, L"D:\\"}};
        // Begin runs after the set is filled, so this is the state the tests expect Cancel to
        // restore.
        page.Begin();
    }
};

}  // namespace

TEST(CategoryPage, TicksAreSavedAtOnceAndCancelPutsThemBack) {
    PageFixture f;
    // A tick is saved at once: exactly one write, with Music unticked in it.
    ASSERT_TRUE(f.page.TickCategory(1, false));
    ASSERT_EQ(f.written.size(), 1u);
    EXPECT_EQ(f.written.back().categories[1].category.selected, 0);
    EXPECT_EQ(SelectedExtensions(f.set), (std::vector<std::wstring>{L"JPG", L"NEF"})) << "music leaves the scan";
    // One flag per file type of category 0, in order: Pictures stays ticked and Raw is cleared.
    ASSERT_TRUE(f.page.TickFileTypes(0, {true, false}));
    EXPECT_EQ(f.set.categories[0].category.children[1].selected, 0);
    EXPECT_EQ(CategoryRowText(f.set.categories[0]), L"*.JPG");

    // The editor's new category outlives the cancel; the ticks do not.
    ASSERT_EQ(f.page.SaveCategory(L"  Clips ", {L"Video(*.MP4)", L"Old(*.AVI)"}, std::nullopt), CategoryNameCheck::Ok);
    EXPECT_TRUE(f.page.Cancel());
    // Cancel restores Music's and Raw's ticks, but the category added in the editor stays, at the
    // end of the list.
    EXPECT_EQ(Names(f.set), (std::vector<std::wstring>{L"Photos", L"Music", L"Clips"}));
    EXPECT_EQ(f.set.categories[1].category.selected, 1);
    EXPECT_EQ(f.set.categories[0].category.children[1].selected, 1);
    EXPECT_EQ(f.written.back(), f.set) << "the files are written back as the page found them";

    // A second Cancel with nothing left to restore still reports success but writes nothing.
    const size_t writes = f.written.size();
    EXPECT_TRUE(f.page.Cancel());
    EXPECT_EQ(f.written.size(), writes) << "nothing changed, nothing written";
}

TEST(CategoryPage, CancelPutsBackTicksButLeavesTheOptionsAlone) {
    PageFixture f;
    ASSERT_TRUE(f.page.TickCategory(0, false));
    // The options and the disk tick are changed on the set directly, not through the page.
    f.set.excludeSmallFiles = 1;
    f.set.diskList[0].selected = 1;
    EXPECT_TRUE(f.page.Cancel());
    // Only the category tick is put back; the option and the disk tick keep the values set after
    // Begin.
    EXPECT_EQ(f.set.categories[0].category.selected, 1);
    EXPECT_EQ(f.set.excludeSmallFiles, 1);
    EXPECT_EQ(f.set.diskList[0].selected, 1);
}

TEST(CategoryPage, NextNeedsASelectableFileTypeAndADrive) {
    PageFixture f;
    EXPECT_EQ(f.page.CheckNext(), CategoryPage::NextCheck::Ok);
    // D is the only ticked disk, so unticking it leaves no drive.
    f.set.diskList[1].selected = 0;
    EXPECT_EQ(f.page.CheckNext(), CategoryPage::NextCheck::NoDrive);
    f.set.diskList[1].selected = 1;
    // Ticked categories whose file types are all unticked select nothing.
    ASSERT_TRUE(f.page.TickFileTypes(0, {false, false}));
    ASSERT_TRUE(f.page.TickCategory(1, false));
    // Photos is ticked but both its types are not, and Music is unticked, so nothing can be
    // selected.
    EXPECT_EQ(f.page.CheckNext(), CategoryPage::NextCheck::NothingSelectable);
}

TEST(CategoryPage, RefusalsAndFailedWritesLeaveTheSetAsItWas) {
    PageFixture f;
    const CategorySet before = f.set;
    // Refusals are reported as check values, and the test expects no write for any of them.
    EXPECT_EQ(f.page.SaveCategory(L"photos", {L"Video(*.MP4)"}, std::nullopt), CategoryNameCheck::DuplicateName);
    EXPECT_EQ(f.page.SaveCategory(L"Clips", {}, std::nullopt), CategoryNameCheck::NoFileTypes);
    EXPECT_FALSE(f.page.DeleteCategory(0)) << "a predefined category stays";
    EXPECT_TRUE(f.written.empty());

    f.failSaves = true;
    EXPECT_FALSE(f.page.TickCategory(0, false));
    // A failed write gives nullopt instead of a check value, so the caller can tell it from a
    // refusal.
    EXPECT_EQ(f.page.SaveCategory(L"Clips", {L"Video(*.MP4)"}, std::nullopt), std::nullopt);
    EXPECT_FALSE(f.page.DeleteCategory(1));
    EXPECT_EQ(f.set, before);
}

TEST(OptionsPage, PanelValuesAndDefaults) {
    CategorySet set;
    set.diskList = {{0, L"C:\\"}, {1, L"D:\\"}};
    set.excludeWindowsFolder = 1;
    set.excludeSmallFiles = 1;
    set.smallFileSizeKB = 10;
    const std::vector<std::wstring> drives = {L"C:\\", L"E:\\"};
    // The panel's drives come from the `drives` argument, not from the set: C keeps its stored
    // untick, E is unknown to the set, and D is not shown.
    const SetOptions shown = OptionsOfSet(set, drives);
    EXPECT_FALSE(shown.excludeProgramFolder);
    EXPECT_TRUE(shown.excludeWindowsFolder);
    // The size is shown as text.
    EXPECT_EQ(shown.smallFileSize, L"10");
    ASSERT_EQ(shown.drives.size(), 2u);
    EXPECT_FALSE(shown.drives[0].ticked);
    EXPECT_TRUE(shown.drives[1].ticked) << "a new drive starts ticked";

    SetOptions edited = shown;
    // "25 KB" is read by its leading digits, as in SizeFieldValue.
    edited.smallFileSize = L"25 KB";
    edited.excludeSmallFiles = false;
    ApplyOptions(set, edited);
    EXPECT_EQ(set.smallFileSizeKB, 25);
    EXPECT_EQ(set.excludeSmallFiles, 0);
    // The disk list is replaced by the panel's drives in its order, so D is dropped and E is added
    // with its tick.
    EXPECT_EQ(set.diskList, (std::vector<SourceDisk>{{0, L"C:\\"}, {1, L"E:\\"}})) << "the list's drives in its order";

    // The defaults turn on all three folder exclusions, turn off the small-file exclusion with a
    // size of 0, and tick every listed drive.
    ApplyOptions(set, DefaultOptions(drives));
    EXPECT_EQ(set.excludeProgramFolder + set.excludeWindowsFolder + set.excludeLibraryFolder, 3);
    EXPECT_EQ(set.excludeSmallFiles, 0);
    EXPECT_EQ(set.smallFileSizeKB, 0);
    EXPECT_EQ(set.diskList, (std::vector<SourceDisk>{{1, L"C:\\"}, {1, L"E:\\"}}));
}
