/*
 * Tests the skin-based UI in-process: TestHost starts the skin engine and serves layouts from the
 * configured program folder. Each UiTest points the configuration at the test program folder.
 * Dialogs, pages and the main frame are created, mostly hidden, and driven by raising events on
 * their controls or sending window messages; the tests then check visibility, enable state,
 * results and text. MessageDialog flag words are checked against kRows, a table of the control
 * each bit shows. ShowMessage's modal loop is answered by a timer on a message-only window, and
 * some cases build a temporary program folder with copied layouts and an installation file.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/handle.h"
#include "platform/path.h"
#include "platform/text.h"
#include "skinengine/layout_format.h"
#include "tests/support/testkit.h"
#include "ui/dialogs/category_editor.h"
#include "ui/dialogs/file_type_dialog.h"
#include "ui/dialogs/new_format_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main_frame.h"
#include "ui/message_dialog.h"
#include "ui/skin/host.h"

using namespace ui;

namespace {

// The engine started, with the layouts of the configured program folder.
class TestHost : public skin::Host {
public:
    // Starts core, engine, image and inter in that order and creates the engine object. It then
    // registers itself as the skin host, so windows created during the test report to this object.
    TestHost() {
        Tesk0InitCore(nullptr);
        Tesk0InitEngine();
        Tesk0InitImage();
        Tesk0InitInter();
        engine_ = Tesk0CreateObj(120);
        skin::SetHost(this);
    }
    // Unregisters the host and then releases and uninitialises in the reverse order of the
    // constructor.
    ~TestHost() override {
        skin::SetHost(nullptr);
        Tesk0Release(engine_);
        Tesk0UninitInter();
        Tesk0UninitImage();
        Tesk0UninitEngine();
        Tesk0UninitCore();
        // A destroyed main window leaves a quit message behind.
        MSG message;
        // Removing every WM_QUIT keeps a later modal loop in the next test from ending at once.
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    TeskHandle EngineObject() override { return engine_; }
    // The UI folder is taken from Config() at each call, so after MakeProgramFolder the copied
    // layouts are used. The returned bare file name is relative to that entered folder.
    std::wstring EnterLayoutFolder(const std::wstring& file) override {
        skin::engine::EnterLayoutFolder(engine_, platform::JoinPath(config::Config().programFolder, L"UI"));
        return platform::FileNameOf(file);
    }
    void LeaveLayoutFolder() override { skin::engine::LeaveLayoutFolder(engine_); }
    // Windows are recorded in the order they are reported, and duplicates are kept. RemoveWindow
    // erases every copy of the handle.
    void AddWindow(HWND window) override { windows.push_back(window); }
    void RemoveWindow(HWND window) override {
        windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    }
    HACCEL Accelerators() override { return nullptr; }
    HWND MainWindow() override { return main_; }
    void SetMainWindow(HWND window) override { main_ = window; }

    std::vector<HWND> windows;

private:
    TeskHandle engine_ = nullptr;
    HWND main_ = nullptr;
};

// Only the data folder varies between calls. The executable path always stays inside the real test
// program folder.
void UseProgramFolder(const std::wstring& folder) {
    config::SetConfiguration(
        config::ResolveConfiguration(folder, platform::JoinPath(testkit::ProgramFolder(), L"LmrBackup.exe")));
}

// A program folder with the shipped layouts and the given installation file.
void MakeProgramFolder(const testkit::TempFolder& folder, const std::string& installFile) {
    // Only the .aui files are copied. Copying with FALSE overwrites any file of the same name
    // already present.
    const std::wstring ui = testkit::ProgramFolder() + L"\\UI";
    CreateDirectoryW((folder / L"UI").c_str(), nullptr);
    WIN32_FIND_DATAW found{};
    platform::UniqueFindHandle search(FindFirstFileW((ui + L"\\*.aui").c_str(), &found));
    ASSERT_TRUE(search.valid());
    do {
        CopyFileW((ui + L"\\" + found.cFileName).c_str(), (folder / (std::wstring(L"UI\\") + found.cFileName)).c_str(),
                  FALSE);
    } while (FindNextFileW(search.get(), &found));
    // The installation file text is written byte for byte, and the configuration then switches to
    // the new folder.
    testkit::WriteFileBytes(folder / L"TarnBackup.set", installFile);
    UseProgramFolder(folder.path());
}

// One bit of a MessageDialog flag word and the control that bit makes visible.
struct FlagRow {
    uint32_t bit;
    const wchar_t* control;
};
// Each entry uses one distinct bit, from 0x1 up to 0x10000. For example, 0x3011 = 0x1000 + 0x2000
// + 0x10 + 0x1 shows view_title, cata_drag, cata_error and butn_ok, and nothing else in the table.
constexpr FlagRow kRows[] = {
    {0x1, L"butn_ok"},        {0x2, L"butn_yes"},       {0x4, L"butn_no"},       {0x8, L"butn_cancel"},
    {0x10, L"cata_error"},    {0x20, L"cata_question"}, {0x40, L"cata_warning"}, {0x80, L"cata_information"},
    {0x100, L"cata_x"},       {0x200, L"cata_?"},       {0x400, L"cata_!"},      {0x800, L"cata_i"},
    {0x1000, L"view_title"},  {0x2000, L"cata_drag"},   {0x4000, L"butn_close"}, {0x8000, L"butn_viewreport"},
    {0x10000, L"showmechck"},
};

class UiTest : public testing::Test {
protected:
    // The host member is built before SetUp runs and outlives the test body, so every window a
    // test creates lives inside the engine's lifetime.
    void SetUp() override { UseProgramFolder(testkit::ProgramFolder()); }
    TestHost host;
};

}  // namespace

// Each .aui file in the UI folder is parsed. The file named like the string package goes through
// ReadStringPackage and all others through ReadLayoutFile, and any parse error text is printed. At
// least four files must be found.
TEST_F(UiTest, EveryShippedLayoutLoads) {
    const std::wstring ui = testkit::ProgramFolder() + L"\\UI";
    WIN32_FIND_DATAW found{};
    platform::UniqueFindHandle search(FindFirstFileW((ui + L"\\*.aui").c_str(), &found));
    ASSERT_TRUE(search.valid());
    int count = 0;
    do {
        const std::wstring path = ui + L"\\" + found.cFileName;
        std::wstring error;
        const bool loads = path.ends_with(config::kStringPackageFileName)
                               ? config::ReadStringPackage(path, &error).has_value()
                               : skinengine::ReadLayoutFile(path, &error).has_value();
        EXPECT_TRUE(loads) << error;
        ++count;
    } while (FindNextFileW(search.get(), &found));
    EXPECT_GE(count, 4);
}

TEST_F(UiTest, EveryControlTheWindowsLookUpIsInTheirLayouts) {
    // 0x1FFFF sets every bit in kRows, so all of the table's optional controls are asked for at
    // once.
    MessageDialog dialog(L"text", L"title", 0x1FFFF);
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(dialog.missingControls().empty()) << dialog.missingControls().front();
    MainFrame frame;
    ASSERT_TRUE(frame.CreateAndShow(SW_HIDE));
    EXPECT_TRUE(frame.missingControls().empty()) << frame.missingControls().front();
    // Menu items are looked up by name under Menu1, and each missing name is reported separately.
    for (const wchar_t* item : {L"menu_options", L"MenuItem46", L"mece_view_access", L"mece_visit_tarn_store",
                                L"mece_1", L"MenuItem1", L"MenuItem2"}) {
        EXPECT_TRUE(frame.Find(L"Menu1").MenuItem(item)) << item;
    }
}

TEST_F(UiTest, EveryControlTheSelectionDialogsLookUpIsInTheirLayouts) {
    // The selection dialogs are built over empty sets and a single "Photos" category. They are
    // only created to check their control lookups, never run.
    selection::CategorySet quick, personal;
    selection::FilterSet filters;
    const selection::CategoryTree category{selection::MakeDescriptionNode(L"Photos", true)};
    FileTypeDialog fileTypes(category);
    CategoryEditorDialog editor(&category, {});
    NewFormatDialog format({});
    OptionsDialog options(quick, personal, filters);
    const struct {
        SkinDialog* dialog;
        const wchar_t* layout;
    } dialogs[] = {{&fileTypes, kFileTypeDialogLayout},
                   {&editor, kCategoryEditorLayout},
                   {&format, kNewFormatLayout},
                   {&options, kOptionsLayout}};
    for (const auto& d : dialogs) {
        ASSERT_TRUE(d.dialog->CreateCentred(d.layout, SIZE{0, 0})) << platform::ToUtf8(d.layout);
        EXPECT_TRUE(d.dialog->missingControls().empty()) << platform::ToUtf8(d.dialog->missingControls().front());
    }
}

TEST_F(UiTest, FlagWordsInUseShowTheirControlsOnly) {
    // For each word, every row's control must be visible exactly when its bit is set. For example,
    // 0x3026 shows cata_drag, view_title, cata_question, butn_no and butn_yes.
    for (uint32_t flags : {0x3011u, 0x7011u, 0x3041u, 0x7081u, 0xB081u, 0x3026u}) {
        MessageDialog dialog(L"Something happened.", L"Title", flags);
        ASSERT_TRUE(dialog.Create());
        for (const FlagRow& row : kRows) {
            EXPECT_EQ(dialog.Find(row.control).IsVisible(), (flags & row.bit) != 0)
                << std::hex << flags << " " << row.control;
        }
        // The small pictures and the check box belong to no word in use.
        for (const wchar_t* hidden : {L"cata_x", L"cata_?", L"cata_!", L"cata_i", L"showmechck"}) {
            EXPECT_FALSE(dialog.Find(hidden).IsVisible()) << hidden;
        }
        EXPECT_EQ(dialog.Find(L"view_text").Text(), L"Something happened.");
        EXPECT_EQ(dialog.Find(L"view_title").Text(), L"Title");
    }
    // A zero flag word is replaced by 0x3011.
    MessageDialog defaulted(L"x", L"y", 0);
    EXPECT_EQ(defaulted.flags(), 0x3011u);
}

// A click ends the dialog with 0 or 1, or leaves it running. Being shown is not enough: under 0x3
// butn_yes does not end it, and under 0xC butn_no does not either.
TEST_F(UiTest, OnlyTheBoundButtonsEndTheDialog) {
    const struct {
        uint32_t flags;
        const wchar_t* button;
        int result;  // -1: the dialog goes on
    } cases[] = {
        {0x3026, L"butn_yes", 0},
        {0x3026, L"butn_no", 1},
        {0x3026, L"cata_drag", -1},
        {0x3, L"butn_yes", -1},
        {0x3, L"butn_ok", 0},
        {0xC, L"butn_no", -1},
        {0xC, L"butn_cancel", 1},
        {0x7081, L"butn_close", 1},
        {0x4004, L"butn_no", -1},
        {0x4004, L"butn_close", 1},
        {0xB081, L"butn_viewreport", -1},
    };
    for (const auto& c : cases) {
        MessageDialog dialog(L"text", L"title", c.flags);
        ASSERT_TRUE(dialog.Create());
        // The click is raised directly with no message loop. ended() is checked at once, and
        // RunModal is called only when the dialog has already ended, to read its result.
        dialog.Find(c.button).Raise(tesk_event::kClick);
        EXPECT_EQ(dialog.ended(), c.result >= 0) << std::hex << c.flags << " " << c.button;
        if (c.result >= 0) {
            EXPECT_EQ(dialog.RunModal(), c.result);
        }
    }
}

TEST_F(UiTest, TheGenericDialogEndsWithOkOrCancel) {
    // GenericDialog is built on the message layout with a 440 by 210 rectangle. butn_yes must not
    // end it, while OK gives 0 and Cancel gives 1.
    for (const auto& [button, result] : {std::pair{L"butn_ok", 0}, std::pair{L"butn_cancel", 1}}) {
        GenericDialog dialog;
        ASSERT_TRUE(dialog.Create(kMessageDialogLayout, RECT{0, 0, 440, 210}));
        dialog.Find(L"butn_yes").Raise(tesk_event::kClick);
        EXPECT_FALSE(dialog.ended());
        dialog.Find(button).Raise(tesk_event::kClick);
        EXPECT_EQ(dialog.RunModal(), result);
    }
}

TEST_F(UiTest, EnterPressesTheFocusedAnswerAndEscapeSaysNo) {
    // IDOK stands for Enter and IDCANCEL for Escape. The dialog is shown and brought forward
    // before focus goes to butn_yes, so Enter answers the focused button with 0.
    for (const auto& [key, result] : {std::pair{IDOK, 0}, std::pair{IDCANCEL, 1}}) {
        MessageDialog dialog(L"text", L"title", message_flags::kQuestion);
        ASSERT_TRUE(dialog.Create());
        ShowWindow(dialog.hwnd(), SW_SHOW);
        SetForegroundWindow(dialog.hwnd());
        SetFocus(dialog.Find(L"butn_yes").Window());
        SendMessageW(dialog.hwnd(), WM_COMMAND, key, 0);
        EXPECT_TRUE(dialog.ended());
        EXPECT_EQ(dialog.result(), result);
    }
}

namespace {

// Clicks a button of the open message dialog from inside its modal loop.
struct DialogDriver {
    // The button to click, and the title the dialog showed when it was found.
    const wchar_t* button = L"butn_ok";
    std::wstring seenTitle;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Only timer ticks do work, and every other message gets default handling.
        if (message != WM_TIMER) return DefWindowProcW(window, message, wParam, lParam);
        auto* self = reinterpret_cast<DialogDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The dialog is found by its window class. Ticks before it becomes visible return without
        // effect, and the timer is killed before the click so each driver clicks only once.
        HWND dialog = FindWindowW(L"LmrSkinWindow", nullptr);
        if (!dialog || !IsWindowVisible(dialog)) return 0;
        KillTimer(window, 1);
        wchar_t title[260] = {};
        GetWindowTextW(dialog, title, 260);
        self->seenTitle = title;
        // The click is raised through the engine's root of that window while ShowMessage's modal
        // loop is dispatching the timer.
        skin::engine::RootOfWindow(dialog).Child(self->button).Raise(tesk_event::kClick);
        return 0;
    }
};

// Shows a message and answers it from a timer, then returns ShowMessage's result. The driver
// pointer is stored before the 20 ms timer starts, so Proc always finds it; registering the class
// again in a later call just fails and the existing class is reused.
int ShowAndAnswer(DialogDriver& driver, int textNumber, int titleNumber, uint32_t flags) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DialogDriver::Proc;
    windowClass.lpszClassName = L"DialogDriver";
    RegisterClassW(&windowClass);
    HWND helper = CreateWindowW(L"DialogDriver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(helper, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&driver));
    SetTimer(helper, 1, 20, nullptr);
    const int result = ShowMessage(textNumber, titleNumber, flags);
    DestroyWindow(helper);
    return result;
}

}  // namespace

TEST_F(UiTest, ShowMessageRunsModallyWithTheTitleByNumber) {
    const struct {
        int titleNumber;
        uint32_t flags;
        const wchar_t* button;
        int result;
        std::wstring title;
    } cases[] = {
        {0, 0, L"butn_ok", 0, config::GetWindowName()},
        {312, 0x3026, L"butn_no", 1, config::GetWindowName()},
        {227, 0x3026, L"butn_yes", 0, config::LoadPackageString(227)},
    };
    for (const auto& c : cases) {
        DialogDriver driver;
        driver.button = c.button;
        EXPECT_EQ(ShowAndAnswer(driver, 61, c.titleNumber, c.flags), c.result);
        EXPECT_EQ(driver.seenTitle, c.title);
    }
    // The caller's own loop still runs afterwards: no quit message was left.
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(UiTest, APageIsCreatedOnceAndShownAgain) {
    std::vector<int> modes;
    MainFrameActions actions;
    // Every page visit reports its scan mode here. Opening the personal page twice must report 5
    // both times.
    actions.setScanMode = [&](int mode) { modes.push_back(mode); };
    MainFrame frame(actions);
    int created = 0;
    // Page 3 is built through this factory, which counts how many times it runs.
    frame.SetPageFactory(3, [&](MainFrame& owner, int number, skin::Control layer) {
        ++created;
        return PlaceholderPage::Make(owner, number, layer);
    });
    ASSERT_TRUE(frame.CreateAndShow(SW_HIDE));
    skin::Control personal = frame.Find(L"chck_personal");
    personal.Raise(tesk_event::kClick);
    Page* first = frame.PageObject(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(frame.currentPage(), 3);
    // The personal tick does not stay checked after opening the page, and the home panel is
    // hidden.
    EXPECT_FALSE(personal.IsChecked());
    EXPECT_FALSE(frame.Find(L"cata_1135").IsVisible());
    frame.Find(L"butn_Home").Raise(tesk_event::kClick);
    EXPECT_EQ(frame.currentPage(), 0);
    EXPECT_TRUE(frame.Find(L"cata_1135").IsVisible());
    personal.Raise(tesk_event::kClick);
    // The second visit reuses the first Page object, so the factory ran only once.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(frame.PageObject(3), first);
    EXPECT_EQ(modes, (std::vector<int>{5, 5}));
    // A page without its own class yet shows the placeholder, which leads home.
    frame.Find(L"chck_AdBackup").Raise(tesk_event::kClick);
    ASSERT_TRUE(frame.PageObject(5));
    static_cast<SkinPage*>(frame.PageObject(5))->Find(L"butn_back").Raise(tesk_event::kClick);
    EXPECT_EQ(frame.currentPage(), 0);
}

TEST_F(UiTest, PointingAtAGroupShowsIt) {
    MainFrame frame;
    ASSERT_TRUE(frame.CreateAndShow(SW_HIDE));
    // Exactly one of the backup and restore groups is visible, and its own tick is the checked
    // one.
    auto shows = [&](bool backup) {
        EXPECT_EQ(frame.Find(L"Ebackup").IsVisible(), backup);
        EXPECT_EQ(frame.Find(L"cata_chckEBackup").IsVisible(), backup);
        EXPECT_EQ(frame.Find(L"restore").IsVisible(), !backup);
        EXPECT_EQ(frame.Find(L"cata_chckRestore").IsVisible(), !backup);
        EXPECT_EQ(frame.Find(L"chck_Ebackup").IsChecked(), backup);
        EXPECT_EQ(frame.Find(L"chck_restore").IsChecked(), !backup);
    };
    shows(true);
    // Pointing at a tick switches the shown group, and a click keeps it. Pointing back at the
    // backup tick switches again.
    frame.Find(L"chck_restore").Raise(tesk_event::kPointerOnto);
    shows(false);
    frame.Find(L"chck_restore").Raise(tesk_event::kClick);  // a click keeps it chosen
    shows(false);
    frame.Find(L"chck_Ebackup").Raise(tesk_event::kPointerOnto);
    shows(true);
}

TEST_F(UiTest, TheBusyLockRefusesEveryClose) {
    MainFrame frame;
    ASSERT_TRUE(frame.CreateAndShow(SW_HIDE));
    HWND window = frame.hwnd();
    // With the frame controls disabled, four routes to close are tried: WM_CLOSE, the system Close
    // command, the close button and MenuItem46. Pending messages are then dispatched so posted
    // closes get their chance.
    frame.EnableFrameControls(false);
    EXPECT_FALSE(frame.Find(L"butn_Home").IsEnabled());
    EXPECT_FALSE(frame.Find(L"Menu1").IsEnabled());
    SendMessageW(window, WM_CLOSE, 0, 0);
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    frame.Find(L"butn_close").Raise(tesk_event::kClick);
    frame.Find(L"Menu1").MenuItem(L"MenuItem46").Raise(tesk_event::kMenuChosen);
    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_TRUE(IsWindow(window));
    // The system menu's Close item is greyed while the lock holds.
    EXPECT_TRUE(GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // Once the controls are enabled again, a plain WM_CLOSE destroys the window.
    frame.EnableFrameControls(true);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(UiTest, HomeStatusAndTheDetailsButton) {
    // Details is enabled when a newest backup time exists or the installation file sets
    // ShowDlgAlways=1. Without a backup time, the status shows package string 227.
    const struct {
        const char* installFile;
        std::optional<int64_t> newest;
        bool detailsEnabled;
    } cases[] = {
        {"[USER]\r\nShowDlgAlways=0\r\n", std::nullopt, false},
        {"[USER]\r\nShowDlgAlways=0\r\n", 133000000000000000LL, true},
        {"[USER]\r\nShowDlgAlways=1\r\n", std::nullopt, true},
    };
    for (const auto& c : cases) {
        testkit::TempFolder folder;
        // Each case gets a fresh program folder, so the installation file is read anew.
        MakeProgramFolder(folder, c.installFile);
        MainFrameActions actions;
        actions.newestBackupTime = [&] { return c.newest; };
        MainFrame frame(actions);
        ASSERT_TRUE(frame.CreateAndShow(SW_HIDE));
        EXPECT_EQ(frame.Find(L"butn_details").IsEnabled(), c.detailsEnabled) << c.installFile;
        const std::wstring status = frame.Find(L"view_data").Text();
        if (c.newest) {
            EXPECT_NE(status.find(L"2022"), std::wstring::npos) << status;
        } else {
            EXPECT_EQ(status, config::LoadPackageString(227));
        }
    }
}

TEST_F(UiTest, MaximisingFitsTheWorkAreaAndHidesTheGrip) {
    MainFrame frame;
    ASSERT_TRUE(frame.CreateAndShow(SW_SHOWNORMAL));
    // Shown normally, the frame has its resize grip visible and chck_maxwindows checked.
    EXPECT_TRUE(frame.Find(L"butn_resize").IsVisible());
    EXPECT_TRUE(frame.Find(L"chck_maxwindows").IsChecked());
    // The click maximises to exactly the work area, hides the grip and unchecks the box. A second
    // click restores the frame and shows the grip again.
    frame.Find(L"chck_maxwindows").Raise(tesk_event::kClick);
    EXPECT_TRUE(frame.IsMaximized());
    RECT window{}, work{};
    GetWindowRect(frame.hwnd(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(EqualRect(&window, &work))
        << window.right << "x" << window.bottom << " vs " << work.right << "x" << work.bottom;
    EXPECT_FALSE(frame.Find(L"butn_resize").IsVisible());
    EXPECT_FALSE(frame.Find(L"chck_maxwindows").IsChecked());
    frame.Find(L"chck_maxwindows").Raise(tesk_event::kClick);
    EXPECT_FALSE(frame.IsMaximized());
    EXPECT_TRUE(frame.Find(L"butn_resize").IsVisible());
}

namespace {

// A page with its own way back and a title that follows its step.
class StepPage : public SkinPage {
public:
    using SkinPage::SkinPage;
    // Counts Escape presses instead of going back. NameStep forwards to SetTitle so a test can
    // rename the page while it is shown.
    void OnEscape() override { ++escapes; }
    void NameStep(const std::wstring& name) { SetTitle(name); }
    int escapes = 0;
};

}  // namespace

TEST_F(UiTest, PagesNameThemselvesAndEscapeGoesBack) {
    MainFrame frame;
    StepPage* step = nullptr;
    // Page 7 is built as a StepPage on the placeholder layout, and a load failure returns no page.
    // step keeps a raw pointer to the page the frame owns.
    frame.SetPageFactory(7, [&](MainFrame& owner, int, skin::Control layer) -> std::unique_ptr<Page> {
        auto page = std::make_unique<StepPage>(owner);
        if (!page->Load(L"PlaceholderPage.aui", layer)) return nullptr;
        step = page.get();
        return page;
    });
    ASSERT_TRUE(frame.CreateAndShow(SW_HIDE));
    skin::Control title = frame.Find(L"view_pagetitle");
    // Escape reaches the frame as WM_COMMAND with IDCANCEL.
    auto escape = [&] { SendMessageW(frame.hwnd(), WM_COMMAND, IDCANCEL, 0); };
    EXPECT_FALSE(title.IsVisible());

    // The placeholder keeps the left bar, names the road it stands for, and
    // Escape presses its way back home.
    frame.Find(L"chck_AdBackup").Raise(tesk_event::kClick);
    EXPECT_TRUE(title.IsVisible());
    // The placeholder's title contains package string 508. The display layer starts at the right
    // edge of the side bar.
    EXPECT_NE(title.Text().find(config::LoadPackageString(508)), std::wstring::npos) << title.Text();
    EXPECT_TRUE(frame.Find(L"cata_side").IsVisible());
    EXPECT_EQ(frame.Find(L"displaylayer").Placement().left, frame.Find(L"cata_side").Placement().right);
    escape();
    EXPECT_EQ(frame.currentPage(), 0);
    EXPECT_FALSE(title.IsVisible());
    escape();  // nothing to go back to on the home panel
    EXPECT_EQ(frame.currentPage(), 0);

    // A page of its own covers the left bar, renames itself while shown and
    // takes Escape its own way.
    frame.Find(L"chck_schedule").Raise(tesk_event::kClick);
    ASSERT_TRUE(step);
    EXPECT_FALSE(frame.Find(L"cata_side").IsVisible());
    EXPECT_EQ(frame.Find(L"displaylayer").Placement().left, 0);
    EXPECT_FALSE(title.IsVisible());
    step->NameStep(L"Step two");
    EXPECT_NE(title.Text().find(L"Step two"), std::wstring::npos);
    // Escape goes to OnEscape, which only counts it, so page 7 stays current.
    escape();
    EXPECT_EQ(step->escapes, 1);
    EXPECT_EQ(frame.currentPage(), 7);
}
