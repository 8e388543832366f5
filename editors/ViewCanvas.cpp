/*
 * Base behaviour of a scrolling design canvas: it draws itself through an offscreen, turns pointer
 * input into tool tracks and carries out view commands. A press, the moves after it and the
 * release pass through MouseDown, TrackControls and MouseUp; each snaps the pointer to the rulers
 * and then hands a step to the creation, selection or transform tracker that belongs to the tool.
 * They share trackState_, tool_ and anchorPoint, which the press sets and the release relies on.
 * Commands go to the owning pane first, then to DoCommand and last to DoSelectionCommand. Init
 * must run before Draw, which uses viewState without testing it.
 */
#include "editors/ViewCanvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "editors/ViewTrackers.h"
#include "editors/WindowBorrowing.h"
#include "framework/ColorPalette.h"
#include "formats/FileIO.h"
#include "framework/PanePicture.h"
#include "framework/PrintPort.h"
#include "model/DocumentEvents.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/Geometry.h"
#include "platform/InputFlags.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

namespace {

// The hard space a Mac keyboard's character set gives Option-Space: it steps the tools as Space
// does.
constexpr int kKeyHardSpace = 0xCA;

} // namespace

// The three trackers are bound to this canvas by reference and live as long as it does. The view
// state is not made here but in Init.
ViewCanvas::ViewCanvas()
    : ScrollPane(3), creation_(std::make_unique<CreationTrack>(*this)),
      selection_(std::make_unique<SelectionTrack>(*this)),
      transform_(std::make_unique<TransformTrack>(*this))
{}

// The view state is held by a plain pointer that belongs to the canvas; the owning pane is not
// deleted here.
ViewCanvas::~ViewCanvas() { delete viewState; }

int ViewCanvas::Init(int)
{
    // Init may run again: the earlier state is freed first, and deleting null does nothing.
    delete viewState;
    viewState = new DesignViewState();
    viewState->SetOrientation(1);
    tool_ = kToolSelect;
    // Bit 0 is the one Draw tests before it lays the rulers' guides on the canvas.
    guideFlags = 1;
    guideColour = markerColour = RGB16{0, 0, 0};
    trackState_ = TrackState::kIdle;
    return 0;
}

void ViewCanvas::Attach(ViewPane* owner)
{
    // Null is allowed and gives kind 0, which is why the methods below test ownerPane before using
    // it.
    ownerPane = owner;
    paneKind = owner != nullptr ? owner->GetKind() : 0;
}

void ViewCanvas::ComputeLayout(RECT* rect, POINT*, int, int)
{
    // Without an owner the rectangle is left exactly as the caller passed it.
    if (ownerPane != nullptr)
        ownerPane->GetControlRect(rect, ownerPane, kLayoutCanvas);
}

RECT ViewCanvas::DrawBox() const
{
    // The part of the pane that holds drawing: with maxX 600 and a visible right edge of 800 the
    // box is 600 wide, and with maxX 900 it is 800.
    return RECT{0, 0, std::min<LONG>(maxX, visibleRect_.right), std::min<LONG>(maxY, visibleRect_.bottom)};
}

void ViewCanvas::SetScale(double value)
{
    // The base class sets the zoom first, since the view state is then set up from it. Hit
    // rectangle, visible world and depth are carried over as they were; Draw works them out anew.
    ScrollPane::SetScale(value);
    if (viewState != nullptr) {
        const DesignViewState& s = *viewState;
        viewState->Setup(s.GetHitRect(), s.GetVisibleWorld(), originOffset.x, originOffset.y, zoom,
            s.GetColorDepth());
    }
}

void ViewCanvas::Draw(int kind, int hScroll, int vScroll)
{
    // Print and picture drawing go to a port that is not the window, so they skip the offscreen,
    // the ruler alignment, the guides and the tracking feedback. On screen nothing is drawn
    // without a window or when BeginDraw reports a failure.
    const bool screen = kind != kDrawPrint && kind != kDrawPicture;
    if (screen && (hwnd_ == nullptr || BeginDraw() != 0))
        return;
    ScrollPane::Draw(kind, hScroll, vScroll);
    if (screen && ownerPane != nullptr) {
        // The rulers keep their ticks on whole pixels: the canvas takes the origin they align to.
        const FixedPoint2 aligned = ownerPane->SyncRulers(worldOrigin.x, worldOrigin.y);
        // This must come before the corners are converted below, or the view state would describe
        // an origin the rulers do not show. The scroll limits are set again because the origin may
        // have moved.
        worldOrigin = aligned;
        SetScrollLimits(worldOrigin.x, worldOrigin.y);
    }
    const RECT box = DrawBox();
    const FixedPoint2 a = ScreenToWorld(0, 0, 1);
    const FixedPoint2 b = ScreenToWorld(box.right, box.bottom, 1);
    // Rounds a 16.16 value to the nearest whole number: 1.5 is 0x18000, plus 0x8000 is 0x20000,
    // which gives 2. The sum is made in 64 bits so that values near the top of the range do not
    // overflow.
    auto whole = [](Fixed v) { return int32_t((int64_t(v) + 0x8000) >> 16); };
    viewState->SetPenFactors(1, 1);
    viewState->Setup(IntRect{0, 0, int32_t(visibleRect_.right), int32_t(visibleRect_.bottom)},
        IntRect{whole(a.x), whole(a.y), whole(b.x), whole(b.y)}, originOffset.x, originOffset.y,
        zoom, GetPaneDepth());
    // The guides are drawn before the contents, so whatever DrawContents paints lies over them. A
    // missing ruler is passed over by the loop's condition.
    if (screen && ownerPane != nullptr && (guideFlags & 1)) {
        // Every guide on either ruler as a line over the canvas.
        PortSetPenMode(7);
        PortSetPattern(GetPaneDepth() < 3 ? 3 : 1);
        PortSetForeColor(guideColour);
        Ruler* h = ownerPane->GetHorizontalRuler();
        Ruler* v = ownerPane->GetVerticalRuler();
        for (int32_t i = 0; h != nullptr && i < h->GuideCount(); i++) {
            const int x = h->GuideRef(i)->pixel;
            PortMoveTo(x, box.top);
            PortLineTo(x, box.bottom);
        }
        for (int32_t i = 0; v != nullptr && i < v->GuideCount(); i++) {
            const int y = v->GuideRef(i)->pixel;
            PortMoveTo(box.left, y);
            PortLineTo(box.right, y);
        }
        // Pattern and colour go back to plain black so that DrawContents does not start with the
        // guides' pen.
        PortSetPattern(1);
        PortSetForeColor(RGB16{0, 0, 0});
    }
    DrawContents(kind);
    if (!screen)
        return;
    RECT all = visibleRect_;
    EndDraw();
    CopyFromOffscreen(&all);
    // The fresh picture has replaced the inverted ruler line, so it is only forgotten. If it still
    // counted as shown, the next kEnd would invert it again and leave a line behind.
    liveLineShown_ = false;
    RedrawTrackFeedback();
    if (ownerPane != nullptr)
        ownerPane->RedrawRulers();
    // Focus is taken last, because the rulers have just been redrawn.
    Focus();
}

void ViewCanvas::DrawContents(int) {}

void ViewCanvas::SnapToRulers(int x, int y, int flags)
{
    // On return lastWorldPoint_ and pointAngle_ describe this pointer position. The tracker steps
    // run after this call, so they find both up to date; without an owner both keep their former
    // values.
    if (ownerPane == nullptr)
        return;
    // A drag's angle: the rotate tool's turn, else the direction the pointer went from the press.
    pointAngle_ = 0;
    if (trackState_ != TrackState::kIdle && tool_ == kToolRotate)
        pointAngle_ = DragAngle(x, y, flags);
    else if (trackState_ != TrackState::kIdle && (x != anchorPoint.x || y != anchorPoint.y))
        pointAngle_ = Fixed(VectorAngleDegrees(x - anchorPoint.x, y - anchorPoint.y) * 0x10000);
    // The angle is 16.16 degrees, so 45 degrees is 0x2D0000. It is passed by address, which lets
    // the snapping change it along with the point. A pointer still on the anchor has no direction
    // and passes 0.
    lastWorldPoint_ = ownerPane->SnapPoint(x, y, &pointAngle_);
}

// Only the line's position is remembered, not its axis, so a call that takes the line off must
// pass the axis it was drawn with.
void ViewCanvas::DrawRulerLine(int position, int axis, RulerLine style)
{
    // The line a ruler's dragged marker draws over the canvas, inverted so that drawing it again
    // takes it off.
    auto invert = [&](int at) {
        if (hwnd_ == nullptr)
            return;
        // This can be called while another pane is drawing, so the focus goes back to that pane
        // afterwards.
        Pane* before = GetFocusedPane();
        Focus();
        if (GetCurrentDC() != nullptr) {
            const RECT box = DrawBox();
            PortSetPenMode(1);
            PortSetPattern(1);
            PortSetForeColor(RGB16{0, 0, 0});
            if (axis == 1) {
                PortMoveTo(at, box.top);
                PortLineTo(at, box.bottom);
            } else {
                PortMoveTo(box.left, at);
                PortLineTo(box.right, at);
            }
            PortSetPenMode(7);
        }
        if (before != nullptr && before != this)
            before->Focus();
    };
    switch (style) {
    case RulerLine::kToggle:
    case RulerLine::kShow:
        // With the line shown at 40, kShow at 40 leaves it and kToggle at 40 removes it. Either
        // style at 55 does nothing while 40 is shown: the old line has to come off before a new
        // one can appear.
        if (liveLineShown_ && liveLineAt_ == position && style == RulerLine::kShow)
            break;
        if (liveLineShown_ && liveLineAt_ == position) {
            invert(position);
            liveLineShown_ = false;
        } else if (!liveLineShown_) {
            invert(position);
            liveLineShown_ = true;
            liveLineAt_ = position;
        }
        break;
    case RulerLine::kForget:
        // Drops the record without drawing, for when the line is already gone from the screen;
        // inverting here would draw it.
        liveLineShown_ = false;
        break;
    case RulerLine::kLeave:
    case RulerLine::kEnd:
        if (liveLineShown_)
            invert(liveLineAt_);
        liveLineShown_ = false;
        break;
    }
}

// The answer says whether the tool has a tracker at all, not how the step went. On false the
// callers fall back: TrackControls scrolls, and MouseUp may open an object editor.
bool ViewCanvas::RunTracker(TrackerKind tracker, TrackStep step, int x, int y, int flags)
{
    switch (tracker) {
    case TrackerKind::kCreate:
        CreationTracker(step, x, y, flags);
        return true;
    case TrackerKind::kSelect:
        SelectionTracker(step, x, y, flags);
        return true;
    case TrackerKind::kTransform:
        TransformTracker(step, x, y, flags);
        return true;
    case TrackerKind::kNone:
        break;
    }
    return false;
}

void ViewCanvas::CancelTracking()
{
    // Ends the track without sending the tracker a release step, so nothing is committed from
    // here. The tool stays as it was.
    EraseDropFrame();
    trackState_ = TrackState::kIdle;
    trackFlags_ = 0;
}

void ViewCanvas::MouseDown(int x, int y, int flags)
{
    // The pane's tool is read once, at the press, and kept in tool_; choosing another tool during
    // a drag does not change which tracker gets the later steps.
    const int wanted = ownerPane != nullptr ? ownerPane->GetCurrentTool() : tool_;
    // An irregular outline is drawn click by click: a press adds to the one under way.
    const bool pathGoing = trackState_ == TrackState::kDragging && tool_ == kToolIrregular
        && wanted == kToolIrregular && !pixelPath_.empty();
    mousePoint = currentPoint = ScrollPoint{x, y};
    if (!pathGoing) {
        // The anchor is what angles, the moved flag and the zoom rectangle are measured from. A
        // further click of an outline leaves it, and the state, as they were.
        anchorPoint = previousPoint = ScrollPoint{x, y};
        trackState_ = TrackState::kPressed;
        trackFlags_ = 0;
    }
    pressFlags_ = flags;
    tool_ = wanted;
    trackedPoint_ = ScrollPoint{x, y};
    // Flags of -1 make the first TrackControls after the press count as a change even if the
    // pointer has not moved, so the tracker gets that move step.
    trackedFlags_ = -1;
    SnapToRulers(x, y, flags);
    RunTracker(TrackerOf(tool_), TrackStep::kPress, x, y, flags);
}

void ViewCanvas::TrackControls(int x, int y, int flags, int inside)
{
    mousePoint = currentPoint = ScrollPoint{x, y};
    pressFlags_ = flags;
    // Both a track and a held button are needed. An irregular outline between clicks is in the
    // kDragging state with the button up, so it is not dragging in this sense.
    const bool dragging = trackState_ != TrackState::kIdle && IsButtonHeld();
    const TrackerKind tracker = TrackerOf(tool_);
    const RECT area = AreaLessBars();
    // The right and bottom edges are outside: for an area from 0 to 100, x of 99 is within and x
    // of 100 is not.
    bool within = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
    // Over a library that would take the dragged objects (a gallery may stand over the view),
    // the objects are not in the view any more.
    if (within && dragging && tool_ == kToolSelect && trackState_ == TrackState::kDragging
        && LibraryAt(x, y) != nullptr)
        within = false;
    if (!dragging && !within) {
        // Leaving clears the rulers' position lines once, not on every move.
        if (pointerWasInside_ && ownerPane != nullptr)
            ownerPane->ResetReadout();
        pointerWasInside_ = false;
        return;
    }
    pointerWasInside_ = within;
    (void)inside;
    ShowToolCursor(dragging, x, y, flags);
    if (dragging && !within) {
        // Trackers decide for themselves what happens beyond the edge; a tool without one scrolls
        // the view. Either way the ruler snapping below is skipped.
        if (!RunTracker(tracker, TrackStep::kOutside, x, y, flags))
            ScrollBy(x, y);
        return;
    }
    if (dragging && tool_ == kToolHand) {
        const FixedPoint2 d = ScreenToWorld(x - previousPoint.x, y - previousPoint.y, 2);
        ShiftOrigin(0, 0, d.x, d.y);
        // Moving the previous point on makes each call shift only by the new part of the drag:
        // from 100 to 104 and then 110 shifts by 4 and then by 6 pixels, converted to world units.
        previousPoint = ScrollPoint{x, y};
        Refresh(kDrawShifted);
        return;
    }
    // The flag stays set if the pointer comes back to the anchor, so a drag that returns to its
    // start still differs from a click.
    if (dragging && (x != anchorPoint.x || y != anchorPoint.y))
        trackFlags_ |= kTrackFlagMoved;
    SnapToRulers(x, y, flags);
    // The same point with the same flags is not sent twice, but a modifier pressed while the
    // pointer rests is sent. The comparison has to be made before the stored values are replaced.
    const bool same = x == trackedPoint_.x && y == trackedPoint_.y && flags == trackedFlags_;
    trackedPoint_ = ScrollPoint{x, y};
    trackedFlags_ = flags;
    // The second condition lets an irregular outline follow the pointer while no button is down.
    if ((dragging || (tool_ == kToolIrregular && trackState_ == TrackState::kDragging)) && !same)
        RunTracker(tracker, TrackStep::kMove, x, y, flags);
}

int ViewCanvas::ToolCursor(int toolId, bool ctrl)
{
    // Each tool's cursor says what a press will do.
    switch (toolId) {
    case kToolRectangle:
    case kToolIrregular:
    case kToolTwoPoint:
    case kToolMeasure:
    case kToolZoomRect:
        return kCursorCrosshair;
    case kToolPolygon:
        return kCursorPolygon;
    case kToolEditSurface:
        return kCursorSurface;
    case kToolHandle:
        return kCursorHandle;
    case kToolRotate:
        return kCursorTurn;
    case kToolResize:
        return kCursorResize;
    case kToolSkew:
        return kCursorSkew;
    case kToolSlice:
        return kCursorSlice;
    case kToolLighting:
        return kCursorLighting;
    case kToolHide:
        return kCursorHide;
    case kToolConnect:
        return kCursorConnect;
    case kToolEyedropper:
        return kCursorDropper;
    case kToolLock:
        return kCursorLock;
    case kToolPick:
        return kCursorMove;
    case kToolHand:
        return kCursorTurn;
    // Ctrl swaps the two zoom cursors, just as it reverses the zoom direction in MouseUp; the two
    // places must agree.
    case kToolZoomOut:
        return ctrl ? kCursorZoomIn : kCursorZoomOut;
    case kToolZoomIn:
        return ctrl ? kCursorZoomOut : kCursorZoomIn;
    default:
        return kCursorArrow;
    }
}

void ViewCanvas::ShowToolCursor(bool dragging, int x, int y, int flags)
{
    // A drag keeps the cursor of the tool it began with.
    const int shown = dragging || trackState_ != TrackState::kIdle || ownerPane == nullptr
        ? tool_
        : ownerPane->GetCurrentTool();
    int kind = ToolCursor(shown, PointerEvent(flags).ctrl());
    if (shown == kToolSelect && dragging && trackState_ == TrackState::kDragging) {
        // Objects dragged off the view, its rulers and any library they could go into fall
        // nowhere.
        const RECT box = AreaWithRulers();
        const bool off = !PtInRect(&box, POINT{x, y});
        // The library test comes before the test for being off the view, so a library standing
        // outside the canvas still accepts the objects instead of showing the no-drop cursor.
        if (LibraryAt(x, y) != nullptr) {
            // Over the Textures panel that would take the objects: the drag frame and the arrow.
            dropState_ = DropState::kLibrary;
            kind = kCursorArrow;
            ShowDropFrame(x, y);
        } else {
            // Runs on every move away from a library, so the frame does not stay behind when the
            // pointer leaves one.
            EraseDropFrame();
            dropState_ = off ? DropState::kOutside : DropState::kCanvas;
            if (off)
                kind = kCursorNoDrop;
        }
    }
    SetCursorKind(kind);
}

RECT ViewCanvas::AreaWithRulers() const
{
    RECT box = AreaLessBars();
    if (ownerPane != nullptr) {
        // The area grows upwards by the horizontal ruler's height and to the left by the vertical
        // ruler's width: a top of 20 with a ruler 16 high becomes 4. Objects held over a ruler
        // therefore do not count as dragged off.
        if (const Ruler* r = ownerPane->GetHorizontalRuler())
            box.top -= r->FrameRect().bottom - r->FrameRect().top;
        if (const Ruler* r = ownerPane->GetVerticalRuler())
            box.left -= r->FrameRect().right - r->FrameRect().left;
    }
    return box;
}

void ViewCanvas::MouseUp(int x, int y, int flags)
{
    mousePoint = currentPoint = ScrollPoint{x, y};
    // Kept apart from tool_, so that everything after the release step answers to the pressed tool
    // even if that step changes the current one.
    const int pressedTool = tool_;
    const TrackState was = trackState_;
    // A release with no track under way, or with no pane, sends nothing to a tracker and does not
    // zoom.
    if (was == TrackState::kIdle || ownerPane == nullptr) {
        trackState_ = TrackState::kIdle;
        return;
    }
    SnapToRulers(x, y, flags);
    // Connecting answers to where the surfaces are, not to how far the pointer went.
    if (pressedTool == kToolConnect)
        trackFlags_ |= kTrackFlagMoved;
    // Without a tracker, the editor tools open their editor on what the click hit, unless it
    // may not be edited that way.
    if (!RunTracker(TrackerOf(pressedTool), TrackStep::kRelease, x, y, flags)
        && (pressedTool == kToolEditSurface || pressedTool == kToolLighting
            || pressedTool == kToolSlice)
        && HitTest(mousePoint.x, mousePoint.y, flags) != 0 && CheckEditListSize() == 0)
        OpenObjectEditor();
    // The irregular outline goes on after the button comes up.
    if (pressedTool == kToolIrregular && trackState_ == TrackState::kDragging)
        return;
    // The state becomes idle only after the release step has run, and from then on DoCommand
    // accepts commands again.
    trackState_ = TrackState::kIdle;
    // A following zoom keeps the released point where it is.
    focusPoint = ScreenToWorld(x, y, 1);
    // World point and pixel are stored as a pair that belongs together, so both must be set before
    // SetZoom is called below.
    focusPixel = ScrollPoint{x, y};
    const bool ctrl = PointerEvent(flags).ctrl();
    // More than 6 pixels on either axis makes a rectangle: from (100, 100), a release at (106,
    // 106) is still a click and one at (107, 106) is not. Only the zoom-in tool does this, and
    // Ctrl plays no part in it.
    if (pressedTool == kToolZoomIn && (std::abs(x - anchorPoint.x) > 6 || std::abs(y - anchorPoint.y) > 6)) {
        const RECT r{std::min(x, anchorPoint.x), std::min(y, anchorPoint.y), std::max(x, anchorPoint.x),
            std::max(y, anchorPoint.y)};
        ownerPane->SetZoom(ZoomToFitRect(r), 1);
    } else if (pressedTool == kToolZoomIn || pressedTool == kToolZoomOut) {
        // Ctrl reverses the tool: zooming in at 1.0 gives 2.0, and with Ctrl 0.5; the zoom-out
        // tool gives 0.5, and with Ctrl 2.0.
        const bool in = (pressedTool == kToolZoomIn) != ctrl;
        ownerPane->SetZoom(ownerPane->GetZoom() * (in ? 2.0 : 0.5), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

int ViewCanvas::KeyDown(int key, int modifiers)
{
    if (modifiers & kModifierMouse)
        return 0;
    switch (key) {
    case VK_BACK:
        // Deleting goes through DoCommand and so is refused while a track is under way. The other
        // keys here call their methods directly and do not pass that test.
        return DoCommand(kCommandDelete, modifiers) != 0 ? 1 : 0;
    case VK_TAB:
        SelectNext(key, modifiers);
        return 1;
    case VK_SPACE:
    case kKeyHardSpace:
        if (ownerPane == nullptr)
            return 0;
        ownerPane->SelectTool(modifiers, 2);
        return 1;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        NudgeSelection(key, modifiers);
        return 1;
    default:
        return 0;
    }
}

int ViewCanvas::DoCommand(int32_t code, int32_t flags)
{
    // A drag in progress owns the view until it ends.
    if (trackState_ != TrackState::kIdle || ownerPane == nullptr)
        return 0;
    // The pane has the first say, so a command it handles never reaches the cases below.
    if (ownerPane->DoViewCommand(code, flags))
        return 1;
    switch (code) {
    case kCommandZoomIn:
        ownerPane->Notify(nullptr, kEventTool, kZoomInStep, 0);
        return 1;
    case kCommandZoomOut:
        ownerPane->Notify(nullptr, kEventTool, kZoomOutStep, 0);
        return 1;
    case kCommandPrint: {
        // The view on one page of its frame's printer.
        PrintPort* port = GetWindow() != nullptr ? GetWindow()->GetPrintSettings() : nullptr;
        // Without print settings nothing is drawn, yet the command still counts as handled.
        if (port != nullptr)
            DrawIntoPort(port);
        return 1;
    }
    case kCommandFlatShading:
    case kCommandSmoothShading:
        SetShading(code == kCommandSmoothShading ? 1 : 0);
        return 1;
    case kCommandScrollToOrigin:
        // Both bars at 0: the world's origin at the top left corner.
        ScrollTo(0, 0, 2);
        return 1;
    case kCommandDecreaseGrid:
    case kCommandIncreaseGrid: {
        const int up = code == kCommandIncreaseGrid;
        // Both rulers step in the same direction, so their grids stay alike. The rulers and the
        // canvas are redrawn only after both have changed.
        for (Ruler* r : {ownerPane->GetHorizontalRuler(), ownerPane->GetVerticalRuler()})
            if (r != nullptr)
                r->StepDivision(up);
        ownerPane->Notify(nullptr, kEventRedraw, kCodeCanvas, 0);
        ownerPane->RedrawRulers();
        Refresh(kDrawWhole);
        return 1;
    }
    default:
        return DoSelectionCommand(code, flags);
    }
}

int ViewCanvas::DoSelectionCommand(int32_t code, int32_t flags)
{
    // ownerPane is used without a test from here on, because DoCommand has already turned away a
    // canvas without one. Other callers must make sure of it themselves.
    if (IsClipboardOrUndoCommand(code)) {
        const int answer = DoEditCommand(code, flags);
        // A negative answer means the edit failed: it beeps and the command is reported as not
        // handled, while zero and above count as done.
        if (answer < 0)
            MessageBeep(0);
        return answer >= 0 ? 1 : 0;
    }
    switch (code) {
    case kCommandColor:
        SetColor(ownerPane->GetColor());
        return 1;
    case kCommandChooseColor: {
        RGB16 chosen = ownerPane->GetColor();
        char title[64];
        std::snprintf(title, sizeof title, "%s", "Select Object Color");
        // The dialog starts from the pane's colour, and an answer of 0 leaves the selection's
        // colour alone.
        if (ChooseColorDialog(title, &chosen) != 0)
            SetColor(chosen);
        return 1;
    }
    case kCommandUnselectAll:
    case kCommandSelectAll:
        SelectAll(code == kCommandSelectAll ? 1 : 0);
        return 1;
    case kCommandNewObjectDefaults: {
        // The new objects' defaults; the dialog leaves the colour bar's colour as it was.
        const RGB16 kept = ownerPane->GetColor();
        if (ShowPreferencesPageHook != nullptr)
            ShowPreferencesPageHook(ownerPane->document, 4);
        ownerPane->colour = kept;
        if (ownerPane->colourBar != nullptr)
            ownerPane->colourBar->SetColor(kept);
        return 1;
    }
    case kCommandDeleteLayer:
    case kCommandNewLayer:
        ownerPane->Notify(
            nullptr, code == kCommandNewLayer ? kEventAdd : kEventRemove, kCodeLayers, 0);
        return 1;
    case kCommandEditLighting:
        // The lighting window on the whole model, not on an object.
        ownerPane->CreateObject(nullptr, -1, kLightingWindowKind);
        return 1;
    case kCommandGroup:
    case kCommandUngroup:
        Group(code == kCommandGroup ? 1 : 0);
        return 1;
    case kCommandHideSelected:
    case kCommandUnhideAll:
        // Flag 2 is hiding and flag 1, below, is locking; the same call with 0 takes the flag off
        // again.
        SetObjectFlag(2, flags, code == kCommandHideSelected ? 1 : 0);
        return 1;
    case kCommandLockSelected:
    case kCommandUnlockAll:
        SetObjectFlag(1, flags, code == kCommandLockSelected ? 1 : 0);
        return 1;
    case kCommandOpaque:
        // Opacity runs over 16 bits: 0xFFFF is fully opaque, 0x8000 about half and 0 fully
        // transparent.
        SetOpacity(0xFFFF);
        return 1;
    case kCommandTranslucent:
        SetOpacity(0x8000);
        return 1;
    case kCommandTransparent:
        SetOpacity(0);
        return 1;
    case kCommandSides: {
        // With Ctrl the view's number of sides is taken unasked.
        const int32_t present = ownerPane->GetPolygonSides();
        const int32_t n = (flags & kModifierControl)
            ? std::clamp<int32_t>(present, 3, 32)
            : AskCount("Sides", "Set Number of Sides", present, 3, 32);
        // With Ctrl a stored 40 becomes 32 and a stored 2 becomes 3. From the dialog, an answer of
        // 0 or less changes nothing.
        if (n > 0)
            SetSides(n, 1);
        return 1;
    }
    case kCommandUnskew:
        ResetTransform(kToolSkew);
        return 1;
    case kCommandUnscale:
        ResetTransform(kToolResize);
        return 1;
    case kCommandUnrotate:
        ResetTransform(kToolRotate);
        return 1;
    case kCommandReturn: {
        Window* window = GetWindow();
        if (ownerPane->document == nullptr || window == nullptr
            || !IsBorrowedWindow(ownerPane->document, window))
            return 0;
        // This canvas goes with the editor: nothing of it is touched after the return.
        ReturnBorrowedWindow(ownerPane->document, window);
        // DoCommand hands this answer straight on without touching a member, and has to stay that
        // way because the canvas may be gone.
        return 1;
    }
    default:
        return 0;
    }
}

RECT ViewCanvas::PictureRect()
{
    Preferences* preferences = ownerPane != nullptr ? ownerPane->ForwardQuery() : nullptr;
    const ExportPreferences* e = preferences != nullptr ? preferences->Export() : nullptr;
    // The pane's own size moved to a zero origin; it serves when there are no export settings and
    // as the starting size for a preset.
    const RECT pane{0, 0, visibleRect_.right - visibleRect_.left,
        visibleRect_.bottom - visibleRect_.top};
    if (e == nullptr)
        return pane;
    // The size preset, else the rectangle kept in the settings.
    if (e->value10 != 0) {
        int32_t size[2] = {pane.right, pane.bottom};
        OutputSizePreset(e->value10, size, &pane);
        return RECT{0, 0, size[0], size[1]};
    }
    // This rectangle need not start at zero; ExportPicture shifts it.
    return e->value11;
}

int ViewCanvas::ExportPicture(File* file, int32_t format)
{
    // JPEG, BMP, PNG, TIFF, EPS and Illustrator have writers; a PICT cannot be made here, which
    // is a failure to report, not a success.
    if (format != 14 && format != 24 && format != 29 && format != 25 && format != 8
        && format != 27)
        return -1;
    if (file == nullptr || PictureWriterHook == nullptr)
        return -1;
    RECT r = PictureRect();
    // Moves the picture to a zero origin and keeps its size: (10, 20, 110, 220) becomes (0, 0,
    // 100, 200).
    OffsetRect(&r, -r.left, -r.top);
    if (!UsablePictureSize(r))
        return -1;
    char path[kPathCapacity] = {};
    if (file->GetFullPath(path) != 0 || path[0] == 0)
        return -1;
    Preferences* preferences = ownerPane != nullptr ? ownerPane->ForwardQuery() : nullptr;
    const ExportPreferences* e = preferences != nullptr ? preferences->Export() : nullptr;
    // Without export settings the picture is asked for at depth 24 with compression 0; otherwise
    // both are worked out from the settings for the chosen format.
    const int asked = e != nullptr ? PanelPictureDepth(format, e->value12, e->value14) : 24;
    const int compress
        = e != nullptr ? PanelPictureCompress(format, e->value18, e->value16) : 0;
    return WritePanePicture(this, r, RGB16{0xFFFF, 0xFFFF, 0xFFFF}, format, asked, compress, path);
}
