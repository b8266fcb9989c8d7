// "uFreshen.exe", the update tool: compares the installed program's version
// with the update description the configuration names and tells the user.
// A newer version's page is opened only on the user's yes; nothing is ever
// downloaded or started by the tool itself.
//
//   uFreshen.exe [/Description:<path or http(s) address>]
//
// The switch stands in for the configured description (administrators,
// tests). Exit codes: see ExitCode below.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "freshen/update_check.h"
#include "platform/command_line.h"
#include "platform/path.h"
#include "platform/version_info.h"
#include "ui/message_dialog.h"
#include "ui/skin/host.h"

namespace {

enum ExitCode : int {
    kUpToDate = 0,
    kNewerNotOpened = 1,  // declined, or the page could not be opened
    kNewerOpened = 2,     // the newer version's page handed to the browser
    kNoDescription = 3,   // the description cannot be read or parsed
    kNoInstalledVersion = 4,
};

constexpr int kTitle = 1610;
constexpr int kUpToDateText = 1611;
constexpr int kNewerText = 1612;
constexpr int kOpenQuestion = 1613;
constexpr int kUnreadableText = 1614;
constexpr int kUnparsableText = 1615;
constexpr int kNoInstalledText = 1616;
constexpr int kNotOpenedText = 1617;

// The skin engine started for the tool's message dialogs, with the layouts
// of the program folder.
class ToolHost : public skin::Host {
public:
    ToolHost() {
        Tesk0InitCore(nullptr);
        Tesk0InitEngine();
        Tesk0InitImage();
        Tesk0InitInter();
        Tesk0ConfigEngine(0, 1);
        engine_ = Tesk0CreateObj(120);
        skin::SetHost(this);
    }
    ~ToolHost() override {
        skin::SetHost(nullptr);
        Tesk0Release(engine_);
        Tesk0UninitInter();
        Tesk0UninitImage();
        Tesk0UninitEngine();
        Tesk0UninitCore();
    }
    ToolHost(const ToolHost&) = delete;
    ToolHost& operator=(const ToolHost&) = delete;

    TeskHandle EngineObject() override { return engine_; }
    std::wstring EnterLayoutFolder(const std::wstring& file) override {
        skin::engine::EnterLayoutFolder(engine_, config::ResolveProgramPath(config::kUiFolderName));
        return platform::FileNameOf(file);
    }
    void LeaveLayoutFolder() override { skin::engine::LeaveLayoutFolder(engine_); }
    void AddWindow(HWND) override {}
    void RemoveWindow(HWND) override {}
    HACCEL Accelerators() override { return nullptr; }
    HWND MainWindow() override { return nullptr; }
    void SetMainWindow(HWND) override {}

private:
    TeskHandle engine_ = nullptr;
};

int Show(const std::wstring& text, uint32_t flags) {
    ui::MessageDialog dialog(text, config::LoadPackageString(kTitle), flags);
    return dialog.Create() ? dialog.RunModal() : ui::SkinDialog::kGoneOtherwise;
}

int OfferNewerVersion(const freshen::UpdateCheck& check) {
    const std::wstring text = config::FormatPackageString(kNewerText, check.newVersion) + L"\n" + check.address +
                              L"\n\n" + config::LoadPackageString(kOpenQuestion);
    if (Show(text, ui::message_flags::kQuestion) != ui::SkinDialog::kAffirmative) return kNewerNotOpened;
    // The browser is given the page; what to fetch from it stays the user's choice.
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", check.address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened > 32) return kNewerOpened;
    Show(config::FormatPackageString(kNotOpenedText, check.address), ui::message_flags::kErrorWithClose);
    return kNewerNotOpened;
}

int Answer(const freshen::UpdateCheck& check) {
    using freshen::UpdateAnswer;
    switch (check.answer) {
        case UpdateAnswer::UpToDate:
            Show(config::FormatPackageString(kUpToDateText, check.installedVersion), ui::message_flags::kInformation);
            return kUpToDate;
        case UpdateAnswer::NewerVersion:
            return OfferNewerVersion(check);
        case UpdateAnswer::Unreadable:
            Show(config::LoadPackageString(kUnreadableText), ui::message_flags::kErrorWithClose);
            return kNoDescription;
        case UpdateAnswer::Unparsable:
            Show(config::LoadPackageString(kUnparsableText), ui::message_flags::kErrorWithClose);
            return kNoDescription;
        case UpdateAnswer::UnknownInstalled:
            Show(config::LoadPackageString(kNoInstalledText), ui::message_flags::kErrorWithClose);
            return kNoInstalledVersion;
    }
    return kNoDescription;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    config::SetConfiguration(config::ResolveConfigurationForCompanion());
    const std::wstring line = commandLine ? commandLine : L"";
    const std::wstring location = platform::FindSwitch(line, L"Description")
                                      .value_or(config::GetInstallString(config::install::kUpdateDescription));
    const std::wstring installed =
        platform::ReadVersionString(config::ResolveProgramPath(config::kMainProgramName), L"FileVersion");
    const freshen::UpdateCheck check = freshen::CheckForUpdate(installed, location);

    const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
    INITCOMMONCONTROLSEX controls{sizeof(controls), 0x3FFF};
    InitCommonControlsEx(&controls);
    int exitCode = kNoDescription;
    {
        ToolHost host;
        exitCode = Answer(check);
    }
    if (oleStarted) OleUninitialize();
    return exitCode;
}
