#pragma once
// The skin engine's call interface. Every window of the program is built from
// a layout (".aui", layout_format.h) by this engine and driven through these
// calls; the program reaches them only through the typed adapter in ui/skin/.
//
// Objects (engine, packages, views, surfaces) are opaque handles counted with
// Tesk0Retain/Tesk0Release. Views belong to their surface or package and live
// as long as it does. Calls that build or destroy windows run on the thread
// that owns the windows; other threads may set texts, states and progress,
// which only sends messages to the windows.
#include <windows.h>

#include <cstdint>

#include "skinengine/tesk_plugin.h"

using TeskHandle = void*;

// Event codes delivered to a control's callback.
namespace tesk_event {
inline constexpr int kClick = 1000;               // button or check button clicked
inline constexpr int kPointerOnto = 0x40000007;   // pointer moved onto the control
inline constexpr int kPointerPress = 0x40000002;  // left button pressed on the control
inline constexpr int kPointerMove = 0x40000001;   // pointer moved over the control
inline constexpr int kMenuChosen = 0x4000;        // menu item chosen (a = item)
inline constexpr int kMenuChosenByKey = 0x4001;   // menu item chosen with the keyboard
inline constexpr int kGeometryChanged = 17;       // the control's rectangle changed
inline constexpr int kClose = 16;                 // close requested
inline constexpr int kSelectionChanged = 2;       // list, combo or radio group selection changed
inline constexpr int kTextChanged = 3;            // edit text changed
inline constexpr int kNotify = 4;                 // WM_NOTIFY of a list or tree view (a = NMHDR*)
inline constexpr int kScrolled = 5;               // scroll bar moved (a = SB_ code, b = position)
}  // namespace tesk_event

// Window properties that let a program outside tell the views apart (tests
// drive the real windows with them): every named view's window holds its
// layout name as a global atom (GlobalGetAtomNameW), and an owner-drawn check
// button, whose window keeps no check state, holds 1 while it is checked.
namespace tesk_property {
inline constexpr wchar_t kLayoutName[] = L"TeskLayoutName";
inline constexpr wchar_t kChecked[] = L"TeskChecked";
}  // namespace tesk_property

// A control's callback: the control, the event code, two values of the event,
// and the context given when it was attached. Returns non-zero when handled.
using TeskCallback = int(__cdecl*)(TeskHandle control, int event, intptr_t a, intptr_t b, void* context);

// Object types (Tesk0GetType).
namespace tesk_type {
inline constexpr int kEngine = 120;
inline constexpr int kView = 101;
inline constexpr int kPackage = 102;
inline constexpr int kSurface = 103;
inline constexpr int kBitmap = 106;
}  // namespace tesk_type

// Start and stop, in this order; each returns non-zero on success.
// The plug-in manager (may be null) is what Tesk0LoadModuleDllW hands to each
// plug-in until Tesk0UninitCore.
int Tesk0InitCore(TeskPluginManager* pluginManager);
int Tesk0InitEngine();
int Tesk0InitImage();
int Tesk0InitInter();
int Tesk0UninitInter();
int Tesk0UninitImage();
int Tesk0UninitEngine();
int Tesk0UninitCore();
// Loads a plug-in module and calls its export "TeskRegisterModule" with the
// plug-in manager given to Tesk0InitCore; null, with the module unloaded again,
// when it cannot be loaded, lacks the export or its registration returns 0.
TeskHandle Tesk0LoadModuleDllW(const wchar_t* path);
void Tesk0FreeModuleDll(TeskHandle module);
void Tesk0ConfigEngine(int option, int value);
// Kind 120 creates an engine object.
TeskHandle Tesk0CreateObj(int kind);
void Tesk0Retain(TeskHandle object);
void Tesk0Release(TeskHandle object);
TeskHandle Tesk0CopyObject(TeskHandle object);
int Tesk0GetType(TeskHandle object);
// Global values: 1 the control holding the pressed mouse button, 2 the control
// given the keyboard focus.
TeskHandle Tesk0GetGValue(int which);
void Tesk0SetGValue(int which, TeskHandle value);

// The numbered call: interface, method and two arguments; 0 means failure
// (see README.md for the table).
intptr_t Tesk0Inter(TeskHandle object, int interfaceId, int method, intptr_t a, intptr_t b);

// Messages of a skinned top-level window that the program did not handle.
struct TeskEventMsg {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
int Tesk0EventKind(const TeskEventMsg* event);  // non-zero: the engine takes it
LRESULT Tesk0DispatchEvent(const TeskEventMsg* event);
void Tesk0EndUseEvent(const TeskEventMsg* event);

// Binding a layout to a window.
struct tagSurParamW {
    DWORD size;             // sizeof(tagSurParamW)
    TeskHandle engine;      // the engine object
    RECT rect;              // the window's rectangle
    const wchar_t* layout;  // layout file, relative to the entered layout folder
    int flag;               // 1
    TeskHandle rootView;    // out: the layout's root view
};

class CSurfaceManage {
public:
    static CSurfaceManage* GetSurfaceManage();
    // Builds the layout's views as child windows of `window`; returns a new
    // reference to the surface (the window keeps its own until DetachSurface),
    // or null when the layout cannot be loaded.
    TeskHandle CreateSurfaceW(HWND window, tagSurParamW* param);
    // The surface (environment) of a window; no new reference.
    TeskHandle GetEnvironment(HWND window);
    // Destroys the window's views; called on WM_DESTROY.
    void DetachSurface(HWND window);
    // The last load error (file and line), for diagnostics and tests.
    const wchar_t* LastError();
};
