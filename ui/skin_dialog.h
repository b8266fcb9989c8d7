#pragma once
// A skinned window run modally: buttons with role 5 end it with 0, role 6
// with 1; "butn_Ok" and "butn_Cancel" have these roles by default.
#include "ui/skin_window.h"

namespace ui {

class SkinDialog : public SkinWindow {
public:
    SkinDialog() { SetMinimumSize({0, 0}); }

    static constexpr int kAffirmative = 0;
    static constexpr int kNegative = 1;
    static constexpr int kGoneOtherwise = -1;

    // Shows the window and dispatches messages until a button ends the
    // dialog; its owner is disabled meanwhile. Returns 0 (OK, Yes), 1 (No,
    // Cancel, close) or -1 when the dialog went away otherwise. An ended
    // dialog's window is hidden and lives on with the object; any other is
    // destroyed.
    int RunModal();
    void End(int result);
    [[nodiscard]] bool ended() const { return ended_; }
    [[nodiscard]] int result() const { return result_; }

protected:
    // The control that has the keyboard when the dialog shows.
    void SetInitialFocus(HWND control) { initialFocus_ = control; }
    bool OnCreated() override;
    void OnRole(Role role) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    int result_ = kGoneOtherwise;
    bool ended_ = false;
    HWND initialFocus_ = nullptr;
};

// Places `window` in the middle of its owner (or of the work area when the
// owner is missing or hidden), keeping its size.
void CentreOver(HWND window, HWND owner);

// The second generic dialog: "butn_ok", "butn_cancel", "cata_drag" bound,
// "cata_link" hidden.
class GenericDialog : public SkinDialog {
protected:
    bool OnCreated() override;
};

}  // namespace ui
