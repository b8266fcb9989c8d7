#include "ui/page.h"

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

std::unique_ptr<Page> PlaceholderPage::Make(MainFrame& frame, int, skin::Control layer) {
    auto page = std::make_unique<PlaceholderPage>(frame);
    if (!page->Load(L"PlaceholderPage.aui", layer)) return nullptr;
    return page;
}

bool PlaceholderPage::OnCreated() {
    bindings().On(Find(L"butn_back"), tesk_event::kClick, [this] { frame().ShowPage(0); });
    return true;
}

}  // namespace ui
