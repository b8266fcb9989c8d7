#pragma once
// The about box ("about.aui"): the splash band with "Splash.bmp" of the UI
// folder (drawn by the skin engine through the image library), the program's
// version from its own version resource, a rounded window. A press anywhere
// on it, Escape or closing it ends it. Runs on the user-interface thread.
#include "ui/skin_dialog.h"

namespace ui {

inline constexpr wchar_t kAboutLayout[] = L"about.aui";

class AboutBox : public SkinDialog {
public:
    // Shows the box over `owner` until it is closed.
    void Run(HWND owner);

protected:
    bool OnCreated() override;

private:
    void Close();
};

}  // namespace ui
