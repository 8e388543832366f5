/*
 * Shows one design surface with its features in a pane and turns presses, keys and commands into
 * edits that can be undone. A pixel goes through the view's world and the side shown to the
 * surface's plain plane, and edits are stated there. Each edit fills a change group with records
 * and targets and ends in Perform, which applies it and tells the undo service and the owner pane.
 * The selection is shared by nearly all of this: the list goes together with a mark of 8 on the
 * features and their outlines. Hit tests rely on ProjectOutlines having run first for the present
 * zoom and scroll.
 */
#include "editors/SurfaceCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editors/SurfaceClipboard.h"
#include "editors/SurfaceMenu.h"
#include "editors/SurfacePane.h"
#include "editors/TextureAssign.h"
#include "editors/TumbleEditor.h"
#include "framework/ClipboardStream.h"
#include "framework/ColorPalette.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/EditingServices.h"
#include "model/FeatureChange.h"
#include "model/FeatureOutline.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

// Every edit record of the editor lies on both sides of the surface.
constexpr int16_t kSurfaceEditSide = 1;
// Pixels a press must travel before it counts as a drag.
constexpr int kSurfaceDragSlop = 2;
// Commands of the Edit and Surface menus the canvas answers.
// The tumble editor opened on the object once the press that asked for it is over.

// Every canvas alive, so that an object leaving the document takes its surface from them.
std::vector<SurfaceCanvas*>& LiveSurfaceCanvases()
{
    // Made on first use and kept for the whole run. The constructor adds a canvas and the
    // destructor takes it out, so the pointers in the list stay good.
    static std::vector<SurfaceCanvas*> canvases;
    return canvases;
}

// Answers false when either pointer is null. The selection and lastDuplicate_ can name features an
// edit has taken off the surface, so membership is asked before such a pointer is relied on.
bool SurfaceHasFeature(const DesignSurface* surface, const DesignFeature* feature)
{
    return surface != nullptr && feature != nullptr && surface->FindFeatureSide(feature) >= 0;
}

// The 2x2 map the object's scale and shear make of the plain plane (ToEditorPlane), inverted.
FixedPoint2 FromEditorPlane(const DesignSurface* surface, const FixedPoint2& e)
{
    if (surface == nullptr)
        return e;
    // The images of the two unit vectors are the columns of the map: ux gives a and c, uy gives b
    // and d. With x scaled by 2 the map is a = 2, d = 1, det = 2, and the editor point (4, 3) goes
    // back to (2, 3).
    const FixedPoint2 ux = surface->ToEditorPlane({0x10000, 0});
    const FixedPoint2 uy = surface->ToEditorPlane({0, 0x10000});
    const double a = ux.x / 65536.0, c = ux.y / 65536.0;
    const double b = uy.x / 65536.0, d = uy.y / 65536.0;
    const double det = a * d - b * c;
    // A map that flattens the plane to a line has no inverse. The point is given back unchanged
    // instead of being divided by almost nothing.
    if (std::fabs(det) < 1e-9)
        return e;
    const double x = e.x / 65536.0, y = e.y / 65536.0;
    const double px = (d * x - b * y) / det, py = (-c * x + a * y) / det;
    // Rounded to the nearest 1/65536: plain truncation would pull each converted point a little
    // towards zero.
    return {Fixed(std::lround(px * 65536.0)), Fixed(std::lround(py * 65536.0))};
}

RGB16 ToRGB16(const ModelColor& c) { return RGB16{c.red, c.green, c.blue}; }

} // namespace

SurfaceCanvas::SurfaceCanvas(SurfacePane* owner) : owner_(owner)
{
    LiveSurfaceCanvases().push_back(this);
    // The menu bar shows the canvas's menus while its window is active.
    menu_ = new SurfaceMenu(this);
    // The menu list holds a bare pointer to a menu this canvas owns, so the destructor must take
    // it off the list before deleting it.
    GetMenuList()->push_back(menu_);
}

SurfaceCanvas::~SurfaceCanvas()
{
    MenuList* menus = GetMenuList();
    menus->erase(std::remove(menus->begin(), menus->end(), menu_), menus->end());
    delete menu_;
    menu_ = nullptr;
    // Lets go of the surface while the members are still whole: marks are cleared and the surface
    // is detached from viewState before the canvas leaves the live list.
    SetSurface(nullptr);
    auto& live = LiveSurfaceCanvases();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

int SurfaceCanvas::Init(int flags)
{
    const int r = ViewCanvas::Init(flags);
    // Starts on side 2, the outside. ShowSide later changes between side 2 (orientation 8) and
    // side 0 (orientation 7); side 1 holds the features that lie on both.
    viewState->SetSurfaceSide(2);
    return r;
}

void SurfaceCanvas::SetSurface(DesignSurface* value)
{
    if (value == surface_)
        return;
    // Must run while surface_ is still the old one, because the membership test is made against
    // it. A feature no longer there is not written to.
    for (DesignFeature* f : selection_)
        if (SurfaceHasFeature(surface_, f))
            f->editMark = 0;
    selection_.clear();
    pressed_ = 0;
    hasClick_ = false;
    lastDuplicate_ = nullptr;
    // The old surface is detached before the new one is attached, as the same viewState serves
    // them one after the other.
    if (surface_ != nullptr) {
        surface_->DetachEditor();
        surface_->CloseInEditor();
    }
    surface_ = value;
    object_ = value != nullptr ? dynamic_cast<DesignObject*>(value->GetOwner()) : nullptr;
    surfaceSelected_ = 0;
    if (surface_ == nullptr)
        return;
    surface_->AttachEditor(viewState);
    // The fit stays pending until the pane has a size. Before the pane is attached nothing is
    // fitted here, and LayoutChanged does it later.
    needsFit_ = true;
    if (IsAttached()) {
        FitView();
        Refresh(kDrawWhole);
    }
}

void SurfaceCanvas::LayoutChanged()
{
    // FitView clears needsFit_ itself, and only after it has found a pane with some width and
    // height, so a layout of an empty pane leaves the fit waiting for the next one.
    if (needsFit_)
        FitView();
}

void SurfaceCanvas::ScaleChanged()
{
    // A zoom set from inside FitView is left alone here: FitView sets up the view and places the
    // features itself, once, when the origin is final as well.
    if (surface_ != nullptr && viewState != nullptr && !fitting_) {
        SetupView();
        surface_->PlaceFeatures(1);
    }
}

void SurfaceCanvas::FitView()
{
    if (surface_ == nullptr || owner_ == nullptr || fitting_)
        return;
    const ScrollPoint extent = VisibleExtent();
    const RECT& r = VisibleRect();
    const int w = int(r.right - r.left), h = int(r.bottom - r.top);
    if (w <= 0 || h <= 0)
        return;
    needsFit_ = false;
    fitting_ = true;
    const IntRect b = surface_->GetEditorBounds(); // whole units, top the larger y
    // An extent of at least one unit keeps the divisions below defined for a surface with no width
    // or height.
    const int64_t bw = std::max<int64_t>(1, int64_t(b.right) - b.left);
    const int64_t bh = std::max<int64_t>(1, int64_t(b.top) - b.bottom);
    const int margin = 24;
    // Pixels per unit with a 24 pixel margin on both sides, never counting fewer than 8 usable
    // pixels. A pane 400 wide and a surface 100 wide give (400 - 48) / 100 = 3.52.
    const double zx = double(std::max(8, w - 2 * margin)) / double(bw);
    const double zy = double(std::max(8, h - 2 * margin)) / double(bh);
    // A power of two, as the zoom tools step: the rulers' units give exactly that scale.
    double fit = 1.0 / 64;
    // Doubles from 1/64 while the next step still fits: 3.52 stops at 2, since 4 would be too
    // large. The result stays between 1/64 and 64, so a huge surface may still reach past the pane
    // at the lowest zoom.
    while (fit * 2 <= std::min(zx, zy) && fit < 64.0)
        fit *= 2;
    owner_->SetZoom(fit, 0);
    // The middle of the surface at the middle of the pane.
    const Fixed cx = Fixed((int64_t(b.left) + b.right) << 15);
    // The sum shifted by 15 is half the sum in 16.16 and keeps the half unit: edges 1 and 4 give 5
    // << 15, which is 2.5.
    const Fixed cy = Fixed((int64_t(b.top) + b.bottom) << 15);
    const FixedPoint2 now = ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    // The centre's x is mapped for the side shown before it is compared with the world point now
    // at the middle of the pane; y is the same on both sides.
    ShiftOrigin(viewState->MapSurfaceCoordinate(cx), cy, now.x, now.y);
    // The rulers may answer with a slightly different origin. The canvas takes theirs, so that
    // drawing and rulers agree, and only then sets the scroll limits from it.
    const FixedPoint2 aligned = owner_->SyncRulers(worldOrigin.x, worldOrigin.y);
    SetWorldOrigin(aligned.x, aligned.y);
    SetScrollLimits(worldOrigin.x, worldOrigin.y);
    if (IsAttached())
        AdjustToWindow();
    fitting_ = false;
    SetupView();
    surface_->PlaceFeatures(1);
}

void SurfaceCanvas::SetupView()
{
    const RECT& r = VisibleRect();
    const int32_t ox = originOffset.x, oy = originOffset.y;
    // The visible world in whole units around the pane, a unit more on each side.
    const auto world = [&](int32_t v) { return int32_t(FixDiv(v << 16, zoom) >> 16); };
    // Pane y grows downwards and world y upwards, hence the minus signs. At zoom 2 with a scroll
    // offset of 100, pane x from 0 to 200 becomes 50 to 150, widened to 49 to 151.
    IntRect visible = {world(ox + r.left) - 1, -world(oy + r.top) + 1, world(ox + r.right) + 1,
        -world(oy + r.bottom) - 1};
    // The inside is seen mirrored, so x changes sign and the two ends change places to keep left
    // below right: 49 to 151 becomes -151 to -49.
    if (viewState->GetOrientation() == 7)
        visible = {-visible.right, visible.top, -visible.left, visible.bottom};
    viewState->Setup({r.left, r.top, r.right, r.bottom}, visible, ox, oy, zoom,
        GetPaneDepth() >= 4 ? 8 : 2);
    // Every outline in view units, whatever the side: the culling rectangle covers the pane.
    viewState->rect = {ox + r.left - 8, oy + r.top - 8, ox + r.right + 8, oy + r.bottom + 8};
}

FixedPoint2 SurfaceCanvas::ViewToPlane(const FixedPoint2& v) const
{
    // Undoes the drawing's steps in reverse order: the side shown first, then the object's scale
    // and shear. The input is a point of the view's world, not a pixel.
    return FromEditorPlane(surface_, viewState->MapSurfacePoint(v.x, v.y));
}

FixedPoint2 SurfaceCanvas::PaneToPlane(int x, int y) const
{
    // As the rulers read the pixel: the drawing tools' corners come from them.
    return ViewToPlane(ScreenToWorld(x, y, 1));
}

POINT SurfaceCanvas::PlaneToPane(const FixedPoint2& p) const
{
    // The way back from PaneToPlane. MapSurfacePoint serves in both directions, because turning x
    // over twice gives the same x again.
    const FixedPoint2 e = surface_ != nullptr ? surface_->ToEditorPlane(p) : p;
    const FixedPoint2 m = viewState->MapSurfacePoint(e.x, e.y);
    // Zoom comes before scroll, since originOffset is in pixels. The y is negated because the pane
    // counts downwards.
    return POINT{FixMulToInt(m.x, zoom) - originOffset.x, -FixMulToInt(m.y, zoom) - originOffset.y};
}

FixedPoint2 SurfaceCanvas::GridSteps() const
{
    // Both steps start at zero and a step of zero or less is replaced by the fallback, so callers
    // such as PasteMove can divide by the result.
    Fixed h = 0, v = 0;
    if (owner_ != nullptr)
        owner_->GetGridSteps(&h, &v);
    const Fixed fallback = Fixed(kSurfaceFallbackGridStep) << 16;
    return FixedPoint2{h > 0 ? h : fallback, v > 0 ? v : fallback};
}

void SurfaceCanvas::ProjectOutlines()
{
    if (surface_ == nullptr)
        return;
    // Hits are judged where the outlines stand at the present zoom and scroll.
    SetupView();
    if (surface_->editorOutline != nullptr && surface_->editorOutline->dirty)
        surface_->editorOutline->Project();
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < surface_->CountFeatures(side); i++) {
            // Covers sides 0, 1 and 2. A feature that is not a DesignFeature, or has no outline
            // yet, is passed over, and outlines that are not dirty keep the projection they have.
            auto* f = dynamic_cast<DesignFeature*>(surface_->GetFeature(side, i));
            if (f != nullptr && f->editorOutline != nullptr && f->editorOutline->dirty)
                f->editorOutline->Project();
        }
}

void SurfaceCanvas::DrawContents(int kind)
{
    if (surface_ != nullptr) {
        SetupView();
        // The surface goes first, so that handles, drag feedback and the label strip lie on top of
        // it.
        surface_->DrawEditor();
        PortSetForeColor(RGB16{0, 0, 0});
        PortSetPattern(1);
        // Handles are for the pointer: a printed page or a picture shows the surface alone.
        const bool screen = kind != kDrawPrint && kind != kDrawPicture;
        if (screen) {
            for (DesignFeature* f : selection_)
                if (f->editorOutline != nullptr)
                    f->editorOutline->DrawHandles();
            if (surfaceSelected_ && surface_->editorOutline != nullptr)
                surface_->editorOutline->DrawHandles();
        }
        DrawFeedback();
        // The strip follows the pointer on the screen; a printed or exported picture has none.
        if (screen)
            DrawLabelStrip();
    }
    // The drawing above leaves its own pattern, colour and pen mode behind; the pen is put back
    // before the base class draws.
    PortPenNormal();
    ViewCanvas::DrawContents(kind);
}

void SurfaceCanvas::DrawFeedback()
{
    // A press that has not travelled the slop distance yet is still a click and shows nothing.
    if (!pressed_ || !moved_)
        return;
    PortSetPattern(1);
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetPenMode(1);
    const int x0 = std::min(startX_, curX_), x1 = std::max(startX_, curX_);
    const int y0 = std::min(startY_, curY_), y1 = std::max(startY_, curY_);
    // A press that took hold of no feature drags out a rectangle. The hide and lock tools share
    // this band with the select tool.
    const bool band = heldMark_ == 0 && held_ == nullptr
        && (dragTool_ == kSurfaceToolSelect || dragTool_ == kSurfaceToolHide
            || dragTool_ == kSurfaceToolLock);
    if (band) {
        // The right and bottom of a RECT lie outside it, so one is added to include the pixel
        // under the pointer.
        RECT frame{x0, y0, x1 + 1, y1 + 1};
        PortFrameRect(&frame);
    } else if (dragTool_ == kSurfaceToolSelect) {
        // The outlines as the drop would leave them, in view units.
        const int a = startX_ + originOffset.x, b = startY_ + originOffset.y;
        const int c = curX_ + originOffset.x, d = curY_ + originOffset.y;
        if (heldMark_ == 8) {
            for (DesignFeature* f : selection_)
                if (f->editorOutline != nullptr) {
                    // The whole selection is drawn as moved, so each outline is given mark 8 for
                    // the call and its own mark back afterwards; drawing must not change what a
                    // later release acts on.
                    const int16_t mark = f->editorOutline->GetMark();
                    f->editorOutline->SetMark(8);
                    f->editorOutline->DrawReshapeFeedback(a, b, c, d, 0);
                    f->editorOutline->SetMark(mark);
                }
        } else if (held_ != nullptr && held_->editorOutline != nullptr) {
            // A corner or edge drag changes the held feature alone, so the rest of the selection
            // gets no feedback.
            held_->editorOutline->DrawReshapeFeedback(a, b, c, d, 0);
        }
    } else {
        DrawFeatureToolFeedback();
    }
    PortSetPenMode(7);
}

namespace {

// The tools the view's own tracks run: drawing new features and zooming.
bool ViewTracked(int tool)
{
    // For these tools MouseDown, TrackControls and MouseUp hand over to the base class. The path
    // it gathers for a drawing tool is what CreateObject reads.
    return tool == kSurfaceToolRegular || tool == kSurfaceToolRectangle
        || tool == kSurfaceToolIrregular || tool == kSurfaceToolZoomIn
        || tool == kSurfaceToolZoomOut;
}

} // namespace

// The order of the tests decides who gets the press: a track under way, the properties, the pick
// and tumble tools, the other feature tools, and last the select tool. The pressed_ state begins
// only after the first four have passed, so MouseUp ignores presses they took.
void SurfaceCanvas::MouseDown(int x, int y, int flags)
{
    if (surface_ == nullptr || owner_ == nullptr)
        return;
    // An irregular outline under way takes every press until it closes.
    if (GetTrackState() != TrackState::kIdle
        || (ViewTracked(owner_->GetTool()) && PointerEvent(flags).button() != kMouseRightDown)) {
        // Kept for Paste, which puts the copies at the last click while that point is still inside
        // the pane.
        lastClick_ = POINT{x, y};
        hasClick_ = true;
        ViewCanvas::MouseDown(x, y, flags);
        return;
    }
    if (OpensSurfaceProperties(x, y, flags))
        return;
    if (PointerEvent(flags).button() == kMouseRightDown)
        return;
    if (owner_->GetTool() == kSurfaceToolPick) {
        PickColor(x, y, flags);
        return;
    }
    if (owner_->GetTool() == kSurfaceToolTumble || owner_->GetTool() == kSurfaceToolTumbleToo) {
        // A click on the surface, or on one of its features, opens the object.
        ProjectOutlines();
        // Hit tests work in view units, the pane pixel plus the scroll offset. Each test takes its
        // point by address, so each is given a copy of its own.
        IntPoint p = {x + originOffset.x, y + originOffset.y};
        IntPoint q = p;
        if (surface_->FindFeatureAt(&p, 0, 0, 4) != nullptr
            || surface_->HitTestOutline(&q, 0, 0) != nullptr)
            PostFrameCommand(kCommandOpenObjectEditor);
        return;
    }
    pressed_ = 1;
    moved_ = 0;
    lastClick_ = POINT{x, y};
    hasClick_ = true;
    startX_ = curX_ = x;
    startY_ = curY_ = y;
    heldMark_ = 0;
    held_ = nullptr;
    heldIndex_ = -1;
    // The tool is fixed for the length of the drag: choosing another one before the release does
    // not change what the release does.
    dragTool_ = owner_->GetTool();
    if (dragTool_ != kSurfaceToolSelect) {
        PressFeatureTool(x, y, flags);
        return;
    }
    ProjectOutlines();
    // The selected features first, with their handles.
    for (DesignFeature* f : selection_) {
        IntPoint p = {x + originOffset.x, y + originOffset.y};
        // Selected features are tried before the rest, so their handles can be grabbed even where
        // another feature lies over them. The hit leaves its kind and index in the outline, which
        // are read at once: 8 is the whole feature, 1 a corner, 2 an edge.
        if (f->HitTest(&p, flags, 1, 4) != nullptr && f->editorOutline != nullptr) {
            held_ = f;
            heldMark_ = f->editorOutline->GetMark();
            heldIndex_ = f->editorOutline->GetHitIndex();
            break;
        }
    }
    if (held_ != nullptr && PointerEvent(flags).shift()) {
        // Shift on a selected feature takes it out.
        SelectItem(held_, kModifierShift);
        // With pressed_ cleared, the release that follows does nothing and no drag can start from
        // a feature just taken out.
        pressed_ = 0;
        held_ = nullptr;
        return;
    }
    if (held_ == nullptr) {
        IntPoint p = {x + originOffset.x, y + originOffset.y};
        DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4);
        if (hit != nullptr) {
            SelectItem(hit, flags & kModifierShift);
            // With Shift, SelectItem may just have taken the feature out of the selection. Only
            // one that is still selected can be dragged; otherwise the press ends here.
            if (std::find(selection_.begin(), selection_.end(), hit) != selection_.end()) {
                held_ = hit;
                heldMark_ = 8;
            } else {
                pressed_ = 0;
            }
        } else {
            if (!PointerEvent(flags).shift())
                SelectItem(nullptr, 0);
            IntPoint q = {x + originOffset.x, y + originOffset.y};
            // The surface itself counts as selected only when no feature is and the press fell on
            // its outline. A Shift press beside the features keeps them, and so leaves the surface
            // unselected.
            surfaceSelected_ = selection_.empty() && surface_->HitTestOutline(&q, 0, 0) != nullptr;
        }
    }
    // Only features on both sides and the whole selection marked again.
    for (DesignFeature* f : selection_)
        if (f->editorOutline != nullptr && f != held_)
            f->editorOutline->SetMark(8);
    Refresh(kDrawWhole);
}

void SurfaceCanvas::TrackControls(int x, int y, int flags, int inside)
{
    if (!pressed_) {
        // The rulers' position lines and the info bar follow the pointer; a creation track
        // draws its outline.
        ViewCanvas::TrackControls(x, y, flags, inside);
        return;
    }
    // A held button repeats the hover while the pointer rests: only a move changes the feedback.
    if (!PointerEvent(flags).held() || (x == curX_ && y == curY_))
        return;
    curX_ = x;
    curY_ = y;
    // Starting at x = 10, a move to 11 is still a click and a move to 12 is a drag. Once set,
    // moved_ stays set, so coming back to the start does not turn the drag into a click again.
    if (std::abs(x - startX_) >= kSurfaceDragSlop || std::abs(y - startY_) >= kSurfaceDragSlop)
        moved_ = 1;
    // Drawn once the moves queued so far are taken, not once per move.
    Invalidate();
}

void SurfaceCanvas::MouseUp(int x, int y, int flags)
{
    if (GetTrackState() != TrackState::kIdle) {
        ViewCanvas::MouseUp(x, y, flags);
        return;
    }
    if (OpensSurfacePropertiesOnRelease())
        return;
    if (!pressed_)
        return;
    curX_ = x;
    curY_ = y;
    // Tested again because the button may come up at a point TrackControls never saw.
    if (std::abs(x - startX_) >= kSurfaceDragSlop || std::abs(y - startY_) >= kSurfaceDragSlop)
        moved_ = 1;
    // The press is over before the edit runs, so a redraw during the edit shows no drag feedback.
    // held_, heldMark_ and heldIndex_ stay until later, as MoveSelection still needs them.
    const int wasMoved = moved_;
    pressed_ = 0;
    moved_ = 0;
    if (wasMoved) {
        switch (dragTool_) {
        case kSurfaceToolSelect:
            if (heldMark_ == 0)
                SelectInBand(startX_, startY_, x, y, flags);
            else
                MoveSelection(startX_, startY_, x, y, flags);
            break;
        default:
            break;
        }
    }
    ReleaseFeatureTool(x, y, flags, wasMoved);
    // A hit on a corner or edge leaves that kind of mark in the outline. All selected outlines go
    // back to 8, the whole feature, ready for the next press.
    for (DesignFeature* f : selection_)
        if (f->editorOutline != nullptr)
            f->editorOutline->SetMark(8);
    held_ = nullptr;
    heldMark_ = 0;
    Refresh(kDrawWhole);
}

void SurfaceCanvas::SelectItem(DesignFeature* feature, int flags)
{
    // Choosing anything anew ends a run of Duplicates: the next one starts again with a grid step.
    lastDuplicate_ = nullptr;
    if (feature != nullptr && (flags & kModifierShift)) {
        auto at = std::find(selection_.begin(), selection_.end(), feature);
        if (at != selection_.end()) {
            selection_.erase(at);
            feature->editMark = 0;
            if (feature->editorOutline != nullptr)
                feature->editorOutline->SetMark(0);
        } else {
            // Put at the front, so the feature added last is the one Duplicate measures its move
            // from.
            selection_.insert(selection_.begin(), feature);
            feature->editMark = 8;
            if (feature->editorOutline != nullptr)
                feature->editorOutline->SetMark(8);
        }
    } else {
        for (DesignFeature* f : selection_) {
            f->editMark = 0;
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(0);
        }
        selection_.clear();
        if (feature != nullptr) {
            selection_.push_back(feature);
            feature->editMark = 8;
            if (feature->editorOutline != nullptr)
                feature->editorOutline->SetMark(8);
        }
    }
    if (!selection_.empty())
        surfaceSelected_ = 0;
    if (IsAttached())
        Refresh(kDrawWhole);
}

void SurfaceCanvas::SelectAll(int on)
{
    // Clears the features and their marks but not surfaceSelected_, which is why the branch below
    // clears that as well.
    SelectItem(nullptr, 0);
    if (!on || surface_ == nullptr) {
        surfaceSelected_ = 0;
        return;
    }
    DynArray* list = DynArray::Create(0, int32_t(sizeof(DesignFeature*)), 4);
    if (list == nullptr)
        return;
    // Every feature of both sides and of the side shown: the whole plane is the rectangle.
    surface_->SelectInRect(list, IntRect{-32000, 32000, 32000, -32000}, 4);
    for (int32_t i = 0; i < list->GetCount(); i++) {
        DesignFeature* f = nullptr;
        list->GetItem(i, &f);
        if (f != nullptr) {
            f->editMark = 8;
            selection_.push_back(f);
        }
    }
    list->Destroy();
    // On a surface with no feature to select, Select All selects the surface itself.
    surfaceSelected_ = selection_.empty() ? 1 : 0;
    Refresh(kDrawWhole);
}

void SurfaceCanvas::SelectInBand(int x0, int y0, int x1, int y1, int flags)
{
    if (surface_ == nullptr)
        return;
    if (!PointerEvent(flags).shift())
        SelectItem(nullptr, 0);
    bool whole = false;
    // With Shift the band adds to the selection. Features already in it are skipped, since a
    // feature listed twice would become a target of the same edit twice.
    for (DesignFeature* f : FeaturesInBand(x0, y0, x1, y1, 4, &whole))
        if (std::find(selection_.begin(), selection_.end(), f) == selection_.end()) {
            f->editMark = 8;
            selection_.push_back(f);
        }
    surfaceSelected_ = selection_.empty() && whole ? 1 : 0;
}

std::vector<DesignFeature*> SurfaceCanvas::FeaturesInBand(
    int x0, int y0, int x1, int y1, int mode, bool* whole) const
{
    std::vector<DesignFeature*> enclosed;
    const FixedPoint2 a = PaneToPlane(x0, y0), b = PaneToPlane(x1, y1);
    // ContainedIn compares with the editor plane's whole units.
    const FixedPoint2 ea = surface_->ToEditorPlane(a), eb = surface_->ToEditorPlane(b);
    // Rounded outwards to whole units, in the order left, top, right, bottom with the top the
    // larger y. Corners (1.25, 2.5) and (3.5, 6.25) give left 1, top 7, right 4 and bottom 2.
    const IntRect band = {std::min(ea.x, eb.x) >> 16, (std::max(ea.y, eb.y) >> 16) + 1,
        (std::max(ea.x, eb.x) >> 16) + 1, std::min(ea.y, eb.y) >> 16};
    DynArray* list = DynArray::Create(0, int32_t(sizeof(DesignFeature*)), 4);
    if (list == nullptr)
        return enclosed;
    // The answer tells SelectInBand whether to select the surface itself when no feature was
    // enclosed. If the list cannot be made, *whole is not written, so the caller must set it
    // beforehand.
    const bool all = surface_->SelectInRect(list, band, mode);
    if (whole != nullptr)
        *whole = all;
    for (int32_t i = 0; i < list->GetCount(); i++) {
        DesignFeature* f = nullptr;
        list->GetItem(i, &f);
        if (f != nullptr && std::find(enclosed.begin(), enclosed.end(), f) == enclosed.end())
            enclosed.push_back(f);
    }
    list->Destroy();
    return enclosed;
}

// The common end of every new edit. The group must already have its records and targets; features
// it adds are on the surface only after Apply, so callers select them after this returns.
void SurfaceCanvas::Perform(ChangeGroup* group, const char* name)
{
    group->SetName(name);
    group->Apply();
    if (surface_ != nullptr)
        surface_->PlaceFeatures(1);
    Editing().UndoChanged(group);
    if (owner_ != nullptr)
        owner_->EditDone();
}

void SurfaceCanvas::CreateObject(int, int, int)
{
    if (surface_ == nullptr || owner_ == nullptr || GetWorldPath().size() < 3)
        return;
    // The corners in the plain plane, clockwise with y up, as openings are cut.
    std::vector<FixedPoint2> corners;
    // Converted before the winding is judged: on the inside the mirror turns a clockwise drag into
    // a counterclockwise one.
    for (const FixedPoint2& v : GetWorldPath())
        corners.push_back(ViewToPlane(v));
    const int16_t shape = GetTool() == kSurfaceToolRectangle ? kShapeRectangle
        : GetTool() == kSurfaceToolRegular                   ? kShapeRegular
                                                             : kShapeFree;
    // The shoelace sum gives twice the signed area, positive when the corners run counterclockwise
    // with y up. For (0,0), (2,0), (2,1), (0,1) it is 4, so that outline is reversed below.
    double area = 0;
    for (size_t i = 0; i < corners.size(); i++) {
        const FixedPoint2& a = corners[i];
        const FixedPoint2& b = corners[(i + 1) % corners.size()];
        area += (a.x / 65536.0) * (b.y / 65536.0) - (b.x / 65536.0) * (a.y / 65536.0);
    }
    // Nothing to cut or paint: an outline without area.
    if (std::fabs(area) < 1e-6)
        return;
    if (area > 0)
        std::reverse(corners.begin(), corners.end());
    // A rectangle starts at its low corner, its first and third edges upright: the corner and
    // edge drags of rectangles count on that order, whichever corner the drag began at.
    if (shape == kShapeRectangle)
        std::rotate(corners.begin(),
            std::min_element(corners.begin(), corners.end(),
                [](const FixedPoint2& a, const FixedPoint2& b) {
                    // The low corner has the smallest x + y, added in 64 bits because two large
                    // Fixed values can overflow 32. A clockwise 2 by 1 rectangle then reads (0,0),
                    // (0,1), (2,1), (2,0), with its first edge upright.
                    return int64_t(a.x) + a.y < int64_t(b.x) + b.y;
                }),
            corners.end());
    Fixed lo[2] = {corners[0].x, corners[0].y}, hi[2] = {corners[0].x, corners[0].y};
    for (const FixedPoint2& p : corners) {
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
    }
    // Half the difference is added to the low end, as lo + hi could overflow. The profile is
    // stored around this centre and the move record carries it into place: with x from 2 to 6 the
    // corners become -2 and 2 and the move is 4.
    const FixedPoint2 centre = {lo[0] + (hi[0] - lo[0]) / 2, lo[1] + (hi[1] - lo[1]) / 2};
    DynArray* profile = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 8);
    if (profile == nullptr)
        return;
    for (const FixedPoint2& p : corners) {
        const FixedPoint2 q = {p.x - centre.x, p.y - centre.y};
        profile->Append(&q);
    }
    SelectItem(nullptr, 0);
    surfaceSelected_ = 0;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* feature = group != nullptr ? dynamic_cast<DesignFeature*>(surface_->NewFeature()) : nullptr;
    if (feature == nullptr) {
        profile->Destroy();
        return;
    }
    feature->Init();
    feature->MakePolygon(profile, 0, 0);
    profile->Destroy();
    feature->SetShape(uint16_t(shape));
    auto* add = MakeChange<FeatureChange>(group, change::kAdd);
    auto* move = MakeChange<FeaturePairChange>(group, change::kMoveBy);
    auto* turn = MakeChange<FeatureQuadChange>(group, change::kSetRotation);
    auto* colour = MakeChange<FeatureWordChange>(group, change::kColor);
    auto* texture = MakeChange<FeatureFlagChange>(group, change::kTexture);
    auto* opacity = MakeChange<FeatureChange>(group, change::kOpacity);
    if (add == nullptr || move == nullptr || turn == nullptr || colour == nullptr
        || texture == nullptr || opacity == nullptr) {
        // No target has been added yet, so the feature still belongs to this method and is
        // destroyed here. A new empty group then takes the place of the half filled one, so that
        // Undo cannot run it.
        feature->Destroy();
        Undo_NewGroup(kChangeNone);
        return;
    }
    add->SetOffset(kSurfaceEditSide);
    move->SetValues(0, 0, centre.x, centre.y);
    turn->SetValues(0, 0, 0, 0);
    turn->SetExtra(0, 0);
    colour->SetValues(owner_->GetFeatureColor(), kSurfaceEditSide);
    texture->SetValues(owner_->GetPickedTexture(), uint16_t(kSurfaceEditSide));
    opacity->SetOffset(owner_->GetOpacity());
    // From here the group owns the feature: its add record gives it back when undone.
    if (group->AddFeatureTarget(surface_, feature) == nullptr) {
        feature->Destroy();
        Undo_NewGroup(kChangeNone);
        return;
    }
    // An opacity up to 0x0FFF makes an opening and anything higher a decal, the same limit
    // SetOpacity uses for its names.
    Perform(group, owner_->GetOpacity() <= 0x0FFF ? "New Opening" : "New Decal");
    if (SurfaceHasFeature(surface_, feature))
        SelectItem(feature, 0);
}

void SurfaceCanvas::MoveSelection(int x0, int y0, int x1, int y1, int flags)
{
    if (surface_ == nullptr || selection_.empty())
        return;
    const FixedPoint2 a = PaneToPlane(x0, y0), b = PaneToPlane(x1, y1);
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr)
        return;
    std::vector<DesignFeature*> targets;
    const char* name = "Move";
    // A press on the body moves the whole selection; a press on a corner (1) or an edge (2)
    // reshapes the held feature alone. Both records take the start and end points of the drag in
    // the plain plane.
    if (heldMark_ == 8) {
        auto* move = MakeChange<FeaturePairChange>(group, change::kMoveBy);
        if (move == nullptr)
            return;
        move->SetValues(a.x, a.y, b.x, b.y);
        targets = selection_;
    } else if ((heldMark_ == 1 || heldMark_ == 2) && held_ != nullptr) {
        // Ctrl frees a rectangle or regular polygon to take any shape first.
        if (PointerEvent(flags).ctrl()) {
            auto* free = MakeChange<FeatureShapeChange>(group, change::kShapeKind);
            if (free != nullptr)
                free->SetShape(kShapeFree);
        }
        auto* reshape = MakeChange<FeaturePairChange>(
            group, heldMark_ == 1 ? change::kMovePoint : change::kMoveEdge);
        if (reshape == nullptr)
            return;
        reshape->SetValues(a.x, a.y, b.x, b.y);
        // The corner or edge is the one found at the press.
        reshape->SetSubIndex(heldIndex_);
        targets = {held_};
        name = "Reshape";
    } else {
        return;
    }
    for (DesignFeature* f : targets)
        group->AddFeatureTarget(surface_, f);
    Perform(group, name);
}

void SurfaceCanvas::Nudge(const FixedPoint2& a, const FixedPoint2& b)
{
    if (surface_ == nullptr || selection_.empty())
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* move = group != nullptr ? MakeChange<FeaturePairChange>(group, change::kMoveBy) : nullptr;
    if (move == nullptr)
        return;
    move->SetValues(a.x, a.y, b.x, b.y);
    for (DesignFeature* f : selection_)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Move");
    Refresh(kDrawWhole);
}

int SurfaceCanvas::KeyDown(int key, int modifiers)
{
    // The codes of the four arrow keys follow one another as left, up, right, down, so this range
    // takes exactly those four.
    if (key < VK_LEFT || key > VK_DOWN)
        return ViewCanvas::KeyDown(key, modifiers);
    if (modifiers & kModifierControl) {
        // Ctrl moves by the rulers' grid step, up being up on the surface.
        const FixedPoint2 g = GridSteps();
        const FixedPoint2 step = key == VK_LEFT ? FixedPoint2{-g.x, 0}
            : key == VK_RIGHT                   ? FixedPoint2{g.x, 0}
            : key == VK_UP                      ? FixedPoint2{0, g.y}
                                                : FixedPoint2{0, -g.y};
        // Both ends go through the side shown, so the right arrow moves right on the screen on the
        // inside too, where a step of (1, 0) becomes (-1, 0) on the plane.
        Nudge(ViewToPlane(FixedPoint2{0, 0}), ViewToPlane(step));
        return 1;
    }
    const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
    const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
    // One pixel of the pane, so the distance on the surface gets smaller as the zoom grows. Up is
    // -1 here because pane y grows downwards.
    Nudge(PaneToPlane(0, 0), PaneToPlane(dx, dy));
    return 1;
}

void SurfaceCanvas::KeepLiveSelection()
{
    // Hidden and locked features are out of reach, and so out of the selection.
    const auto reachable = [](const DesignFeature* f) { return f->editFlags == 0; };
    std::vector<DesignFeature*> kept;
    // The first pass keeps the order of the selection. A feature no longer on the surface is
    // dropped without touching it.
    for (DesignFeature* f : selection_)
        if (SurfaceHasFeature(surface_, f)) {
            if (reachable(f))
                kept.push_back(f);
            else if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(0);
        }
    // Features an undo put back come back selected.
    for (int side = 0; surface_ != nullptr && side < 3; side++)
        for (int32_t i = 0; i < surface_->CountFeatures(side); i++) {
            // ClearSelection empties the list but leaves editMark at 8 on the deleted features.
            // That mark is how this pass knows them when an undo brings them back; hidden ones are
            // found the same way once they can be reached again.
            auto* f = dynamic_cast<DesignFeature*>(surface_->GetFeature(side, i));
            if (f != nullptr && f->editMark == 8 && reachable(f)
                && std::find(kept.begin(), kept.end(), f) == kept.end())
                kept.push_back(f);
        }
    selection_ = kept;
    for (DesignFeature* f : selection_)
        if (f->editorOutline != nullptr)
            f->editorOutline->SetMark(8);
    if (!selection_.empty())
        surfaceSelected_ = 0;
}

int SurfaceCanvas::UndoSurfaceEdit()
{
    ChangeGroup* group = Undo_CurrentGroup();
    // Acts only on a group made by a surface editor. The 0 tells the caller that nothing was
    // undone here.
    if (group == nullptr || group->GetKind() != kChangeSurfaceEditor || surface_ == nullptr)
        return 0;
    pressed_ = 0;
    lastDuplicate_ = nullptr;
    // The group is turned round before it is applied and stays turned, so the same command given
    // again does the edit once more.
    group->Invert();
    group->Apply();
    surface_->PlaceFeatures(1);
    // Must come before the redraw: the undo may have taken selected features off the surface, and
    // DrawContents goes through the list.
    KeepLiveSelection();
    Editing().UndoChanged(group);
    if (owner_ != nullptr)
        owner_->EditDone();
    Refresh(kDrawWhole);
    return 1;
}

DesignDocument* SurfaceCanvas::EditDocument() const
{
    return owner_ != nullptr ? dynamic_cast<DesignDocument*>(owner_->GetDocument()) : nullptr;
}

int SurfaceCanvas::CopySelection()
{
    // Zero means the features are on the clipboard; Cut and Duplicate go on only then.
    return CopyFeaturesToClipboard(GetClipboardStream(), EditDocument(), selection_);
}

void SurfaceCanvas::ClearSelection(const char* name)
{
    if (surface_ == nullptr || selection_.empty())
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr || MakeChangeRecord(group, change::kDelete) == nullptr)
        return;
    // The targets come from a copy, because the selection is emptied before the edit runs and
    // nothing called from Perform then finds features that are leaving.
    const std::vector<DesignFeature*> gone = selection_;
    selection_.clear();
    lastDuplicate_ = nullptr;
    for (DesignFeature* f : gone)
        group->AddFeatureTarget(surface_, f);
    Perform(group, name);
    Refresh(kDrawWhole);
}

int SurfaceCanvas::ReadPasted(std::vector<DesignFeature*>* pasted)
{
    DesignDocument* document = EditDocument();
    if (surface_ == nullptr || document == nullptr)
        return 1;
    const int r = ReadFeaturesFromClipboard(GetClipboardStream(), document, surface_, pasted);
    if (r < 0) {
        // The selection stays as it was and nothing read is kept.
        AlertBox("The clipboard holds no features that can be pasted.");
        return r;
    }
    // Zero promises at least one feature, which lets Paste use pasted->front(). One means there
    // was nothing to paste, and a negative result has already been reported to the user.
    return r != 0 || pasted->empty() ? 1 : 0;
}

FixedPoint2 SurfaceCanvas::PasteMove(const DesignFeature* first) const
{
    const RECT& r = VisibleRect();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The last click is used only while it lies inside the visible pane; after that the middle of
    // the pane takes its place.
    if (hasClick_ && lastClick_.x >= r.left && lastClick_.x < r.right && lastClick_.y >= r.top
        && lastClick_.y < r.bottom)
        at = lastClick_;
    // On the editor's plane, where the grid is, then back to the plain plane.
    const FixedPoint2 to = surface_->ToEditorPlane(PaneToPlane(at.x, at.y));
    const FixedPoint2 from = surface_->ToEditorPlane(
        first->frame != nullptr ? first->frame->GetTranslation2D() : FixedPoint2{0, 0});
    const FixedPoint2 grid = GridSteps();
    // The distance is rounded to the grid, not the position: 7.4 with a step of 2 becomes 4 steps,
    // or 8. A feature that stood off the grid keeps its offset, and the other copies keep their
    // places relative to the first.
    const auto align = [](int64_t d, int64_t step) {
        return Fixed(std::llround(double(d) / double(step)) * step);
    };
    return FromEditorPlane(surface_,
        {align(int64_t(to.x) - from.x, grid.x), align(int64_t(to.y) - from.y, grid.y)});
}

void SurfaceCanvas::PlaceCopies(const std::vector<DesignFeature*>& pasted, FixedPoint2 move,
    int16_t side, const char* name)
{
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* add = group != nullptr ? MakeChange<FeatureChange>(group, change::kAdd) : nullptr;
    auto* shift = add != nullptr ? MakeChange<FeaturePairChange>(group, change::kMoveBy) : nullptr;
    // The allocations are chained, so this one test covers all of them. The method owns the copies
    // it was given until the group takes them, and destroys them on failure.
    if (shift == nullptr) {
        for (DesignFeature* f : pasted)
            f->Destroy();
        if (group != nullptr)
            Undo_NewGroup(kChangeNone);
        return;
    }
    add->SetOffset(side);
    shift->SetValues(0, 0, move.x, move.y);
    std::vector<DesignFeature*> kept;
    for (DesignFeature* f : pasted) {
        // A copy the group refuses is still owned here and is destroyed; the others go on.
        if (group->AddFeatureTarget(surface_, f) == nullptr) {
            f->Destroy();
            continue;
        }
        kept.push_back(f);
    }
    SelectItem(nullptr, 0);
    surfaceSelected_ = 0;
    Perform(group, name);
    // Selected only after Perform, since it is the add record that puts the copies on the surface.
    for (DesignFeature* f : kept)
        if (SurfaceHasFeature(surface_, f)) {
            f->editMark = 8;
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(8);
            selection_.push_back(f);
        }
    Refresh(kDrawWhole);
}

void SurfaceCanvas::Paste()
{
    std::vector<DesignFeature*> pasted;
    if (ReadPasted(&pasted) != 0)
        return;
    PlaceCopies(pasted, PasteMove(pasted.front()), kSurfaceEditSide, "Paste");
}

void SurfaceCanvas::Duplicate()
{
    if (surface_ == nullptr || selection_.empty())
        return;
    DesignFeature* const first = selection_.front();
    // The original of the last Duplicate, if it is still on the surface. Any new choice through
    // SelectItem has cleared it, while dragging or nudging the copies has not.
    DesignFeature* const previous
        = lastDuplicate_ != first && SurfaceHasFeature(surface_, lastDuplicate_) ? lastDuplicate_
                                                                                 : nullptr;
    // The copies are made by way of the clipboard, so Duplicate replaces what was on it.
    if (CopySelection() != 0)
        return;
    std::vector<DesignFeature*> pasted;
    if (ReadPasted(&pasted) != 0)
        return;
    FixedPoint2 move{};
    int16_t side = kSurfaceEditSide;
    // If the original stands at (10, 10) and its copy was dragged to (15, 10), the move is (5, 0)
    // and the next copy lands at (20, 10).
    if (previous != nullptr && first->frame != nullptr && previous->frame != nullptr) {
        // The copies of the last Duplicate were moved: the new ones repeat the move.
        const FixedPoint2 a = previous->frame->GetTranslation2D();
        const FixedPoint2 b = first->frame->GetTranslation2D();
        move = {b.x - a.x, b.y - a.y};
        side = int16_t(surface_->FindFeatureSide(previous));
    } else {
        // One grid step right and one down, as the side shown sees it.
        const FixedPoint2 step = GridSteps();
        move = FromEditorPlane(surface_, viewState->MapSurfacePoint(step.x, -step.y));
    }
    PlaceCopies(pasted, move, side, "Duplicate");
    // Set after PlaceCopies, which clears it through SelectItem. The copies are now the selection,
    // so the next Duplicate can compare them with this feature.
    lastDuplicate_ = first;
}

int SurfaceCanvas::AcceptsDrop(Pane* source)
{
    auto* textures = dynamic_cast<TextureDragSource*>(source);
    return surface_ != nullptr && textures != nullptr && textures->Dragging() ? 1 : 0;
}

void SurfaceCanvas::Drop(int x, int y, Pane* source, int)
{
    auto* textures = dynamic_cast<TextureDragSource*>(source);
    if (surface_ == nullptr || pressed_ || textures == nullptr || !textures->Dragging())
        return;
    lastClick_ = POINT{x, y};
    hasClick_ = true;
    ProjectOutlines();
    IntPoint p = {x + originOffset.x, y + originOffset.y};
    DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4);
    if (hit != nullptr) {
        const bool selected = std::find(selection_.begin(), selection_.end(), hit) != selection_.end();
        // A drop on a selected feature textures the whole selection; a drop on any other feature
        // textures that one and leaves the selection alone.
        ApplyTexture(textures->DraggedTexture(), selected ? selection_ : std::vector{hit});
        return;
    }
    IntPoint q = {x + originOffset.x, y + originOffset.y};
    // The empty list stands for the surface itself.
    if (surface_->HitTestOutline(&q, 0, 0) != nullptr)
        ApplyTexture(textures->DraggedTexture(), {});
}

void SurfaceCanvas::ApplyChosenTexture(TextureEntry* texture)
{
    if (surface_ == nullptr || pressed_)
        return;
    if (!selection_.empty())
        ApplyTexture(texture, selection_);
    else if (surfaceSelected_)
        ApplyTexture(texture, {});
}

void SurfaceCanvas::ApplyTexture(TextureEntry* texture, const std::vector<DesignFeature*>& features)
{
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record
        = group != nullptr ? MakeChange<FeatureFlagChange>(group, change::kTexture) : nullptr;
    if (record == nullptr)
        return;
    record->SetValues(texture, uint16_t(EditedSide(features.empty())));
    PerformOnTargets(group, features, "Texture");
}

int SurfaceCanvas::EditedSide(bool whole) const
{
    // Features are edited on side 1, which shows from both sides. An edit of the surface itself
    // goes to the side on view, 0 for orientation 7 and 2 otherwise.
    return whole ? (viewState->GetOrientation() == 7 ? 0 : 2) : kSurfaceEditSide;
}

void SurfaceCanvas::PerformOnTargets(
    ChangeGroup* group, const std::vector<DesignFeature*>& features, const char* name)
{
    // No feature: the surface itself.
    if (features.empty())
        group->AddFeatureTarget(surface_, nullptr);
    for (DesignFeature* f : features)
        group->AddFeatureTarget(surface_, f);
    Perform(group, name);
    Refresh(kDrawWhole);
}

void SurfaceCanvas::ShowSide(int orientation)
{
    // Takes only 7 (inside) and 8 (outside). Asking for the side already shown does nothing, so
    // the selection and the origin stay as they are.
    if ((orientation != 7 && orientation != 8) || orientation == viewState->GetOrientation())
        return;
    const int leaving = viewState->GetOrientation() == 7 ? 0 : 2;
    // Features of the side left behind leave the selection.
    std::vector<DesignFeature*> kept;
    for (DesignFeature* f : selection_) {
        // Features on both sides (side 1) stay selected; those lying only on the side left would
        // no longer be seen.
        if (surface_ != nullptr && surface_->FindFeatureSide(f) == leaving) {
            f->editMark = 0;
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(0);
        } else {
            kept.push_back(f);
        }
    }
    selection_ = kept;
    // The mirror turns x over: the same middle stays in the middle. The pane's zoom, re-applied
    // with the new side, keeps its own point in place: the middle is put back after it.
    const ScrollPoint extent = VisibleExtent();
    // Read before the side changes, because it is the point to bring back to the middle
    // afterwards.
    const FixedPoint2 c = ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    if (owner_ != nullptr)
        owner_->SetOrientation(orientation);
    else
        viewState->SetSurfaceSide(orientation == 7 ? 0 : 2);
    const FixedPoint2 now = ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    // What had x = 30 on one side has x = -30 on the other, so the old middle is negated in x and
    // kept in y.
    ShiftOrigin(FixNegate(c.x), c.y, now.x, now.y);
    if (owner_ != nullptr) {
        const FixedPoint2 aligned = owner_->SyncRulers(worldOrigin.x, worldOrigin.y);
        SetWorldOrigin(aligned.x, aligned.y);
    }
    // The next zoom keeps the middle, not a point of the side left.
    focusPixel = ScrollPoint{extent.x / 2, extent.y / 2};
    focusPoint = ScreenToWorld(focusPixel.x, focusPixel.y, 1);
    if (IsAttached())
        AdjustToWindow();
    SetupView();
    if (surface_ != nullptr)
        surface_->PlaceFeatures(1);
    if (IsAttached())
        Refresh(kDrawWhole);
}

int SurfaceCanvas::GetSelectionState() const
{
    int state = 0;
    // The bits of all selected features are gathered, so a mixed selection can report several
    // opacities at once. An opacity of 0x8000 falls in the middle band and sets 0x20; an empty
    // selection gives 0.
    for (const DesignFeature* f : selection_) {
        if (f->IsScaled())
            state |= 0x200;
        if (f->IsRotated())
            state |= 0x100;
        if (f->IsOpening())
            state |= 0x8000;
        const uint16_t o = f->GetOpacity();
        state |= o >= 0xF000 ? 0x10 : o >= 0x1000 ? 0x20 : 0x40;
    }
    return state;
}

int SurfaceCanvas::DoCommand(int32_t code, int32_t arg)
{
    // During a drag or a creation track commands are refused, as many of them change the selection
    // that held_ belongs to.
    if (pressed_ || GetTrackState() != TrackState::kIdle)
        return 0;
    switch (code) {
    case kCommandReturn: {
        Document* document = owner_ != nullptr ? owner_->GetDocument() : nullptr;
        Window* window = GetWindow();
        // A window that was not borrowed has no lender to go back to; the 0 leaves the command
        // unanswered.
        if (window == nullptr || !IsBorrowedWindow(document, window))
            return 0;
        // The window goes back to its lender: this canvas goes with the editor's other panes,
        // and nothing of it is touched after.
        ReturnBorrowedWindow(document, window);
        return 1;
    }
    case kCommandOpenObjectEditor:
        // Posted by the tumble tools: the tumble editor takes this editor's window, and this
        // canvas goes with it.
        OpenObjectEditor();
        return 1;
    case kCommandViewBothSides:
        ShowSide(8);
        return 1;
    case kCommandUndo:
        return UndoSurfaceEdit();
    case kCommandSelectAllFeatures:
    case kCommandSelectAll:
        SelectAll(1);
        return 1;
    case kCommandUnselectAllFeatures:
    case kCommandUnselectAll:
        SelectAll(0);
        // SelectAll refreshes before it clears surfaceSelected_, so the pane is drawn once more
        // without the surface's handles.
        Refresh(kDrawWhole);
        return 1;
    case kCommandCopy:
        CopySelection();
        return 1;
    case kCommandCut:
        // Nothing is removed unless the copy reached the clipboard.
        if (CopySelection() == 0)
            ClearSelection("Cut");
        return 1;
    case kCommandDelete:
        ClearSelection("Clear");
        return 1;
    case kCommandPaste:
        Paste();
        return 1;
    case kCommandDuplicate:
        Duplicate();
        return 1;
    case kCommandViewInside:
        ShowSide(7);
        return 1;
    case kCommandViewOutside:
        ShowSide(8);
        return 1;
    case kCommandViewOpposite:
        ShowSide(viewState->GetOrientation() == 7 ? 8 : 7);
        return 1;
    case kCommandHideSelected:
    case kCommandUnhideAll:
        SetObjectFlag(2, arg, code == kCommandHideSelected);
        return 1;
    case kCommandLockSelected:
    case kCommandUnlockAll:
        SetObjectFlag(1, arg, code == kCommandLockSelected);
        return 1;
    case kCommandFeaturesToBack:
        // One call serves the four order commands: the sign gives the direction, 1 a single place,
        // and 32000 a shift meant to go all the way.
        ChangeOrder(-32000);
        return 1;
    case kCommandFeaturesToFront:
        ChangeOrder(32000);
        return 1;
    case kCommandFeaturesBackward:
        ChangeOrder(-1);
        return 1;
    case kCommandFeaturesForward:
        ChangeOrder(1);
        return 1;
    case kCommandUnrotate:
        ResetTransform(kSurfaceToolRotate);
        return 1;
    case kCommandUnscale:
        ResetTransform(kSurfaceToolResize);
        return 1;
    default:
        return ViewCanvas::DoCommand(code, arg);
    }
}

// ---- The canvas's pick-up and colour --------------------------------------------------------

int SurfaceCanvas::PickColor(int x, int y, int flags)
{
    if (surface_ == nullptr || owner_ == nullptr)
        return 0;
    ProjectOutlines();
    IntPoint p = {x + originOffset.x, y + originOffset.y};
    IntPoint q = p;
    // A feature lies over the surface, so it is asked first; the surface gives its colour and
    // texture only where no feature is hit.
    if (DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4)) {
        owner_->SetColor(ToRGB16(hit->GetColors()));
        owner_->SetPickedTexture(hit->GetTexture());
        return 1;
    }
    if (surface_->HitTestOutline(&q, 0, 0) == nullptr)
        return 0;
    int side = viewState->GetOrientation() == 7 ? 0 : 2;
    // Ctrl picks from the side not shown: 2 - side turns 0 into 2 and 2 into 0.
    if (PointerEvent(flags).ctrl())
        side = 2 - side;
    owner_->SetColor(ToRGB16(surface_->GetColor(side)));
    owner_->SetPickedTexture(surface_->GetTexture(side));
    return 1;
}

void SurfaceCanvas::ApplyColor(const ModelColor& colour)
{
    // Without a selected feature or a selected surface there is nothing to colour, and no group is
    // begun, so the last edit can still be undone.
    if (surface_ == nullptr || pressed_ || (selection_.empty() && !surfaceSelected_))
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? MakeChange<FeatureWordChange>(group, change::kColor) : nullptr;
    if (record == nullptr)
        return;
    record->SetValues(colour, int16_t(EditedSide(selection_.empty())));
    PerformOnTargets(group, selection_, "Color");
}

void SurfaceCanvas::SetColor(const RGB16& colour)
{
    ApplyColor(ModelColor{colour.red, colour.green, colour.blue});
}

void SurfaceCanvas::SetOpacity(uint16_t value)
{
    if (surface_ == nullptr || pressed_ || (selection_.empty() && !surfaceSelected_))
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? MakeChange<FeatureOpacityChange>(group, change::kOpacity) : nullptr;
    if (record == nullptr)
        return;
    record->SetOffset(value);
    // The name follows the same bands as GetSelectionState: up to 0x0FFF is transparent, 0x1000 to
    // 0xEFFF translucent, and 0xF000 or more opaque.
    const char* name = value <= 0x0FFF ? "Transparent" : value < 0xF000 ? "Translucent" : "Opaque";
    PerformOnTargets(group, selection_, name);
}

void SurfaceCanvas::SetShading(int smooth)
{
    if (surface_ == nullptr || pressed_)
        return;
    // Features are always flat: only the surface itself takes a shading.
    if (!selection_.empty()) {
        // Asking for flat shading needs no message, since features are flat already.
        if (smooth != 0)
            AlertBox("Surface features cannot be smooth shaded.");
        return;
    }
    if (!surfaceSelected_)
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? MakeChange<FeatureShortChange>(group, change::kShading) : nullptr;
    if (record == nullptr)
        return;
    // Any nonzero request is stored as 1. The side is that of the surface itself, so the inside
    // and the outside are shaded separately.
    record->SetValues(uint16_t(smooth != 0 ? 1 : 0), uint16_t(EditedSide(true)));
    PerformOnTargets(group, {}, "Shading");
}

void SurfaceCanvas::OpenObjectEditor()
{
    ViewCanvas::OpenObjectEditor();
    // Kept as the last step: the new editor takes over this canvas's window, so no member may be
    // used after the call.
    if (object_ != nullptr && owner_ != nullptr && owner_->GetDocument() != nullptr)
        OpenTumbleEditor(owner_->GetDocument(), object_);
}

// ---- An object gone -------------------------------------------------------------------------

void SurfaceEditorObjectRemoved(DesignObject* object)
{
    // Canvases are matched by the object they show. A null object is passed over, or it would
    // match the canvases that show nothing.
    for (SurfaceCanvas* canvas : LiveSurfaceCanvases()) {
        if (object == nullptr || canvas->GetObject() != object)
            continue;
        // The editor shows nothing of an object that is gone, and closes.
        canvas->SetSurface(nullptr);
        // The close is posted, not sent: a canvas destroyed at this point would take itself out of
        // the list this loop is still going through.
        if (canvas->GetWindow() != nullptr && canvas->GetWindow()->GetHWND() != nullptr)
            PostMessageA(canvas->GetWindow()->GetHWND(), WM_CLOSE, 0, 0);
    }
}
