// The real program driven through its windows, as a user would.
#include <gtest/gtest.h>

#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;
using windowkit::WaitFor;

// Home shows its panel; a page hides it and shows the page layer.
bool AtHome(const Control& frame) {
    return frame.Find(L"cata_1135").Visible() && !frame.Find(L"displaylayer").Visible();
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
        bool opensPage;  // false: opens nothing yet, home stays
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
        EXPECT_TRUE(frame.Find(entry.group).Checked());
        tile.Click();
        if (!entry.opensPage) {
            EXPECT_TRUE(WaitFor("the program to take the click", [&] { return !tile.Checked(); }));
            EXPECT_TRUE(AtHome(frame));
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

}  // namespace
