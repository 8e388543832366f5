/*
 * Maps pixels, world units and scroll bar positions onto one another, keeps the view in place
 * through zooming and scrolling, and paints the pane's ground. The other figures rest on the world
 * origin and on the zoom with its inverse: SetScrollLimits derives the pixel offset and edges from
 * them, ComputeScrollLimits the bar factors as well. After a change of origin or zoom one of the
 * two must run before places are turned into pixels. Zooming holds the focus pixel and shifts the
 * origin until the same world point lies under it again, while Draw takes a new origin from a bar
 * that has moved.
 */
#include "editors/ScrollPane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/PortDrawing.h"

namespace {

constexpr int64_t kOne = 0x10000;
// Small factors are doubled towards 512 before they become 16.16, which keeps more of their bits;
// the shift stored beside the factor takes the doublings off again on use.
constexpr int32_t kPrecision = 512;
constexpr int32_t kMaxDoublings = 10;

// Whole part plus one when the fraction is at least a half.
int32_t RoundHalfUp(int64_t fixed) { return int32_t((fixed + 0x8000) >> 16); }

int32_t ClampPixel(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -kScrollPixelClamp, kScrollPixelClamp));
}

Fixed ScrollToFixed(double v)
{
    // The lower bound is one above INT32_MIN so that the result can be negated without overflow.
    return Fixed(std::clamp<int64_t>(std::llround(v * double(kOne)), int64_t(INT32_MIN) + 1,
        int64_t(INT32_MAX)));
}

// A 16.16 product whose whole part beyond 4800 either way stands for the far edge of the world.
// The multiply's own overflow status and whole part say how far out the product went.
Fixed MulClampedToWorld(Fixed a, Fixed b)
{
    // Status and whole part belong to this multiply, so both are read before another one runs.
    // Zoom 2.0 times 3000.0 gives 6000, beyond 4800, and returns 9600.0.
    const Fixed p = FixMulCall(a, b);
    const bool over = FixStatus == kFixOverflow;
    const int32_t whole = FixHighWord;
    if ((over && whole > 0) || whole > kScrollPixelClamp)
        return kScrollWorldExtent;
    if ((over && whole < 0) || whole < -kScrollPixelClamp)
        return -kScrollWorldExtent;
    return p;
}

// The count of doublings (at most 10) that brings f to the precision threshold, and f so scaled.
int32_t Doublings(double* f)
{
    int32_t shift = 0;
    while (*f < kPrecision && shift < kMaxDoublings) {
        *f *= 2;
        shift++;
    }
    return shift;
}

} // namespace

ScrollPane::ScrollPane(int flags) : Pane(flags) {}

ScrollPoint ScrollPane::VisibleExtent() const
{
    // maxX and maxY are the pixels where the world ends, so a pane larger than the world is cut
    // there. They turn negative when that edge lies before the pane's start, hence the guards in
    // ClampWorldPoint.
    return ScrollPoint{std::min<int32_t>(visibleRect_.right - visibleRect_.left, maxX),
        std::min<int32_t>(visibleRect_.bottom - visibleRect_.top, maxY)};
}

// Mode 1 gives a place by adding the world origin; other modes give a bare distance. At scale 2
// the ratio 0.5 is held as 512 with shift 10, so 100 pixels make 100 * 512 / 1024 = 50 units.
FixedPoint2 ScrollPane::ScreenToWorld(int32_t px, int32_t py, int mode) const
{
    const int16_t sx = int16_t(px), sy = int16_t(py);
    Fixed x = FixMulShift(inverseZoom, sx, int16_t(inverseShift));
    Fixed y = FixMulShift(inverseZoom, int16_t(-sy), int16_t(inverseShift));
    if (mode == 1) {
        // A sum that leaves the 32-bit range becomes the world's edge instead of wrapping to the
        // other side.
        auto add = [](Fixed a, Fixed b) {
            const int64_t sum = int64_t(a) + b;
            if (sum > INT32_MAX)
                return kScrollWorldExtent;
            if (sum < INT32_MIN)
                return -kScrollWorldExtent;
            return Fixed(sum);
        };
        x = add(x, worldOrigin.x);
        y = add(y, worldOrigin.y);
    }
    return FixedPoint2{x, y};
}

// With zoom 2.0 and origin x 10.0 the offset is 20, so world x 15.0 lands on pixel 30 - 20 = 10 in
// mode 1. Other modes leave the offset out and convert a distance.
ScrollPoint ScrollPane::WorldToScreen(Fixed x, Fixed y, int mode) const
{
    const Fixed X = MulClampedToWorld(zoom, x);
    // -32768.0 has no positive twin: the largest value stands for it.
    Fixed Y = MulClampedToWorld(zoom, y == INT32_MIN ? INT32_MAX : FixNegate(y));
    if (yShift > 0) {
        // yShift halves y alone, once per step. The cap at 31 keeps the shift count valid.
        Y = Fixed(int64_t(Y) >> std::min(yShift, 31));
        Y = std::clamp(Y, -kScrollWorldExtent, kScrollWorldExtent);
    }
    ScrollPoint p{RoundHalfUp(X), RoundHalfUp(Y)};
    if (mode == 1) {
        p.x = ClampPixel(int64_t(p.x) - originOffset.x);
        p.y = ClampPixel(int64_t(p.y) - originOffset.y);
    }
    return p;
}

// The origin is a parameter because Draw derives the limits before it stores the new origin. At
// zoom 0.25 the world reaches 2400 pixels each way; with origin x 400.0 the offset is 100, so minX
// is -2500 and maxX 2300.
void ScrollPane::SetScrollLimits(Fixed originX, Fixed originY)
{
    originOffset
        = ScrollPoint{FixMulToInt(zoom, originX), FixMulToInt(zoom, FixNegate(originY))};
    const int64_t extent = FixMulToInt(zoom, kScrollWorldExtent);
    minX = int32_t(std::max<int64_t>(-extent - originOffset.x, -kScrollPixelClamp));
    minY = int32_t(std::max<int64_t>(-extent - originOffset.y, -kScrollPixelClamp));
    maxX = int32_t(std::min<int64_t>(extent - originOffset.x, kScrollPixelClamp));
    maxY = int32_t(std::min<int64_t>(extent - originOffset.y, kScrollPixelClamp));
}

void ScrollPane::ShiftOrigin(Fixed fromX, Fixed fromY, Fixed toX, Fixed toY)
{
    // If the pixel that showed 50 now shows 25, the origin moves by 25 - 2 * 0 - 0 = +25 and the
    // pixel shows 50 again.
    worldOrigin.x = Fixed(int64_t(worldOrigin.x) - (int64_t(toX) - fromX));
    worldOrigin.y = Fixed(int64_t(worldOrigin.y) - (int64_t(toY) - fromY));
    if (vScrollBar_ != nullptr || hScrollBar_ != nullptr) {
        GetContentRect(&contentRect_);
        ComputeScrollLimits();
    } else {
        SetScrollLimits(worldOrigin.x, worldOrigin.y);
    }
}

// A visible point comes back unchanged. One outside becomes the point at centreX_, centreY_ when
// useDefault is set, else the point under the nearest visible pixel.
FixedPoint2 ScrollPane::ClampWorldPoint(Fixed x, Fixed y, int useDefault) const
{
    const ScrollPoint extent = VisibleExtent();
    const ScrollPoint p = WorldToScreen(x, y, 1);
    if (p.x >= 0 && p.x <= extent.x && p.y >= 0 && p.y <= extent.y)
        return FixedPoint2{x, y};
    if (useDefault)
        return ScreenToWorld(centreX_, centreY_, 1);
    return ScreenToWorld(
        std::clamp(p.x, 0, std::max(0, extent.x)), std::clamp(p.y, 0, std::max(0, extent.y)), 1);
}

void ScrollPane::SetScale(double value)
{
    // Written as a negated test so that NaN is refused along with zero and negatives;
    // RecomputeScale divides by the scale.
    if (!(value > 0) || !std::isfinite(value))
        return;
    scale = value;
    RecomputeScale();
}

void ScrollPane::RecomputeScale()
{
    // The focus must be taken with the old zoom and offset, before either changes. From scale 1 to
    // 2 with origin 0, world 50 sits at pixel 50; afterwards that pixel shows 25, and ShiftOrigin
    // moves the origin to 25 to bring 50 back.
    focusPoint = ClampWorldPoint(focusPoint.x, focusPoint.y, 1);
    focusPixel = WorldToScreen(focusPoint.x, focusPoint.y, 1);
    yShift = 0;
    double ratio = baseScale / scale;
    inverseShift = Doublings(&ratio);
    inverseZoom = ScrollToFixed(ratio);
    zoom = ScrollToFixed(scale / baseScale);
    SetScrollLimits(worldOrigin.x, worldOrigin.y);
    const FixedPoint2 p = ScreenToWorld(focusPixel.x, focusPixel.y, 1);
    ShiftOrigin(focusPoint.x, focusPoint.y, p.x, p.y);
    ScaleChanged();
}

// Takes a stored zoom and its inverse as they are, without deriving one from the other. Unlike
// RecomputeScale it trusts focusPixel to match focusPoint on entry, and works the pixel out anew
// at the end.
void ScrollPane::SetZoom(Fixed newZoom, int32_t newYShift, Fixed newInverse, int32_t newShift)
{
    // A record that would leave nothing to divide by is not a zoom.
    if (newZoom <= 0 || newInverse <= 0 || newShift < 0 || newShift > kMaxDoublings)
        return;
    zoom = newZoom;
    yShift = std::clamp(newYShift, 0, 16);
    inverseZoom = newInverse;
    inverseShift = newShift;
    scale = FixedToDouble(newZoom);
    SetScrollLimits(worldOrigin.x, worldOrigin.y);
    const FixedPoint2 p = ScreenToWorld(focusPixel.x, focusPixel.y, 1);
    ShiftOrigin(focusPoint.x, focusPoint.y, p.x, p.y);
    focusPixel = WorldToScreen(focusPoint.x, focusPoint.y, 1);
    ScaleChanged();
}

double ScrollPane::ZoomToFitRect(const RECT& rect)
{
    const ScrollPoint extent = VisibleExtent();
    focusPixel = ScrollPoint{int32_t((rect.right - rect.left) / 2 + rect.left),
        int32_t((rect.bottom - rect.top) / 2 + rect.top)};
    focusPoint = ScreenToWorld(focusPixel.x, focusPixel.y, 1);
    if (extent.x <= 0 || extent.y <= 0)
        return scale;
    const double r = std::max(double(rect.right - rect.left) / extent.x,
        double(rect.bottom - rect.top) / extent.y);
    return r > 0 ? scale / r : scale;
}

// Once ComputeScrollLimits has run, the y factor is negative and cancels the minus on v: positive
// v means positive world y. Draw therefore passes the bar's downward value negated.
FixedPoint2 ScrollPane::ScrollPositionToWorld(int32_t h, int32_t v) const
{
    auto toWorld = [](int32_t position, Fixed factor, int32_t shift) {
        const double world = double(position) * (FixedToDouble(factor) / double(1 << shift));
        return ScrollToFixed(std::clamp(world, -double(kScrollPixelClamp), double(kScrollPixelClamp)));
    };
    return FixedPoint2{toWorld(h, scrollFactorX, scrollShiftX),
        toWorld(-v, scrollFactorY, scrollShiftY)};
}

ScrollPoint ScrollPane::WorldToScrollPosition(Fixed x, Fixed y) const
{
    const int64_t sx = int64_t(x) >> std::clamp(worldShiftX, 0, 31);
    const int64_t sy = int64_t(y) >> std::clamp(worldShiftY, 0, 31);
    auto position = [](int64_t world, Fixed inverse) {
        // Two 16.16 values multiply to 32 fraction bits; adding half before the shift rounds to
        // the nearest step.
        const int64_t p = (world * inverse + 0x80000000LL) >> 32;
        return int32_t(std::clamp<int64_t>(p, -kScrollPixelClamp, kScrollPixelClamp));
    };
    return ScrollPoint{position(sx, scrollInverseX), position(sy, FixNegate(scrollInverseY))};
}

// Rounds towards zero, since the remainder takes the sign of the coordinate: with grid 5, 17
// becomes 15 and -17 becomes -15. A grid of 0 leaves the coordinate alone.
ScrollPoint ScrollPane::AlignToGrid(int32_t x, int32_t y, int32_t gridX, int32_t gridY)
{
    return ScrollPoint{gridX != 0 ? x - x % gridX : x, gridY != 0 ? y - y % gridY : y};
}

void ScrollPane::GetContentRect(RECT* out)
{
    // The rectangle arrives as world units with y up; the pane's content runs y down.
    const LONG top = out->top;
    // A top of 100 and bottom of -50 become 50 and -100, and the swap then puts them in order.
    out->top = -out->bottom;
    out->bottom = -top;
    if (out->top > out->bottom)
        std::swap(out->top, out->bottom);
}

// The bars keep their range of 2400 either way, and the world units per step change instead. A
// span of 4800 units gives 2 units per step, held as 512 with shift 8, and an inverse of 0.5. The
// least span of 2 keeps the division by it valid.
void ScrollPane::ComputeScrollLimits()
{
    SetScrollLimits(worldOrigin.x, worldOrigin.y);
    hScrollMin_ = vScrollMin_ = -kScrollHalfRange;
    hScrollMax_ = vScrollMax_ = kScrollHalfRange;
    scrollFactorX = scrollFactorY = kFixedOne;
    scrollInverseX = scrollInverseY = kFixedOne;
    scrollShiftX = scrollShiftY = 0;

    const int32_t w = visibleRect_.right - visibleRect_.left;
    const int32_t h = visibleRect_.bottom - visibleRect_.top;
    // The height goes in negated because ScreenToWorld flips y, which makes both sizes positive.
    const FixedPoint2 size = ScreenToWorld(w, -h, 2);
    const double worldW = maxX < w ? FixedToDouble(kScrollWorldExtent) : FixedToDouble(size.x);
    const double worldH = maxY < h ? FixedToDouble(kScrollWorldExtent) : FixedToDouble(size.y);

    auto axis = [](double low, double high, Fixed* factor, Fixed* inverse, int32_t* shift,
                    bool negated) {
        const double t = std::max(high - low, 2.0);
        double f = t / kScrollHalfRange;
        *shift = Doublings(&f);
        *factor = negated ? FixNegate(ScrollToFixed(f)) : ScrollToFixed(f);
        const Fixed inv = ScrollToFixed(kScrollHalfRange / t);
        *inverse = negated ? FixNegate(inv) : inv;
    };
    const double originX = std::round(FixedToDouble(worldOrigin.x));
    const double originY = std::round(FixedToDouble(worldOrigin.y));
    // The range reaches the origin and what the pane shows from it, so that the bars can always
    // stand for the origin.
    axis(std::min<double>(contentRect_.left, originX),
        std::max<double>(contentRect_.right, originX + std::round(worldW)), &scrollFactorX,
        &scrollInverseX, &scrollShiftX, false);
    axis(std::min<double>(contentRect_.top, -originY),
        std::max<double>(contentRect_.bottom, -originY + std::round(worldH)), &scrollFactorY,
        &scrollInverseY, &scrollShiftY, true);

    if (IsAttached()) {
        const ScrollPoint bars = WorldToScrollPosition(worldOrigin.x, worldOrigin.y);
        SetHScrollRange(hScrollMin_, hScrollMax_);
        SetVScrollRange(vScrollMin_, vScrollMax_);
        SetHScrollValue(bars.x);
        SetVScrollValue(-bars.y);
        // The line and page steps are counted in bar positions, so new factors call for new steps.
        HScrollAttached();
        VScrollAttached();
    }
}

// A scroll bar's line and page steps from the scroll distance an eighth of the view covers,
// taken forward whichever way it runs.
static void ScrollSteps(int32_t eighth, int32_t* line, int32_t* page)
{
    // Vertical distances arrive negative, hence the absolute value. A saturated distance gives a
    // line of 300, and zero gives steps of 1 so that the bar still moves. A page is seven eighths
    // of the view, leaving an eighth of overlap.
    int32_t l = std::abs(eighth);
    if (l >= kScrollPixelClamp)
        l = kScrollPixelClamp / 16;
    *line = l > 0 ? l : 1;
    *page = l > 0 ? 7 * l : 1;
}

void ScrollPane::HScrollAttached()
{
    const int32_t w = visibleRect_.right - visibleRect_.left;
    const FixedPoint2 d = ScreenToWorld(w / 8, 0, 2);
    int32_t line = 0, page = 0;
    ScrollSteps(WorldToScrollPosition(d.x, 0).x, &line, &page);
    lineStepH = line;
    SetHScrollUnit(12);
    SetHScrollLine(line);
    SetHScrollPage(page);
}

void ScrollPane::VScrollAttached()
{
    const int32_t h = visibleRect_.bottom - visibleRect_.top;
    // With height 400 at zoom 1 this is -50 units; at 2 units per step that makes a line of 25 and
    // a page of 175.
    const FixedPoint2 d = ScreenToWorld(0, h / 8, 2);
    int32_t line = 0, page = 0;
    ScrollSteps(WorldToScrollPosition(0, d.y).y, &line, &page);
    lineStepV = line;
    SetVScrollUnit(12);
    SetVScrollLine(line);
    SetVScrollPage(page);
}

void ScrollPane::AdjustToWindow()
{
    ScaleChanged();
    Pane::AdjustToWindow();
}

// A pointer over a scroll bar counts as outside, so dragging onto it scrolls too.
RECT ScrollPane::AreaLessBars() const
{
    const int bar = GetScrollThumbHeight();
    RECT r = visibleRect_;
    if (vScrollBar_ != nullptr)
        r.right -= bar;
    if (hScrollBar_ != nullptr)
        r.bottom -= bar;
    return r;
}

// Each axis is tried by itself, so a pointer past a corner scrolls both ways. A step that would
// take the origin beyond 4800 units is refused.
int ScrollPane::ScrollBy(int x, int y)
{
    const FixedPoint2 step = ScrollPositionToWorld(lineStepH, lineStepV);
    const RECT area = AreaLessBars();
    const FixedPoint2 old = worldOrigin;
    bool scrolled = false;
    auto within = [](int64_t v) { return v >= -kScrollPixelClamp && v <= kScrollPixelClamp; };

    if (x < area.left || x >= area.right) {
        const Fixed dx = x < area.left ? FixNegate(std::abs(step.x)) : std::abs(step.x);
        if (within(int64_t(RoundHalfUp(worldOrigin.x)) + RoundHalfUp(dx))) {
            worldOrigin.x += dx;
            const LONG edge = LONG(RoundHalfUp(worldOrigin.x));
            // The content grows to take in the new origin, which keeps it within the span the bars
            // stand for.
            contentRect_.left = std::min(contentRect_.left, edge);
            contentRect_.right = std::max(contentRect_.right, edge);
            scrolled = true;
        }
    }
    if (y < area.top || y >= area.bottom) {
        // Below the area the view goes down the world, towards smaller y.
        const Fixed dy = y >= area.bottom ? FixNegate(std::abs(step.y)) : std::abs(step.y);
        if (within(int64_t(RoundHalfUp(worldOrigin.y)) + RoundHalfUp(dy))) {
            worldOrigin.y += dy;
            const LONG edge = LONG(-RoundHalfUp(worldOrigin.y));
            contentRect_.top = std::min(contentRect_.top, edge);
            contentRect_.bottom = std::max(contentRect_.bottom, edge);
            scrolled = true;
        }
    }
    if (!scrolled)
        return 0;
    Focus();
    // The bars still show the old place here; kDrawShifted makes Draw keep worldOrigin instead of
    // reading them.
    Draw(kDrawShifted, x, y);
    ComputeScrollLimits();
    UpdateScrollBars(0);
    Unfocus();
    // The difference is old minus new, so the points travel with the picture: an origin moved
    // right by 10 units at zoom 1 shifts them 10 pixels left.
    const ScrollPoint moved = WorldToScreen(
        Fixed(int64_t(old.x) - worldOrigin.x), Fixed(int64_t(old.y) - worldOrigin.y), 2);
    for (ScrollPoint* p : {&anchorPoint, &currentPoint, &previousPoint, &referencePoint, &spareA,
             &mousePoint, &focusPixel, &spareB}) {
        p->x += moved.x;
        p->y += moved.y;
    }
    return 1;
}

void ScrollPane::Draw(int kind, int hScroll, int vScroll)
{
    FixedPoint2 origin = worldOrigin;
    if (kind == kDrawShifted)
        kind = kDrawScrolled;
    else if (IsAttached() && (hScrollBar_ != nullptr || vScrollBar_ != nullptr)) {
        // A bar still where the origin puts it has not been moved: the origin is kept as it
        // is, not rounded to the bar's steps, so that drawing again never shifts the picture.
        const ScrollPoint at = WorldToScrollPosition(worldOrigin.x, worldOrigin.y);
        const FixedPoint2 fromBars = ScrollPositionToWorld(hScroll, -vScroll);
        // Each axis is compared by itself, so moving one bar does not round the origin along the
        // other.
        if (hScroll != at.x)
            origin.x = fromBars.x;
        if (-vScroll != at.y)
            origin.y = fromBars.y;
    }

    if (kind == kDrawPrint) {
        // Printing: what the pane shows on screen is fitted into the printable area.
        const FixedPoint2 shown = ScreenToWorld(frameRect_.right - frameRect_.left,
            -(frameRect_.bottom - frameRect_.top), 2);
        const double ww = std::max(1.0, std::round(std::abs(FixedToDouble(shown.x))));
        const double wh = std::max(1.0, std::round(std::abs(FixedToDouble(shown.y))));
        // The smaller ratio makes both directions fit: 400 by 300 units in an area of 800 by 900
        // give 2 and 3, so the zoom is 2. Nothing is painted in this branch.
        const double fit = std::min((visibleRect_.right - visibleRect_.left) / ww,
            (visibleRect_.bottom - visibleRect_.top) / wh);
        if (fit > 0)
            zoom = ScrollToFixed(fit);
        SetScrollLimits(origin.x, origin.y);
        worldOrigin = origin;
        return;
    }
    if (kind == kDrawPicture) {
        SetScrollLimits(origin.x, origin.y);
        PortSetForeColor(fillColour);
        RECT r = visibleRect_;
        PortPaintRect(&r);
        worldOrigin = origin;
        return;
    }
    if (kind == kDrawScrolled) {
        // Scrolling by bar keeps the focus pixel and moves the world point under it, so this needs
        // the old worldOrigin, which is replaced at the end.
        focusPoint.x = Fixed(int64_t(focusPoint.x) + (int64_t(origin.x) - worldOrigin.x));
        focusPoint.y = Fixed(int64_t(focusPoint.y) + (int64_t(origin.y) - worldOrigin.y));
    }
    SetScrollLimits(origin.x, origin.y);
    PortSetPattern(1);
    PortSetPenMode(7);
    RECT r = visibleRect_;
    if (GetPaneDepth() <= 2) {
        PortEraseRect(&r);
    } else {
        PortSetForeColor(fillColour);
        PortPaintRect(&r);
        // Black is put back so that Pane::Draw does not start with the fill colour.
        PortSetForeColor(RGB16{0, 0, 0});
    }
    Pane::Draw(kind, hScroll, vScroll);
    // Beyond the world's edge: a grey strip and a border line.
    if (maxX < r.right) {
        // Starting no further left than the pane keeps the strip inside it when the world ends
        // before the pane begins.
        RECT strip{std::max<LONG>(maxX, r.left), r.top, r.right, r.bottom};
        PortSetPattern(3);
        PortPaintRect(&strip);
        PortSetPattern(1);
        PortMoveTo(maxX, minY);
        PortLineTo(maxX, maxY);
    }
    if (maxY < r.bottom) {
        RECT strip{r.left, std::max<LONG>(maxY, r.top), r.right, r.bottom};
        PortSetPattern(3);
        PortPaintRect(&strip);
        PortSetPattern(1);
        PortMoveTo(minX, maxY);
        PortLineTo(maxX, maxY);
    }
    worldOrigin = origin;
}

Fixed FixDegToRad(Fixed degrees)
{
    // The factor is pi / 180 times 256, and the shift takes the 256 off again, which saves eight
    // bits of precision: 90.0 gives about 402.12, then 1.5708.
    return Fixed(int64_t(FixMul(degrees, 0x477D2)) >> 8);
}
