/*
 * SkinPage loads a layout hidden into the frame's layer and then runs OnCreated. OnShow runs
 * before each showing, and the destructor clears the bindings before detaching the view.
 */
#include "ui/page.h"

#include "config/package_strings.h"
#include "ui/main_frame.h"
#include "ui/skin/host.h"

namespace ui {

SkinPage::~SkinPage() {
    bindings_.Clear();
    if (root_ && layer_) layer_.DetachView(Root());
}

bool SkinPage::Load(const std::wstring& layoutFile, skin::Control layer) {
    skin::Host* host = skin::CurrentHost();
    if (!host || !layer) return false;
    root_ = host->LoadLayout(layoutFile);
    if (!root_) return false;
    layer_ = layer;
    // The root is hidden before it is attached, so the page stays out of sight until Show.
    Root().Show(false);
    layer_.AttachView(Root());
    return OnCreated();
}

void SkinPage::Show() {
    OnShow();
    Root().Show(true);
}

void SkinPage::Hide() {
    Root().Show(false);
}

void SkinPage::OnEscape() {
    skin::Control back = Find(L"butn_back");
    if (back.IsVisible() && back.IsEnabled()) back.Raise(tesk_event::kClick);
}

void SkinPage::SetTitle(const std::wstring& title) {
    title_ = title;
    // The title band is redrawn at once only when this page is the frame's current page.
    if (frame_.PageObject(frame_.currentPage()) == this) frame_.RefreshPageTitle();
}

std::unique_ptr<Page> PlaceholderPage::Make(MainFrame& frame, int pageNumber, skin::Control layer) {
    auto page = std::make_unique<PlaceholderPage>(frame, pageNumber);
    if (!page->Load(L"PlaceholderPage.aui", layer)) return nullptr;
    return page;
}

bool PlaceholderPage::OnCreated() {
    // Named after the home entry whose road leads to the page.
    constexpr int kRoadNames[kPageCount + 1] = {0, 504, 504, 506, 506, 508, 508, 510, 504, 510, 510, 510, 510, 510, 510, 510};
    SetTitle(config::LoadPackageString(kRoadNames[pageNumber_]));
    bindings().On(Find(L"butn_back"), tesk_event::kClick, [this] { frame().ShowPage(0); });
    return true;
}

}  // namespace ui
