#include "schedule/run/scheduled_run.h"

#include <ole2.h>

#include <memory>

#include "platform/named_objects.h"
#include "platform/wait.h"
#include "platform/worker_thread.h"
#include "project/project_document.h"

namespace schedule {
namespace {

constexpr wchar_t kWindowClassName[] = L"LmrBackupScheduledRun";
constexpr DWORD kWindowStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

void Trace(const wchar_t* line) {
    OutputDebugStringW(line);
}

int ScheduledProgress(const wchar_t*, int, void* context) {
    if (!context) return 1;
    const HANDLE stop = static_cast<ScheduledRunContext*>(context)->stopEvent.load();
    return stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0 ? 0 : 1;
}

int ScheduledWait(HANDLE handle, DWORD timeoutMs, int pump) {
    if (!pump) {
        WaitForSingleObject(handle, timeoutMs);
        return 1;
    }
    if (!handle) return 1;
    return platform::WaitWithMessages(handle, timeoutMs) ? 1 : 0;
}

// Nobody is at the screen: every question gets the first answer.
int ScheduledMessage(int, UINT, void*) {
    return 1;
}

// One run of the mode: the hidden window's state and the worker.
class ScheduledRun {
public:
    ScheduledRun(std::wstring commandLine, std::wstring libraryPath)
        : commandLine_(std::move(commandLine)), libraryPath_(std::move(libraryPath)) {}

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    [[nodiscard]] std::optional<int32_t> result() const { return result_; }

private:
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void StartWorker();
    void WorkerBody();
    void SetStopEvent() const {
        if (const HANDLE stop = context_.stopEvent.load()) SetEvent(stop);
    }
    void FinishWorker();

    const std::wstring commandLine_;
    const std::wstring libraryPath_;
    HWND window_ = nullptr;
    platform::NamedEvent stopEvent_;
    ScheduledRunContext context_;
    std::optional<int32_t> result_;
    // Last, so that a worker still running is joined before what it uses goes.
    std::unique_ptr<platform::WorkerThread> worker_;
};

LRESULT CALLBACK ScheduledRun::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* run = reinterpret_cast<ScheduledRun*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!run) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return run->Handle(window, message, wParam, lParam);
    } catch (...) {
        // A window procedure is a wall.
        return 0;
    }
}

LRESULT ScheduledRun::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            window_ = window;
            StartWorker();
            return 0;
        case WM_CLOSE:
            FinishWorker();
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_QUERYENDSESSION:
            // A logoff or shutdown stops the backup rather than waiting for it.
            SetStopEvent();
            return TRUE;
        case WM_ENDSESSION:
            // The session ends: let the stopped run remove its partial set first.
            if (wParam) FinishWorker();
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ScheduledRun::StartWorker() {
    if (worker_) return;
    worker_ = std::make_unique<platform::WorkerThread>([this] { WorkerBody(); });
    if (!worker_->Start()) {
        worker_.reset();
        PostMessageW(window_, WM_CLOSE, 0, 0);
    }
}

// Takes the worker and waits for its end. A close that arrives while the
// library still runs (from outside the mode) first asks the run to stop, so
// the wait cannot hang on a long backup.
void ScheduledRun::FinishWorker() {
    const std::unique_ptr<platform::WorkerThread> worker = std::exchange(worker_, nullptr);
    if (!worker) return;
    if (!worker->Finished()) SetStopEvent();
    worker->Join();
}

void ScheduledRun::WorkerBody() {
    Trace(L"Enter ThreadProc \n");
    const ScheduleLibrary library(libraryPath_);
    RunCallbacks callbacks = ScheduledRunCallbacks(context_, window_);
    const std::wstring projectFile = ParseScheduleArguments(commandLine_).projectFile;
    project::ProjectRecord record;
    // Without a readable project the run goes on, but cannot be stopped.
    if (!projectFile.empty() && project::ProjectDocumentReader::Read(projectFile, record) &&
        !record.stopIdText.empty()) {
        stopEvent_ = platform::NamedEvent::Create(record.stopIdText, true);
        // A stop asked of an earlier run (the event lives on while the
        // history page holds it) must not stop this one.
        stopEvent_.Reset();
        context_.stopEvent = stopEvent_.handle();
    }
    if (library.Run(commandLine_, callbacks)) result_ = callbacks.result;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    Trace(L"Leave ThreadProc \n");
}

bool RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ScheduledRun::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateHiddenWindow(HINSTANCE instance, ScheduledRun& run) {
    Trace(L"Enter Main window creation \n");
    Trace(L"Enter m_hWnd = Create(NUL \n");
    const HWND window = CreateWindowExW(0, kWindowClassName, kScheduledRunWindowTitle, kWindowStyle, 0, 0, 0, 0,
                                        nullptr, nullptr, instance, &run);
    if (window) {
        if (const HMENU menu = GetSystemMenu(window, FALSE)) DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        ShowWindow(window, SW_HIDE);
    }
    Trace(L"Leave Main window creation \n");
    return window;
}

void RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

RunCallbacks ScheduledRunCallbacks(ScheduledRunContext& context, HWND owner) {
    RunCallbacks callbacks;
    callbacks.owner = owner;
    callbacks.progress = &ScheduledProgress;
    callbacks.wait = &ScheduledWait;
    callbacks.message = &ScheduledMessage;
    callbacks.context = &context;
    return callbacks;
}

std::optional<int32_t> RunScheduleMode(HINSTANCE instance, const std::wstring& commandLine,
                                       const std::wstring& libraryPath) {
    Trace(L"Enter RunScheduleApp \n");
    if (!ScheduledProjectFile(commandLine)) return std::nullopt;
    Trace(L"Enter OleInitialize \n");
    const HRESULT ole = OleInitialize(nullptr);
    Trace(L"Enter DefWindowProc \n");
    Trace(L"Enter Init \n");
    const bool registered = RegisterWindowClass(instance);
    Trace(L"Enter InitSpindle \n");
    ScheduledRun run(commandLine, libraryPath);
    Trace(L"Enter CallScheduleDll \n");
    if (registered && CreateHiddenWindow(instance, run)) RunMessageLoop();
    Trace(L"Leave CallScheduleDll \n");
    if (registered) UnregisterClassW(kWindowClassName, instance);
    if (SUCCEEDED(ole)) OleUninitialize();
    return run.result();
}

int RunScheduleApp(HINSTANCE instance, const wchar_t* commandLine) {
    (void)RunScheduleMode(instance, commandLine ? commandLine : L"", ScheduleLibrary::DefaultPath());
    return 0;
}

}  // namespace schedule
