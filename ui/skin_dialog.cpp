/*
 * Runs a skinned window as a modal dialog. CreateCentred builds the window and centres it. OnRole
 * and HandleMessage turn buttons, Close, Escape and Enter into End, and RunModal pumps messages
 * until End has set ended_. End keeps only the first result and posts WM_NULL, so the waiting
 * GetMessageW returns and the loop sees the flag. The owner is disabled for the loop and enabled
 * again afterwards.
 */
#include "ui/skin_dialog.h"

#include "ui/skin/host.h"

namespace ui {

bool SkinDialog::CreateCentred(const std::wstring& layoutFile, SIZE size, HWND owner) {
    // This applies only when the caller gave no owner; with no host the dialog stays unowned and
    // centres on the work area.
    if (!owner && skin::CurrentHost()) owner = skin::CurrentHost()->MainWindow();
    if (!Create(layoutFile, RECT{0, 0, size.cx, size.cy}, owner)) return false;
    RECT frame{};
    GetWindowRect(hwnd(), &frame);
    RECT area{};
    if (owner && IsWindowVisible(owner)) {
        GetWindowRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    // For example, an owner 1000 wide at left 100 and a frame 400 wide give x = 100 + (1000 - 400)
    // / 2 = 400; only the position changes.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(hwnd(), nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool SkinDialog::OnCreated() {
    BindRole(L"butn_Ok", Role::Affirmative);
    BindRole(L"butn_Cancel", Role::Negative);
    return true;
}

void SkinDialog::OnRole(Role role) {
    if (role == Role::Affirmative) {
        End(kAffirmative);
    } else if (role == Role::Negative) {
        End(kNegative);
    } else {
        SkinWindow::OnRole(role);
    }
}

void SkinDialog::End(int result) {
    // Only the first End counts, so a later role, Close or Escape leaves result_ as it was.
    if (ended_) return;
    result_ = result;
    ended_ = true;
    // Wakes the nested loop; a quit message here would also end the caller's loop.
    if (hwnd()) PostMessageW(hwnd(), WM_NULL, 0, 0);
}

bool SkinDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Closing the window (Alt+F4) or Escape answers like a negative button.
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && lParam == 0)) {
        End(kNegative);
        result = 0;
        return true;
    }
    // When Enter is pressed on a button, the base class clicks that button; on any other control,
    // the default button is clicked if it is enabled.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && lParam == 0 && !defaultButton_.empty()) {
        HWND focus = GetFocus();
        wchar_t className[16] = {};
        const bool onButton = focus && GetClassNameW(focus, className, 16) && lstrcmpiW(className, L"Button") == 0;
        HWND button = Find(defaultButton_).Window();
        if (!onButton && button && IsWindowEnabled(button)) {
            SendMessageW(button, BM_CLICK, 0, 0);
            result = 0;
            return true;
        }
    }
    return SkinWindow::HandleMessage(message, wParam, lParam, result);
}

int SkinDialog::RunModal() {
    HWND window = hwnd();
    if (!window) return result_;
    HWND owner = GetWindow(window, GW_OWNER);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (initialFocus_ && IsWindow(initialFocus_)) SetFocus(initialFocus_);
    skin::Host* host = skin::CurrentHost();
    HACCEL accelerators = host ? host->Accelerators() : nullptr;
    MSG message{};
    // hwnd() turns null at WM_NCDESTROY, so a dialog destroyed some other way leaves the loop with
    // result_ still at -1.
    while (!ended_ && hwnd()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The application is quitting: leave the quit for its own loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        // Thread messages with no window are skipped without being translated or dispatched.
        if (!message.hwnd) continue;
        if (accelerators && TranslateAcceleratorW(window, accelerators, &message)) continue;
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    // An ended dialog stays until its object goes, so callers can read its controls.
    if (ended_ && hwnd()) {
        ShowWindow(window, SW_HIDE);
    } else {
        Destroy();
    }
    // Foreground goes back to the owner only when this dialog was the one that disabled it.
    if (owner && ownerWasEnabled) SetForegroundWindow(owner);
    return result_;
}

bool GenericDialog::OnCreated() {
    BindRole(L"butn_ok", Role::Affirmative);
    BindRole(L"butn_cancel", Role::Negative);
    BindRole(L"cata_drag", Role::Drag);
    Find(L"cata_link").Show(false);
    return true;
}

}  // namespace ui
