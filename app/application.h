#pragma once
// The one Application of an interactive run: the skin engine and its plug-ins,
// the resource package, the main frame, the list of open skinned windows and
// the message loop. Lives on the entry point's stack; first thread only.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/plugin_manager.h"
#include "selection/category.h"
#include "selection/filters.h"
#include "selection/folder_tree.h"
#include "selection/scanner.h"
#include "ui/main_frame.h"
#include "ui/schedule/schedule_settings_page.h"
#include "ui/skin/host.h"

namespace app {

struct StartupParams {
    int reserved = 0;
    HINSTANCE instance = nullptr;
    HINSTANCE previousInstance = nullptr;
    const wchar_t* commandLine = L"";
    int showCommand = SW_SHOWNORMAL;
    wchar_t uiFolderName[260] = L"UI";
    wchar_t pluginFolderName[260] = L"SpindleDll";
};

// What the pages share: both category sets, the filters, the folders a scan
// leaves out, the scan job that reads them, the user's documents folder, the
// ticks of the folder trees, and the advanced backup's full-or-incremental
// flag.
struct ApplicationData {
    selection::CategorySet quickSet;
    selection::CategorySet personalSet;
    selection::FilterSet filters;
    selection::ScanFolders scanFolders;
    std::unique_ptr<selection::ScanJob> scanJob;
    std::wstring documentsFolder;
    // The ticks of the advanced backup (page 5) and of the schedule wizard's
    // tree (page 12). A run takes `Content()` on this thread and hands it to
    // `selection::CollectSelection` on its worker.
    selection::FolderTree backupTree;
    selection::FolderTree scheduleTree;
    bool advancedFullBackup = true;
    bool scheduleTreeFullBackup = true;
};

class Application : public skin::Host {
public:
    explicit Application(const StartupParams& params);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application() override;

    virtual int Run();
    std::wstring EnterLayoutFolder(const std::wstring& file) override;
    void LeaveLayoutFolder() override;
    virtual bool InitInstance();
    virtual void ExitInstance();
    virtual bool LoadPlugins();
    virtual void UnloadPlugins();

    // skin::Host
    TeskHandle EngineObject() override { return engineObject_; }
    void AddWindow(HWND window) override;
    void RemoveWindow(HWND window) override;
    HACCEL Accelerators() override { return accelerators_; }
    HWND MainWindow() override { return mainWindow_; }
    void SetMainWindow(HWND window) override { mainWindow_ = window; }

    [[nodiscard]] ui::MainFrame* mainFrame() const { return mainFrame_.get(); }
    [[nodiscard]] const std::vector<Plugin>& plugins() const { return pluginManager_.plugins(); }
    [[nodiscard]] TeskHandle resourcePackage() const { return resourcePackage_.get(); }
    [[nodiscard]] ApplicationData& data() { return data_; }

private:
    [[nodiscard]] std::wstring UiFolder() const;
    ui::MainFrameActions FrameActions();
    void RegisterSchedulePages();
    void LoadApplicationData();
    void RegisterPages();
    bool CollectTreeSelection(selection::ScanResult& files);
    std::optional<ui::WizardSelection> ScheduleTreeSelection() const;

    StartupParams params_;
    DWORD threadId_ = 0;
    HACCEL accelerators_ = nullptr;
    bool oleStarted_ = false;
    bool engineStarted_ = false;
    TeskHandle engineObject_ = nullptr;
    skin::Reference resourcePackage_;
    PluginManager pluginManager_;
    ApplicationData data_;
    std::unique_ptr<ui::MainFrame> mainFrame_;
    HWND mainWindow_ = nullptr;
    CRITICAL_SECTION windowListGuard_;
    std::vector<HWND> windows_;
};

// The process's Application, or null before it exists.
[[nodiscard]] Application* TheApplication();

}  // namespace app
