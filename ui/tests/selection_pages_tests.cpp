// The quick and personal pages, the category dialogs and the options dialog
// of the real program, driven through their windows; what they write is read
// back from the files of the test's own profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/path.h"
#include "platform/text.h"
#include "selection/category_file.h"
#include "selection/filters.h"
#include "selection/scanner.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;
using windowkit::WaitFor;

// Runs before each test and installs a configuration resolved from the testkit program folder,
// with the executable path inside it. CategoryFile and ResolveUserDataPath then resolve against
// that configuration.
class SelectionPages : public testing::Test {
protected:
    void SetUp() override {
        // The folder and the executable path both come from testkit::ProgramFolder(). Config()
        // returns the result for the rest of the test.
        config::SetConfiguration(config::ResolveConfiguration(
            testkit::ProgramFolder(), platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
    }

    // The file name depends on both the set index and CategoryFileLanguage(), so the helper
    // follows whichever language is in effect. It is placed under the user data path.
    static std::wstring CategoryFile(selection::SetIndex index) {
        return config::ResolveUserDataPath(selection::CategoryFileName(index, selection::CategoryFileLanguage()));
    }
    // The set as the program last wrote it.
    static selection::CategorySet Written(selection::SetIndex index) {
        // The load result is discarded, so a missing or unreadable file yields a default, empty
        // set. A WaitFor poll on Written therefore just keeps failing until the program has
        // written the file.
        selection::CategorySet set;
        (void)selection::LoadCategorySetFrom(CategoryFile(index), set);
        return set;
    }

    // Opens a tile of the home panel; the page's own control shows.
    static Control OpenPage(const Control& frame, const wchar_t* tile, const wchar_t* pageControl) {
        // The backup tick comes first so that the backup group is the one shown. The tile is then
        // awaited, because it may not be visible the moment the tick is clicked.
        frame.Find(L"chck_Ebackup").Click();
        frame.Find(tile).WaitVisible();
        frame.Find(tile).Click();
        // The returned control is the page's own control, found once it appears. Callers check it
        // directly, for example whether the music box is ticked.
        return frame.WaitFor(pageControl);
    }

    // The text of the message dialog that comes up, answered with OK.
    static std::wstring AnswerMessage(Program& program) {
        // A dialog is recognised by holding a view_text control. If none comes up, the empty
        // string returned fails the caller's comparison with the expected message.
        const Control message = program.WaitForDialog(L"view_text");
        if (!message) return {};
        const std::wstring text = message.Find(L"view_text").Text();
        message.Find(L"butn_ok").Click();
        // Waiting until the dialog is gone keeps a following WaitForDialog from finding this same
        // message again.
        message.WaitGone();
        return text;
    }
};

// Category names in set order. Two writes of a file are compared by these names alone.
std::vector<std::wstring> Names(const selection::CategorySet& set) {
    std::vector<std::wstring> names;
    for (const selection::CategoryTree& tree : set.categories) names.push_back(tree.category.text);
    return names;
}

// The names of the files a category scan of `root` takes with `set`.
std::vector<std::wstring> ScannedNames(const selection::CategorySet& set, const std::wstring& root) {
    // The filter set and folder set are default-constructed, so the category set alone decides
    // which files are taken. The names are sorted so the comparison does not depend on scan order;
    // for example, a.jpg, b.mp3, c.mp4 and d.flac with music off give {a.jpg, c.mp4}.
    selection::ScanContext context;
    context.set = &set;
    const selection::FilterSet filters;
    context.filters = &filters;
    const selection::ScanFolders folders;
    context.folders = &folders;
    selection::ScanResult result;
    selection::ScanFolder(context, root, result);
    std::vector<std::wstring> names;
    for (const selection::ScannedFolder& folder : result.folders)
        for (const selection::ScannedFile& file : folder.files) names.push_back(platform::FileNameOf(file.path));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(SelectionPages, QuickPageTicksMusicOffForTheNextScanAndCancelPutsItBack) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    // The photos-and-videos tile opens the quick page. On this profile its music box starts
    // ticked, which is what the assertion requires.
    const Control music = OpenPage(frame, L"chck_photosvideos", L"chck_music");
    ASSERT_TRUE(music.Checked());
    music.Click();
    // Unticking is written to the quick set's file while the page is still open. Index 2 of that
    // file is taken to be the music category.
    ASSERT_TRUE(WaitFor("music unticked in the quick set's file",
                        [] { return Written(selection::SetIndex::Quick).categories.at(2).category.selected == 0; }));
    // The music row's button follows its box and goes disabled with it.
    EXPECT_TRUE(WaitFor("the music row's button disabled", [&] { return !frame.Find(L"butn_music").Enabled(); }));

    testkit::TempFolder tree;
    // One photo, one video and two music files. With music off, only a.jpg and c.mp4 may be
    // scanned.
    testkit::WriteTree(tree.path(), {{L"a.jpg", "p"}, {L"b.mp3", "m"}, {L"c.mp4", "v"}, {L"d.flac", "m"}});
    const selection::CategorySet written = Written(selection::SetIndex::Quick);
    EXPECT_EQ(ScannedNames(written, tree.path()), (std::vector<std::wstring>{L"a.jpg", L"c.mp4"}));
    // Unticking a category leaves the ticks of its file types alone. The scan drops b.mp3 and
    // d.flac on the category tick alone.
    for (const selection::TypeNode& fileType : written.categories[2].category.children)
        EXPECT_EQ(fileType.selected, 1) << "the music file types keep their own ticks";

    // Nothing ticked: next is refused with its reason.
    frame.Find(L"chck_photo").Click();
    frame.Find(L"chck_video").Click();
    frame.Find(L"butn_next").Click();
    EXPECT_EQ(AnswerMessage(program), config::LoadPackageString(139));
    EXPECT_TRUE(music.Visible()) << "the page stays";

    // Cancel returns to the home panel, where cata_1135 shows again. It also rewrites the quick
    // file with every category ticked, undoing all three unticks.
    frame.Find(L"butn_cancel").Click();
    ASSERT_TRUE(frame.Find(L"cata_1135").WaitVisible());
    const selection::CategorySet restored = Written(selection::SetIndex::Quick);
    for (const selection::CategoryTree& tree : restored.categories) EXPECT_EQ(tree.category.selected, 1);
    EXPECT_EQ(program.Close(), 0u);
}

TEST_F(SelectionPages, TheEditorMakesACategoryRefusesATakenNameAndTheCategoryIsDeleted) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    // The count is taken from whatever the profile's personal file already holds. Later sizes are
    // checked relative to it, not as absolute numbers.
    const Control list = OpenPage(frame, L"chck_personal", L"listview_categories");
    const size_t before = Written(selection::SetIndex::Personal).categories.size();

    frame.Find(L"butn_addcatg").Click();
    Control editor = program.WaitForDialog(L"FileTypeList");
    ASSERT_TRUE(editor);
    // The surrounding spaces are trimmed on save, so the category is written as "Holiday".
    editor.Find(L"edit_category_name").SetText(L"  Holiday ");
    // The two formats confirm the format dialog in the two possible ways: the OK button and Enter
    // in the description field.
    const struct {
        const wchar_t* extension;
        const wchar_t* description;
        bool byEnter;  // Enter in a field presses OK
    } formats[] = {{L"heic", L"Phone photos", false}, {L"mov", L"Clips", true}};
    for (const auto& f : formats) {
        editor.Find(L"butn_newformat").Click();
        const Control format = program.WaitForDialog(L"edit_extension_desc");
        ASSERT_TRUE(format);
        format.Find(L"edit_extension").SetText(f.extension);
        format.Find(L"edit_extension_desc").SetText(f.description);
        if (f.byEnter) {
            format.Find(L"edit_extension_desc").PressKey(VK_RETURN);
        } else {
            format.Find(L"butn_Ok").Click();
        }
        // Each format dialog must be gone before the next Add. Otherwise WaitForDialog could
        // return the old one.
        ASSERT_TRUE(format.WaitGone());
    }
    EXPECT_EQ(editor.Find(L"FileTypeList").RowCount(), 2);
    editor.Find(L"butn_save").Click();
    ASSERT_TRUE(editor.WaitGone());

    const selection::CategorySet written = Written(selection::SetIndex::Personal);
    ASSERT_EQ(written.categories.size(), before + 1);
    // A new category is appended after the existing ones, so it is the last one in the set.
    const selection::TypeNode& holiday = written.categories.back().category;
    EXPECT_EQ(holiday.text, L"Holiday");
    ASSERT_EQ(holiday.children.size(), 2u);
    // Extensions are written upper-case after the description: "heic" with "Phone photos" becomes
    // "Phone photos(*.HEIC)".
    EXPECT_EQ(selection::FileTypeLine(holiday.children[0]), L"Phone photos(*.HEIC)");
    EXPECT_EQ(selection::FileTypeLine(holiday.children[1]), L"Clips(*.MOV)");
    // The list updates after the file is written, so the row count is polled rather than read
    // once.
    ASSERT_TRUE(WaitFor("the new category listed", [&] { return list.RowCount() == static_cast<int>(before + 1); }));
    EXPECT_EQ(list.RowText(list.RowCount() - 1), L"Holiday");

    // Refused names name their fault; the editor stays open and nothing is written.
    const struct {
        const wchar_t* name;
        std::wstring message;
    } refused[] = {
        {L"holiday", config::FormatPackageString(85, L"holiday")},
        {L"Trip: 2024", config::LoadPackageString(1100)},
    };
    frame.Find(L"butn_addcatg").Click();
    editor = program.WaitForDialog(L"FileTypeList");
    ASSERT_TRUE(editor);
    editor.Find(L"butn_newformat").Click();
    const Control format = program.WaitForDialog(L"edit_extension_desc");
    // The second editor gets one format before its names are tried, so each save attempt reaches
    // the name check with a non-empty list.
    format.Find(L"edit_extension").SetText(L"jpg");
    format.Find(L"edit_extension_desc").SetText(L"Pictures");
    format.Find(L"butn_Ok").Click();
    ASSERT_TRUE(format.WaitGone());
    for (const auto& c : refused) {
        editor.Find(L"edit_category_name").SetText(c.name);
        editor.Find(L"butn_save").Click();
        EXPECT_EQ(AnswerMessage(program), c.message);
        EXPECT_TRUE(editor.Visible());
    }
    // Back leaves the editor without saving. The names in the file must still match those read
    // after the first save.
    editor.Find(L"butn_back").Click();
    ASSERT_TRUE(editor.WaitGone());
    EXPECT_EQ(Names(Written(selection::SetIndex::Personal)), Names(written));

    // A predefined category cannot be deleted; the user's own can, after a question.
    const Control remove = frame.Find(L"butn_delcatg");
    // Row 0 is a predefined category, so delete is disabled there. The last row is the Holiday
    // category added above, so delete is enabled there.
    list.SelectRow(0);
    EXPECT_TRUE(WaitFor("delete disabled on a predefined category", [&] { return !remove.Enabled(); }));
    list.SelectRow(list.RowCount() - 1);
    ASSERT_TRUE(WaitFor("delete enabled on the user's category", [&] { return remove.Enabled(); }));
    remove.Click();
    const Control question = program.WaitForDialog(L"butn_yes");
    ASSERT_TRUE(question);
    // The confirmation text is string 1103 formatted with the selected category's name.
    EXPECT_EQ(question.Find(L"view_text").Text(), config::FormatPackageString(1103, L"Holiday"));
    question.Find(L"butn_yes").Click();
    // After Yes, both the list and the file go back to the count taken before the test added
    // anything.
    ASSERT_TRUE(WaitFor("the category gone from the list", [&] { return list.RowCount() == static_cast<int>(before); }));
    EXPECT_EQ(Written(selection::SetIndex::Personal).categories.size(), before);
    EXPECT_EQ(program.Close(), 0u);
}

TEST_F(SelectionPages, OptionsSizeFieldFollowsItsBoxAndCommitStoresTheIncludeMode) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    // Each pass reopens the dialog, so the check that the size field starts disabled runs for both
    // radios.
    const struct {
        const wchar_t* radio;
        int32_t includeMode;
    } modes[] = {{L"rado_exclude", 0}, {L"rado_include", 1}};
    for (const auto& mode : modes) {
        // Item 0 of Menu1 opens Options. The dialog is recognised by its folder tree control.
        program.ChooseMenuItem(frame.Find(L"Menu1"), 0);  // Options...
        const Control options = program.WaitForDialog(L"tree_select_folder");
        ASSERT_TRUE(options);
        const Control size = options.Find(L"sizeedt");
        EXPECT_FALSE(size.Enabled());
        // Ticking the filter box enables sizeedt, and unticking it disables it again. The box
        // therefore ends as it began before the dialog is committed.
        options.Find(L"chck_exclude_filter").Click();
        EXPECT_TRUE(WaitFor("the size field enabled", [&] { return size.Enabled(); }));
        options.Find(L"chck_exclude_filter").Click();
        EXPECT_TRUE(WaitFor("the size field disabled", [&] { return !size.Enabled(); }));

        // rado_2 brings up the section with the include and exclude radios. cata_advancebackup is
        // awaited so the radio is visible before it is clicked.
        options.Find(L"rado_2").Click();
        ASSERT_TRUE(options.Find(L"cata_advancebackup").WaitVisible());
        options.Find(mode.radio).Click();
        options.Find(L"butn_Ok").Click();
        ASSERT_TRUE(options.WaitGone());
        // OK writes the filter lists. Reading them back must give includeMode 0 for exclude and 1
        // for include.
        selection::FilterLists lists;
        ASSERT_TRUE(selection::LoadFilterLists(lists));
        EXPECT_EQ(lists.includeMode, mode.includeMode);
    }
    EXPECT_EQ(program.Close(), 0u);
}

TEST_F(SelectionPages, TwoHundredCategoriesAreListedTickedAndEdited) {
    selection::CategorySet large;
    for (int i = 0; i < 200; ++i) {
        // Adding 1000 and dropping the first digit gives three digits: i=7 gives "1007" and then
        // "007", while i=150 gives "150". Names, types and extensions such as "*.X007" then share
        // one zero-padded number.
        const std::wstring number = std::to_wstring(1000 + i).substr(1);
        selection::CategoryTree tree{selection::MakeDescriptionNode(L"Category " + number, true, 1)};
        tree.category.children.push_back(selection::MakeDescriptionNode(L"Type " + number, true));
        selection::ParseExtensionList(L"*.X" + number, tree.category.children.back());
        large.categories.push_back(std::move(tree));
    }
    // Creates the user data folder in case the profile has none yet, so the save can write the
    // file. A failure because the folder already exists is ignored.
    CreateDirectoryW(config::Config().userDataFolder.c_str(), nullptr);
    ASSERT_TRUE(selection::SaveCategorySetTo(CategoryFile(selection::SetIndex::Personal), large));

    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    const Control list = OpenPage(frame, L"chck_personal", L"listview_categories");
    ASSERT_TRUE(WaitFor("every category listed", [&] { return list.RowCount() == 200; }));
    // Space ticks a row off, and the file follows at once.
    list.SelectRow(150);
    list.PressKey(VK_SPACE);
    // The poll also requires all 200 categories, so a read that yields fewer does not pass as the
    // untick.
    ASSERT_TRUE(WaitFor("category 150 unticked in the file", [] {
        const selection::CategorySet written = Written(selection::SetIndex::Personal);
        return written.categories.size() == 200 && written.categories[150].category.selected == 0;
    }));
    list.SelectRow(199);
    frame.Find(L"butn_editcatg").Click();
    const Control editor = program.WaitForDialog(L"FileTypeList");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor.Find(L"edit_category_name").Text(), L"Category 199");
    // The editor lists each file type as its description followed by the upper-case pattern in
    // parentheses.
    EXPECT_EQ(editor.Find(L"FileTypeList").RowText(0), L"Type 199(*.X199)");
    editor.Find(L"butn_back").Click();
    EXPECT_TRUE(editor.WaitGone());
    EXPECT_EQ(program.Close(), 0u);
}
