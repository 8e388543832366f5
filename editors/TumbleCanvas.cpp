/*
 * Shows one object as a wireframe that the pointer turns, and lets slices be drawn on it, moved,
 * reversed and deleted. MouseDown puts the kind of drag into drag_, TrackControls follows it,
 * MouseUp finishes it, and DrawContents reads it to show the unfinished line. A slice's ends are
 * kept in view coordinates but its plane in the object's own, so both hold only together with the
 * view angles stored beside them. Each slice edit opens an undo group, fills a SliceChange, runs
 * it through Perform, then has the model built again and tells the owner; UndoStep inverts the
 * current group.
 */
#include "editors/TumbleCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "editors/DesignCanvas.h"
#include "editors/DesignDrops.h"
#include "editors/DesignViewState.h"
#include "model/SurfaceRender.h"
#include "editors/SliceList.h"
#include "editors/TumbleEditor.h"
#include "framework/EditMenus.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/ObjectChange.h"
#include "model/Slice.h"
#include "platform/InputFlags.h"
#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"
#include "model/DocumentEvents.h"
#include "model/EditingServices.h"

namespace {

constexpr RGB16 kTumbleBlack{0, 0, 0};
// How near (pixels, in x and in y) a press must come to a slice's end or line to take it.
constexpr int kTumbleSliceReach = 3;
// A slice drawn shorter than this (pixels) is a click, not a slice.
constexpr int kTumbleSliceMinimum = 3;

Fixed TumbleToFixed(double v)
{
    // Limited before the cast, because converting a double outside the integer's range is
    // undefined in C++. 0.5 gives 32768.
    const double scaled = std::round(v * 65536.0);
    return Fixed(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

// p moved by whole steps of (p - q) while it stays strictly inside the rectangle.
void TumbleExtendEnd(POINT* p, POINT q, const RECT& r)
{
    // The step is the whole distance from q to p, so the slope stays exact without any division.
    // With q at (10, 10), p at (20, 10) and a right edge of 100, p goes 30, 40 and so on, and
    // stops at 100. Equal points give no direction and stay where they are.
    const int32_t sx = p->x - q.x, sy = p->y - q.y;
    if (sx == 0 && sy == 0)
        return;
    for (int guard = 0; guard < 4096 && p->x > r.left && p->x < r.right && p->y > r.top
         && p->y < r.bottom;
         guard++) {
        p->x += sx;
        p->y += sy;
    }
}

// The distance from (x, y) to the segment p-q, in pixels.
double TumbleDistanceToSegment(int x, int y, POINT p, POINT q)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the segment, limited to its ends. A
    // segment of no length uses t = 0, which gives the distance to p.
    double t = len > 0 ? ((x - p.x) * dx + (y - p.y) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x + t * dx - x, ey = p.y + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

// Gives the plane a, b, c, d in the object's own coordinates that looks edge-on like the line p-q
// when the object is seen through matrix m. Swapping p and q negates all four numbers: the same
// plane with its sides exchanged. MoveSlice uses that to reverse a slice.
TumbleSlicePlane ComputeTumbleSlicePlane(
    const int32_t m[9], const Transform* shape, FixedPoint2 p, FixedPoint2 q)
{
    const double px = FixedToDouble(p.x), py = FixedToDouble(p.y);
    const double qx = FixedToDouble(q.x), qy = FixedToDouble(q.y);
    // In the view's frame (x right, depth, y up) the plane holds the line and the depth axis.
    const double nv[3] = {py - qy, 0.0, qx - px};
    // With this d the normal times a point, plus d, is zero at both p and q. For p = (10, 5) and q
    // = (-10, 5) the normal is (0, 0, -20) and d is 100: zero at height 5, and positive below the
    // line.
    double d = px * qy - py * qx;
    // Into the shaped object's axes: the view frame's axes are the matrix's columns.
    double ns[3];
    for (int i = 0; i < 3; i++) {
        ns[i] = 0;
        for (int j = 0; j < 3; j++)
            ns[i] += m[3 * i + j] / 16384.0 * nv[j];
    }
    // The object's own points are shaped (scaled, sheared) before they are shown: the normal
    // goes through the shape's transpose.
    double n[3] = {ns[0], ns[1], ns[2]};
    if (shape != nullptr) {
        Transform linear;
        linear.SetScale(shape->GetScale());
        linear.SetShear(shape->GetShear());
        // Applying the shape to the unit axes reads off its columns. The new normal times an
        // unshaped point equals the old normal times the shaped one, so d needs no change.
        const FixedPoint3 axes[3] = {{kFixedOne, 0, 0}, {0, kFixedOne, 0}, {0, 0, kFixedOne}};
        for (int k = 0; k < 3; k++) {
            const FixedPoint3 c = linear.Apply(axes[k]);
            n[k] = FixedToDouble(c.x) * ns[0] + FixedToDouble(c.y) * ns[1]
                + FixedToDouble(c.z) * ns[2];
        }
    }
    // The offset must fit 16.16: the plane is halved until it does.
    while (std::fabs(d) > 32767.0) {
        // Dividing all four numbers alike leaves the plane where it is. A d of 100000 is halved
        // twice, to 25000.
        for (double& v : n)
            v /= 2;
        d /= 2;
    }
    return {TumbleToFixed(n[0]), TumbleToFixed(n[1]), TumbleToFixed(n[2]), TumbleToFixed(d)};
}

// ---- The "Tumble" menu -----------------------------------------------------------------------

TumbleMenu::TumbleMenu(Pane* canvas) : Menu("Tumble", GetCurrentFrame()), canvas_(canvas)
{
    SetSortOrder(4);
    AppendSeparator();
    Menu::Item(AppendItem("Reverse Slice"))->letter = 'R';
}

void TumbleMenu::UpdateItems()
{
    // "Reverse Slice" wants a current slice.
    EnableItem(kReverseSlice, canvas_->DoCommand(0, 1) == 1);
}

int TumbleMenu::DoCommand(int item, int)
{
    if (item != kReverseSlice)
        return 0;
    return canvas_->DoCommand(kCommandReverseSlice, 0);
}

// ---- The canvas ------------------------------------------------------------------------------

TumbleCanvas::TumbleCanvas(TumblePane* owner) : TrackballDrag(this), owner_(owner)
{
    model = new WireframeModel();
    model->Init();
    model->SetDrawFlags(kWireFill | kWireFrame);
    trackball.Init();
    menu_ = new TumbleMenu(this);
    GetMenuList()->push_back(menu_);
}

TumbleCanvas::~TumbleCanvas()
{
    // Done first, while the Pane base still stands, since StopCoasting asks it for the window. A
    // later tick would otherwise reach a canvas that is gone.
    StopCoasting();
    MenuList* menus = GetMenuList();
    // The menu leaves the shared list before it is deleted, or the list would keep a dangling
    // pointer.
    menus->erase(std::remove(menus->begin(), menus->end(), menu_), menus->end());
    delete menu_;
    if (model != nullptr)
        model->Destroy();
    model = nullptr;
}

int TumbleCanvas::Init(int flags)
{
    const int r = ViewCanvas::Init(flags);
    // The object is turned, not seen from a side: the view shows its second side's colours.
    viewState->SetSurfaceSide(2);
    model->SetView(viewState);
    SetTool(kTumbleToolMove);
    // No step is kept yet, so Fling has nothing to carry on.
    dx = dy = 0;
    return r;
}

void TumbleCanvas::SetTarget(DesignObject* target)
{
    target_ = target;
    object = target;
    model->SetObject(target);
    // The pivot is where the object's transform puts its own origin, or zero without a transform.
    model->pivot = target != nullptr && target->localTransform != nullptr
        ? target->localTransform->GetTranslation()
        : FixedPoint3{0, 0, 0};
    selectedFaces.clear();
    sliceShown = 0;
    model->MarkForBuild();
    // Stays set when the canvas is not attached or has no extent yet; LayoutChanged then tries
    // again until CentreView has gone through.
    needsCentre_ = true;
    if (IsAttached()) {
        CentreView();
        Refresh(kDrawWhole);
    }
}

void TumbleCanvas::CentreView()
{
    if (ownerPane == nullptr || !IsAttached())
        return;
    const ScrollPoint extent = VisibleExtent();
    if (extent.x <= 0 || extent.y <= 0)
        return;
    // Cleared before the zoom and scroll calls below, so that a LayoutChanged coming out of them
    // would not start the centring over again.
    needsCentre_ = false;
    // The zoom that fits the whole object, whichever way it turns, as a power of two (the zoom
    // tools' steps).
    if (object != nullptr) {
        // Turned about its own origin, which stands at the middle, the object stays inside the
        // sphere through its farthest bounds corner: an object drawn from a corner needs twice
        // the room of one centred on its origin.
        const int16_t* b = object->localBounds;
        double ballRadius = 0;
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the corner number choose between the low bounds (0 to 2) and the
            // high ones (3 to 5), one bit for each axis.
            const double x = b[(corner & 1) ? 3 : 0], y = b[(corner & 2) ? 4 : 1],
                         z = b[(corner & 4) ? 5 : 2];
            ballRadius = std::max(ballRadius, std::sqrt(x * x + y * y + z * z));
        }
        const double room = double(std::min(extent.x, extent.y) - 20);
        const double fit = ballRadius > 0 ? room / (2 * ballRadius) : room;
        // Bounds of 0 to 100 on each axis give a ball radius of about 173. In a pane 420 pixels
        // across, less the margin of 20, the fit is about 1.15, so the zoom doubles from 1/64 up
        // to 1 and stops. It stays within 1/64 to 64, whatever the object's size.
        double zoomTo = 1.0 / 64;
        while (zoomTo * 2 <= fit && zoomTo < 64.0)
            zoomTo *= 2;
        ownerPane->SetZoom(zoomTo, 0);
    }
    // The world point (0, 0), the object's centre, at the middle of the pane.
    const FixedPoint2 now = ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    ShiftOrigin(0, 0, now.x, now.y);
    // A zoom applied again keeps the centre where it is.
    focusPoint = FixedPoint2{0, 0};
    focusPixel = ScrollPoint{extent.x / 2, extent.y / 2};
    // The origin the rulers give back is stored first, because the scroll limits on the next lines
    // are taken from worldOrigin.
    const FixedPoint2 aligned = ownerPane->SyncRulers(worldOrigin.x, worldOrigin.y);
    SetWorldOrigin(aligned.x, aligned.y);
    SetScrollLimits(worldOrigin.x, worldOrigin.y);
    AdjustToWindow();
    ownerPane->RedrawRulers();
}

void TumbleCanvas::LayoutChanged()
{
    ViewCanvas::LayoutChanged();
    if (needsCentre_)
        CentreView();
}

void TumbleCanvas::ScaleChanged() { model->MarkForBuild(); }

void TumbleCanvas::GetContentRect(RECT* out)
{
    // The scrollable world: the object's extent every way from its centre.
    int32_t e = 0;
    if (target_ != nullptr) {
        const int16_t* b = target_->localBounds;
        // The lowest and highest bounds are taken over all three axes, since turning can bring any
        // axis across the pane. Lows of -10, -20, -5 and highs of 30, 8, 12 give an extent of 30
        // every way.
        const int32_t low = std::min({int32_t(b[0]), int32_t(b[1]), int32_t(b[2])});
        const int32_t high = std::max({int32_t(b[3]), int32_t(b[4]), int32_t(b[5])});
        // -32768 has no positive twin in 16.16: the extent stops at the largest whole unit.
        e = std::min(-low >= high ? -low : high, int32_t(32767));
    }
    // World y grows upwards, so the top left corner is (-e, e) and the bottom right one (e, -e).
    const ScrollPoint a = WorldToScreen(-(e << 16), e << 16, 1);
    const ScrollPoint c = WorldToScreen(e << 16, -(e << 16), 1);
    *out = RECT{a.x, a.y, c.x, c.y};
}

FixedPoint2 TumbleCanvas::PixelToView(int32_t x, int32_t y) const { return ScreenToWorld(x, y, 1); }

POINT TumbleCanvas::ViewToPixel(FixedPoint2 p) const
{
    const ScrollPoint s = WorldToScreen(p.x, p.y, 1);
    return POINT{s.x, s.y};
}

// The present turn as three 16.16 angles in radians, each from 0 to 2 pi. MakeSlice stores them
// with the slice, and ShowSlice turns the view back to them.
FixedPoint3 TumbleCanvas::ViewAngles() const
{
    double a = 0, b = 0, g = 0;
    trackball.GetAngles(&a, &b, &g);
    return {TumbleToFixed(a), TumbleToFixed(b), TumbleToFixed(g)};
}

void TumbleCanvas::ShowSlice(Slice* slice)
{
    if (slice == nullptr) {
        sliceShown = 0;
        return;
    }
    ShowSlice(slice->GetPoint());
}

// A slice's ends are view coordinates, so its line lies rightly over the object only at the angles
// it was drawn at. The view is therefore turned there before the slice is shown. Nothing is
// redrawn here; that is left to the caller.
void TumbleCanvas::ShowSlice(const FixedPoint3& angles)
{
    sliceShown = 1;
    trackball.SetAngles(FixedToDouble(angles.x), FixedToDouble(angles.y), FixedToDouble(angles.z));
    // SetAngles cuts the matrix entries towards zero, which leaves the rows slightly short and
    // askew.
    trackball.Orthonormalize();
}

// Without a slice both ends come out at the pixel of the world's origin.
void TumbleCanvas::SliceEnds(const Slice* slice, POINT* end1, POINT* end2) const
{
    FixedPoint2 a{0, 0}, b{0, 0};
    if (slice != nullptr)
        slice->GetCorners(&a, &b);
    *end1 = ViewToPixel(a);
    *end2 = ViewToPixel(b);
}

Surface* TumbleCanvas::GetFaceSurface(int32_t i) { return ObjectFaceSurface(object, i); }

void TumbleCanvas::TurnToFace(int32_t i) { TurnTrackballToFace(&trackball, GetFaceSurface(i), this); }

void TumbleCanvas::CoastStep()
{
    // Coasting uses every permitted axis even after a Shift drag; the kept step itself was already
    // held to the Shift direction. The radius is the one DrawContents last worked out.
    TurnByStep(0, radius);
    Refresh(kDrawInPlace);
    if (owner_ != nullptr)
        owner_->CanvasTurned();
}

void TumbleCanvas::DrawSliceLine(POINT p, POINT q, int ends)
{
    const RECT& r = VisibleRect();
    PortSetPattern(1);
    PortSetForeColor(kTumbleBlack);
    if (ends) {
        for (const POINT e : {p, q}) {
            RECT box{e.x - 2, e.y - 2, e.x + 4, e.y + 4};
            PortPaintRect(&box);
        }
    }
    // Copies are extended, each against the other's original point, so that both ends step by the
    // length as drawn and the end boxes stay at p and q.
    POINT a = p, b = q;
    TumbleExtendEnd(&a, q, r);
    TumbleExtendEnd(&b, p, r);
    PortMoveTo(a.x, a.y);
    PortLineTo(b.x, b.y);
}

void TumbleCanvas::Draw(int kind, int h, int v)
{
    // The object may have gone since the last picture. Every hold on it is dropped before anything
    // is drawn, including the model's, and a drag under way ends, because the model would
    // otherwise project an object that no longer exists.
    if (target_ != nullptr && owner_ != nullptr && !owner_->TargetAlive()) {
        target_ = nullptr;
        object = nullptr;
        model->SetObject(nullptr);
        selectedFaces.clear();
        sliceShown = 0;
        drag_ = 0;
    }
    if (kind != kDrawInPlace) {
        ViewCanvas::Draw(kind, h, v);
        return;
    }
    // The quick picture of a turning drag: the rulers and the scroll stay as they are.
    if (GetHWND() == nullptr || BeginDraw() != 0)
        return;
    const RECT r = VisibleRect();
    PortSetPattern(1);
    PortSetPenMode(7);
    if (GetPaneDepth() <= 2) {
        PortEraseRect(&r);
    } else {
        PortSetForeColor(fillColour);
        PortPaintRect(&r);
    }
    DrawContents(kDrawInPlace);
    RECT all = r;
    EndDraw();
    // Copied after EndDraw and in one piece, so the window does not show the cleared background
    // between two steps of a turn.
    CopyFromOffscreen(&all);
    Focus();
}

void TumbleCanvas::DrawContents(int kind)
{
    // -3: the object changed (built again, nothing picked); 3: nothing picked; 10: a print.
    if (kind == -3 || kind == kDrawPrint)
        model->MarkForBuild();
    if (kind == -3 || kind == kDrawActive)
        selectedFaces.clear();
    if (object != nullptr) {
        model->Project(trackball.matrix);
        // The ball turns the object from about its size, drawn towards the pane's.
        const int32_t h = std::min(centreX_, centreY_), m = model->radius;
        radius = std::max<int32_t>(1, m + (std::abs(h - m) >> 1));
        model->Draw();
        for (int32_t id : selectedFaces)
            model->DrawFace(id, 1);
    }
    // Unfinished drags are shown on the screen alone; a print or picture gets the slice as it is
    // stored.
    const bool screen = kind != kDrawPrint && kind != kDrawPicture;
    if (screen && drag_ == 2) {
        DrawSliceLine(press_, now_, 0);
    } else if (sliceShown && owner_ != nullptr) {
        if (Slice* slice = owner_->GetCurrentSlice()) {
            POINT e1, e2;
            SliceEnds(slice, &e1, &e2);
            if (screen && drag_ == 3) {
                const int32_t mx = now_.x - press_.x, my = now_.y - press_.y;
                // part_ holds bits: 1 moves the first end, 2 the second, and 3, the whole line,
                // moves both. The stored slice is not touched until MouseUp.
                if (part_ & 1)
                    e1 = POINT{e1.x + mx, e1.y + my};
                if (part_ & 2)
                    e2 = POINT{e2.x + mx, e2.y + my};
            }
            DrawSliceLine(e1, e2, 1);
        }
    }
    PortSetForeColor(kTumbleBlack);
    PortPenNormal();
    ViewCanvas::DrawContents(kind);
}

// Answers 0 for nothing, 1 or 2 for an end and 3 for the line. The numbers double as bits, which
// DrawContents and MouseUp test to see which ends move.
int TumbleCanvas::HitSlicePart(int x, int y) const
{
    Slice* slice = owner_ != nullptr && sliceShown ? owner_->GetCurrentSlice() : nullptr;
    if (slice == nullptr)
        return 0;
    POINT e1, e2;
    SliceEnds(slice, &e1, &e2);
    // End 2 is tried first: where both ends are in reach, it is the one taken.
    if (std::abs(x - e2.x) <= kTumbleSliceReach && std::abs(y - e2.y) <= kTumbleSliceReach)
        return 2;
    if (std::abs(x - e1.x) <= kTumbleSliceReach && std::abs(y - e1.y) <= kTumbleSliceReach)
        return 1;
    // The line is tried as it is drawn, out to the edges of the pane, so a press well beyond
    // either end still takes the whole slice.
    POINT a = e1, b = e2;
    TumbleExtendEnd(&a, e2, VisibleRect());
    TumbleExtendEnd(&b, e1, VisibleRect());
    return TumbleDistanceToSegment(x, y, a, b) <= kTumbleSliceReach ? 3 : 0;
}

// Picks a face, or drops it when it was picked already. With `clear` the others go first, so the
// face always ends up picked. An id of -1, a press beside the object, picks nothing but still
// clears. The newest face goes to the front, which is the one OpenObjectEditor takes. Picking a
// face hides the slice.
void TumbleCanvas::SelectFace(int32_t id, int clear)
{
    if (clear)
        selectedFaces.clear();
    if (id != -1) {
        sliceShown = 0;
        auto at = std::find(selectedFaces.begin(), selectedFaces.end(), id);
        if (at == selectedFaces.end())
            selectedFaces.insert(selectedFaces.begin(), id);
        else
            selectedFaces.erase(at);
    }
    Refresh(kDrawWhole);
}

void TumbleCanvas::SelectAll(int on)
{
    selectedFaces.clear();
    if (on) {
        sliceShown = 0;
        // The model highlights every face and names them; the canvas is the drawing port.
        DynArray* ids = DynArray::Create(0, int32_t(sizeof(int32_t)), 16);
        if (ids != nullptr) {
            // EndDraw may follow only a BeginDraw that succeeded (it returns 0). The ids are asked
            // for either way, so the selection is filled even when there is no window to draw in.
            const bool drawing = GetHWND() != nullptr && BeginDraw() == 0;
            model->HighlightAllFaces(ids);
            if (drawing)
                EndDraw();
            for (int32_t i = 0; i < ids->GetCount(); i++) {
                int32_t id = 0;
                ids->GetItem(i, &id);
                selectedFaces.push_back(id);
            }
            ids->Destroy();
        }
    }
    Refresh(kDrawWhole);
}

void TumbleCanvas::MouseDown(int x, int y, int flags)
{
    // A press catches a coasting object. With the kept step zeroed below, a plain click leaves it
    // standing, as Fling then finds no step.
    StopCoasting();
    SetTool(ownerPane != nullptr ? ownerPane->GetCurrentTool() : GetTool());
    // The kinds of drag: 0 none, 1 turning, 2 drawing a slice, 3 moving a slice or one of its
    // ends, 4 the view's own zoom, 5 a face pressed for its editor.
    drag_ = 0;
    part_ = 0;
    axisMode_ = 0;
    press_ = now_ = POINT{x, y};
    lastX_ = x;
    lastY_ = y;
    dx = dy = 0;
    RecordPoint({0, 0}, ScrollPoint{x, y}, PathStep::kClear);
    pressedFaces_.clear();
    ScrollPoint at{x, y};
    // drag_ is still 0 here, so Shift cannot constrain the press itself. The snapped point becomes
    // the first of the recorded path, which MouseUp reads as the start of the slice or move.
    SetLastWorldPoint(ConstrainPoint(&at, flags));
    RecordPoint(GetLastWorldPoint(), at, PathStep::kAppend);
    const IntPoint o = ModelOrigin();
    switch (GetTool()) {
    case kTumbleToolMove:
        // The slice's line fits one view angle only, so it is hidden as soon as the object may
        // turn.
        sliceShown = 0;
        drag_ = 1;
        if (PointerEvent(flags).doubleClick()) {
            const int32_t face = model->HitFace(x + o.x, y + o.y);
            if (face != -1) {
                TurnToFace(face);
                if (owner_ != nullptr)
                    owner_->CanvasTurned();
            }
        }
        break;
    case kTumbleToolSlice:
        drag_ = 2;
        break;
    case kTumbleToolSelect: {
        // The slice is tried before the faces, since its line lies over them.
        if ((part_ = HitSlicePart(x, y)) != 0) {
            drag_ = 3;
            break;
        }
        const int32_t face = model->HitFace(x + o.x, y + o.y);
        SelectFace(face, !PointerEvent(flags).shift());
        if (face != -1 && PointerEvent(flags).doubleClick()) {
            TurnToFace(face);
            if (owner_ != nullptr)
                owner_->CanvasTurned();
        }
        break;
    }
    case kTumbleToolZoom:
        // The view's own zoom: a click doubles it (Ctrl halves it), a band fits it.
        drag_ = 4;
        ViewCanvas::MouseDown(x, y, flags);
        break;
    case kTumbleToolSurface:
    case kToolLighting: {
        // The face under the press is what the editor opens on, once the button comes up.
        const int32_t face = model->HitFace(x + o.x, y + o.y);
        SelectFace(face, !PointerEvent(flags).shift());
        if (face != -1) {
            drag_ = 5;
            // A copy, because a redraw with kDrawActive empties selectedFaces and could come
            // before the button is released.
            pressedFaces_ = selectedFaces;
        }
        break;
    }
    default:
        break;
    }
}

// Holds a Shift drag of the move tool to one direction and returns the snapped world point. The
// pixel point is changed in place by the Shift rule but not by the snapping, so TurnStep works on
// unsnapped pixels.
FixedPoint2 TumbleCanvas::ConstrainPoint(ScrollPoint* point, int flags)
{
    if (GetTool() == kTumbleToolMove) {
        if (PointerEvent(flags).shift() && drag_ == 1) {
            // Chosen once and then kept for the drag. While the pointer has gone equally far both
            // ways the answer is 0 and the next move asks again; letting go of Shift also clears
            // it.
            if (axisMode_ == 0)
                axisMode_
                    = ShiftDragAxis({point->x, point->y}, {centreX_, centreY_}, press_, radius);
            if (axisMode_ == kTrackballTurn)
                point->y = press_.y;
            else if (axisMode_ == kTrackballTilt)
                point->x = press_.x;
            else if (axisMode_ == kTrackballRoll) {
                // The roll moves along a diagonal from the press, by the smaller of the two
                // distances. From a press at (100, 100), a pointer at (130, 110) becomes (110,
                // 110), and one at (130, 90) becomes (110, 90).
                const int32_t ddx = point->x - press_.x, ddy = point->y - press_.y;
                const int32_t step = std::min(std::abs(ddx), std::abs(ddy));
                point->x = press_.x + (ddx < 0 ? -step : step);
                point->y = press_.y + (ddy < 0 ? -step : step);
            }
        } else {
            axisMode_ = 0;
        }
    }
    const FixedPoint2 snapped
        = ownerPane != nullptr ? ownerPane->SnapPoint(point->x, point->y) : PixelToView(point->x, point->y);
    Focus();
    return snapped;
}

void TumbleCanvas::OpenObjectEditor()
{
    // The pressed faces are moved out and the tool is read before the base call, so nothing it
    // changes can alter which editor opens, and a later call does not open the same face again.
    const std::vector<int32_t> hit = std::move(pressedFaces_);
    pressedFaces_.clear();
    const int pressed = GetTool();
    ViewCanvas::OpenObjectEditor();
    if (hit.empty() || target_ == nullptr || owner_ == nullptr || owner_->GetDocument() == nullptr)
        return;
    const int32_t face = hit.front();
    const int32_t kind = pressed == kTumbleToolSurface ? kSurfaceEditorKind
        : pressed == kToolLighting                     ? kLightingWindowKind
                                                       : 0;
    if (kind == 0)
        return;
    ObjectEditorTarget target;
    target.object = target_;
    target.surface = GetFaceSurface(face);
    target.surfaceIndex = face;
    target.zoom = DoubleToFixed(ownerPane != nullptr ? ownerPane->GetZoom() : 1.0);
    // The surface editor needs a surface to work on; the lighting window opens without one.
    if (kind == kSurfaceEditorKind && target.surface == nullptr)
        return;
    OpenObjectEditorWindow(owner_->GetDocument(), kind, target);
}

void TumbleCanvas::TurnStep(int x, int y, int flags)
{
    // With Shift the drag keeps to the way it first went: round the rim it rolls.
    ScrollPoint at{x, y};
    SetLastWorldPoint(ConstrainPoint(&at, flags));
    x = at.x;
    y = at.y;
    // The step is taken from the constrained point, so with Shift no movement off the chosen line
    // reaches the ball. It is kept even when it is zero.
    KeepStep(x, y, lastX_, lastY_, originOffset.x, originOffset.y);
    if (HasStep() && !IsRectEmpty(&VisibleRect())) {
        TurnByStep(axisMode_, radius);
        Draw(kDrawInPlace, 0, 0);
        // With Ctrl held the object turns in this canvas, but the owner is not told during the
        // drag.
        if (!PointerEvent(flags).ctrl() && owner_ != nullptr)
            owner_->CanvasTurned();
        Focus();
    }
    lastX_ = x;
    lastY_ = y;
}

void TumbleCanvas::TrackControls(int x, int y, int flags, int inside)
{
    if (drag_ == 4) {
        ViewCanvas::TrackControls(x, y, flags, inside);
        return;
    }
    mousePoint = currentPoint = ScrollPoint{x, y};
    const RECT area = AreaLessBars();
    const bool within = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
    // A drag goes on when the pointer leaves the area; without one, leaving ends the tracking
    // here.
    if (drag_ == 0 && !within) {
        // Leaving takes the rulers' position lines off once.
        if (pointerInside_ && ownerPane != nullptr)
            ownerPane->ResetReadout();
        pointerInside_ = false;
        return;
    }
    pointerInside_ = within;
    // The rulers and the info bar follow the pointer.
    if (ownerPane != nullptr && within)
        SetLastWorldPoint(ownerPane->SnapPoint(x, y));
    if (!PointerEvent(flags).held())
        return;
    // Comes before the test for an unmoved pointer on purpose: a pointer at rest still reaches
    // TurnStep, which then keeps a zero step. An object held still before the button is released
    // therefore does not coast.
    if (drag_ == 1) {
        TurnStep(x, y, flags);
        return;
    }
    if (x == now_.x && y == now_.y)
        return;
    now_ = POINT{x, y};
    if (drag_ == 2 || drag_ == 3) {
        // The line follows the point the rulers snap the pointer to.
        ScrollPoint at{x, y};
        const POINT snapped = ViewToPixel(ConstrainPoint(&at, flags));
        now_ = snapped;
        Refresh(kDrawInPlace);
    }
}

void TumbleCanvas::MouseUp(int x, int y, int flags)
{
    const int drag = drag_;
    // Cleared before any redraw below, so that DrawContents shows the stored slice instead of the
    // unfinished line.
    drag_ = 0;
    if (drag == 4) {
        ViewCanvas::MouseUp(x, y, flags);
        return;
    }
    now_ = POINT{x, y};
    // Three pixels in either direction make a slice: a move of (3, 0) counts, one of (2, 2) is a
    // click.
    const int moved = std::abs(now_.x - press_.x) >= kTumbleSliceMinimum
        || std::abs(now_.y - press_.y) >= kTumbleSliceMinimum;
    if (drag == 1) {
        Fling();
        return;
    }
    if (drag == 5) {
        OpenObjectEditor();
        return;
    }
    if (drag != 2 && drag != 3)
        return;
    // The drag's ends as the rulers snapped them: the first recorded at the press.
    ScrollPoint at{x, y};
    SetLastWorldPoint(ConstrainPoint(&at, flags));
    RecordPoint(GetLastWorldPoint(), at, PathStep::kAppend);
    // Copied out before the path is cleared on the next line.
    const FixedPoint2 start = GetWorldPath().front(), end = GetWorldPath().back();
    RecordPoint({0, 0}, at, PathStep::kClear);
    if (drag == 2) {
        // MakeSlice redraws when it succeeds. After a click or a failure this redraw takes the
        // unfinished line away.
        if (!moved || MakeSlice(start, end) != 0)
            Refresh(kDrawWhole);
        return;
    }
    Slice* slice = owner_ != nullptr ? owner_->GetCurrentSlice() : nullptr;
    // A click that did not move leaves the slice alone, but with Ctrl it goes on: the ends move by
    // nothing and the plane is reversed.
    if (slice == nullptr || (x == press_.x && y == press_.y && !PointerEvent(flags).ctrl())) {
        Refresh(kDrawWhole);
        return;
    }
    FixedPoint2 e1, e2;
    slice->GetCorners(&e1, &e2);
    // The shift is the difference of the snapped points, applied to the stored ends and not to
    // their pixels, so the ends pick up no pixel rounding and a moved line keeps its slope.
    const FixedPoint2 delta{FixSub(end.x, start.x), FixSub(end.y, start.y)};
    if (part_ & 1)
        e1 = FixedPoint2{FixAdd(e1.x, delta.x), FixAdd(e1.y, delta.y)};
    if (part_ & 2)
        e2 = FixedPoint2{FixAdd(e2.x, delta.x), FixAdd(e2.y, delta.y)};
    MoveSlice(e1, e2, PointerEvent(flags).ctrl() ? 1 : 0);
}

int TumbleCanvas::KeyDown(int key, int modifiers)
{
    // Delete and Backspace remove the current slice and answer 1 when that worked. Without a slice
    // they are turned away below with Tab and the arrows, whose codes run together from VK_LEFT to
    // VK_DOWN, so ViewCanvas does not see these keys.
    if ((key == VK_BACK || key == VK_DELETE) && !(modifiers & kModifierMouse) && owner_ != nullptr
        && owner_->GetCurrentSlice() != nullptr)
        return DeleteSlice() == 0 ? 1 : 0;
    if (key == VK_BACK || key == VK_DELETE || key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN))
        return 0;
    // Space goes back to the previous tool.
    return ViewCanvas::KeyDown(key, modifiers);
}

int TumbleCanvas::DoCommand(int32_t code, int32_t arg)
{
    switch (code) {
    case 0:
        // The menu's question: is there a slice to reverse?
        return arg == 1 && owner_ != nullptr && owner_->GetCurrentSlice() != nullptr ? 1 : 0;
    // Answers 1, command handled, even when there was no slice to reverse.
    case kCommandReverseSlice:
        ReverseSlice();
        return 1;
    case kCommandMomentum:
        momentum = !momentum;
        if (!momentum)
            StopCoasting();
        return 1;
    default:
        return ViewCanvas::DoCommand(code, arg);
    }
}

int TumbleCanvas::DoEditCommand(int32_t code, int32_t)
{
    switch (code) {
    case kCommandDelete:
        DeleteSlice();
        return 0;
    case kCommandCopy:
        CopySlice();
        return 0;
    case kCommandCut:
        // The slice is deleted only once it has been copied, so a failed copy loses nothing.
        if (CopySlice() == 0)
            DeleteSlice();
        return 0;
    case kCommandPaste:
    case kCommandDuplicate:
        // Duplicate is a copy followed by a paste. When there is nothing to copy it ends without a
        // message.
        if (code == kCommandDuplicate && CopySlice() != 0)
            return 0;
        // A clipboard that holds no slice pastes nothing and says so.
        if (PasteSlice() != 0)
            AlertBox("The clipboard holds no slice that can be pasted.");
        return 0;
    case kCommandUndo:
        UndoStep();
        return 0;
    default:
        return 0;
    }
}

// ---- Edits -----------------------------------------------------------------------------------

int TumbleCanvas::Perform(ChangeGroup* group)
{
    // Runs a filled group on the target and returns 0 for success. When the target is gone or
    // cannot be added, an empty group takes this one's place, so that a later undo does not invert
    // a step that was never carried out.
    if (owner_ == nullptr || !owner_->TargetAlive()) {
        Undo_NewGroup(kChangeNone);
        return -1;
    }
    if (group->AddTarget(target_, nullptr, kChangeModel) == nullptr) {
        Undo_NewGroup(kChangeNone);
        return kResultFailed;
    }
    const int r = group->Apply();
    Editing().UndoChanged(group);
    return r;
}

void TumbleCanvas::ModelChanged()
{
    model->MarkForBuild();
    // Face numbers belong to the model as it was built, and after a slice edit they may name other
    // faces.
    selectedFaces.clear();
    if (owner_ != nullptr && owner_->GetDocument() != nullptr)
        owner_->GetDocument()->SetDirty(1);
    InvalidateDesignCanvases();
}

SliceChange* TumbleCanvas::BeginSliceStep(int32_t code, const char* name, ChangeGroup** group)
{
    *group = Undo_NewGroup(kChangeModel);
    // A null answer means that an empty group has already been put in place of this one, so the
    // callers return at once and do not use *group.
    auto* record = *group != nullptr ? MakeChange<SliceChange>(*group, code) : nullptr;
    if (record == nullptr) {
        Undo_NewGroup(kChangeNone);
        return nullptr;
    }
    (*group)->SetName(name);
    return record;
}

int TumbleCanvas::MakeSlice(FixedPoint2 start, FixedPoint2 end)
{
    // A line without length has no direction and so gives no plane.
    if (target_ == nullptr || (start.x == end.x && start.y == end.y))
        return -1;
    // The normal runs from the end towards the start.
    const TumbleSlicePlane plane
        = ComputeTumbleSlicePlane(trackball.matrix, target_->localTransform, end, start);
    ChangeGroup* group = nullptr;
    SliceChange* record = BeginSliceStep(change::kAddSlice, "Slice", &group);
    if (record == nullptr)
        return kResultFailed;
    // These angles and the plane above come from the same trackball state. MoveSlice works the
    // plane out again from the angles, so the two must belong together.
    record->SetPoint(ViewAngles());
    record->SetSecondRect(plane.a, plane.b, plane.c, plane.d);
    record->SetFirstRect(start, end);
    const int32_t before = target_->CountSlices();
    // Success also needs one more slice than before, not just a result of 0. On failure the model
    // is built again all the same and the list is left with no row chosen.
    if (Perform(group) != 0 || target_->CountSlices() != before + 1) {
        ModelChanged();
        if (owner_ != nullptr)
            owner_->SlicesChanged(-1);
        return -1;
    }
    ModelChanged();
    sliceShown = 1;
    if (owner_ != nullptr) {
        owner_->ForwardPair(target_, kCodeSlices);
        owner_->Notify(nullptr, kEventEdit, kCodeSlices, 0);
        // The new slice is taken to be the last one: with three slices now, row 2 is chosen.
        owner_->SlicesChanged(int(target_->CountSlices()) - 1);
    }
    Refresh(kDrawWhole);
    return 0;
}

int TumbleCanvas::MoveSlice(FixedPoint2 end1, FixedPoint2 end2, int reverse)
{
    Slice* slice = owner_ != nullptr ? owner_->GetCurrentSlice() : nullptr;
    if (target_ == nullptr || slice == nullptr)
        return -1;
    // The plane is taken at the angles the slice was drawn at, which the view shows it in.
    const FixedPoint3 angles = slice->GetPoint();
    // A trackball of its own, so that working out the plane does not turn the view.
    Trackball at;
    at.SetAngles(FixedToDouble(angles.x), FixedToDouble(angles.y), FixedToDouble(angles.z));
    at.Orthonormalize();
    // Without `reverse` the ends go in the order MakeSlice uses, the second one first. Exchanging
    // them turns the plane's sides round, while the ends are recorded below in their own order
    // either way.
    const TumbleSlicePlane plane = reverse
        ? ComputeTumbleSlicePlane(at.matrix, target_->localTransform, end1, end2)
        : ComputeTumbleSlicePlane(at.matrix, target_->localTransform, end2, end1);
    ChangeGroup* group = nullptr;
    SliceChange* record = BeginSliceStep(change::kSetSlice, "Move Slice", &group);
    if (record == nullptr)
        return kResultFailed;
    record->SetSlice(slice);
    record->SetPoint(angles);
    record->SetSecondRect(plane.a, plane.b, plane.c, plane.d);
    record->SetFirstRect(end1, end2);
    const int r = Perform(group);
    ModelChanged();
    sliceShown = 1;
    if (owner_ != nullptr) {
        owner_->ForwardPair(target_, kCodeSlices);
        owner_->Notify(nullptr, kEventEdit, kCodeApply, 0);
        owner_->SlicesChanged(owner_->GetSliceList() != nullptr
                ? owner_->GetSliceList()->GetSelectedIndex()
                : -1);
    }
    Refresh(kDrawWhole);
    return r;
}

int TumbleCanvas::ReverseSlice()
{
    Slice* slice = owner_ != nullptr ? owner_->GetCurrentSlice() : nullptr;
    if (target_ == nullptr || slice == nullptr)
        return -1;
    ChangeGroup* group = nullptr;
    SliceChange* record = BeginSliceStep(change::kReverseSlice, "Reverse Slice", &group);
    if (record == nullptr)
        return kResultFailed;
    // The plane, angles and ends are recorded just as they stand. Nothing is negated here; the
    // change code carries the reversal when the group is applied.
    Fixed p[4];
    slice->GetPlane(&p[0], &p[1], &p[2], &p[3]);
    FixedPoint2 c1, c2;
    slice->GetCorners(&c1, &c2);
    record->SetSlice(slice);
    record->SetPoint(slice->GetPoint());
    record->SetSecondRect(p[0], p[1], p[2], p[3]);
    record->SetFirstRect(c1, c2);
    const int r = Perform(group);
    ModelChanged();
    // owner_ needs no test from here on, since the slice came from it.
    const int row = owner_->GetSliceList() != nullptr ? owner_->GetSliceList()->GetSelectedIndex()
                                                      : -1;
    owner_->SlicesChanged(row);
    Refresh(kDrawWhole);
    return r;
}

int TumbleCanvas::DeleteSlice()
{
    Slice* slice = owner_ != nullptr ? owner_->GetCurrentSlice() : nullptr;
    if (target_ == nullptr || slice == nullptr)
        return -1;
    ChangeGroup* group = nullptr;
    SliceChange* record = BeginSliceStep(change::kRemoveSlice, "Delete Slice", &group);
    if (record == nullptr)
        return kResultFailed;
    record->SetSlice(slice);
    // Goes back to KeyDown, which counts 0 as a key that was used. The slice must not be used
    // after this call.
    const int r = Perform(group);
    ModelChanged();
    sliceShown = 0;
    owner_->ForwardPair(target_, kCodeSlices);
    owner_->Notify(nullptr, kEventEdit, kCodeSlices, 0);
    owner_->Notify(nullptr, kEventEdit, kCodeApply, 0);
    owner_->SlicesChanged(-1);
    Refresh(kDrawWhole);
    return r;
}

int TumbleCanvas::UndoStep()
{
    // Serves undo and redo alike: inverting the group turns it over each time, so a second call
    // does the step again. Answers 1 when a step was turned over and 0 when there was nothing to
    // undo here.
    ChangeGroup* group = Undo_CurrentGroup();
    if (group == nullptr || target_ == nullptr)
        return 0;
    if (group->GetKind() == kChangeNone) {
        // Nothing edited since the editor opened: the empty step is turned over all the same,
        // and the views hear of it as of any undo.
        group->Invert();
        group->Apply();
        if (owner_ != nullptr) {
            owner_->Notify(nullptr, kEventEdit, kCodeObjects, 0);
            owner_->Notify(nullptr, kEventEdit, kCodeApply, 0);
        }
        return 0;
    }
    if (group->GetKind() == kChangeSurfaceEditor) {
        // Face properties: the faces and the slices stay as they are. The faces' drawing
        // records are lit again from what the surfaces now say.
        group->Invert();
        group->Apply();
        Editing().UndoChanged(group);
        // The surfaces belong to the target, which may have gone while its undo step remained.
        if (owner_ != nullptr && owner_->TargetAlive())
            target_->Rebuild();
        model->MarkForBuild();
        if (owner_ != nullptr && owner_->GetDocument() != nullptr)
            owner_->GetDocument()->SetDirty(1);
        if (owner_ != nullptr) {
            owner_->ForwardPair(target_, kCodeColor);
            owner_->Notify(nullptr, kEventEdit, kCodeApply, 0);
        }
        InvalidateDesignCanvases();
        Refresh(kDrawWhole);
        return 1;
    }
    if (group->GetKind() != kChangeModel)
        return 0;
    // The count and the chosen row are read before the step is turned over, to be compared with
    // the state after it.
    const int32_t before = target_->CountSlices();
    const int kept = owner_ != nullptr && owner_->GetSliceList() != nullptr
        ? owner_->GetSliceList()->GetSelectedIndex()
        : -1;
    group->Invert();
    group->Apply();
    Editing().UndoChanged(group);
    ModelChanged();
    sliceShown = 0;
    // The step that made a slice, undone or done again: a made slice's record turns into a
    // removal while the step stands undone.
    auto* made = dynamic_cast<SliceChange*>(group->FindRecordByCode(
        group->IsUndone() ? change::kRemoveSlice : change::kAddSlice));
    Slice* shown = made != nullptr ? made->GetSlice() : nullptr;
    // The array holds pointers, so Find is given the address of one. An undone slice is no longer
    // in it and gives -1.
    const int32_t row = shown != nullptr && target_->slices != nullptr ? target_->slices->Find(&shown) : -1;
    if (owner_ != nullptr) {
        owner_->ForwardPair(target_, kCodeSlices);
        owner_->Notify(nullptr, kEventEdit, kCodeSlices, 0);
    }
    if (owner_ != nullptr)
        owner_->SlicesChanged(row >= 0 ? int(row) : target_->CountSlices() == before ? kept : -1);
    // The view turns to where the slice was drawn from, and shows it when it is there.
    if (made != nullptr) {
        // The angles come from the record, not the slice, which may have been taken out by this
        // very step. sliceShown is set even then, but DrawContents draws nothing unless the owner
        // has a current slice.
        ShowSlice(made->point);
        if (owner_ != nullptr)
            owner_->CanvasTurned();
    } else {
        sliceShown = 0;
    }
    Refresh(kDrawWhole);
    return 1;
}
