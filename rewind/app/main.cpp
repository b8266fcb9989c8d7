// Process entry of uRewind.exe, the quick-restore tool that every backup set
// carries. With /All or /Only it restores without a window; otherwise it
// opens its window on the set named by /F, or on the newest catalogue beside
// the program (started from the set's own medium), or on one the user picks.
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
// clang-format on

#include <optional>
#include <string>

#include "platform/path.h"
#include "rewind/app/command_mode.h"
#include "rewind/app/restore_window.h"
#include "rewind/app/texts.h"
#include "rewind/arguments.h"
#include "rewind/opened_set.h"
#include "rewind/res/rewind_strings.h"

namespace quickrestore {
namespace {

std::optional<std::wstring> AskForCatalogue() {
    std::wstring filter = Text(IDS_OPEN_FILTER);
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    const std::wstring title = Text(IDS_OPEN_TITLE);
    wchar_t path[32768] = {};
    OPENFILENAMEW open{sizeof(open)};
    open.lpstrFilter = filter.c_str();
    open.lpstrFile = path;
    open.nMaxFile = ARRAYSIZE(path);
    open.lpstrTitle = title.c_str();
    open.lpstrDefExt = L"doz";
    open.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&open)) return std::nullopt;
    return std::wstring(path);
}

void ShowError(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), Text(IDS_WINDOW_TITLE).c_str(), MB_ICONERROR);
}

int RunWindowMode(HINSTANCE instance, const ParsedArguments& parsed) {
    if (parsed.error != ArgumentError::None) {
        ShowError(DescribeArgumentError(parsed) + L"\n\n" + Text(IDS_CLI_USAGE));
        return kExitUnusable;
    }
    std::optional<std::wstring> catalogue = parsed.arguments.catalogue;
    if (catalogue->empty()) catalogue = FindCatalogueIn(platform::ModuleFolder());
    if (!catalogue) catalogue = AskForCatalogue();
    // A catalogue that cannot be used sends the user back to the file dialog
    // to pick another; only giving up there ends the tool.
    bool failed = false;
    for (; catalogue; catalogue = AskForCatalogue()) {
        OpenedSet set;
        if (OpenSet(*catalogue, set) != OpenProblem::None) {
            ShowError(Format(IDS_CANNOT_OPEN, {*catalogue}));
            failed = true;
            continue;
        }
        SetContents contents;
        HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        const bool listed = ListSetContents(set.folder, contents);
        SetCursor(previous);
        if (!listed) {
            ShowError(Format(IDS_CANNOT_LIST, {set.folder}));
            failed = true;
            continue;
        }
        return RunRestoreWindow(instance, set, std::move(contents), parsed.arguments);
    }
    return failed ? kExitUnusable : kExitAllRestored;  // the user chose nothing more
}

}  // namespace
}  // namespace quickrestore

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace quickrestore;
    try {
        (void)LoadTexts();  // without it the texts read "#<number>"; the restore itself still works
        const ParsedArguments parsed = ParseArguments(GetCommandLineW());
        if (parsed.arguments.Windowless() || parsed.arguments.quiet) return RunCommandMode(parsed);
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return kExitUnusable;
        const int result = RunWindowMode(instance, parsed);
        CoUninitialize();
        return result;
    } catch (...) {
        return kExitUnusable;
    }
}
