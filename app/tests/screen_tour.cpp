// The screen tour: brings up every screen of the program through its windows
// and saves a picture of each (run by tools/screen-tour.sh on a private
// display; not a test). One screen is one row of kScreens below: a file
// name, the program to start, and the steps from its first window to the
// screen. A walk fails like a test when its screen does not come up.
#include <gtest/gtest.h>

#include <functional>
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

struct Screen {
    const char* file;                                          // docs/screens/<file>.png
    const wchar_t* arguments;                                  // for the program
    std::function<void(Program&, const Control& frame)> walk;  // from the main window to the screen
    const wchar_t* program = L"LmrBackup.exe";                 // in the program folder, else in the tests' folder
    std::function<void()> prepare = nullptr;                   // before the program starts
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

// A page's button (reached from a home tile) opens a dialog that holds `dialogControl`.
auto OpenPageDialog(const wchar_t* tile, const wchar_t* button, const wchar_t* dialogControl) {
    return [=](Program& program, const Control& frame) {
        OpenTile(L"chck_Ebackup", tile)(program, frame);
        frame.WaitFor(button).Click();
        program.WaitForDialog(dialogControl);
    };
}

// The options dialog from the menu, showing the panel of `radio`.
auto OpenOptions(const wchar_t* radio, const wchar_t* panel) {
    return [=](Program& program, const Control& frame) {
        program.ChooseMenuItem(frame.Find(L"Menu1"), 0);
        const Control options = program.WaitForDialog(L"tree_select_folder");
        options.Find(radio).Click();
        options.Find(panel).WaitVisible();
    };
}

// The advanced page with its tree partly ticked: the first drive open, its
// "windows" folder ticked, then opened and its "system32" unticked.
void PartlyTickedTree(Program& program, const Control& frame) {
    OpenTile(L"chck_Ebackup", L"chck_AdBackup")(program, frame);
    const Control tree = frame.WaitFor(L"tree_select_folder");
    const std::vector<std::wstring> roots = tree.TreeChildren(nullptr);
    ASSERT_FALSE(roots.empty());
    const auto listed = [&](const std::vector<std::wstring>& path) {
        HTREEITEM item = nullptr;
        windowkit::WaitFor("the tree to list " + platform::ToUtf8(path.back()),
                           [&] { return (item = tree.TreeItem(path)) != nullptr; });
        return item;
    };
    tree.ClickTreeStateImage(listed({roots[0], L"windows"}));
    tree.ClickTreeStateImage(listed({roots[0], L"windows", L"system32"}));
    tree.SelectTreeItem(tree.TreeItem({roots[0]}));  // the drive and its partly ticked folders in view
    windowkit::WaitFor("the count to end", [&] {
        return frame.Find(L"view_filenum").Text().find(L"Selected") != std::wstring::npos;
    });
}

// The installer (beside the tests' folder) moved on by its Next button until
// that button reads `label`.
Screen SetupPage(const char* file, std::vector<const wchar_t*> labels) {
    return {file, L"",
            [labels](Program&, const Control& wizard) {
                const Control next(GetDlgItem(wizard.hwnd(), IDOK));
                for (const wchar_t* label : labels) {
                    next.Click();
                    windowkit::WaitFor("the installer's " + platform::ToUtf8(label) + " button", [&] {
                        return next.Text() == label && next.Enabled();
                    }, 120000);
                }
            },
            L"..\\Setup.exe"};
}

// An answer of the update tool to the description file "C:\LmrTour\update.txt"
// holding `content` ("{installed}" stands for the installed version; none: no file).
Screen UpdateAnswer(const char* file, std::string content) {
    auto prepare = [content] {
        const std::wstring path = L"C:\\LmrTour\\update.txt";
        CreateDirectoryW(L"C:\\LmrTour", nullptr);
        DeleteFileW(path.c_str());
        if (content.empty()) return;
        std::string text = content;
        const std::string installed = platform::ToUtf8(platform::ReadVersionString(
            platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe"), L"FileVersion"));
        if (const size_t at = text.find("{installed}"); at != std::string::npos) text.replace(at, 11, installed);
        testkit::WriteFileBytes(path, text);
    };
    return {file, L"/Description:C:\\LmrTour\\update.txt",
            [](Program&, const Control& answer) { answer.Find(L"view_text").WaitVisible(); },
            L"..\\program\\uFreshen.exe", prepare};
}

// A message dialog of the shell gallery (a text number and its flag word).
Screen Message(const char* file, const wchar_t* arguments) {
    return {file, arguments, [](Program& program, const Control&) { program.WaitForDialog(L"view_text"); },
            L"shell_gallery.exe"};
}

// The backup screens' files: C:\LmrTour\source, C:\LmrTour\sets.
constexpr wchar_t kTourSource[] = L"C:\\LmrTour\\source\\";
constexpr wchar_t kTourSets[] = L"C:\\LmrTour\\sets\\";

void MakeTourFiles(const std::vector<testkit::FileSpec>& files) {
    testkit::DeleteTree(L"C:\\LmrTour");
    testkit::WriteTree(kTourSource, files);
}

// A sparse video of `bytes`: made at once, copied for a while.
void MakeSparseVideo(const std::wstring& path, long long bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    size.QuadPart = bytes;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

// The quick backup's search page once its search ended, then "Back Up Now"
// into the tour's sets folder.
void BackUpFromSearchPage(const Control& frame, const wchar_t* name) {
    const Control count = frame.WaitFor(L"view_filenum");
    windowkit::WaitFor("the search to end", [&] { return !count.Text().empty(); }, 60000);
    frame.Find(L"edit_harddisc_folder").SetText(kTourSets);
    frame.Find(L"edit_backup_name").SetText(name);
    frame.Find(L"butn_backup").Click();
}

// Held open without sharing while the result screen is made, so the run
// lists it as not saved.
HANDLE g_lockedFile = nullptr;

const Screen kScreens[] = {
    {"home-backup", L"", nullptr},
    {"home-restore", L"",
     [](Program&, const Control& frame) {
         frame.Find(L"chck_restore").Click();
         frame.Find(L"restore").WaitVisible();
     }},
    {"quick-backup", L"", OpenTile(L"chck_Ebackup", L"chck_photosvideos")},
    {"personal-backup", L"", OpenTile(L"chck_Ebackup", L"chck_personal")},
    {"advanced-backup", L"", PartlyTickedTree},
    {"schedule-backup", L"", OpenTile(L"chck_Ebackup", L"chck_schedule")},
    {"quick-file-types", L"", OpenPageDialog(L"chck_photosvideos", L"butn_photo", L"listview_filetypes")},
    {"category-new", L"", OpenPageDialog(L"chck_personal", L"butn_addcatg", L"FileTypeList")},
    {"category-edit", L"", OpenPageDialog(L"chck_personal", L"butn_editcatg", L"FileTypeList")},
    {"category-new-format", L"",
     [](Program& program, const Control& frame) {
         OpenPageDialog(L"chck_personal", L"butn_addcatg", L"FileTypeList")(program, frame);
         program.WaitForDialog(L"FileTypeList").Find(L"butn_newformat").Click();
         program.WaitForDialog(L"edit_extension_desc");
     }},
    {"options-quick", L"", OpenOptions(L"rado_1", L"cata_quickbackup")},
    {"options-personal", L"", OpenOptions(L"rado_3", L"cata_simplebackup")},
    {"options-filters", L"", OpenOptions(L"rado_2", L"cata_advancebackup")},
    {"about", L"",
     [](Program& program, const Control& frame) {
         program.ChooseMenuItem(frame.Find(L"Menu1"), 7);
         program.WaitForDialog(L"view2");
     }},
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
    {"backup-searching", L"/Page:2 /Source:Z:\\usr\\share\\",
     [](Program&, const Control& frame) { (void)frame.WaitFor(L"butn_stopscan"); }, L"shell_gallery.exe"},
    {"backup-running", L"/Page:2 /Source:C:\\LmrTour\\source\\",
     [](Program&, const Control& frame) {
         BackUpFromSearchPage(frame, L"Holiday photos");
         const Control percent = frame.Find(L"view_percent");
         windowkit::WaitFor("some progress", [&] { return percent.Visible() && percent.Text() != L"0%"; }, 60000);
     },
     L"shell_gallery.exe",
     [] {
         MakeTourFiles({{L"Pictures\\beach.jpg", std::string(40'000, 'b')}, {L"Videos\\", ""}});
         MakeSparseVideo(std::wstring(kTourSource) + L"Videos\\holiday.mp4", 6LL << 30);
     }},
    {"backup-result", L"/Page:2 /Source:C:\\LmrTour\\source\\",
     [](Program& program, const Control& frame) {
         BackUpFromSearchPage(frame, L"Family");
         program.WaitForDialog(L"butn_viewreport", 60000);
     },
     L"shell_gallery.exe",
     [] {
         MakeTourFiles({{L"Pictures\\garden.jpg", std::string(120'000, 'g')},
                        {L"Pictures\\party.png", std::string(80'000, 'p')},
                        {L"Music\\song.mp3", std::string(300'000, 'm')},
                        {L"Pictures\\open in editor.jpg", "busy"}});
         g_lockedFile = CreateFileW((std::wstring(kTourSource) + L"Pictures\\open in editor.jpg").c_str(),
                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
     }},
    SetupPage("setup-welcome", {}),
    SetupPage("setup-folder", {L"&Install"}),
    SetupPage("setup-progress", {L"&Install", L"&Next >"}),
    SetupPage("setup-finish", {L"&Install", L"&Next >", L"&Finish"}),
    UpdateAnswer("update-up-to-date", "[Update]\nVersion={installed}\nAddress=https://velmora.example/lumenar/download\n"),
    UpdateAnswer("update-newer", "[Update]\nVersion=1.2.0.0\nAddress=https://velmora.example/lumenar/download\n"),
    UpdateAnswer("update-unreadable", ""),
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
    if (screen.prepare) screen.prepare();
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
