// The pane under every editing canvas: a world plane in 16.16 units shown at a zoom, with the
// world origin of the pane, the scrollable world bounded to +-9600 units and the pixels to
// +-4800, scroll bars over a fixed +-2400 range, automatic scrolling while a drag leaves the
// pane, and a focus point kept in place when the zoom changes. World y grows upwards, pixel y
// downwards: every conversion negates y.
#pragma once
#include "framework/Framework.h"
#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"

constexpr Fixed kScrollWorldExtent = 0x25800000; // 9600.0
constexpr int32_t kScrollPixelClamp = 4800;
constexpr int32_t kScrollHalfRange = 2400;

struct ScrollPoint {
    int32_t x = 0, y = 0;
};

class ScrollPane : public Pane {
public:
    explicit ScrollPane(int flags = 3);

    // Pane operations.
    void Draw(int kind, int hScroll, int vScroll) override;
    void AdjustToWindow() override;
    void ComputeScrollLimits() override;
    void GetContentRect(RECT* out) override;
    void VScrollAttached() override;
    void HScrollAttached() override;
    int AcceptsDrop(Pane*) override { return 1; }

    virtual void SetScale(double scale);
    // Called after every change of zoom, size or origin.
    virtual void ScaleChanged() {}
    // Scrolls one line step towards a pointer outside the visible area; 1 when it scrolled.
    int ScrollBy(int x, int y);

    FixedPoint2 ScreenToWorld(int32_t px, int32_t py, int mode) const;
    ScrollPoint WorldToScreen(Fixed x, Fixed y, int mode) const;
    void SetScrollLimits(Fixed originX, Fixed originY);
    void SetWorldOrigin(Fixed x, Fixed y) { worldOrigin = {x, y}; }
    void ShiftOrigin(Fixed fromX, Fixed fromY, Fixed toX, Fixed toY);
    FixedPoint2 ClampWorldPoint(Fixed x, Fixed y, int useDefault) const;
    void SetZoom(Fixed zoom, int32_t yShift, Fixed inverseZoom, int32_t inverseShift);
    void RecomputeScale();
    double ZoomToFitRect(const RECT& rect);
    FixedPoint2 ScrollPositionToWorld(int32_t h, int32_t v) const;
    ScrollPoint WorldToScrollPosition(Fixed x, Fixed y) const;
    static ScrollPoint AlignToGrid(int32_t x, int32_t y, int32_t gridX, int32_t gridY);
    void SetFillColor(const RGB16& colour) { fillColour = colour; }

    // Read-outs.
    Fixed GetZoom() const { return zoom; }
    double GetScale() const { return scale; }
    FixedPoint2 GetWorldOrigin() const { return worldOrigin; }
    ScrollPoint GetOriginOffset() const { return originOffset; }
    RECT GetPixelLimits() const { return RECT{minX, minY, maxX, maxY}; }
    Fixed GetInverseZoom() const { return inverseZoom; }
    int32_t GetInverseShift() const { return inverseShift; }
    int32_t GetLineStepH() const { return lineStepH; }
    int32_t GetLineStepV() const { return lineStepV; }
    // The visible extent: the pane's size, cut to the pixel limits.
    ScrollPoint VisibleExtent() const;

    RGB16 fillColour{0xFFFF, 0xFFFF, 0xFFFF};
    double baseScale = 1.0;
    double scale = 1.0;
    FixedPoint2 worldOrigin{0, 0};
    FixedPoint2 focusPoint{0, 0};
    ScrollPoint originOffset;
    // Tracking points: they all move with the picture when the pane scrolls itself.
    ScrollPoint anchorPoint, currentPoint, previousPoint, referencePoint, spareA, mousePoint,
        focusPixel, spareB;
    int32_t minX = -9600, minY = -9600, maxX = 9600, maxY = 9600;
    Fixed zoom = kFixedOne;
    Fixed inverseZoom = kFixedOne;
    int32_t yShift = 0;
    int32_t inverseShift = 0;
    Fixed scrollFactorX = kFixedOne, scrollFactorY = kFixedOne;
    Fixed scrollInverseX = kFixedOne, scrollInverseY = kFixedOne;
    int32_t scrollShiftX = 0, scrollShiftY = 0;
    int32_t worldShiftX = 0, worldShiftY = 0;
    int32_t lineStepH = 1, lineStepV = 1;
    Fixed spare = 0;

protected:
    // How the scroll bars' thickness is taken off the pane when the pointer's place is judged.
    RECT AreaLessBars() const;
};

// Degrees to radians in 16.16.
Fixed FixDegToRad(Fixed degrees);
