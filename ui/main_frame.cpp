/*
 * Runs the main window: once the skin layout is created it binds controls to frame roles and
 * handlers, then switches between the home panel (page 0) and pages 1 to kPageCount shown one at a
 * time in the page layer. A page is made by its factory, or the placeholder, the first time it is
 * shown and kept in pages_ until the window is destroyed. Messages at WM_APP and above, and time
 * or device changes, are offered to every created page. EnableFrameControls sets busy_, which
 * blocks closing and leaving a page, and WM_WINDOWPOSCHANGING keeps the window inside the
 * monitor's work area.
 */
#include "ui/main_frame.h"

#include <shellapi.h>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "platform/filetime.h"
#include "ui/skin/host.h"

namespace ui {
namespace {

// Package string numbers for config::LoadPackageString and FormatPackageString; the
// kPageTitleFormat text may hold one %s that receives the page title.
constexpr int kNoBackupString = 227;
constexpr int kLastBackupString = 500;
constexpr int kRestoreDownTip = 212;
constexpr int kMaximizeTip = 213;
constexpr int kPageTitleFormat = 1000;

// Work area of the monitor nearest the window, which leaves out the taskbar. If GetMonitorInfoW
// fails, rcWork stays all zero because the rest of the struct is zero-initialized.
RECT WorkAreaOf(HWND window) {
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

}  // namespace

// The same minimum is set again in OnCreated, once the layout has been loaded.
MainFrame::MainFrame(MainFrameActions actions) : actions_(std::move(actions)) {
    SetMinimumSize({800, 600});
}

MainFrame::~MainFrame() {
    // Pages go before the window so their views leave the page layer first.
    for (auto& page : pages_) page.reset();
}

std::wstring MainFrame::ClassName() const {
    return config::GetWindowClassName();
}

DWORD MainFrame::Style() const {
    return WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

// Returns false as soon as the layout fails to load, before the skin host or the title is touched.
bool MainFrame::CreateAndShow(int showCommand) {
    if (!Create(kMainFrameLayout, RECT{0, 0, 800, 600})) return false;
    if (skin::Host* host = skin::CurrentHost()) host->SetMainWindow(hwnd());
    SetWindowTextW(hwnd(), config::GetWindowName().c_str());
    ShowWindow(hwnd(), showCommand);
    UpdateWindow(hwnd());
    return true;
}

// pageHost_ and pageLayer_ must be looked up before BindHome, which binds pageHost_'s geometry
// event. The frame starts with the backup group showing: the restore group is hidden and its
// left-bar box is unchecked.
bool MainFrame::OnCreated() {
    BindRole(L"butn_close", Role::Close);
    BindRole(L"butn_minwindows", Role::Minimize);
    BindRole(L"chck_maxwindows", Role::Maximize);
    BindRole(L"cata_9", Role::Drag);
    BindRole(L"butn_resize", Role::Resize);
    SetMinimumSize({800, 600});
    pageHost_ = Find(L"Panel3");
    pageLayer_ = pageHost_.Child(L"displaylayer");
    homePanel_ = Find(L"cata_1135");
    BindHome();

    RefreshHome();
    Find(L"cata_chckRestore").Show(false);
    Find(L"chck_Ebackup").SetChecked(true);
    LayOutPanels();
    Find(L"chck_maxwindows").SetChecked(true);

    // Sizing from the system menu is removed, which leaves the grip bound to Role::Resize for
    // resizing.
    if (HMENU system = GetSystemMenu(hwnd(), FALSE)) DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
    Find(L"butn_resize").SetResizeCursor();
    BindMenu();
    UpdateMaximizeState();
    return true;
}

void MainFrame::BindHome() {
    EventBindings& b = bindings();
    b.On(Find(L"butn_Home"), tesk_event::kClick, [this] { ShowPage(0); });
    // Pointing at a group of the left bar shows it on the home panel; beside a
    // page, a click leads home to it.
    b.On(Find(L"chck_Ebackup"), tesk_event::kPointerOnto, [this] {
        if (currentPage_ == 0) ShowGroup(true);
    });
    b.On(Find(L"chck_Ebackup"), tesk_event::kClick, [this] { GoHomeTo(true); });
    b.On(Find(L"chck_restore"), tesk_event::kPointerOnto, [this] {
        if (currentPage_ == 0) ShowGroup(false);
    });
    b.On(Find(L"chck_restore"), tesk_event::kClick, [this] { GoHomeTo(false); });
    // Each tile passes a scan mode and a page to ChooseEntry. The schedule tile's mode 0 skips
    // setScanMode, so only pages 1, 3 and 5 get a mode.
    b.On(Find(L"chck_photosvideos"), tesk_event::kClick, [this] { ChooseEntry(L"chck_photosvideos", 1, 1); });
    b.On(Find(L"chck_personal"), tesk_event::kClick, [this] { ChooseEntry(L"chck_personal", 5, 3); });
    b.On(Find(L"chck_AdBackup"), tesk_event::kClick, [this] { ChooseEntry(L"chck_AdBackup", 2, 5); });
    b.On(Find(L"chck_schedule"), tesk_event::kClick, [this] { ChooseEntry(L"chck_schedule", 0, 7); });
    // The box is unchecked straight away so it behaves like a button. The home status is re-read
    // once openBackupList returns.
    b.On(Find(L"chck_restorefromhd"), tesk_event::kClick, [this] {
        Find(L"chck_restorefromhd").SetChecked(false);
        if (actions_.openBackupList) actions_.openBackupList(hwnd(), 1);
        RefreshHome();
    });
    b.On(Find(L"butn_details"), tesk_event::kClick, [this] {
        if (actions_.openBackupList) actions_.openBackupList(hwnd(), 0);
        RefreshHome();
    });
    b.On(Find(L"butn_help"), tesk_event::kClick, [this] { OpenHelp(); });
    // Resizes re-lay the home tiles and fit the page layer to the host again.
    b.On(Find(L"cata_1135"), tesk_event::kGeometryChanged, [this] { LayOutPanels(); });
    b.On(pageHost_, tesk_event::kGeometryChanged, [this] { LayOutPageLayer(); });
}

// Without Menu1 nothing is bound. The onChosen helper captures menu and b by reference, so it is
// only called while BindMenu is running; each item gets the same action for a mouse choice and a
// key choice.
void MainFrame::BindMenu() {
    skin::Control menu = Find(L"Menu1");
    if (!menu) return;
    EventBindings& b = bindings();
    auto onChosen = [&](const std::wstring& item, std::function<void()> action) {
        skin::Control control = menu.MenuItem(item);
        b.On(control, tesk_event::kMenuChosen, action);
        b.On(control, tesk_event::kMenuChosenByKey, action);
    };
    onChosen(L"menu_options", [this] {
        if (actions_.openOptions) actions_.openOptions(hwnd());
    });
    // Exit posts WM_CLOSE, so it goes through the busy check in HandleMessage.
    onChosen(L"MenuItem46", [this] { PostMessageW(hwnd(), WM_CLOSE, 0, 0); });
    onChosen(L"mece_view_access", [this] { OpenAddress(config::GetInstallString(config::install::kViewAccessories)); });
    onChosen(L"mece_visit_tarn_store", [this] { OpenAddress(config::GetInstallString(config::install::kVisitStore)); });
    onChosen(L"mece_1", [this] {
        if (actions_.startUpdateTool) actions_.startUpdateTool();
    });
    onChosen(L"MenuItem1", [this] { OpenHelp(); });
    onChosen(L"MenuItem2", [this] {
        if (actions_.openAbout) actions_.openAbout(hwnd());
    });
    // Binds MI00 through MI99; each name is captured by value and routed to OnMenuCode.
    for (int number = 0; number <= 99; ++number) {
        wchar_t code[8];
        swprintf(code, 8, L"MI%02d", number);
        const std::wstring name = code;
        onChosen(name, [this, name] { OnMenuCode(name); });
    }
}

// MI99 starts the update tool, as mece_1 does. Every other code opens the address that the
// configuration lists for it.
void MainFrame::OnMenuCode(const std::wstring& code) {
    if (code == L"MI99") {
        if (actions_.startUpdateTool) actions_.startUpdateTool();
        return;
    }
    OpenAddress(config::GetMenuInternetAddress(code));
}

// An empty address does nothing, and the result of ShellExecuteW is ignored.
void MainFrame::OpenAddress(const std::wstring& address) {
    if (!address.empty()) ShellExecuteW(hwnd(), L"Open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void MainFrame::OpenHelp() {
    if (std::optional<std::wstring> help = config::GetHelpFilePath()) OpenAddress(*help);
}

// Shows one group's panels and hides the other's. The two left-bar boxes are always set to
// opposite states.
void MainFrame::ShowGroup(bool backup) {
    Find(L"cata_chckEBackup").Show(backup);
    Find(L"Ebackup").Show(backup);
    Find(L"cata_chckRestore").Show(!backup);
    Find(L"restore").Show(!backup);
    Find(L"chck_Ebackup").SetChecked(backup);
    Find(L"chck_restore").SetChecked(!backup);
}

// While busy on a page the frame stays there, so currentPage_ is nonzero and the backup group is
// shown whichever box was clicked. For example, busy on page 3 with restore clicked: page 3 stays
// and ShowGroup(true) runs.
void MainFrame::GoHomeTo(bool backupGroup) {
    if (currentPage_ != 0 && !busy_) ShowPage(0);
    ShowGroup(currentPage_ == 0 ? backupGroup : true);
}

// The tile is unchecked after the page is shown, so it acts as a button rather than a toggle.
void MainFrame::ChooseEntry(const std::wstring& name, int mode, int page) {
    if (mode && actions_.setScanMode) actions_.setScanMode(mode);
    ShowPage(page);
    Find(name).SetChecked(false);
}

// Numbers outside 1 to kPageCount are ignored; slot 0 stays empty because 0 is the home panel.
void MainFrame::SetPageFactory(int pageNumber, PageFactory factory) {
    if (pageNumber >= 1 && pageNumber <= kPageCount) factories_[pageNumber] = std::move(factory);
}

// Returns nullptr for 0, for out-of-range numbers and for pages not yet created.
Page* MainFrame::PageObject(int pageNumber) const {
    return pageNumber >= 1 && pageNumber <= kPageCount ? pages_[pageNumber].get() : nullptr;
}

// The old page is hidden before currentPage_ changes. LayOutPageLayer runs after the change
// because it reads the new page's KeepsSideBar. If a factory returns null, the side bar is hidden
// and an empty layer is shown.
void MainFrame::ShowPage(int pageNumber) {
    if (pageNumber < 0 || pageNumber > kPageCount) return;
    if (Page* shown = PageObject(currentPage_)) shown->Hide();
    currentPage_ = pageNumber;
    if (pageNumber == 0) {
        Find(L"cata_side").Show(true);
        pageLayer_.Show(false);
        homePanel_.Show(true);
        RefreshHome();
    } else {
        homePanel_.Show(false);
        std::unique_ptr<Page>& slot = pages_[pageNumber];
        if (!slot) {
            const PageFactory& factory =
                factories_[pageNumber] ? factories_[pageNumber] : PageFactory(&PlaceholderPage::Make);
            slot = factory(*this, pageNumber, pageLayer_);
        }
        Find(L"cata_side").Show(slot && slot->KeepsSideBar());
        LayOutPageLayer();
        pageLayer_.Show(true);
        if (slot) slot->Show();
    }
    RefreshPageTitle();
    Root().Relayout();
}

// With the format text "Tarn - %s" and the title "Restore", the view shows "Tarn - Restore". If
// the text has no %s, the bare title is shown. On the home panel the title is empty, so the view
// is hidden.
void MainFrame::RefreshPageTitle() {
    const Page* page = PageObject(currentPage_);
    const std::wstring title = page ? page->Title() : std::wstring();
    skin::Control view = Find(L"view_pagetitle");
    std::wstring text = config::LoadPackageString(kPageTitleFormat);
    const size_t at = text.find(L"%s");
    view.SetText(title.empty() || at == std::wstring::npos ? title : text.replace(at, 2, title));
    view.Show(!title.empty());
}

// The page layer fills the page host, or the room beside the left bar for a
// page that keeps it.
void MainFrame::LayOutPageLayer() {
    // The layer's rectangle is relative to the host. For example, a 1000x700 host with a side bar
    // whose right edge is 200 gives {200, 0, 1000, 700} for a page that keeps the bar.
    const RECT host = pageHost_.Placement();
    const Page* page = PageObject(currentPage_);
    const LONG left = page && page->KeepsSideBar() ? Find(L"cata_side").Placement().right : 0;
    const RECT wanted{left, 0, host.right - host.left, host.bottom - host.top};
    const RECT placed = pageLayer_.Placement();
    if (!EqualRect(&wanted, &placed)) pageLayer_.SetPlacement(wanted);
}

// While busy_ is set, WM_CLOSE is ignored and GoHomeTo stays on the current page; Close on the
// system menu is greyed as well.
void MainFrame::EnableFrameControls(bool enable) {
    busy_ = !enable;
    Find(L"butn_Home").Enable(enable);
    Find(L"butn_close").Enable(enable);
    Find(L"Menu1").Enable(enable);
    if (HMENU system = GetSystemMenu(hwnd(), FALSE)) {
        EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    }
}

// The newest backup time is converted from ticks, formatted without seconds and put into the
// last-backup string. A missing action counts as no backup. A notice that is present but empty
// still shows its panel.
bool MainFrame::RefreshHome() {
    const std::optional<int64_t> newest = actions_.newestBackupTime ? actions_.newestBackupTime() : std::nullopt;
    std::wstring status;
    if (newest) {
        const SYSTEMTIME time = platform::ToSystemTime(platform::FromTicks(static_cast<uint64_t>(*newest)));
        const std::wstring when = platform::FormatUserDateTime(time, TIME_NOSECONDS);
        status = config::FormatPackageString(kLastBackupString, when);
    } else {
        status = config::LoadPackageString(kNoBackupString);
    }
    Find(L"view_data").SetText(status);
    const std::optional<std::wstring> notice = actions_.scheduleNotice ? actions_.scheduleNotice() : std::nullopt;
    Find(L"view_notice").SetText(notice.value_or(L""));
    Find(L"cata_notice").Show(notice.has_value());
    // When the kShowDlgAlways switch is set, the details button is left in whatever state it
    // already has.
    if (!config::GetInstallSwitch(config::install::kShowDlgAlways)) Find(L"butn_details").Enable(newest.has_value());
    return newest.has_value();
}

// The backup group's tiles share its width in two columns; the restore
// group's tile spans it.
void MainFrame::LayOutPanels() {
    // Lays out nothing unless all four tiles exist. The margin is the first tile's left edge and
    // the gap is half of it. For example, with an area 600 wide and a margin of 20, the gap is 10
    // and each tile is (600 - 40 - 10) / 2 = 275 wide; columns start at 20 and 305, and the second
    // row sits height + 10 below the first.
    skin::Control group = Find(L"Ebackup");
    const skin::Control tiles[] = {Find(L"chck_photosvideos"), Find(L"chck_personal"), Find(L"chck_AdBackup"),
                                   Find(L"chck_schedule")};
    for (const skin::Control& tile : tiles) {
        if (!tile) return;
    }
    const RECT area = group.Placement();
    const RECT first = tiles[0].Placement();
    const LONG margin = first.left, gap = margin / 2;
    const LONG width = std::max<LONG>(1, (area.right - area.left - 2 * margin - gap) / 2);
    const LONG height = first.bottom - first.top;
    for (int i = 0; i < 4; ++i) {
        const LONG left = margin + (i % 2) * (width + gap);
        const LONG top = first.top + (i / 2) * (height + gap);
        tiles[i].SetPlacement({left, top, left + width, top + height});
    }
}

// The grip is hidden while the window is maximized. The maximize box is checked only while the
// window is not maximized, and its tooltip then offers maximize rather than restore.
void MainFrame::UpdateMaximizeState() {
    const bool maximized = IsMaximized();
    Find(L"butn_resize").Show(!maximized);
    skin::Control maximize = Find(L"chck_maxwindows");
    maximize.SetChecked(!maximized);
    maximize.SetTooltip(config::LoadPackageString(maximized ? kRestoreDownTip : kMaximizeTip));
}

// Does nothing when the window neither moves nor resizes. A maximized window is forced onto the
// whole work area, and NOSIZE and NOMOVE are cleared so that this takes effect. Otherwise only the
// size is capped: a 2000x1200 request on a 1920x1040 work area becomes 1920x1040.
void MainFrame::ClampToWorkArea(WINDOWPOS& position) const {
    if (position.flags & SWP_NOSIZE && position.flags & SWP_NOMOVE) return;
    const RECT work = WorkAreaOf(hwnd());
    if (IsMaximized()) {
        position.x = work.left;
        position.y = work.top;
        position.cx = work.right - work.left;
        position.cy = work.bottom - work.top;
        position.flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
        return;
    }
    if (!(position.flags & SWP_NOSIZE)) {
        position.cx = std::min<int>(position.cx, work.right - work.left);
        position.cy = std::min<int>(position.cy, work.bottom - work.top);
    }
}

bool MainFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SIZE:
            SkinWindow::HandleMessage(message, wParam, lParam, result);
            UpdateMaximizeState();
            result = 0;
            return true;
        case WM_GETMINMAXINFO: {
            SkinWindow::HandleMessage(message, wParam, lParam, result);
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            MONITORINFO monitor{sizeof(monitor)};
            if (GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor)) {
                // ptMaxPosition is relative to the monitor's origin, so a maximized popup covers
                // the work area and leaves the taskbar uncovered.
                info->ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left,
                                       monitor.rcWork.top - monitor.rcMonitor.top};
                info->ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left,
                                   monitor.rcWork.bottom - monitor.rcWork.top};
            }
            return true;
        }
        case WM_WINDOWPOSCHANGING: {
            // The event is handed to the Tesk0 event layer before clamping. Returning false leaves
            // the message unhandled by the frame.
            const TeskEventMsg event{hwnd(), message, wParam, lParam};
            if (Tesk0EventKind(&event)) Tesk0DispatchEvent(&event);
            Tesk0EndUseEvent(&event);
            ClampToWorkArea(*reinterpret_cast<WINDOWPOS*>(lParam));
            return false;
        }
        case WM_CLOSE:
            // While busy the close is swallowed and the window stays open.
            if (!busy_) DestroyWindow(hwnd());
            result = 0;
            return true;
        case WM_COMMAND:
            if (LOWORD(wParam) == kHelpCommand) {
                OpenHelp();
                result = 0;
                return true;
            }
            // Escape (sent by the dialog keyboard handling) goes back on a page.
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
                if (Page* page = PageObject(currentPage_)) page->OnEscape();
                result = 0;
                return true;
            }
            return SkinWindow::HandleMessage(message, wParam, lParam, result);
        // Every created page sees these messages, and the base class handles them whatever the
        // pages return.
        case WM_TIMECHANGE:
        case WM_DEVICECHANGE:
            OfferToPages(message, wParam, lParam, result);
            return SkinWindow::HandleMessage(message, wParam, lParam, result);
        default:
            // Every created page is offered the message, even after one of them has handled it.
            if (message >= WM_APP && OfferToPages(message, wParam, lParam, result)) return true;
            return SkinWindow::HandleMessage(message, wParam, lParam, result);
    }
}

// Pages not yet created are skipped; they read the settings when they are first made.
void MainFrame::SettingsChanged() {
    RefreshHome();
    for (auto& page : pages_) {
        if (page) page->OnSettingsChanged();
    }
}

// Does not stop at the first page that handles the message, so a later page can overwrite result.
bool MainFrame::OfferToPages(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    bool handled = false;
    for (auto& page : pages_) {
        if (page && page->HandleFrameMessage(message, wParam, lParam, result)) handled = true;
    }
    return handled;
}

// Pages leave the page layer while it still exists.
void MainFrame::OnDestroying() {
    for (auto& page : pages_) page.reset();
}

}  // namespace ui
