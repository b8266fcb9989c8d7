#include "ui/dialogs/about_box.h"

#include "config/package_strings.h"
#include "platform/path.h"
#include "platform/version_info.h"

namespace ui {
namespace {

constexpr int kVersionText = 1600;
constexpr int kAnimationMs = 300;
constexpr LONG kCornerDiameter = 20;  // 96-DPI pixels

// The views a press closes the box on: the root and everything drawn on it.
constexpr const wchar_t* kPressable[] = {L"cata_splash",  L"cata_splashpicture", L"cata_logo",
                                         L"view_product", L"view_tagline",       L"view2",
                                         L"view_copyright", L"view_hint"};

}  // namespace

void AboutBox::Run(HWND owner) {
    if (CreateCentred(kAboutLayout, SIZE{0, 0}, owner)) (void)RunModal();
}

bool AboutBox::OnCreated() {
    const std::wstring version = platform::ReadVersionString(platform::ModuleFilePath(), L"FileVersion");
    if (!version.empty()) Find(L"view2").SetText(config::FormatPackageString(kVersionText, version));

    EventBindings& b = bindings();
    b.On(Root(), tesk_event::kClose, [this] { Close(); });
    b.On(Root(), tesk_event::kPointerPress, [this] { Close(); });
    for (const wchar_t* name : kPressable) b.On(Find(name), tesk_event::kPointerPress, [this] { Close(); });
    Root().StartAnimation(kAnimationMs);

    RECT frame{};
    GetWindowRect(hwnd(), &frame);
    const LONG corner = Scaled(kCornerDiameter);
    // The window owns the region once it is set.
    SetWindowRgn(hwnd(), CreateRoundRectRgn(0, 0, frame.right - frame.left + 1, frame.bottom - frame.top + 1, corner, corner),
                 FALSE);
    return true;
}

// The animation's timer dies with the window too, when the box ends otherwise.
void AboutBox::Close() {
    Root().StopAnimation();
    End(kNegative);
}

}  // namespace ui
