/*
 * Shows one surface of an object in a window of its own and turns mouse, key and menu input there
 * into undoable changes of the surface's features. The strip stores the tool and opacity in the
 * pane, and the canvas reads the tool on a press and the opacity when it makes a feature. A
 * gesture is kept in pane pixels, turned into plane coordinates on release, and written as records
 * and targets of a change group, which Perform applies and reports. The selection lives in the
 * canvas's list and in marks on the features and their outlines, and these have to be kept in
 * step. A surface is attached to the canvas's view, so it must be released with
 * SetSurface(nullptr) before the canvas goes.
 */
#include "editors/SurfaceEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/SurfaceClipboard.h"
#include "editors/TextureAssign.h"
#include "editors/ViewPane.h"
#include "framework/ClipboardStream.h"
#include "editors/DocumentWindows.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/FeatureChange.h"
#include "model/FeatureOutline.h"
#include "model/SurfaceRender.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

constexpr int32_t kSurfaceCommandUndo = FourCC('U', 'N', 'D', 'O');
constexpr int32_t kSurfaceCommandSelectAll = FourCC('S', 'A', 'L', 'L');
constexpr int32_t kSurfaceCommandUnselectAll = FourCC('U', 'S', 'A', 'L');
constexpr int32_t kSurfaceCommandInside = FourCC('V', 'I', 'N', 'S');
constexpr int32_t kSurfaceCommandOutside = FourCC('V', 'O', 'U', 'T');
constexpr int32_t kSurfaceCommandOpposite = FourCC('V', 'O', 'P', 'P');
constexpr int32_t kSurfaceCommandCopy = FourCC('C', 'O', 'P', 'Y');
constexpr int32_t kSurfaceCommandCut = FourCC('C', 'U', 'T', 'T');
constexpr int32_t kSurfaceCommandClear = FourCC('C', 'L', 'E', 'R');
constexpr int32_t kSurfaceCommandPaste = FourCC('P', 'A', 'S', 'T');
constexpr int32_t kSurfaceCommandDuplicate = FourCC('D', 'U', 'P', 'L');
// A new feature's colour: decals start a warm red; openings show black anyway.
constexpr ModelColor kSurfaceNewColor = {0xC000, 0x3000, 0x3000};
// Every edit record of the editor lies on both sides of the surface.
constexpr int16_t kSurfaceEditSide = 1;
// Pixels a press must travel before it counts as a drag.
constexpr int kSurfaceDragSlop = 2;
// One width for each caption in Buttons, in the same order. The captions' count drives the loop
// there, so a caption added without a width would read past the end of this table.
constexpr int kSurfaceStripWidths[] = {52, 66, 58, 48, 60, 58, 52, 52, 52, 62, 44, 44};
// Where the second row of the strip starts.
constexpr int kSurfaceStripSecondRow = 7;
// A press's flags: the second press of a double click, and Ctrl held.
constexpr int kSurfaceStripDoubleClick = 0x10000;
constexpr int kSurfaceStripCtrl = 8;
// Commands of the Edit and Surface menus the canvas answers.
constexpr int32_t kSurfaceCommandSeal = FourCC('S', 'E', 'A', 'L');
// Answered exactly like the other unselect-all code, as SEAL is like the other select-all code, so
// either spelling from a menu reaches SelectAll.
constexpr int32_t kSurfaceCommandDeal = FourCC('D', 'E', 'A', 'L');
constexpr int32_t kSurfaceCommandHide = FourCC('H', 'I', 'A', 'L');
constexpr int32_t kSurfaceCommandShow = FourCC('S', 'H', 'A', 'L');
constexpr int32_t kSurfaceCommandLock = FourCC('L', 'O', 'C', 'K');
constexpr int32_t kSurfaceCommandUnlock = FourCC('U', 'N', 'L', 'K');
constexpr int32_t kSurfaceCommandToBack = FourCC('P', 'B', 'A', 'K');
constexpr int32_t kSurfaceCommandToFront = FourCC('P', 'F', 'R', 'T');
constexpr int32_t kSurfaceCommandBackward = FourCC('P', 'P', 'U', 'S');
constexpr int32_t kSurfaceCommandForward = FourCC('P', 'P', 'O', 'P');
constexpr int32_t kSurfaceCommandUnrotate = FourCC('U', 'R', 'O', 'T');
constexpr int32_t kSurfaceCommandUnscale = FourCC('U', 'S', 'C', 'L');

// The surface the next window of kind 'N' is made on: the maker has only the document.
DesignSurface* g_surfaceTarget = nullptr;
// Every canvas alive, so that an object leaving the document takes its surface from them.
std::vector<SurfaceCanvas*>& LiveSurfaceCanvases()
{
    // Built at the first call, so the list exists before the first canvas puts itself in it.
    static std::vector<SurfaceCanvas*> canvases;
    return canvases;
}

// A negative side means that the surface does not hold the feature now. Callers ask this after an
// edit or an undo, when a pointer they kept may belong to a feature that has left the surface.
bool SurfaceHasFeature(const DesignSurface* surface, const DesignFeature* feature)
{
    return surface != nullptr && feature != nullptr && surface->FindFeatureSide(feature) >= 0;
}

// The 2x2 map the object's scale and shear make of the plain plane (ToEditorPlane), inverted.
FixedPoint2 FromEditorPlane(const DesignSurface* surface, const FixedPoint2& e)
{
    // PaneToPlane may be called with no surface set; its point then passes through unchanged.
    if (surface == nullptr)
        return e;
    // The images of the two unit vectors (0x10000 is 1.0) are the columns of the map. With x
    // stretched to double, they are (2, 0) and (0, 1), the determinant is 2, and the editor point
    // (6, 3) comes back as (3, 3). An offset in the map would not be undone here, so points and
    // distances can be converted alike.
    const FixedPoint2 ux = surface->ToEditorPlane({0x10000, 0});
    const FixedPoint2 uy = surface->ToEditorPlane({0, 0x10000});
    const double a = ux.x / 65536.0, c = ux.y / 65536.0;
    const double b = uy.x / 65536.0, d = uy.y / 65536.0;
    const double det = a * d - b * c;
    // A determinant this near zero means the map flattens the plane to a line, and no inverse
    // exists. The point is handed back as it came instead of being divided by almost nothing.
    if (std::fabs(det) < 1e-9)
        return e;
    const double x = e.x / 65536.0, y = e.y / 65536.0;
    const double px = (d * x - b * y) / det, py = (-c * x + a * y) / det;
    return {Fixed(std::lround(px * 65536.0)), Fixed(std::lround(py * 65536.0))};
}

} // namespace

// ---- The tool strip --------------------------------------------------------------------------

const std::vector<SurfaceToolStrip::Button>& SurfaceToolStrip::Buttons()
{
    // Laid out once, at the first call, and shared by Draw and MouseDown so that what is drawn and
    // what is hit agree. A button takes its width and two pixels more: the first three span 2 to
    // 54, 56 to 122 and 124 to 182, and the fourth starts at 192 after the extra gap of eight.
    static const std::vector<Button> buttons = [] {
        static const char* const texts[] = {"Select", "Rectangle", "Polygon", "Decal", "Opening",
            "Outside", "Inside", "Rotate", "Resize", "Corners", "Hide", "Lock"};
        std::vector<Button> b;
        int x = 2, top = 0;
        for (int i = 0; i < int(std::size(texts)); i++) {
            if (i == kSurfaceStripSecondRow) {
                x = 2;
                top = kRowHeight;
            }
            // A gap between the tools, the kind of feature and the side; between the tools
            // that change a feature's shape and those that take it out of reach.
            if (i == 3 || i == 5 || i == 10)
                x += 8;
            b.push_back({texts[i], x, x + kSurfaceStripWidths[i], top});
            x += kSurfaceStripWidths[i] + 2;
        }
        return b;
    }();
    return buttons;
}

// The index is the button's place in Buttons, and MouseDown uses the same numbering, so a button
// moved there must be moved in both switches. Tool, kind of feature and side are separate groups,
// each with its own state, so several buttons can be down together.
bool SurfaceToolStrip::IsDown(int index) const
{
    if (owner_ == nullptr)
        return false;
    const SurfaceCanvas* canvas = owner_->GetCanvas();
    // Before the canvas exists the strip shows the outside as chosen, which is also the side a new
    // canvas starts on.
    const int orientation = canvas != nullptr ? canvas->GetOrientation() : 8;
    switch (index) {
    case 0:
        return owner_->GetTool() == kSurfaceToolSelect;
    case 1:
        return owner_->GetTool() == kSurfaceToolRectangle;
    case 2:
        return owner_->GetTool() == kSurfaceToolRegular;
    case 3:
        // This test and the next one split the opacities at 0x0FFF with no value left over, so
        // exactly one of the two buttons is down. CreateFeature names the new feature by the same
        // limit.
        return owner_->GetOpacity() > 0x0FFF;
    case 4:
        return owner_->GetOpacity() <= 0x0FFF;
    case 5:
        return orientation == 8;
    case 6:
        return orientation == 7;
    case 7:
        return owner_->GetTool() == kSurfaceToolRotate;
    case 8:
        return owner_->GetTool() == kSurfaceToolResize;
    case 9:
        return owner_->GetTool() == kSurfaceToolCorner;
    case 10:
        return owner_->GetTool() == kSurfaceToolHide;
    case 11:
        return owner_->GetTool() == kSurfaceToolLock;
    default:
        return false;
    }
}

// Takes the full width of the window and a fixed height. Without a native window the rectangle is
// left as the caller passed it.
void SurfaceToolStrip::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (GetWindow() == nullptr || GetWindow()->GetHWND() == nullptr)
        return;
    RECT client{};
    GetClientRect(GetWindow()->GetHWND(), &client);
    *rect = RECT{0, 0, client.right, kHeight};
}

void SurfaceToolStrip::Draw(int, int, int)
{
    if (BeginDraw() != 0)
        return;
    const RECT& r = VisibleRect();
    PortPenNormal();
    PortSetPattern(1);
    PortSetForeColor(RGB16{0xC000, 0xC000, 0xC000});
    PortPaintRect(&r);
    PortSetFont(1, 9, 0);
    PortSetTextMode(5);
    for (size_t i = 0; i < Buttons().size(); i++) {
        const Button& b = Buttons()[i];
        // The box is drawn two pixels short at top and bottom to part the rows. MouseDown tests
        // the full row height, so a press in that thin space still counts for the button.
        RECT box{b.left, b.top + 2, b.right, b.top + kRowHeight - 2};
        const bool down = IsDown(int(i));
        PortSetForeColor(down ? RGB16{0x4000, 0x4000, 0x8000} : RGB16{0xF000, 0xF000, 0xF000});
        PortPaintRect(&box);
        PortSetForeColor(RGB16{0, 0, 0});
        PortFrameRect(&box);
        PortSetForeColor(down ? RGB16{0xFFFF, 0xFFFF, 0xFFFF} : RGB16{0, 0, 0});
        const int count = int(std::char_traits<char>::length(b.text));
        PortDrawText(b.text, 0, count, POINT{b.left + 5, b.top + 5});
    }
    PortSetForeColor(RGB16{0, 0, 0});
    // The line parts the strip from the canvas below. The bottom edge of the rectangle is
    // exclusive, so the last row of pixels inside is one above it.
    PortMoveTo(r.left, r.bottom - 1);
    PortLineTo(r.right, r.bottom - 1);
    CopyFromOffscreen(&r);
    EndDraw();
}

// Finds the button by the shared layout and does its plain action first, then the extra one for a
// double click. The second press therefore chooses the tool again, which changes nothing, before
// it acts on the features.
void SurfaceToolStrip::MouseDown(int x, int y, int flags)
{
    if (owner_ == nullptr || y < 0 || y >= kHeight)
        return;
    int index = -1;
    for (size_t i = 0; i < Buttons().size(); i++)
        if (x >= Buttons()[i].left && x < Buttons()[i].right && y >= Buttons()[i].top
            && y < Buttons()[i].top + kRowHeight)
            index = int(i);
    SurfaceCanvas* canvas = owner_->GetCanvas();
    switch (index) {
    case 0:
        owner_->SetTool(kSurfaceToolSelect);
        break;
    case 1:
        owner_->SetTool(kSurfaceToolRectangle);
        break;
    case 2:
        owner_->SetTool(kSurfaceToolRegular);
        break;
    case 3:
        owner_->SetOpacity(kSurfaceDecalOpacity);
        break;
    case 4:
        owner_->SetOpacity(kSurfaceOpeningOpacity);
        break;
    case 5:
    case 6:
        // Sent as a command instead of a direct call of ShowSide, so that DoCommand can refuse it
        // while a press on the canvas is still held.
        if (canvas != nullptr)
            canvas->DoCommand(index == 5 ? kSurfaceCommandOutside : kSurfaceCommandInside, 0);
        break;
    case 7:
        owner_->SetTool(kSurfaceToolRotate);
        break;
    case 8:
        owner_->SetTool(kSurfaceToolResize);
        break;
    case 9:
        owner_->SetTool(kSurfaceToolCorner);
        break;
    case 10:
        owner_->SetTool(kSurfaceToolHide);
        break;
    case 11:
        owner_->SetTool(kSurfaceToolLock);
        break;
    default:
        // A press in a gap between buttons leaves the index at -1 and ends here, without a redraw.
        return;
    }
    // A double click takes back what the tool does: everything selected, the turns and the
    // stretches gone, every hidden or locked feature back (Ctrl: into the 3-D view).
    if ((flags & kSurfaceStripDoubleClick) && canvas != nullptr) {
        // The Ctrl bit goes on to SetObjectFlag unchanged. The flag values are those DoCommand
        // uses, 2 for hidden and 1 for locked, and the last argument 0 asks for the flag to be
        // cleared.
        const int modifiers = flags & kSurfaceStripCtrl;
        switch (index) {
        case 0:
            canvas->SelectAll(1);
            break;
        case 7:
            canvas->ResetTransform(kSurfaceToolRotate);
            break;
        case 8:
            canvas->ResetTransform(kSurfaceToolResize);
            break;
        case 10:
            canvas->SetObjectFlag(2, modifiers, 0);
            break;
        case 11:
            canvas->SetObjectFlag(1, modifiers, 0);
            break;
        default:
            break;
        }
    }
    Refresh(1);
}

// ---- The canvas ------------------------------------------------------------------------------

SurfaceCanvas::SurfaceCanvas(SurfacePane* owner) : owner_(owner)
{
    // The view is initialised before a side is chosen on it. Side 2 is the outside, the one
    // ShowSide sets for orientation 8.
    view_.Init();
    view_.SetSurfaceSide(2);
    LiveSurfaceCanvases().push_back(this);
    // The menu bar shows the canvas's menus while its window is active.
    menu_ = new SurfaceMenu(this);
    // The list holds a plain pointer while the canvas owns the menu, so the destructor has to take
    // it out again before deleting it.
    GetMenuList()->push_back(menu_);
}

// Takes the menu out of the shared list before deleting it, so the list does not keep a dead
// pointer. The surface is released while the view is still alive, because AttachEditor was given
// the view's address. Leaving the live list comes last.
SurfaceCanvas::~SurfaceCanvas()
{
    MenuList* menus = GetMenuList();
    menus->erase(std::remove(menus->begin(), menus->end(), menu_), menus->end());
    delete menu_;
    menu_ = nullptr;
    SetSurface(nullptr);
    auto& live = LiveSurfaceCanvases();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Drops everything that belongs to the old surface, releases it, then attaches and fits the new
// one. Null just releases. Passing the surface already shown returns at once, so its selection and
// the current view are kept.
void SurfaceCanvas::SetSurface(DesignSurface* value)
{
    if (value == surface_)
        return;
    // The marks have to be cleared and not just the list: KeepLiveSelection takes a mark of 8 on a
    // feature as selected and would bring old choices back later. The check leaves out features
    // the surface has lost in the meantime.
    for (DesignFeature* f : selection_)
        if (SurfaceHasFeature(surface_, f))
            f->editMark = 0;
    selection_.clear();
    pressed_ = 0;
    hasClick_ = false;
    lastDuplicate_ = nullptr;
    if (surface_ != nullptr) {
        surface_->DetachEditor();
        surface_->CloseInEditor();
    }
    surface_ = value;
    // Stays null when the owner is not a design object. SurfaceEditorObjectRemoved compares this
    // pointer, so it has to follow the surface at each change.
    object_ = value != nullptr ? dynamic_cast<DesignObject*>(value->GetOwner()) : nullptr;
    surfaceSelected_ = 0;
    if (surface_ == nullptr)
        return;
    surface_->AttachEditor(&view_);
    FitView();
    if (IsAttached())
        Refresh(1);
}

void SurfaceCanvas::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (GetWindow() == nullptr || GetWindow()->GetHWND() == nullptr)
        return;
    RECT client{};
    GetClientRect(GetWindow()->GetHWND(), &client);
    *rect = RECT{0, SurfaceToolStrip::kHeight, client.right, client.bottom};
}

void SurfaceCanvas::LayoutChanged() { FitView(); }

// Chooses the largest zoom at which the whole surface fits inside the margin, then centres it. In
// a pane 448 wide and 248 high, 400 by 200 pixels are left. A surface of 200 by 50 units would
// allow 2.0 across and 4.0 down, so the zoom becomes 2.0, or 0x20000. It runs at each new layout,
// so resizing the window rescales the drawing.
void SurfaceCanvas::FitView()
{
    if (surface_ == nullptr)
        return;
    const RECT& r = VisibleRect();
    // A pane not laid out yet can be empty or inverted; a size of at least one pixel keeps the
    // sums below meaningful.
    const int w = std::max<int>(1, int(r.right - r.left)), h = std::max<int>(1, int(r.bottom - r.top));
    const IntRect b = surface_->GetEditorBounds(); // whole units, top the larger y
    // At least one unit, because a flat or empty surface would otherwise divide by zero. The
    // difference is taken in 64 bits so that far apart edges do not overflow.
    const int64_t bw = std::max<int64_t>(1, int64_t(b.right) - b.left);
    const int64_t bh = std::max<int64_t>(1, int64_t(b.top) - b.bottom);
    const int margin = 24;
    const int64_t zx = (int64_t(std::max(8, w - 2 * margin)) << 16) / bw;
    const int64_t zy = (int64_t(std::max(8, h - 2 * margin)) << 16) / bh;
    // From 1/64 of a pixel to 64 pixels per unit. The lower limit also keeps the zoom from
    // becoming zero, which SetupView and PaneToPlane divide by.
    zoom_ = Fixed(std::clamp<int64_t>(std::min(zx, zy), 0x400, 64 << 16));
    // The middle of the surface at the middle of the pane.
    const Fixed cx = Fixed((int64_t(b.left) + b.right) << 15);
    // A shift by 15 instead of 16 halves the sum while turning it into fixed point: 10 and 4 add
    // up to 14, and 14 << 15 is 7.0.
    const Fixed cy = Fixed((int64_t(b.top) + b.bottom) << 15);
    // The x is mapped for the side shown, as the inside is mirrored. The y changes sign because it
    // grows upwards on the surface and downwards in the pane.
    int32_t vx = FixMulToInt(view_.MapSurfaceCoordinate(cx), zoom_);
    int32_t vy = -FixMulToInt(cy, zoom_);
    // The origin is the view coordinate of pane pixel 0, so a view coordinate is the pane
    // coordinate plus the origin. The hit tests and conversions below all rest on that sum.
    originX_ = vx - (r.left + r.right) / 2;
    originY_ = vy - (r.top + r.bottom) / 2;
    SetupView();
    // Comes after SetupView so that the features are placed with the new zoom and origin, not the
    // old ones.
    surface_->PlaceFeatures(1);
}

// Passes the pane, the origin and the zoom to the view, which holds its own copy of what can be
// seen. It must run again whenever one of the three changes; Draw repeats it before each drawing.
void SurfaceCanvas::SetupView()
{
    const RECT& r = VisibleRect();
    // The visible world in whole units around the pane, a unit more on each side.
    const auto world = [&](int32_t v) { return int32_t(FixDiv(v << 16, zoom_) >> 16); };
    // At a zoom of 2.0 a left edge at view unit 100 is world unit 50 and is widened to 49. The y
    // values are negated, so top is the larger one. The shift in the conversion needs view
    // coordinates that fit in sixteen bits.
    IntRect visible = {world(originX_ + r.left) - 1, -world(originY_ + r.top) + 1,
        world(originX_ + r.right) + 1, -world(originY_ + r.bottom) - 1};
    // The inside is mirrored, so left and right swap as well as change sign, which keeps left the
    // smaller. Edges of 10 and 40 become -40 and -10.
    if (view_.GetOrientation() == 7)
        visible = {-visible.right, visible.top, -visible.left, visible.bottom};
    view_.Setup({r.left, r.top, r.right, r.bottom}, visible, originX_, originY_, zoom_,
        GetPaneDepth() >= 4 ? 8 : 2);
    // Every outline in view units, whatever the side: the culling rectangle covers the pane.
    view_.rect = {originX_ + r.left - 8, originY_ + r.top - 8, originX_ + r.right + 8,
        originY_ + r.bottom + 8};
}

// Undoes PlaneToPane step by step: adds the origin, divides by the zoom, turns y upwards, takes
// back the mirror, then the object's scale and shear. With origin 0, zoom 2.0, no mirror and no
// scale, pixel (100, 50) is the point (50, -25). The same mapping serves in both directions
// because mirroring twice changes nothing.
FixedPoint2 SurfaceCanvas::PaneToPlane(int x, int y) const
{
    const Fixed vx = FixDiv(Fixed(x + originX_) << 16, zoom_);
    const Fixed vy = FixDiv(Fixed(y + originY_) << 16, zoom_);
    return FromEditorPlane(surface_, view_.MapSurfacePoint(vx, -vy));
}

// The steps run in the reverse order of PaneToPlane. The result is a whole pixel, so going there
// and back can lose a fraction of a unit.
POINT SurfaceCanvas::PlaneToPane(const FixedPoint2& p) const
{
    const FixedPoint2 e = surface_ != nullptr ? surface_->ToEditorPlane(p) : p;
    const FixedPoint2 m = view_.MapSurfacePoint(e.x, e.y);
    return POINT{FixMulToInt(m.x, zoom_) - originX_, -FixMulToInt(m.y, zoom_) - originY_};
}

// Brings outlines marked dirty up to date without a redraw. MouseDown and Drop call it before they
// hit test, since an edit may have changed a feature after the last drawing. The sides are 0 for
// the inside, 1 for both and 2 for the outside.
void SurfaceCanvas::ProjectOutlines()
{
    if (surface_ == nullptr)
        return;
    if (surface_->editorOutline != nullptr && surface_->editorOutline->dirty)
        surface_->editorOutline->Project();
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < surface_->CountFeatures(side); i++) {
            auto* f = dynamic_cast<DesignFeature*>(surface_->GetFeature(side, i));
            if (f != nullptr && f->editorOutline != nullptr && f->editorOutline->dirty)
                f->editorOutline->Project();
        }
}

void SurfaceCanvas::Draw(int, int, int)
{
    if (BeginDraw() != 0)
        return;
    const RECT& r = VisibleRect();
    PortPenNormal();
    PortSetPattern(1);
    PortSetForeColor(GetPaneDepth() >= 4 ? RGB16{0xE000, 0xE000, 0xE000} : RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    PortPaintRect(&r);
    // The order here is the stacking order: the surface and its features, the handles of the
    // selection, the feedback of a drag, and the label strip on top.
    if (surface_ != nullptr) {
        SetupView();
        surface_->DrawEditor();
        PortSetForeColor(RGB16{0, 0, 0});
        PortSetPattern(1);
        for (DesignFeature* f : selection_)
            if (f->editorOutline != nullptr)
                f->editorOutline->DrawHandles();
        if (surfaceSelected_ && surface_->editorOutline != nullptr)
            surface_->editorOutline->DrawHandles();
        DrawFeedback();
        DrawLabelStrip();
    }
    PortPenNormal();
    CopyFromOffscreen(&r);
    EndDraw();
}

// Draws what the release would do, from the start and current points of the press. TrackControls
// asks for a full redraw at each move, so the last shape need not be erased. Until the pointer has
// passed the slop nothing is shown, as a click is not a drag.
void SurfaceCanvas::DrawFeedback()
{
    if (!pressed_ || !moved_)
        return;
    PortSetPattern(1);
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetPenMode(1);
    const int x0 = std::min(startX_, curX_), x1 = std::max(startX_, curX_);
    const int y0 = std::min(startY_, curY_), y1 = std::max(startY_, curY_);
    // Select, Hide and Lock draw a band when the press took hold of nothing. A held feature or
    // mark means that the drag acts on that feature instead.
    const bool band = heldMark_ == 0 && held_ == nullptr
        && (dragTool_ == kSurfaceToolSelect || dragTool_ == kSurfaceToolHide
            || dragTool_ == kSurfaceToolLock);
    if (dragTool_ == kSurfaceToolRectangle || band) {
        // One more pixel at right and bottom, because those edges are exclusive and the frame
        // should take in the pixel under the pointer.
        RECT band{x0, y0, x1 + 1, y1 + 1};
        PortFrameRect(&band);
    } else if (dragTool_ == kSurfaceToolRegular) {
        // The press is the centre and the pointer is on the first corner: from (100, 100) to (130,
        // 140) the radius is 50 and the first corner falls on (130, 140). CreateFeature repeats
        // this sum, so a change to one has to be made in both. The loop runs one step past the
        // last corner to close the shape.
        const double radius = std::hypot(curX_ - startX_, curY_ - startY_);
        const double turn = std::atan2(curY_ - startY_, curX_ - startX_);
        for (int i = 0; i <= kSurfaceRegularCorners; i++) {
            const double a = turn + 2 * M_PI * i / kSurfaceRegularCorners;
            const int px = startX_ + int(std::lround(radius * std::cos(a)));
            const int py = startY_ + int(std::lround(radius * std::sin(a)));
            if (i == 0)
                PortMoveTo(px, py);
            else
                PortLineTo(px, py);
        }
    } else if (dragTool_ == kSurfaceToolSelect) {
        // The outlines as the drop would leave them, in view units.
        const int a = startX_ + originX_, b = startY_ + originY_;
        const int c = curX_ + originX_, d = curY_ + originY_;
        if (heldMark_ == 8) {
            for (DesignFeature* f : selection_)
                if (f->editorOutline != nullptr) {
                    // A whole move is previewed under mark 8 on each outline, but the held one may
                    // carry another mark. It is lent for the call and put back, so drawing leaves
                    // the press's state as it was.
                    const int16_t mark = f->editorOutline->GetMark();
                    f->editorOutline->SetMark(8);
                    f->editorOutline->DrawReshapeFeedback(a, b, c, d, 0);
                    f->editorOutline->SetMark(mark);
                }
        } else if (held_ != nullptr && held_->editorOutline != nullptr) {
            // A point or an edge belongs to one feature, so the rest of the selection shows no
            // feedback; MoveSelection likewise changes the held feature alone.
            held_->editorOutline->DrawReshapeFeedback(a, b, c, d, 0);
        }
    } else {
        DrawFeatureToolFeedback();
    }
    // Pen mode 1 is meant for the feedback. It is replaced here because Draw goes on to the label
    // strip with the same port.
    PortSetPenMode(7);
}

// Decides what the press holds, and TrackControls, DrawFeedback and MouseUp work from that. A held
// mark of 8 stands for the whole selection, 1 for a point, 2 for an edge and 0 for nothing, which
// with the Select tool means a band. The selection changes here, on the press, so a plain click
// needs no further work.
void SurfaceCanvas::MouseDown(int x, int y, int flags)
{
    // Asked before the press is recorded, so a press that opens the properties starts no drag and
    // does not move the place where Paste puts things.
    if (OpensSurfaceProperties(x, y, flags))
        return;
    if (surface_ == nullptr || owner_ == nullptr || (flags & 0x40000))
        return;
    pressed_ = 1;
    moved_ = 0;
    lastClick_ = POINT{x, y};
    hasClick_ = true;
    startX_ = curX_ = x;
    startY_ = curY_ = y;
    heldMark_ = 0;
    held_ = nullptr;
    heldIndex_ = -1;
    // The tool is kept for the whole gesture, so choosing another one before the release does not
    // change what the drag does.
    dragTool_ = owner_->GetTool();
    if (dragTool_ != kSurfaceToolSelect) {
        PressFeatureTool(x, y, flags);
        return;
    }
    ProjectOutlines();
    // The selected features first, with their handles.
    for (DesignFeature* f : selection_) {
        // The test is given the point's address, so each feature gets a fresh copy and not one
        // that an earlier test may have altered.
        IntPoint p = {x + originX_, y + originY_};
        if (f->HitTest(&p, flags, 1, 4) != nullptr && f->editorOutline != nullptr) {
            held_ = f;
            // Read straight after the hit, from the outline that answered. The held outline keeps
            // its mark during the drag, for the feedback, while the others are set to 8 below;
            // MouseUp sets them all back to 8.
            heldMark_ = f->editorOutline->GetMark();
            heldIndex_ = f->editorOutline->GetHitIndex();
            break;
        }
    }
    if (held_ != nullptr && (flags & 4)) {
        // Shift on a selected feature takes it out.
        SelectItem(held_, 4);
        // The press is over at once. Without this the release would be taken for the end of a drag
        // with nothing held.
        pressed_ = 0;
        held_ = nullptr;
        return;
    }
    if (held_ == nullptr) {
        IntPoint p = {x + originX_, y + originY_};
        DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4);
        if (hit != nullptr) {
            // Shift can also take the feature out, if it was selected already but its handles did
            // not answer the test above. The search that follows tells the two apart, and a
            // feature just taken out starts no drag.
            SelectItem(hit, flags & 4);
            if (std::find(selection_.begin(), selection_.end(), hit) != selection_.end()) {
                held_ = hit;
                // A feature selected by this very press moves whole. Its points and edges can be
                // taken hold of from the next press on, when the loop above finds it in the
                // selection.
                heldMark_ = 8;
            } else {
                pressed_ = 0;
            }
        } else {
            // Shift on an empty place keeps the selection, so the band that may follow adds to it.
            if (!(flags & 4))
                SelectItem(nullptr, 0);
            IntPoint q = {x + originX_, y + originY_};
            surfaceSelected_ = selection_.empty() && surface_->HitTestOutline(&q, 0, 0) != nullptr;
        }
    }
    // Only features on both sides and the whole selection marked again.
    for (DesignFeature* f : selection_)
        if (f->editorOutline != nullptr && f != held_)
            f->editorOutline->SetMark(8);
    Refresh(1);
}

// Passing the slop is remembered until the release, so a drag that returns to its start is still a
// drag. From (10, 10), a move to (12, 10) counts and one to (11, 11) does not.
void SurfaceCanvas::TrackControls(int x, int y, int flags, int)
{
    if (!pressed_ || !(flags & 1))
        return;
    curX_ = x;
    curY_ = y;
    if (std::abs(x - startX_) >= kSurfaceDragSlop || std::abs(y - startY_) >= kSurfaceDragSlop)
        moved_ = 1;
    Refresh(1);
}

// Ends the press and carries out the drag. The pressed and moved flags are cleared first, so a
// redraw caused by the edit shows no feedback, while the held feature and mark stay until the end
// because MoveSelection reads them. The distance is measured again here, as the last move may not
// have been tracked.
void SurfaceCanvas::MouseUp(int x, int y, int flags)
{
    if (OpensSurfacePropertiesOnRelease())
        return;
    if (!pressed_)
        return;
    curX_ = x;
    curY_ = y;
    if (std::abs(x - startX_) >= kSurfaceDragSlop || std::abs(y - startY_) >= kSurfaceDragSlop)
        moved_ = 1;
    const int wasMoved = moved_;
    pressed_ = 0;
    moved_ = 0;
    if (wasMoved) {
        switch (dragTool_) {
        case kSurfaceToolRectangle:
        case kSurfaceToolRegular:
            CreateFeature(startX_, startY_, x, y);
            break;
        case kSurfaceToolSelect:
            // No mark held means that the press fell on an empty place, so the drag was a band.
            if (heldMark_ == 0)
                SelectInBand(startX_, startY_, x, y, flags);
            else
                MoveSelection(startX_, startY_, x, y, flags);
            break;
        default:
            break;
        }
    }
    // Called for a click as well as a drag and whatever the tool, with the movement passed on,
    // since the switch above leaves the other tools' drags alone.
    ReleaseFeatureTool(x, y, flags, wasMoved);
    // SelectInBand marks the features but not their outlines; this loop does that for it, and also
    // turns a point or edge mark back into that of a whole feature.
    for (DesignFeature* f : selection_)
        if (f->editorOutline != nullptr)
            f->editorOutline->SetMark(8);
    held_ = nullptr;
    heldMark_ = 0;
    Refresh(1);
}

// With Shift it adds or removes one feature; without, the feature replaces the selection, and null
// just empties it. The list, the feature's mark and the outline's mark change together, because
// drawing uses the outlines and KeepLiveSelection the features' marks.
void SurfaceCanvas::SelectItem(DesignFeature* feature, int flags)
{
    // A new choice ends a run of duplicates. Duplicate therefore sets this again after
    // PlaceCopies, which comes through here.
    lastDuplicate_ = nullptr;
    if (feature != nullptr && (flags & 4)) {
        auto at = std::find(selection_.begin(), selection_.end(), feature);
        if (at != selection_.end()) {
            selection_.erase(at);
            feature->editMark = 0;
            if (feature->editorOutline != nullptr)
                feature->editorOutline->SetMark(0);
        } else {
            // Put at the front, so a feature added with Shift becomes the first, the one Duplicate
            // measures its move from.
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
    // Features and the surface itself are not selected together; ApplyChosenTexture chooses its
    // target by that.
    if (!selection_.empty())
        surfaceSelected_ = 0;
    if (IsAttached())
        Refresh(1);
}

// Starts from an empty selection, so nothing is listed twice. When no feature can be selected, the
// surface itself is, and a later texture goes to it. Zero just empties both.
void SurfaceCanvas::SelectAll(int on)
{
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
    // The list holds pointers, so destroying it leaves the features as they are.
    list->Destroy();
    surfaceSelected_ = selection_.empty() ? 1 : 0;
    Refresh(1);
}

// Adds the features in the band to the selection, after emptying it unless Shift is held. If none
// are selected, the surface is, provided the band took in the whole of it.
void SurfaceCanvas::SelectInBand(int x0, int y0, int x1, int y1, int flags)
{
    if (surface_ == nullptr)
        return;
    if (!(flags & 4))
        SelectItem(nullptr, 0);
    bool whole = false;
    for (DesignFeature* f : FeaturesInBand(x0, y0, x1, y1, 4, &whole))
        if (std::find(selection_.begin(), selection_.end(), f) == selection_.end()) {
            f->editMark = 8;
            selection_.push_back(f);
        }
    surfaceSelected_ = selection_.empty() && whole ? 1 : 0;
}

// Leaves the selection alone and returns the features for the caller to use. The band may be
// dragged in any direction, as the corners are sorted here. A surface must be set, and whole may
// be null.
std::vector<DesignFeature*> SurfaceCanvas::FeaturesInBand(
    int x0, int y0, int x1, int y1, int mode, bool* whole) const
{
    std::vector<DesignFeature*> enclosed;
    const FixedPoint2 a = PaneToPlane(x0, y0), b = PaneToPlane(x1, y1);
    // ContainedIn compares with the editor plane's whole units.
    const FixedPoint2 ea = surface_->ToEditorPlane(a), eb = surface_->ToEditorPlane(b);
    // Rounded outwards to whole units, with top the larger y: an x range of 2.3 to 5.6 becomes 2
    // to 6. The shift rounds down for negative values too, so -2.3 gives -3 and the low edge still
    // lies outside.
    const IntRect band = {std::min(ea.x, eb.x) >> 16, (std::max(ea.y, eb.y) >> 16) + 1,
        (std::max(ea.x, eb.x) >> 16) + 1, std::min(ea.y, eb.y) >> 16};
    DynArray* list = DynArray::Create(0, int32_t(sizeof(DesignFeature*)), 4);
    if (list == nullptr)
        return enclosed;
    const bool all = surface_->SelectInRect(list, band, mode);
    if (whole != nullptr)
        *whole = all;
    for (int32_t i = 0; i < list->GetCount(); i++) {
        DesignFeature* f = nullptr;
        list->GetItem(i, &f);
        // A feature that the list holds twice is taken once; a tool that switches something would
        // otherwise undo its own work.
        if (f != nullptr && std::find(enclosed.begin(), enclosed.end(), f) == enclosed.end())
            enclosed.push_back(f);
    }
    list->Destroy();
    return enclosed;
}

// The common end of the edits made here. The group must have its records and targets by now.
// Features are placed after the group is applied, because it may have added, removed or moved
// some, and then the hook and the pane are told, so they find the finished state.
void SurfaceCanvas::Perform(ChangeGroup* group, const char* name)
{
    group->SetName(name);
    group->Apply();
    if (surface_ != nullptr)
        surface_->PlaceFeatures(1);
    if (UndoChangedHook != nullptr)
        UndoChangedHook(group);
    if (owner_ != nullptr)
        owner_->EditDone();
}

void SurfaceCanvas::CreateFeature(int x0, int y0, int x1, int y1)
{
    if (surface_ == nullptr || owner_ == nullptr)
        return;
    // The corners in the plain plane, clockwise with y up, as openings are cut.
    std::vector<FixedPoint2> corners;
    int16_t shape = kShapeRectangle;
    if (dragTool_ == kSurfaceToolRectangle) {
        // Tested for each direction, as a drag long enough one way may be too thin the other: 50
        // by 1 pixels makes nothing.
        if (std::abs(x1 - x0) < kSurfaceDragSlop || std::abs(y1 - y0) < kSurfaceDragSlop)
            return;
        const FixedPoint2 a = PaneToPlane(x0, y0), b = PaneToPlane(x1, y1);
        const Fixed lx = std::min(a.x, b.x), hx = std::max(a.x, b.x);
        const Fixed ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
        // From the lower left up, across and down again, which is clockwise with y up. Sorting
        // first gives the same order for any drag direction and for the mirrored side.
        corners = {{lx, ly}, {lx, hy}, {hx, hy}, {hx, ly}};
    } else {
        shape = kShapeRegular;
        const double radius = std::hypot(x1 - x0, y1 - y0);
        if (radius < kSurfaceDragSlop)
            return;
        const double turn = std::atan2(y1 - y0, x1 - x0);
        // Clockwise on the pane is clockwise on the surface seen from outside; the inside view
        // mirrors it.
        for (int i = 0; i < kSurfaceRegularCorners; i++) {
            const double a = turn + 2 * M_PI * i / kSurfaceRegularCorners;
            corners.push_back(PaneToPlane(x0 + int(std::lround(radius * std::cos(a))),
                y0 + int(std::lround(radius * std::sin(a)))));
        }
        if (view_.GetOrientation() == 7)
            std::reverse(corners.begin(), corners.end());
    }
    Fixed lo[2] = {corners[0].x, corners[0].y}, hi[2] = {corners[0].x, corners[0].y};
    for (const FixedPoint2& p : corners) {
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
    }
    // Half the difference is added to the low edge because the sum of both edges could overflow a
    // fixed-point value. Edges at 20.0 and 60.0 give 40.0.
    const FixedPoint2 centre = {lo[0] + (hi[0] - lo[0]) / 2, lo[1] + (hi[1] - lo[1]) / 2};
    DynArray* profile = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 8);
    if (profile == nullptr)
        return;
    // The corners are kept relative to the centre, and the move record below carries the centre.
    // With a centre of 40.0 a corner at 20.0 is stored as -20.0, and the move brings it back to
    // 20.0.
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
    // The records are all made before the first is filled in. On a failure the group does not have
    // the feature yet, so it is destroyed here, and the half-made group is replaced by an empty
    // one so that it cannot be undone later.
    if (add == nullptr || move == nullptr || turn == nullptr || colour == nullptr
        || texture == nullptr || opacity == nullptr) {
        feature->Destroy();
        Undo_NewGroup(kChangeNone);
        return;
    }
    // SetOffset carries a side in this add record and the opacity in the opacity record further
    // down: the record's kind decides what the value means.
    add->SetOffset(kSurfaceEditSide);
    move->SetValues(0, 0, centre.x, centre.y);
    turn->SetValues(0, 0, 0, 0);
    turn->SetExtra(0, 0);
    colour->SetValues(kSurfaceNewColor, kSurfaceEditSide);
    texture->SetValues(nullptr, uint16_t(kSurfaceEditSide));
    opacity->SetOffset(owner_->GetOpacity());
    // From here the group owns the feature: its add record gives it back when undone.
    if (group->AddFeatureTarget(surface_, feature) == nullptr) {
        feature->Destroy();
        Undo_NewGroup(kChangeNone);
        return;
    }
    Perform(group, owner_->GetOpacity() <= 0x0FFF ? "New Opening" : "New Decal");
    // Selected only if the group really put it on the surface.
    if (SurfaceHasFeature(surface_, feature))
        SelectItem(feature, 0);
}

// Turns the drag into a move or a reshape by the mark held since the press: 8 moves the whole
// selection, 1 a point and 2 an edge of the held feature. Both ends are converted to the plane
// first, so zoom, mirror and the object's scale are accounted for.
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
    if (heldMark_ == 8) {
        auto* move = MakeChange<FeaturePairChange>(group, change::kMoveBy);
        if (move == nullptr)
            return;
        move->SetValues(a.x, a.y, b.x, b.y);
        targets = selection_;
    } else if ((heldMark_ == 1 || heldMark_ == 2) && held_ != nullptr) {
        // Ctrl frees a rectangle or regular polygon to take any shape first.
        if (flags & 8) {
            auto* free = MakeChange<FeatureShapeChange>(group, change::kShapeKind);
            if (free != nullptr)
                free->SetShape(kShapeFree);
        }
        auto* reshape = MakeChange<FeaturePairChange>(
            group, heldMark_ == 1 ? change::kMovePoint : change::kMoveEdge);
        if (reshape == nullptr)
            return;
        reshape->SetValues(a.x, a.y, b.x, b.y);
        // The point or edge number was noted when the press hit it; the record needs it to know
        // which part of the outline moves.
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

// Two pane points are converted and not the distance itself, because PaneToPlane adds the origin,
// which cancels out between them. At a zoom of 2.0 without scale one pixel is half a unit. Each
// call makes its own change group.
void SurfaceCanvas::Nudge(int dx, int dy)
{
    if (surface_ == nullptr || selection_.empty())
        return;
    const FixedPoint2 a = PaneToPlane(0, 0), b = PaneToPlane(dx, dy);
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* move = group != nullptr ? MakeChange<FeaturePairChange>(group, change::kMoveBy) : nullptr;
    if (move == nullptr)
        return;
    move->SetValues(a.x, a.y, b.x, b.y);
    for (DesignFeature* f : selection_)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Move");
    Refresh(1);
}

int SurfaceCanvas::KeyDown(int key, int modifiers)
{
    // Ctrl moves by the editor's grid step, as near as whole pixels come.
    const int step = (modifiers & 8)
        ? std::max(1, int(std::lround(kSurfaceGridStep * double(zoom_) / 65536.0)))
        : 1;
    // The step above is at least one pixel, so Ctrl still moves something at a small zoom. If the
    // grid step were 10 units, a zoom of 0.25 would make it 2.5 pixels, rounded to 3. Other keys
    // go to the base pane.
    switch (key) {
    case VK_LEFT:
        Nudge(-step, 0);
        return 1;
    case VK_RIGHT:
        Nudge(step, 0);
        return 1;
    case VK_UP:
        Nudge(0, -step);
        return 1;
    case VK_DOWN:
        Nudge(0, step);
        return 1;
    default:
        return Pane::KeyDown(key, modifiers);
    }
}

// Rebuilds the selection after an undo, when features may have left the surface or come back.
// Membership is checked before a feature is looked into. Those still there keep their order, and
// returning ones follow.
void SurfaceCanvas::KeepLiveSelection()
{
    // Hidden and locked features are out of reach, and so out of the selection.
    const auto reachable = [](const DesignFeature* f) { return f->editFlags == 0; };
    std::vector<DesignFeature*> kept;
    for (DesignFeature* f : selection_)
        if (SurfaceHasFeature(surface_, f)) {
            // Only the outline's mark is cleared for a hidden or locked feature. Its own mark
            // stays 8, so the loop below selects it again once an undo has brought it back into
            // reach.
            if (reachable(f))
                kept.push_back(f);
            else if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(0);
        }
    // Features an undo put back come back selected.
    for (int side = 0; surface_ != nullptr && side < 3; side++)
        for (int32_t i = 0; i < surface_->CountFeatures(side); i++) {
            // ClearSelection leaves this mark on the features it deletes, which is how an undone
            // Cut or Clear comes back selected.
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

// Turns the current group round and applies it; turned round once more, the same group would put
// the edit back. Afterwards it takes the same steps as Perform, with the selection rebuilt before
// anyone is told.
int SurfaceCanvas::UndoSurfaceEdit()
{
    ChangeGroup* group = Undo_CurrentGroup();
    // A group made by another editor is left alone, and 0 tells the caller that nothing was
    // undone.
    if (group == nullptr || group->GetKind() != kChangeSurfaceEditor || surface_ == nullptr)
        return 0;
    pressed_ = 0;
    lastDuplicate_ = nullptr;
    group->Invert();
    group->Apply();
    surface_->PlaceFeatures(1);
    KeepLiveSelection();
    if (UndoChangedHook != nullptr)
        UndoChangedHook(group);
    if (owner_ != nullptr)
        owner_->EditDone();
    Refresh(1);
    return 1;
}

// Null when the pane's document is not a design document. Copying then fails with a negative
// result and pasting does nothing.
DesignDocument* SurfaceCanvas::EditDocument() const
{
    return owner_ != nullptr ? dynamic_cast<DesignDocument*>(owner_->GetDocument()) : nullptr;
}

// Returns 0 when the features were written, 1 when none are selected and a negative value on
// failure. Cut and Duplicate go on only after 0. An empty selection still empties the clipboard.
int SurfaceCanvas::CopySelection()
{
    return CopyFeaturesToClipboard(GetClipboardStream(), EditDocument(), selection_);
}

// The list is copied and emptied before the group is applied, so no redraw in between goes through
// features that are being removed. The group holds them as targets for the undo.
void SurfaceCanvas::ClearSelection(const char* name)
{
    if (surface_ == nullptr || selection_.empty())
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr || MakeChangeRecord(group, change::kDelete) == nullptr)
        return;
    const std::vector<DesignFeature*> gone = selection_;
    selection_.clear();
    lastDuplicate_ = nullptr;
    for (DesignFeature* f : gone)
        group->AddFeatureTarget(surface_, f);
    Perform(group, name);
    Refresh(1);
}

// Returns 0 only with at least one feature read, so callers may use the first without a check. 1
// means there was nothing to paste and is silent; a damaged record is reported to the user here.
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
    return r != 0 || pasted->empty() ? 1 : 0;
}

// Gives the shift that brings the first feature to the last click, or to the middle of the pane if
// there was none or it now lies outside. The same shift is used for all, so the pasted features
// keep their places relative to each other.
FixedPoint2 SurfaceCanvas::PasteMove(const DesignFeature* first) const
{
    const RECT& r = VisibleRect();
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (hasClick_ && lastClick_.x >= r.left && lastClick_.x < r.right && lastClick_.y >= r.top
        && lastClick_.y < r.bottom)
        at = lastClick_;
    // On the editor's plane, where the grid is, then back to the plain plane.
    const FixedPoint2 to = surface_->ToEditorPlane(PaneToPlane(at.x, at.y));
    const FixedPoint2 from = surface_->ToEditorPlane(
        first->frame != nullptr ? first->frame->GetTranslation2D() : FixedPoint2{0, 0});
    // The shift is rounded, not the position, so a feature keeps its own offset from the grid. If
    // the step were 10 units, a shift of 27 would become 30 and one of 24 would become 20.
    const auto align = [](int64_t d) {
        const int64_t grid = int64_t(kSurfaceGridStep) << 16;
        return Fixed(std::llround(double(d) / double(grid)) * grid);
    };
    return FromEditorPlane(
        surface_, {align(int64_t(to.x) - from.x), align(int64_t(to.y) - from.y)});
}

// Takes over the features passed in: each ends up as a target of the group or is destroyed. They
// are added and moved in one group, so a single undo removes them. Old selections are dropped
// before the change, and the copies are selected after it, once they are on the surface.
void SurfaceCanvas::PlaceCopies(const std::vector<DesignFeature*>& pasted, FixedPoint2 move,
    int16_t side, const char* name)
{
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* add = group != nullptr ? MakeChange<FeatureChange>(group, change::kAdd) : nullptr;
    auto* shift = add != nullptr ? MakeChange<FeaturePairChange>(group, change::kMoveBy) : nullptr;
    // Each record is made only if the one before it was, so this one test covers the group and
    // both records.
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
        if (group->AddFeatureTarget(surface_, f) == nullptr) {
            // A feature the group did not take has no owner, so it is destroyed; the others are
            // still placed.
            f->Destroy();
            continue;
        }
        kept.push_back(f);
    }
    SelectItem(nullptr, 0);
    surfaceSelected_ = 0;
    Perform(group, name);
    for (DesignFeature* f : kept)
        if (SurfaceHasFeature(surface_, f)) {
            f->editMark = 8;
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(8);
            selection_.push_back(f);
        }
    Refresh(1);
}

void SurfaceCanvas::Paste()
{
    std::vector<DesignFeature*> pasted;
    if (ReadPasted(&pasted) != 0)
        return;
    PlaceCopies(pasted, PasteMove(pasted.front()), kSurfaceEditSide, "Paste");
}

// Copies through the clipboard, so what was there before is replaced. After a Duplicate the copies
// are selected and the original is remembered, and the next one measures how far the copy now is
// from it. With the original at (0, 0) and its copy dragged to (30, 0), the next copy lands at
// (60, 0).
void SurfaceCanvas::Duplicate()
{
    if (surface_ == nullptr || selection_.empty())
        return;
    DesignFeature* const first = selection_.front();
    // The remembered feature counts only while it is still on the surface and is not the one being
    // copied, as the distance to itself would put the copy on top of it.
    DesignFeature* const previous
        = lastDuplicate_ != first && SurfaceHasFeature(surface_, lastDuplicate_) ? lastDuplicate_
                                                                                 : nullptr;
    if (CopySelection() != 0)
        return;
    std::vector<DesignFeature*> pasted;
    if (ReadPasted(&pasted) != 0)
        return;
    FixedPoint2 move{};
    int16_t side = kSurfaceEditSide;
    if (previous != nullptr && first->frame != nullptr && previous->frame != nullptr) {
        // The copies of the last Duplicate were moved: the new ones repeat the move.
        const FixedPoint2 a = previous->frame->GetTranslation2D();
        const FixedPoint2 b = first->frame->GetTranslation2D();
        move = {b.x - a.x, b.y - a.y};
        // The copy goes to the side the remembered feature is on, not to both sides as a first
        // duplicate does.
        side = int16_t(surface_->FindFeatureSide(previous));
    } else {
        // One grid step right and one down, as the side shown sees it.
        const Fixed step = Fixed(kSurfaceGridStep) << 16;
        move = FromEditorPlane(surface_, view_.MapSurfacePoint(step, -step));
    }
    PlaceCopies(pasted, move, side, "Duplicate");
    // Set last, because PlaceCopies changes the selection through SelectItem, which clears it.
    lastDuplicate_ = first;
}

int SurfaceCanvas::AcceptsDrop(Pane* source)
{
    auto* textures = dynamic_cast<TextureDragSource*>(source);
    return surface_ != nullptr && textures != nullptr && textures->Dragging() ? 1 : 0;
}

// A texture dropped on a selected feature goes to the whole selection, on another feature to that
// one alone, and on bare surface to the surface. The selection itself does not change. Outside the
// outline the drop does nothing.
void SurfaceCanvas::Drop(int x, int y, Pane* source, int)
{
    auto* textures = dynamic_cast<TextureDragSource*>(source);
    if (surface_ == nullptr || pressed_ || textures == nullptr || !textures->Dragging())
        return;
    // A drop counts as a click, so the next Paste goes to this place.
    lastClick_ = POINT{x, y};
    hasClick_ = true;
    ProjectOutlines();
    IntPoint p = {x + originX_, y + originY_};
    DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4);
    if (hit != nullptr) {
        const bool selected = std::find(selection_.begin(), selection_.end(), hit) != selection_.end();
        ApplyTexture(textures->DraggedTexture(), selected ? selection_ : std::vector{hit});
        return;
    }
    IntPoint q = {x + originX_, y + originY_};
    if (surface_->HitTestOutline(&q, 0, 0) != nullptr)
        ApplyTexture(textures->DraggedTexture(), {});
}

// The choice comes without a position, so the selection decides: its features first, then the
// surface if that is selected, otherwise nothing happens.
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
    // No feature: the surface itself, on the side shown.
    record->SetValues(texture,
        uint16_t(features.empty() ? (view_.GetOrientation() == 7 ? 0 : 2) : kSurfaceEditSide));
    // An empty list means the surface itself, and the group is told so by a target with no
    // feature. The side in the record is then the one shown, 0 for the inside and 2 for the
    // outside.
    if (features.empty())
        group->AddFeatureTarget(surface_, nullptr);
    for (DesignFeature* f : features)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Texture");
    Refresh(1);
}

// Switches between inside (7) and outside (8) and ignores any other value or the side already
// shown. Features on both sides stay selected, and the zoom is kept; only the origin is mirrored.
void SurfaceCanvas::ShowSide(int orientation)
{
    if ((orientation != 7 && orientation != 8) || orientation == view_.GetOrientation())
        return;
    const int leaving = view_.GetOrientation() == 7 ? 0 : 2;
    // Features of the side left behind leave the selection.
    std::vector<DesignFeature*> kept;
    for (DesignFeature* f : selection_) {
        if (surface_ != nullptr && surface_->FindFeatureSide(f) == leaving) {
            f->editMark = 0;
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(0);
        } else {
            kept.push_back(f);
        }
    }
    selection_ = kept;
    view_.SetSurfaceSide(orientation == 7 ? 0 : 2);
    // The mirror turns x over: the same middle stays in the middle.
    const RECT& r = VisibleRect();
    // The view coordinate in the middle of the pane changes sign. With an origin of 100 and a pane
    // middle of 200 it is 300, so the new origin is -500, which puts -300 in the middle.
    originX_ = -(originX_ + (r.left + r.right) / 2) - (r.left + r.right) / 2;
    SetupView();
    if (surface_ != nullptr)
        surface_->PlaceFeatures(1);
    if (IsAttached())
        Refresh(1);
}

// Joins the bits of all selected features, so a mixed selection can show several opacity classes
// at once. 0xF000 gives 0x10, 0x8000 gives 0x20 and 0x0800 gives 0x40; an empty selection gives 0.
int SurfaceCanvas::GetSelectionState() const
{
    int state = 0;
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
    // Refused during a press, because a command could change the selection or remove the feature
    // that the drag holds.
    if (pressed_)
        return 0;
    switch (code) {
    case kSurfaceCommandUndo:
        return UndoSurfaceEdit();
    case kSurfaceCommandSelectAll:
    case kSurfaceCommandSeal:
        SelectAll(1);
        return 1;
    case kSurfaceCommandUnselectAll:
    case kSurfaceCommandDeal:
        SelectAll(0);
        Refresh(1);
        return 1;
    case kSurfaceCommandCopy:
        CopySelection();
        return 1;
    case kSurfaceCommandCut:
        // Nothing is removed unless the copy was written, so a failed Cut does not lose the
        // features.
        if (CopySelection() == 0)
            ClearSelection("Cut");
        return 1;
    case kSurfaceCommandClear:
        ClearSelection("Clear");
        return 1;
    case kSurfaceCommandPaste:
        Paste();
        return 1;
    case kSurfaceCommandDuplicate:
        Duplicate();
        return 1;
    case kSurfaceCommandInside:
        ShowSide(7);
        return 1;
    case kSurfaceCommandOutside:
        ShowSide(8);
        return 1;
    case kSurfaceCommandOpposite:
        ShowSide(view_.GetOrientation() == 7 ? 8 : 7);
        return 1;
    case kSurfaceCommandHide:
    case kSurfaceCommandShow:
        // The pair shares one call: the flag is set for the first command and cleared for the
        // second. The caller's argument is passed through, as the strip does with its Ctrl bit.
        SetObjectFlag(2, arg, code == kSurfaceCommandHide);
        return 1;
    case kSurfaceCommandLock:
    case kSurfaceCommandUnlock:
        SetObjectFlag(1, arg, code == kSurfaceCommandLock);
        return 1;
    case kSurfaceCommandToBack:
        ChangeOrder(-32000);
        return 1;
    case kSurfaceCommandToFront:
        ChangeOrder(32000);
        return 1;
    case kSurfaceCommandBackward:
        ChangeOrder(-1);
        return 1;
    case kSurfaceCommandForward:
        ChangeOrder(1);
        return 1;
    case kSurfaceCommandUnrotate:
        ResetTransform(kSurfaceToolRotate);
        return 1;
    case kSurfaceCommandUnscale:
        ResetTransform(kSurfaceToolResize);
        return 1;
    default:
        return Pane::DoCommand(code, arg);
    }
}

// ---- The pane --------------------------------------------------------------------------------

SurfacePane::SurfacePane(Document* document, DesignSurface* target) : document_(document)
{
    // Construction can stop early, without a frame, a target or a window. The window pointer is
    // then null, and NewSurfaceChild tests it to throw the pane away.
    FrameWindow* frame = GetCurrentFrame();
    frame_ = frame;
    if (frame == nullptr || target == nullptr)
        return;
    RECT content{};
    frame->GetDocumentAreaRect(&content);
    const int width = 440, height = 340;
    // Beside the design window's palettes, which stand at the right.
    const int left = 8;
    const int top = std::max<int>(8, (content.bottom - content.top - height) / 2);
    RECT r{left, top, left + width, top + height};
    window_ = NewEditorWindow(frame, r, "Surface", 240, 160);
    if (window_ == nullptr)
        return;
    strip_ = new SurfaceToolStrip(this);
    canvas_ = new SurfaceCanvas(this);
    window_->AddPane(strip_);
    window_->AddPane(canvas_);
    window_->SetTitle("Surface");
    // Comes last, when both panes are in the window, because it fits the view to the canvas's
    // visible rectangle.
    canvas_->SetSurface(target);
}

// The surface is released first, while the canvas still exists. The pointers are then cleared
// before the window is destroyed, so a call of ForgetWindow on the way finds nothing left to do.
// The panes are not deleted here, as they go with the window.
SurfacePane::~SurfacePane()
{
    if (canvas_ != nullptr)
        canvas_->SetSurface(nullptr);
    if (window_ != nullptr) {
        Window* w = window_;
        window_ = nullptr;
        canvas_ = nullptr;
        strip_ = nullptr;
        w->Destroy();
    }
}

void SurfacePane::ForgetWindow()
{
    // The panes go with the window: the surface's outlines go first, while it is still there.
    if (canvas_ != nullptr)
        canvas_->SetSurface(nullptr);
    window_ = nullptr;
    canvas_ = nullptr;
    strip_ = nullptr;
}

void SurfacePane::SetTitle(const char*)
{
    // The editor's title stays its own, whatever the document is called.
    if (window_ != nullptr)
        window_->SetTitle("Surface");
}

void SurfacePane::PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (window_ == nullptr)
        return;
    RECT r{left, top, right, bottom};
    window_->SetBounds(&r);
}

void SurfacePane::ShowWindow()
{
    if (window_ != nullptr)
        window_->Show();
}

void SurfacePane::BringToFront()
{
    if (window_ != nullptr)
        window_->BringToFront();
}

void SurfacePane::HandleEvent(int32_t kind, int32_t event)
{
    // Only the window the user works in takes the double-clicked texture.
    if (kind == 6 && event == 1007 && active_ && canvas_ != nullptr && window_ != nullptr
        && window_->IsVisible() && CurrentTextureHook != nullptr)
        canvas_->ApplyChosenTexture(CurrentTextureHook(dynamic_cast<DesignDocument*>(document_)));
}

int SurfacePane::HasSelection() const
{
    return canvas_ != nullptr && !canvas_->Selection().empty() ? 1 : 0;
}

// Looks into the buffer directly, without reading from the stream. At least four bytes are needed
// for the check word, which is stored with its highest byte first: 0x46, 0x45, 0x41, 0x54 make
// 0x46454154.
int SurfacePane::CanAcceptClipboard() const
{
    ChunkStream* clipboard = GetClipboardStream();
    int32_t size = 0;
    if (clipboard == nullptr || clipboard->GetSize(&size) != 0 || size < 4
        || clipboard->GetBuffer() == nullptr)
        return 0;
    // Only a record of surface features: its check word leads.
    const auto* bytes = static_cast<const uint8_t*>(clipboard->GetBuffer()->Lock());
    if (bytes == nullptr)
        return 0;
    const uint32_t word = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16)
        | (uint32_t(bytes[2]) << 8) | bytes[3];
    clipboard->GetBuffer()->Unlock();
    return word == uint32_t(kClipboardFeaturesWord) ? 1 : 0;
}

// Null is ignored here, so the editor keeps its surface; emptying it is done on the canvas.
void SurfacePane::SetTarget(DesignSurface* target)
{
    if (canvas_ != nullptr && target != nullptr)
        canvas_->SetSurface(target);
}

DesignSurface* SurfacePane::GetTarget() const
{
    return canvas_ != nullptr ? canvas_->GetSurface() : nullptr;
}

// Redraws the strip alone. The canvas reads the tool at the next press, so a drag under way is not
// disturbed.
void SurfacePane::SetTool(int tool)
{
    tool_ = tool;
    if (strip_ != nullptr)
        strip_->Refresh(1);
}

// Applies to features made from now on; those already on the surface keep their opacity.
void SurfacePane::SetOpacity(uint16_t value)
{
    opacity_ = value;
    if (strip_ != nullptr)
        strip_->Refresh(1);
}

void SurfacePane::EditDone()
{
    if (document_ != nullptr)
        document_->SetDirty(1);
    InvalidateDesignCanvases();
}

// ---- Opening it ------------------------------------------------------------------------------

int32_t FacingSurface(DesignObject* object, int dx, int dy, int dz)
{
    if (object == nullptr)
        return -1;
    // The largest dot product belongs to the normal closest to the given direction, if the normals
    // are of equal length. Starting from the lowest value lets a surface facing away be chosen
    // when there is no better one. -1 is left when no surface has a polygon.
    int32_t best = -1;
    int64_t bestDot = INT64_MIN;
    for (int32_t k = 0; k < object->CountSurfaces(); k++) {
        const SurfaceRender* polygon = object->GetSurfacePolygon(k);
        if (polygon == nullptr || object->GetSurface(k) == nullptr)
            continue;
        const int64_t dot = int64_t(polygon->normal[0]) * dx + int64_t(polygon->normal[1]) * dy
            + int64_t(polygon->normal[2]) * dz;
        // On a tie the surface with the lower index stays.
        if (dot > bestDot) {
            bestDot = dot;
            best = k;
        }
    }
    return best;
}

namespace {

// The front design view's one selected object and its surface facing that view's viewer.
DesignSurface* SurfaceOfDesignSelection(Document* document)
{
    auto* design = dynamic_cast<DesignWindowChild*>(document->FindChildWindow('M'));
    ViewPane* view = design != nullptr ? design->GetViewPane() : nullptr;
    auto* canvas = view != nullptr ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
    if (canvas == nullptr)
        return nullptr;
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    // With none or several selected there is no single object to open, so no editor is made.
    if (selected.size() != 1)
        return nullptr;
    // Towards the viewer of each design view: top, bottom, front, back, right, left.
    static const int toward[7][3]
        = {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
    const int o = view->GetViewState() != nullptr ? view->GetViewState()->GetOrientation() : 1;
    // The orientation is the row number, from 1 to 6. Row 0 repeats the view from the top and
    // takes any other value, so the index stays inside the table.
    const int* d = toward[o >= 1 && o <= 6 ? o : 0];
    const int32_t k = FacingSurface(selected[0], d[0], d[1], d[2]);
    return k >= 0 ? dynamic_cast<DesignSurface*>(selected[0]->GetSurface(k)) : nullptr;
}

// Called by the document when it makes a child window of this kind. OpenSurfaceEditor leaves its
// surface in g_surfaceTarget; if the window is made another way, the surface comes from the design
// view's selection.
ViewEntry* NewSurfaceChild(Document* document, int32_t kind)
{
    if (kind != kSurfaceWindowKind || document == nullptr)
        return nullptr;
    DesignSurface* target
        = g_surfaceTarget != nullptr ? g_surfaceTarget : SurfaceOfDesignSelection(document);
    if (target == nullptr)
        return nullptr;
    auto* pane = new SurfacePane(document, target);
    if (pane->GetWindow() == nullptr) {
        delete pane;
        return nullptr;
    }
    return pane;
}

} // namespace

SurfacePane* FindSurfaceEditor(Document* document)
{
    return document != nullptr
        ? dynamic_cast<SurfacePane*>(document->FindChildWindow(kSurfaceWindowKind))
        : nullptr;
}

// A document has one surface editor that is reused: an open one is given the new surface and
// brought forward. Returns null for an index out of range, a surface of another type or a window
// that could not be made.
SurfacePane* OpenSurfaceEditor(Document* document, DesignObject* object, int32_t surfaceIndex)
{
    if (document == nullptr || object == nullptr || surfaceIndex < 0
        || surfaceIndex >= object->CountSurfaces())
        return nullptr;
    auto* surface = dynamic_cast<DesignSurface*>(object->GetSurface(surfaceIndex));
    if (surface == nullptr)
        return nullptr;
    if (SurfacePane* open = FindSurfaceEditor(document)) {
        open->SetTarget(surface);
        open->BringToFront();
        return open;
    }
    g_surfaceTarget = surface;
    ViewEntry* child = document->CreateChildWindow(nullptr, kSurfaceWindowKind);
    // Cleared as soon as the window is made, so a later one opened without a surface uses the
    // selection and not a pointer that may be dead by then.
    g_surfaceTarget = nullptr;
    return dynamic_cast<SurfacePane*>(child);
}

void SurfaceEditorObjectRemoved(DesignObject* object)
{
    for (SurfaceCanvas* canvas : LiveSurfaceCanvases()) {
        if (object == nullptr || canvas->GetObject() != object)
            continue;
        // The editor shows nothing of an object that is gone, and closes.
        canvas->SetSurface(nullptr);
        // Posted and not sent: the window closes after this loop has ended. Closing it at once
        // would destroy the canvas, whose destructor takes it out of the very list being walked.
        if (canvas->GetWindow() != nullptr && canvas->GetWindow()->GetHWND() != nullptr)
            PostMessageA(canvas->GetWindow()->GetHWND(), WM_CLOSE, 0, 0);
    }
}

// Has to run before the first editor is opened, since the document finds NewSurfaceChild through
// this registration.
void InstallSurfaceEditor()
{
    SetDocumentWindowFactory(kSurfaceWindowKind, NewSurfaceChild);
}
