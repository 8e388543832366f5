// The rulers along a view's canvas: world values of one axis at the view's scale, ticks chosen so
// that major ticks lie 51 to 129 pixels apart, labels, snapping, and the markers (origin, range,
// guides) the user drags as undoable changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/Commands.h"
#include "framework/Framework.h"
#include "model/ValueChange.h"
#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"
#include "platform/Unit.h"

class DynArray;

// The whole scale state of a ruler, saved and given back by the view panes.
struct RulerScale {
    int32_t scale, worldPerPixel, interval, tickStep, spacing, shiftCount, reserved,
        tickStepShift, subdivisions, mediumStep, labelStep;
};

// One row of the division table.
struct RulerDivision {
    Fixed interval;
    int16_t subdivisions;
    int16_t mediumStep;
};
const RulerDivision* RulerDivisionTable(); // 76 rows
void RulerDivisionRows(int32_t unitCode, int* first, int* last);

enum RulerTickKind : int16_t { kTickMajor = 0, kTickMinor = 1, kTickMedium = 2, kTickMarker = 3 };

struct RulerTick {
    int16_t kind;
    int16_t position;
    int16_t markerIndex; // guide index for marker entries
};

// A ruler's reference to a marker: its pixels on that ruler and the part being hit.
class RulerMarkerRef : public Persistent {
public:
    int Transfer(ChunkStream*) override { return 0; }
    RulerMarker* GetMarker() const { return marker; }
    void SetMode(uint8_t part) { hitPart = part; }
    uint8_t GetMode() const { return hitPart; }
    // 1 near the position, 2 near a range's second end, 3 between a range's ends; 0 (the stored
    // part left as it was) when nothing is hit.
    int HitTest(int pixel);

    RulerMarker* marker = nullptr;
    int16_t pixel = 0;
    int16_t secondPixel = 0;
    uint8_t hitPart = 0;
};

// What DrawRulerLine does with the line a dragged marker shows across the view.
enum class RulerLine : int {
    // Drawn at the pixel, or taken off when it stands there: a move takes it off and draws it
    // at the new pixel.
    kToggle = 0,
    kShow = 1, // drawn at the pixel unless it stands there
    kForget = 2, // a redraw took it off: nothing to take off
    kLeave = 3, // taken off: the pointer left the ruler
    kEnd = 4, // taken off: the drag ended
};

// What a ruler asks of the view pane that owns it.
class RulerOwner {
public:
    virtual ~RulerOwner() = default;
    virtual int OwnerKind() { return 0; }
    // The view's guide markers (RulerMarker pointers); null when it keeps none.
    virtual DynArray* GuideList() { return nullptr; }
    virtual RGB16 GuideColor() { return RGB16{0, 0, 0}; }
    virtual void ScrollCanvas(int, int) {}
    virtual void ShowInfo(int count, const int* fields) { (void)count, (void)fields; }
    virtual void UpdateInfoPoints(const FixedPoint3&, const FixedPoint3&) {}
    virtual void ResetReadout() {}
    virtual void DrawRulerLine(int pixel, int orientation, RulerLine style)
    {
        (void)pixel, (void)orientation, (void)style;
    }
    virtual void RulerMarkerChanged(int32_t kind, RulerMarker* marker) { (void)kind, (void)marker; }
    virtual void SnapToRuler(int32_t how) { (void)how; }
    // The view's orientation: 1 top ... 6 left, 7 and 8 a surface from inside and outside.
    virtual int ViewOrientation() { return 1; }
    // The owner's last word on where a ruler goes (orientation 1 along the top, 2 down the side).
    virtual void LayoutRuler(RECT* rect, int orientation) { (void)rect, (void)orientation; }
    // The user asks to choose the unit the rulers show: 1 when the owner offers the choice.
    virtual int ShowUnits() { return 0; }
};


enum RulerFlags : uint8_t {
    kRulerTickBand = 1,
    kRulerMarkerBand = 2,
    kRulerGuides = 4,
    kRulerOriginMarker = 8,
    kRulerRangeMarker = 0x10,
    kRulerLiveGuideLine = 0x20,
};

class Ruler : public Pane {
public:
    explicit Ruler(RulerOwner* owner = nullptr, int paneFlags = 0);
    ~Ruler() override;

    void SetOrientation(int orientation);
    int GetOrientation() const { return orientation_; }
    void SetAxis(int axis);
    int GetAxis() const { return axis_; }
    void SetAxisFlags(int flags) { axisFlags_ = uint8_t(flags); }
    int GetAxisFlags() const { return axisFlags_; }
    void SetFlags(int value, int mode);
    int GetFlags(int mode) const;
    void SetTickColor(const RGB16& c) { tickColor_ = c; }
    void SetBandColor(const RGB16& c) { bandColor_ = c; }
    void SetDimInactive(int dim) { dimInactive_ = dim != 0; }

    void SetScale(double scale);
    double GetScale() const { return FixedToDouble(scale_); }
    void SetUnitRecord(const Unit& unit);
    const Unit& GetUnitRecord() const { return units_; }
    void GetUnits(RulerScale* out);
    void SetUnits(const RulerScale& in);
    void StepDivision(int up);

    int32_t ValueToPixel(Fixed value, int mode) const;
    Fixed PixelToWorld(int32_t pixel, int mode) const;
    int32_t DistanceToPixel(Fixed length) const;
    Fixed PixelToDistance(int32_t pixels) const;
    int32_t GetLength() const;
    Fixed GetGridStep() const { return tickStep_; }
    Fixed GetOrigin() const { return axisFlags_ == 8 ? FixNegate(tickAnchor_) : tickAnchor_; }
    Fixed CenterOn(Fixed value);
    Fixed AlignOrigin(Fixed value);
    Fixed SnapPosition(int32_t* pixel);
    Fixed TrackPosition(int32_t* pixel, int mode);
    // The scroll bars' mapping: world units per scroll unit and back, and the page (a quarter of
    // what the ruler shows).
    void ComputeScrollMapping();
    int32_t ScrollPage() const { return scrollPage_; }
    int ScrollShift() const { return scrollShift_; }
    // Scrolling a ruler scrolls its view's canvas.
    int ScrollBy(int dx, int dy);
    // The owner's layout places the ruler; the ticks follow its new length.
    void Place(const RECT& frame);

    // Markers.
    void EnsureSecondMarker();
    void SetSecondMarkerRange(Fixed first, Fixed second);
    void SetSecondMarkerColor(const RGB16& colour);
    int AddGuide(RulerMarker* marker);
    void ClearGuides();
    RulerMarker* GetMarker(int which) const;
    RGB16 GetAxisMarkerColor(int which) const;
    void SetMarkersColor(int which, const RGB16& colour);

    // Pane operations.
    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void MouseMoved(int x, int y, int flags) override;
    int DoCommand(int32_t code, int32_t arg) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void GetContentRect(RECT* out) override;

    // Read-outs for the view panes and tests.
    Fixed Interval() const { return interval_; }
    int Subdivisions() const { return subdivisions_; }
    int MediumStep() const { return mediumStep_; }
    int LabelStep() const { return labelStep_; }
    int Spacing() const { return spacing_; }
    int Phase() const { return phase_; }
    int ShiftCount() const { return shiftCount_; }
    Fixed WorldPerPixel() const { return worldPerPixel_; }
    Fixed Origin() const { return origin_; }
    Fixed FirstTickValue() const { return firstTickValue_; }
    int32_t Limit() const { return limit_; }
    int Band() const { return band_; }
    const std::vector<RulerTick>& Ticks() const { return ticks_; }
    // The world value of the n-th tick that is not a marker.
    Fixed TickValue(int n) const;
    // The value the m-th drawn major tick's label shows (m = 1 is the first drawn).
    Fixed LabelValue(int m) const;
    int IsDragging() const { return dragging_; }
    RulerMarkerRef* Dragged() const { return dragged_; }
    RulerMarkerRef* OriginRef() const { return originRef_; }
    RulerMarkerRef* RangeRef() const { return rangeRef_; }
    int32_t GuideCount() const;
    RulerMarkerRef* GuideRef(int32_t index) const;
    int IndicatorPixel() const { return indicator_; }
    // The end box, in pixels along the ruler: [start, end).
    void EndBox(int* start, int* end) const;

    void ComputeTicks();
    // The text under the m-th drawn major tick.
    void LabelText(int m, char* out, size_t size) const;

private:
    int LabelNegated() const;
    void FillAlong(int a, int b, int height, int base);
    void DrawMarkerShape(const RulerMarkerRef* ref, int base, int grey);
    void DrawMarkers();
    void DrawLine(int a0, int c0, int a1, int c1);
    int32_t Along(int x, int y) const { return orientation_ == 2 ? y : x; }
    int32_t Across(int x, int y) const { return orientation_ == 2 ? x : y; }
    void MarkerPixels(RulerMarkerRef* ref) const;
    RulerMarkerRef* PickMarker(int pixel);
    void EndDrag(int pixel);
    void ApplyMarkerGroup(ChangeGroup* group, RulerMarker* marker);
    void ShowFields(int dragging);
    int FindGuideRef(const RulerMarker* marker) const;

    RulerOwner* owner_ = nullptr;
    std::vector<RulerTick> ticks_;
    std::vector<RulerMarkerRef*> guides_;
    RulerMarkerRef* originRef_ = nullptr;
    RulerMarkerRef* rangeRef_ = nullptr;
    RulerMarkerRef* dragged_ = nullptr;
    bool draggedIsNew_ = false;
    // A double click on the scale asks for the unit choice when the button comes up.
    bool unitsAsked_ = false;
    Unit units_;
    Fixed interval_ = 0;
    int16_t subdivisions_ = 0;
    int16_t mediumStep_ = 0;
    int16_t labelStep_ = 0;
    Fixed tickStep_ = 0;
    Fixed origin_ = 0;
    Fixed tickAnchor_ = 0;
    Fixed firstTickValue_ = 0;
    Fixed dragValue_ = 0;
    Fixed worldPerPixel_ = 0;
    Fixed scale_ = 0;
    Fixed scrollWorldStep_ = 0x10000;
    Fixed scrollUnitStep_ = 0x10000;
    int16_t shiftCount_ = 0;
    int16_t scrollShift_ = 0;
    int16_t tickStepShift_ = 0;
    int32_t limit_ = 4800;
    int32_t originPixel_ = 0;
    int32_t scrollPage_ = 0;
    RGB16 tickColor_{0, 0, 0};
    RGB16 bandColor_{0xFFFF, 0xFFFF, 0xFFFF};
    int16_t spacing_ = 0;
    int16_t phase_ = 0;
    int16_t indicator_ = 0;
    int16_t dragPixel_ = 0;
    int16_t mousePixel_ = 0;
    // Where the button went down: a new guide let go there was never moved.
    int16_t pressPixel_ = 0;
    uint8_t flags_ = kRulerTickBand;
    uint8_t snap_ = 0;
    uint8_t indicatorState_ = 2;
    uint8_t orientation_ = 1;
    int16_t dragging_ = 0;
    uint8_t axis_ = 0;
    uint8_t axisFlags_ = 4;
    int32_t band_ = 12;
    int32_t ownerKind_ = 0;
    bool dimInactive_ = false;
};
