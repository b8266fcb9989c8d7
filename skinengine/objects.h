#pragma once
// The engine's objects behind the opaque handles of tesk.h. Internal to the
// skin engine.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/package_strings.h"
#include "pix/pix_library.h"
#include "skinengine/layout_format.h"
#include "skinengine/tesk.h"

namespace skinengine {

struct Object {
    explicit Object(int objectType) : type(objectType) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
    const int type;
    LONG references = 1;
};

void Retain(Object* object);
void Release(Object* object);

// Holds one reference.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopted) : object_(adopted) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset(T* adopted = nullptr) {
        if (object_) Release(object_);
        object_ = adopted;
    }
    [[nodiscard]] T* get() const { return object_; }
    T* operator->() const { return object_; }

private:
    T* object_ = nullptr;
};

struct Surface;

struct View final : Object {
    View() : Object(tesk_type::kView) {}
    ~View() override;

    Kind kind = Kind::Panel;
    std::wstring name;
    View* parent = nullptr;
    std::vector<View*> children;  // each holds one reference
    Surface* surface = nullptr;   // set while the view belongs to a surface
    HWND window = nullptr;        // null for menu items and views not shown yet

    // Geometry as designed (96-DPI pixels) and the parent size it was designed for.
    RECT design{};
    SIZE designParent{};
    Anchors anchors;
    bool fillsParent = false;
    RECT placed{};  // current rectangle in the parent, device pixels

    std::wstring text, detail, tooltip, picture, look, font, align;
    // A picture file the layout names instead of a drawing: its full path and
    // its bitmap, loaded again at the view's size when that changes.
    std::wstring pictureFile;
    mutable pix::Picture bitmap;
    bool visible = true, enabled = true, checked = false, multiline = false, readOnly = false;
    bool hot = false;
    LPCWSTR cursor = nullptr;
    int animationStep = -1;  // -1: not animating

    TeskCallback callback = nullptr;
    void* context = nullptr;
};

struct Surface final : Object {
    Surface() : Object(tesk_type::kSurface) {}
    ~Surface() override;
    HWND host = nullptr;
    View* root = nullptr;  // one reference
    HWND tooltips = nullptr;
    double scale = 1.0;
};

struct Package final : Object {
    Package() : Object(tesk_type::kPackage) {}
    ~Package() override;
    std::optional<config::StringTable> strings;
    View* root = nullptr;  // layout packages: one reference
};

struct EngineObject final : Object {
    EngineObject() : Object(tesk_type::kEngine) {}
    std::vector<std::wstring> folders;  // entered layout folders, innermost last
};

// Views.
[[nodiscard]] View* BuildViews(const LayoutNode& node);  // new reference, no windows
// Loads the picture files the views name, relative to `folder`; a view whose
// file cannot be loaded is hidden, so that what lies under it shows.
void LoadPictureFiles(View* view, const std::wstring& folder);
void CreateWindows(View* view, HWND parentWindow);
void DestroyWindows(View* view);
// Fonts follow the surface's scale after a DPI change.
void RefreshFonts(View* view);
void AttachToSurface(View* view, Surface* surface);
void LayoutChildren(View* view);
void PlaceRoot(Surface* surface);
[[nodiscard]] View* FindView(View* root, const std::wstring& name, bool deep);
[[nodiscard]] View* ViewOfWindow(HWND window);
void SetVisible(View* view, bool visible);
void SetEnabled(View* view, bool enabled);
void SetChecked(View* view, bool checked);
void SetText(View* view, const std::wstring& text);
void SetTooltip(View* view, const std::wstring& text);
int Fire(View* view, int event, intptr_t a = 0, intptr_t b = 0);
void StartAnimation(View* view, int milliseconds);
// Opens a menu button's items below it (menu.cpp).
void ShowMenu(View* menu);
void StopAnimation(View* view);
void RegisterWindowClasses();
[[nodiscard]] double ScaleOf(HWND window);
// False once the mouse was pressed, true again when the keyboard moves the
// focus: focus rings are drawn only while it is true.
[[nodiscard]] bool FocusVisible();

// Appearance.
void PaintPanel(HDC dc, const View& view, const RECT& area);
void PaintOwnerDrawn(const DRAWITEMSTRUCT& item, const View& view);
// The one-pixel border of a system control with WS_BORDER, over the system's.
void PaintControlBorder(HWND window);
[[nodiscard]] HBRUSH BackgroundBrushOf(const View& panel);
[[nodiscard]] COLORREF TextColorOf(const View& view);
[[nodiscard]] HFONT FontOf(const View& view);
[[nodiscard]] bool IsOwnerDrawn(const View& view);
// A menu popup: its size, each item's rectangle (separators included), and
// its painting with the item `hot` (-1 none) lit.
[[nodiscard]] SIZE MeasureMenuPopup(const View& menu, const std::vector<View*>& items, std::vector<RECT>& rows);
void PaintMenuPopup(HDC dc, const View& menu, const RECT& area, const std::vector<View*>& items,
                    const std::vector<RECT>& rows, int hot);

}  // namespace skinengine
