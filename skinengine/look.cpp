// The engine's look: one palette, one font family in five sizes, one spacing
// grid of 8 pixels, and the pictures and boxes drawn anti-aliased (canvas.h)
// at every scale.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "skinengine/canvas.h"
#include "skinengine/objects.h"

namespace skinengine {
namespace {

namespace color {
// Colours are also compared by value to tell what a surface is: BackgroundOf results are checked
// against kBand in PaintFrameButton and PaintPanel, and against kAccentLight in DiscOn. Entries
// with equal values can't be told apart there, and kCard and kWhite share one value.
constexpr COLORREF kWindow = RGB(245, 247, 250);
constexpr COLORREF kCard = RGB(255, 255, 255);
constexpr COLORREF kBand = RGB(27, 54, 93);
constexpr COLORREF kBandHover = RGB(49, 80, 122);
constexpr COLORREF kSidebar = RGB(234, 239, 246);
constexpr COLORREF kAccent = RGB(0, 103, 192);
constexpr COLORREF kAccentHover = RGB(0, 84, 160);
constexpr COLORREF kAccentLight = RGB(229, 240, 251);
constexpr COLORREF kText = RGB(31, 41, 55);
constexpr COLORREF kSubtle = RGB(95, 107, 122);
constexpr COLORREF kDisabled = RGB(160, 168, 178);
constexpr COLORREF kBorder = RGB(214, 220, 229);
constexpr COLORREF kControlBorder = RGB(176, 186, 199);
constexpr COLORREF kDanger = RGB(196, 43, 28);
constexpr COLORREF kWarning = RGB(218, 131, 0);
constexpr COLORREF kSuccess = RGB(16, 124, 16);
constexpr COLORREF kWhite = RGB(255, 255, 255);
}  // namespace color

// The one font family: the system's UI face when present, else Tahoma.
const wchar_t* FontFamily() {
    // Computed once, on the first call; a function-local static is initialised thread-safely, and
    // the screen DC is released before the lambda returns.
    static const wchar_t* family = [] {
        HDC dc = GetDC(nullptr);
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        wcscpy_s(wanted.lfFaceName, L"Segoe UI");
        bool found = false;
        // The callback runs for each installed face that matches lfFaceName and returns 0 to stop
        // after the first, so `found` only says whether any such face exists.
        EnumFontFamiliesExW(
            dc, &wanted,
            [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
                *reinterpret_cast<bool*>(found) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, dc);
        return found ? L"Segoe UI" : L"Tahoma";
    }();
    return family;
}

// Key of the font cache, ordered by size and then by weight.
struct FontKey {
    int size;
    int weight;
    bool operator<(const FontKey& other) const {
        return size != other.size ? size < other.size : weight < other.weight;
    }
};

// Fonts are cached per pixel height and weight and shared, so callers must not delete the handle.
// operator[] inserts a null entry first; if CreateFontW fails, the entry stays null and is tried
// again on the next call. The negative height asks GDI for a character height in pixels rather
// than a cell height.
HFONT MakeFont(int pixelHeight, int weight) {
    static std::mutex guard;
    static std::map<FontKey, HFONT> fonts;  // kept for the life of the process
    std::lock_guard lock(guard);
    HFONT& font = fonts[{pixelHeight, weight}];
    if (!font) {
        font = CreateFontW(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, FontFamily());
    }
    return font;
}

double ScaleOfView(const View& view) {
    // A view with no surface draws at scale 1.
    return view.surface ? view.surface->scale : 1.0;
}

int Scaled(const View& view, int pixels) {
    // Rounds to the nearest whole pixel: 14 at scale 1.25 is 17.5, which becomes 18.
    return static_cast<int>(std::lround(pixels * ScaleOfView(view)));
}

// Line widths follow the scale without rounding, so a hairline stays fine.
float Line(const View& view, float pixels) {
    return static_cast<float>(pixels * ScaleOfView(view));
}

// The colour behind a view: its own panel colour or the nearest ancestor's.
COLORREF BackgroundOf(const View* view) {
    for (; view; view = view->parent) {
        const std::wstring& look = view->look;
        if (view->kind != Kind::Panel && view->kind != Kind::Layer && view->kind != Kind::Picture) continue;
        if (look == L"window") return color::kWindow;
        if (look == L"card" || look == L"dialog" || look == L"white") return color::kCard;
        if (look == L"band") return color::kBand;
        if (look == L"sidebar") return color::kSidebar;
        if (look == L"accent") return color::kAccent;
        if (look == L"tint") return color::kAccentLight;
    }
    return color::kWindow;
}

void FillRect(HDC dc, const RECT& area, COLORREF c) {
    // An opaque ExtTextOutW with no text fills the rectangle with the background colour; the DC
    // keeps that background colour afterwards.
    SetBkColor(dc, c);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

void RoundedBox(Canvas& canvas, const RECT& area, float radius, COLORREF fill, COLORREF border, float borderWidth) {
    const auto l = static_cast<float>(area.left), t = static_cast<float>(area.top);
    const auto r = static_cast<float>(area.right), b = static_cast<float>(area.bottom);
    canvas.FillRoundedBox(l, t, r, b, radius, fill);
    // A border width of 0 or less draws the fill only.
    if (borderWidth > 0) canvas.StrokeRoundedBox(l, t, r, b, radius, borderWidth, border);
}

void DrawText(HDC dc, const std::wstring& text, RECT area, HFONT font, COLORREF c, UINT format) {
    // DT_NOPREFIX shows "&" as itself instead of as a mnemonic underline. The font is restored
    // afterwards, but the text colour and the transparent mode stay set on the DC.
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, c);
    SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_NOPREFIX);
    SelectObject(dc, old);
}

// The tint behind a tile picture: light on white, white on a tinted surface,
// so the round background never melts into what lies under it.
COLORREF DiscOn(COLORREF background) {
    return background == color::kAccentLight ? color::kWhite : color::kAccentLight;
}

// A picture in the square (x, y, s); `ink` is the line colour of outline
// pictures, `background` the colour under the picture.
void DrawPicture(HDC dc, Canvas& c, const std::wstring& name, float x, float y, float s, COLORREF ink,
                 COLORREF background) {
    // Every shape is placed around the square's centre and measured in fractions of its side s, so
    // one picture serves every size.
    const float cx = x + s / 2, cy = y + s / 2;
    // glyphText draws one bold character centred in the square; the right and bottom edges are
    // rounded up so the square is never cut short.
    auto glyphText = [&](const wchar_t* text, COLORREF color, float height) {
        const RECT area{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(std::ceil(x + s)),
                        static_cast<LONG>(std::ceil(y + s))};
        DrawText(dc, text, area, MakeFont(static_cast<int>(height), FW_BOLD), color,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    };
    auto cross = [&](float d, float width, COLORREF color) {
        c.StrokeLines({{cx - d, cy - d}, {cx + d, cy + d}}, width, color);
        c.StrokeLines({{cx - d, cy + d}, {cx + d, cy - d}}, width, color);
    };
    // Outline pictures of the window's own buttons share one line weight.
    const float frameLine = std::max(1.0f, s * 0.05f);
    // The message pictures: a coloured disc or triangle with a white sign.
    if (name == L"error" || name == L"x") {
        c.FillCircle(cx, cy, s / 2, color::kDanger);
        cross(s * 0.18f, s * 0.1f, color::kWhite);
    } else if (name == L"question" || name == L"?") {
        c.FillCircle(cx, cy, s / 2, color::kAccent);
        glyphText(L"?", color::kWhite, s * 0.62f);
    } else if (name == L"information" || name == L"i") {
        c.FillCircle(cx, cy, s / 2, color::kAccent);
        glyphText(L"i", color::kWhite, s * 0.62f);
    } else if (name == L"warning" || name == L"!") {
        // The triangle is filled and then outlined in the same colour with a wide line; the sign
        // is a short stroke with a dot below the centre.
        const std::vector<PointF> corners = {{cx, y + s * 0.08f}, {x + s * 0.96f, y + s * 0.9f}, {x + s * 0.04f, y + s * 0.9f}};
        c.FillPolygon(corners, color::kWarning);
        c.StrokeLines(corners, s * 0.08f, color::kWarning, true);
        c.StrokeLines({{cx, cy - s * 0.14f}, {cx, cy + s * 0.1f}}, s * 0.1f, color::kWhite);
        c.FillCircle(cx, cy + s * 0.26f, s * 0.06f, color::kWhite);
    } else if (name == L"success") {
        c.FillCircle(cx, cy, s / 2, color::kSuccess);
        c.StrokeLines({{cx - s * 0.2f, cy}, {cx - s * 0.05f, cy + s * 0.15f}, {cx + s * 0.22f, cy - s * 0.15f}},
                      s * 0.1f, color::kWhite);
    } else if (name == L"close") {
        cross(s * 0.15f, frameLine, ink);
    } else if (name == L"minimize") {
        c.StrokeLines({{cx - s * 0.16f, cy}, {cx + s * 0.16f, cy}}, frameLine, ink);
    } else if (name == L"maximize") {
        const float d = s * 0.15f;
        c.StrokeLines({{cx - d, cy - d}, {cx + d, cy - d}, {cx + d, cy + d}, {cx - d, cy + d}}, frameLine, ink, true);
    } else if (name == L"restoredown") {
        // Two squares offset by o. The front one is shifted down and left and drawn closed; the
        // back one, shifted up and right, is drawn only along the top and right edges that show
        // past the front one.
        const float d = s * 0.12f, o = s * 0.05f;
        c.StrokeLines({{cx - d - o, cy - d + o}, {cx + d - o, cy - d + o}, {cx + d - o, cy + d + o}, {cx - d - o, cy + d + o}},
                      frameLine, ink, true);
        c.StrokeLines({{cx - d + o, cy - d + o}, {cx - d + o, cy - d - o}, {cx + d + o, cy - d - o}, {cx + d + o, cy + d - o},
                       {cx + d - o, cy + d - o}},
                      frameLine, ink);
    } else if (name == L"menu") {
        for (float dy : {-0.13f, 0.0f, 0.13f})
            c.StrokeLines({{cx - s * 0.17f, cy + s * dy}, {cx + s * 0.17f, cy + s * dy}}, frameLine, ink);
    } else if (name == L"help") {
        c.StrokeCircle(cx, cy, s * 0.2f, frameLine, ink);
        glyphText(L"?", ink, s * 0.3f);
    } else if (name == L"home") {
        c.StrokeLines({{cx - s * 0.28f, cy - s * 0.02f}, {cx, cy - s * 0.28f}, {cx + s * 0.28f, cy - s * 0.02f}}, s * 0.07f,
                      ink);
        c.StrokeLines({{cx - s * 0.18f, cy - s * 0.1f}, {cx - s * 0.18f, cy + s * 0.24f}, {cx + s * 0.18f, cy + s * 0.24f},
                       {cx + s * 0.18f, cy - s * 0.1f}},
                      s * 0.07f, ink);
    } else if (name == L"up" || name == L"down") {
        // d changes sign, so the same three points make a chevron that points up or down.
        const float d = name == L"up" ? -s * 0.08f : s * 0.08f;
        c.StrokeLines({{cx - s * 0.16f, cy - d}, {cx, cy + d}, {cx + s * 0.16f, cy - d}}, frameLine, ink);
    } else if (name == L"calendar") {
        const float w = s * 0.22f, top = cy - s * 0.16f, bottom = cy + s * 0.22f;
        c.StrokeLines({{cx - w, top}, {cx + w, top}, {cx + w, bottom}, {cx - w, bottom}}, frameLine, ink, true);
        c.StrokeLines({{cx - w, cy - s * 0.04f}, {cx + w, cy - s * 0.04f}}, frameLine, ink);
        for (float dx : {-0.1f, 0.1f}) c.StrokeLines({{cx + s * dx, top - s * 0.08f}, {cx + s * dx, top + s * 0.04f}}, frameLine, ink);
    } else if (name == L"grip") {
        const float dot = s * 0.07f, step = s * 0.26f;
        // Columns start at 2 - row, giving one dot in the first row, two in the second and three
        // in the third: six dots in a triangle at the bottom right.
        for (int row = 0; row < 3; ++row) {
            for (int col = 2 - row; col < 3; ++col) c.FillCircle(x + s * 0.25f + col * step, y + s * 0.25f + row * step, dot, ink);
        }
    } else if (name == L"logo") {
        // A shield with a check mark: the product's sign.
        std::vector<PointF> shield = {{cx, y + s * 0.04f}};
        // Four cubic segments, each starting where the previous one ended, trace the outline from
        // the top centre round and back to it.
        AddBezier(shield, {cx, y + s * 0.04f}, {cx + s * 0.2f, y + s * 0.16f}, {cx + s * 0.36f, y + s * 0.16f},
                  {cx + s * 0.4f, y + s * 0.16f});
        AddBezier(shield, {cx + s * 0.4f, y + s * 0.16f}, {cx + s * 0.42f, y + s * 0.62f}, {cx + s * 0.2f, y + s * 0.84f},
                  {cx, y + s * 0.96f});
        AddBezier(shield, {cx, y + s * 0.96f}, {cx - s * 0.2f, y + s * 0.84f}, {cx - s * 0.42f, y + s * 0.62f},
                  {cx - s * 0.4f, y + s * 0.16f});
        AddBezier(shield, {cx - s * 0.4f, y + s * 0.16f}, {cx - s * 0.36f, y + s * 0.16f}, {cx - s * 0.2f, y + s * 0.16f},
                  {cx, y + s * 0.04f});
        c.FillPolygon(shield, RGB(66, 153, 225), color::kAccent, y, y + s);
        c.StrokeLines({{cx - s * 0.17f, cy + s * 0.02f}, {cx - s * 0.04f, cy + s * 0.15f}, {cx + s * 0.19f, cy - s * 0.1f}},
                      s * 0.09f, color::kWhite);
    } else {
        // Tile pictures: a tinted disc with an outline sign in the accent colour.
        c.FillCircle(cx, cy, s / 2, DiscOn(background));
        const float line = s * 0.055f;
        // Tile signs are laid out on a 100 by 100 grid, with u as one grid unit. With s = 42,
        // at(26, 32) lies 10.92 and 13.44 pixels from the corner.
        const float u = s / 100.0f;
        auto at = [&](float px, float py) { return PointF{x + px * u, y + py * u}; };
        const COLORREF a = color::kAccent;
        if (name == L"photos") {
            c.StrokeLines({at(26, 32), at(74, 32), at(74, 68), at(26, 68)}, line, a, true);
            c.StrokeLines({at(30, 62), at(44, 48), at(54, 58), at(60, 52), at(70, 62)}, line, a);
            c.StrokeCircle(x + 61.5f * u, y + 41.5f * u, 3.5f * u, line, a);
        } else if (name == L"personal") {
            c.StrokeLines({at(32, 24), at(58, 24), at(70, 36), at(70, 76), at(32, 76)}, line, a, true);
            for (float row : {44.0f, 54.0f, 64.0f}) c.StrokeLines({at(40, row), at(62, row)}, line, a);
        } else if (name == L"advanced") {
            c.StrokeLines({at(24, 34), at(42, 34), at(48, 40), at(76, 40), at(76, 70), at(24, 70)}, line, a, true);
            c.StrokeLines({at(40, 55), at(47, 62), at(60, 49)}, line, a);
        } else if (name == L"schedule") {
            c.StrokeCircle(cx, cy, 24 * u, line, a);
            c.StrokeLines({at(50, 36), at(50, 50), at(60, 57)}, line, a);
        } else if (name == L"restore" || name == L"backup") {
            const bool restore = name == L"restore";
            // Both arcs span 290 degrees and differ only in their start angle; the arrowhead sits
            // at grid x 29 for restore and 71 for backup.
            c.StrokeArc(cx, cy, 22 * u, restore ? 200.0f : 340.0f, 290.0f, line, a);
            const float ax = restore ? 29 : 71;
            c.StrokeLines({at(ax - 8, 40), at(ax, 48), at(ax + 8, 40)}, line, a);
        } else if (name == L"drive") {
            c.StrokeLines({at(24, 38), at(76, 38), at(76, 64), at(24, 64)}, line, a, true);
            c.StrokeLines({at(60, 51), at(66, 51)}, line, a);
        }
    }
}

// The keyboard focus: an accent ring at the edge of the control's window,
// around the box the control draws inside it.
void FocusRing(Canvas& c, const View& view, const RECT& area, float radius, COLORREF ring = color::kAccent) {
    // The ring's radius is the box radius plus 4 scaled pixels, because InsideRing shrinks the box
    // by that much; this keeps the ring's corners concentric with the box's.
    c.StrokeRoundedBox(static_cast<float>(area.left), static_cast<float>(area.top), static_cast<float>(area.right),
                       static_cast<float>(area.bottom), radius + Line(view, 4), Line(view, 2), ring);
}

// Room left around a drawn box for the focus ring and a gap inside it.
RECT InsideRing(const View& view, RECT area) {
    InflateRect(&area, -Scaled(view, 4), -Scaled(view, 4));
    return area;
}

int LineHeight(HDC dc, HFONT font) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    // The font's tmHeight, which is the height of one unwrapped line.
    return metrics.tmHeight;
}

// The height of `text` wrapped at `width`.
int WrappedHeight(HDC dc, const std::wstring& text, HFONT font, int width) {
    HGDIOBJ old = SelectObject(dc, font);
    // With DT_CALCRECT nothing is drawn; DrawTextW only sets the rectangle's bottom, which,
    // starting from 0, is the wrapped height.
    RECT area{0, 0, width, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    return area.bottom;
}

// The narrowest width that wraps `text` into as few lines as `width` does,
// so that wrapped lines come out of even length instead of leaving a word
// alone on the last one.
int BalancedWidth(HDC dc, const std::wstring& text, HFONT font, int width) {
    const int height = WrappedHeight(dc, text, font, width);
    // A text that fits on one line has nothing to balance and keeps the full width.
    if (height <= LineHeight(dc, font)) return width;
    // Binary search for the smallest width whose wrapped height is no more than the height at
    // `width`. high always meets that, since it starts at `width`, and widths below half are never
    // tried. Example: two lines at width 200 searches 100 to 200.
    int low = width / 2, high = width;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (WrappedHeight(dc, text, font, middle) <= height) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return high;
}

// A tile: a card with a picture, a title and a detail. The texts start at
// the same height in every tile of a row (room for one title line and two
// detail lines, centred), and wrap into lines of even length.
void PaintTile(HDC dc, Canvas& c, const View& view, RECT area, bool pressed, bool focused) {
    // A tile is lit while it is hovered, checked or pressed.
    const bool lit = view.hot || view.checked || pressed;
    // The whole item is first filled with the parent's colour, so the rounded corners and the gap
    // around the ring show the surface under the tile.
    FillRect(dc, area, BackgroundOf(view.parent));
    const float radius = Line(view, 8);
    if (focused) FocusRing(c, view, area, radius);
    const RECT box = InsideRing(view, area);
    const COLORREF fill = lit ? color::kAccentLight : color::kCard;
    RoundedBox(c, box, radius, fill, lit ? color::kAccent : color::kBorder, Line(view, lit ? 1.5f : 1.0f));

    const int pad = Scaled(view, 14), icon = Scaled(view, 42), gap = Scaled(view, 12), lineGap = Scaled(view, 4);
    HFONT heading = MakeFont(Scaled(view, 15), FW_SEMIBOLD), body = MakeFont(Scaled(view, 13), FW_NORMAL);
    // The texts start after the padding, the picture and a gap. width is at least 1, so a very
    // narrow tile still gives DrawTextW a positive wrap width.
    const int left = box.left + pad + icon + gap, width = std::max(1, static_cast<int>(box.right - gap - left));
    const int titleWidth = BalancedWidth(dc, view.text, heading, width);
    const int detailWidth = view.detail.empty() ? 0 : BalancedWidth(dc, view.detail, body, width);
    const int titleHeight = WrappedHeight(dc, view.text, heading, titleWidth);
    const int detailHeight = view.detail.empty() ? 0 : WrappedHeight(dc, view.detail, body, detailWidth);
    // The budget is the room every row reserves, whatever this tile's texts need: one heading
    // line, the gap and two body lines.
    const int budget = LineHeight(dc, heading) + lineGap + 2 * LineHeight(dc, body);
    const int used = titleHeight + (view.detail.empty() ? 0 : lineGap + detailHeight);
    const int boxHeight = box.bottom - box.top;
    // The budget is centred in the box. Example with boxHeight 100, pad 14 and budget 56: top is
    // box.top + 22. If used is 70, the clamp below takes min(22, 100 - 14 - 70 = 16), then the max
    // with 14, giving box.top + 16.
    int top = box.top + std::max(pad, (boxHeight - budget) / 2);
    // Text longer than the room of the row moves up, but never above the padding.
    top = std::max<int>(box.top + pad, std::min<int>(top, box.bottom - pad - used));
    if (!view.picture.empty()) {
        // The picture is centred on the reserved text block, or on the padded box when that is
        // smaller, rather than on the actual text, so pictures line up across a row.
        const int iconTop = top + (std::min(budget, boxHeight - 2 * pad) - icon) / 2;
        DrawPicture(dc, c, view.picture, static_cast<float>(box.left + pad), static_cast<float>(iconTop),
                    static_cast<float>(icon), color::kAccent, fill);
    }
    DrawText(dc, view.text, RECT{left, top, left + titleWidth, top + titleHeight}, heading,
             view.enabled ? color::kText : color::kDisabled, DT_WORDBREAK);
    if (view.detail.empty()) return;
    const int detailTop = top + titleHeight + lineGap;
    // The detail may run down to half the padding above the box's bottom and is cut there with an
    // ellipsis. The max keeps the rectangle from turning upside down when the title already fills
    // the box.
    DrawText(dc, view.detail, RECT{left, detailTop, left + detailWidth, std::max<int>(detailTop, box.bottom - pad / 2)},
             body, view.enabled ? color::kSubtle : color::kDisabled, DT_WORDBREAK | DT_END_ELLIPSIS);
}

void PaintNav(HDC dc, Canvas& c, const View& view, RECT area, bool focused) {
    const COLORREF back = BackgroundOf(view.parent);
    FillRect(dc, area, back);
    const float radius = Line(view, 6);
    if (focused) FocusRing(c, view, area, radius);
    const RECT box = InsideRing(view, area);
    const bool lit = view.checked || view.hot;
    // A checked item shows a white card and a hovered one a light tint. Otherwise the fill is just
    // the parent colour, which also serves as the picture's background.
    const COLORREF fill = view.checked ? color::kCard : view.hot ? color::kAccentLight : back;
    // Only checked items get a border; a hovered item passes width 0, so RoundedBox draws the fill
    // only.
    if (lit) RoundedBox(c, box, radius, fill, color::kBorder, view.checked ? Line(view, 1) : 0.0f);
    const int icon = Scaled(view, 32), pad = Scaled(view, 10);
    if (!view.picture.empty()) {
        DrawPicture(dc, c, view.picture, static_cast<float>(box.left + pad),
                    static_cast<float>(box.top + (box.bottom - box.top - icon) / 2), static_cast<float>(icon),
                    color::kAccent, fill);
    }
    RECT text{box.left + pad + icon + Scaled(view, 12), box.top, box.right - pad, box.bottom};
    DrawText(dc, view.text, text, MakeFont(Scaled(view, 15), view.checked ? FW_SEMIBOLD : FW_NORMAL),
             view.checked ? color::kAccent : color::kText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void PaintFrameButton(HDC dc, Canvas& c, const View& view, RECT area, bool pressed, bool focused) {
    const COLORREF back = BackgroundOf(view.parent);
    // The ink adapts to a dark band (white) or a light surface (subtle grey); a close picture
    // turns the lit fill red and the ink white.
    const bool onBand = back == color::kBand;
    const bool danger = view.picture == L"close";
    COLORREF fill = back;
    COLORREF ink = onBand ? color::kWhite : color::kSubtle;
    // A menu button stays lit while its menu is open.
    if (view.hot || pressed || (view.kind == Kind::Menu && view.checked)) {
        fill = danger ? color::kDanger : (onBand ? color::kBandHover : color::kBorder);
        if (danger) ink = color::kWhite;
    }
    // Disabled ink overrides the lit ink.
    if (!view.enabled) ink = onBand ? color::kBandHover : color::kDisabled;
    FillRect(dc, area, back);
    const RECT box = InsideRing(view, area);
    // An unlit button draws no box, only the picture on the surface.
    if (fill != back) RoundedBox(c, box, Line(view, 4), fill, fill, 0.0f);
    if (focused) FocusRing(c, view, area, Line(view, 4), onBand ? color::kWhite : color::kAccent);
    std::wstring picture = view.picture;
    // The maximise check shows "restore down" while the window is maximised (unchecked).
    if (view.kind == Kind::Check && picture == L"maximize" && !view.checked) picture = L"restoredown";
    // A frame button with text and no picture shows only the text, centred.
    if (!view.text.empty() && picture.empty()) {
        DrawText(dc, view.text, area, FontOf(view), ink, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        return;
    }
    const int w = area.right - area.left, h = area.bottom - area.top;
    // The picture takes the largest square that fits, centred in the area.
    const float s = static_cast<float>(std::min(w, h));
    DrawPicture(dc, c, picture, area.left + (w - s) / 2, area.top + (h - s) / 2, s, ink, fill);
}

void PaintButton(HDC dc, Canvas& c, const View& view, RECT area, bool pressed, bool focused) {
    const COLORREF back = BackgroundOf(view.parent);
    FillRect(dc, area, back);
    const bool primary = view.look == L"primary";
    const bool link = view.look == L"link";
    COLORREF fill = primary ? color::kAccent : color::kCard;
    COLORREF border = primary ? color::kAccent : color::kControlBorder;
    COLORREF ink = primary ? color::kWhite : color::kText;
    if (!view.enabled) {
        // Disabled wins over hover: a disabled primary button turns grey with white text.
        fill = primary ? color::kBorder : color::kCard;
        border = color::kBorder;
        ink = primary ? color::kWhite : color::kDisabled;
    } else if (view.hot || pressed) {
        fill = primary ? color::kAccentHover : color::kAccentLight;
        border = primary ? color::kAccentHover : color::kAccent;
    }
    const float radius = Line(view, 4);
    // A link draws no box; its fill becomes the surface colour, used only as the picture's
    // background.
    if (link) {
        ink = view.enabled ? (view.hot ? color::kAccentHover : color::kAccent) : color::kDisabled;
        fill = back;
    } else if (focused) {
        // Focused: an accent border two pixels wide; on an accent button a
        // white line inside it.
        RoundedBox(c, area, radius, fill, color::kAccent, Line(view, 2));
        // The white line runs 2 pixels inside the 2-pixel accent border, with a radius smaller by
        // the same amount so that the curves stay parallel.
        if (primary) c.StrokeRoundedBox(area.left + Line(view, 2), area.top + Line(view, 2), area.right - Line(view, 2),
                                        area.bottom - Line(view, 2), radius - Line(view, 2), Line(view, 1), color::kWhite);
    } else {
        RoundedBox(c, area, radius, fill, border, Line(view, 1));
    }
    // A link has no box to colour, so it gets the outer focus ring instead.
    if (link && focused) FocusRing(c, view, area, radius);
    RECT text = area;
    if (!view.picture.empty()) {
        const int icon = Scaled(view, 16);
        const int textWidth = [&] {
            HGDIOBJ old = SelectObject(dc, FontOf(view));
            SIZE size{};
            GetTextExtentPoint32W(dc, view.text.c_str(), static_cast<int>(view.text.size()), &size);
            SelectObject(dc, old);
            return static_cast<int>(size.cx);
        }();
        // The picture, an 8-pixel gap and the text are centred as one group. Example at scale 1,
        // with the area 120 wide and the text 60: left = area.left + (120 - 60 - 16 - 8) / 2 =
        // area.left + 18, and the text starts at area.left + 42.
        const int left = area.left + (area.right - area.left - textWidth - icon - Scaled(view, 8)) / 2;
        DrawPicture(dc, c, view.picture, static_cast<float>(left),
                    static_cast<float>(area.top + (area.bottom - area.top - icon) / 2), static_cast<float>(icon), ink,
                    fill);
        text.left = left + icon + Scaled(view, 8);
        DrawText(dc, view.text, text, FontOf(view), ink, DT_SINGLELINE | DT_VCENTER);
    } else {
        DrawText(dc, view.text, text, FontOf(view), ink, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

// A check box or radio button: its box (a round one for a radio button) and
// its label; the focus ring goes around both.
void PaintCheck(HDC dc, Canvas& c, const View& view, RECT area, bool pressed, bool focused) {
    FillRect(dc, area, BackgroundOf(view.parent));
    const bool radio = view.kind == Kind::Radio;
    const int ring = Scaled(view, 4), size = Scaled(view, 16), gap = Scaled(view, 8);
    // The box starts one ring width in from the left, which leaves room for the focus ring, and is
    // centred vertically.
    const float left = static_cast<float>(area.left + ring);
    const float top = static_cast<float>(area.top + (area.bottom - area.top - size) / 2);
    const float right = left + size, bottom = top + size;
    COLORREF border = view.hot || pressed ? color::kAccent : color::kControlBorder;
    COLORREF fill = pressed ? color::kAccentLight : color::kCard;
    if (!view.enabled) {
        border = color::kBorder;
        fill = color::kWindow;
    }
    const COLORREF mark = view.enabled ? color::kAccent : color::kDisabled;
    if (radio) {
        const float cx = (left + right) / 2, cy = (top + bottom) / 2, r = size / 2.0f;
        c.FillCircle(cx, cy, r, fill);
        // The outline is drawn half a line inside the radius so the 1-pixel stroke stays within
        // the filled circle. A checked radio gets a mark-coloured outline and a dot half the box's
        // size.
        c.StrokeCircle(cx, cy, r - Line(view, 0.5f), Line(view, 1), view.checked ? mark : border);
        if (view.checked) c.FillCircle(cx, cy, size * 0.25f, mark);
    } else if (view.checked) {
        c.FillRoundedBox(left, top, right, bottom, Line(view, 3), mark);
        c.StrokeLines({{left + size * 0.24f, top + size * 0.52f}, {left + size * 0.42f, top + size * 0.7f},
                       {left + size * 0.76f, top + size * 0.32f}},
                      Line(view, 1.8f), color::kWhite);
    } else {
        c.FillRoundedBox(left, top, right, bottom, Line(view, 3), fill);
        c.StrokeRoundedBox(left, top, right, bottom, Line(view, 3), Line(view, 1), border);
    }
    HFONT font = FontOf(view);
    RECT text{static_cast<LONG>(right) + gap, area.top, area.right - ring, area.bottom};
    const UINT format = view.multiline ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (view.multiline) {
        // Wrapped labels are centred vertically as one block; the max makes text taller than the
        // area start at the top instead of above it.
        const int height = WrappedHeight(dc, view.text, font, text.right - text.left);
        text.top = std::max<LONG>(area.top, area.top + (area.bottom - area.top - height) / 2);
    }
    DrawText(dc, view.text, text, font, TextColorOf(view), format);
    if (!focused) return;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE label{};
    GetTextExtentPoint32W(dc, view.text.c_str(), static_cast<int>(view.text.size()), &label);
    SelectObject(dc, old);
    // The ring reaches the end of the label plus one ring width, capped at the area's right edge;
    // with no label it closes just past the box. Example at scale 1: text.left is area.left + 28,
    // so a label 100 wide puts the edge at area.left + 132.
    const LONG ringRight = view.text.empty() ? static_cast<LONG>(right) + ring : text.left + label.cx + ring;
    c.StrokeRoundedBox(static_cast<float>(area.left), static_cast<float>(area.top),
                       static_cast<float>(std::min(area.right, ringRight)), static_cast<float>(area.bottom),
                       Line(view, 4), Line(view, 2), color::kAccent);
}

// The child of a panel that has the keyboard focus and draws no ring of its
// own (edits, lists, trees and combo boxes); null when none has it or focus
// rings are not shown.
View* FocusedNativeChild(const View& panel) {
    HWND focus = GetFocus();
    // Only a direct child window of this panel qualifies, and only if its view is also a child of
    // this view. Owner-drawn controls are excluded because PaintOwnerDrawn draws their ring.
    if (!focus || !panel.window || GetParent(focus) != panel.window) return nullptr;
    View* child = ViewOfWindow(focus);
    if (!child || child->parent != &panel || IsOwnerDrawn(*child)) return nullptr;
    if (!FocusVisible()) return nullptr;
    return child;
}

// Menu popups: rows of 32 pixels, separators of 9, 6 above and below.
struct MenuMetrics {
    int row, separator, edge, textLeft, textRight, minimumWidth;
};

MenuMetrics MenuMetricsOf(const View& menu) {
    // The order follows the fields: row, separator, edge, textLeft, textRight and minimumWidth,
    // each scaled to the menu.
    return {Scaled(menu, 32), Scaled(menu, 9), Scaled(menu, 6), Scaled(menu, 16), Scaled(menu, 40), Scaled(menu, 200)};
}

HFONT MenuFont(const View& menu) {
    return MakeFont(Scaled(menu, 14), FW_NORMAL);
}

// A picture file filling `area`, loaded again at that size when it changed, so
// that the image library's filtering (not a stretch here) scales it.
void DrawPictureFile(HDC dc, const View& view, const RECT& area) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    // An empty area skips loading altogether.
    if (width <= 0 || height <= 0) return;
    const SIZE loaded = view.bitmap.size();
    // The file is decoded again only when the wanted size differs from the cached bitmap, so
    // repaints at the same size reuse it; if the result tests false, nothing is drawn.
    if (loaded.cx != width || loaded.cy != height) view.bitmap = pix::LoadPictureFile(view.pictureFile, width, height);
    if (!view.bitmap) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, view.bitmap.get());
    // The library's bitmaps carry premultiplied alpha: a transparent part
    // shows the panel's colour under it.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Constant alpha 255 leaves the per-pixel alpha as the only transparency. Source and
    // destination sizes match, so nothing is stretched.
    AlphaBlend(dc, area.left, area.top, width, height, source, 0, 0, width, height, blend);
    SelectObject(source, old);
    DeleteDC(source);
}

}  // namespace

bool IsOwnerDrawn(const View& view) {
    // These four kinds are painted by PaintOwnerDrawn.
    return view.kind == Kind::Button || view.kind == Kind::Menu || view.kind == Kind::Check || view.kind == Kind::Radio;
}

HFONT FontOf(const View& view) {
    // "body", an empty value and any other value all give the 13-pixel normal font.
    const std::wstring& font = view.font;
    if (font == L"title") return MakeFont(Scaled(view, 24), FW_SEMIBOLD);
    if (font == L"heading") return MakeFont(Scaled(view, 17), FW_SEMIBOLD);
    if (font == L"strong") return MakeFont(Scaled(view, 13), FW_SEMIBOLD);
    if (font == L"small") return MakeFont(Scaled(view, 12), FW_NORMAL);
    return MakeFont(Scaled(view, 13), FW_NORMAL);
}

COLORREF TextColorOf(const View& view) {
    // Disabled takes precedence over every look.
    if (!view.enabled) return color::kDisabled;
    if (view.look == L"onband") return color::kWhite;
    if (view.look == L"subtle") return color::kSubtle;
    if (view.look == L"accent") return color::kAccent;
    return color::kText;
}

HBRUSH BackgroundBrushOf(const View& view) {
    // Brushes are cached per colour for the life of the process and shared between views, so
    // callers must not delete them. The colour is looked up before the lock is taken.
    static std::mutex guard;
    static std::map<COLORREF, HBRUSH> brushes;
    const COLORREF c = BackgroundOf(&view);
    std::lock_guard lock(guard);
    HBRUSH& brush = brushes[c];
    if (!brush) brush = CreateSolidBrush(c);
    return brush;
}

void PaintPanel(HDC dc, const View& view, const RECT& area) {
    const COLORREF back = BackgroundOf(&view);
    // A card or dialog sits on its parent's colour around its edges; a root card has no parent and
    // uses its own colour.
    const bool card = view.look == L"card" || view.look == L"dialog";
    FillRect(dc, area, card && view.parent ? BackgroundOf(view.parent) : back);
    Canvas c(dc);
    if (view.look == L"card") {
        RoundedBox(c, area, Line(view, 8), color::kCard, color::kBorder, Line(view, 1));
    } else if (view.look == L"dialog") {
        FillRect(dc, area, color::kCard);
        // This brush is made and deleted on each paint, unlike the cached brushes from
        // BackgroundBrushOf.
        HBRUSH border = CreateSolidBrush(color::kBorder);
        FrameRect(dc, &area, border);
        DeleteObject(border);
    } else if (view.look == L"rule") {
        FillRect(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, color::kBorder);
    } else if (view.look == L"accent") {
        // A marker bar: rounded at both ends.
        FillRect(dc, area, BackgroundOf(view.parent));
        // A radius of half the shorter side rounds both ends fully.
        const float w = static_cast<float>(std::min(area.right - area.left, area.bottom - area.top));
        c.FillRoundedBox(static_cast<float>(area.left), static_cast<float>(area.top), static_cast<float>(area.right),
                         static_cast<float>(area.bottom), w / 2, color::kAccent);
    }
    // A native child can't draw this ring itself, so the panel draws it 3 scaled pixels outside
    // the child's placed rectangle.
    if (View* focused = FocusedNativeChild(view)) {
        RECT ring = focused->placed;
        InflateRect(&ring, Scaled(view, 3), Scaled(view, 3));
        FocusRing(c, view, ring, Line(view, 2));
    }
    const float w = static_cast<float>(area.right - area.left), h = static_cast<float>(area.bottom - area.top);
    const float s = std::min(w, h);
    // A picture file takes priority over a named picture.
    if (!view.pictureFile.empty()) {
        DrawPictureFile(dc, view, area);
    } else if (view.picture == L"spinner") {
        // Each animation step turns the 270-degree arc by 30 degrees, and negative steps count as
        // 0. Example: step 13 gives 390 % 360 = 30.
        const float start = static_cast<float>((view.animationStep < 0 ? 0 : view.animationStep) * 30 % 360);
        c.StrokeArc(area.left + w / 2, area.top + h / 2, s * 0.34f, start, 270.0f, s * 0.1f, color::kAccent);
    } else if (!view.picture.empty()) {
        // On a band the picture is drawn in white, elsewhere in the accent colour.
        DrawPicture(dc, c, view.picture, area.left + (w - s) / 2, area.top + (h - s) / 2, s,
                    back == color::kBand ? color::kWhite : color::kAccent, back);
    }
}

SIZE MeasureMenuPopup(const View& menu, const std::vector<View*>& items, std::vector<RECT>& rows) {
    const MenuMetrics m = MenuMetricsOf(menu);
    HDC dc = GetDC(nullptr);
    // Text is measured on the screen's DC with the menu font selected, and the old font is
    // restored before the DC is released.
    HGDIOBJ old = SelectObject(dc, MenuFont(menu));
    int width = m.minimumWidth;
    for (const View* item : items) {
        SIZE text{};
        GetTextExtentPoint32W(dc, item->text.c_str(), static_cast<int>(item->text.size()), &text);
        // All rows share one width: the widest label plus both margins, never less than the
        // minimum.
        width = std::max(width, static_cast<int>(text.cx) + m.textLeft + m.textRight);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    rows.clear();
    int top = m.edge;
    // Rows are stacked down from the top edge, and rows[i] belongs to items[i]. Example at scale 1
    // with item, separator, item: the tops are 6, 38 and 47, and the height is 6 + 32 + 9 + 32 + 6
    // = 85.
    for (const View* item : items) {
        const int height = item->kind == Kind::Separator ? m.separator : m.row;
        rows.push_back({0, top, width, top + height});
        top += height;
    }
    return {width, top + m.edge};
}

void PaintMenuPopup(HDC dc, const View& menu, const RECT& area, const std::vector<View*>& items,
                    const std::vector<RECT>& rows, int hot) {
    const MenuMetrics m = MenuMetricsOf(menu);
    Offscreen buffer(dc, area);
    HDC memory = buffer.dc();
    Canvas c(memory);
    FillRect(memory, area, color::kCard);
    // Only indices present in both vectors are painted. hot is compared by index, so a value that
    // matches no row, such as -1, highlights nothing.
    for (size_t i = 0; i < items.size() && i < rows.size(); ++i) {
        const View& item = *items[i];
        const RECT& row = rows[i];
        if (item.kind == Kind::Separator) {
            const int y = (row.top + row.bottom) / 2;
            // A separator is a 1-pixel line across the middle of its row, inset by the edge on
            // both sides.
            FillRect(memory, RECT{row.left + m.edge, y, row.right - m.edge, y + 1}, color::kBorder);
            continue;
        }
        if (static_cast<int>(i) == hot) {
            // The hot row's highlight is inset by the edge at the sides and by 1 pixel at the top
            // and bottom.
            RoundedBox(c, RECT{row.left + m.edge, row.top + 1, row.right - m.edge, row.bottom - 1}, Line(menu, 4),
                       color::kAccentLight, color::kAccentLight, 0.0f);
        }
        RECT text{row.left + m.textLeft, row.top, row.right - m.edge, row.bottom};
        DrawText(memory, item.text, text, MenuFont(menu), item.enabled ? color::kText : color::kDisabled,
                 DT_SINGLELINE | DT_VCENTER);
    }
    // A hairline border in the look's border colour.
    HBRUSH border = CreateSolidBrush(color::kControlBorder);
    FrameRect(memory, &area, border);
    DeleteObject(border);
    buffer.CopyTo(dc);
}

void PaintControlBorder(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    // GetWindowRect gives screen coordinates. Moving the rectangle to the origin matches the
    // window DC, which covers the non-client frame too, so the 1-pixel frame lands on the window's
    // outer edge.
    OffsetRect(&frame, -frame.left, -frame.top);
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    HBRUSH border = CreateSolidBrush(color::kControlBorder);
    FrameRect(dc, &frame, border);
    DeleteObject(border);
    ReleaseDC(window, dc);
}

void PaintOwnerDrawn(const DRAWITEMSTRUCT& item, const View& view) {
    const RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // A focused item shows its ring only while FocusVisible allows it.
    const bool focused = (item.itemState & ODS_FOCUS) != 0 && FocusVisible();
    // Painted off-screen, then copied, so hover changes do not flicker.
    Offscreen buffer(item.hDC, area);
    HDC dc = buffer.dc();
    Canvas c(dc);
    // The look is tested before the kind: a check with look "tile" paints as a tile, and a menu
    // with any look other than tile or nav paints as a frame button.
    if (view.look == L"tile") {
        PaintTile(dc, c, view, area, pressed, focused);
    } else if (view.look == L"nav") {
        PaintNav(dc, c, view, area, focused);
    } else if (view.look == L"frame" || view.kind == Kind::Menu) {
        PaintFrameButton(dc, c, view, area, pressed, focused);
    } else if (view.kind == Kind::Check || view.kind == Kind::Radio) {
        PaintCheck(dc, c, view, area, pressed, focused);
    } else {
        PaintButton(dc, c, view, area, pressed, focused);
    }
    buffer.CopyTo(item.hDC);
}

}  // namespace skinengine
