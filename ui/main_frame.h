#pragma once
// The program's main window: the home panel with its entry buttons, the page
// host in which one page at a time is shown, the menu, and the lock used
// while a backup runs. Runs on the user-interface thread.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/page.h"
#include "ui/skin_window.h"

namespace ui {

inline constexpr wchar_t kMainFrameLayout[] = L"TarnMainFrame.aui";
inline constexpr int kPageCount = 15;  // pages 1-15; 0 is the home panel
inline constexpr UINT kHelpCommand = 40001;

// What the frame starts that other parts of the program provide. Empty
// functions do nothing.
struct MainFrameActions {
    std::function<void(int mode)> setScanMode;                 // before pages 1, 3 and 5
    std::function<void(HWND owner, int mode)> openBackupList;  // 0 details, 1 restore
    std::function<void(HWND owner)> openOptions;
    std::function<void(HWND owner)> openAbout;
    std::function<void()> startUpdateTool;
    // The time (FILETIME ticks, local) of the newest backup set; none when
    // no set is listed.
    std::function<std::optional<int64_t>()> newestBackupTime;
    // A schedule that did not keep its promise, in words; none when all did.
    std::function<std::optional<std::wstring>()> scheduleNotice;
};

class MainFrame : public SkinWindow {
public:
    explicit MainFrame(MainFrameActions actions = {});
    ~MainFrame() override;

    // Creates the frame (0, 0)-(800, 600), makes it the main window, and
    // shows it with the show command.
    bool CreateAndShow(int showCommand);

    // Pages: a factory per number; numbers without one get the placeholder.
    void SetPageFactory(int pageNumber, PageFactory factory);
    // The one navigation operation.
    void ShowPage(int pageNumber);
    [[nodiscard]] int currentPage() const { return currentPage_; }
    [[nodiscard]] Page* PageObject(int pageNumber) const;
    // Names the page shown in the title band (nothing on the home panel).
    void RefreshPageTitle();

    // Busy lock: false while a backup runs (no Home, no close, no menu).
    void EnableFrameControls(bool enable);
    [[nodiscard]] bool busy() const { return busy_; }
    // Home status text; true when a backup set exists.
    bool RefreshHome();
    // After the options were committed: the home panel and every created
    // page refresh from the changed settings.
    void SettingsChanged();
    void OpenHelp();

protected:
    [[nodiscard]] std::wstring ClassName() const override;
    [[nodiscard]] DWORD Style() const override;
    bool OnCreated() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroying() override;

private:
    void BindHome();
    void BindMenu();
    void ShowGroup(bool backup);
    void ChooseEntry(const std::wstring& name, int mode, int page);
    void OnMenuCode(const std::wstring& code);
    void OpenAddress(const std::wstring& address);
    void UpdateMaximizeState();
    void LayOutPanels();
    void LayOutPageLayer();
    void GoHomeTo(bool backupGroup);
    void ClampToWorkArea(WINDOWPOS& position) const;
    bool OfferToPages(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    MainFrameActions actions_;
    std::array<PageFactory, kPageCount + 1> factories_{};
    std::array<std::unique_ptr<Page>, kPageCount + 1> pages_{};
    int currentPage_ = 0;
    bool busy_ = false;
    skin::Control pageHost_, pageLayer_, homePanel_;
};

}  // namespace ui
