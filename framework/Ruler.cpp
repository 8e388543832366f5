/*
 * Draws a ruler pane and lets the user drag its origin, range and guide markers. SetScale picks a
 * division row, AlignOrigin places the visible start, and ComputeTicks turns both into a sorted
 * list that drawing and snapping share. MouseDown picks or creates a marker reference,
 * TrackControls moves only the mouse pixel, and EndDrag records the move in a change group whose
 * Apply alters the marker. Pixel positions are cached, so after a change of scale, origin, size or
 * guides the ticks must be computed again.
 */
#include "framework/Ruler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/EditMenus.h"
#include "framework/Routing.h"
#include "model/ChangeGroup.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

// Values are 16.16 fixed point, so this is 1.0; the product of two such values is 32.32 and needs
// 64 bits.
constexpr Fixed kOne = 0x10000;
constexpr Fixed kFar = 9600 * kOne; // where out-of-range values go
constexpr int kMaxPixel = 9600;

constexpr Fixed F(int whole) { return Fixed(whole * kOne); }

// Each row is the interval between major ticks in 16.16, the subdivisions per interval, and the
// number of minor ticks before a medium one. {F(1), 10, 4} puts a medium tick at the fifth of ten;
// a medium step as large as the subdivisions, as in {F(1), 10, 10}, gives none.
const RulerDivision kDivisions[76] = {
    // 0-5: binary fractions (never chosen)
    {1024, 8, 3}, {2048, 8, 3}, {4096, 8, 3}, {8192, 8, 3}, {16384, 8, 3}, {32768, 8, 3},
    // 6-18
    {F(1), 10, 4}, {F(6), 10, 1}, {F(12), 10, 4}, {F(24), 10, 4}, {F(30), 5, 6},
    {F(60), 10, 1}, {F(120), 10, 4}, {F(240), 10, 4}, {F(600), 10, 4}, {F(1200), 10, 4},
    {F(2400), 10, 4}, {F(6000), 10, 4}, {F(12000), 10, 4},
    // 19-23: twelfths
    {341, 8, 3}, {683, 8, 3}, {1365, 8, 3}, {2731, 8, 3}, {5461, 8, 3},
    // 24-26
    {32768, 12, 5}, {F(1), 12, 5}, {F(2), 12, 5},
    // 27-37
    {F(5), 10, 4}, {F(10), 10, 4}, {F(20), 10, 4}, {F(50), 10, 4}, {F(100), 10, 4},
    {F(200), 10, 4}, {F(500), 10, 4}, {F(1000), 10, 4}, {F(2000), 10, 4}, {F(5000), 10, 4},
    {F(10000), 10, 4},
    // 38-56
    {1024, 10, 10}, {2048, 10, 10}, {4096, 10, 10}, {8192, 10, 10}, {16384, 10, 10},
    {32768, 10, 10}, {F(1), 10, 10}, {F(2), 10, 10}, {F(5), 10, 10}, {F(10), 10, 10},
    {F(20), 10, 10}, {F(50), 10, 10}, {F(100), 10, 10}, {F(200), 10, 10}, {F(500), 10, 10},
    {F(1000), 10, 10}, {F(2000), 10, 10}, {F(5000), 10, 10}, {F(10000), 10, 10},
    // 57-61: hundredths to fifths
    {655, 10, 10}, {1311, 10, 10}, {3277, 10, 10}, {6554, 10, 10}, {13107, 10, 10},
    // 62-75
    {32768, 10, 10}, {F(1), 10, 10}, {F(2), 10, 10}, {F(5), 10, 10}, {F(10), 10, 10},
    {F(20), 10, 10}, {F(50), 10, 10}, {F(100), 10, 10}, {F(200), 10, 10}, {F(500), 10, 10},
    {F(1000), 10, 10}, {F(2000), 10, 10}, {F(5000), 10, 10}, {F(10000), 10, 10},
};

// Round a 32.32 product to the nearest integer, halves up.
int64_t RoundProduct(int64_t product) { return (product + (int64_t(1) << 31)) >> 32; }

// Not a saturating clamp: a value too big for 32 bits falls back to 9600, not to the largest
// Fixed. 20000 units still fits and passes unchanged, while 40000 becomes 9600, which leaves
// headroom for later sums.
Fixed ClampFixed(int64_t v)
{
    if (v > INT32_MAX)
        return kFar;
    if (v < INT32_MIN)
        return -kFar;
    return Fixed(v);
}

int32_t ClampPixel(int64_t p)
{
    if (p > kMaxPixel)
        return kMaxPixel;
    if (p < -kMaxPixel)
        return -kMaxPixel;
    return int32_t(p);
}

// The bound of 9600 fits in 16 bits, so the narrowing cannot wrap.
int16_t Pixel16(int32_t p) { return int16_t(std::clamp(p, -kMaxPixel, kMaxPixel)); }

const int kDraggingFieldsH[2] = {0, 2};
const int kDraggingFieldsV[2] = {1, 3};
const int kNormalFieldsDesign[4] = {0, 1, 18, 19};
const int kNormalFields[2] = {0, 1};
constexpr int kDesignOwner = 77;

} // namespace

const RulerDivision* RulerDivisionTable() { return kDivisions; }

// Both bounds are inclusive. Intervals must rise from first to last within each range, because
// SetScale scans upwards and stops at the first row that fits.
void RulerDivisionRows(int32_t unitCode, int* first, int* last)
{
    switch (unitCode) {
    case 0:
        *first = 6, *last = 17;
        break;
    case 1:
        *first = 19, *last = 37;
        break;
    case 3:
        *first = 38, *last = 56;
        break;
    default:
        *first = 63, *last = 74;
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Marker references

int RulerMarkerRef::HitTest(int a)
{
    // Part 1 is the first position, 2 the second end of a range and 3 the stretch between them.
    // The first position is tested first, so it wins when both ends lie within 5 pixels of the
    // pointer.
    uint8_t part = 0;
    if (std::abs(pixel - a) < 5) {
        part = 1;
    } else if (marker != nullptr && marker->kind == RulerMarker::kRange) {
        if (std::abs(secondPixel - a) < 5)
            part = 2;
        else if (a > std::min(pixel, secondPixel) && a < std::max(pixel, secondPixel))
            part = 3;
    }
    // A miss answers 0 but leaves the previous hitPart in place, so callers must go by the answer.
    if (part != 0)
        hitPart = part;
    return part;
}

namespace {

// A reference made here owns its marker and has to go through FreeOwningRef. The references in
// guides_ are different: they only borrow markers handed to AddGuide.
RulerMarkerRef* NewRef(int32_t kind, uint8_t axis)
{
    auto* marker = new RulerMarker();
    marker->Init();
    marker->kind = kind;
    marker->axis = axis;
    auto* ref = new RulerMarkerRef();
    ref->marker = marker;
    return ref;
}

void FreeOwningRef(RulerMarkerRef*& ref)
{
    if (ref != nullptr) {
        delete ref->marker;
        delete ref;
        ref = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

Ruler::Ruler(RulerOwner* owner, int paneFlags) : Pane(paneFlags), owner_(owner)
{
    originRef_ = NewRef(RulerMarker::kOrigin, 0);
    if (owner_ != nullptr)
        ownerKind_ = owner_->OwnerKind();
    // Runs last, so that interval, spacing and subdivisions hold usable values before any other
    // method divides by them.
    SetScale(1.0);
}

Ruler::~Ruler()
{
    // A guide still being dragged out of the box is reachable only through dragged_. In other
    // cases dragged_ is an alias of the origin, range or a guide reference, which are freed below,
    // so freeing it here too would be a double delete.
    if (dragged_ != nullptr && draggedIsNew_)
        FreeOwningRef(dragged_);
    FreeOwningRef(originRef_);
    FreeOwningRef(rangeRef_);
    ClearGuides();
}

// Anything but 2 counts as horizontal. The cached ticks keep their old direction until
// ComputeTicks next runs, for example through Place.
void Ruler::SetOrientation(int orientation) { orientation_ = uint8_t(orientation == 2 ? 2 : 1); }

void Ruler::SetAxis(int axis)
{
    axis_ = uint8_t(axis);
    if (originRef_ != nullptr)
        originRef_->marker->axis = axis_;
    if (rangeRef_ != nullptr)
        rangeRef_->marker->axis = axis_;
}

// Mode 1 replaces the flags, 2 adds to them and 4 sets snapping instead. The band depth follows
// from the flags: 7 pixels for markers plus 12 for ticks, so 19 with both.
void Ruler::SetFlags(int value, int mode)
{
    if (mode == 1)
        flags_ = uint8_t(value);
    else if (mode == 2)
        flags_ = uint8_t(flags_ | value);
    else if (mode == 4)
        snap_ = uint8_t(value);
    band_ = ((flags_ & kRulerMarkerBand) ? 7 : 0) + ((flags_ & kRulerTickBand) ? 12 : 0);
}

int Ruler::GetFlags(int mode) const
{
    if (mode == 1)
        return flags_;
    if (mode == 4)
        return snap_;
    return 0;
}

// Looks for the first division whose major ticks lie more than 50 and fewer than 130 pixels apart.
// With unit code 0 and a scale of 1.0 the intervals 1 to 30 are too tight, and 60 is taken with a
// spacing of 60 pixels.
void Ruler::SetScale(double scale)
{
    int first = 0, last = 0;
    RulerDivisionRows(units_.code, &first, &last);
    const Fixed wanted = ClampFixed(int64_t(std::llround(scale * kOne)));
    int row = -1;
    int spacing = spacing_;
    for (int i = first; i <= last && row < 0; i++) {
        const int64_t pixels = RoundProduct(int64_t(wanted) * kDivisions[i].interval);
        if (i == first && pixels > 130) {
            // Zoomed in past the finest division: keep the spacing.
            row = i;
            SysBeep(1);
        } else if (i == last && pixels < 50) {
            row = i; // zoomed out past the coarsest one
            SysBeep(1);
        } else if (pixels > 50 && pixels < 130) {
            row = i;
            spacing = int(pixels);
        } else if (pixels > 130) {
            // The step from the previous row jumped over the whole 50 to 130 band, so this row is
            // taken with the spacing the ruler already had.
            row = i;
        }
    }
    // Reached only when the last row comes out at exactly 50 or 130 pixels, which none of the
    // branches above accepts.
    if (row < 0) {
        row = last;
        spacing = 50;
    }
    // A ruler that never had a spacing has none to keep.
    if (spacing <= 0)
        spacing = 50;
    interval_ = kDivisions[row].interval;
    subdivisions_ = kDivisions[row].subdivisions;
    mediumStep_ = kDivisions[row].mediumStep;
    spacing_ = int16_t(spacing);
    // The real scale is worked back from whole-pixel spacing, so it can differ from the one asked
    // for: 1.01 with an interval of 60 gives 60.6, rounded to 61 pixels, and a scale of 61/60.
    const double exact = double(spacing) / FixedToDouble(interval_);
    tickStep_ = interval_ / subdivisions_;
    shiftCount_ = 0;
    tickStepShift_ = 0;
    double w = 1.0 / exact;
    // Doubling keeps fraction bits when a pixel covers little; PixelToWorld shifts them out again.
    // At scale 1.0, w goes from 1 to 512 in nine steps, so worldPerPixel_ is 512.0 with a shift of
    // 9. The shift stops at 10, the limit SetUnits also enforces.
    while (w < 512 && shiftCount_ <= 9) {
        shiftCount_++;
        w *= 2;
    }
    worldPerPixel_ = ClampFixed(std::llround(w * kOne));
    scale_ = ClampFixed(std::llround(exact * kOne));
    // AlignOrigin recomputes the ticks only if the origin or phase moved, so the explicit call
    // after it is still needed. The scroll mapping comes last because it reads limit_, which
    // ComputeTicks sets.
    AlignOrigin(origin_);
    ComputeTicks();
    ComputeScrollMapping();
}

void Ruler::SetUnitRecord(const Unit& unit)
{
    units_.Copy(unit);
    // The unit code selects the table rows, so the division is chosen afresh for the scale already
    // in use.
    SetScale(FixedToDouble(scale_));
}

void Ruler::GetUnits(RulerScale* out)
{
    // A label step never set is filled in from the subdivisions here, which is why this getter is
    // not const.
    if (labelStep_ == 0)
        labelStep_ = subdivisions_;
    *out = RulerScale{scale_, worldPerPixel_, interval_, tickStep_, spacing_, shiftCount_, 0,
        tickStepShift_, subdivisions_, mediumStep_, labelStep_};
}

void Ruler::SetUnits(const RulerScale& in)
{
    // A record that would divide by nothing is not a scale this ruler can have.
    if (in.scale <= 0 || in.interval <= 0 || in.subdivisions <= 0 || in.spacing <= 0 ||
        in.shiftCount < 0 || in.shiftCount > 10)
        return;
    // Fields are copied without a new table search, so a record from GetUnits restores the same
    // division. Origin, phase and scroll mapping stay as they were.
    scale_ = in.scale;
    worldPerPixel_ = in.worldPerPixel;
    interval_ = in.interval;
    tickStep_ = in.tickStep;
    spacing_ = int16_t(in.spacing);
    shiftCount_ = int16_t(in.shiftCount);
    tickStepShift_ = int16_t(in.tickStepShift);
    subdivisions_ = int16_t(in.subdivisions);
    mediumStep_ = int16_t(in.mediumStep);
    labelStep_ = int16_t(in.labelStep);
    ComputeTicks();
}

// Going up from 1 gives 5, 10, 20, 40 and so on to 1280, where it stops because only steps up to
// 1000 grow. Going down, multiples of ten are halved and other multiples of five divided by five,
// so 20 gives 10, 5, 1; other steps stay.
void Ruler::StepDivision(int up)
{
    int step = labelStep_ > 0 ? labelStep_ : 1;
    const int cls = step % 10 == 0 ? 10 : step % 5 == 0 ? 5 : 1;
    if (up) {
        if (step <= 1000)
            step *= cls == 1 ? 5 : 2;
    } else if (cls == 5) {
        step /= 5;
    } else if (cls == 10) {
        step /= 2;
    }
    labelStep_ = int16_t(step);
}

// ---------------------------------------------------------------------------------------------
// Conversions

int32_t Ruler::ValueToPixel(Fixed value, int mode) const
{
    // Mode 1 takes the value as a position and measures it from the visible start; any other mode
    // takes it as a plain length.
    int64_t d = mode == 1 ? int64_t(value) - origin_ : int64_t(value);
    // Anything more than 4800 units away is pushed out to 9600 before scaling, and the pixel
    // result is bounded as well.
    if (d > int64_t(4800) * kOne)
        d = kFar;
    else if (d < -int64_t(4800) * kOne)
        d = -kFar;
    int32_t p = ClampPixel(RoundProduct(int64_t(scale_) * d));
    // Vertical rulers have values rising upwards while pixels count downwards, hence the sign
    // change here and its counterpart in PixelToWorld.
    return orientation_ == 2 ? -p : p;
}

Fixed Ruler::PixelToWorld(int32_t pixel, int mode) const
{
    const int64_t p = orientation_ == 2 ? -int64_t(pixel) : int64_t(pixel);
    // The shift undoes the doublings made in SetScale: with worldPerPixel_ at 512.0 and a shift of
    // 9, 3 pixels give 1536.0 >> 9, which is 3.0.
    int64_t v = (p * worldPerPixel_) >> shiftCount_;
    if (mode == 1)
        v += origin_;
    return ClampFixed(v);
}

// Converts to scroll units through the scroll mapping, not through the drawing scale; ValueToPixel
// is the one for places on the ruler.
int32_t Ruler::DistanceToPixel(Fixed length) const
{
    return int32_t(RoundProduct(int64_t(length) * scrollUnitStep_));
}

Fixed Ruler::PixelToDistance(int32_t pixels) const
{
    return ClampFixed(int64_t(pixels) * scrollWorldStep_);
}

int32_t Ruler::GetLength() const
{
    return orientation_ == 2 ? visibleRect_.bottom : visibleRect_.right;
}

void Ruler::Place(const RECT& frame)
{
    frameRect_ = frame;
    // The visible rectangle is the frame moved to 0,0. Its far edge bounds the tick list and the
    // scroll page, so both are recomputed.
    visibleRect_ = RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    ComputeTicks();
    ComputeScrollMapping();
}

void Ruler::ComputeScrollMapping()
{
    // The content reaches at least 4800 either way, and far enough for the origin and the value
    // at the visible end.
    const int32_t end = std::min<int32_t>(GetLength(), limit_);
    // Adding half a unit before the shift rounds to the nearest whole unit, for negative values
    // too.
    const int64_t first = (int64_t(origin_) + 0x8000) >> 16;
    const int64_t last = (int64_t(PixelToWorld(end, 1)) + 0x8000) >> 16;
    const int64_t lo = std::min<int64_t>({-4800, first, last});
    const int64_t hi = std::max<int64_t>({4800, first, last});
    const int64_t range = std::max<int64_t>({hi, -lo, 2});
    // The range is always spread over 4800 scroll units a side. With 4800 both steps are 1.0; if
    // the visible end lies at 9600, a scroll unit covers 2.0 and a unit of value is 0.5 scroll
    // units.
    scrollWorldStep_ = ClampFixed((range << 16) / 4800);
    scrollUnitStep_ = ClampFixed((int64_t(4800) << 32) / (range << 16));
    scrollShift_ = 0;
    for (double w = double(range) / 4800; w < 512 && scrollShift_ < 10; w *= 2)
        scrollShift_++;
    const int64_t visible = std::abs(int64_t(PixelToWorld(end, 0)));
    // A page is a quarter of the visible stretch. DistanceToPixel reads scrollUnitStep_, so this
    // must follow its assignment.
    scrollPage_ = DistanceToPixel(ClampFixed(visible / 4));
}

Fixed Ruler::AlignOrigin(Fixed v)
{
    if (interval_ <= 0)
        return origin_;
    // The distance from the major tick at or below v. C++ remainders take the dividend's sign, so
    // for an interval of 60 and v at -10 the remainder -10 becomes 50, meaning the tick at -60.
    int64_t r = (int64_t(v) - tickAnchor_) % interval_;
    if (r < 0)
        r += interval_;
    const int32_t d = ValueToPixel(Fixed(-r), 0);
    // The start is moved so that this major tick falls on a whole pixel. At scale 1.0 with v at
    // -10, d is -50 on a horizontal ruler and the result is -60 + 50 = -10; at uneven scales it
    // may differ slightly from v.
    const Fixed aligned = ClampFixed(int64_t(v) - r - PixelToWorld(d, 0));
    if (v != origin_ || aligned != origin_ || d != phase_) {
        origin_ = aligned;
        phase_ = int16_t(d);
        ComputeTicks();
    }
    return aligned;
}

Fixed Ruler::CenterOn(Fixed value)
{
    // Half the ruler's length is taken off in value terms; PixelToWorld supplies the opposite sign
    // for a vertical ruler, so one formula serves both.
    return AlignOrigin(ClampFixed(int64_t(value) - PixelToWorld(GetLength() / 2, 0)));
}

// ---------------------------------------------------------------------------------------------
// Ticks

void Ruler::MarkerPixels(RulerMarkerRef* ref) const
{
    if (ref == nullptr || ref->marker == nullptr)
        return;
    // With axis flag value 8 the ruler shows values with the opposite sign to the stored
    // positions, so they are negated on the way to pixels; LabelText does the same for labels.
    const bool negated = axisFlags_ == 8;
    const Fixed a = negated ? FixNegate(ref->marker->position) : ref->marker->position;
    ref->pixel = Pixel16(ValueToPixel(a, 1));
    if (ref->marker->kind == RulerMarker::kRange) {
        const Fixed b =
            negated ? FixNegate(ref->marker->secondPosition) : ref->marker->secondPosition;
        ref->secondPixel = Pixel16(ValueToPixel(b, 1));
    }
}

void Ruler::ComputeTicks()
{
    originPixel_ = int32_t((int64_t(origin_) * scale_) / (int64_t(kOne) * kOne));
    if (orientation_ == 2)
        originPixel_ = -originPixel_;
    // The last pixel with a usable value: 9600 units is the end of the scale, and no more than
    // 4800 pixels are used. At scale 1.0 a horizontal ruler starting at 6000 ends at pixel 3600.
    limit_ = int32_t(std::min<int64_t>(4800, (int64_t(kFar) * scale_) / (int64_t(kOne) * kOne) -
                                                  originPixel_));
    ticks_.clear();
    if (spacing_ > 0 && subdivisions_ > 0 && interval_ > 0) {
        // Brings p to a major tick between -spacing_ and -1, so the list begins just before the
        // visible part. A phase of 0 with spacing 60 starts at -60, a phase of -10 at -10.
        int p = phase_ - spacing_;
        while (p < -spacing_)
            p += spacing_;
        while (p >= 0)
            p -= spacing_;
        // The major value next to the origin on the side the ruler starts from.
        const int64_t rel = int64_t(origin_) - tickAnchor_;
        // The value must belong to that same starting tick, so it lies strictly before the origin:
        // below it on a horizontal ruler, above it on a vertical one. With an interval of 60 and
        // an origin of 0, horizontal gives -60 and vertical 60; with an origin of 10 they give 0
        // and 60.
        int64_t k = rel / interval_;
        if (orientation_ == 2) {
            if (rel > 0 && rel % interval_ != 0)
                k++;
            if (tickAnchor_ + k * interval_ <= origin_)
                k++;
        } else {
            if (rel < 0 && rel % interval_ != 0)
                k--;
            if (tickAnchor_ + k * interval_ >= origin_)
                k--;
        }
        firstTickValue_ = ClampFixed(tickAnchor_ + k * interval_);

        const int end = std::min<int32_t>(GetLength(), limit_);
        // The first tick finds i at 0 and m at its limit, so it is marked medium though it stands
        // on a major value. It lies off the ruler, and it leaves i and m as a major tick would, so
        // the following majors fall in step.
        int e = 0, i = 0, m = mediumStep_;
        for (; p < end; p++) {
            // Spreads the subdivisions over whole pixels without drift. With spacing 61 and 10
            // subdivisions the ticks come after 7, 13, 19 pixels and so on, and the tenth lands
            // exactly on 61.
            if (e <= 0) {
                RulerTick t{kTickMinor, int16_t(p), 0};
                if (i == subdivisions_) {
                    t.kind = kTickMajor;
                    i = 1;
                    m = 0;
                } else {
                    i++;
                    if (m == mediumStep_) {
                        t.kind = kTickMedium;
                        m = 0;
                    } else {
                        m++;
                    }
                }
                ticks_.push_back(t);
                e += spacing_;
            }
            e -= subdivisions_;
        }
    }
    if (flags_ & kRulerRangeMarker)
        MarkerPixels(rangeRef_);
    if (flags_ & kRulerOriginMarker)
        MarkerPixels(originRef_);
    // Guides join the tick list so that SnapPosition can catch them; markerIndex points into
    // guides_, so the list must be rebuilt when guides are added or removed.
    if (flags_ & kRulerGuides)
        for (size_t g = 0; g < guides_.size(); g++) {
            MarkerPixels(guides_[g]);
            ticks_.push_back(RulerTick{kTickMarker, guides_[g]->pixel, int16_t(g)});
        }
    // Ticks are numbered by their order in the list. The sort is stable, so a guide on the same
    // pixel as a tick comes after it.
    std::stable_sort(ticks_.begin(), ticks_.end(),
        [](const RulerTick& a, const RulerTick& b) { return a.position < b.position; });
}

Fixed Ruler::TickValue(int n) const
{
    if (subdivisions_ <= 0)
        return firstTickValue_;
    const int64_t major = n / subdivisions_, rest = n % subdivisions_;
    // Whole intervals are counted separately because tickStep_ is truncated: 5461 / 8 is 682, and
    // eight of those make only 5456. Majors therefore stay exact. Tick 25 with interval 60 and 10
    // subdivisions lies 2 * 60 + 5 * 6 = 150 from the first.
    const int64_t step = major * interval_ + rest * tickStep_;
    return ClampFixed(orientation_ == 2 ? firstTickValue_ - step : firstTickValue_ + step);
}

Fixed Ruler::LabelValue(int m) const { return TickValue(m * subdivisions_); }

// Answers the value at a pixel and may move the pixel to the tick or guide it snapped to, so
// callers that need the raw position pass a copy.
Fixed Ruler::SnapPosition(int32_t* pixel)
{
    if (*pixel > limit_)
        *pixel = limit_;
    // The first entry at or beyond the pixel, and the tick number of every entry up to it.
    size_t at = ticks_.size();
    // n counts only real ticks. Guides in between must not raise it, or TickValue would answer for
    // a later tick.
    int n = 0, nAt = -1, nBefore = -1;
    for (size_t j = 0; j < ticks_.size(); j++) {
        const bool tick = ticks_[j].kind != kTickMarker;
        if (ticks_[j].position >= *pixel) {
            at = j;
            nAt = tick ? n : -1;
            break;
        }
        nBefore = tick ? n : -1;
        if (tick)
            n++;
    }
    auto valueOf = [&](size_t j, int number) -> Fixed {
        if (ticks_[j].kind == kTickMarker) {
            const size_t g = size_t(ticks_[j].markerIndex);
            // The list may be older than guides_, so the index is checked before use.
            return g < guides_.size() ? guides_[g]->marker->position : 0;
        }
        return TickValue(number);
    };
    // Nothing at or beyond the pixel: nothing to snap to there, so the pixel keeps its own value.
    if (at == ticks_.size())
        return PixelToWorld(*pixel, 1);
    // An exact hit answers the tick's own value even with snapping off, which avoids the rounding
    // of PixelToWorld.
    if (ticks_[at].position == *pixel)
        return valueOf(at, nAt);
    if (!snap_)
        return PixelToWorld(*pixel, 1);
    size_t chosen = at;
    int number = nAt;
    // The strict comparison sends a tie to the later entry: between ticks at 12 and 18, pixel 14
    // goes to 12 but 15 goes to 18.
    if (at > 0 && *pixel - ticks_[at - 1].position < ticks_[at].position - *pixel) {
        chosen = at - 1;
        number = nBefore;
    }
    *pixel = ticks_[chosen].position;
    return valueOf(chosen, number);
}

Fixed Ruler::TrackPosition(int32_t* pixel, int mode)
{
    const Fixed value = SnapPosition(pixel);
    // Shown again where it is shown already, it would be drawn twice for the same picture.
    const bool shown = indicatorState_ == 1;
    // Mode 0 acts only when the pixel changed; modes 1 and 2 also act when the indicator's
    // visibility differs from what they ask. An odd mode puts a hidden indicator back at the new
    // pixel, an even one leaves it off.
    if (*pixel != indicator_ || (mode != 0 && shown != ((mode & 1) != 0))) {
        // The indicator is drawn inverted, so drawing it again takes it off.
        const bool drawable = (flags_ & kRulerTickBand) && hwnd_ != nullptr;
        if (indicatorState_ == 1) {
            // The state changes before the call because Draw paints the indicator only in state 1;
            // the same order holds when it is shown again.
            indicatorState_ = 2;
            if (drawable)
                Draw(0, 0, 0);
        }
        indicator_ = int16_t(*pixel);
        if ((mode & 1) && indicatorState_ == 2) {
            indicatorState_ = 1;
            if (drawable)
                Draw(0, 0, 0);
        }
    }
    *pixel = indicator_;
    return value;
}

// ---------------------------------------------------------------------------------------------
// Markers

void Ruler::EnsureSecondMarker()
{
    // Repeated calls keep the existing range marker with its positions and colour. Until the first
    // call the setters below do nothing.
    if (rangeRef_ == nullptr)
        rangeRef_ = NewRef(RulerMarker::kRange, axis_);
}

void Ruler::SetSecondMarkerRange(Fixed first, Fixed second)
{
    if (rangeRef_ != nullptr) {
        rangeRef_->marker->position = first;
        rangeRef_->marker->secondPosition = second;
        MarkerPixels(rangeRef_);
    }
}

void Ruler::SetSecondMarkerColor(const RGB16& colour)
{
    if (rangeRef_ != nullptr)
        rangeRef_->marker->colour = colour;
}

int Ruler::AddGuide(RulerMarker* marker)
{
    if (marker == nullptr)
        return -1;
    auto* ref = new (std::nothrow) RulerMarkerRef();
    if (ref == nullptr)
        return -1;
    marker->kind = RulerMarker::kGuide;
    // The ruler owns the reference but borrows the marker, which must outlive it. The guide can be
    // snapped to only after the next ComputeTicks.
    ref->marker = marker;
    guides_.push_back(ref);
    MarkerPixels(ref);
    return 0;
}

void Ruler::ClearGuides()
{
    // Only the references go; the markers are left to whoever supplied them.
    for (RulerMarkerRef* ref : guides_)
        delete ref;
    guides_.clear();
}

int32_t Ruler::GuideCount() const { return int32_t(guides_.size()); }

RulerMarkerRef* Ruler::GuideRef(int32_t index) const
{
    return index >= 0 && size_t(index) < guides_.size() ? guides_[size_t(index)] : nullptr;
}

int Ruler::FindGuideRef(const RulerMarker* marker) const
{
    for (size_t i = 0; i < guides_.size(); i++)
        if (guides_[i]->marker == marker)
            return int(i);
    return -1;
}

// 1 is the first guide, 2 the origin and 3 the range; null when there is none.
RulerMarker* Ruler::GetMarker(int which) const
{
    switch (which) {
    case 1:
        for (RulerMarkerRef* ref : guides_)
            if (ref->marker->kind == RulerMarker::kGuide)
                return ref->marker;
        return nullptr;
    case 2:
        return originRef_ != nullptr ? originRef_->marker : nullptr;
    case 3:
        return rangeRef_ != nullptr ? rangeRef_->marker : nullptr;
    default:
        return nullptr;
    }
}

RGB16 Ruler::GetAxisMarkerColor(int which) const
{
    const RulerMarker* m = GetMarker(which);
    return m != nullptr ? m->colour : tickColor_;
}

void Ruler::SetMarkersColor(int which, const RGB16& colour)
{
    if (which == 1) {
        // Setting recolours the whole set of guides, whereas GetAxisMarkerColor(1) reports just
        // the first one.
        for (RulerMarkerRef* ref : guides_)
            ref->marker->colour = colour;
    } else if (RulerMarker* m = GetMarker(which)) {
        m->colour = colour;
    }
}

// Guides are tried before the origin and the range last, the reverse of the order DrawMarkers
// paints them in, so the marker on top is the one picked. A hit also leaves its part in hitPart
// for the drag.
RulerMarkerRef* Ruler::PickMarker(int pixel)
{
    if (flags_ & kRulerGuides)
        for (RulerMarkerRef* ref : guides_)
            if (ref->HitTest(pixel))
                return ref;
    if ((flags_ & kRulerOriginMarker) && originRef_ != nullptr && originRef_->HitTest(pixel))
        return originRef_;
    if ((flags_ & kRulerRangeMarker) && rangeRef_ != nullptr && rangeRef_->HitTest(pixel))
        return rangeRef_;
    return nullptr;
}

// The 15 pixels before the visible end or the limit, whichever comes first. New guides are pulled
// out of this box, and an existing guide dropped in it is removed.
void Ruler::EndBox(int* start, int* end) const
{
    *end = std::min<int32_t>(GetLength(), limit_);
    *start = *end - 15;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void Ruler::ShowFields(int dragging)
{
    if (owner_ == nullptr)
        return;
    ownerKind_ = owner_->OwnerKind();
    if (dragging)
        owner_->ShowInfo(2, orientation_ == 2 ? kDraggingFieldsV : kDraggingFieldsH);
    else if (ownerKind_ == kDesignOwner)
        owner_->ShowInfo(4, kNormalFieldsDesign);
    else
        owner_->ShowInfo(2, kNormalFields);
}

void Ruler::MouseDown(int x, int y, int flags)
{
    unitsAsked_ = false;
    if (dimInactive_)
        return;
    // A new guide left over from a press that got no MouseUp is owned by nobody else, so it is
    // freed before the pointer is reused.
    if (dragged_ != nullptr && draggedIsNew_)
        FreeOwningRef(dragged_);
    dragged_ = nullptr;
    draggedIsNew_ = false;
    const int along = Along(x, y);
    const bool ctrl = PointerEvent(flags).ctrl();
    int boxStart = 0, boxEnd = 0;
    EndBox(&boxStart, &boxEnd);
    if (along >= boxStart && along < boxEnd) {
        // In the box, Ctrl takes hold of the origin marker wherever it currently stands; without
        // Ctrl, or with no origin marker, a new guide starts if guides are enabled.
        if ((flags_ & kRulerOriginMarker) && ctrl) {
            dragged_ = originRef_;
            dragged_->hitPart = 1;
        } else if (flags_ & kRulerGuides) {
            dragged_ = NewRef(RulerMarker::kGuide, axis_);
            dragged_->hitPart = 1;
            draggedIsNew_ = true;
        }
    } else if ((flags_ & kRulerMarkerBand) && Across(x, y) > band_ - 8) {
        // Ctrl grabs the whole range from anywhere along the strip, without having to hit it.
        if (ctrl && rangeRef_ != nullptr) {
            dragged_ = rangeRef_;
            dragged_->hitPart = 3;
        } else {
            dragged_ = PickMarker(along);
        }
    }
    if (dragged_ == nullptr) {
        // A double click on the scale, away from the markers: the unit it is shown in, offered
        // once the button is up (a dialog opened under a held button would not see it rise).
        unitsAsked_ = PointerEvent(flags).doubleClick() && owner_ != nullptr;
        return;
    }
    if (PointerEvent(flags).doubleClick() && dragged_ == rangeRef_ && ownerKind_ == kDesignOwner) {
        if (owner_ != nullptr)
            owner_->SnapToRuler(kMouseDoubleClick | axis_);
        dragged_ = nullptr;
        return;
    }
    const RulerMarker* m = dragged_->marker;
    switch (dragged_->hitPart) {
    case 1:
        dragValue_ = m->position;
        break;
    case 2:
        dragValue_ = m->secondPosition;
        break;
    default:
        // A range held as a whole is tracked by one reference value: its middle with Ctrl,
        // otherwise the snapped point of the press. The middle is computed in 64 bits because hi -
        // lo can exceed 32.
        if (ctrl) {
            const Fixed lo = std::min(m->position, m->secondPosition);
            const Fixed hi = std::max(m->position, m->secondPosition);
            dragValue_ = Fixed(lo + (int64_t(hi) - lo) / 2);
        } else {
            int32_t px = along;
            dragValue_ = SnapPosition(&px);
        }
        break;
    }
    if (axisFlags_ == 8)
        dragValue_ = FixNegate(dragValue_);
    // dragPixel_ is where the held value stands and mousePixel_ where the pointer is; DrawMarkers
    // shifts the marker by their difference. pressPixel_ stays put for the unmoved test in
    // EndDrag.
    dragPixel_ = Pixel16(ValueToPixel(dragValue_, 1));
    mousePixel_ = int16_t(along);
    pressPixel_ = int16_t(along);
    dragging_ = 1;
    ShowFields(1);
    if ((flags_ & kRulerLiveGuideLine) && dragged_->hitPart != 3 && owner_ != nullptr) {
        owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kForget);
        owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kShow);
    }
}

void Ruler::TrackControls(int x, int y, int flags, int inside)
{
    (void)flags;
    if (dimInactive_)
        return;
    if (!inside && !IsButtonHeld() && !dragging_) {
        if (owner_ != nullptr)
            owner_->ResetReadout();
        return;
    }
    int32_t along = Along(x, y);
    // Snapping works on a copy for the readout only. The drag itself follows the raw pixel, and
    // EndDrag snaps once at the drop.
    int32_t snapped = along;
    const Fixed value = TrackPosition(&snapped, 0);
    if (owner_ != nullptr)
        owner_->UpdateInfoPoints(FixedPoint3{dragValue_, dragValue_, dragValue_},
            FixedPoint3{value, value, value});
    if (!dragging_ || dragged_ == nullptr)
        return;
    const bool live = (flags_ & kRulerLiveGuideLine) && dragged_->hitPart != 3;
    // Past either end the canvas is scrolled and mousePixel_ keeps its last place on the ruler.
    if (along > GetLength() || along < 0) {
        if (live && owner_ != nullptr)
            owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kLeave);
        ScrollBy(x, y);
        return;
    }
    if (live && owner_ != nullptr) {
        if (along != mousePixel_) {
            // One toggle is made at the old pixel and one at the new, so mousePixel_ must change
            // between the two calls.
            owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kToggle);
            mousePixel_ = int16_t(along);
            owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kToggle);
        } else {
            owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kShow);
        }
    } else {
        mousePixel_ = int16_t(along);
    }
    if (hwnd_ != nullptr)
        Draw(kDrawInPlace, 0, 0);
}

int Ruler::ScrollBy(int dx, int dy)
{
    if (owner_ != nullptr)
        owner_->ScrollCanvas(dx, dy);
    if (dragging_)
        dragPixel_ = Pixel16(ValueToPixel(dragValue_, 1));
    return 1;
}

void Ruler::MouseUp(int x, int y, int flags)
{
    (void)x, (void)y, (void)flags;
    if (unitsAsked_) {
        unitsAsked_ = false;
        PostFrameCommand(kCommandUnits);
    }
    if (dragging_ && dragged_ != nullptr)
        EndDrag(mousePixel_);
    dragging_ = 0;
    // EndDrag clears dragged_ once a new guide has been handed over. If it is still set here, the
    // drop kept nothing and the guide is freed with its marker.
    if (dragged_ != nullptr && draggedIsNew_)
        FreeOwningRef(dragged_);
    dragged_ = nullptr;
    draggedIsNew_ = false;
}

void Ruler::ApplyMarkerGroup(ChangeGroup* group, RulerMarker* marker)
{
    // The ruler does not write a dragged position into the marker itself; the change takes effect
    // through Apply, which keeps it undoable.
    group->AddTarget(marker, nullptr, kChangeRuler);
    group->Apply();
}

void Ruler::EndDrag(int pixel)
{
    ShowFields(0);
    const uint8_t part = dragged_->hitPart;
    if ((flags_ & kRulerLiveGuideLine) && part != 3 && owner_ != nullptr)
        owner_->DrawRulerLine(mousePixel_, orientation_, RulerLine::kEnd);
    if (dragPixel_ == pixel) {
        // A click without a move changes nothing.
        dragged_->hitPart = 0;
        if (hwnd_ != nullptr)
            Draw(kDrawInPlace, 0, 0);
        return;
    }
    RulerMarker* marker = dragged_->marker;
    DynArray* guideList = owner_ != nullptr ? owner_->GuideList() : nullptr;
    const bool isGuide = marker->kind == RulerMarker::kGuide;
    const bool newGuide = isGuide && draggedIsNew_;
    int boxStart = 0, boxEnd = 0;
    EndBox(&boxStart, &boxEnd);
    const bool inBox = pixel >= boxStart && pixel < boxEnd;
    // A new guide needs a list to live in, and one never moved is not wanted: either way the
    // drop keeps nothing (the caller frees it). Moved, wherever it is let go, the box
    // included, a new guide is recorded.
    if (newGuide && (guideList == nullptr || pixel == pressPixel_))
        return;
    int32_t px = pixel;
    // The move is recorded as a difference between the snapped drop value and the value held at
    // the press, not as an absolute position.
    int64_t delta = int64_t(SnapPosition(&px)) - dragValue_;
    if (axisFlags_ != 4)
        delta = -delta;

    ChangeGroup* group = Undo_NewGroup(kChangeRuler);
    // On this and the next early return dragged_ stays set, and MouseUp does the clearing and
    // freeing.
    if (group == nullptr)
        return;
    auto* move = MakeChange<ValueChange>(group, change::kMoveMarker);
    if (move == nullptr)
        return;
    move->SetNewValue(ClampFixed(delta));
    move->SetTarget(part, axis_, marker->kind);
    bool dropped = false;
    if (newGuide) {
        if (auto* add = MakeChange<ValueChange>(group, change::kAddGuide))
            add->SetList(guideList);
        // A new guide gets this far only with a guide list, and that list came from owner_, so
        // owner_ cannot be null here.
        marker->colour = owner_->GuideColor();
    } else if (isGuide && FindGuideRef(marker) >= 0 && inBox) {
        // The removal joins the move in the same group, so one undo reverses both.
        if (auto* off = MakeChange<ValueChange>(group, change::kRemoveGuide))
            off->SetList(guideList);
        dropped = true;
    }
    ApplyMarkerGroup(group, marker);
    if (newGuide) {
        // The view's list has the marker now; the ruler's own reference comes from the view.
        delete dragged_;
        dragged_ = nullptr;
        draggedIsNew_ = false;
    } else if (dropped) {
        // Looked up again because applying the group may have changed guides_; if the reference is
        // already gone there is nothing to erase.
        const int at = FindGuideRef(marker);
        if (at >= 0) {
            delete guides_[size_t(at)];
            guides_.erase(guides_.begin() + at);
        }
        dragged_ = nullptr;
    }
    if (dragged_ != nullptr) {
        MarkerPixels(dragged_);
        dragged_->hitPart = 0;
        // The view may make its guide references anew when it hears of the change.
        dragged_ = nullptr;
    }
    if (owner_ != nullptr)
        owner_->RulerMarkerChanged(marker->kind, marker);
    // Guide positions and indices in the tick list are out of date after a move, addition or
    // removal, so it is rebuilt before drawing.
    ComputeTicks();
    if (hwnd_ != nullptr)
        Draw(0, 0, 0);
}

void Ruler::MouseMoved(int x, int y, int flags)
{
    ShowInfoText(x, y, flags, "Rulers show object size.");
}

int Ruler::DoCommand(int32_t code, int32_t)
{
    if (code == kCommandUnits)
        return owner_ != nullptr ? owner_->ShowUnits() : 0;
    if (code == kCommandOrigin) {
        RulerMarker* origin = originRef_->marker;
        ChangeGroup* group = Undo_NewGroup(kChangeRuler);
        auto* move
            = group != nullptr ? MakeChange<ValueChange>(group, change::kMoveMarker) : nullptr;
        if (move == nullptr)
            return 0;
        // Moving by the negated position brings the origin to 0: from 25 the change is -25.
        move->SetNewValue(FixNegate(origin->position));
        move->SetTarget(1, axis_, RulerMarker::kOrigin);
        ApplyMarkerGroup(group, origin);
        if (owner_ != nullptr)
            owner_->RulerMarkerChanged(RulerMarker::kOrigin, origin);
        ComputeTicks();
        // Answers 0 even after the reset, so Window::DoCommand carries on and the command can
        // reach further panes, such as a ruler for another axis.
        return 0;
    }
    if (code == kCommandUndo) {
        ChangeGroup* group = Undo_CurrentGroup();
        if (group == nullptr || group->GetKind() != kChangeRuler)
            return 0;
        // A temporary list of pointers; the first target is copied out into marker, so the list
        // can be destroyed before the marker is used.
        DynArray* targets = DynArray::Create(0, int32_t(sizeof(void*)), 4);
        if (targets == nullptr)
            return 0;
        RulerMarker* marker = nullptr;
        if (group->CollectTargets(kChangeRuler, targets) != 0 && targets->GetCount() > 0)
            targets->GetItem(0, &marker);
        targets->Destroy();
        // A change made on another axis is declined with 0, which lets the panes after this one
        // look at it.
        if (marker == nullptr || marker->axis != axis_)
            return 0;
        int32_t px = indicator_;
        // Mode 2 takes the indicator off before the markers move.
        TrackPosition(&px, 2);
        group->Invert();
        group->Apply();
        if (owner_ != nullptr)
            owner_->RulerMarkerChanged(marker->kind, marker);
        ComputeTicks();
        return 1;
    }
    return 0;
}

// Matches ComputeScrollMapping, which fits the scrollable range into 4800 units either way.
void Ruler::GetContentRect(RECT* out) { *out = RECT{-4800, -4800, 4800, 4800}; }

void Ruler::ComputeLayout(RECT* rect, POINT*, int, int)
{
    // Setting the flags to themselves recomputes band_ before it is used for the size.
    SetFlags(flags_, 1);
    if (orientation_ == 2) {
        // With both bands the ruler is 19 + 2 = 21 pixels deep, and its start is moved by the same
        // amount, which leaves the corner free where two rulers meet.
        rect->right = rect->left + band_ + 2;
        rect->top = band_ + 2;
    } else {
        rect->bottom = rect->top + band_ + 2;
        rect->left = band_ + 2;
    }
    if (owner_ != nullptr)
        owner_->LayoutRuler(rect, orientation_);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

const RGB16 kRulerBlack{0, 0, 0};
const RGB16 kRulerWhite{0xFFFF, 0xFFFF, 0xFFFF};
const RGB16 kBoxGrey{0x87AE, 0x87AE, 0x87AE};
constexpr int kSolid = 0;
constexpr int kGrey = 2; // the 50 % pattern

} // namespace

int Ruler::LabelNegated() const
{
    if (orientation_ == 2 || owner_ == nullptr)
        return 0;
    const int view = owner_->ViewOrientation();
    return view == 2 || view == 4 || view == 6 || view == 7;
}

void Ruler::LabelText(int m, char* out, size_t size) const
{
    Fixed v = LabelValue(m);
    // Two independent reasons for a sign change; when both apply they cancel out.
    if (axisFlags_ == 8)
        v = FixNegate(v);
    if (LabelNegated())
        v = FixNegate(v);
    // Labels read in the ruler's unit (its code also chose the divisions).
    units_.FormatLength(v, out, size);
}

// A span of pixels [a, b] along the ruler, `height` pixels out from the base (0 is the row or
// column on the base), drawn as a one-pixel strip.
void Ruler::FillAlong(int a, int b, int height, int base)
{
    if (b < a)
        std::swap(a, b);
    // Rectangles exclude their right and bottom edges, so 1 is added to cover pixel b: a = b = 5
    // paints a single pixel.
    RECT r;
    if (orientation_ == 2)
        r = RECT{base - height, a, base - height + 1, b + 1};
    else
        r = RECT{a, base - height, b + 1, base - height + 1};
    PortPaintRect(&r);
}

void Ruler::DrawMarkerShape(const RulerMarkerRef* ref, int base, int grey)
{
    const RulerMarker* m = ref->marker;
    if (grey)
        PortSetPattern(kGrey);
    else
        PortSetPattern(kSolid);
    PortSetForeColor(m->colour);
    const int p = ref->pixel;
    if (m->kind == RulerMarker::kGuide) {
        // Half widths per row, counted out from the base: a diamond 1, 3, 5, 7, 5, 3 and 1 pixels
        // wide. The origin below is a triangle with its tip on the base, widening to 7.
        static const int halves[7] = {0, 1, 2, 3, 2, 1, 0};
        for (int h = 0; h < 7; h++)
            FillAlong(p - halves[h], p + halves[h], h, base);
    } else if (m->kind == RulerMarker::kOrigin) {
        static const int halves[8] = {0, 0, 1, 1, 2, 2, 3, 3};
        for (int h = 0; h < 8; h++)
            FillAlong(p - halves[h], p + halves[h], h, base);
    } else {
        const int lo = std::min<int>(ref->pixel, ref->secondPixel);
        const int hi = std::max<int>(ref->pixel, ref->secondPixel);
        for (int h = 0; h < 7; h++)
            FillAlong(lo, hi, h, base);
        PortSetForeColor(kRulerBlack);
        // The range is a bar with black stepped ends: columns 8, 6, 4 and 2 pixels high, going
        // outwards from each end.
        static const int strokes[4] = {8, 6, 4, 2};
        for (int i = 0; i < 4; i++) {
            for (int h = 0; h < strokes[i]; h++) {
                FillAlong(lo - i, lo - i, h, base);
                FillAlong(hi + i, hi + i, h, base);
            }
        }
    }
    PortSetPattern(kSolid);
}

void Ruler::DrawMarkers()
{
    const int base = band_; // the band's inner edge
    if ((flags_ & kRulerRangeMarker) && rangeRef_ != nullptr)
        DrawMarkerShape(rangeRef_, base, 0);
    if ((flags_ & kRulerOriginMarker) && originRef_ != nullptr)
        DrawMarkerShape(originRef_, base, 0);
    if (flags_ & kRulerGuides)
        for (const RulerMarkerRef* ref : guides_)
            DrawMarkerShape(ref, base, 0);
    if (dragging_ && dragged_ != nullptr) {
        // The dragged marker follows the mouse; a whole range keeps its length.
        RulerMarkerRef shown;
        shown.marker = dragged_->marker;
        shown.pixel = dragged_->pixel;
        shown.secondPixel = dragged_->secondPixel;
        // Held at pixel 100 with the mouse at 112, the shift is 12: a range from 80 to 120 is
        // shown from 92 to 132 when held whole, and only the grabbed end moves otherwise. The copy
        // keeps the stored pixels untouched until the drop.
        const int shift = mousePixel_ - dragPixel_;
        if (dragged_->hitPart == 1 || dragged_->hitPart == 3)
            shown.pixel = int16_t(shown.pixel + shift);
        if (dragged_->hitPart == 2 || dragged_->hitPart == 3)
            shown.secondPixel = int16_t(shown.secondPixel + shift);
        DrawMarkerShape(&shown, base, 0);
    }
}

void Ruler::DrawLine(int a0, int c0, int a1, int c1)
{
    if (orientation_ == 2) {
        PortMoveTo(c0, a0);
        PortLineTo(c1, a1);
    } else {
        PortMoveTo(a0, c0);
        PortLineTo(a1, c1);
    }
}

void Ruler::Draw(int kind, int hScroll, int vScroll)
{
    // A scrolled draw takes the start from an absolute scroll position, while a shifted one adds a
    // distance to it and returns without painting. Drawing in place reuses the tick list, which
    // suits the repeated repaints of a drag.
    if (kind == kDrawScrolled) {
        AlignOrigin(PixelToDistance(orientation_ == 2 ? vScroll : hScroll));
        if (dragging_)
            dragPixel_ = Pixel16(ValueToPixel(dragValue_, 1));
    } else if (kind == kDrawShifted) {
        AlignOrigin(ClampFixed(int64_t(origin_) +
                               PixelToDistance(orientation_ == 2 ? vScroll : hScroll)));
        return;
    } else if (kind != kDrawInPlace && (flags_ & kRulerTickBand)) {
        ComputeTicks();
    }
    if (hwnd_ == nullptr || BeginDraw() != 0)
        return;
    const int length = GetLength();
    const int across = orientation_ == 2 ? visibleRect_.right : visibleRect_.bottom;
    const int end = std::min<int32_t>(length, limit_);
    const bool markerBand = (flags_ & kRulerMarkerBand) != 0;
    RECT all = visibleRect_;
    PortSetPattern(kSolid);
    PortSetPenMode(0);
    PortSetForeColor(bandColor_);
    // The whole ruler is repainted each time, which also erases the old indicator and the dragged
    // marker's previous place.
    PortPaintRect(&all);
    PortSetForeColor(tickColor_);
    PortSetTextMode(5);
    if (orientation_ == 2)
        PortSetFont(126, 6, 0);
    else
        PortSetFont(2, 9, 0);

    if (markerBand) {
        DrawMarkers();
        PortSetForeColor(tickColor_);
        const int y = band_ + 1;
        DrawLine(0, 0, 0, y);
        DrawLine(0, y, end, y);
        DrawLine(end, y, end, -1);
    }
    if (flags_ & kRulerTickBand) {
        // With both bands (19) the dividing line is at 12 and the ticks grow from 11; with the
        // tick band alone (12) they grow from 12, above a line at 13.
        const int y = markerBand ? band_ - 7 : band_ + 1;
        DrawLine(0, y, end, y);
        const int base = markerBand ? band_ - 8 : band_;
        int n = 0;
        char text[32];
        // Where a label's text must start for its glyphs' tops to show.
        int labelTop = 0;
        TEXTMETRICA metrics{};
        if (HDC dc = GetCurrentDC(); dc && orientation_ != 2 && GetTextMetricsA(dc, &metrics)
            && (GetTextAlign(dc) & TA_BASELINE) == TA_BASELINE)
            labelTop = int(metrics.tmAscent - metrics.tmInternalLeading);
        for (const RulerTick& t : ticks_) {
            if (t.kind == kTickMarker)
                continue;
            const int tickLength = t.kind == kTickMajor ? 12 : t.kind == kTickMedium ? 5 : 2;
            DrawLine(t.position, base, t.position, base - tickLength - 1);
            // n counts ticks without the guides, as TickValue expects, and majors fall on
            // multiples of the subdivisions, so the division gives the label's number.
            if (t.kind == kTickMajor && n > 0) {
                LabelText(n / subdivisions_, text, sizeof text);
                const std::string shown = units_.ShownText(text);
                const int len = int(shown.size());
                if (orientation_ == 2) {
                    const int x = band_ - (markerBand ? 21 : 13);
                    // Characters are placed one by one, each 6 pixels above the last, so the label
                    // reads from bottom to top beside its tick.
                    for (int c = 0; c < len; c++)
                        PortDrawChar(shown[size_t(c)], POINT{x, t.position + 7 - 6 * c});
                } else {
                    // The label ends just before its tick, and its glyphs' tops (where a foot
                    // or inch mark stands) are inside the ruler: a unit's mark is never hidden.
                    const int bottom = band_ - (markerBand ? 12 : 4);
                    const int width = GetTextWidth(shown.c_str(), 0, len);
                    PortDrawText(shown.c_str(), 0, len,
                        POINT{t.position - 1 - width, std::max(bottom - 9, labelTop)});
                }
            }
            n++;
        }
        if (indicatorState_ == 1)
            DrawLine(indicator_, base, indicator_, base - 12);
    }
    // The end box with the axis letter, and the guide source when there are markers.
    RECT box = orientation_ == 2 ? RECT{0, end - 15, across, end} : RECT{end - 15, 0, end, across};
    PortSetForeColor(kBoxGrey);
    PortPaintRect(&box);
    PortSetForeColor(kRulerBlack);
    PortFrameRect(&box);
    PortSetFont(2, 9, 0);
    // Axis 1, 2 and 3 give X, Y and Z; the clamp makes an axis not yet set show X.
    const char letter = char('X' + std::clamp<int>(axis_ - 1, 0, 2));
    PortDrawChar(letter, orientation_ == 2 ? POINT{box.left + 4, box.top + 2}
                                           : POINT{box.left + 5, box.top + 1});
    if (flags_ & (kRulerGuides | kRulerOriginMarker | kRulerRangeMarker)) {
        RulerMarker sample;
        sample.Init();
        RulerMarkerRef ref;
        ref.marker = &sample;
        // A sample marker on the stack, centred in the box where new guides are pulled out; it is
        // grey when the ruler takes no guides.
        ref.pixel = int16_t(end - 8);
        DrawMarkerShape(&ref, across - 3, (flags_ & kRulerGuides) ? 0 : 1);
    }
    // If the scale ends before the pane does, the rest is greyed so that it does not look like
    // part of the ruler.
    if (limit_ < length) {
        RECT beyond = orientation_ == 2 ? RECT{0, limit_, across, length}
                                        : RECT{limit_, 0, length, across};
        PortSetForeColor(kRulerBlack);
        PortSetPattern(kGrey);
        PortPaintRect(&beyond);
        PortSetPattern(kSolid);
        DrawLine(limit_, 0, limit_, across);
    }
    // Dimming covers the finished picture, to match MouseDown and TrackControls ignoring the mouse
    // in this state.
    if (dimInactive_) {
        PortSetForeColor(kRulerBlack);
        PortSetPattern(kGrey);
        PortSetPenMode(2);
        PortPaintRect(&all);
        PortSetPenMode(0);
        PortSetPattern(kSolid);
    }
    PortSetFont(0, 12, 0);
    EndDraw();
    CopyFromOffscreen(&all);
}
