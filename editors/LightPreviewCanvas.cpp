/*
 * Edits are made to a copy of the target's lights that hangs on the preview cube, so the target
 * keeps its own until the owner applies them. SelectLight carries a light's direction through the
 * current view into the arrow's matrix, and UpdateLightFromArrow goes the opposite way. One
 * inherited trackball drives both kinds of drag: MouseDown puts the arrow's turn into it and the
 * view into heldView_, and MouseUp changes them back, so code running in between must test
 * arrowDrag_. Draw lights the faces afresh from the working copy on each pass, and menu commands
 * reach the owner through DoCommand.
 */
#include "editors/LightPreviewCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/LightingWindow.h"
#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/SurfaceRender.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/PortDrawing.h"

namespace {

// Brings the product of two numbers back down by 14 bits, to the nearest: 0x2000 gives 1, 0x1FFF
// gives 0. The 64-bit argument keeps the product from overflowing first.
int32_t LightRound14(int64_t v) { return int32_t((v + 0x2000) >> 14); }

} // namespace

// ---- The "Light" menu ------------------------------------------------------------------------

LightMenu::LightMenu(Pane* canvas) : Menu("Light", GetCurrentFrame()), canvas_(canvas)
{
    SetSortOrder(4);
    Menu::Item(AppendItem("Apply Changes"))->letter = 'A';
    Menu::Item(AppendItem("Revert"))->letter = 'R';
    AppendSeparator();
    Menu::Item(AppendItem("New Light"))->letter = 'N';
    Menu::Item(AppendItem("Delete Light"))->letter = 'D';
}

int LightMenu::DoCommand(int item, int)
{
    // Indexed by the item's place in the menu, counted from 1. The separator takes place 3, hence
    // the 0 there; a new item must be added in both lists at the same place.
    static constexpr int32_t codes[6]
        = {0, kCommandApplyLights, kCommandRevertLights, 0, kCommandNewLight, kCommandDeleteLight};
    if (item < 1 || item > 5 || codes[item] == 0)
        return 0;
    // The canvas answers its own menu, whichever of the window's panes has the keys.
    return canvas_->DoCommand(codes[item], 0);
}

// ---- The canvas ------------------------------------------------------------------------------

LightPreviewCanvas::LightPreviewCanvas(LightingPane* owner) : owner_(owner)
{
    arrow.Init();
    MakeCube(100 << 16);
    model->SetDrawFlags(kWireFill | kWireFrame);
    menu_ = new LightMenu(this);
    GetMenuList()->push_back(menu_);
}

LightPreviewCanvas::~LightPreviewCanvas()
{
    // Emptied before the menu is deleted, so that the base destructor finds no dangling pointer in
    // the list.
    GetMenuList()->clear();
    delete menu_;
}

LightList* LightPreviewCanvas::WorkingLights() const
{
    return cube_ != nullptr ? cube_->lights : nullptr;
}

LightList* LightPreviewCanvas::EnsureLightList(const ModelObject* target)
{
    // Once made, the copy is returned whatever the target, so a change of target needs
    // ForgetLightList first.
    if (made_ || cube_ == nullptr)
        return WorkingLights();
    LightList* copy = LightList::Create();
    if (copy == nullptr)
        return WorkingLights();
    if (const LightList* from = target != nullptr ? target->FindLights() : nullptr)
        from->CopyTo(copy);
    // The selection points into the list about to be replaced.
    selected_ = nullptr;
    cube_->SetLights(copy);
    made_ = 1;
    return copy;
}

void LightPreviewCanvas::SelectLight(Light* light)
{
    selected_ = light;
    // A light with a negative value counts as the subject: white ground and no arrow, though
    // selected_ still holds it.
    const bool subject = light == nullptr || light->value < 0;
    const bool ambient = !subject && light->IsAmbient();
    display_ = ambient ? RGB16{light->color[0], light->color[1], light->color[2]}
                       : RGB16{0xFFFF, 0xFFFF, 0xFFFF};
    if (!subject && !ambient) {
        // The light's direction seen from the viewer: the arrow's first row.
        const int32_t* v = trackball.matrix;
        // Direction times view matrix. Directions count 256 as one and matrices 0x4000, hence the
        // shift by 6 below: (0, 256, 0) in an unturned view gives a first row of (0, 0x4000, 0).
        int32_t row[3] = {0, 0, 0};
        for (int j = 0; j < 3; j++)
            for (int i = 0; i < 3; i++)
                row[j] += LightRound14(int64_t(light->direction[i]) * v[3 * i + j]);
        // Rows 1 and 2 are rebuilt around the first, from the axis it leans on least.
        arrow.matrix[0] = row[0] << 6;
        arrow.matrix[1] = row[1] << 6;
        arrow.matrix[2] = row[2] << 6;
        int least = 0;
        for (int k = 1; k < 3; k++)
            if (std::abs(row[k]) < std::abs(row[least]))
                least = k;
        // The axis with the smallest share cannot lie along the first row, which would leave
        // Orthonormalize no second direction. For (0, 256, 0) it is axis 0, the first of the two
        // tied.
        for (int k = 0; k < 3; k++)
            arrow.matrix[3 + k] = k == least ? 0x4000 : 0;
        arrow.Orthonormalize();
        arrowMode_ = 1;
    } else {
        arrowMode_ = 0;
    }
    Refresh(kDrawWhole);
}

void LightPreviewCanvas::UpdateLightFromArrow()
{
    if (!arrowMode_ || selected_ == nullptr)
        return;
    // During a drag the trackball holds the arrow and heldView_ the view; otherwise each is in its
    // own place.
    const int32_t* a = arrowDrag_ ? trackball.matrix : arrow.matrix;
    const int32_t* v = arrowDrag_ ? heldView_ : trackball.matrix;
    int16_t d[3];
    for (int i = 0; i < 3; i++) {
        int32_t sum = 0;
        // The view's rows are used here where SelectLight used its columns, which undoes that turn
        // as long as the view is a pure rotation.
        for (int j = 0; j < 3; j++)
            sum += LightRound14(int64_t(a[j]) * v[3 * i + j]);
        d[i] = int16_t(sum >> 6);
    }
    // A press that turns nothing must not mark the lights as changed, or closing would ask to
    // apply them.
    if (d[0] == selected_->direction[0] && d[1] == selected_->direction[1]
        && d[2] == selected_->direction[2])
        return;
    // A turn that rounds to nothing would make the light ambient: it keeps its direction.
    if (d[0] == 0 && d[1] == 0 && d[2] == 0)
        return;
    selected_->SetDirection(d[0], d[1], d[2]);
    if (owner_ != nullptr)
        owner_->SetChanged(1);
}

void LightPreviewCanvas::SetAxes(uint8_t flags)
{
    trackball.SetAxes(flags);
    arrow.SetAxes(flags);
}

void LightPreviewCanvas::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (owner_ != nullptr)
        owner_->GetControlRect(kLightingCanvasId, rect);
}

void LightPreviewCanvas::LightFaces()
{
    const LightList* lights = WorkingLights();
    for (SurfaceRender* f : model->Faces()) {
        const ModelColor base = f->surface != nullptr ? f->surface->GetColor(2)
            : cube_ != nullptr                        ? cube_->GetColor(2)
                                                      : ModelColor{0xFFFF, 0xFFFF, 0xFFFF};
        uint16_t in[3] = {base.red, base.green, base.blue};
        // Without a light list the faces stay black.
        uint16_t out[3] = {0, 0, 0};
        if (lights != nullptr)
            lights->Illuminate(out, in, f->worldNormal);
        f->outsideBase = ModelColor{out[0], out[1], out[2]};
    }
}

void LightPreviewCanvas::DrawArrow()
{
    if (!arrowMode_ || selected_ == nullptr)
        return;
    const int32_t* a = arrowDrag_ ? trackball.matrix : arrow.matrix;
    const RECT& r = VisibleRect();
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Three eighths of the shorter side, but at least 20: a pane of 160 by 200 gives 60.
    const int length = std::max(20, std::min(r.right - r.left, r.bottom - r.top) * 3 / 8);
    // Screen x along the first column, up along the third; the depth shortens the arrow.
    const int tx = cx + int(int64_t(a[0]) * length / 0x4000);
    // Subtracted because screen y grows downward.
    const int ty = cy - int(int64_t(a[2]) * length / 0x4000);
    PortSetPattern(selected_->enabled ? 1 : 3);
    PortSetForeColor(RGB16{selected_->color[0], selected_->color[1], selected_->color[2]});
    PortSetPenSize(5, 5);
    // The pen hangs right of and below its point, so starting 2 back centres the 5-pixel stroke on
    // the thin black line.
    PortMoveTo(cx - 2, cy - 2);
    PortLineTo(tx - 2, ty - 2);
    PortSetPenSize(1, 1);
    PortSetForeColor(RGB16{0, 0, 0});
    PortMoveTo(cx, cy);
    PortLineTo(tx, ty);
    RECT head{tx - 4, ty - 4, tx + 5, ty + 5};
    PortPaintRect(&head);
    PortSetPattern(1);
    PortPenNormal();
}

void LightPreviewCanvas::Draw(int kind, int hScroll, int vScroll)
{
    if (BeginDraw() != 0)
        return;
    const RECT& r = VisibleRect();
    PortSetPattern(1);
    PortSetForeColor(display_);
    PortPaintRect(&r);
    int32_t turned[9];
    // During a drag this is the arrow's turn, kept while the trackball is lent to the view for
    // drawing the cube.
    trackball.GetMatrix(turned);
    if (arrowDrag_)
        trackball.SetMatrix(heldView_);
    // The faces are built at the view's zoom, so the view is set up as the drawing will.
    originX = (-r.right) >> 1;
    // Minus half the height, so a bottom of 200 gives -100. MouseDown adds the same origin to find
    // the face under a click.
    originY = (-r.bottom) >> 1;
    view.Setup({r.left, r.top, r.right, r.bottom}, {-4800, -4800, 4800, 4800}, originX, originY,
        zoom, GetPaneDepth());
    if (model->needsBuild)
        model->Build();
    // After the build, whose faces it colours, and before the base class draws them.
    LightFaces();
    // The arrow behind the cube when it points away from the viewer, else in front.
    const int32_t* a = arrowDrag_ ? turned : arrow.matrix;
    const bool behind = a[1] > 0;
    if (behind) {
        // DrawArrow reads the trackball during a drag, so the arrow's turn goes in for that call
        // and the view comes back for the cube.
        if (arrowDrag_)
            trackball.SetMatrix(turned);
        DrawArrow();
        if (arrowDrag_)
            trackball.SetMatrix(heldView_);
    }
    PreviewCanvas::Draw(kind, hScroll, vScroll);
    // The arrow's turn must be back before the arrow is drawn in front, and for the drag to go on
    // from it.
    if (arrowDrag_)
        trackball.SetMatrix(turned);
    if (!behind)
        DrawArrow();
    CopyFromOffscreen(&r);
    EndDraw();
}

void LightPreviewCanvas::MouseDown(int x, int y, int flags)
{
    if (PointerEvent(flags).doubleClick()) {
        const int32_t face = model->HitFace(x + originX, y + originY);
        if (face >= 0 && !arrowMode_) {
            TurnToFace(face);
            if (owner_ != nullptr)
                owner_->Notify(this, kEventEdit, kLightingTurnedToFace, 0);
        }
        return;
    }
    // A second press before the release must not save the arrow's turn as the view.
    if (arrowMode_ && !arrowDrag_) {
        trackball.GetMatrix(heldView_);
        trackball.SetMatrix(arrow.matrix);
        arrowDrag_ = 1;
    }
    PreviewCanvas::MouseDown(x, y, flags);
}

void LightPreviewCanvas::MouseUp(int x, int y, int flags)
{
    if (arrowDrag_) {
        // The order matters: coasting ends first so that it cannot go on to turn the view, the
        // light takes its direction while arrowDrag_ still says what the trackball holds, and only
        // then is the view restored.
        StopCoasting();
        UpdateLightFromArrow();
        arrow.SetMatrix(trackball.matrix);
        trackball.SetMatrix(heldView_);
        arrowDrag_ = 0;
        Refresh(kDrawWhole);
        return;
    }
    PreviewCanvas::MouseUp(x, y, flags);
}

void LightPreviewCanvas::TrackControls(int x, int y, int flags, int inside)
{
    // The base class moves the trackball first, so the light follows this movement and not the one
    // before.
    PreviewCanvas::TrackControls(x, y, flags, inside);
    if (arrowDrag_)
        UpdateLightFromArrow();
}

int LightPreviewCanvas::DoCommand(int32_t code, int32_t arg)
{
    if (owner_ == nullptr)
        return 0;
    switch (code) {
    case kCommandNewLight:
        owner_->NewLight();
        return 1;
    case kCommandDeleteLight:
        owner_->DeleteLight();
        return 1;
    case kCommandApplyLights:
        owner_->Apply();
        // Apply leaves the changed mark alone, so it is cleared here; Revert clears its own.
        owner_->SetChanged(0);
        return 1;
    case kCommandRevertLights:
        owner_->Revert();
        return 1;
    case kCommandMomentum:
        momentum = !momentum;
        return 1;
    default:
        // A code the owner does not handle, or an edit that returns 0, passes on to the base
        // class.
        return owner_->EditCommand(code) ? 1 : PreviewCanvas::DoCommand(code, arg);
    }
}
