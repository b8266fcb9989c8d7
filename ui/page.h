#pragma once
// A page of the main frame: a view built from its own layout and shown in the
// frame's page layer ("displaylayer"). Created on first showing, it lives as
// long as the frame. Runs on the user-interface thread.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/event_bindings.h"
#include "ui/skin/control.h"

namespace ui {

class MainFrame;

class Page {
public:
    virtual ~Page() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // A message of the main window that pages follow (WM_APP and above,
    // WM_TIMECHANGE, WM_DEVICECHANGE); every created page is offered it,
    // shown or not. True when the page answered it in `result`.
    virtual bool HandleFrameMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
};

class SkinPage : public Page {
public:
    explicit SkinPage(MainFrame& frame) : frame_(frame) {}
    ~SkinPage() override;

    // Loads the layout into the layer and runs OnCreated; false when the
    // layout cannot be loaded.
    bool Load(const std::wstring& layoutFile, skin::Control layer);
    void Show() override;
    void Hide() override;

    [[nodiscard]] skin::Control Root() const { return skin::Control(root_.get()); }
    [[nodiscard]] skin::Control Find(const std::wstring& name) const { return Root().Child(name); }
    EventBindings& bindings() { return bindings_; }
    MainFrame& frame() { return frame_; }

protected:
    virtual bool OnCreated() { return true; }
    virtual void OnShow() {}

private:
    MainFrame& frame_;
    skin::Reference root_;
    skin::Control layer_;
    EventBindings bindings_;
};

// Makes the page object of a page number; null when it cannot be made.
using PageFactory = std::function<std::unique_ptr<Page>(MainFrame& frame, int pageNumber, skin::Control layer)>;

// The page shown for a number whose page is not built yet: a short note and
// the way back home ("PlaceholderPage.aui").
class PlaceholderPage : public SkinPage {
public:
    using SkinPage::SkinPage;
    static std::unique_ptr<Page> Make(MainFrame& frame, int pageNumber, skin::Control layer);

protected:
    bool OnCreated() override;
};

}  // namespace ui
