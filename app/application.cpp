/*
 * Builds and runs the interactive session. The constructor starts OLE, loads the accelerator table
 * and registers the object as the skin engine's host. Run calls InitInstance, pumps messages while
 * a main frame exists, and ends with ExitInstance on every path. InitInstance starts the engine
 * and its plug-ins, loads the resource package from the UI folder and reads the shared
 * ApplicationData; it then creates the main frame and registers the factory of each wizard page.
 * Pages reach the shared selection through pointers into data_, which outlives the frame because
 * mainFrame_ is reset in ExitInstance and declared after data_. ExitInstance releases the frame,
 * package, engine object and plug-ins in that order, then destroys any skinned windows still
 * listed.
 */
#include "app/application.h"

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "engine/catalogue/catalogue.h"
#include "platform/process.h"
#include "platform/special_folders.h"
#include "selection/category_file.h"
#include "selection/tree_selection.h"
#include "settings/settings_store.h"
#include "platform/path.h"
#include "platform/worker_thread.h"
#include "schedule/history_rows.h"
#include "skinengine/tesk.h"
#include "ui/backup/backup_pages.h"
#include "ui/dialogs/about_box.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/pages/backup_select_page.h"
#include "ui/pages/category_select_page.h"
#include "ui/schedule/history_page.h"
#include "ui/schedule/reschedule_page.h"
#include "ui/schedule/run_page.h"
#include "ui/schedule/schedule_settings_page.h"
#include "ui/sets/backup_list_dialog.h"

namespace app {
namespace {

// Set by the constructor and cleared by a destructor only while it still points at that object, so
// destroying an older Application never clears a newer one.
Application* g_application = nullptr;

}  // namespace

Application* TheApplication() {
    return g_application;
}

// OLE success is remembered so ExitInstance uninitializes only what was started here. The
// window-list guard is created here and deleted in ExitInstance, so AddWindow and RemoveWindow may
// only run between the two.
Application::Application(const StartupParams& params) : params_(params) {
    g_application = this;
    oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
    threadId_ = GetCurrentThreadId();
    InitializeCriticalSection(&windowListGuard_);
    accelerators_ = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(120));
    skin::SetHost(this);
}

// Detaches this object as skin host and clears the title source; the engine, its plug-ins and the
// frame are released earlier, by ExitInstance.
Application::~Application() {
    skin::SetHost(nullptr);
    config::SetWindowTitleSource({});
    if (g_application == this) g_application = nullptr;
}

// Returns 0 on every path. A failed InitInstance still goes through ExitInstance to undo a partial
// start-up. When the frame could not be created, the loop is skipped and the program ends at once.
int Application::Run() {
    if (!InitInstance()) {
        ExitInstance();
        return 0;
    }
    if (mainFrame_) {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Thread messages carry no window, so they are dropped here instead of being
            // dispatched.
            if (!message.hwnd) continue;
            // Accelerator keys are translated against the main window, whichever window the
            // message was for, and consumed when a translation happens.
            if (mainWindow_ && accelerators_ && TranslateAcceleratorW(mainWindow_, accelerators_, &message)) continue;
            // Tab and arrow keys move the focus between a skinned window's controls.
            HWND top = GetAncestor(message.hwnd, GA_ROOT);
            if (top && IsDialogMessageW(top, &message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    ExitInstance();
    return 0;
}

std::wstring Application::UiFolder() const {
    return platform::JoinPath(config::Config().programFolder, params_.uiFolderName);
}

// Switches the engine's layout folder to the UI folder and returns only the file name part of
// `file`, so the engine resolves it inside that folder. Each call must be paired with
// LeaveLayoutFolder, as InitInstance does around the package load.
std::wstring Application::EnterLayoutFolder(const std::wstring& file) {
    skin::engine::EnterLayoutFolder(engineObject_, UiFolder());
    return platform::FileNameOf(file);
}

void Application::LeaveLayoutFolder() {
    skin::engine::LeaveLayoutFolder(engineObject_);
}

// Starts the engine parts in the order core, engine, image, inter, handing the core this manager's
// registration table. Only then is the plug-in folder scanned, so each plug-in can register
// through the table while it loads. Always returns true.
bool Application::LoadPlugins() {
    Tesk0InitCore(pluginManager_.abi());
    Tesk0InitEngine();
    Tesk0InitImage();
    Tesk0InitInter();
    engineStarted_ = true;
    pluginManager_.LoadFolder(platform::JoinPath(config::Config().programFolder, params_.pluginFolderName));
    return true;
}

// Frees the plug-ins before the engine that loaded them, then stops the engine parts in the
// reverse of their start order. The flag makes a repeated call only free plug-ins, and with an
// empty list that does nothing.
void Application::UnloadPlugins() {
    pluginManager_.UnloadAll();
    if (!engineStarted_) return;
    Tesk0UninitInter();
    Tesk0UninitImage();
    Tesk0UninitEngine();
    Tesk0UninitCore();
    engineStarted_ = false;
}

// The callbacks the main frame uses for its menu and home page. Those capturing `this` need
// data_.scanJob to exist, which LoadApplicationData ensures before the frame is built.
ui::MainFrameActions Application::FrameActions() {
    ui::MainFrameActions actions;
    // Every mode change is followed by a reset, as on the history page.
    actions.setScanMode = [this](int mode) {
        data_.scanJob->SetMode(mode);
        data_.scanJob->Reset();
    };
    actions.openBackupList = [](HWND owner, int mode) { ui::OpenBackupList(owner, mode); };
    actions.openOptions = [this](HWND) {
        (void)ui::OpenOptions(*mainFrame_,
                              {&data_.quickSet, &data_.personalSet, &data_.filters, data_.scanJob.get()});
    };
    actions.openAbout = [](HWND owner) { ui::AboutBox().Run(owner); };
    // The tool tells the user itself; a failed start is not reported.
    actions.startUpdateTool = [] { (void)platform::StartProgram(config::ResolveProgramPath(L"uFreshen.exe")); };
    // Nullopt when no local catalogue is listed; otherwise the largest time, e.g. times 100, 300
    // and 200 give 300.
    actions.newestBackupTime = []() -> std::optional<int64_t> {
        std::optional<int64_t> newest;
        for (const engine::BackupSetRecord& record : engine::ListLocalCatalogues()) {
            if (!newest || record.backupTime > *newest) newest = record.backupTime;
        }
        return newest;
    };
    // Nullopt when no schedule listing can be read for the current local time; otherwise the
    // result of OverdueNotice on its rows.
    actions.scheduleNotice = []() -> std::optional<std::wstring> {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const std::optional<schedule::ScheduleListing> listing = schedule::ReadScheduleListing(now);
        return listing ? schedule::OverdueNotice(listing->rows, now) : std::nullopt;
    };
    return actions;
}

// The selection pages of the backup wizard: quick (1) and personal (3) lead
// on to the search pages 2 and 4, the advanced page (5) to the backup
// settings (6); pages 2, 4 and 6 back up what was chosen.
void Application::RegisterPages() {
    // scanJob.get() must already be non-null here, which is why InitInstance loads the data before
    // registering pages.
    const ui::SelectionContext context{&data_.quickSet, &data_.personalSet, &data_.filters, data_.scanJob.get()};
    mainFrame_->SetPageFactory(1, ui::QuickSelectPage::Factory(context, {.backPage = 0, .nextPage = 2}));
    mainFrame_->SetPageFactory(3, ui::PersonalSelectPage::Factory(context, {.backPage = 0, .nextPage = 4}));
    mainFrame_->SetPageFactory(5, ui::BackupSelectPage::Factory(context, data_.backupTree, {.backPage = 0, .nextPage = 6}));
    ui::BackupPageSources backup;
    backup.scanJob = data_.scanJob.get();
    backup.quickSet = &data_.quickSet;
    backup.personalSet = &data_.personalSet;
    // The advanced page's files are collected when a burn page calls this, not at registration.
    backup.collectSelection = [this](selection::ScanResult& files) { return CollectTreeSelection(files); };
    backup.advancedFullBackup = &data_.advancedFullBackup;
    // The quick and personal burn pages are built from the same sources.
    mainFrame_->SetPageFactory(ui::kQuickBurnPage, ui::BackupBurnPageFactory(backup));
    mainFrame_->SetPageFactory(ui::kPersonalBurnPage, ui::BackupBurnPageFactory(backup));
    mainFrame_->SetPageFactory(ui::kBackupSettingsPage, ui::BackupSettingsPageFactory(backup));
}

// The files ticked on the advanced page, filters applied, walked off this
// thread while its messages are dispatched.
bool Application::CollectTreeSelection(selection::ScanResult& files) {
    // The content is copied on this thread before the worker starts, so the walk never reads the
    // live tree. The worker writes into `files`, which the caller keeps alive until this returns.
    const selection::ContentTree content = data_.backupTree.Content();
    selection::CollectOptions options;
    options.fullBackup = data_.advancedFullBackup;
    options.filterHiddenFiles = data_.backupTree.filterHiddenFiles();
    // Capturing by reference works only because this function waits for the worker before it
    // returns.
    platform::WorkerThread walk([&] { selection::CollectSelection(content, data_.filters, options, files); });
    if (!walk.Start()) return false;
    (void)walk.WaitWithMessages(INFINITE);
    return true;
}

// The scheduling pages: the history, the schedule wizards (the selection pages
// again with their own route, 8 quick and 10 personal, 12 advanced, each
// followed by its schedule step), editing and running.
void Application::RegisterSchedulePages() {
    ui::MainFrame& frame = *mainFrame_;
    const ui::SelectionContext context{&data_.quickSet, &data_.personalSet, &data_.filters, data_.scanJob.get()};
    frame.SetPageFactory(8, ui::QuickSelectPage::Factory(context, {.backPage = ui::kHistoryPage, .nextPage = 9}));
    frame.SetPageFactory(10, ui::PersonalSelectPage::Factory(context, {.backPage = ui::kHistoryPage, .nextPage = 11}));
    frame.SetPageFactory(12, ui::BackupSelectPage::Factory(context, data_.scheduleTree,
                                                           {.layout = ui::kScheduleBackupSelectLayout,
                                                            .backPage = ui::kHistoryPage,
                                                            .nextPage = 13},
                                                           &data_.scheduleTreeFullBackup));
    // The history page's callback switches the scan mode, resets the job and shows the chosen
    // page, so that page starts from the requested mode.
    frame.SetPageFactory(ui::kHistoryPage, [this](ui::MainFrame& f, int number, skin::Control layer) {
        return ui::HistoryPage::Make(f, number, layer, [this, &f](int scanMode, int page) {
            data_.scanJob->SetMode(scanMode);
            data_.scanJob->Reset();
            f.ShowPage(page);
        });
    });
    // Yields a source, not a selection. The full-backup flag and the category file are read when
    // the schedule step calls it, not when the pages are registered. It never gives nullopt,
    // unlike the tree source.
    const auto categorySelection = [this](selection::SetIndex set, int32_t kind) {
        return [this, set, kind]() -> std::optional<ui::WizardSelection> {
            ui::WizardSelection chosen;
            chosen.kind = kind;
            chosen.incremental = !data_.scanJob->fullBackup();
            chosen.categoryFile = selection::ResolveCategoryFile(set);
            return chosen;
        };
    };
    // Each row holds a schedule step page, the page its Back leads to, and the source of what it
    // saves. For example, page 9 goes back to quick selection page 8 and saves the quick category
    // set.
    const struct {
        int page, previous;
        ui::WizardSelectionSource selection;
    } steps[] = {
        {9, 8, categorySelection(selection::SetIndex::Quick, project::kQuickCategoryProject)},
        {11, 10, categorySelection(selection::SetIndex::Personal, project::kPersonalCategoryProject)},
        {13, 12, [this] { return ScheduleTreeSelection(); }},
    };
    for (const auto& step : steps) {
        // The step is copied into the factory because the local steps array ends with this
        // function.
        frame.SetPageFactory(step.page, [step](ui::MainFrame& f, int number, skin::Control layer) {
            return ui::ScheduleSettingsPage::Make(f, number, layer, step.previous, step.selection);
        });
    }
    frame.SetPageFactory(ui::kReschedulePage, &ui::ReschedulePage::Make);
    frame.SetPageFactory(ui::kRunPage, &ui::RunPage::Make);
}

// What the schedule wizard's tree (page 12) ticked, as its schedule step saves it.
std::optional<ui::WizardSelection> Application::ScheduleTreeSelection() const {
    // Without ticks there is nothing for the schedule step to save. Otherwise the tree content
    // goes out, with `incremental` set to the inverse of the tree's full-backup flag.
    if (!data_.scheduleTree.HasSelection()) return std::nullopt;
    ui::WizardSelection chosen;
    chosen.kind = project::kTreeProject;
    chosen.incremental = !data_.scheduleTreeFullBackup;
    chosen.tree = data_.scheduleTree.Content();
    return chosen;
}

// A file that cannot be read leaves its part empty; the pages report it when
// they need it.
void Application::LoadApplicationData() {
    // The scan folders come before the job because the job keeps pointers to them, as it does to
    // the sets and filters.
    data_.scanFolders = selection::BuildScanFolders();
    data_.scanJob = std::make_unique<selection::ScanJob>(
        selection::ScanSources{&data_.quickSet, &data_.personalSet, &data_.filters, &data_.scanFolders});
    // The installation's switches and the shell's hidden-file setting decide
    // what every interactive scan leaves out.
    data_.scanJob->SetRules(selection::ReadScanRules(selection::ReadHiddenFileFilter()));
    // An unavailable documents folder leaves an empty string.
    data_.documentsFolder = platform::SpecialFolder(CSIDL_PERSONAL, true).value_or(std::wstring());
    (void)selection::LoadCategorySet(data_.quickSet, selection::SetIndex::Quick);
    (void)selection::LoadCategorySet(data_.personalSet, selection::SetIndex::Personal);
    (void)selection::LoadFilterSet(data_.filters);
}


// Returns false only when LoadPlugins does. A frame that cannot be created is dropped while
// success is still reported, so Run skips the message loop and goes straight to ExitInstance.
bool Application::InitInstance() {
    if (!LoadPlugins()) return false;
    Tesk0ConfigEngine(0, 1);
    engineObject_ = Tesk0CreateObj(120);
    // The package file name is resolved inside the UI folder, and the folder is left right after
    // loading.
    const std::wstring bare = EnterLayoutFolder(config::kStringPackageFileName);
    resourcePackage_ = skin::engine::LoadPackage(engineObject_, bare);
    LeaveLayoutFolder();
    config::SetWindowTitleSource([] { return config::LoadPackageString(312); });
    // The data must exist before the frame, since the frame's actions and every page factory take
    // pointers into it and its scan job.
    LoadApplicationData();

    InitCommonControls();
    INITCOMMONCONTROLSEX controls{sizeof(controls), 0x3FFF};
    InitCommonControlsEx(&controls);

    // The frame starts from the backup settings of both sets.
    settings::SettingsStore().LoadInto(data_.quickSet, data_.personalSet);
    // Pages are registered after the frame exists and before it is shown, so every registered page
    // is available once the window appears.
    mainFrame_ = std::make_unique<ui::MainFrame>(FrameActions());
    RegisterPages();
    RegisterSchedulePages();
    if (!mainFrame_->CreateAndShow(params_.showCommand)) mainFrame_.reset();
    return true;
}

// Each step checks or resets its member, so parts that a failed InitInstance never started are
// skipped.
void Application::ExitInstance() {
    if (mainFrame_) {
        mainFrame_->Destroy();
        mainFrame_.reset();
    }
    resourcePackage_.reset();
    if (engineObject_) {
        Tesk0Release(engineObject_);
        engineObject_ = nullptr;
    }
    UnloadPlugins();
    EnterCriticalSection(&windowListGuard_);
    // The list is copied under the guard and the windows are destroyed outside it. A window that
    // calls RemoveWindow while being destroyed therefore does not change the vector being walked.
    const std::vector<HWND> left = windows_;
    LeaveCriticalSection(&windowListGuard_);
    for (HWND window : left) DestroyWindow(window);
    DeleteCriticalSection(&windowListGuard_);
    if (oleStarted_) OleUninitialize();
    oleStarted_ = false;
}

void Application::AddWindow(HWND window) {
    EnterCriticalSection(&windowListGuard_);
    windows_.push_back(window);
    LeaveCriticalSection(&windowListGuard_);
}

void Application::RemoveWindow(HWND window) {
    EnterCriticalSection(&windowListGuard_);
    // Removes every entry for that handle, so a window added twice is gone after one call; an
    // unknown handle changes nothing.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    LeaveCriticalSection(&windowListGuard_);
}

}  // namespace app
