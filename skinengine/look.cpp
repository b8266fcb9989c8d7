// The engine's look: one palette, one font family in four sizes, one spacing
// grid of 8 pixels, and the pictures drawn with anti-aliased vector shapes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include <cmath>
#include <map>
#include <mutex>

#include "skinengine/objects.h"

namespace skinengine {
namespace {

namespace color {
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

ULONG_PTR g_gdiplusToken = 0;

Gdiplus::Color Plus(COLORREF c, BYTE alpha = 255) {
    return Gdiplus::Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
}

// The one font family: the system's UI face when present, else Tahoma.
const wchar_t* FontFamily() {
    static const wchar_t* family = [] {
        HDC dc = GetDC(nullptr);
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        wcscpy_s(wanted.lfFaceName, L"Segoe UI");
        bool found = false;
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

struct FontKey {
    int size;
    int weight;
    bool operator<(const FontKey& other) const {
        return size != other.size ? size < other.size : weight < other.weight;
    }
};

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

int Scaled(const View& view, int pixels) {
    const double scale = view.surface ? view.surface->scale : 1.0;
    return static_cast<int>(std::lround(pixels * scale));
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
    SetBkColor(dc, c);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

Gdiplus::GraphicsPath* RoundedPath(const Gdiplus::RectF& r, float radius) {
    auto* path = new Gdiplus::GraphicsPath();
    const float d = radius * 2;
    path->AddArc(r.X, r.Y, d, d, 180, 90);
    path->AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
    path->AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
    path->AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
    path->CloseFigure();
    return path;
}

void RoundedBox(Gdiplus::Graphics& g, const RECT& area, float radius, COLORREF fill, COLORREF border,
                float borderWidth) {
    Gdiplus::RectF r(area.left + 0.5f, area.top + 0.5f, area.right - area.left - 2.0f, area.bottom - area.top - 2.0f);
    std::unique_ptr<Gdiplus::GraphicsPath> path(RoundedPath(r, radius));
    Gdiplus::SolidBrush brush(Plus(fill));
    g.FillPath(&brush, path.get());
    if (borderWidth > 0) {
        Gdiplus::Pen pen(Plus(border), borderWidth);
        g.DrawPath(&pen, path.get());
    }
}

void Round(Gdiplus::Pen& pen) {
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
}

void Prepare(Gdiplus::Graphics& g) {
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
}

void DrawText(HDC dc, const std::wstring& text, RECT area, HFONT font, COLORREF c, UINT format) {
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, c);
    SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_NOPREFIX);
    SelectObject(dc, old);
}

// A picture in a square box; `ink` is the line colour of outline pictures.
void DrawPicture(Gdiplus::Graphics& g, const std::wstring& name, Gdiplus::RectF box, COLORREF ink) {
    const float s = std::min(box.Width, box.Height);
    const float cx = box.X + box.Width / 2, cy = box.Y + box.Height / 2;
    auto disc = [&](COLORREF c, float diameter) {
        Gdiplus::SolidBrush b(Plus(c));
        g.FillEllipse(&b, cx - diameter / 2, cy - diameter / 2, diameter, diameter);
    };
    auto glyphText = [&](const wchar_t* text, COLORREF c, float height) {
        HDC dc = g.GetHDC();
        const RECT area{static_cast<LONG>(box.X), static_cast<LONG>(box.Y), static_cast<LONG>(box.X + box.Width),
                        static_cast<LONG>(box.Y + box.Height)};
        DrawText(dc, text, area, MakeFont(static_cast<int>(height), FW_BOLD), c,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        g.ReleaseHDC(dc);
    };
    // The four message pictures: a coloured disc or triangle with a white sign.
    if (name == L"error" || name == L"x") {
        disc(color::kDanger, s);
        Gdiplus::Pen p(Plus(color::kWhite), s * 0.1f);
        Round(p);
        const float d = s * 0.18f;
        g.DrawLine(&p, cx - d, cy - d, cx + d, cy + d);
        g.DrawLine(&p, cx - d, cy + d, cx + d, cy - d);
    } else if (name == L"question" || name == L"?") {
        disc(color::kAccent, s);
        glyphText(L"?", color::kWhite, s * 0.62f);
    } else if (name == L"information" || name == L"i") {
        disc(color::kAccent, s);
        glyphText(L"i", color::kWhite, s * 0.62f);
    } else if (name == L"warning" || name == L"!") {
        Gdiplus::PointF corners[] = {
            {cx, box.Y + s * 0.06f}, {box.X + s * 0.98f, box.Y + s * 0.92f}, {box.X + s * 0.02f, box.Y + s * 0.92f}};
        Gdiplus::SolidBrush b(Plus(color::kWarning));
        Gdiplus::Pen edge(Plus(color::kWarning), s * 0.08f);
        Round(edge);
        g.FillPolygon(&b, corners, 3);
        g.DrawPolygon(&edge, corners, 3);
        Gdiplus::Pen p(Plus(color::kWhite), s * 0.1f);
        Round(p);
        g.DrawLine(&p, cx, cy - s * 0.14f, cx, cy + s * 0.12f);
        Gdiplus::SolidBrush dot(Plus(color::kWhite));
        g.FillEllipse(&dot, cx - s * 0.06f, cy + s * 0.22f, s * 0.12f, s * 0.12f);
    } else if (name == L"success") {
        disc(color::kSuccess, s);
        Gdiplus::Pen p(Plus(color::kWhite), s * 0.1f);
        Round(p);
        Gdiplus::PointF tick[] = {
            {cx - s * 0.2f, cy}, {cx - s * 0.05f, cy + s * 0.15f}, {cx + s * 0.22f, cy - s * 0.15f}};
        g.DrawLines(&p, tick, 3);
    } else if (name == L"close") {
        Gdiplus::Pen p(Plus(ink), s * 0.09f);
        Round(p);
        const float d = s * 0.22f;
        g.DrawLine(&p, cx - d, cy - d, cx + d, cy + d);
        g.DrawLine(&p, cx - d, cy + d, cx + d, cy - d);
    } else if (name == L"minimize") {
        Gdiplus::Pen p(Plus(ink), s * 0.08f);
        Round(p);
        g.DrawLine(&p, cx - s * 0.22f, cy, cx + s * 0.22f, cy);
    } else if (name == L"maximize") {
        Gdiplus::Pen p(Plus(ink), s * 0.07f);
        Round(p);
        g.DrawRectangle(&p, cx - s * 0.2f, cy - s * 0.2f, s * 0.4f, s * 0.4f);
    } else if (name == L"restoredown") {
        Gdiplus::Pen p(Plus(ink), s * 0.07f);
        Round(p);
        g.DrawRectangle(&p, cx - s * 0.22f, cy - s * 0.12f, s * 0.32f, s * 0.32f);
        Gdiplus::PointF back[] = {{cx - s * 0.1f, cy - s * 0.12f},
                                  {cx - s * 0.1f, cy - s * 0.22f},
                                  {cx + s * 0.22f, cy - s * 0.22f},
                                  {cx + s * 0.22f, cy + s * 0.1f},
                                  {cx + s * 0.1f, cy + s * 0.1f}};
        g.DrawLines(&p, back, 5);
    } else if (name == L"menu") {
        Gdiplus::Pen p(Plus(ink), s * 0.07f);
        Round(p);
        for (float dy : {-0.17f, 0.0f, 0.17f}) g.DrawLine(&p, cx - s * 0.22f, cy + s * dy, cx + s * 0.22f, cy + s * dy);
    } else if (name == L"help") {
        Gdiplus::Pen p(Plus(ink), s * 0.06f);
        Round(p);
        g.DrawEllipse(&p, cx - s * 0.26f, cy - s * 0.26f, s * 0.52f, s * 0.52f);
        glyphText(L"?", ink, s * 0.36f);
    } else if (name == L"home") {
        Gdiplus::Pen p(Plus(ink), s * 0.07f);
        Round(p);
        Gdiplus::PointF roof[] = {
            {cx - s * 0.28f, cy - s * 0.02f}, {cx, cy - s * 0.28f}, {cx + s * 0.28f, cy - s * 0.02f}};
        g.DrawLines(&p, roof, 3);
        Gdiplus::PointF walls[] = {{cx - s * 0.18f, cy - s * 0.1f},
                                   {cx - s * 0.18f, cy + s * 0.24f},
                                   {cx + s * 0.18f, cy + s * 0.24f},
                                   {cx + s * 0.18f, cy - s * 0.1f}};
        g.DrawLines(&p, walls, 4);
    } else if (name == L"up" || name == L"down") {
        Gdiplus::Pen p(Plus(ink), s * 0.09f);
        Round(p);
        const float d = name == L"up" ? -s * 0.1f : s * 0.1f;
        Gdiplus::PointF chevron[] = {{cx - s * 0.2f, cy - d}, {cx, cy + d}, {cx + s * 0.2f, cy - d}};
        g.DrawLines(&p, chevron, 3);
    } else if (name == L"calendar") {
        Gdiplus::Pen p(Plus(ink), s * 0.07f);
        Round(p);
        g.DrawRectangle(&p, cx - s * 0.24f, cy - s * 0.18f, s * 0.48f, s * 0.42f);
        g.DrawLine(&p, cx - s * 0.24f, cy - s * 0.04f, cx + s * 0.24f, cy - s * 0.04f);
        g.DrawLine(&p, cx - s * 0.12f, cy - s * 0.28f, cx - s * 0.12f, cy - s * 0.14f);
        g.DrawLine(&p, cx + s * 0.12f, cy - s * 0.28f, cx + s * 0.12f, cy - s * 0.14f);
    } else if (name == L"grip") {
        Gdiplus::SolidBrush b(Plus(ink));
        const float dot = s * 0.14f, step = s * 0.26f;
        for (int row = 0; row < 3; ++row) {
            for (int col = 2 - row; col < 3; ++col) {
                g.FillEllipse(&b, box.X + s * 0.18f + col * step, box.Y + s * 0.18f + row * step, dot, dot);
            }
        }
    } else if (name == L"logo") {
        // A shield with a check mark: the product's sign.
        Gdiplus::GraphicsPath shield;
        shield.AddBezier(cx, box.Y + s * 0.04f, cx + s * 0.2f, box.Y + s * 0.16f, cx + s * 0.36f, box.Y + s * 0.16f,
                         cx + s * 0.4f, box.Y + s * 0.16f);
        shield.AddBezier(cx + s * 0.4f, box.Y + s * 0.16f, cx + s * 0.42f, box.Y + s * 0.62f, cx + s * 0.2f,
                         box.Y + s * 0.84f, cx, box.Y + s * 0.96f);
        shield.AddBezier(cx, box.Y + s * 0.96f, cx - s * 0.2f, box.Y + s * 0.84f, cx - s * 0.42f, box.Y + s * 0.62f,
                         cx - s * 0.4f, box.Y + s * 0.16f);
        shield.AddBezier(cx - s * 0.4f, box.Y + s * 0.16f, cx - s * 0.36f, box.Y + s * 0.16f, cx - s * 0.2f,
                         box.Y + s * 0.16f, cx, box.Y + s * 0.04f);
        Gdiplus::LinearGradientBrush fill(Gdiplus::PointF(cx, box.Y), Gdiplus::PointF(cx, box.Y + s),
                                          Plus(RGB(66, 153, 225)), Plus(color::kAccent));
        g.FillPath(&fill, &shield);
        Gdiplus::Pen p(Plus(color::kWhite), s * 0.09f);
        Round(p);
        Gdiplus::PointF tick[] = {
            {cx - s * 0.17f, cy + s * 0.02f}, {cx - s * 0.04f, cy + s * 0.15f}, {cx + s * 0.19f, cy - s * 0.1f}};
        g.DrawLines(&p, tick, 3);
    } else {
        // Tile pictures: a tinted disc with an outline sign in the accent colour.
        disc(color::kAccentLight, s);
        Gdiplus::Pen p(Plus(color::kAccent), s * 0.055f);
        Round(p);
        const float u = s / 100.0f;
        auto X = [&](float v) { return box.X + (box.Width - s) / 2 + v * u; };
        auto Y = [&](float v) { return box.Y + (box.Height - s) / 2 + v * u; };
        if (name == L"photos") {
            g.DrawRectangle(&p, X(26), Y(32), 48 * u, 36 * u);
            Gdiplus::PointF hills[] = {{X(30), Y(62)}, {X(44), Y(48)}, {X(54), Y(58)}, {X(60), Y(52)}, {X(70), Y(62)}};
            g.DrawLines(&p, hills, 5);
            g.DrawEllipse(&p, X(58), Y(38), 7 * u, 7 * u);
        } else if (name == L"personal") {
            Gdiplus::PointF page[] = {{X(32), Y(24)}, {X(58), Y(24)}, {X(70), Y(36)},
                                      {X(70), Y(76)}, {X(32), Y(76)}, {X(32), Y(24)}};
            g.DrawLines(&p, page, 6);
            for (float y : {44.0f, 54.0f, 64.0f}) g.DrawLine(&p, X(40), Y(y), X(62), Y(y));
        } else if (name == L"advanced") {
            Gdiplus::PointF folder[] = {{X(24), Y(34)}, {X(42), Y(34)}, {X(48), Y(40)}, {X(76), Y(40)},
                                        {X(76), Y(70)}, {X(24), Y(70)}, {X(24), Y(34)}};
            g.DrawLines(&p, folder, 7);
            Gdiplus::PointF tick[] = {{X(40), Y(55)}, {X(47), Y(62)}, {X(60), Y(49)}};
            g.DrawLines(&p, tick, 3);
        } else if (name == L"schedule") {
            g.DrawEllipse(&p, X(26), Y(26), 48 * u, 48 * u);
            Gdiplus::PointF hands[] = {{X(50), Y(36)}, {X(50), Y(50)}, {X(60), Y(57)}};
            g.DrawLines(&p, hands, 3);
        } else if (name == L"restore" || name == L"backup") {
            g.DrawArc(&p, X(28), Y(28), 44 * u, 44 * u, name == L"restore" ? 200.0f : 340.0f, 290.0f);
            const float ax = name == L"restore" ? X(29) : X(71);
            Gdiplus::PointF arrow[] = {{ax - 8 * u, Y(40)}, {ax, Y(48)}, {ax + 8 * u, Y(40)}};
            g.DrawLines(&p, arrow, 3);
        } else if (name == L"drive") {
            g.DrawRectangle(&p, X(24), Y(38), 52 * u, 26 * u);
            g.DrawLine(&p, X(60), Y(51), X(66), Y(51));
        }
    }
}

void PaintTile(HDC dc, Gdiplus::Graphics& g, const View& view, RECT area, bool pressed) {
    const bool lit = view.hot || view.checked || pressed;
    FillRect(dc, area, BackgroundOf(view.parent));
    RoundedBox(g, area, static_cast<float>(Scaled(view, 8)), lit ? color::kAccentLight : color::kCard,
               lit ? color::kAccent : color::kBorder, lit ? 1.5f : 1.0f);
    const int pad = Scaled(view, 16), icon = Scaled(view, 44), gap = Scaled(view, 12);
    const int top = area.top + (area.bottom - area.top - icon) / 2;
    if (!view.picture.empty()) {
        DrawPicture(g, view.picture,
                    Gdiplus::RectF(static_cast<float>(area.left + pad), static_cast<float>(top),
                                   static_cast<float>(icon), static_cast<float>(icon)),
                    color::kAccent);
    }
    RECT text{area.left + pad + icon + gap, area.top + pad, area.right - pad, area.bottom - pad};
    RECT measure = text;
    HFONT heading = MakeFont(Scaled(view, 15), FW_SEMIBOLD), body = MakeFont(Scaled(view, 13), FW_NORMAL);
    // Centre the two blocks of text vertically as one.
    HGDIOBJ old = SelectObject(dc, heading);
    RECT h = measure;
    ::DrawTextW(dc, view.text.c_str(), -1, &h, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, body);
    RECT d = measure;
    ::DrawTextW(dc, view.detail.c_str(), -1, &d, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    const int lineGap = view.detail.empty() ? 0 : Scaled(view, 4);
    const int total = (h.bottom - h.top) + lineGap + (view.detail.empty() ? 0 : d.bottom - d.top);
    text.top = area.top + (area.bottom - area.top - total) / 2;
    DrawText(dc, view.text, text, heading, view.enabled ? color::kText : color::kDisabled, DT_WORDBREAK);
    text.top += (h.bottom - h.top) + lineGap;
    DrawText(dc, view.detail, text, body, view.enabled ? color::kSubtle : color::kDisabled, DT_WORDBREAK);
}

void PaintNav(HDC dc, Gdiplus::Graphics& g, const View& view, RECT area) {
    const COLORREF back = BackgroundOf(view.parent);
    FillRect(dc, area, back);
    const bool lit = view.checked || view.hot;
    if (lit) {
        RoundedBox(g, area, static_cast<float>(Scaled(view, 6)), view.checked ? color::kCard : color::kAccentLight,
                   color::kBorder, view.checked ? 1.0f : 0.0f);
    }
    if (view.checked) {
        RECT bar{area.left + Scaled(view, 1), area.top + Scaled(view, 10), area.left + Scaled(view, 5),
                 area.bottom - Scaled(view, 10)};
        FillRect(dc, bar, color::kAccent);
    }
    const int icon = Scaled(view, 32), pad = Scaled(view, 12);
    if (!view.picture.empty()) {
        DrawPicture(g, view.picture,
                    Gdiplus::RectF(static_cast<float>(area.left + pad),
                                   static_cast<float>(area.top + (area.bottom - area.top - icon) / 2),
                                   static_cast<float>(icon), static_cast<float>(icon)),
                    color::kAccent);
    }
    RECT text{area.left + pad * 2 + icon, area.top, area.right - pad, area.bottom};
    DrawText(dc, view.text, text, MakeFont(Scaled(view, 15), view.checked ? FW_SEMIBOLD : FW_NORMAL),
             view.checked ? color::kAccent : color::kText, DT_SINGLELINE | DT_VCENTER);
}

void PaintFrameButton(HDC dc, Gdiplus::Graphics& g, const View& view, RECT area, bool pressed) {
    const COLORREF back = BackgroundOf(view.parent);
    const bool onBand = back == color::kBand;
    const bool danger = view.picture == L"close";
    COLORREF fill = back;
    COLORREF ink = onBand ? color::kWhite : color::kSubtle;
    if (view.hot || pressed) {
        fill = danger ? color::kDanger : (onBand ? color::kBandHover : color::kBorder);
        if (danger) ink = color::kWhite;
    }
    if (!view.enabled) ink = onBand ? color::kBandHover : color::kDisabled;
    FillRect(dc, area, fill);
    std::wstring picture = view.picture;
    // The maximise check shows "restore down" while the window is maximised (unchecked).
    if (view.kind == Kind::Check && picture == L"maximize" && !view.checked) picture = L"restoredown";
    const int w = area.right - area.left, h = area.bottom - area.top;
    const float s = static_cast<float>(std::min(w, h));
    if (!view.text.empty() && picture.empty()) {
        DrawText(dc, view.text, area, FontOf(view), ink, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        return;
    }
    DrawPicture(g, picture, Gdiplus::RectF(area.left + (w - s) / 2, area.top + (h - s) / 2, s, s), ink);
}

void PaintButton(HDC dc, Gdiplus::Graphics& g, const View& view, RECT area, bool pressed, bool focused) {
    FillRect(dc, area, BackgroundOf(view.parent));
    const bool primary = view.look == L"primary";
    const bool link = view.look == L"link";
    COLORREF fill = primary ? color::kAccent : color::kCard;
    COLORREF border = primary ? color::kAccent : color::kControlBorder;
    COLORREF ink = primary ? color::kWhite : color::kText;
    if (!view.enabled) {
        fill = primary ? color::kBorder : color::kCard;
        border = color::kBorder;
        ink = primary ? color::kWhite : color::kDisabled;
    } else if (view.hot || pressed) {
        fill = primary ? color::kAccentHover : color::kAccentLight;
        border = primary ? color::kAccentHover : color::kAccent;
    }
    if (link) {
        ink = view.enabled ? (view.hot ? color::kAccentHover : color::kAccent) : color::kDisabled;
    } else {
        RoundedBox(g, area, static_cast<float>(Scaled(view, 4)), fill, border, 1.0f);
    }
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
        const int left = area.left + (area.right - area.left - textWidth - icon - Scaled(view, 8)) / 2;
        DrawPicture(
            g, view.picture,
            Gdiplus::RectF(static_cast<float>(left), static_cast<float>(area.top + (area.bottom - area.top - icon) / 2),
                           static_cast<float>(icon), static_cast<float>(icon)),
            ink);
        text.left = left + icon + Scaled(view, 8);
        DrawText(dc, view.text, text, FontOf(view), ink, DT_SINGLELINE | DT_VCENTER);
    } else {
        DrawText(dc, view.text, text, FontOf(view), ink, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (focused && !link) {
        RECT ring = area;
        InflateRect(&ring, -Scaled(view, 3), -Scaled(view, 3));
        SetTextColor(dc, primary ? color::kWhite : color::kText);
        DrawFocusRect(dc, &ring);
    }
}

}  // namespace

void StartPainting() {
    if (g_gdiplusToken) return;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr);
}

void StopPainting() {
    if (!g_gdiplusToken) return;
    Gdiplus::GdiplusShutdown(g_gdiplusToken);
    g_gdiplusToken = 0;
}

bool IsOwnerDrawn(const View& view) {
    if (view.kind == Kind::Button || view.kind == Kind::Menu) return true;
    return view.kind == Kind::Check && (view.look == L"tile" || view.look == L"nav" || view.look == L"frame");
}

HFONT FontOf(const View& view) {
    const std::wstring& font = view.font;
    if (font == L"title") return MakeFont(Scaled(view, 24), FW_SEMIBOLD);
    if (font == L"heading") return MakeFont(Scaled(view, 17), FW_SEMIBOLD);
    if (font == L"strong") return MakeFont(Scaled(view, 13), FW_SEMIBOLD);
    if (font == L"small") return MakeFont(Scaled(view, 12), FW_NORMAL);
    return MakeFont(Scaled(view, 13), FW_NORMAL);
}

COLORREF TextColorOf(const View& view) {
    if (!view.enabled) return color::kDisabled;
    if (view.look == L"onband") return color::kWhite;
    if (view.look == L"subtle") return color::kSubtle;
    if (view.look == L"accent") return color::kAccent;
    return color::kText;
}

HBRUSH BackgroundBrushOf(const View& view) {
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
    const bool card = view.look == L"card" || view.look == L"dialog";
    FillRect(dc, area, card && view.parent ? BackgroundOf(view.parent) : back);
    Gdiplus::Graphics g(dc);
    Prepare(g);
    if (view.look == L"card") {
        RoundedBox(g, area, static_cast<float>(Scaled(view, 8)), color::kCard, color::kBorder, 1.0f);
    } else if (view.look == L"dialog") {
        Gdiplus::Pen pen(Plus(color::kBorder), 1.0f);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeNone);
        g.DrawRectangle(&pen, static_cast<INT>(area.left), static_cast<INT>(area.top),
                        static_cast<INT>(area.right - area.left - 1), static_cast<INT>(area.bottom - area.top - 1));
    } else if (view.look == L"rule") {
        RECT line{area.left, area.bottom - 1, area.right, area.bottom};
        FillRect(dc, line, color::kBorder);
    }
    if (view.picture == L"spinner") {
        const float s = static_cast<float>(std::min(area.right - area.left, area.bottom - area.top)) * 0.8f;
        const float x = area.left + (area.right - area.left - s) / 2, y = area.top + (area.bottom - area.top - s) / 2;
        Gdiplus::Pen pen(Plus(color::kAccent), s * 0.12f);
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        const float start = static_cast<float>((view.animationStep < 0 ? 0 : view.animationStep) * 30 % 360);
        g.DrawArc(&pen, x, y, s, s, start, 270.0f);
    } else if (!view.picture.empty()) {
        const float w = static_cast<float>(area.right - area.left), h = static_cast<float>(area.bottom - area.top);
        const float s = std::min(w, h);
        DrawPicture(g, view.picture, Gdiplus::RectF(area.left + (w - s) / 2, area.top + (h - s) / 2, s, s),
                    back == color::kBand ? color::kWhite : color::kAccent);
    }
}

void PaintOwnerDrawn(const DRAWITEMSTRUCT& item, const View& view) {
    HDC dc = item.hDC;
    const RECT area = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
    // Paint off-screen, then copy, so hover changes do not flicker.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, area.right - area.left, area.bottom - area.top);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    SetViewportOrgEx(memory, -area.left, -area.top, nullptr);
    {
        Gdiplus::Graphics g(memory);
        Prepare(g);
        if (view.look == L"tile") {
            PaintTile(memory, g, view, area, pressed);
        } else if (view.look == L"nav") {
            PaintNav(memory, g, view, area);
        } else if (view.look == L"frame" || view.kind == Kind::Menu) {
            PaintFrameButton(memory, g, view, area, pressed);
        } else {
            PaintButton(memory, g, view, area, pressed, focused);
        }
    }
    SetViewportOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace skinengine
