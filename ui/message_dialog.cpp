/*
 * Builds and runs the skinned message box. A MessageDialog keeps a text, a title and a flag word;
 * when its window is created, the flag word decides which layout controls are shown and which
 * answer role each shown button takes. OnCreated then lines up the bottom buttons, fills in the
 * text, centres a short text on the picture and focuses the first shown answer. The free functions
 * load strings by number, run the dialog modally and return its result, or
 * SkinDialog::kGoneOtherwise when the window could not be created.
 */
#include "ui/message_dialog.h"

#include <optional>
#include <vector>

#include "config/configuration.h"
#include "config/package_strings.h"
#include "ui/skin/host.h"

namespace ui {
namespace {

// This title number, like 0, takes the window name instead of a package string.
constexpr int kWindowTitleNumber = 312;

struct FlagRow {
    uint32_t bit;
    const wchar_t* control;
};

// The flag table in its order: a control is shown exactly when its bit is set.
constexpr FlagRow kFlagTable[] = {
    {0x1, L"butn_ok"},        {0x2, L"butn_yes"},       {0x4, L"butn_no"},       {0x8, L"butn_cancel"},
    {0x10, L"cata_error"},    {0x20, L"cata_question"}, {0x40, L"cata_warning"}, {0x80, L"cata_information"},
    {0x100, L"cata_x"},       {0x200, L"cata_?"},       {0x400, L"cata_!"},      {0x800, L"cata_i"},
    {0x1000, L"view_title"},  {0x2000, L"cata_drag"},   {0x4000, L"butn_close"}, {0x8000, L"butn_viewreport"},
    {0x10000, L"showmechck"},
};

// The role a shown control takes, or none.
std::optional<Role> RoleOf(uint32_t bit, uint32_t flags) {
    // Keeps one role per answer. With kQuestion (0x3026), Yes is Affirmative because Ok is clear,
    // and No is Negative because Cancel and Close are clear. With kInformation (0x7081), Ok is
    // Affirmative and Close is Negative.
    switch (bit) {
        case 0x1:
            return Role::Affirmative;
        case 0x2:
            if (!(flags & 0x1)) return Role::Affirmative;
            break;
        case 0x4:
            if (!(flags & (0x8 | 0x4000))) return Role::Negative;
            break;
        case 0x8:
            return Role::Negative;
        case 0x2000:
            return Role::Drag;
        case 0x4000:
            if (!(flags & 0x8)) return Role::Negative;
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

// A flag word of 0 would hide every control, so it becomes kError: Ok, the error picture, the
// title and drag.
MessageDialog::MessageDialog(std::wstring text, std::wstring title, uint32_t flags)
    : text_(std::move(text)), title_(std::move(title)), flags_(flags ? flags : message_flags::kError) {}

bool MessageDialog::Create(HWND owner) {
    return CreateCentred(kMessageDialogLayout, SIZE{440, 210}, owner);
}

bool MessageDialog::OnCreated() {
    SetMinimumSize({0, 0});
    // ApplyFlags must run first, because ArrangeButtons places only the buttons that are visible
    // by then.
    ApplyFlags();
    ArrangeButtons();
    Find(L"view_title").SetText(title_);
    SetWindowTextW(hwnd(), title_.c_str());
    Find(L"view_text").SetText(text_);
    // This runs after the text is set, since it measures text_; Relayout follows every placement
    // change.
    CentreShortText();
    Root().Relayout();
    // The keyboard starts on the first shown answer, so Enter or Space gives it.
    for (const wchar_t* name : {L"butn_ok", L"butn_yes", L"butn_no", L"butn_cancel", L"butn_close"}) {
        skin::Control button = Find(name);
        if (button.IsVisible()) {
            SetInitialFocus(button.Window());
            break;
        }
    }
    return true;
}

void MessageDialog::ApplyFlags() {
    for (const FlagRow& row : kFlagTable) {
        skin::Control control = Find(row.control);
        // Controls the layout lacks are skipped, and a hidden control is given no role.
        if (!control) continue;
        const bool shown = (flags_ & row.bit) != 0;
        control.Show(shown);
        if (!shown) continue;
        if (std::optional<Role> role = RoleOf(row.bit, flags_)) BindRole(row.control, *role);
    }
}

// A text shorter than the picture stands level with the picture's middle.
void MessageDialog::CentreShortText() {
    skin::Control text = Find(L"view_text");
    skin::Control picture = Find(L"cata_information");
    HWND window = text.Window();
    if (!window || !picture) return;
    RECT area = text.Placement();
    const RECT beside = picture.Placement();
    RECT needed{0, 0, area.right - area.left, 0};
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    // DT_CALCRECT only measures: it wraps text_ at the text area's width in the window's font and
    // returns the height in needed.
    DrawTextW(dc, text_.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const LONG height = needed.bottom - needed.top;
    if (height >= beside.bottom - beside.top) return;
    // The measured height is centred on the picture's middle, while the area keeps its own height.
    // For example, a picture at 40..88 and a text 16 high give a top of (40 + 88 - 16) / 2 = 56.
    const LONG top = (beside.top + beside.bottom - height) / 2;
    text.SetPlacement({area.left, top, area.right, top + (area.bottom - area.top)});
}

// The shown buttons of the bottom row stand right-aligned in table order.
void MessageDialog::ArrangeButtons() {
    const wchar_t* row[] = {L"butn_viewreport", L"butn_ok", L"butn_yes", L"butn_no", L"butn_cancel"};
    std::vector<skin::Control> shown;
    for (const wchar_t* name : row) {
        skin::Control button = Find(name);
        if (button && button.IsVisible()) shown.push_back(button);
    }
    if (shown.empty()) return;
    // The right edge and height of the row come from butn_cancel when the layout has it, shown or
    // not; otherwise they come from the last shown button.
    RECT slot = Find(L"butn_cancel") ? Find(L"butn_cancel").Placement() : shown.back().Placement();
    const LONG gap = (slot.bottom - slot.top) / 4;
    LONG right = slot.right;
    // Places buttons from the right, a quarter of the slot's height apart. For example, with a
    // slot right edge of 420 and height 24 (gap 6), an Ok button 80 wide lands at 340..420 and a
    // View report button 100 wide at 234..334.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        RECT own = it->Placement();
        const LONG width = own.right - own.left;
        it->SetPlacement({right - width, slot.top, right, slot.bottom});
        right -= width + gap;
    }
}

int ShowMessage(int textNumber, int titleNumber, uint32_t flags, HWND owner) {
    const std::wstring title = titleNumber == 0 || titleNumber == kWindowTitleNumber
                                   ? config::GetWindowName()
                                   : config::LoadPackageString(titleNumber);
    MessageDialog dialog(config::LoadPackageString(textNumber), title, flags);
    return dialog.Create(owner) ? dialog.RunModal() : SkinDialog::kGoneOtherwise;
}

int ShowMessageText(const std::wstring& text, uint32_t flags, HWND owner) {
    MessageDialog dialog(text, config::GetWindowName(), flags);
    return dialog.Create(owner) ? dialog.RunModal() : SkinDialog::kGoneOtherwise;
}

void ShowInformation(const std::wstring& text) {
    ShowMessageText(text, message_flags::kInformation);
}

void ShowInformationNumber(int textNumber) {
    ShowInformation(config::LoadPackageString(textNumber));
}

}  // namespace ui
