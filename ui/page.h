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
    // The page's name, shown in the frame's title band while it is shown.
    [[nodiscard]] virtual std::wstring Title() const { return {}; }
    // True for a page shown beside the frame's left bar rather than over it.
    [[nodiscard]] virtual bool KeepsSideBar() const { return false; }
    // Escape pressed while the page is shown.
    virtual void OnEscape() {}
    // The options were committed: the page shows again what depends on them.
    // Every created page is told, shown or not.
    virtual void OnSettingsChanged() {}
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
    [[nodiscard]] std::wstring Title() const override { return title_; }
    // Escape goes back as the page's back button would: the default presses
    // "butn_back" when it is shown and enabled. A page whose way back is
    // another control or step overrides it.
    void OnEscape() override;

    [[nodiscard]] skin::Control Root() const { return skin::Control(root_.get()); }
    [[nodiscard]] skin::Control Find(const std::wstring& name) const { return Root().Child(name); }
    EventBindings& bindings() { return bindings_; }
    MainFrame& frame() { return frame_; }

protected:
    virtual bool OnCreated() { return true; }
    virtual void OnShow() {}
    // Names the page in the frame's title band (at once when it is shown);
    // pages call it in OnCreated, and again when their step changes.
    void SetTitle(const std::wstring& title);

private:
    MainFrame& frame_;
    std::wstring title_;
    skin::Reference root_;
    skin::Control layer_;
    EventBindings bindings_;
};

// Makes the page object of a page number; null when it cannot be made.
using PageFactory = std::function<std::unique_ptr<Page>(MainFrame& frame, int pageNumber, skin::Control layer)>;

// The page shown for a number whose page is not built yet: a short note and
// the way back home ("PlaceholderPage.aui"), beside the left bar, named after
// the way the user came.
class PlaceholderPage : public SkinPage {
public:
    PlaceholderPage(MainFrame& frame, int pageNumber) : SkinPage(frame), pageNumber_(pageNumber) {}
    static std::unique_ptr<Page> Make(MainFrame& frame, int pageNumber, skin::Control layer);
    [[nodiscard]] bool KeepsSideBar() const override { return true; }

protected:
    bool OnCreated() override;

private:
    int pageNumber_;
};

}  // namespace ui
