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
#include "framework/Window.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

constexpr int kTrackerNone = 0;
constexpr int kTrackerCreate = 1;
constexpr int kViewTrackerSelect = 2;
constexpr int kTrackerTransform = 3;

// A rotate drag starts only past this many pixels from the press in x or in y.
constexpr int kRotateStartPixels = 20;

bool SamePoint(ScrollPoint a, ScrollPoint b) { return a.x == b.x && a.y == b.y; }

// Draws into the pane with the inverting pen, so that drawing the same again takes it off; the
// pane that had the focus gets it back.
template <typename Draw>
void DrawInverted(Pane* pane, Draw draw)
{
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

int ViewCanvas::TrackerOf(int tool)
{
    switch (tool) {
    case kToolPolygon:
    case kToolRectangle:
    case kToolIrregular:
    case kToolTwoPoint:
    case kToolMeasure:
    case kToolZoomRect:
    case kToolZoomIn:
        return kTrackerCreate;
    case kToolMoveObserver:
    case kToolTurnObserver:
    case kToolSelect:
    case kToolHide:
    case kToolHandle:
    case kToolEyedropper:
    case kToolLock:
    case kToolSkew:
    case kToolConnect:
    case kToolSelectPlain:
        return kViewTrackerSelect;
    case kToolRotate:
    case kToolResize:
        return kTrackerTransform;
    default:
        return kTrackerNone;
    }
}

void ViewCanvas::GetReferencePoint(ScrollPoint* pixel, FixedPoint2* point)
{
    const ScrollPoint extent = VisibleExtent();
    *pixel = ScrollPoint{extent.x / 2, extent.y / 2};
    *point = ScreenToWorld(pixel->x, pixel->y, 1);
}

void ViewCanvas::RecordPoint(FixedPoint2 world, ScrollPoint pixel, int mode)
{
    if (mode == 1) {
        worldPath.push_back(world);
        pixelPath.push_back(pixel);
        return;
    }
    worldPath.clear();
    pixelPath.clear();
}

void ViewCanvas::ResetTrack(int mode)
{
    if (mode == 1) {
        worldPath.clear();
        pixelPath.clear();
        trackState = 0;
        dragList.clear();
        dragSelection = false;
        angle = angleAtPress = angleNext = 0;
        feedbackFlags = 0;
        feedbackShown = false;
        UpdateInfoFields(1);
        return;
    }
    if (tool != kToolIrregular)
        previousPoint = anchorPoint;
    if (tool == kToolRotate)
        angle = angleNext = 0;
    angleAtPress = anglePrevious = angle;
    UpdateInfoFields(2);
}

FixedPoint2 ViewCanvas::ScaleFactors(
    ScrollPoint current, ScrollPoint anchor, ScrollPoint reference, bool uniform)
{
    auto factor = [](int32_t c, int32_t a, int32_t r) -> Fixed {
        if (c == r || a == r)
            return kFixedOne;
        return Fixed((int64_t(c - r) << 16) / int64_t(a - r));
    };
    FixedPoint2 s{factor(current.x, anchor.x, reference.x), factor(current.y, anchor.y, reference.y)};
    if (uniform)
        s.x = s.y = std::max(s.x, s.y);
    return s;
}

int ViewCanvas::SelectionRefusesTransform()
{
    // Only design views know which objects refuse; the subclass answers through its feedback.
    return 0;
}

Fixed ViewCanvas::DragAngle(int x, int y, int flags) const
{
    // Pixels have y down: the angle is counted the view's way, counter-clockwise.
    const double a0 = std::atan2(-(anchorPoint.y - rotationCentre.y), anchorPoint.x - rotationCentre.x);
    const double a1 = std::atan2(-(y - rotationCentre.y), x - rotationCentre.x);
    double degrees = (a1 - a0) * 180.0 / M_PI;
    while (degrees <= -180.0)
        degrees += 360.0;
    while (degrees > 180.0)
        degrees -= 360.0;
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
        if (closed && points.size() > 2)
            PortLineTo(points[0].x, points[0].y);
    });
}

std::vector<ScrollPoint> ViewCanvas::RubberPoints() const
{
    const ScrollPoint a = anchorPoint, c = currentPoint;
    switch (tool) {
    case kToolPolygon: {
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
        for (const FixedPoint2& w : worldPath)
            p.push_back(WorldToScreen(w.x, w.y, 1));
        p.push_back(c);
        return p;
    }
    default:
        return {a, ScrollPoint{c.x, a.y}, c, ScrollPoint{a.x, c.y}};
    }
}

void ViewCanvas::DrawRubberShape(int phase)
{
    const bool closed = tool != kToolIrregular && tool != kToolTwoPoint && tool != kToolMeasure;
    if (phase == 0 || phase == 1) {
        if (rubberOn_)
            InvertShape(rubberShown_, rubberClosed_);
        rubberOn_ = false;
        if (phase == 1)
            return;
    }
    if (rubberOn_)
        return;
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
    const ScrollPoint r = referencePoint;
    InvertShape({ScrollPoint{r.x - 5, r.y}, ScrollPoint{r.x + 6, r.y}}, false);
    InvertShape({ScrollPoint{r.x, r.y - 5}, ScrollPoint{r.x, r.y + 6}}, false);
}

void ViewCanvas::MarkReference(int x, int y)
{
    if (referenceMarked)
        InvertReferenceMark();
    referencePoint = ScrollPoint{x, y};
    referenceWorld = lastWorldPoint;
    referenceMarked = true;
    InvertReferenceMark();
}

void ViewCanvas::RedrawTrackFeedback()
{
    if (referenceMarked)
        InvertReferenceMark();
    if (rubberOn_)
        InvertShape(rubberShown_, rubberClosed_);
    if (feedbackShown)
        InvertToolFeedback(feedbackFlags);
}

void ViewCanvas::DrawEditFeedback(int x, int y, int flags, int phase)
{
    auto invert = [&](int drawFlags) { InvertToolFeedback(drawFlags); };
    auto takeOver = [&]() {
        previousPoint = ScrollPoint{x, y};
        angle = angleNext;
        scale = scaleNext;
    };
    const bool refused = SelectionRefusesTransform() != 0;
    switch (phase) {
    case 0:
    case 1:
        if (refused)
            return;
        PrepareFeedback(x, y, flags, phase);
        if (feedbackShown)
            invert(feedbackFlags);
        takeOver();
        invert(flags);
        feedbackShown = true;
        feedbackFlags = flags;
        anglePrevious = angle;
        break;
    case 2:
        if (refused)
            return;
        PrepareFeedback(x, y, flags, 2);
        takeOver();
        invert(flags);
        feedbackShown = true;
        feedbackFlags = flags;
        break;
    case 3:
        if (refused || feedbackShown)
            return;
        invert(flags);
        feedbackShown = true;
        feedbackFlags = flags;
        break;
    case 5:
        // Taken off, to be drawn again by the next move.
        if (feedbackShown)
            invert(feedbackFlags);
        feedbackShown = false;
        break;
    case 4: {
        PrepareFeedback(x, y, flags, 4);
        const bool wasShown = feedbackShown;
        if (wasShown)
            invert(feedbackFlags);
        feedbackShown = false;
        takeOver();
        if (trackState > 1 && (wasShown || refused))
            ApplyToolEdit(flags);
        ResetTrack(1);
        break;
    }
    default:
        break;
    }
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
        return int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x);
    };
    const ScrollPoint p{x, y}, first = pixelPath[0], second = pixelPath[1];
    const int64_t winding = n >= 3 ? turn(first, second, pixelPath[2]) : turn(first, second, p);
    if (winding == 0)
        return 0;
    for (int64_t t : {turn(pixelPath[n - 2], last, p), turn(last, p, first), turn(p, first, second)})
        if (t == 0 || (t > 0) != (winding > 0))
            return 0;
    return 1;
}

// ---- Trackers ----

void ViewCanvas::CreationTracker(int phase, int x, int y, int flags)
{
    switch (phase) {
    case 1:
        if (tool == kToolIrregular && trackState == 3 && !pixelPath.empty()) {
            DrawRubberShape(1);
            if (ClosePathCheck(x, y, flags)) {
                // A double click repeats the last corner: it is not a corner of its own.
                CreateObject(x, y, flags);
                ResetTrack(1);
                return;
            }
            if (CheckPathPoint(x, y))
                RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 1);
            DrawRubberShape(2);
            trackState = 3;
            return;
        }
        previousPoint = currentPoint;
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 0);
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 1);
        PrepareTrack();
        DrawRubberShape(2);
        trackState = 3;
        break;
    case 2:
        if (trackState != 3)
            return;
        DrawRubberShape(0);
        break;
    case 3: {
        if (tool == kToolIrregular || trackState == 0)
            return;
        DrawRubberShape(1);
        const bool moved = !SamePoint(currentPoint, anchorPoint);
        if (moved && !worldPath.empty()) {
            const FixedPoint2 a = worldPath.front(), c = lastWorldPoint;
            switch (tool) {
            case kToolPolygon: {
                const int sides = std::max(3, ownerPane != nullptr ? ownerPane->GetPolygonSides() : 3);
                const double dx = FixedToDouble(c.x - a.x), dy = FixedToDouble(c.y - a.y);
                const double r = std::hypot(dx, dy), start = std::atan2(dy, dx);
                worldPath.clear();
                for (int i = 0; i < sides; i++) {
                    const double t = start + 2.0 * M_PI * i / sides;
                    worldPath.push_back(FixedPoint2{a.x + DoubleToFixed(r * std::cos(t)),
                        a.y + DoubleToFixed(r * std::sin(t))});
                }
                if (r > 0)
                    CreateObject(x, y, flags);
                break;
            }
            case kToolRectangle:
                worldPath = {a, FixedPoint2{c.x, a.y}, c, FixedPoint2{a.x, c.y}};
                if (a.x != c.x && a.y != c.y)
                    CreateObject(x, y, flags);
                break;
            case kToolTwoPoint:
                worldPath = {a, c};
                CreateObject(x, y, flags);
                break;
            case kToolZoomRect:
                if (ownerPane != nullptr) {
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
        ResetTrack(1);
        break;
    }
    case 4:
        DrawRubberShape(1);
        ScrollBy(x, y);
        DrawRubberShape(2);
        break;
    default:
        break;
    }
}

LibraryDropTarget* ViewCanvas::LibraryAt(int x, int y)
{
    libraryReadOnly = 1;
    if (LibraryDropTargetHook == nullptr || GetHWND() == nullptr)
        return nullptr;
    FrameWindow* frame = FrontDocumentWindow();
    Window* panel = frame != nullptr ? frame->GetTexturePanel() : nullptr;
    if (panel == nullptr || panel->GetHWND() == nullptr || !panel->IsVisible())
        return nullptr;
    // The library the panel shows is the one standing at its point (100, 100).
    POINT shown{100, 100};
    ClientToScreen(panel->GetHWND(), &shown);
    LibraryDropTarget* target = LibraryDropTargetHook(shown);
    libraryReadOnly = target == nullptr || target->IsReadOnly() ? 1 : 0;
    if (libraryReadOnly || !CanDragToLibrary())
        return nullptr;
    RECT area{};
    frame->GetTexturePanelRect(&area);
    POINT screen{x, y};
    ClientToScreen(GetHWND(), &screen);
    return PtInRect(&area, screen) ? target : nullptr;
}

void ViewCanvas::ShowDropFrame(int x, int y)
{
    POINT screen{x, y};
    ClientToScreen(GetHWND(), &screen);
    if (screen.x == lastFeedbackScreenPoint.x && screen.y == lastFeedbackScreenPoint.y)
        return;
    EraseDropFrame();
    DrawDragFeedbackOnScreen(screen);
    lastFeedbackScreenPoint = screen;
}

void ViewCanvas::EraseDropFrame()
{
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
    std::snprintf(name, sizeof name, "Object %i", target->ItemCount() + 1);
    for (;;) {
        if (AskText("Save object as", "Object Name:", name, int(sizeof name), 1) == 0)
            return;
        if (!target->HasItemNamed(name))
            break;
        AlertBox("Found an item with the same name.  Please enter a unique name.");
    }
    if (CopySelectionForLibrary() != 0)
        return;
    target->AddClipboardItem(name);
}

void ViewCanvas::SelectionTracker(int phase, int x, int y, int flags)
{
    switch (phase) {
    case 1: {
        dragList.clear();
        dragSelection = false;
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 0);
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 1);
        const int hit = HitTest(x, y, flags);
        trackState = hit == kHitRefused ? 0 : 1;
        previousPoint = currentPoint;
        break;
    }
    case 2:
        if (trackState == 1) {
            if (SamePoint(currentPoint, anchorPoint))
                return;
            pressTime = -1;
            PrepareTrack();
            if (dragSelection || !dragList.empty()) {
                trackState = 3;
                DrawEditFeedback(x, y, flags, 2);
            } else {
                trackState = 2;
                DrawRubberShape(2);
            }
        } else if (trackState == 2) {
            DrawRubberShape(0);
        } else if (trackState == 3) {
            DrawEditFeedback(x, y, flags, 1);
        }
        break;
    case 3:
        if (trackState == 1) {
            trackState = 0;
            if (PointerEvent(flags).ctrl())
                MarkReference(mousePoint.x, mousePoint.y);
            ResetTrack(1);
        } else if (trackState == 2) {
            DrawRubberShape(1);
            const bool moved = !SamePoint(currentPoint, anchorPoint);
            const RECT r{std::min(anchorPoint.x, currentPoint.x), std::min(anchorPoint.y, currentPoint.y),
                std::max(anchorPoint.x, currentPoint.x), std::max(anchorPoint.y, currentPoint.y)};
            const int pressedTool = tool;
            ResetTrack(1);
            if (moved
                && (pressedTool == kToolSelect || pressedTool == kToolHide
                    || pressedTool == kToolLock))
                SelectInRect(r, flags);
        } else if (trackState == 3) {
            LibraryDropTarget* library = tool == kToolSelect ? LibraryAt(x, y) : nullptr;
            if (library != nullptr)
                dropState = 4;
            EraseDropFrame();
            if (library != nullptr) {
                // Dropped onto a library: the objects stay where they were.
                DrawEditFeedback(x, y, flags, 5);
                ResetTrack(1);
                DragObjects(library);
            } else {
                DrawEditFeedback(x, y, flags, 4);
            }
        }
        if (savedTool >= 0) {
            tool = savedTool;
            savedTool = -1;
        }
        break;
    case 4:
        if (trackState == 2) {
            DrawRubberShape(1);
            ScrollBy(x, y);
            DrawRubberShape(2);
        } else if (trackState == 3) {
            // Off while the picture moves; the next move draws it where the pointer is. Over a
            // library that would take the selection the view stays still.
            DrawEditFeedback(x, y, flags, 5);
            if (tool != kToolSelect || LibraryAt(x, y) == nullptr)
                ScrollBy(x, y);
        }
        break;
    default:
        break;
    }
}

void ViewCanvas::TransformTracker(int phase, int x, int y, int flags)
{
    switch (phase) {
    case 1: {
        transformReleasing = false;
        dragList.clear();
        if (DragSelection() == 0) {
            trackState = 0;
            return;
        }
        ScrollPoint refPixel;
        FixedPoint2 refWorld;
        GetReferencePoint(&refPixel, &refWorld);
        if (!referenceMarked) {
            referencePoint = refPixel;
            referenceWorld = refWorld;
        }
        rotationCentre = referencePoint;
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 0);
        if (tool == kToolResize)
            RecordPoint(referenceWorld, referencePoint, 1);
        RecordPoint(lastWorldPoint, ScrollPoint{x, y}, 1);
        scale = scaleAtPress = scaleNext
            = ScaleFactors(currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
        angle = angleNext = 0;
        PrepareTrack();
        trackState = 1;
        break;
    }
    case 2: {
        if (trackState == 0)
            return;
        if (tool == kToolRotate) {
            if (trackState == 1) {
                if (std::abs(x - anchorPoint.x) <= kRotateStartPixels
                    && std::abs(y - anchorPoint.y) <= kRotateStartPixels)
                    return;
                trackState = 3;
                angleNext = DragAngle(x, y, flags);
                DrawEditFeedback(x, y, flags, 2);
                return;
            }
            angleNext = DragAngle(x, y, flags);
            if (angleNext != angle || !SamePoint(previousPoint, ScrollPoint{x, y}))
                DrawEditFeedback(x, y, flags, 1);
            return;
        }
        if (trackState == 1) {
            if (SamePoint(currentPoint, anchorPoint))
                return;
            trackState = 3;
            scaleNext = ScaleFactors(
                currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
            DrawEditFeedback(x, y, flags, 2);
            return;
        }
        scaleNext
            = ScaleFactors(currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
        if (scaleNext.x != scale.x || scaleNext.y != scale.y || !SamePoint(previousPoint, ScrollPoint{x, y}))
            DrawEditFeedback(x, y, flags, 1);
        break;
    }
    case 3:
        transformReleasing = true;
        if (trackState == 0)
            return;
        if (tool == kToolResize && trackState == 1 && PointerEvent(flags).ctrl()) {
            // A Ctrl-click with the resize tool moves the point it resizes about.
            MarkReference(x, y);
            ResetTrack(1);
            return;
        }
        if (tool == kToolRotate)
            angleNext = trackState == 3 ? DragAngle(x, y, flags) : 0;
        else
            scaleNext = ScaleFactors(
                currentPoint, anchorPoint, referencePoint, PointerEvent(flags).shift());
        DrawEditFeedback(x, y, flags, 4);
        break;
    case 4:
        if (trackState == 3)
            DrawEditFeedback(x, y, flags, 5);
        ScrollBy(x, y);
        break;
    default:
        break;
    }
}
