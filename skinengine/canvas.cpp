/*
 * Draws anti-aliased shapes by writing straight into the pixels of a 32-bit DIB section. Offscreen
 * builds a memory device context over such a bitmap, shifting its origin so drawing in the target
 * area's logical coordinates lands at the bitmap's top-left. Canvas reads that bitmap's bits,
 * size, stride and viewport origin from a device context, and every shape funnels into Cover.
 * Cover walks a bounding box of pixels and blends a colour by a share taken from a distance
 * function, mostly 0.5 minus the signed distance, clamped to 0..1. AddBezier flattens curves into
 * point lists of the kind StrokeLines and FillPolygon take.
 */
#include "skinengine/canvas.h"

#include <algorithm>
#include <cmath>

namespace skinengine {
namespace {

// Converts the degrees ArcPoints receives into the radians cos and sin need.
constexpr float kPi = 3.14159265358979f;

float Clamp01(float value) {
    // Keeps coverage shares and mix factors in 0..1; negative values become 0 and values above 1
    // become 1.
    return std::min(1.0f, std::max(0.0f, value));
}

// The distance from (x, y) to the segment a-b.
float SegmentDistance(float x, float y, PointF a, PointF b) {
    // t is where the point projects onto the segment's line, as a fraction of a-b; a zero-length
    // segment uses t = 0, so the distance is to a.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0;
    // Clamping keeps the closest point on the segment, which rounds the ends. Example: a=(0,0),
    // b=(10,0), point (15,3) gives t=1.5, clamped to 1, so the distance is hypot(5,3) ≈ 5.83.
    t = Clamp01(t);
    const float ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

float PolylineDistance(float x, float y, const std::vector<PointF>& points, bool closed) {
    // With no points the loop never runs and the result stays huge, so any coverage built on it is
    // 0 and nothing is drawn.
    float best = 1e9f;
    const size_t count = points.size();
    // A single point is measured as a dot, so a one-point stroke draws a round spot.
    if (count == 1) return std::hypot(x - points[0].x, y - points[0].y);
    for (size_t i = 0; i + 1 < count; ++i) best = std::min(best, SegmentDistance(x, y, points[i], points[i + 1]));
    // The closing edge is added only for three or more points; with two it would repeat the only
    // segment.
    if (closed && count > 2) best = std::min(best, SegmentDistance(x, y, points[count - 1], points[0]));
    return best;
}

// Even-odd inside test.
bool Inside(float x, float y, const std::vector<PointF>& points) {
    bool inside = false;
    // j trails i, so each pass tests the edge from points[j] to points[i], starting with the
    // closing edge from the last point to the first.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const PointF& a = points[i];
        const PointF& b = points[j];
        // The first test asks whether the edge straddles the horizontal line through y, which also
        // keeps b.y - a.y from being zero; the second asks whether the edge crosses that line
        // right of x. Each crossing flips the parity.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Signed distance to a box with rounded corners (negative inside).
float RoundedBoxDistance(float x, float y, float left, float top, float right, float bottom, float radius) {
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float hx = (right - left) / 2, hy = (bottom - top) / 2;
    // Capping the radius at the half sizes keeps the corner circles from overlapping.
    radius = std::min({radius, hx, hy});
    // q is how far the point lies past the inner box, which is the box shrunk by the radius,
    // measured on each axis from the centre.
    const float qx = std::abs(x - cx) - (hx - radius), qy = std::abs(y - cy) - (hy - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Example: box 0,0,20,10 with radius 3 and point (10,5) gives qx=-7, qy=-2, outside 0, so -2-3
    // = -5: five pixels inside the nearest edge.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

COLORREF Mix(COLORREF a, COLORREF b, float t) {
    t = Clamp01(t);
    // Per-channel linear blend rounded to the nearest value: t=0 gives a and t=1 gives b.
    auto channel = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

std::vector<PointF> ArcPoints(float cx, float cy, float radius, float start, float sweep) {
    // About one segment per 6 degrees and at least 8. Example: a 90-degree sweep takes 15 steps, a
    // 30-degree sweep 8; a negative sweep runs the other way.
    const int steps = std::max(8, static_cast<int>(std::abs(sweep) / 6));
    std::vector<PointF> points;
    for (int i = 0; i <= steps; ++i) {
        // With screen y pointing down, growing angles turn clockwise.
        const float angle = (start + sweep * i / steps) * kPi / 180;
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return points;
}

}  // namespace

Offscreen::Offscreen(HDC target, const RECT& area) : area_(area) {
    // A side of at least 1 keeps an empty area from asking for a zero-sized bitmap.
    const int width = std::max<LONG>(1, area.right - area.left), height = std::max<LONG>(1, area.bottom - area.top);
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so row 0 is the top row; 32 bits with BI_RGB is
    // the only format Canvas accepts.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The previous bitmap is kept so the destructor can select it back.
    old_ = SelectObject(dc_, bitmap_);
    // Example: an area at left 100, top 50 maps logical (100,50) to bitmap pixel (0,0).
    SetViewportOrgEx(dc_, -area.left, -area.top, nullptr);
}

Offscreen::~Offscreen() {
    // The original object goes back in before deletion, since a bitmap still selected into a
    // device context cannot be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void Offscreen::CopyTo(HDC target) const {
    // The origin is reset only for the copy, so the blit reads from bitmap (0,0), and is then
    // restored so later drawing keeps the area's coordinates.
    SetViewportOrgEx(dc_, 0, 0, nullptr);
    BitBlt(target, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, dc_, 0, 0, SRCCOPY);
    SetViewportOrgEx(dc_, -area_.left, -area_.top, nullptr);
}

Canvas::Canvas(HDC dc) {
    DIBSECTION section{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    // GetObjectW fills a whole DIBSECTION only for DIB sections; if any check fails, bits_ stays
    // null and each drawing call returns at once.
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) || section.dsBm.bmBitsPixel != 32 ||
        !section.dsBm.bmBits)
        return;
    bits_ = static_cast<BYTE*>(section.dsBm.bmBits);
    width_ = section.dsBm.bmWidth;
    // Top-down DIBs report a negative height.
    height_ = std::abs(section.dsBm.bmHeight);
    stride_ = section.dsBm.bmWidthBytes;
    // Adding this origin to logical coordinates gives bitmap pixels.
    GetViewportOrgEx(dc, &origin_);
}

template <typename Coverage, typename Color>
void Canvas::Cover(float left, float top, float right, float bottom, const Coverage& coverage, const Color& color) {
    if (!bits_) return;
    // Pending GDI work, such as text, must reach the bitmap before these pixels are read and
    // blended.
    GdiFlush();  // GDI's drawing on the bitmap lands before ours
    const int ox = static_cast<int>(origin_.x), oy = static_cast<int>(origin_.y);
    // Bounds become device pixels, widened by one on each side for the anti-aliased fringe and
    // clipped to the bitmap. Example: left 110.3 with origin x -100 starts at column 9.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) + ox - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) + oy - 1);
    const int x1 = std::min(width_, static_cast<int>(std::ceil(right)) + ox + 1);
    const int y1 = std::min(height_, static_cast<int>(std::ceil(bottom)) + oy + 1);
    for (int py = y0; py < y1; ++py) {
        // Shares are sampled at pixel centres in logical coordinates.
        const float y = static_cast<float>(py - oy) + 0.5f;
        // The colour depends only on y, so it is computed once per row; this is what makes
        // vertical gradients possible.
        const COLORREF c = color(y);
        BYTE* row = bits_ + static_cast<size_t>(py) * stride_;
        for (int px = x0; px < x1; ++px) {
            const float share = coverage(static_cast<float>(px - ox) + 0.5f, y);
            // Pixels with no share are left untouched.
            if (share <= 0) continue;
            BYTE* pixel = row + px * 4;  // blue, green, red, unused
            auto blend = [share](BYTE& under, int over) {
                // Example: under 0, over 255, share 0.5 gives 127.5, which lround rounds up to
                // 128.
                under = static_cast<BYTE>(std::lround(under + (over - under) * share));
            };
            blend(pixel[0], GetBValue(c));
            blend(pixel[1], GetGValue(c));
            blend(pixel[2], GetRValue(c));
        }
    }
}

void Canvas::FillCircle(float cx, float cy, float radius, COLORREF color) {
    Cover(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [=](float x, float y) { return Clamp01(0.5f - (std::hypot(x - cx, y - cy) - radius)); },
        [color](float) { return color; });
}

void Canvas::StrokeCircle(float cx, float cy, float radius, float width, COLORREF color) {
    const float reach = radius + width / 2;
    Cover(
        cx - reach, cy - reach, cx + reach, cy + reach,
        [=](float x, float y) { return Clamp01(width / 2 + 0.5f - std::abs(std::hypot(x - cx, y - cy) - radius)); },
        [color](float) { return color; });
}

void Canvas::StrokeArc(float cx, float cy, float radius, float startDegrees, float sweepDegrees, float width,
                       COLORREF color) {
    // Arcs are polylines, so their ends come out round like any stroke.
    StrokeLines(ArcPoints(cx, cy, radius, startDegrees, sweepDegrees), width, color);
}

void Canvas::StrokeLines(const std::vector<PointF>& points, float width, COLORREF color, bool closed) {
    if (points.empty()) return;
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const PointF& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // The bounds are the points' box grown by half the width, so the round ends fit.
    const float half = width / 2;
    Cover(
        left - half, top - half, right + half, bottom + half,
        [&](float x, float y) { return Clamp01(half + 0.5f - PolylineDistance(x, y, points, closed)); },
        [color](float) { return color; });
}

void Canvas::FillPolygon(const std::vector<PointF>& points, COLORREF color) {
    // With both colours equal, the gradient gives the same colour on every row.
    FillPolygon(points, color, color, 0, 1);
}

void Canvas::FillPolygon(const std::vector<PointF>& points, COLORREF top, COLORREF bottom, float y0, float y1) {
    // Fewer than three points enclose no area.
    if (points.size() < 3) return;
    float left = points[0].x, right = left, up = points[0].y, down = up;
    for (const PointF& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        up = std::min(up, p.y);
        down = std::max(down, p.y);
    }
    // No widening is needed here, since Cover already adds a pixel on each side.
    Cover(
        left, up, right, down,
        [&](float x, float y) {
            const float edge = PolylineDistance(x, y, points, true);
            // The edge distance is signed positive inside. Example: a centre 0.3 outside the edge
            // gets 0.2.
            return Clamp01(0.5f + (Inside(x, y, points) ? edge : -edge));
        },
        [=](float y) { return Mix(top, bottom, y1 > y0 ? (y - y0) / (y1 - y0) : 0); });
}

void Canvas::FillRoundedBox(float left, float top, float right, float bottom, float radius, COLORREF color) {
    Cover(
        left, top, right, bottom,
        [=](float x, float y) { return Clamp01(0.5f - RoundedBoxDistance(x, y, left, top, right, bottom, radius)); },
        [color](float) { return color; });
}

void Canvas::StrokeRoundedBox(float left, float top, float right, float bottom, float radius, float width,
                              COLORREF color) {
    // The outline's middle runs half its width inside the edges.
    const float h = width / 2;
    Cover(
        left, top, right, bottom,
        [=](float x, float y) {
            // Shrinking the box and its radius by h puts the outline's middle line there; |d| is
            // the distance from that line, so pixels within h of it are fully covered.
            const float d = RoundedBoxDistance(x, y, left + h, top + h, right - h, bottom - h, radius - h);
            return Clamp01(h + 0.5f - std::abs(d));
        },
        [color](float) { return color; });
}

void AddBezier(std::vector<PointF>& points, PointF p0, PointF p1, PointF p2, PointF p3) {
    constexpr int kSteps = 16;
    for (int i = 1; i <= kSteps; ++i) {
        // Sixteen even steps from t=1/16 to 1, appended to `points`; the caller must already hold
        // p0 for the curve to join up, and chained curves share no duplicate points.
        const float t = static_cast<float>(i) / kSteps, u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        points.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

}  // namespace skinengine
