// Views as real Win32 child windows: building them from a layout, placing
// them by their anchors, and turning the windows' notifications into events.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/path.h"
#include "skinengine/canvas.h"
#include "skinengine/objects.h"

namespace skinengine {
namespace {

// Window class of every view kind without a system class of its own (panels, layers, pictures,
// radio groups and the rest): RegisterWindowClasses ties it to PanelProc, and KindOfWindow falls
// back to it.
constexpr wchar_t kPanelClass[] = L"TeskPanel";
// Property that holds the View pointer on each window. CreateWindows sets it, ViewOfWindow reads
// it, and both window procedures remove it on WM_NCDESTROY, so that later lookups find nothing.
constexpr wchar_t kViewProperty[] = L"TeskView";
// SetWindowSubclass in CreateWindows and RemoveWindowSubclass in ControlSubclass must use this
// same id with the same procedure, or the subclass is not removed.
constexpr UINT_PTR kSubclassId = 0x7E5C;
// Timer id on a view's window: StartAnimation sets it, StopAnimation kills it, and PanelProc's
// WM_TIMER counts only this id. Controls handled by ControlSubclass pass every timer on unchanged.
constexpr UINT_PTR kAnimationTimer = 1;
// Added to a combo's window height in LayoutChildren, because a drop-down combo's window height
// also covers its open list. The stored placed rectangle leaves it out.
constexpr int kComboDropHeight = 240;

// A nonzero string id wins over the literal. Zero means the literal is used as it stands.
std::wstring ResolveText(const std::wstring& literal, int stringId) {
    return stringId ? config::LoadPackageString(stringId) : literal;
}

// CreateWindows returns at once for these kinds, so neither they nor their children get windows.
bool IsMenuPart(const View& view) {
    return view.kind == Kind::MenuItem || view.kind == Kind::Separator;
}

// Panel-like views get WS_EX_CONTROLPARENT and no subclass, and only they may load picture files.
bool IsPanelLike(const View& view) {
    return view.kind == Kind::Panel || view.kind == Kind::Layer || view.kind == Kind::Picture ||
           view.kind == Kind::RadioGroup;
}

// Only the first Radio among the parent's children, in their order, answers true. With children
// Text, Radio A, Radio B, only A does, and CreateWindows gives it WS_GROUP.
bool IsFirstRadio(const View& view) {
    if (view.kind != Kind::Radio || !view.parent) return false;
    for (const View* sibling : view.parent->children) {
        if (sibling->kind == Kind::Radio) return sibling == &view;
    }
    return false;
}

// Rounds to the nearest pixel, with halves going away from zero: at scale 1.5 a design value of 7
// gives 10.5, which becomes 11.
int Scale(double scale, LONG value) {
    return static_cast<int>(std::lround(value * scale));
}

// One axis of a control's place: where it starts and ends in a parent of
// `parentSize`, following the anchors of that axis.
struct Span {
    // Both values are pixels in the parent's client coordinates. end is exclusive, as in a RECT.
    LONG start;
    LONG end;
};
// The cases are tried in this order, so two anchors beat centring. Take parent 500, start 10, size
// 100, farMargin 40. Both anchors give {10,460}, stretching while keeping both margins. Centred
// gives {200,300}. Far anchor only gives {360,460}. Otherwise the result is {10,110}. The max
// keeps end from falling before start when the parent shrinks below start plus the margin.
Span PlaceOnAxis(bool nearAnchor, bool farAnchor, bool centred, int start, int size, int farMargin, LONG parentSize) {
    if (nearAnchor && farAnchor) return {start, std::max<LONG>(start, parentSize - farMargin)};
    if (centred) return {(parentSize - size) / 2, (parentSize - size) / 2 + size};
    if (farAnchor) return {parentSize - farMargin - size, parentSize - farMargin};
    return {start, start + size};
}

// design is in design units, measured against designParent. The far margin is the design parent's
// size minus design.right, and every design value is scaled, while the parent size is already in
// pixels. Example: left 20, right 120, designParent.cx 300, scale 1.5 gives start 30, size 150 and
// farMargin 270.
RECT Place(const View& view, SIZE parent, double scale) {
    if (view.fillsParent) return {0, 0, parent.cx, parent.cy};
    const Span x = PlaceOnAxis(view.anchors.left, view.anchors.right, view.anchors.centerX,
                               Scale(scale, view.design.left), Scale(scale, view.design.right - view.design.left),
                               Scale(scale, view.designParent.cx - view.design.right), parent.cx);
    const Span y = PlaceOnAxis(view.anchors.top, view.anchors.bottom, view.anchors.centerY,
                               Scale(scale, view.design.top), Scale(scale, view.design.bottom - view.design.top),
                               Scale(scale, view.designParent.cy - view.design.bottom), parent.cy);
    return {x.start, y.start, x.end, y.end};
}

// No erase is asked for. Panels answer WM_ERASEBKGND themselves and paint their whole client area.
void Invalidate(const View& view) {
    if (view.window) InvalidateRect(view.window, nullptr, FALSE);
}

// The properties of tesk.h that tell the view's window apart from outside.
void MarkWindow(const View& view) {
    // A view with an empty name gets no property. If GlobalAddAtomW fails and returns 0, the
    // property is not set either.
    if (!view.name.empty()) {
        // Each call adds a reference to the global atom, and UnmarkWindow deletes one.
        // CreateWindows therefore calls this once, right after the window is made.
        const ATOM name = GlobalAddAtomW(view.name.c_str());
        if (name)
            SetPropW(view.window, tesk_property::kLayoutName, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(name)));
    }
}

// RemovePropW hands back the stored atom. Zero means the window had no name, and then nothing is
// deleted.
void UnmarkWindow(HWND window) {
    if (const auto name =
            static_cast<ATOM>(reinterpret_cast<UINT_PTR>(RemovePropW(window, tesk_property::kLayoutName))))
        GlobalDeleteAtom(name);
    RemovePropW(window, tesk_property::kChecked);
}

// Only owner-drawn views carry the checked property. Native check boxes keep their state in the
// control through BM_SETCHECK.
void NoteChecked(const View& view) {
    if (view.window && IsOwnerDrawn(view))
        SetPropW(view.window, tesk_property::kChecked, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(view.checked)));
}

// TME_LEAVE asks for a single WM_MOUSELEAVE, and the request ends once it is sent. That is why
// each new entry asks again.
void TrackLeave(HWND window) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
}

// Pointer movement over a view: "onto" once per entry, "move" each time.
void OnPointerMove(View* view, HWND window) {
    // hot is the entry latch. It is set here and cleared by OnPointerLeave and DestroyWindows,
    // which keeps the leave tracking and the onto event to one per entry.
    if (!view->hot) {
        view->hot = true;
        TrackLeave(window);
        if (IsOwnerDrawn(*view)) Invalidate(*view);
        Fire(view, tesk_event::kPointerOnto);
    }
    // The position comes from GetCursorPos, so it is in screen coordinates, not the client
    // coordinates the mouse message carries.
    POINT at{};
    GetCursorPos(&at);
    Fire(view, tesk_event::kPointerMove, at.x, at.y);
}

// Leaving fires no event. It only drops the hot state and repaints drawn controls.
void OnPointerLeave(View* view) {
    view->hot = false;
    if (IsOwnerDrawn(*view)) Invalidate(*view);
}

// Declared ahead because SetFocusVisible below needs it.
void InvalidateFocusRing(const View& view);

// Focus rings show while the keyboard moves about and go at a press of the
// mouse, as the system's own focus marks do.
bool g_focusVisible = true;

// Nothing happens unless the state changes. On a change, the focused window is repainted if it
// belongs to a view, and so is the area of its parent panel around it, where a native control's
// ring is drawn.
void SetFocusVisible(bool visible) {
    if (g_focusVisible == visible) return;
    g_focusVisible = visible;
    if (View* focused = ViewOfWindow(GetFocus())) {
        Invalidate(*focused);
        InvalidateFocusRing(*focused);
    }
}

// Tab and the four arrows count. Other keys leave the focus marks as they are.
bool IsNavigationKey(WPARAM key) {
    return key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// A press: the engine records the pressed control; a handled press (a drag
// or a resize grip) keeps the control from taking the mouse itself.
bool OnPointerPress(View* view) {
    // Rings are hidden before the press event fires, so a handler that repaints already sees them
    // gone.
    SetFocusVisible(false);
    // Slot 1 receives the pressed view. WM_LBUTTONUP in both procedures sets it back to null.
    Tesk0SetGValue(1, view);
    POINT at{};
    GetCursorPos(&at);
    // A nonzero callback result means handled. ControlSubclass then swallows the WM_LBUTTONDOWN,
    // while PanelProc ignores the result.
    return Fire(view, tesk_event::kPointerPress, at.x, at.y) != 0;
}

// A nonzero cursor is passed to LoadCursorW with a null instance, as a system cursor id. False
// lets default handling set the class cursor.
bool OnSetCursor(const View* view) {
    if (!view->cursor) return false;
    SetCursor(LoadCursorW(nullptr, view->cursor));
    return true;
}

// Tab stops on the chosen radio button of each group (the first when none
// is chosen), as in the system's dialogs: Tab enters the group there and the
// arrow keys move within it.
void UpdateRadioTabStops(const View& parent) {
    // The first radio is taken, then replaced by the first checked one, where the loop stops.
    // Radios A, B (checked), C give B; with none checked the stop is A.
    const View* stop = nullptr;
    for (const View* child : parent.children) {
        if (child->kind != Kind::Radio) continue;
        if (!stop || child->checked) stop = child;
        if (child->checked) break;
    }
    // Only the chosen radio keeps WS_TABSTOP. Radios without windows are skipped, and a parent
    // with no radios is left unchanged.
    for (const View* child : parent.children) {
        if (child->kind != Kind::Radio || !child->window) continue;
        const LONG style = GetWindowLongW(child->window, GWL_STYLE);
        SetWindowLongW(child->window, GWL_STYLE, child == stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

// The siblings of one parent form the group. A radio without a parent is left as it is and is not
// even checked.
void SelectRadio(View* radio) {
    if (!radio->parent) return;
    for (View* sibling : radio->parent->children) {
        // Skips siblings already in the right state, so choosing the chosen radio again repaints
        // nothing.
        if (sibling->kind != Kind::Radio || sibling->checked == (sibling == radio)) continue;
        sibling->checked = sibling == radio;
        NoteChecked(*sibling);
        Invalidate(*sibling);
    }
    UpdateRadioTabStops(*radio->parent);
}

// Control notifications reach the parent panel's WM_COMMAND, with the code taken from HIWORD of
// wParam. Windows that belong to no view are ignored.
void OnCommand(HWND control, int code) {
    View* view = ViewOfWindow(control);
    if (!view) return;
    switch (view->kind) {
        case Kind::Button:
            if (code == BN_CLICKED) Fire(view, tesk_event::kClick);
            break;
        case Kind::Check:
            if (code != BN_CLICKED) break;
            // An owner-drawn button does not toggle itself, so the view flips its own flag.
            // BS_AUTOCHECKBOX has already toggled, so its state is read back.
            if (IsOwnerDrawn(*view)) {
                view->checked = !view->checked;
                NoteChecked(*view);
                Invalidate(*view);
            } else {
                view->checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
            }
            Fire(view, tesk_event::kClick);
            break;
        case Kind::Radio:
            if (code != BN_CLICKED) break;
            // Selection is settled before the click fires, so the callback already sees the new
            // state. The group event fires only when the parent is a RadioGroup.
            SelectRadio(view);
            Fire(view, tesk_event::kClick);
            if (view->parent && view->parent->kind == Kind::RadioGroup)
                Fire(view->parent, tesk_event::kSelectionChanged);
            break;
        case Kind::Menu:
            // A menu button opens its menu instead of firing a click event.
            if (code == BN_CLICKED) ShowMenu(view);
            break;
        case Kind::Combo:
            if (code == CBN_SELCHANGE) Fire(view, tesk_event::kSelectionChanged);
            break;
        case Kind::List:
            if (code == LBN_SELCHANGE) Fire(view, tesk_event::kSelectionChanged);
            // In a list, a single click changes the selection, and only a double click fires
            // kClick.
            if (code == LBN_DBLCLK) Fire(view, tesk_event::kClick);
            break;
        case Kind::Edit:
            if (code == EN_CHANGE) Fire(view, tesk_event::kTextChanged);
            break;
        default:
            break;
    }
}

// Colours static text and button controls. A read-only or disabled edit sends WM_CTLCOLORSTATIC
// and so gets white here. Any other control takes its parent view's background brush, with
// transparent text drawing.
LRESULT ColorControl(HDC dc, HWND control) {
    View* view = ViewOfWindow(control);
    if (!view) return 0;
    SetTextColor(dc, TextColorOf(*view));
    SetBkMode(dc, TRANSPARENT);
    if (view->kind == Kind::Edit) {
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return reinterpret_cast<LRESULT>(BackgroundBrushOf(*view->parent));
}

// Painted off-screen, then copied: on WM_PAINT and into the device context
// of WM_PRINTCLIENT.
void PaintBuffered(HWND window, HDC dc, const View& view) {
    // The whole client area is painted each time, whatever the update region, into the buffer,
    // which is then copied in one step.
    RECT client{};
    GetClientRect(window, &client);
    Offscreen buffer(dc, client);
    PaintPanel(buffer.dc(), view, client);
    buffer.CopyTo(dc);
}

// The view comes from the window property. Messages that arrive before CreateWindows sets it, such
// as those sent during CreateWindowExW, go straight to DefWindowProcW.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    View* view = ViewOfWindow(window);
    if (!view) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        // Reports the background as erased; the buffered paint covers the whole client area.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            PaintBuffered(window, dc, *view);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintBuffered(window, reinterpret_cast<HDC>(wParam), *view);
            return 0;
        case WM_COMMAND:
            // lParam is zero for menu and accelerator commands, so only control notifications
            // reach OnCommand.
            if (lParam) OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The callback's result is returned as the notification's result. Sources that are not
            // views fall through to the default.
            if (View* source = ViewOfWindow(header->hwndFrom)) return Fire(source, tesk_event::kNotify, lParam);
            break;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (View* source = ViewOfWindow(reinterpret_cast<HWND>(lParam))) {
                // The scroll code and position from wParam are passed as the event's two values.
                Fire(source, tesk_event::kScrolled, LOWORD(wParam), HIWORD(wParam));
                return 0;
            }
            break;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (View* source = ViewOfWindow(item->hwndItem)) {
                // TRUE tells the control that its item has been drawn.
                PaintOwnerDrawn(*item, *source);
                return TRUE;
            }
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return ColorControl(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_MOUSEMOVE:
            OnPointerMove(view, window);
            return 0;
        case WM_MOUSELEAVE:
            OnPointerLeave(view);
            return 0;
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so a fast second press arrives as a double click and is
        // treated as one more press.
        case WM_LBUTTONDBLCLK:
            OnPointerPress(view);
            return 0;
        case WM_LBUTTONUP:
            Tesk0SetGValue(1, nullptr);
            return 0;
        case WM_SETCURSOR:
            // Only when the cursor is over the panel itself. Child controls set their own cursor
            // in ControlSubclass.
            if (reinterpret_cast<HWND>(wParam) == window && OnSetCursor(view)) return TRUE;
            break;
        case WM_TIMER:
            if (wParam == kAnimationTimer) {
                // Each tick adds one to the step, counting from the 0 set by StartAnimation, and
                // repaints.
                ++view->animationStep;
                Invalidate(*view);
                return 0;
            }
            break;
        case WM_NCDESTROY:
            // WM_NCDESTROY is a window's last message. The view forgets the window only if it
            // still points here.
            RemovePropW(window, kViewProperty);
            UnmarkWindow(window);
            if (view->window == window) view->window = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A native control's focus ring is drawn by its panel around it.
void InvalidateFocusRing(const View& view) {
    // Owner-drawn controls draw their own focus. For native ones, the part of the parent panel
    // around the placed rectangle is repainted.
    if (IsOwnerDrawn(view) || !view.parent || !view.parent->window) return;
    RECT ring = view.placed;
    // The margin is 4 scaled pixels: at scale 1.25, lround(5.0) gives 5; without a surface it is
    // 4.
    const int margin = static_cast<int>(std::lround(4 * (view.surface ? view.surface->scale : 1.0)));
    InflateRect(&ring, margin, margin);
    InvalidateRect(view.parent->window, &ring, FALSE);
}

// Cards: the tiles and left-bar items, between which the arrow keys move.
bool IsCard(const View& view) {
    // Cards are check views whose look is "tile" or "nav".
    return view.kind == Kind::Check && (view.look == L"tile" || view.look == L"nav");
}

// Moves the focus to the nearest card of the same group (same panel and
// look) in the direction of the arrow key; false when there is none.
bool MoveAmongCards(const View& from, UINT key) {
    // Gives the unit direction of the key. Any other key returns false, so the caller lets it
    // through.
    int dx = 0, dy = 0;
    switch (key) {
        case VK_LEFT: dx = -1; break;
        case VK_RIGHT: dx = 1; break;
        case VK_UP: dy = -1; break;
        case VK_DOWN: dy = 1; break;
        default: return false;
    }
    if (!from.parent) return false;
    // Distances are measured between the centres of the placed rectangles.
    const double fromX = (from.placed.left + from.placed.right) / 2.0, fromY = (from.placed.top + from.placed.bottom) / 2.0;
    View* best = nullptr;
    double bestScore = 0;
    for (View* card : from.parent->children) {
        // Candidates share the parent and the look, are cards, and have a visible, enabled window.
        if (card == &from || card->look != from.look || !IsCard(*card) || !card->window || !card->visible ||
            !card->enabled)
            continue;
        const double x = (card->placed.left + card->placed.right) / 2.0 - fromX;
        const double y = (card->placed.top + card->placed.bottom) / 2.0 - fromY;
        // along is the distance in the key's direction, and across is the distance off that axis.
        // Cards behind or level with the start are skipped.
        const double along = x * dx + y * dy, across = std::abs(dx ? y : x);
        if (along <= 0) continue;
        // Straight ahead first, then the nearest.
        const double score = along + across * 2;
        if (!best || score < bestScore) {
            best = card;
            bestScore = score;
        }
    }
    if (!best) return true;  // the edge of the group: the key is spent
    SetFocus(best->window);
    return true;
}

// The arrow keys choose the previous or next radio button of the group, as
// a click would, and wrap around at its ends.
bool MoveAmongRadios(const View& from, UINT key) {
    // Down and Right give +1, Up and Left give -1, and any other key gives 0.
    const int step = key == VK_DOWN || key == VK_RIGHT ? 1 : key == VK_UP || key == VK_LEFT ? -1 : 0;
    if (!step || !from.parent) return false;
    // Only radios with a visible, enabled window are taken, in the parent's child order.
    std::vector<View*> radios;
    for (View* sibling : from.parent->children) {
        if (sibling->kind == Kind::Radio && sibling->window && sibling->visible && sibling->enabled)
            radios.push_back(sibling);
    }
    const auto at = std::find(radios.begin(), radios.end(), &from);
    // When the focused radio is not among them, or is alone, the key is used up and nothing moves.
    if (at == radios.end() || radios.size() < 2) return true;
    const auto count = static_cast<ptrdiff_t>(radios.size());
    // Adding count before the modulo keeps the index from going negative. With three radios, index
    // 0 and step -1 give (0-1+3)%3 = 2, the last one.
    View* next = radios[static_cast<size_t>(((at - radios.begin()) + step + count) % count)];
    SetFocus(next->window);
    // BM_CLICK sends BN_CLICKED to the panel, so OnCommand selects the radio and fires its events,
    // as a mouse click would.
    SendMessageW(next->window, BM_CLICK, 0, 0);
    return true;
}

// The View pointer is the subclass data set in CreateWindows. Most cases only observe and still
// pass the message on.
LRESULT CALLBACK ControlSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    View* view = reinterpret_cast<View*>(data);
    switch (message) {
        case WM_MOUSEMOVE:
            OnPointerMove(view, window);
            break;
        case WM_MOUSELEAVE:
            OnPointerLeave(view);
            break;
        case WM_LBUTTONDOWN:
            // Only a handled press is swallowed; otherwise the control takes the mouse as usual.
            if (OnPointerPress(view)) return 0;
            break;
        case WM_LBUTTONUP:
            Tesk0SetGValue(1, nullptr);
            break;
        case WM_SETFOCUS:
            // Slot 2 receives the view that gains the focus.
            Tesk0SetGValue(2, view);
            // Repainting on both gain and loss clears the old ring and draws the new one.
            InvalidateFocusRing(*view);
            break;
        case WM_KILLFOCUS:
            InvalidateFocusRing(*view);
            break;
        case WM_NCPAINT:
            // A bordered system control (edit, list, tree) takes the look's border colour.
            if (GetWindowLongW(window, GWL_STYLE) & WS_BORDER) {
                // Default non-client painting runs first, so the look's border is painted over it.
                const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
                PaintControlBorder(window);
                return result;
            }
            break;
        case WM_GETDLGCODE:
            // The dialog keyboard handling asks before it moves the focus.
            if (lParam && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
                IsNavigationKey(reinterpret_cast<const MSG*>(lParam)->wParam))
                SetFocusVisible(true);
            // Cards and radios also ask for the arrow keys, so that WM_KEYDOWN reaches
            // MoveAmongCards and MoveAmongRadios instead of the dialog navigation.
            if (IsCard(*view) || view->kind == Kind::Radio)
                return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTARROWS;
            break;
        case WM_KEYDOWN:
            if (IsNavigationKey(wParam)) SetFocusVisible(true);
            // A false result, for a non-arrow key or a card without a parent, lets the key
            // through.
            if (IsCard(*view) && MoveAmongCards(*view, static_cast<UINT>(wParam))) return 0;
            if (view->kind == Kind::Radio && MoveAmongRadios(*view, static_cast<UINT>(wParam))) return 0;
            break;
        case WM_SETCURSOR:
            if (OnSetCursor(view)) return TRUE;
            break;
        case WM_LBUTTONDBLCLK:
            // Owner-drawn buttons would report a double click instead of a second click.
            if (IsOwnerDrawn(*view)) message = WM_LBUTTONDOWN;
            break;
        case WM_NCDESTROY:
            // The subclass is removed on the last message, with the same id and procedure it was
            // added with.
            RemoveWindowSubclass(window, ControlSubclass, kSubclassId);
            RemovePropW(window, kViewProperty);
            UnmarkWindow(window);
            if (view->window == window) view->window = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// The window class and the style bits for one view kind.
struct WindowKind {
    const wchar_t* className;
    DWORD style;
};

// Maps a view kind to its window class and style. Static text gets the alignment and, on a single
// line, an ellipsis at the end.
WindowKind KindOfWindow(const View& view) {
    // The resize grip is a tool of the mouse; the keyboard never stops on it.
    const DWORD tab = view.picture == L"grip" ? 0 : WS_TABSTOP;
    // "center" and "right" choose those alignments; any other value aligns left.
    DWORD align = view.align == L"center" ? SS_CENTER : view.align == L"right" ? SS_RIGHT : SS_LEFT;
    switch (view.kind) {
        case Kind::Text:
            return {L"STATIC", align | SS_NOTIFY | SS_NOPREFIX | (view.multiline ? 0 : SS_ENDELLIPSIS)};
        case Kind::Button:
        case Kind::Menu:
            return {L"BUTTON", BS_OWNERDRAW | tab};
        case Kind::Check:
            return {L"BUTTON", (IsOwnerDrawn(view) ? BS_OWNERDRAW : BS_AUTOCHECKBOX) | tab};
        case Kind::Radio:
            return {L"BUTTON", BS_OWNERDRAW | tab};
        case Kind::Combo:
            // A drop-down list: the user can only choose an item, not type.
            return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | tab};
        case Kind::Edit:
            return {L"EDIT",
                    WS_BORDER | tab | (view.readOnly ? ES_READONLY : 0) |
                        (view.align == L"center" ? ES_CENTER : view.align == L"right" ? ES_RIGHT : 0) |
                        (view.multiline ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL : ES_AUTOHSCROLL)};
        case Kind::List:
            return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | tab};
        case Kind::ListView:
            return {WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | tab};
        case Kind::Tree:
            return {WC_TREEVIEWW,
                    TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | tab};
        case Kind::Progress:
            // Progress bars and scroll bars get no tab stop.
            return {PROGRESS_CLASSW, PBS_SMOOTH};
        case Kind::VScroll:
            return {L"SCROLLBAR", SBS_VERT};
        case Kind::HScroll:
            return {L"SCROLLBAR", SBS_HORZ};
        default:
            // WS_CLIPCHILDREN keeps the panel's painting off its child windows.
            return {kPanelClass, WS_CLIPCHILDREN};
    }
}

// The window text screen readers announce: a drawn button's picture is named
// by its tooltip, a tile by both of its lines.
std::wstring AccessibleName(const View& view) {
    // Native controls use their text. Drawn ones with no text use the tooltip, and otherwise text
    // and detail are joined: "Photos" and "12 items" give "Photos, 12 items".
    if (!IsOwnerDrawn(view)) return view.text;
    if (view.text.empty()) return view.tooltip;
    return view.detail.empty() ? view.text : view.text + L", " + view.detail;
}

void AddTooltip(View* view) {
    // Needs a window, a surface with a tooltip control, and a non-empty tooltip.
    if (!view->window || !view->surface || !view->surface->tooltips || view->tooltip.empty()) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND makes uId the control's own window handle. TTF_SUBCLASS lets the tooltip
    // control watch that window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(view->window);
    tool.uId = reinterpret_cast<UINT_PTR>(view->window);
    tool.lpszText = const_cast<wchar_t*>(view->tooltip.c_str());
    SendMessageW(view->surface->tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

// Read by the painting code to decide whether to draw focus marks.
bool FocusVisible() {
    return g_focusVisible;
}

// Each child's parent is cleared before it is handed to Release, so the child keeps no pointer to
// the dying view.
View::~View() {
    for (View* child : children) {
        child->parent = nullptr;
        Release(child);
    }
}

// Builds one new View per layout node, recursively. The caller owns the root. Each child's
// designParent is its parent node's width and height, in design units.
View* BuildViews(const LayoutNode& node) {
    auto* view = new View();
    view->kind = node.kind;
    view->name = node.name;
    view->design = {node.x, node.y, node.x + node.width, node.y + node.height};
    view->anchors = node.anchors;
    // Only a Layer with zero width and height fills its parent.
    view->fillsParent = node.kind == Kind::Layer && node.width == 0 && node.height == 0;
    view->text = ResolveText(node.text, node.stringId);
    view->detail = ResolveText(node.detail, node.detailStringId);
    view->tooltip = ResolveText(node.tooltip, node.tooltipStringId);
    view->picture = node.picture;
    view->look = node.look;
    view->font = node.font;
    view->align = node.align;
    view->visible = node.visible;
    view->enabled = node.enabled;
    view->checked = node.checked;
    view->multiline = node.multiline;
    view->readOnly = node.readOnly;
    // Children keep their layout order. IsFirstRadio depends on it, and so does the order in which
    // CreateWindows makes their windows.
    for (const LayoutNode& childNode : node.children) {
        View* child = BuildViews(childNode);
        child->parent = view;
        child->designParent = {node.width, node.height};
        view->children.push_back(child);
    }
    return view;
}

// Only panel-like views whose picture names a picture file load it. On failure the view is hidden,
// but its children are still visited.
void LoadPictureFiles(View* view, const std::wstring& folder) {
    if (IsPanelLike(*view) && pix::IsPictureFileName(view->picture)) {
        view->pictureFile = platform::JoinPath(folder, view->picture);
        view->bitmap = pix::LoadPictureFile(view->pictureFile);
        if (!view->bitmap) {
            OutputDebugStringW((L"Skin engine: picture not shown: " + view->pictureFile + L"\n").c_str());
            view->visible = false;
        }
    }
    for (View* child : view->children) LoadPictureFiles(child, folder);
}

// CS_DBLCLKS gives panels WM_LBUTTONDBLCLK. The class must exist before CreateWindows makes any
// panel; the result of RegisterClassExW is not checked.
void RegisterWindowClasses() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = PanelProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPanelClass;
    RegisterClassExW(&windowClass);
}

// GetDpiForWindow is looked up once at run time, so the code also runs where user32 lacks it.
// Without it, or when it returns 0, the screen DPI is used. 96 DPI is scale 1.0, and 144 gives
// 1.5.
double ScaleOf(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
    if (dpi == 0) {
        HDC dc = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
        ReleaseDC(nullptr, dc);
    }
    // A DPI of zero gives scale 1.0.
    return dpi ? dpi / 96.0 : 1.0;
}

// Must run before CreateWindows and layout, which read the surface for tooltips and scale.
void AttachToSurface(View* view, Surface* surface) {
    view->surface = surface;
    for (View* child : view->children) AttachToSurface(child, surface);
}

// Stops at menu parts and at views that already have a window, together with their subtrees.
// Windows start at zero size; PlaceRoot and LayoutChildren size them later.
void CreateWindows(View* view, HWND parentWindow) {
    if (IsMenuPart(*view) || view->window) return;
    const WindowKind kind = KindOfWindow(*view);
    DWORD style =
        WS_CHILD | WS_CLIPSIBLINGS | kind.style | (view->visible ? WS_VISIBLE : 0) | (view->enabled ? 0 : WS_DISABLED);
    if (IsFirstRadio(*view)) style |= WS_GROUP;
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation go into the panel's children.
    const DWORD extended = IsPanelLike(*view) ? WS_EX_CONTROLPARENT : 0;
    view->window = CreateWindowExW(extended, kind.className, AccessibleName(*view).c_str(), style, 0, 0, 0, 0,
                                   parentWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!view->window) return;
    // The property is set first, so messages caused by the calls below already find the view.
    SetPropW(view->window, kViewProperty, view);
    MarkWindow(*view);
    NoteChecked(*view);
    SendMessageW(view->window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*view)), FALSE);
    // Panel-like windows are handled by PanelProc directly; every other control is subclassed with
    // the view as its data.
    if (!IsPanelLike(*view))
        SetWindowSubclass(view->window, ControlSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(view));
    if (view->kind == Kind::Check || view->kind == Kind::Radio) {
        SendMessageW(view->window, BM_SETCHECK, view->checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    if (view->kind == Kind::ListView) {
        SendMessageW(view->window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                     LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    }
    // Progress positions run from 0 to 100.
    if (view->kind == Kind::Progress) SendMessageW(view->window, PBM_SETRANGE32, 0, 100);
    AddTooltip(view);
    // Children are created after their parent's window exists, as its child windows.
    for (View* child : view->children) CreateWindows(child, view->window);
    // Tab stops can be settled only once the radio windows exist.
    UpdateRadioTabStops(*view);
}

// TRUE makes each control redraw with its new font.
void RefreshFonts(View* view) {
    if (view->window) SendMessageW(view->window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*view)), TRUE);
    for (View* child : view->children) RefreshFonts(child);
}

// Destroying a parent window destroys its child windows too, and each one's WM_NCDESTROY clears
// its view's window. The loop still resets every view, and the views survive for a later
// CreateWindows.
void DestroyWindows(View* view) {
    if (view->window) {
        HWND window = view->window;
        DestroyWindow(window);  // takes the child windows with it
    }
    view->window = nullptr;
    view->hot = false;
    for (View* child : view->children) DestroyWindows(child);
}

// Children are placed inside the parent's client size in pixels. Only moved ones are repositioned
// and fire kGeometryChanged. A child without a window is skipped with its whole subtree.
void LayoutChildren(View* view) {
    if (!view->window) return;
    RECT client{};
    GetClientRect(view->window, &client);
    const SIZE size{client.right, client.bottom};
    const double scale = view->surface ? view->surface->scale : 1.0;
    for (View* child : view->children) {
        if (!child->window) continue;
        const RECT placed = Place(*child, size, scale);
        // Comparing with the stored rectangle keeps unchanged windows from being moved again.
        const bool changed = !EqualRect(&placed, &child->placed);
        child->placed = placed;
        if (changed) {
            const int extra = child->kind == Kind::Combo ? kComboDropHeight : 0;
            SetWindowPos(child->window, nullptr, placed.left, placed.top, placed.right - placed.left,
                         placed.bottom - placed.top + extra, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        LayoutChildren(child);
        // Fired after the child's own children are laid out, so a handler sees the finished
        // geometry.
        if (changed) Fire(child, tesk_event::kGeometryChanged);
    }
}

// The root covers the host's client area, and everything else is laid out from there. Nothing
// happens without a root window.
void PlaceRoot(Surface* surface) {
    View* root = surface->root;
    if (!root || !root->window) return;
    RECT client{};
    GetClientRect(surface->host, &client);
    root->placed = client;
    SetWindowPos(root->window, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutChildren(root);
}

// Direct children are checked before anything deeper. The deep search then goes depth first, child
// by child, and the root itself is never matched.
View* FindView(View* root, const std::wstring& name, bool deep) {
    for (View* child : root->children) {
        if (child->name == name) return child;
    }
    if (!deep) return nullptr;
    for (View* child : root->children) {
        if (View* found = FindView(child, name, true)) return found;
    }
    return nullptr;
}

// Null for a null handle and for windows that carry no view property.
View* ViewOfWindow(HWND window) {
    return window ? static_cast<View*>(GetPropW(window, kViewProperty)) : nullptr;
}

// SW_SHOWNA shows the window without activating it.
void SetVisible(View* view, bool visible) {
    view->visible = visible;
    if (view->window) ShowWindow(view->window, visible ? SW_SHOWNA : SW_HIDE);
}

void SetEnabled(View* view, bool enabled) {
    view->enabled = enabled;
    if (view->window) {
        EnableWindow(view->window, enabled);
        Invalidate(*view);
    }
}

// Checking a radio goes through SelectRadio, which unchecks its siblings; unchecking one only
// clears its own state. Without a window only the flag changes.
void SetChecked(View* view, bool checked) {
    if (view->kind == Kind::Radio && checked) {
        SelectRadio(view);
        return;
    }
    view->checked = checked;
    if (!view->window) return;
    if (IsOwnerDrawn(*view)) {
        NoteChecked(*view);
        Invalidate(*view);
    } else {
        SendMessageW(view->window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// The window text becomes the accessible name, which for drawn controls may combine text and
// detail.
void SetText(View* view, const std::wstring& text) {
    view->text = text;
    if (view->window) {
        SetWindowTextW(view->window, AccessibleName(*view).c_str());
        Invalidate(*view);
        if (view->parent && view->kind == Kind::Text) {
            // A transparent text leaves its old letters behind unless the parent repaints.
            RECT area = view->placed;
            if (view->parent->window) InvalidateRect(view->parent->window, &area, FALSE);
        }
    }
}

// had tells whether a tool was added before: if not, AddTooltip adds one, otherwise the text is
// updated. A drawn control without text takes the tooltip as its window text, as AccessibleName
// does.
void SetTooltip(View* view, const std::wstring& text) {
    const bool had = !view->tooltip.empty();
    view->tooltip = text;
    if (view->window && IsOwnerDrawn(*view) && view->text.empty()) SetWindowTextW(view->window, text.c_str());
    if (!view->window || !view->surface || !view->surface->tooltips) return;
    if (!had) {
        AddTooltip(view);
        return;
    }
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = GetParent(view->window);
    tool.uId = reinterpret_cast<UINT_PTR>(view->window);
    tool.lpszText = const_cast<wchar_t*>(view->tooltip.c_str());
    SendMessageW(view->surface->tooltips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Returns 0 when there is no view or no callback; otherwise returns the callback's result.
int Fire(View* view, int event, intptr_t a, intptr_t b) {
    if (!view || !view->callback) return 0;
    return view->callback(view, event, a, b, view->context);
}

// Intervals below 16 ms are raised to 16. Setting the same timer id again replaces a running
// timer, and the step restarts at 0.
void StartAnimation(View* view, int milliseconds) {
    if (!view->window) return;
    view->animationStep = 0;
    SetTimer(view->window, kAnimationTimer, static_cast<UINT>(std::max(16, milliseconds)), nullptr);
}

// A step of -1 marks the animation as stopped. The view is repainted without its animation.
void StopAnimation(View* view) {
    if (view->window) KillTimer(view->window, kAnimationTimer);
    view->animationStep = -1;
    Invalidate(*view);
}

}  // namespace skinengine
