// The screen tour: brings up every screen of the program through its windows
// and saves a picture of each (run by tools/screen-tour.sh on a private
// display; not a test). One screen is one row of kScreens below: a file
// name, the program to start, and the steps from its first window to the
// screen. A walk fails like a test when its screen does not come up.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/path.h"
#include "platform/text.h"
#include "tests/support/testkit.h"
#include "tests/support/window_kit.h"

namespace {

using windowkit::Control;
using windowkit::Program;

struct Screen {
    const char* file;                                          // docs/screens/<file>.png
    const wchar_t* arguments;                                  // for the program
    std::function<void(Program&, const Control& frame)> walk;  // from the main window to the screen
    const wchar_t* program = L"LmrBackup.exe";                 // in the program folder, else in the tests' folder
};

// A tile of the home panel opened; the page (or a placeholder) shows.
auto OpenTile(const wchar_t* group, const wchar_t* tile) {
    return [group, tile](Program&, const Control& frame) {
        frame.Find(group).Click();
        frame.Find(tile).WaitVisible();
        frame.Find(tile).Click();
        frame.Find(L"displaylayer").WaitVisible();
    };
}

// A message dialog of the shell gallery (a text number and its flag word).
Screen Message(const char* file, const wchar_t* arguments) {
    return {file, arguments, [](Program& program, const Control&) { program.WaitForDialog(L"view_text"); },
            L"shell_gallery.exe"};
}

const Screen kScreens[] = {
    {"home-backup", L"", nullptr},
    {"home-restore", L"",
     [](Program&, const Control& frame) {
         frame.Find(L"chck_restore").Click();
         frame.Find(L"restore").WaitVisible();
     }},
    {"quick-backup", L"", OpenTile(L"chck_Ebackup", L"chck_photosvideos")},
    {"personal-backup", L"", OpenTile(L"chck_Ebackup", L"chck_personal")},
    {"advanced-backup", L"", OpenTile(L"chck_Ebackup", L"chck_AdBackup")},
    {"schedule-backup", L"", OpenTile(L"chck_Ebackup", L"chck_schedule")},
    {"menu", L"",
     [](Program& program, const Control& frame) {
         const size_t before = windowkit::TopWindows(program.processId()).size();
         frame.Find(L"Menu1").Click();
         windowkit::WaitFor("the menu", [&] { return windowkit::TopWindows(program.processId()).size() > before; });
         // The second item lit, as the arrow keys leave it.
         program.PressKey(VK_DOWN);
         program.PressKey(VK_DOWN);
     }},
    // The keyboard's focus on a tile, moved there with the arrow keys.
    {"home-keyboard", L"",
     [](Program& program, const Control& frame) {
         frame.Find(L"chck_photosvideos").PressKey(VK_RIGHT);
         windowkit::WaitFor("the focus on a tile", [&] { return program.Focused().name() == L"chck_personal"; });
     }},
    // The pointer over a tile.
    {"home-hover", L"",
     [](Program&, const Control& frame) {
         const RECT tile = frame.Find(L"chck_AdBackup").ScreenRect();
         SetCursorPos((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2);
     }},
    Message("message-question", L"/Message:44 /Flags:3026"),
    Message("message-report", L"/Message:65 /Flags:B081"),
    Message("message-error", L"/Message:61 /Flags:7011"),
};

// The screen area of every window the program shows.
RECT AreaOf(const Program& program) {
    RECT area{};
    for (HWND window : windowkit::TopWindows(program.processId())) {
        RECT rect{};
        GetWindowRect(window, &rect);
        UnionRect(&area, &area, &rect);
    }
    return area;
}

// Writes the screen's `area` as a 24-bit bitmap file.
bool SaveScreenArea(const RECT& area, const std::wstring& path) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER header{sizeof(header), width, height, 1, 24, BI_RGB};
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    testkit::WriteFileBytes(path, std::string(reinterpret_cast<const char*>(&file), sizeof(file)) +
                                      std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + pixels);
    return true;
}

class Tour : public testing::TestWithParam<Screen> {};

TEST_P(Tour, Screen) {
    const Screen& screen = GetParam();
    wchar_t out[MAX_PATH] = {};
    ASSERT_TRUE(GetEnvironmentVariableW(L"LMR_TOUR_OUT", out, MAX_PATH)) << "LMR_TOUR_OUT names the output folder";
    const std::wstring folder =
        lstrcmpiW(screen.program, L"LmrBackup.exe") == 0 ? testkit::ProgramFolder() : platform::ModuleFolder();
    // The pointer stays off the windows, so no control shows its hover look.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    Program program(platform::JoinPath(folder, screen.program), screen.arguments);
    const Control frame = program.MainWindow();
    ASSERT_TRUE(frame);
    if (screen.walk) screen.walk(program, frame);
    ASSERT_FALSE(testing::Test::HasFailure());
    Sleep(1000);  // painting settles
    EXPECT_TRUE(SaveScreenArea(AreaOf(program), platform::JoinPath(out, platform::FromUtf8(screen.file) + L".bmp")));
}

INSTANTIATE_TEST_SUITE_P(Screens, Tour, testing::ValuesIn(kScreens), [](const testing::TestParamInfo<Screen>& info) {
    std::string name = info.param.file;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
});

}  // namespace
