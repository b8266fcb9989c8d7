// "uFreshen.exe" started as the menu starts it, with a description file on
// disk: each answer's message and exit code.
#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"
#include "platform/text.h"
#include "platform/version_info.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;

TEST(UpdateTool, TellsEachAnswerWithItsMessageAndExitCode) {
    const std::wstring installed =
        platform::ReadVersionString(platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe"), L"FileVersion");
    // The up-to-date case writes this very version into its description, so it must be readable.
    ASSERT_FALSE(installed.empty());
    const std::string address = "https://velmora.example/lumenar/download";
    const struct {
        const char* what;
        std::string description;  // empty: no file at all
        const wchar_t* expectedText;
        const wchar_t* button;  // the user's answer
        DWORD exitCode;
    } cases[] = {
        {"up to date", "[Update]\nVersion=" + platform::ToUtf8(installed) + "\nAddress=" + address + "\n",
         L"You have the newest version", L"butn_ok", 0},
        {"a newer version, declined", "[Update]\nVersion=99.0\nAddress=" + address + "\n", L"99.0", L"butn_no", 1},
        {"an unparsable description", "<html>Sorry</html>", L"not in the expected form", L"butn_close", 3},
        {"no description", "", L"could not be read", L"butn_close", 3},
    };
    testkit::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder / L"update description.txt";
        // Each case reuses one path, and deleting first keeps the previous case's file from
        // answering the no-description case.
        DeleteFileW(path.c_str());
        if (!c.description.empty()) testkit::WriteFileBytes(path, c.description);
        // The path holds a blank, so it is quoted for the tool's switch.
        Program tool(platform::JoinPath(testkit::ProgramFolder(), L"uFreshen.exe"),
                     L"/Description:" + testkit::QuoteArgument(path));
        const Control dialog = tool.MainWindow();
        ASSERT_TRUE(dialog);
        // The message is read from the dialog's text control before the button closes the dialog.
        const std::wstring text = dialog.Find(L"view_text").Text();
        EXPECT_NE(text.find(c.expectedText), std::wstring::npos) << platform::ToUtf8(text);
        // Only the declined newer version shows the address; its No button ends the tool with 1
        // before any page is opened.
        if (c.exitCode == 1) {
            EXPECT_NE(text.find(platform::FromUtf8(address)), std::wstring::npos) << "the offered page";
        }
        dialog.Find(c.button).Click();
        // 99 is none of the tool's exit codes, so a wait that fails cannot pass as an expected
        // code.
        DWORD exitCode = 99;
        EXPECT_TRUE(tool.WaitForExit(windowkit::kWaitMs, &exitCode));
        EXPECT_EQ(exitCode, c.exitCode);
        // Checks that the tool left the description file exactly as it was written.
        if (!c.description.empty()) {
            EXPECT_EQ(testkit::ReadFileBytes(path), c.description) << "the description is left as it was";
        }
    }
}

}  // namespace
