// Shows the main frame with an optional page or message dialog over it, for
// screenshots: shell_gallery [/Page:n] [/Message:text-number /Flags:word]
// [/DragGrip:pixels] (drags the resize grip with the system's mouse input)
// [/Group:restore] (the home panel's restore group) [/Focus:name] (gives a
// control of the frame the keyboard focus) [/Menu:n] (opens the menu with its
// nth item lit, 0 for none)
// [/Dialog:options|filetypes|category|editcategory|format] (a selection dialog)
// [/Source:folder] (the quick backup searches only that folder).
#include <windows.h>

#include <string>

#include "app/application.h"
#include "config/configuration.h"
#include "platform/command_line.h"
#include "platform/path.h"
#include "ui/dialogs/category_editor.h"
#include "ui/dialogs/file_type_dialog.h"
#include "ui/dialogs/new_format_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/message_dialog.h"

namespace {

// Injects one mouse event with the given button flags through SendInput; no position is set, so it
// acts wherever the cursor already is.
void Click(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

DWORD WINAPI DragGrip(void* distance) {
    // The pixel count arrives packed in the thread parameter pointer and is unpacked here with the
    // same intptr_t casts the caller used.
    const int by = static_cast<int>(reinterpret_cast<intptr_t>(distance));
    // Waits before acting so the frame has time to appear and settle under the message loop
    // started in wWinMain.
    Sleep(1500);
    SetCursorPos(790, 590);
    Sleep(200);
    Click(MOUSEEVENTF_LEFTDOWN);
    // Ten steps move the cursor by the full distance across and half of it down; with by=100, step
    // 5 lands at 840,615 and step 10 at 890,640, and integer division rounds small distances down
    // (by=15 gives 0 down at step 1).
    for (int step = 1; step <= 10; ++step) {
        Sleep(50);
        SetCursorPos(790 + by * step / 10, 590 + by * step / 20);
    }
    Sleep(200);
    Click(MOUSEEVENTF_LEFTUP);
    // Moves the cursor away after release so it is not drawn over the frame.
    SetCursorPos(5, 700);
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    // The program folder is taken as the sibling "program" of this module's parent folder, not the
    // module folder itself.
    const std::wstring program = platform::JoinPath(platform::FolderOf(platform::ModuleFolder()), L"program");
    config::SetConfiguration(config::ResolveConfiguration(program, platform::JoinPath(program, L"LmrBackup.exe")));
    app::StartupParams params;
    app::Application application(params);
    // Gives up with exit code 1 when start-up fails or leaves no frame, since every switch below
    // needs the frame.
    if (!application.InitInstance() || !application.mainFrame()) return 1;
    // A null command line is treated as empty, so FindSwitch finds no switch.
    const std::wstring line = commandLine ? commandLine : L"";
    if (auto source = platform::FindSwitch(line, L"Source")) {
        application.data().quickSet.diskList = {{1, *source}};
        application.data().scanJob->SetMode(1);
        application.data().scanJob->Reset();
    }
    // _wtoi yields 0 for text that is not a number, so a bad value shows page 0.
    if (auto page = platform::FindSwitch(line, L"Page")) application.mainFrame()->ShowPage(_wtoi(page->c_str()));
    // Only the value "restore" is acted on; any other Group value is ignored.
    if (auto group = platform::FindSwitch(line, L"Group"); group && *group == L"restore") {
        application.mainFrame()->Find(L"chck_restore").Raise(tesk_event::kPointerOnto);
    }
    if (auto focus = platform::FindSwitch(line, L"Focus")) {
        // Looks in the frame first, and only when that finds no window does it search the page
        // shown at the moment.
        HWND control = application.mainFrame()->Find(*focus).Window();
        if (!control) {
            if (auto* page = dynamic_cast<ui::SkinPage*>(application.mainFrame()->PageObject(
                    application.mainFrame()->currentPage())))
                control = page->Find(*focus).Window();
        }
        SetForegroundWindow(application.mainFrame()->hwnd());
        SetFocus(control);
    }
    if (auto menu = platform::FindSwitch(line, L"Menu")) {
        // Static so the captureless lambda below can reach it; a lambda with captures could not
        // convert to a thread start routine.
        static HWND button = application.mainFrame()->Find(L"Menu1").Window();
        CloseHandle(CreateThread(
            nullptr, 0,
            [](void* lit) -> DWORD {
                Sleep(1500);
                PostMessageW(button, BM_CLICK, 0, 0);
                Sleep(500);
                HWND popup = FindWindowW(L"TeskMenu", nullptr);
                // Posts one down-arrow per requested item, so 0 leaves nothing lit, and nothing is
                // posted if the popup was not found.
                for (auto i = reinterpret_cast<intptr_t>(lit); popup && i > 0; --i)
                    PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
                return 0;
            },
            reinterpret_cast<void*>(static_cast<intptr_t>(_wtoi(menu->c_str()))), 0, nullptr));
    }
    if (auto drag = platform::FindSwitch(line, L"DragGrip")) {
        CloseHandle(CreateThread(nullptr, 0, DragGrip,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(_wtoi(drag->c_str()))), 0, nullptr));
    }
    if (auto message = platform::FindSwitch(line, L"Message")) {
        const auto flags = platform::FindSwitch(line, L"Flags");
        // Flags are read as hexadecimal, so /Flags:24 gives 0x24 (36); without the switch the
        // flags are 0.
        ui::ShowMessage(_wtoi(message->c_str()), 0, flags ? wcstoul(flags->c_str(), nullptr, 16) : 0);
    }
    if (auto dialog = platform::FindSwitch(line, L"Dialog")) {
        app::ApplicationData& data = application.data();
        HWND owner = application.mainFrame()->hwnd();
        if (*dialog == L"options") {
            ui::OptionsDialog(data.quickSet, data.personalSet, data.filters).Run(owner);
        } else if (*dialog == L"filetypes" && !data.quickSet.categories.empty()) {
            ui::FileTypeDialog(data.quickSet.categories[0]).Run(owner);
        } else if (*dialog == L"category" || *dialog == L"editcategory") {
            // editcategory falls back to the new-category form (nullptr) when the personal set has
            // no categories.
            const bool editing = *dialog == L"editcategory" && !data.personalSet.categories.empty();
            ui::CategoryEditorDialog(editing ? &data.personalSet.categories[0] : nullptr, {}).Run(owner);
        } else if (*dialog == L"format") {
            ui::NewFormatDialog({}).Run(owner);
        }
    }
    MSG msg;
    // Runs until GetMessageW returns 0 for WM_QUIT, or -1 on error, both of which end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    application.ExitInstance();
    return 0;
}
