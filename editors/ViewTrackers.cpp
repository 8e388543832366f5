/*
 * Turns the press, moves, release and outside moves of a pointer track into new outlines,
 * selections, drags and transforms on a shared canvas. Each tracker reads and writes the canvas's
 * track state, points and path, so what one step leaves there decides what the next one does. A
 * press records the starting point and sets the state, moves redraw feedback, and the release
 * either commits the result or resets the track. Moves compare currentPoint with anchorPoint
 * without setting either from x and y, so the canvas's points must be up to date before a step
 * arrives.
 */
#include "editors/ViewTrackers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/DesignDrops.h"
#include "editors/ViewPane.h"
#include "platform/InputFlags.h"

namespace {

// A rotate drag starts only past this many pixels from the press in x or in y.
constexpr int kRotateStartPixels = 20;

bool SamePoint(ScrollPoint a, ScrollPoint b) { return a.x == b.x && a.y == b.y; }

} // namespace

void ViewTracker::Step(TrackStep step, int x, int y, int flags)
{
    switch (step) {
    case TrackStep::kPress:
        Press(x, y, flags);
        break;
    case TrackStep::kMove:
        Move(x, y, flags);
        break;
    case TrackStep::kRelease:
        Release(x, y, flags);
        break;
    case TrackStep::kOutside:
        Outside(x, y, flags);
        break;
    }
}

// ---- Creation ----

void CreationTrack::Press(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    // An irregular outline outlives the button: each later press lands here and extends the path,
    // while the first press, or one on an empty path, falls through and starts a new one.
    if (view.tool_ == kToolIrregular && view.trackState_ == TrackState::kDragging
        && !view.pixelPath_.empty()) {
        // The old shape must come off before the path changes, because erasing afterwards would
        // work on a different outline from the one on screen.
        view.DrawRubberShape(RubberStep::kErase);
        if (view.ClosePathCheck(x, y, flags)) {
            // A double click repeats the last corner: it is not a corner of its own.
            edits_.CreateObject(x, y, flags);
            view.ResetTrack(TrackReset::kEnd);
            return;
        }
        // A refused point leaves the path as it was, but the outline is still drawn again below
        // because it was erased above.
        if (view.CheckPathPoint(x, y))
            view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kAppend);
        view.DrawRubberShape(RubberStep::kDraw);
        view.trackState_ = TrackState::kDragging;
        return;
    }
    view.previousPoint = view.currentPoint;
    // kClear comes first so that no corner of an earlier track stays in the path; the append then
    // makes this press its first point, which MakeOutline later reads as path.front().
    view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kClear);
    view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kAppend);
    view.PrepareTrack();
    view.DrawRubberShape(RubberStep::kDraw);
    view.trackState_ = TrackState::kDragging;
}

void CreationTrack::Move(int, int, int)
{
    if (canvas_.trackState_ != TrackState::kDragging)
        return;
    canvas_.DrawRubberShape(RubberStep::kMove);
}

void CreationTrack::Release(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    // For the irregular tool the release ends nothing: the state stays kDragging so that the next
    // press can add a corner.
    if (view.tool_ == kToolIrregular || view.trackState_ == TrackState::kIdle)
        return;
    view.DrawRubberShape(RubberStep::kErase);
    // A click that never left the press point makes no object, and MakeOutline needs at least one
    // point because it calls path.front(). The track is reset in either case.
    if (!SamePoint(view.currentPoint, view.anchorPoint) && !view.worldPath_.empty())
        MakeOutline(x, y, flags);
    view.ResetTrack(TrackReset::kEnd);
}

void CreationTrack::MakeOutline(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    std::vector<FixedPoint2>& path = view.worldPath_;
    // Both corners are copied by value, since the cases below clear or replace the path that the
    // first one comes from.
    const FixedPoint2 a = path.front(), c = view.lastWorldPoint_;
    switch (view.tool_) {
    case kToolPolygon: {
        // Fewer than three sides cannot enclose an area, so 3 is the floor and also the value used
        // when there is no owner pane.
        const int sides
            = std::max(3, view.ownerPane != nullptr ? view.ownerPane->GetPolygonSides() : 3);
        const double dx = FixedToDouble(c.x - a.x), dy = FixedToDouble(c.y - a.y);
        // The press is the centre and the release is the first corner, which sets both radius and
        // rotation. With centre (0,0), release (10,0) and 4 sides, r is 10 and start is 0, giving
        // (10,0), (0,10), (-10,0) and (0,-10).
        const double r = std::hypot(dx, dy), start = std::atan2(dy, dx);
        path.clear();
        for (int i = 0; i < sides; i++) {
            const double t = start + 2.0 * M_PI * i / sides;
            path.push_back(FixedPoint2{
                a.x + DoubleToFixed(r * std::cos(t)), a.y + DoubleToFixed(r * std::sin(t))});
        }
        // Screen points that differ can still give the same world point; a zero radius would put
        // every corner on the centre, so no object is made.
        if (r > 0)
            edits_.CreateObject(x, y, flags);
        break;
    }
    case kToolRectangle:
        // The corners go round the edge, not across it: press (1,2) and release (5,7) give (1,2),
        // (5,2), (5,7), (1,7).
        path = {a, FixedPoint2{c.x, a.y}, c, FixedPoint2{a.x, c.y}};
        if (a.x != c.x && a.y != c.y)
            edits_.CreateObject(x, y, flags);
        break;
    case kToolTwoPoint:
        path = {a, c};
        edits_.CreateObject(x, y, flags);
        break;
    case kToolZoomRect:
        if (view.ownerPane != nullptr) {
            // The drag may run in any direction, so the edges are sorted: from (50,80) to (20,100)
            // the rectangle is left 20, top 80, right 50, bottom 100.
            const ScrollPoint anchor = view.anchorPoint;
            const RECT r{std::min(x, anchor.x), std::min(y, anchor.y), std::max(x, anchor.x),
                std::max(y, anchor.y)};
            view.ownerPane->SetZoom(view.ZoomToFitRect(r), 1);
        }
        break;
    default:
        // The measuring path only draws; the Zoom In tool zooms when the button comes up.
        break;
    }
}

void CreationTrack::Outside(int x, int y, int)
{
    // The shape is erased at the old scroll position and drawn at the new one; scrolling with it
    // still on screen would leave the later erase out of step with the picture.
    canvas_.DrawRubberShape(RubberStep::kErase);
    canvas_.ScrollBy(x, y);
    canvas_.DrawRubberShape(RubberStep::kDraw);
}

// ---- Selection ----

void SelectionTrack::Press(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    view.ClearDragList();
    // Taken before any scrolling in this track, so that ReleaseDrag can put the view back after a
    // drop onto a library.
    pressOrigin_ = view.GetWorldOrigin();
    view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kClear);
    view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kAppend);
    const int hit = edits_.HitTest(x, y, flags);
    // A refused hit leaves the track idle, and Move, Release and Outside then do nothing for it,
    // apart from Release giving back a saved tool.
    view.trackState_ = hit == kHitRefused ? TrackState::kIdle : TrackState::kPressed;
    view.previousPoint = view.currentPoint;
}

void SelectionTrack::Move(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    switch (view.trackState_) {
    case TrackState::kPressed:
        // The track stays a plain click until the pointer leaves the press point, so Release can
        // still treat it as one.
        if (SamePoint(view.currentPoint, view.anchorPoint))
            return;
        pressTime_ = -1;
        view.PrepareTrack();
        // The drag list was emptied at the press, so entries in it now belong to this track. With
        // neither a selection to drag nor an entry, the drag began on empty space and becomes a
        // rubber band.
        if (view.dragSelection_ || !view.dragList_.empty()) {
            view.trackState_ = TrackState::kDragging;
            view.DrawEditFeedback(x, y, flags, FeedbackStep::kStart);
        } else {
            view.trackState_ = TrackState::kRubberBand;
            view.DrawRubberShape(RubberStep::kDraw);
        }
        break;
    case TrackState::kRubberBand:
        view.DrawRubberShape(RubberStep::kMove);
        break;
    case TrackState::kDragging:
        view.DrawEditFeedback(x, y, flags, FeedbackStep::kFollow);
        break;
    case TrackState::kIdle:
        break;
    }
}

void SelectionTrack::Release(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    switch (view.trackState_) {
    case TrackState::kPressed:
        view.trackState_ = TrackState::kIdle;
        // A Ctrl-click that never became a drag places the reference point at the mouse position.
        if (PointerEvent(flags).ctrl())
            view.MarkReference(view.mousePoint.x, view.mousePoint.y);
        view.ResetTrack(TrackReset::kEnd);
        break;
    case TrackState::kRubberBand:
        ReleaseRubberBand(flags);
        break;
    case TrackState::kDragging:
        ReleaseDrag(x, y, flags);
        break;
    case TrackState::kIdle:
        break;
    }
    // Last on purpose: the rubber band and drag branches above still read tool_, and must see the
    // tool the track ran with. Clearing to -1 keeps a later release from restoring it again.
    if (savedTool_ >= 0) {
        view.tool_ = savedTool_;
        savedTool_ = -1;
    }
}

void SelectionTrack::ReleaseRubberBand(int flags)
{
    ViewCanvas& view = canvas_;
    view.DrawRubberShape(RubberStep::kErase);
    // The points and the tool are copied before ResetTrack ends the track, and the selection below
    // works from these copies.
    const ScrollPoint a = view.anchorPoint, c = view.currentPoint;
    const bool moved = !SamePoint(c, a);
    const RECT r{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    const int pressedTool = view.tool_;
    view.ResetTrack(TrackReset::kEnd);
    if (moved
        && (pressedTool == kToolSelect || pressedTool == kToolHide || pressedTool == kToolLock))
        edits_.SelectInRect(r, flags);
}

void SelectionTrack::ReleaseDrag(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    // Only the select tool can drop into a library; with another tool the pointer lets go as an
    // ordinary drag, which CommitDrag finishes.
    LibraryDropTarget* library = view.tool_ == kToolSelect ? view.LibraryAt(x, y) : nullptr;
    if (library != nullptr)
        view.dropState_ = DropState::kDropping;
    view.EraseDropFrame();
    if (library == nullptr) {
        view.CommitDrag(x, y, flags);
        return;
    }
    // Dropped onto a library: the objects stay where they were, and the view comes back to
    // where it stood before the pointer crossed its rulers.
    view.DrawEditFeedback(x, y, flags, FeedbackStep::kTakeOff);
    view.ResetTrack(TrackReset::kEnd);
    // Skipped when the view did not scroll during the drag. Otherwise the origin is set first,
    // because the rulers and the focus pixel are worked out from it.
    if (view.ownerPane != nullptr && !(view.GetWorldOrigin() == pressOrigin_)) {
        view.SetWorldOrigin(pressOrigin_.x, pressOrigin_.y);
        view.ownerPane->AlignCanvasOrigin(1);
        view.ownerPane->RedrawRulers();
        view.focusPixel = view.WorldToScreen(view.focusPoint.x, view.focusPoint.y, 1);
    }
    // Comes last, once the feedback is gone, the track is reset and the view is back in place.
    view.DragObjects(library);
}

void SelectionTrack::Outside(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    if (view.trackState_ == TrackState::kRubberBand) {
        view.DrawRubberShape(RubberStep::kErase);
        view.ScrollBy(x, y);
        view.DrawRubberShape(RubberStep::kDraw);
    } else if (view.trackState_ == TrackState::kDragging) {
        // Off while the picture moves; the next move draws it where the pointer is. Over a
        // library that would take the selection the view stays still.
        view.DrawEditFeedback(x, y, flags, FeedbackStep::kTakeOff);
        if (view.tool_ != kToolSelect || view.LibraryAt(x, y) == nullptr) {
            // While a library on show could take the objects, only the rulers scroll the
            // view: on the way past them to the library it stays where the person had it.
            const bool libraryWaiting = view.tool_ == kToolSelect && view.libraryReadOnly_ == 0
                && view.CanDragToLibrary();
            const RECT box = view.AreaWithRulers();
            if (!libraryWaiting || PtInRect(&box, POINT{x, y}))
                view.ScrollBy(x, y);
        }
    }
}

// ---- Rotate and resize ----

FixedPoint2 TransformTrack::ScaleNow(int flags) const
{
    // The factors come from where the pointer is now, where it was pressed and the fixed reference
    // point, with Shift passed on as a modifier.
    return ViewCanvas::ScaleFactors(canvas_.currentPoint, canvas_.anchorPoint,
        canvas_.referencePoint, PointerEvent(flags).shift());
}

void TransformTrack::Press(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    releasing_ = false;
    view.dragList_.clear();
    // With nothing to transform the track stays idle, which makes the later moves and the release
    // return early.
    if (edits_.DragSelection() == 0) {
        view.trackState_ = TrackState::kIdle;
        return;
    }
    ScrollPoint refPixel;
    FixedPoint2 refWorld;
    view.GetReferencePoint(&refPixel, &refWorld);
    // A reference point marked by the user is kept; otherwise the one just worked out for the
    // selection is used, in both pixels and world units.
    if (!view.referenceMarked_) {
        view.referencePoint = refPixel;
        view.referenceWorld_ = refWorld;
    }
    view.rotationCentre_ = view.referencePoint;
    view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kClear);
    // Resize puts the reference point ahead of the press in the path, so its path starts with two
    // points and that of rotate with one.
    if (view.tool_ == kToolResize)
        view.RecordPoint(view.referenceWorld_, view.referencePoint, PathStep::kAppend);
    view.RecordPoint(view.lastWorldPoint_, ScrollPoint{x, y}, PathStep::kAppend);
    // Current and next values start out equal, so the comparison in Move sees a change only when
    // the pointer really alters the scale.
    view.scale_ = scaleAtPress_ = view.scaleNext_ = ScaleNow(flags);
    view.angle_ = view.angleNext_ = 0;
    view.PrepareTrack();
    view.trackState_ = TrackState::kPressed;
}

void TransformTrack::MoveRotating(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    if (view.trackState_ == TrackState::kPressed) {
        // Both distances must stay within the limit for the press to hold: pressed at x 100, the
        // pointer may reach 120, and 121 starts the rotation.
        if (std::abs(x - view.anchorPoint.x) <= kRotateStartPixels
            && std::abs(y - view.anchorPoint.y) <= kRotateStartPixels)
            return;
        view.trackState_ = TrackState::kDragging;
        view.angleNext_ = view.pointAngle_;
        view.DrawEditFeedback(x, y, flags, FeedbackStep::kStart);
        return;
    }
    view.angleNext_ = view.pointAngle_;
    // Feedback is redrawn when the angle or the pointer position changed, so a repeated move at
    // the same spot costs nothing.
    if (view.angleNext_ != view.angle_ || !SamePoint(view.previousPoint, ScrollPoint{x, y}))
        view.DrawEditFeedback(x, y, flags, FeedbackStep::kFollow);
}

void TransformTrack::Move(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    if (view.trackState_ == TrackState::kIdle)
        return;
    if (view.tool_ == kToolRotate) {
        MoveRotating(x, y, flags);
        return;
    }
    if (view.trackState_ == TrackState::kPressed) {
        if (SamePoint(view.currentPoint, view.anchorPoint))
            return;
        view.trackState_ = TrackState::kDragging;
        view.scaleNext_ = ScaleNow(flags);
        view.DrawEditFeedback(x, y, flags, FeedbackStep::kStart);
        return;
    }
    view.scaleNext_ = ScaleNow(flags);
    if (view.scaleNext_.x != view.scale_.x || view.scaleNext_.y != view.scale_.y
        || !SamePoint(view.previousPoint, ScrollPoint{x, y}))
        view.DrawEditFeedback(x, y, flags, FeedbackStep::kFollow);
}

void TransformTrack::Release(int x, int y, int flags)
{
    ViewCanvas& view = canvas_;
    releasing_ = true;
    if (view.trackState_ == TrackState::kIdle)
        return;
    if (view.tool_ == kToolResize && view.trackState_ == TrackState::kPressed
        && PointerEvent(flags).ctrl()) {
        // A Ctrl-click with the resize tool moves the point it resizes about.
        view.MarkReference(x, y);
        view.ResetTrack(TrackReset::kEnd);
        return;
    }
    // A rotate press that never passed the start distance commits an angle of 0, not the small
    // angle the pointer happened to reach.
    if (view.tool_ == kToolRotate)
        view.angleNext_ = view.trackState_ == TrackState::kDragging ? view.pointAngle_ : 0;
    else
        view.scaleNext_ = ScaleNow(flags);
    view.CommitDrag(x, y, flags);
}

void TransformTrack::Outside(int x, int y, int flags)
{
    // Feedback exists only once dragging has begun, so only then is it taken off before the
    // scroll; the next move inside the canvas can draw it again.
    if (canvas_.trackState_ == TrackState::kDragging)
        canvas_.DrawEditFeedback(x, y, flags, FeedbackStep::kTakeOff);
    canvas_.ScrollBy(x, y);
}
