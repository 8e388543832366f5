// The canvas's three tool trackers and the inverted feedback they draw: the creation tracker
// draws the outline a new object gets, the selection tracker picks, rubber-bands and drags, the
// transform tracker rotates and resizes the selection. Everything drawn while a drag runs is
// inverted, so that drawing it again takes it off; a full redraw in between draws it again.
#include "editors/ViewCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editors/DesignDrops.h"
#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "framework/Dialogs.h"
#include "framework/FrameWindow.h"
#include "framework/Shell.h"
#include "framework/Window.h"
#include "model/DesignObject.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

// A rotate drag starts only past this many pixels from the press in x or in y.
constexpr int kRotateStartPixels = 20;

bool SamePoint(ScrollPoint a, ScrollPoint b) { return a.x == b.x && a.y == b.y; }

// Draws into the pane with the inverting pen, so that drawing the same again takes it off; the
// pane that had the focus gets it back.
template <typename Draw>
void DrawInverted(Pane* pane, Draw draw)
{
    // The focused pane is remembered first because Focus() below moves the drawing to this pane.
    // It gets the focus back even when there was no DC to draw into, so a caller can invert
    // feedback in the middle of its own drawing.
    Pane* before = GetFocusedPane();
    pane->Focus();
    if (GetCurrentDC() != nullptr) {
        PortSetPenMode(1);
        PortSetPattern(1);
        PortSetForeColor(RGB16{0, 0, 0});
        draw();
        PortSetPenMode(7);
    }
    if (before != nullptr && before != pane)
        before->Focus();
}

} // namespace

// Tools that share a tracker share its press, move and release handling and differ only in the
// tool checks inside it. A tool that is not listed here, such as the Hand, has no tracker.
TrackerKind ViewCanvas::TrackerOf(int tool)
{
    switch (tool) {
    case kToolPolygon:
    case kToolRectangle:
    case kToolIrregular:
    case kToolTwoPoint:
    case kToolMeasure:
    case kToolZoomRect:
    case kToolZoomIn:
        return TrackerKind::kCreate;
    case kToolMoveObserver:
    case kToolTurnObserver:
    case kToolSelect:
    case kToolHide:
    case kToolHandle:
    case kToolEyedropper:
    case kToolLock:
    case kToolRigidFlag:
    case kToolSkew:
    case kToolConnect:
    case kToolSelectPlain:
        return TrackerKind::kSelect;
    case kToolRotate:
    case kToolResize:
        return TrackerKind::kTransform;
    default:
        return TrackerKind::kNone;
    }
}

// The view point is converted from the pixel, so both outputs name the same spot: a visible extent
// of 800 by 600 gives pixel (400, 300) and the view point under it.
void ViewCanvas::GetReferencePoint(ScrollPoint* pixel, FixedPoint2* point)
{
    const ScrollPoint extent = VisibleExtent();
    *pixel = ScrollPoint{extent.x / 2, extent.y / 2};
    *point = ScreenToWorld(pixel->x, pixel->y, 1);
}

// Adding a point puts it in both paths, so that entry i of one is the same corner as entry i of
// the other. Clearing ignores the point passed in, which is why a press calls this twice: once to
// empty the paths and once to add its own point.
void ViewCanvas::RecordPoint(FixedPoint2 world, ScrollPoint pixel, PathStep how)
{
    if (how == PathStep::kAppend) {
        worldPath.push_back(world);
        pixelPath.push_back(pixel);
        return;
    }
    worldPath.clear();
    pixelPath.clear();
}

// Ending a track only forgets what was shown and draws nothing. Feedback or a rubber shape still
// on the screen has to be taken off before this call, since afterwards feedbackShown no longer
// tells that it is there. A marked reference point survives, so the next rotate or resize can turn
// about it.
void ViewCanvas::ResetTrack(TrackReset how)
{
    if (how == TrackReset::kEnd) {
        worldPath.clear();
        pixelPath.clear();
        trackState = TrackState::kIdle;
        dragList.clear();
        dragSelection = false;
        angle = angleAtPress = angleNext = 0;
        feedbackFlags = 0;
        feedbackShown = false;
        UpdateInfoFields(InfoPhase::kPointer);
        return;
    }
    // The irregular tool's outline runs over several presses, so its previous point is not moved
    // back to the press.
    if (tool != kToolIrregular)
        previousPoint = anchorPoint;
    if (tool == kToolRotate)
        angle = angleNext = 0;
    // The angle at the press becomes the base of the drag. A rotation has just been set to zero
    // above, so it starts from 0 whatever the last drag left.
    angleAtPress = anglePrevious = angle;
    UpdateInfoFields(InfoPhase::kDrag);
}

void ViewCanvas::AbandonTrack()
{
    if (trackState == TrackState::kIdle)
        return;
    DrawRubberShape(RubberStep::kErase);
    ResetTrack(TrackReset::kEnd);
}

// Each factor is the pointer's distance from the reference divided by the press's distance from
// it, in 16.16. With the reference at 100 and the press at 200, a pointer at 250 gives 150/100 =
// 1.5 (98304), and one at 50 gives -0.5, a mirrored half size.
FixedPoint2 ViewCanvas::ScaleFactors(
    ScrollPoint current, ScrollPoint anchor, ScrollPoint reference, bool uniform)
{
    auto factor = [](int32_t c, int32_t a, int32_t r) -> Fixed {
        // A press level with the reference would divide by zero, and a pointer level with it would
        // shrink the selection to nothing. Both leave that axis at 1.0.
        if (c == r || a == r)
            return kFixedOne;
        return Fixed((int64_t(c - r) << 16) / int64_t(a - r));
    };
    FixedPoint2 s{factor(current.x, anchor.x, reference.x), factor(current.y, anchor.y, reference.y)};
    // The larger factor wins on both axes: 1.5 and 0.8 become 1.5 and 1.5.
    if (uniform)
        s.x = s.y = std::max(s.x, s.y);
    return s;
}

int ViewCanvas::CheckEditListSize()
{
    // Only a design view's drag list holds its objects; other editors open on what they hit.
    if (paneKind != kDesignViewKind)
        return 0;
    // The warning does not decide the answer. The check goes on after it, and only a rigid object
    // in the list refuses the editor.
    if (dragList.size() != 1)
        MessageBoxA(GetFrameHWND(), "Too Many in edit list", "BAD", MB_OK);
    for (void* item : dragList)
        if (static_cast<const DesignObject*>(item)->flags & kDesignRigid)
            return 1;
    return 0;
}

int ViewCanvas::SelectionRefusesTransform()
{
    // Only design views know which objects refuse; the subclass answers through its feedback.
    return 0;
}

// Takes the angle between two rays from the rotation centre, one through the press and one through
// the pointer. The result is a whole number of degrees, or a multiple of 15 with Shift.
Fixed ViewCanvas::DragAngle(int x, int y, int flags) const
{
    // Pixels have y down: the angle is counted the view's way, counter-clockwise.
    const double a0 = std::atan2(-(anchorPoint.y - rotationCentre.y), anchorPoint.x - rotationCentre.x);
    const double a1 = std::atan2(-(y - rotationCentre.y), x - rotationCentre.x);
    double degrees = (a1 - a0) * 180.0 / M_PI;
    // The difference of two atan2 results can lie almost a full turn either way, so it is brought
    // into the range above -180 up to 180. A drag from 170 to -170 degrees gives -340 here and
    // becomes 20, the short way round.
    while (degrees <= -180.0)
        degrees += 360.0;
    while (degrees > 180.0)
        degrees -= 360.0;
    // Shift rounds to the nearest 15 degrees: 22 becomes 15 and 23 becomes 30. A half step goes
    // up, so 7.5 becomes 15 and -7.5 becomes 0.
    if (PointerEvent(flags).shift())
        degrees = 15.0 * std::floor(degrees / 15.0 + 0.5);
    else
        degrees = std::round(degrees);
    return Fixed(degrees * 65536.0);
}

// ---- Inverted drawing ----

void ViewCanvas::InvertShape(const std::vector<ScrollPoint>& points, bool closed)
{
    if (hwnd_ == nullptr || points.size() < 2)
        return;
    DrawInverted(this, [&] {
        PortMoveTo(points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); i++)
            PortLineTo(points[i].x, points[i].y);
        // Two points are left open even when a closed shape is asked for: the closing line would
        // run back over the only line and invert it away.
        if (closed && points.size() > 2)
            PortLineTo(points[0].x, points[0].y);
    });
}

// Builds the outline from the press to the pointer in pixels. Nothing is stored here;
// DrawRubberShape keeps the copy that it needs to take the shape off again.
std::vector<ScrollPoint> ViewCanvas::RubberPoints() const
{
    const ScrollPoint a = anchorPoint, c = currentPoint;
    switch (tool) {
    case kToolPolygon: {
        // The press is the centre and the pointer is the first corner, so the drag sets both size
        // and rotation. Four sides from (100, 100) to (110, 100) give (110, 100), (100, 110), (90,
        // 100) and (100, 90). Fewer than three sides count as three.
        const int sides = std::max(3, ownerPane != nullptr ? ownerPane->GetPolygonSides() : 3);
        const double r = std::hypot(double(c.x - a.x), double(c.y - a.y));
        const double start = std::atan2(double(c.y - a.y), double(c.x - a.x));
        std::vector<ScrollPoint> p;
        for (int i = 0; i < sides; i++) {
            const double t = start + 2.0 * M_PI * i / sides;
            p.push_back(ScrollPoint{a.x + int32_t(std::lround(r * std::cos(t))),
                a.y + int32_t(std::lround(r * std::sin(t)))});
        }
        return p;
    }
    case kToolIrregular:
    case kToolTwoPoint:
    case kToolMeasure: {
        std::vector<ScrollPoint> p;
        // The corners are converted from view points each time, not taken from pixelPath, so after
        // a scroll they still lie on the same places of the picture. The pointer follows as the
        // loose end.
        for (const FixedPoint2& w : worldPath)
            p.push_back(WorldToScreen(w.x, w.y, 1));
        p.push_back(c);
        return p;
    }
    default:
        return {a, ScrollPoint{c.x, a.y}, c, ScrollPoint{a.x, c.y}};
    }
}

// At most one rubber shape is on the screen, and rubberOn_ tells whether it is. A move takes the
// old one off and then falls through to draw the new one; a draw while one is shown does nothing,
// as inverting again would remove it.
void ViewCanvas::DrawRubberShape(RubberStep step)
{
    const bool closed = tool != kToolIrregular && tool != kToolTwoPoint && tool != kToolMeasure;
    if (step == RubberStep::kMove || step == RubberStep::kErase) {
        if (rubberOn_)
            InvertShape(rubberShown_, rubberClosed_);
        rubberOn_ = false;
        if (step == RubberStep::kErase)
            return;
    }
    if (rubberOn_)
        return;
    // The points and the closed state are kept as drawn. Taking the shape off must invert exactly
    // these pixels, even when the pointer, the path or the tool has changed since.
    rubberShown_ = RubberPoints();
    rubberClosed_ = closed;
    InvertShape(rubberShown_, rubberClosed_);
    rubberOn_ = true;
}

void ViewCanvas::InvertToolFeedback(int flags)
{
    if (hwnd_ == nullptr)
        return;
    DrawInverted(this, [&] { DrawToolFeedback(flags); });
}

void ViewCanvas::InvertReferenceMark()
{
    // The two strokes cross at the reference point, so its own pixel is inverted twice and keeps
    // the colour of the picture. Calling this a second time at the same point removes the mark.
    const ScrollPoint r = referencePoint;
    InvertShape({ScrollPoint{r.x - 5, r.y}, ScrollPoint{r.x + 6, r.y}}, false);
    InvertShape({ScrollPoint{r.x, r.y - 5}, ScrollPoint{r.x, r.y + 6}}, false);
}

void ViewCanvas::MarkReference(int x, int y)
{
    // The old mark has to go while referencePoint still holds its place; after the assignment
    // below it could no longer be found.
    if (referenceMarked)
        InvertReferenceMark();
    referencePoint = ScrollPoint{x, y};
    referenceWorld = lastWorldPoint;
    referenceMarked = true;
    InvertReferenceMark();
}

// This relies on a full redraw having wiped the inverted drawing. The shown flags stay as they
// are, and each thing is inverted once with the values it was last drawn with. Called without such
// a redraw, it would take them off instead.
void ViewCanvas::RedrawTrackFeedback()
{
    if (referenceMarked)
        InvertReferenceMark();
    if (rubberOn_)
        InvertShape(rubberShown_, rubberClosed_);
    if (feedbackShown)
        InvertToolFeedback(feedbackFlags);
}

// The outline is drawn from the current angle and scale, while the trackers write new values to
// angleNext and scaleNext. That split lets the old outline be inverted with the values it was
// drawn with before the new ones take over.
void ViewCanvas::DrawEditFeedback(int x, int y, int flags, FeedbackStep step)
{
    auto invert = [&](int drawFlags) { InvertToolFeedback(drawFlags); };
    auto takeOver = [&]() {
        previousPoint = ScrollPoint{x, y};
        angle = angleNext;
        scale = scaleNext;
    };
    const bool refused = SelectionRefusesTransform() != 0;
    switch (step) {
    case FeedbackStep::kFollow:
        if (refused)
            return;
        // The order matters from here on: prepare, take the old outline off with its old flags,
        // take the new values over, draw. Taking the values over first would invert a different
        // outline and leave traces of the old one on the screen.
        PrepareFeedback(x, y, flags, step);
        if (feedbackShown)
            invert(feedbackFlags);
        takeOver();
        invert(flags);
        feedbackShown = true;
        feedbackFlags = flags;
        anglePrevious = angle;
        break;
    case FeedbackStep::kStart:
        if (refused)
            return;
        PrepareFeedback(x, y, flags, step);
        takeOver();
        invert(flags);
        feedbackShown = true;
        feedbackFlags = flags;
        break;
    case FeedbackStep::kShow:
        // Unlike the other drawing steps, this one prepares nothing and takes no new values: the
        // outline comes back as it last stood.
        if (refused || feedbackShown)
            return;
        invert(flags);
        feedbackShown = true;
        feedbackFlags = flags;
        break;
    case FeedbackStep::kTakeOff:
        if (feedbackShown)
            invert(feedbackFlags);
        feedbackShown = false;
        break;
    case FeedbackStep::kFinish:
        // Refusal is not checked here, so the last values are taken over in any case and
        // ApplyToolEdit finds the angle and scale of the release.
        PrepareFeedback(x, y, flags, step);
        if (feedbackShown)
            invert(feedbackFlags);
        feedbackShown = false;
        takeOver();
        break;
    }
}

void ViewCanvas::CommitDrag(int x, int y, int flags)
{
    // Read before the finishing step, which clears feedbackShown.
    const bool shown = feedbackShown;
    DrawEditFeedback(x, y, flags, FeedbackStep::kFinish);
    // The comparison relies on the order of TrackState: only a rubber band or a drag counts, so a
    // plain click edits nothing.
    if (trackState > TrackState::kPressed && (shown || SelectionRefusesTransform() != 0))
        ApplyToolEdit(flags);
    // The reset comes last because it empties the drag list and paths and zeroes the angle, which
    // the edit may still read.
    ResetTrack(TrackReset::kEnd);
}

// ---- Paths ----

int ViewCanvas::ClosePathCheck(int x, int y, int flags)
{
    const size_t n = pixelPath.size();
    if (PointerEvent(flags).doubleClick()) {
        if (n > 2)
            return 1;
        SysBeep(1);
        return 0;
    }
    if (n >= 3) {
        const ScrollPoint first = pixelPath.front(), last = pixelPath.back();
        if (std::abs(x - first.x) <= 4 && std::abs(y - first.y) <= 4 && first.x != last.x
            && first.y != last.y)
            return 1;
    }
    return 0;
}

// The first point is always accepted, and a second one when it differs from the first. From the
// third on the point is tried as the last corner, and a point that would dent or flatten the
// outline is refused, which leaves the path as it was.
int ViewCanvas::CheckPathPoint(int x, int y)
{
    const size_t n = pixelPath.size();
    if (n == 0)
        return 1;
    const ScrollPoint last = pixelPath.back();
    if (last.x == x && last.y == y)
        return 0;
    if (n < 2)
        return 1;
    // The outline stays convex when every turn at the new corner and at its neighbours, the
    // last and the first corners, goes the way the outline winds.
    auto turn = [](ScrollPoint a, ScrollPoint b, ScrollPoint c) {
        // The cross product of the two edges: its sign gives the direction of the turn at b, and
        // zero means a straight line. It is widened to 64 bits for the products.
        return int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x);
    };
    const ScrollPoint p{x, y}, first = pixelPath[0], second = pixelPath[1];
    // The first three corners fix the winding; while there are only two, the new point decides it.
    // From (0, 0) and (10, 0), the point (10, 10) gives 100, and (20, 0) gives 0 and is refused as
    // lying on the line.
    const int64_t winding = n >= 3 ? turn(first, second, pixelPath[2]) : turn(first, second, p);
    if (winding == 0)
        return 0;
    // These are the only corners a new point changes: the former last one, the new one and the
    // first. For (0, 0), (10, 0) and (10, 10) all three turns give 100, so the point is accepted.
    for (int64_t t : {turn(pixelPath[n - 2], last, p), turn(last, p, first), turn(p, first, second)})
        if (t == 0 || (t > 0) != (winding > 0))
            return 0;
    return 1;
}

// ---- Trackers ----

void ViewCanvas::CreationTracker(TrackStep step, int x, int y, int flags)
{
    switch (step) {
    case TrackStep::kPress:
        // An irregular outline stays in the dragging state between clicks, so each further press
        // comes here and adds a corner or closes the outline. The rubber shape is taken off first,
        // as the path it is built from is about to change.
        if (tool == kToolIrregular && trackState == TrackState::kDragging && !pixelPath.empty()) {
            DrawRubberShape(RubberStep::kErase);
            if (ClosePathCheck(x, y, flags)) {
                // A double click repeats the last corner: it is not a corner of its own.
                CreateObject(x, y, flags);
                ResetTrack(TrackReset::kEnd);
                return;
            }
            if (CheckPathPoint(x, y))
                RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kAppend);
            DrawRubberShape(RubberStep::kDraw);
            trackState = TrackState::kDragging;
            return;
        }
        previousPoint = currentPoint;
        // The path is emptied first, so a new outline starts with the press as its only point and
        // nothing is left of an earlier one.
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kClear);
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kAppend);
        PrepareTrack();
        DrawRubberShape(RubberStep::kDraw);
        trackState = TrackState::kDragging;
        break;
    case TrackStep::kMove:
        if (trackState != TrackState::kDragging)
            return;
        DrawRubberShape(RubberStep::kMove);
        break;
    case TrackStep::kRelease: {
        // Letting go of the button does not end an irregular outline; it waits for the next
        // corner.
        if (tool == kToolIrregular || trackState == TrackState::kIdle)
            return;
        DrawRubberShape(RubberStep::kErase);
        // The move is judged in pixels, so a plain click creates nothing and zooms nowhere.
        const bool moved = !SamePoint(currentPoint, anchorPoint);
        if (moved && !worldPath.empty()) {
            const FixedPoint2 a = worldPath.front(), c = lastWorldPoint;
            switch (tool) {
            case kToolPolygon: {
                const int sides = std::max(3, ownerPane != nullptr ? ownerPane->GetPolygonSides() : 3);
                const double dx = FixedToDouble(c.x - a.x), dy = FixedToDouble(c.y - a.y);
                const double r = std::hypot(dx, dy), start = std::atan2(dy, dx);
                // The corners are worked out again in view units from the snapped points, since
                // the rubber shape's corners were rounded to pixels. The path becomes the finished
                // outline that CreateObject takes.
                worldPath.clear();
                for (int i = 0; i < sides; i++) {
                    const double t = start + 2.0 * M_PI * i / sides;
                    worldPath.push_back(FixedPoint2{a.x + DoubleToFixed(r * std::cos(t)),
                        a.y + DoubleToFixed(r * std::sin(t))});
                }
                // Snapping can put both ends on one view point although the pixels differ; a
                // polygon without a radius is not created.
                if (r > 0)
                    CreateObject(x, y, flags);
                break;
            }
            case kToolRectangle:
                worldPath = {a, FixedPoint2{c.x, a.y}, c, FixedPoint2{a.x, c.y}};
                // After snapping, a rectangle can be left without width or height, and then no
                // object is made of it.
                if (a.x != c.x && a.y != c.y)
                    CreateObject(x, y, flags);
                break;
            case kToolTwoPoint:
                worldPath = {a, c};
                CreateObject(x, y, flags);
                break;
            case kToolZoomRect:
                if (ownerPane != nullptr) {
                    // The corners are sorted, so the rectangle is the same whichever way it was
                    // dragged.
                    const RECT r{std::min(x, anchorPoint.x), std::min(y, anchorPoint.y),
                        std::max(x, anchorPoint.x), std::max(y, anchorPoint.y)};
                    ownerPane->SetZoom(ZoomToFitRect(r), 1);
                }
                break;
            default:
                // The measuring path only draws; the Zoom In tool zooms when the button comes up.
                break;
            }
        }
        ResetTrack(TrackReset::kEnd);
        break;
    }
    case TrackStep::kOutside:
        // The shape comes off before the scroll, because inverting it afterwards would no longer
        // hit the pixels it was drawn on.
        DrawRubberShape(RubberStep::kErase);
        ScrollBy(x, y);
        DrawRubberShape(RubberStep::kDraw);
        break;
    default:
        break;
    }
}

LibraryDropTarget* ViewCanvas::LibraryAt(int x, int y)
{
    // Set before the early returns, so that each of them leaves the canvas with no library to drop
    // into. SelectionTracker reads this value after the call.
    libraryReadOnly = 1;
    if (LibraryDropTargetHook == nullptr || GetHWND() == nullptr)
        return nullptr;
    FrameWindow* frame = FrontDocumentWindow();
    if (frame == nullptr)
        return nullptr;
    // The library the panel shows is the one standing at its point (100, 100): the gallery's
    // window stands in the panel's place, and while it is there the panel is shown even when
    // the Textures windoid is not.
    RECT area{};
    frame->GetTexturePanelRect(&area);
    Window* panel = frame->GetTexturePanel();
    const bool texturesShown = panel != nullptr && panel->GetHWND() != nullptr && panel->IsVisible();
    POINT shown{area.left + 100, area.top + 100};
    if (texturesShown) {
        shown = POINT{100, 100};
        ClientToScreen(panel->GetHWND(), &shown);
    }
    LibraryDropTarget* target = LibraryDropTargetHook(shown);
    // Recorded before the pointer is tested, so a writable library on show is known even while the
    // pointer is still on its way to the panel.
    libraryReadOnly = target == nullptr || target->IsReadOnly() ? 1 : 0;
    if (libraryReadOnly || !CanDragToLibrary())
        return nullptr;
    POINT screen{x, y};
    ClientToScreen(GetHWND(), &screen);
    return PtInRect(&area, screen) ? target : nullptr;
}

void ViewCanvas::ShowDropFrame(int x, int y)
{
    POINT screen{x, y};
    ClientToScreen(GetHWND(), &screen);
    // The pointer rests at the same place, so the frame stays as it is and does not flicker.
    if (screen.x == lastFeedbackScreenPoint.x && screen.y == lastFeedbackScreenPoint.y)
        return;
    EraseDropFrame();
    DrawDragFeedbackOnScreen(screen);
    lastFeedbackScreenPoint = screen;
}

void ViewCanvas::EraseDropFrame()
{
    // An x of -256 stands for no frame. Otherwise the same drawing at the same point takes the
    // frame away, so it must be the point that was stored when it was shown.
    if (lastFeedbackScreenPoint.x == -256)
        return;
    DrawDragFeedbackOnScreen(lastFeedbackScreenPoint);
    lastFeedbackScreenPoint = POINT{-256, -256};
}

void ViewCanvas::DragObjects(LibraryDropTarget* target)
{
    if (target == nullptr)
        return;
    // The questions take the mouse: the drag is over.
    ReleaseCapture();
    Refresh(1);
    char name[256];
    // The proposed name counts on from the library's size: with four items it is "Object 5". That
    // name may be taken already, so it goes through the same check as a typed one.
    std::snprintf(name, sizeof name, "Object %i", target->ItemCount() + 1);
    for (;;) {
        if (AskText("Save object as", "Object Name:", name, int(sizeof name), 1) == 0)
            return;
        if (!target->HasItemNamed(name))
            break;
        AlertBox("Found an item with the same name.  Please enter a unique name.");
    }
    // Without a fresh copy nothing is added, or the library would get whatever the clipboard held
    // before.
    if (CopySelectionForLibrary() != 0)
        return;
    target->AddClipboardItem(name);
}

void ViewCanvas::SelectionTracker(TrackStep step, int x, int y, int flags)
{
    switch (step) {
    case TrackStep::kPress: {
        // Emptied before HitTest, which fills the list with what this press picks.
        dragList.clear();
        dragSelection = false;
        pressOrigin_ = GetWorldOrigin();
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kClear);
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kAppend);
        const int hit = HitTest(x, y, flags);
        // A refused press leaves the track idle, so the moves that follow do nothing. A press that
        // hit nothing still counts as pressed and can become a rubber band.
        trackState = hit == kHitRefused ? TrackState::kIdle : TrackState::kPressed;
        previousPoint = currentPoint;
        break;
    }
    case TrackStep::kMove:
        if (trackState == TrackState::kPressed) {
            if (SamePoint(currentPoint, anchorPoint))
                return;
            pressTime = -1;
            PrepareTrack();
            // What the press picked decides the drag: with objects it moves them, without any it
            // draws a selection rectangle.
            if (dragSelection || !dragList.empty()) {
                trackState = TrackState::kDragging;
                DrawEditFeedback(x, y, flags, FeedbackStep::kStart);
            } else {
                trackState = TrackState::kRubberBand;
                DrawRubberShape(RubberStep::kDraw);
            }
        } else if (trackState == TrackState::kRubberBand) {
            DrawRubberShape(RubberStep::kMove);
        } else if (trackState == TrackState::kDragging) {
            DrawEditFeedback(x, y, flags, FeedbackStep::kFollow);
        }
        break;
    case TrackStep::kRelease:
        if (trackState == TrackState::kPressed) {
            trackState = TrackState::kIdle;
            if (PointerEvent(flags).ctrl())
                MarkReference(mousePoint.x, mousePoint.y);
            ResetTrack(TrackReset::kEnd);
        } else if (trackState == TrackState::kRubberBand) {
            DrawRubberShape(RubberStep::kErase);
            const bool moved = !SamePoint(currentPoint, anchorPoint);
            const RECT r{std::min(anchorPoint.x, currentPoint.x), std::min(anchorPoint.y, currentPoint.y),
                std::max(anchorPoint.x, currentPoint.x), std::max(anchorPoint.y, currentPoint.y)};
            const int pressedTool = tool;
            // The rectangle and the tool are copied above so that the track is already over when
            // the selection changes. Other tools of this tracker show the rectangle but select
            // nothing with it.
            ResetTrack(TrackReset::kEnd);
            if (moved
                && (pressedTool == kToolSelect || pressedTool == kToolHide
                    || pressedTool == kToolLock))
                SelectInRect(r, flags);
        } else if (trackState == TrackState::kDragging) {
            LibraryDropTarget* library = tool == kToolSelect ? LibraryAt(x, y) : nullptr;
            if (library != nullptr)
                dropState = DropState::kDropping;
            EraseDropFrame();
            if (library != nullptr) {
                // Dropped onto a library: the objects stay where they were, and the view
                // comes back to where it stood before the pointer crossed its rulers.
                DrawEditFeedback(x, y, flags, FeedbackStep::kTakeOff);
                // The outline was taken off just above, as the reset would only forget it. The
                // reset also empties the drag list, so what goes into the library comes from the
                // selection.
                ResetTrack(TrackReset::kEnd);
                if (ownerPane != nullptr && !(GetWorldOrigin() == pressOrigin_)) {
                    SetWorldOrigin(pressOrigin_.x, pressOrigin_.y);
                    ownerPane->AlignCanvasOrigin(1);
                    ownerPane->RedrawRulers();
                    focusPixel = WorldToScreen(focusPoint.x, focusPoint.y, 1);
                }
                DragObjects(library);
            } else {
                CommitDrag(x, y, flags);
            }
        }
        // A tool that was swapped in for this drag gives way to the pressed one. This has to
        // follow the commit, which still works with the drag's tool; -1 means that none was saved.
        if (savedTool >= 0) {
            tool = savedTool;
            savedTool = -1;
        }
        break;
    case TrackStep::kOutside:
        if (trackState == TrackState::kRubberBand) {
            DrawRubberShape(RubberStep::kErase);
            ScrollBy(x, y);
            DrawRubberShape(RubberStep::kDraw);
        } else if (trackState == TrackState::kDragging) {
            // Off while the picture moves; the next move draws it where the pointer is. Over a
            // library that would take the selection the view stays still.
            DrawEditFeedback(x, y, flags, FeedbackStep::kTakeOff);
            if (tool != kToolSelect || LibraryAt(x, y) == nullptr) {
                // While a library on show could take the objects, only the rulers scroll the
                // view: on the way past them to the library it stays where the person had it.
                const bool libraryWaiting
                    = tool == kToolSelect && libraryReadOnly == 0 && CanDragToLibrary();
                const RECT box = AreaWithRulers();
                const bool overRulers
                    = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                if (!libraryWaiting || overRulers)
                    ScrollBy(x, y);
            }
        }
        break;
    default:
        break;
    }
}

void ViewCanvas::TransformTracker(TrackStep step, int x, int y, int flags)
{
    switch (step) {
    case TrackStep::kPress: {
        transformReleasing = false;
        dragList.clear();
        // With nothing selected the track stays idle, and the later moves and the release return
        // at once.
        if (DragSelection() == 0) {
            trackState = TrackState::kIdle;
            return;
        }
        ScrollPoint refPixel;
        FixedPoint2 refWorld;
        GetReferencePoint(&refPixel, &refWorld);
        // A point marked by a Ctrl-click takes precedence; without one the reference is worked out
        // anew at each press.
        if (!referenceMarked) {
            referencePoint = refPixel;
            referenceWorld = refWorld;
        }
        rotationCentre = referencePoint;
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kClear);
        // A resize path holds the fixed point first and the press second, while a rotate path
        // holds the press alone.
        if (tool == kToolResize)
            RecordPoint(referenceWorld, referencePoint, PathStep::kAppend);
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, PathStep::kAppend);
        scale = scaleAtPress = scaleNext
            = ScaleFactors(currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
        angle = angleNext = 0;
        PrepareTrack();
        trackState = TrackState::kPressed;
        break;
    }
    case TrackStep::kMove: {
        if (trackState == TrackState::kIdle)
            return;
        if (tool == kToolRotate) {
            if (trackState == TrackState::kPressed) {
                // Up to 20 pixels in both directions the press is still a click: from (100, 100),
                // a pointer at (120, 115) does nothing and one at (121, 100) starts the rotation.
                if (std::abs(x - anchorPoint.x) <= kRotateStartPixels
                    && std::abs(y - anchorPoint.y) <= kRotateStartPixels)
                    return;
                trackState = TrackState::kDragging;
                angleNext = pointAngle;
                DrawEditFeedback(x, y, flags, FeedbackStep::kStart);
                return;
            }
            angleNext = pointAngle;
            // A held move that changes neither the angle nor the pixel is not drawn again.
            if (angleNext != angle || !SamePoint(previousPoint, ScrollPoint{x, y}))
                DrawEditFeedback(x, y, flags, FeedbackStep::kFollow);
            return;
        }
        if (trackState == TrackState::kPressed) {
            if (SamePoint(currentPoint, anchorPoint))
                return;
            trackState = TrackState::kDragging;
            scaleNext = ScaleFactors(
                currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
            DrawEditFeedback(x, y, flags, FeedbackStep::kStart);
            return;
        }
        scaleNext
            = ScaleFactors(currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
        if (scaleNext.x != scale.x || scaleNext.y != scale.y || !SamePoint(previousPoint, ScrollPoint{x, y}))
            DrawEditFeedback(x, y, flags, FeedbackStep::kFollow);
        break;
    }
    case TrackStep::kRelease:
        transformReleasing = true;
        if (trackState == TrackState::kIdle)
            return;
        if (tool == kToolResize && trackState == TrackState::kPressed
            && PointerEvent(flags).ctrl()) {
            // A Ctrl-click with the resize tool moves the point it resizes about.
            MarkReference(x, y);
            ResetTrack(TrackReset::kEnd);
            return;
        }
        // A rotation that never passed its starting distance ends at angle 0. CommitDrag then
        // finds the track only pressed and applies no edit.
        if (tool == kToolRotate)
            angleNext = trackState == TrackState::kDragging ? pointAngle : 0;
        else
            scaleNext = ScaleFactors(
                currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
        CommitDrag(x, y, flags);
        break;
    case TrackStep::kOutside:
        // The outline is taken off before the view scrolls under it, and the next move inside the
        // canvas draws it again.
        if (trackState == TrackState::kDragging)
            DrawEditFeedback(x, y, flags, FeedbackStep::kTakeOff);
        ScrollBy(x, y);
        break;
    default:
        break;
    }
}
