#pragma once
// A skinned window run modally: buttons with role 5 end it with 0, role 6
// with 1; "butn_Ok" and "butn_Cancel" have these roles by default.
#include <string>

#include "ui/skin_window.h"

namespace ui {

class SkinDialog : public SkinWindow {
public:
    SkinDialog() { SetMinimumSize({0, 0}); }

    static constexpr int kAffirmative = 0;
    static constexpr int kNegative = 1;
    static constexpr int kGoneOtherwise = -1;

    // Builds the window over `owner` (the main window when null), centred on
    // it (or on the work area when it is hidden); a size of 0 takes the
    // layout's own size.
    bool CreateCentred(const std::wstring& layoutFile, SIZE size, HWND owner = nullptr);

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
    // The button Enter presses while the focus is on a field rather than on
    // a button (a form's OK or Save).
    void SetDefaultButton(std::wstring name) { defaultButton_ = std::move(name); }
    bool OnCreated() override;
    void OnRole(Role role) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    int result_ = kGoneOtherwise;
    bool ended_ = false;
    HWND initialFocus_ = nullptr;
    std::wstring defaultButton_;
};

// The second generic dialog: "butn_ok", "butn_cancel", "cata_drag" bound,
// "cata_link" hidden.
class GenericDialog : public SkinDialog {
protected:
    bool OnCreated() override;
};

}  // namespace ui
