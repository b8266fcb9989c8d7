// The engine's lifetime, objects, packages, surfaces, plug-in modules and the
// numbered call Tesk0Inter.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <map>
#include <string>

#include "platform/atomic_file.h"
#include "platform/path.h"
#include "skinengine/objects.h"

namespace skinengine {

// Interlocked counting keeps counts right across threads; a null object is ignored by both
// functions.
void Retain(Object* object) {
    if (object) InterlockedIncrement(&object->references);
}

void Release(Object* object) {
    // The object is deleted when its last reference goes, so every object counted here must come
    // from new.
    if (object && InterlockedDecrement(&object->references) == 0) delete object;
}

Surface::~Surface() {
    if (root) {
        // Windows are destroyed and the surface link cleared before the reference is dropped,
        // because the root may outlive the surface if others still hold it.
        DestroyWindows(root);
        AttachToSurface(root, nullptr);
        Release(root);
    }
    // This is the tooltip window made in CreateSurfaceW.
    if (tooltips) DestroyWindow(tooltips);
}

Package::~Package() {
    // A string package has no root; Release ignores the null.
    Release(root);
}

namespace {

struct EngineState {
    TeskPluginManager* pluginManager = nullptr;
    int started = 0;                    // how many of the four start steps ran
    std::map<HWND, Surface*> surfaces;  // each holds one reference
    std::wstring lastError;
    // Only slots 1 and 2 can be reached through Tesk0GetGValue and Tesk0SetGValue; DetachSurface
    // clears any of them that point into a departing surface.
    TeskHandle values[3] = {};
};

EngineState& State() {
    // Built on first use and shared by every entry point below.
    static EngineState state;
    return state;
}

template <typename T>
T* As(TeskHandle handle, int type) {
    auto* object = static_cast<Object*>(handle);
    // A checked downcast by type tag: null handles and other types give null, so Tesk0Inter can
    // try each type in turn.
    return object && object->type == type ? static_cast<T*>(object) : nullptr;
}

void Report(const std::wstring& error) {
    // The message is kept for LastError and also sent to the debugger output.
    State().lastError = error;
    OutputDebugStringW((L"Skin engine: " + error + L"\n").c_str());
}

// The name of the document's root element, skipping the declaration, comments
// and a byte-order mark.
std::string RootElementName(const std::string& bytes) {
    // After any mark, each '<' is looked at in turn; "<?...?>" and "<!--...-->" are skipped, and
    // the first other tag gives its name. Example: "<?xml?><!--x--><strings>" gives "strings".
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size()) {
        at = bytes.find('<', at);
        if (at == std::string::npos) return {};
        if (bytes.compare(at, 2, "<?") == 0) {
            at = bytes.find("?>", at);
        } else if (bytes.compare(at, 4, "<!--") == 0) {
            at = bytes.find("-->", at);
        } else {
            size_t end = at + 1;
            while (end < bytes.size() && (isalnum(static_cast<unsigned char>(bytes[end])) || bytes[end] == '_')) ++end;
            return bytes.substr(at + 1, end - at - 1);
        }
        // An unterminated declaration or comment ends the search with an empty name.
        if (at == std::string::npos) return {};
    }
    return {};
}

Package* LoadPackage(EngineObject* engine, const wchar_t* file) {
    // A null or empty name fails without reporting an error.
    if (!file || !*file) return nullptr;
    std::wstring path = file;
    // A drive letter or a leading double backslash counts as absolute; other paths are joined to
    // the engine folder pushed most recently.
    const bool absolute = path.size() > 1 && (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\'));
    if (!absolute && engine && !engine->folders.empty()) path = platform::JoinPath(engine->folders.back(), path);
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        // Errors take the form "path(0): message".
        Report(path + L"(0): cannot be read");
        return nullptr;
    }
    auto* package = new Package();
    std::wstring error;
    // The root element alone chooses string package or layout; a failed string read falls through
    // to the report below.
    if (RootElementName(bytes) == "strings") {
        package->strings = config::ReadStringPackage(path, &error);
        if (package->strings) return package;
    } else if (auto layout = ParseLayout(bytes, path, &error)) {
        package->root = BuildViews(layout->root);
        // Pictures resolve against the package's own folder.
        LoadPictureFiles(package->root, platform::FolderOf(path));
        package->root->fillsParent = true;
        package->root->designParent = {layout->root.width, layout->root.height};
        return package;
    }
    Report(error);
    // On failure the half-built package is released and nothing is returned.
    Release(package);
    return nullptr;
}

double ScaleOfView(const View* view) {
    // Views not on a surface use scale 1.
    return view->surface ? view->surface->scale : 1.0;
}

RECT Unscaled(const RECT& rect, double scale) {
    // Device pixels are divided into design units and truncated. Example: right 150 at scale 1.5
    // gives 100.
    return {static_cast<LONG>(rect.left / scale), static_cast<LONG>(rect.top / scale),
            static_cast<LONG>(rect.right / scale), static_cast<LONG>(rect.bottom / scale)};
}

void Relayout(View* view) {
    // A surface's root is placed against its host; other views only lay out their children.
    if (view->surface && view->surface->root == view) {
        PlaceRoot(view->surface);
    } else {
        LayoutChildren(view);
    }
}

void SetPlacement(View* view, const RECT& rect) {
    const double scale = ScaleOfView(view);
    view->design = Unscaled(rect, scale);
    // A placement given this way replaces fill-parent and anchor rules, so the view keeps the
    // given rectangle.
    view->fillsParent = false;
    view->anchors = Anchors{};
    if (view->parent && view->parent->window) {
        RECT client{};
        GetClientRect(view->parent->window, &client);
        // The parent's client size in design units becomes the reference for later scaling.
        // Example: a width of 300 at scale 1.5 gives 200.
        view->designParent = {static_cast<LONG>(client.right / scale), static_cast<LONG>(client.bottom / scale)};
        LayoutChildren(view->parent);
    }
}

void Attach(View* container, View* view) {
    // A null view or one already in a container is ignored, so a view has at most one parent.
    if (!view || view->parent) return;
    // The container holds its own reference on each child.
    Retain(view);
    container->children.push_back(view);
    view->parent = container;
    AttachToSurface(view, container->surface);
    // Without a container window, no child windows are made here.
    if (container->window) {
        CreateWindows(view, container->window);
        LayoutChildren(container);
    }
}

void Detach(View* container, View* view) {
    for (auto it = container->children.begin(); it != container->children.end(); ++it) {
        if (*it != view) continue;
        // Teardown runs in the reverse order of Attach; the reference is dropped last because
        // Release may delete the view. A view not found changes nothing.
        DestroyWindows(view);
        AttachToSurface(view, nullptr);
        view->parent = nullptr;
        container->children.erase(it);
        Release(view);
        return;
    }
}

std::wstring TextOf(const View* view) {
    // Edit and combo text lives in the window, so it is read from there; other kinds keep it in
    // the view.
    if (view->window && (view->kind == Kind::Edit || view->kind == Kind::Combo)) {
        const int length = GetWindowTextLengthW(view->window);
        // Room is left for the terminator, and the string is cut to the count actually copied.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(view->window, text.data(), length + 1)));
        return text;
    }
    return view->text;
}

intptr_t CopyOut(const std::wstring& text, intptr_t capacity, intptr_t buffer) {
    // A zero capacity or buffer returns the needed length without the terminator, so callers can
    // size a buffer first.
    if (capacity == 0 || buffer == 0) return static_cast<intptr_t>(text.size());
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    // Example: "hello" with capacity 3 writes "he" and returns 2.
    const size_t count = std::min<size_t>(text.size(), static_cast<size_t>(capacity) - 1);
    text.copy(out, count);
    out[count] = L'\0';
    return static_cast<intptr_t>(count);
}

// An event raised as the window would raise it (tests, keyboard helpers): a
// click goes through the button's own window, so a disabled button ignores it.
intptr_t Raise(View* view, int event, intptr_t value) {
    const bool button = view->kind == Kind::Button || view->kind == Kind::Check || view->kind == Kind::Radio;
    if (event == tesk_event::kClick && button && view->window) {
        // BM_CLICK goes through the button's window, so a disabled button does nothing, yet 1 is
        // returned either way.
        SendMessageW(view->window, BM_CLICK, 0, 0);
        return 1;
    }
    if ((event == tesk_event::kMenuChosen || event == tesk_event::kMenuChosenByKey) && view->kind == Kind::MenuItem) {
        // A menu item passes itself as the value; the result is Fire's plus one, as below.
        return Fire(view, event, reinterpret_cast<intptr_t>(view)) + 1;
    }
    return Fire(view, event, value) + 1;
}

intptr_t ViewCall(View* view, int interfaceId, int method, intptr_t a, intptr_t b) {
    HWND window = view->window;
    // The key puts the interface in the high bits and the method in the low 8 bits. Example:
    // interface 3, method 5 gives 0x305; methods must stay below 256 to remain distinct.
    switch (interfaceId << 8 | method) {
        case 1 << 8 | 3:   // geometry: get rectangle
        case 18 << 8 | 1:  // placement: get rectangle
            if (!b) return 0;
            *reinterpret_cast<RECT*>(b) = view->placed;
            return 1;
        case 1 << 8 | 5: {  // geometry: set size
            if (!b) return 0;
            const SIZE size = *reinterpret_cast<const SIZE*>(b);
            // A surface's root with a window is resized in place, keeping its position; any other
            // view keeps its left and top and goes through SetPlacement in design units.
            if (view->surface && view->surface->root == view && window) {
                view->placed = {0, 0, size.cx, size.cy};
                SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
                LayoutChildren(view);
            } else {
                RECT rect = view->placed;
                rect.right = rect.left + size.cx;
                rect.bottom = rect.top + size.cy;
                SetPlacement(view, rect);
            }
            return 1;
        }
        case 3 << 8 | 2:
            Relayout(view);
            return 1;
        case 3 << 8 | 5: {  // bounds in the window's client coordinates
            // The window's screen rectangle is mapped, as two points, into the host's client
            // coordinates.
            if (!b || !window || !view->surface) return 0;
            RECT rect{};
            GetWindowRect(window, &rect);
            MapWindowPoints(nullptr, view->surface->host, reinterpret_cast<POINT*>(&rect), 2);
            *reinterpret_cast<RECT*>(b) = rect;
            return 1;
        }
        case 3 << 8 | 8:
            // Only a == 1 means true; any other value hides the view, and the same holds for
            // enabling below.
            SetVisible(view, a == 1);
            return 1;
        case 3 << 8 | 9:
            return view->visible ? 1 : 0;
        case 3 << 8 | 10:
            SetEnabled(view, a == 1);
            return 1;
        case 3 << 8 | 11:
            return view->enabled ? 1 : 0;
        case 3 << 8 | 18:
            // The callback and its context are stored as a pair; the getter returns the callback
            // and writes the context through b when given.
            view->callback = reinterpret_cast<TeskCallback>(a);
            view->context = reinterpret_cast<void*>(b);
            return 1;
        case 3 << 8 | 19:
            if (b) *reinterpret_cast<void**>(b) = view->context;
            return reinterpret_cast<intptr_t>(view->callback);
        case 3 << 8 | 33: {
            if (!b) return 0;
            const double scale = ScaleOfView(view);
            *reinterpret_cast<SIZE*>(b) = {static_cast<LONG>((view->design.right - view->design.left) * scale),
                                           static_cast<LONG>((view->design.bottom - view->design.top) * scale)};
            return 1;
        }
        case 3 << 8 | 62:
            // 8 selects the diagonal sizing cursor, 0 clears the cursor, and any other value
            // selects the hand.
            view->cursor = a == 8 ? IDC_SIZENWSE : a == 0 ? nullptr : IDC_HAND;
            return 1;
        case 3 << 8 | 79:
            // A null string clears the tooltip text to empty.
            SetTooltip(view, b ? reinterpret_cast<const wchar_t*>(b) : L"");
            return 1;
        case 3 << 8 | 90:
            return reinterpret_cast<intptr_t>(window);
        case 3 << 8 | 91:
            return Raise(view, static_cast<int>(a), b);
        case 4 << 8 | 12:
        case 43 << 8 | 16:
            // A null name finds nothing; a == 1 is passed to FindView as true.
            return b ? reinterpret_cast<intptr_t>(FindView(view, reinterpret_cast<const wchar_t*>(b), a == 1)) : 0;
        case 4 << 8 | 20:
            Attach(view, reinterpret_cast<View*>(b));
            return 1;
        case 4 << 8 | 21:
            Detach(view, reinterpret_cast<View*>(b));
            return 1;
        case 18 << 8 | 2:
            if (!b) return 0;
            SetPlacement(view, *reinterpret_cast<const RECT*>(b));
            return 1;
        case 19 << 8 | 1:
        case 20 << 8 | 1:
            // Both interfaces share the checked state; any non-zero a sets it.
            return view->checked ? 1 : 0;
        case 19 << 8 | 2:
        case 20 << 8 | 2:
            SetChecked(view, a != 0);
            return 1;
        case 21 << 8 | 26:
            return CopyOut(TextOf(view), a, b);
        case 21 << 8 | 27:
            SetText(view, b ? reinterpret_cast<const wchar_t*>(b) : L"");
            return 1;
        case 22 << 8 | 1:
            for (View* child : view->children) {
                if (child->kind == Kind::Radio && child->checked) {
                    // The first checked radio child's name is copied into a 260-character buffer;
                    // with no buffer nothing is copied, yet 1 is still returned.
                    CopyOut(child->name, b ? 260 : 0, b);
                    return 1;
                }
            }
            return 0;
        case 23 << 8 | 2:
            // The view's window is itself the scroll bar, hence SB_CTL.
            return window ? GetScrollPos(window, SB_CTL) : 0;
        case 23 << 8 | 4:
            return window && b ? SetScrollInfo(window, SB_CTL, reinterpret_cast<SCROLLINFO*>(b), a != 0) : 0;
        case 23 << 8 | 6:
            return window ? SetScrollRange(window, SB_CTL, static_cast<int>(a), static_cast<int>(b), TRUE) : 0;
        case 27 << 8 | 4:
            // With no window, list calls return -1, which is the value of LB_ERR.
            return window ? SendMessageW(window, LB_DELETESTRING, static_cast<WPARAM>(a), 0) : -1;
        case 27 << 8 | 6:
            if (window) SendMessageW(window, LB_RESETCONTENT, 0, 0);
            return 1;
        case 27 << 8 | 8:
            return window ? SendMessageW(window, LB_GETCURSEL, 0, 0) : -1;
        case 27 << 8 | 9:
            return window ? SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(a), 0) : -1;
        case 27 << 8 | 19:
            return window ? SendMessageW(window, LB_GETCOUNT, 0, 0) : 0;
        case 27 << 8 | 50:
            return window && b ? SendMessageW(window, LB_ADDSTRING, 0, b) : -1;
        case 27 << 8 | 54: {
            if (!window) return -1;
            const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, static_cast<WPARAM>(a), 0);
            // With no buffer the length is returned so the caller can allocate it; the buffer must
            // hold that length plus a terminator.
            if (length == LB_ERR || !b) return length;
            return SendMessageW(window, LB_GETTEXT, static_cast<WPARAM>(a), b);
        }
        case 29 << 8 | 6:
            if (window) SendMessageW(window, CB_RESETCONTENT, 0, 0);
            return 1;
        case 29 << 8 | 8:
            return window ? SendMessageW(window, CB_GETCURSEL, 0, 0) : -1;
        case 29 << 8 | 9:
            return window ? SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(a), 0) : -1;
        case 29 << 8 | 50:
            return window && b ? SendMessageW(window, CB_ADDSTRING, 0, b) : -1;
        case 40 << 8 | 1:
            // PBM_SETPOS returns the previous position; plus one keeps 0 for a missing window.
            return window ? SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(a), 0) + 1 : 0;
        case 40 << 8 | 2:
            return window ? SendMessageW(window, PBM_GETPOS, 0, 0) : 0;
        case 39 << 8 | 1:
            StartAnimation(view, static_cast<int>(a));
            return 1;
        case 39 << 8 | 2:
            StopAnimation(view);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

}  // namespace skinengine

using namespace skinengine;

int Tesk0InitCore(TeskPluginManager* pluginManager) {
    State().pluginManager = pluginManager;
    // started records how far the four start steps have run; the plugin manager is kept for module
    // registration.
    State().started = 1;
    return 1;
}

int Tesk0InitEngine() {
    // Window classes and common controls must be ready before any surface creates windows.
    RegisterWindowClasses();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    State().started = 2;
    return 1;
}

int Tesk0InitImage() {
    State().started = 3;
    return 1;
}

int Tesk0InitInter() {
    State().started = 4;
    return 1;
}

int Tesk0UninitInter() {
    return 1;
}

int Tesk0UninitImage() {
    return 1;
}

int Tesk0UninitEngine() {
    // Any surface left is detached with its windows.
    auto& surfaces = State().surfaces;
    while (!surfaces.empty()) CSurfaceManage::GetSurfaceManage()->DetachSurface(surfaces.begin()->first);
    return 1;
}

int Tesk0UninitCore() {
    State().pluginManager = nullptr;
    // The state returns to not started.
    State().started = 0;
    return 1;
}

TeskHandle Tesk0LoadModuleDllW(const wchar_t* path) {
    if (!path) return nullptr;
    HMODULE module = LoadLibraryW(path);
    if (!module) return nullptr;
    auto registerModule = reinterpret_cast<TeskRegisterModuleProc>(
        reinterpret_cast<void*>(GetProcAddress(module, "TeskRegisterModule")));
    // A module must export TeskRegisterModule and report success with the plugin manager;
    // otherwise it is unloaded at once.
    if (!registerModule || registerModule(State().pluginManager) == 0) {
        FreeLibrary(module);
        return nullptr;
    }
    // The returned handle is the HMODULE, which Tesk0FreeModuleDll unloads.
    return module;
}

void Tesk0FreeModuleDll(TeskHandle module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void Tesk0ConfigEngine(int, int) {}

TeskHandle Tesk0CreateObj(int kind) {
    // Only the engine kind can be created; any other kind gives null.
    return kind == tesk_type::kEngine ? new EngineObject() : nullptr;
}

void Tesk0Retain(TeskHandle object) {
    Retain(static_cast<Object*>(object));
}

void Tesk0Release(TeskHandle object) {
    Release(static_cast<Object*>(object));
}

TeskHandle Tesk0CopyObject(TeskHandle object) {
    // Objects handed out are shared, not copied: a copy is another reference.
    Retain(static_cast<Object*>(object));
    return object;
}

int Tesk0GetType(TeskHandle object) {
    // A null handle reports type 0.
    return object ? static_cast<Object*>(object)->type : 0;
}

TeskHandle Tesk0GetGValue(int which) {
    // Any slot other than 1 or 2 gives null, and writes to such a slot are ignored.
    return which == 1 || which == 2 ? State().values[which] : nullptr;
}

void Tesk0SetGValue(int which, TeskHandle value) {
    if (which == 1 || which == 2) State().values[which] = value;
}

intptr_t Tesk0Inter(TeskHandle object, int interfaceId, int method, intptr_t a, intptr_t b) {
    if (!object) return 0;
    // The handle's type tag picks the handler; unknown types and calls return 0.
    if (auto* view = As<View>(object, tesk_type::kView)) return ViewCall(view, interfaceId, method, a, b);
    if (auto* surface = As<Surface>(object, tesk_type::kSurface)) {
        // The root is returned without Retain, unlike the package call below, which adds a
        // reference the caller must release.
        if (interfaceId == 2 && method == 2) return reinterpret_cast<intptr_t>(surface->root);
        return 0;
    }
    if (auto* package = As<Package>(object, tesk_type::kPackage)) {
        if (interfaceId == 6 && method == 2) {
            if (!package->strings) return 0;
            auto found = package->strings->find(static_cast<int>(a));
            // The pointer is into the package's own string map and stays valid only while the
            // package lives.
            return found == package->strings->end() ? 0 : reinterpret_cast<intptr_t>(found->second.c_str());
        }
        if (interfaceId == 6 && method == 16 && package->root) {
            Retain(package->root);
            return reinterpret_cast<intptr_t>(package->root);
        }
        return 0;
    }
    // The engine keeps a stack of folders: method 7 pushes one, method 3 pops one, and method 10
    // loads a package relative to the top folder.
    if (auto* engine = As<EngineObject>(object, tesk_type::kEngine); engine && interfaceId == 26) {
        switch (method) {
            case 3:
                if (engine->folders.empty()) return 0;
                engine->folders.pop_back();
                return 1;
            case 7:
                engine->folders.emplace_back(b ? reinterpret_cast<const wchar_t*>(b) : L"");
                return 1;
            case 10:
                // The package comes back as LoadPackage made it; null means failure, with the
                // reason in LastError.
                return reinterpret_cast<intptr_t>(LoadPackage(engine, reinterpret_cast<const wchar_t*>(b)));
            default:
                return 0;
        }
    }
    return 0;
}

int Tesk0EventKind(const TeskEventMsg* event) {
    if (!event || !State().surfaces.count(event->window)) return 0;
    // Only DPI and setting changes on windows that host a surface are claimed.
    return event->message == WM_DPICHANGED || event->message == WM_SETTINGCHANGE ? 1 : 0;
}

LRESULT Tesk0DispatchEvent(const TeskEventMsg* event) {
    auto found = State().surfaces.find(event->window);
    if (found == State().surfaces.end()) return 0;
    Surface* surface = found->second;
    if (event->message == WM_DPICHANGED) {
        // The new DPI is in the high word of wParam, and 96 is 100 percent. Example: 144 gives
        // scale 1.5.
        surface->scale = HIWORD(event->wParam) / 96.0;
        const RECT* suggested = reinterpret_cast<const RECT*>(event->lParam);
        // The suggested rectangle in lParam becomes the window's new bounds.
        SetWindowPos(event->window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (surface->root) RefreshFonts(surface->root);
    }
    // The root is re-placed for both claimed messages, including setting changes.
    PlaceRoot(surface);
    return 0;
}

void Tesk0EndUseEvent(const TeskEventMsg*) {}

CSurfaceManage* CSurfaceManage::GetSurfaceManage() {
    // A single manager built on first use.
    static CSurfaceManage manager;
    return &manager;
}

TeskHandle CSurfaceManage::CreateSurfaceW(HWND window, tagSurParamW* param) {
    // A null window or parameter, or a window that already hosts a surface, is refused.
    if (!window || !param || State().surfaces.count(window)) return nullptr;
    // A non-engine handle in param->engine passes null, so relative layout paths are not joined to
    // any folder.
    Package* package = LoadPackage(As<EngineObject>(param->engine, tesk_type::kEngine), param->layout);
    if (!package || !package->root) {
        // A string package loads but has no root, so it is reported as not a layout.
        if (package) Report(std::wstring(param->layout) + L"(0): not a layout");
        Release(package);
        return nullptr;
    }
    auto* surface = new Surface();
    surface->host = window;
    surface->scale = ScaleOf(window);
    surface->root = package->root;
    Retain(surface->root);
    // The surface holds its own reference on the root before the package's reference is dropped.
    Release(package);
    surface->tooltips = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The root is tied to the surface before windows are created, then placed.
    AttachToSurface(surface->root, surface);
    CreateWindows(surface->root, window);
    PlaceRoot(surface);
    State().surfaces[window] = surface;
    param->rootView = surface->root;
    // The map holds one reference, and this Retain is the reference handed to the caller.
    Retain(surface);
    return surface;
}

TeskHandle CSurfaceManage::GetEnvironment(HWND window) {
    auto found = State().surfaces.find(window);
    // The surface is returned without an added reference.
    return found == State().surfaces.end() ? nullptr : found->second;
}

void CSurfaceManage::DetachSurface(HWND window) {
    auto found = State().surfaces.find(window);
    if (found == State().surfaces.end()) return;
    Surface* surface = found->second;
    // The entry is erased first, so the uninit loop makes progress.
    State().surfaces.erase(found);
    for (TeskHandle& value : State().values) {
        // Global value slots whose view belongs to this surface are cleared, so they no longer
        // refer to it.
        if (value && static_cast<View*>(value)->surface == surface) value = nullptr;
    }
    // Only the map's reference is dropped; the destructor runs, tearing down the windows, once the
    // last reference goes.
    Release(surface);
}

const wchar_t* CSurfaceManage::LastError() {
    // The pointer stays valid until the next reported error.
    return State().lastError.c_str();
}
