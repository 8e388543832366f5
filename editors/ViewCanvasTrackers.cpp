// What the canvas's trackers (ViewTrackers.h) work a track through: its points, paths and drag
// list, the inverted feedback, the drag's end and the drop into a library. Everything drawn
// while a drag runs is inverted, so that drawing it again takes it off; a full redraw in between
// draws it again.
#include "editors/ViewCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editors/DesignDrops.h"
#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "editors/ViewTrackers.h"
#include "framework/Dialogs.h"
#include "framework/FrameWindow.h"
#include "framework/Shell.h"
#include "framework/Window.h"
#include "model/DesignObject.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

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

void ViewCanvas::GetReferencePoint(ScrollPoint* pixel, FixedPoint2* point)
{
    const ScrollPoint extent = VisibleExtent();
    *pixel = ScrollPoint{extent.x / 2, extent.y / 2};
    *point = ScreenToWorld(pixel->x, pixel->y, 1);
}

void ViewCanvas::RecordPoint(FixedPoint2 world, ScrollPoint pixel, PathStep how)
{
    if (how == PathStep::kAppend) {
        worldPath_.push_back(world);
        pixelPath_.push_back(pixel);
        return;
    }
    worldPath_.clear();
    pixelPath_.clear();
}

void ViewCanvas::ResetTrack(TrackReset how)
{
    if (how == TrackReset::kEnd) {
        worldPath_.clear();
        pixelPath_.clear();
        trackState_ = TrackState::kIdle;
        dragList_.clear();
        dragSelection_ = false;
        angle_ = angleAtPress_ = angleNext_ = 0;
        feedbackFlags_ = 0;
        feedbackShown_ = false;
        UpdateInfoFields(InfoPhase::kPointer);
        return;
    }
    if (tool_ != kToolIrregular)
        previousPoint = anchorPoint;
    if (tool_ == kToolRotate)
        angle_ = angleNext_ = 0;
    angleAtPress_ = anglePrevious_ = angle_;
    UpdateInfoFields(InfoPhase::kDrag);
}

void ViewCanvas::ClearDragList()
{
    dragList_.clear();
    dragSelection_ = false;
}

void ViewCanvas::DragObserverWith(int observerTool, FixedPoint2 start)
{
    selection_->GiveBackAtRelease(tool_);
    tool_ = observerTool;
    dragSelection_ = true;
    if (!worldPath_.empty())
        worldPath_[0] = start;
}

void ViewCanvas::ReleaseAtPress(int x, int y, int flags)
{
    RunTracker(TrackerOf(tool_), TrackStep::kRelease, x, y, flags);
}

void ViewCanvas::HitTestWithTool(int toolId, int x, int y, int flags)
{
    const int kept = tool_;
    tool_ = toolId;
    HitTest(x, y, flags);
    tool_ = kept;
    ClearDragList();
}

void ViewCanvas::AbandonTrack()
{
    if (trackState_ == TrackState::kIdle)
        return;
    DrawRubberShape(RubberStep::kErase);
    ResetTrack(TrackReset::kEnd);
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

int ViewCanvas::CheckEditListSize()
{
    // Only a design view's drag list holds its objects; other editors open on what they hit.
    if (paneKind != kDesignViewKind)
        return 0;
    if (dragList_.size() != 1)
        MessageBoxA(GetFrameHWND(), "Too Many in edit list", "BAD", MB_OK);
    for (const DesignObject* item : dragList_)
        if (item->flags & kDesignRigid)
            return 1;
    return 0;
}

Fixed ViewCanvas::DragAngle(int x, int y, int flags) const
{
    // Pixels have y down: the angle is counted the view's way, counter-clockwise.
    const double a0
        = std::atan2(-(anchorPoint.y - rotationCentre_.y), anchorPoint.x - rotationCentre_.x);
    const double a1 = std::atan2(-(y - rotationCentre_.y), x - rotationCentre_.x);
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
    switch (tool_) {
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
        for (const FixedPoint2& w : worldPath_)
            p.push_back(WorldToScreen(w.x, w.y, 1));
        p.push_back(c);
        return p;
    }
    default:
        return {a, ScrollPoint{c.x, a.y}, c, ScrollPoint{a.x, c.y}};
    }
}

void ViewCanvas::DrawRubberShape(RubberStep step)
{
    const bool closed = tool_ != kToolIrregular && tool_ != kToolTwoPoint && tool_ != kToolMeasure;
    if (step == RubberStep::kMove || step == RubberStep::kErase) {
        if (rubberOn_)
            InvertShape(rubberShown_, rubberClosed_);
        rubberOn_ = false;
        if (step == RubberStep::kErase)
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
    if (referenceMarked_)
        InvertReferenceMark();
    referencePoint = ScrollPoint{x, y};
    referenceWorld_ = lastWorldPoint_;
    referenceMarked_ = true;
    InvertReferenceMark();
}

void ViewCanvas::RedrawTrackFeedback()
{
    if (referenceMarked_)
        InvertReferenceMark();
    if (rubberOn_)
        InvertShape(rubberShown_, rubberClosed_);
    if (feedbackShown_)
        InvertToolFeedback(feedbackFlags_);
}

void ViewCanvas::DrawEditFeedback(int x, int y, int flags, FeedbackStep step)
{
    auto invert = [&](int drawFlags) { InvertToolFeedback(drawFlags); };
    auto takeOver = [&]() {
        previousPoint = ScrollPoint{x, y};
        angle_ = angleNext_;
        scale_ = scaleNext_;
    };
    const bool refused = SelectionRefusesTransform() != 0;
    switch (step) {
    case FeedbackStep::kFollow:
        if (refused)
            return;
        PrepareFeedback(x, y, flags, step);
        if (feedbackShown_)
            invert(feedbackFlags_);
        takeOver();
        invert(flags);
        feedbackShown_ = true;
        feedbackFlags_ = flags;
        anglePrevious_ = angle_;
        break;
    case FeedbackStep::kStart:
        if (refused)
            return;
        PrepareFeedback(x, y, flags, step);
        takeOver();
        invert(flags);
        feedbackShown_ = true;
        feedbackFlags_ = flags;
        break;
    case FeedbackStep::kShow:
        if (refused || feedbackShown_)
            return;
        invert(flags);
        feedbackShown_ = true;
        feedbackFlags_ = flags;
        break;
    case FeedbackStep::kTakeOff:
        if (feedbackShown_)
            invert(feedbackFlags_);
        feedbackShown_ = false;
        break;
    case FeedbackStep::kFinish:
        PrepareFeedback(x, y, flags, step);
        if (feedbackShown_)
            invert(feedbackFlags_);
        feedbackShown_ = false;
        takeOver();
        break;
    }
}

void ViewCanvas::CommitDrag(int x, int y, int flags)
{
    const bool shown = feedbackShown_;
    DrawEditFeedback(x, y, flags, FeedbackStep::kFinish);
    if (trackState_ > TrackState::kPressed && (shown || SelectionRefusesTransform() != 0))
        ApplyToolEdit(flags);
    ResetTrack(TrackReset::kEnd);
}

// ---- Paths ----

bool ViewCanvas::ClosePathCheck(int x, int y, int flags)
{
    const size_t n = pixelPath_.size();
    if (PointerEvent(flags).doubleClick()) {
        if (n > 2)
            return true;
        SysBeep(1);
        return false;
    }
    if (n >= 3) {
        const ScrollPoint first = pixelPath_.front(), last = pixelPath_.back();
        if (std::abs(x - first.x) <= 4 && std::abs(y - first.y) <= 4 && first.x != last.x
            && first.y != last.y)
            return true;
    }
    return false;
}

bool ViewCanvas::CheckPathPoint(int x, int y)
{
    const size_t n = pixelPath_.size();
    if (n == 0)
        return true;
    const ScrollPoint last = pixelPath_.back();
    if (last.x == x && last.y == y)
        return false;
    if (n < 2)
        return true;
    // The outline stays convex when every turn at the new corner and at its neighbours, the
    // last and the first corners, goes the way the outline winds.
    auto turn = [](ScrollPoint a, ScrollPoint b, ScrollPoint c) {
        return int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x);
    };
    const ScrollPoint p{x, y}, first = pixelPath_[0], second = pixelPath_[1];
    const int64_t winding = n >= 3 ? turn(first, second, pixelPath_[2]) : turn(first, second, p);
    if (winding == 0)
        return false;
    for (int64_t t :
        {turn(pixelPath_[n - 2], last, p), turn(last, p, first), turn(p, first, second)})
        if (t == 0 || (t > 0) != (winding > 0))
            return false;
    return true;
}

// ---- Trackers ----

void ViewCanvas::CreationTracker(TrackStep step, int x, int y, int flags)
{
    creation_->Step(step, x, y, flags);
}

void ViewCanvas::SelectionTracker(TrackStep step, int x, int y, int flags)
{
    selection_->Step(step, x, y, flags);
}

void ViewCanvas::TransformTracker(TrackStep step, int x, int y, int flags)
{
    transform_->Step(step, x, y, flags);
}

LibraryDropTarget* ViewCanvas::LibraryAt(int x, int y)
{
    libraryReadOnly_ = 1;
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
    libraryReadOnly_ = target == nullptr || target->IsReadOnly() ? 1 : 0;
    if (libraryReadOnly_ || !CanDragToLibrary())
        return nullptr;
    POINT screen{x, y};
    ClientToScreen(GetHWND(), &screen);
    return PtInRect(&area, screen) ? target : nullptr;
}

void ViewCanvas::ShowDropFrame(int x, int y)
{
    POINT screen{x, y};
    ClientToScreen(GetHWND(), &screen);
    if (screen.x == lastFeedbackScreenPoint_.x && screen.y == lastFeedbackScreenPoint_.y)
        return;
    EraseDropFrame();
    DrawDragFeedbackOnScreen(screen);
    lastFeedbackScreenPoint_ = screen;
}

void ViewCanvas::EraseDropFrame()
{
    if (lastFeedbackScreenPoint_.x == -256)
        return;
    DrawDragFeedbackOnScreen(lastFeedbackScreenPoint_);
    lastFeedbackScreenPoint_ = POINT{-256, -256};
}

void ViewCanvas::DragObjects(LibraryDropTarget* target)
{
    if (target == nullptr)
        return;
    // The questions take the mouse: the drag is over.
    ReleaseCapture();
    Refresh(kDrawWhole);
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
