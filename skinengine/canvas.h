#pragma once
// Anti-aliased drawing of the look's shapes on a 32-bit device-independent
// bitmap. Each pixel takes its share of a shape from the distance between the
// pixel's centre and the shape's edge, so circles, lines and rounded boxes
// come out smooth the same way on every system and at every scale. Text is
// left to GDI on the same device context. Internal to the skin engine.
#include <windows.h>

#include <vector>

namespace skinengine {

struct PointF {
    float x, y;
};

// An off-screen device context over a 32-bit top-down bitmap, for painting
// without flicker; copied to the target with CopyTo.
class Offscreen {
public:
    Offscreen(HDC target, const RECT& area);
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;
    ~Offscreen();
    // Logical coordinates are those of `area` on the target.
    [[nodiscard]] HDC dc() const { return dc_; }
    void CopyTo(HDC target) const;

private:
    RECT area_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

class Canvas {
public:
    // Draws on the bitmap selected into `dc` (an Offscreen's), in the dc's
    // logical coordinates; draws nothing when the bitmap is not 32-bit.
    explicit Canvas(HDC dc);

    void FillCircle(float cx, float cy, float radius, COLORREF color);
    void StrokeCircle(float cx, float cy, float radius, float width, COLORREF color);
    // Angles in degrees, clockwise from the positive x axis (screen y down).
    void StrokeArc(float cx, float cy, float radius, float startDegrees, float sweepDegrees, float width,
                   COLORREF color);
    // Lines through the points with round ends and joins.
    void StrokeLines(const std::vector<PointF>& points, float width, COLORREF color, bool closed = false);
    void FillPolygon(const std::vector<PointF>& points, COLORREF color);
    // A polygon shaded from `top` at y0 to `bottom` at y1.
    void FillPolygon(const std::vector<PointF>& points, COLORREF top, COLORREF bottom, float y0, float y1);
    // A box with rounded corners: left, top, right, bottom edges as given.
    void FillRoundedBox(float left, float top, float right, float bottom, float radius, COLORREF color);
    // Its outline, drawn inside the edges.
    void StrokeRoundedBox(float left, float top, float right, float bottom, float radius, float width,
                          COLORREF color);

private:
    // Blends `color(y)` into every pixel of the bounds by the share
    // `coverage(x, y)` (0 to 1) the shape has of the pixel's centre.
    template <typename Coverage, typename Color>
    void Cover(float left, float top, float right, float bottom, const Coverage& coverage, const Color& color);

    BYTE* bits_ = nullptr;
    int width_ = 0, height_ = 0, stride_ = 0;
    POINT origin_{};  // the device point of logical (0, 0)
};

// Points along a cubic Bézier curve, the first one left out.
void AddBezier(std::vector<PointF>& points, PointF p0, PointF p1, PointF p2, PointF p3);

}  // namespace skinengine
