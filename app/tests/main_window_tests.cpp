// The real program driven through its windows, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;
using windowkit::WaitFor;

// Home shows its panel and the left bar; a page hides the panel and shows the page layer.
bool AtHome(const Control& frame) {
    return frame.Find(L"cata_1135").Visible() && frame.Find(L"cata_side").Visible() &&
           !frame.Find(L"displaylayer").Visible();
}

TEST(MainWindow, EachHomeEntryOpensAndComesBackHome) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(AtHome(frame));
    const struct {
        const wchar_t* group;  // the left bar's entry that shows the tile's group
        const wchar_t* groupPanel;
        const wchar_t* tile;
        bool opensPage;  // false: opens the backup set list over home
    } entries[] = {
        {L"chck_Ebackup", L"Ebackup", L"chck_photosvideos", true},
        {L"chck_Ebackup", L"Ebackup", L"chck_personal", true},
        {L"chck_Ebackup", L"Ebackup", L"chck_AdBackup", true},
        {L"chck_Ebackup", L"Ebackup", L"chck_schedule", true},
        {L"chck_restore", L"restore", L"chck_restorefromhd", false},
    };
    for (const auto& entry : entries) {
        const Control tile = frame.Find(entry.tile);
        SCOPED_TRACE(tile.label());
        frame.Find(entry.group).Click();
        ASSERT_TRUE(frame.Find(entry.groupPanel).WaitVisible());
        EXPECT_TRUE(WaitFor("the group's entry to be lit", [&] { return frame.Find(entry.group).Checked(); }));
        tile.Click();
        if (!entry.opensPage) {
            const Control list = program.WaitForDialog(L"butn_browsebackup");
            EXPECT_TRUE(WaitFor("the program to take the click", [&] { return !tile.Checked(); }));
            EXPECT_TRUE(AtHome(frame));
            list.Find(L"butn_cancel").Click();
            EXPECT_TRUE(list.WaitGone());
            continue;
        }
        ASSERT_TRUE(WaitFor("a page", [&] { return !AtHome(frame); }));
        EXPECT_TRUE(WaitFor("the tile not to stay pressed", [&] { return !tile.Checked(); }));
        frame.Find(L"butn_Home").Click();
        ASSERT_TRUE(WaitFor("home", [&] { return AtHome(frame); }));
    }
    EXPECT_EQ(program.Close(), 0u);
}

TEST(MainWindow, MenuExitEndsTheProgram) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    program.ChooseMenuItem(frame.Find(L"Menu1"), 8);  // Exit, the last item
    DWORD exitCode = 1;
    EXPECT_TRUE(program.WaitForExit(windowkit::kWaitMs, &exitCode)) << "Exit ends the program";
    EXPECT_EQ(exitCode, 0u);
}

// The menu's About shows the version of the program's own resource and the
// shipped splash picture; a press on any part of the box, or Escape, closes it
// and the frame works again.
TEST(MainWindow, AboutShowsTheResourceVersionAndClosesOnAPress) {
    const std::wstring version =
        platform::ReadVersionString(platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe"), L"FileVersion");
    ASSERT_FALSE(version.empty());
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    for (const wchar_t* closer : {L"view_hint", L"cata_splashpicture", L"view2", L"Escape"}) {
        SCOPED_TRACE(platform::ToUtf8(closer));
        program.ChooseMenuItem(frame.Find(L"Menu1"), 7);  // About
        const Control about = program.WaitForDialog(L"view2");
        ASSERT_TRUE(about);
        EXPECT_EQ(about.Find(L"view2").Text(), L"Version " + version);
        EXPECT_TRUE(about.Find(L"cata_splashpicture").Visible()) << "Splash.bmp loads through the image library";
        EXPECT_FALSE(frame.Enabled()) << "the box is modal";
        if (std::wstring(closer) == L"Escape") {
            program.PressKey(VK_ESCAPE);
        } else {
            about.Find(closer).Press();
        }
        EXPECT_TRUE(WaitFor("the frame to work again", [&] { return !about.Visible() && frame.Enabled(); }));
    }
    EXPECT_EQ(program.Close(), 0u);
}

// The menu's Options: a filter added and a check box changed, then OK. The
// advanced page shown behind the dialog shows the new filter at once, and
// after a restart the options still hold both changes.
TEST(MainWindow, OptionsRefreshTheFrameAndKeepTheirChangesAfterARestart) {
    const auto openAdvancedPage = [](const Control& frame) {
        frame.Find(L"chck_Ebackup").Click();
        frame.Find(L"chck_AdBackup").Click();
        return frame.WaitFor(L"view_filter");
    };
    const auto openOptions = [](Program& program, const Control& frame) {
        program.ChooseMenuItem(frame.Find(L"Menu1"), 0);
        return program.WaitForDialog(L"tree_select_folder");
    };
    bool programExcluded = false;
    std::wstring noFilter;
    {
        Program program;
        const Control frame = program.MainWindow();
        ASSERT_TRUE(frame);
        const Control filterText = openAdvancedPage(frame);
        ASSERT_TRUE(filterText);
        noFilter = filterText.Text();
        const Control options = openOptions(program, frame);
        ASSERT_TRUE(options);
        programExcluded = options.Find(L"chck_exclude_program").Checked();
        options.Find(L"chck_exclude_program").Click();
        options.Find(L"rado_2").Click();
        options.Find(L"butn_newformat").Click();
        const Control format = program.WaitForDialog(L"edit_extension_desc");
        ASSERT_TRUE(format);
        format.Find(L"edit_extension").SetText(L"zzq");
        format.Find(L"edit_extension_desc").SetText(L"Test files");
        format.Find(L"butn_Ok").Click();
        ASSERT_TRUE(format.WaitGone());
        EXPECT_EQ(options.Find(L"comb_popup_include").RowCount(), 1);
        options.Find(L"butn_Ok").Click();
        ASSERT_TRUE(options.WaitGone());
        EXPECT_TRUE(WaitFor("the page to show the new filter",
                            [&] { return filterText.Text().find(L"ZZQ") != std::wstring::npos; }))
            << platform::ToUtf8(filterText.Text());
        EXPECT_EQ(program.Close(), 0u);
    }
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    const Control filterText = openAdvancedPage(frame);
    EXPECT_NE(filterText.Text(), noFilter);
    EXPECT_NE(filterText.Text().find(L"ZZQ"), std::wstring::npos);
    const Control options = openOptions(program, frame);
    ASSERT_TRUE(options);
    EXPECT_EQ(options.Find(L"chck_exclude_program").Checked(), !programExcluded);
    options.Find(L"rado_2").Click();
    ASSERT_EQ(options.Find(L"comb_popup_include").RowCount(), 1);
    EXPECT_EQ(options.Find(L"comb_popup_include").RowText(0), L"Test files(*.zzq)");
    options.Find(L"butn_Cancel").Click();
    EXPECT_TRUE(options.WaitGone());
    EXPECT_EQ(program.Close(), 0u);
}

// A shown top-level window of another process than `program` that holds `name`.
Control OtherProgramsWindowHolding(const Program& program, const wchar_t* name) {
    struct Search {
        DWORD exclude;
        const wchar_t* name;
        HWND found;
    } search{program.processId(), name, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != s->exclude && IsWindowVisible(window) && Control(window).Find(s->name).Visible()) {
                s->found = window;
            }
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return Control(search.found);
}

// The menu's Check for Updates starts the update tool, which answers in its
// own window while the frame stays usable (the configured description cannot
// be reached from the tests).
TEST(MainWindow, CheckForUpdatesStartsTheUpdateTool) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    program.ChooseMenuItem(frame.Find(L"Menu1"), 4);  // Check for Updates
    // The tool runs as a process of its own.
    Control answer;
    WaitFor("the update tool's answer", [&] {
        answer = OtherProgramsWindowHolding(program, L"view_text");
        return bool(answer);
    });
    ASSERT_TRUE(answer);
    EXPECT_NE(answer.Find(L"view_text").Text().find(L"could not be read"), std::wstring::npos);
    EXPECT_TRUE(frame.Enabled());
    answer.Find(L"butn_close").Click();
    EXPECT_TRUE(answer.WaitGone());
    EXPECT_EQ(program.Close(), 0u);
}

// The name of the control that has the program's focus once it settles on
// something other than `previous`.
std::wstring FocusAfter(const Program& program, const std::wstring& previous) {
    std::wstring name = previous;
    WaitFor("the focus to move from " + platform::ToUtf8(previous), [&] {
        name = program.Focused().name();
        return name != previous;
    });
    return name;
}

TEST(MainWindow, TheKeyboardReachesEveryControlMovesAmongTilesAndGoesBack) {
    Program program;
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);

    ASSERT_TRUE(WaitFor("the main window to take the keyboard", [&] { return bool(program.Focused()); }));

    // Tab goes round every control that takes the focus, never the resize grip.
    std::vector<std::wstring> round;
    std::wstring focused;
    for (int presses = 0; presses < 40; ++presses) {
        program.PressKey(VK_TAB);
        focused = FocusAfter(program, focused);
        if (!round.empty() && focused == round.front()) break;
        round.push_back(focused);
    }
    ASSERT_FALSE(round.empty());
    EXPECT_EQ(focused, round.front()) << "Tab comes back to where it began";
    for (const wchar_t* name :
         {L"butn_Home", L"Menu1", L"butn_help", L"butn_minwindows", L"chck_maxwindows", L"butn_close", L"chck_Ebackup",
          L"chck_restore", L"chck_photosvideos", L"chck_personal", L"chck_AdBackup", L"chck_schedule"}) {
        EXPECT_NE(std::find(round.begin(), round.end(), name), round.end()) << "Tab reaches " << platform::ToUtf8(name);
    }
    EXPECT_EQ(std::find(round.begin(), round.end(), L"butn_resize"), round.end()) << "the grip is no tab stop";

    // The arrow keys move between the tiles of the group, as they lie.
    while (focused != L"chck_photosvideos" && round.size() < 80) {
        program.PressKey(VK_TAB);
        focused = FocusAfter(program, focused);
        round.push_back(focused);
    }
    ASSERT_EQ(focused, L"chck_photosvideos");
    const struct {
        UINT key;
        const wchar_t* to;
    } moves[] = {
        {VK_RIGHT, L"chck_personal"},
        {VK_DOWN, L"chck_schedule"},
        {VK_LEFT, L"chck_AdBackup"},
        {VK_UP, L"chck_photosvideos"},
    };
    for (const auto& move : moves) {
        program.PressKey(move.key);
        focused = FocusAfter(program, focused);
        EXPECT_EQ(focused, move.to);
    }

    // Return opens the tile's page; Escape goes back as its back button would.
    program.PressKey(VK_RETURN);
    const Control title = frame.Find(L"view_pagetitle");
    ASSERT_TRUE(WaitFor("the page, named in the title band",
                        [&] { return frame.Find(L"displaylayer").Visible() && title.Visible(); }));
    program.PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor("home, with no page named", [&] { return AtHome(frame) && !title.Visible(); }));
    EXPECT_EQ(program.Close(), 0u);
}

}  // namespace
