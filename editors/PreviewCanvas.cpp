/*
 * Shows a model that the mouse turns through a trackball and that can keep turning after release.
 * MouseDown starts a drag, TrackControls turns by each step, MouseUp flings, and CoastStep goes on
 * turning while there is momentum. Draw projects the model through the trackball's matrix and sets
 * the origin that steps and hit tests use. The tumble canvas adds its own cube, turns to a
 * double-clicked face and reports turns to its target.
 */
#include "editors/PreviewCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>

#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

// The axes of each drag mode: 0 free, 1 turn, 2 roll, 3 tilt.
constexpr uint8_t kDragModeAxes[4] = {0, kTrackballTurn, kTrackballRoll, kTrackballTilt};

// Adds one when the half bit is set: 1.5 (0x18000) gives 2, while -1.5 gives -2 + 1 = -1, so
// halves go up, not away from zero.
inline int32_t PreviewRoundHalfUp(Fixed v) { return (v >> 16) + ((v & 0x8000) ? 1 : 0); }

} // namespace

Surface* ObjectFaceSurface(ModelObject* object, int32_t i)
{
    if (i < 0 || object == nullptr || object->GetSurfacePolygon(i) == nullptr)
        return nullptr;
    return object->GetSurface(i);
}

void TurnTrackballToFace(Trackball* trackball, Surface* s, Pane* pane)
{
    if (trackball == nullptr || s == nullptr || s->GetFrame() == nullptr)
        return;
    Transform t;
    t.RotateAbout({0, -0x19220, 0}, {0, 0, 0});
    t.Concat(*s->GetFrame());
    // Only directions count, so the translation is dropped before two axes, each 16384 long, are
    // carried back through the inverse. Rounded, they become the first six matrix entries to
    // reach.
    t.SetTranslation({0, 0, 0});
    const FixedPoint3 a = t.ApplyInverse({16384 << 16, 0, 0});
    const FixedPoint3 b = t.ApplyInverse({0, 16384 << 16, 0});
    const int32_t target[6]
        = {PreviewRoundHalfUp(a.x), PreviewRoundHalfUp(a.y), PreviewRoundHalfUp(a.z),
            PreviewRoundHalfUp(b.x), PreviewRoundHalfUp(b.y), PreviewRoundHalfUp(b.z)};
    int32_t m0[9];
    trackball->GetMatrix(m0);
    for (int step = 1; step <= 4; step++) {
        // Each step blends from the starting matrix, not from the step before: 0 towards 16384
        // gives 4096, 8192, 12288, 16384. Blending spoils the axes' lengths and right angles, so
        // Orthonormalize must follow before the matrix is drawn with.
        for (int k = 0; k < 6; k++)
            trackball->matrix[k] = (target[k] * step + m0[k] * (4 - step)) >> 2;
        trackball->Orthonormalize();
        if (pane != nullptr)
            pane->Refresh(kDrawInPlace);
    }
    if (pane != nullptr)
        pane->Refresh(kDrawInPlace);
}

PreviewCanvas::PreviewCanvas(int paneFlags, WireframeModel* m)
    : Pane(paneFlags), TrackballDrag(this), model(m)
{
    if (model == nullptr)
        model = new LabelledCubeModel();
    view.Init();
    model->Init();
    model->SetView(&view);
    trackball.Init();
    dx = dy = 0;
}

PreviewCanvas::~PreviewCanvas()
{
    StopCoasting();
    // Releasing the cube can call SetObject, which uses the model, so this must come before the
    // model is destroyed.
    ReleaseCube();
    if (model != nullptr)
        model->Destroy();
    model = nullptr;
}

void PreviewCanvas::ReleaseCube()
{
    if (cube_ != nullptr) {
        // The canvas lets go of the cube before destroying it. The pointers are cleared so that a
        // second call does nothing, as when the tumble canvas's destructor is followed by this
        // base's.
        if (object == cube_)
            SetObject(nullptr);
        cube_->Destroy();
        cube_ = nullptr;
    }
    if (world != nullptr) {
        world->Release();
        world = nullptr;
    }
}

void PreviewCanvas::SetObject(ModelObject* o)
{
    object = o;
    model->SetObject(o);
    model->pivot = o != nullptr && o->localTransform != nullptr
        ? o->localTransform->GetTranslation()
        : FixedPoint3{0, 0, 0};
    // The fit follows the object shown.
    if (o != nullptr && IsAttached())
        LayoutChanged();
}

int PreviewCanvas::MakeCube(Fixed a)
{
    ReleaseCube();
    DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    if (square == nullptr)
        return kResultFailed;
    // For a of 100 the corners lie at -100 and 100 and the extrusion runs from 100 to -100: a cube
    // of side 200 about the origin.
    const FixedPoint2 corners[4] = {{-a, -a}, {-a, a}, {a, a}, {a, -a}};
    for (const FixedPoint2& c : corners)
        square->Append(&c);
    world = new (std::nothrow) World();
    if (world == nullptr || world->Attach(nullptr) != 0) {
        delete world;
        world = nullptr;
        square->Destroy();
        return kResultFailed;
    }
    cube_ = world->NewObject();
    if (cube_ == nullptr) {
        square->Destroy();
        ReleaseCube();
        return kResultFailed;
    }
    cube_->Init(world);
    cube_->MakeExtrusion(2, 1, square, a, -a);
    cube_->SetColor(ModelColor{0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
    square->Destroy();
    model->MarkForBuild();
    SetObject(cube_);
    return 0;
}

void PreviewCanvas::LayoutChanged()
{
    const RECT& r = VisibleRect();
    const IntRect fit = {r.left + 10, 10, r.right - 10, r.bottom - 10};
    const Fixed z = model->FitZoom(fit);
    if (z != zoom) {
        zoom = z;
        model->MarkForBuild();
    }
}

void PreviewCanvas::Draw(int, int, int)
{
    DrawControls();
    const RECT& r = VisibleRect();
    // A right edge of 200 gives -100, so a pointer x of 100 becomes 0. The tumble canvas adds the
    // same origin before its hit test, so clicks match what was last drawn.
    originX = (-r.right) >> 1;
    originY = (-r.bottom) >> 1;
    view.Setup({r.left, r.top, r.right, r.bottom}, {-4800, -4800, 4800, 4800}, originX, originY,
        zoom, GetPaneDepth());
    model->Project(trackball.matrix);
    model->Draw();
}

void PreviewCanvas::MouseDown(int x, int y, int flags)
{
    StopCoasting();
    dragMode = 0;
    buttons = flags;
    startX = lastX = x;
    startY = lastY = y;
}

void PreviewCanvas::MouseUp(int, int, int) { Fling(); }

void PreviewCanvas::CoastStep()
{
    Focus();
    // Flags of 0 stand for no button held, so tracking takes its momentum branch instead of
    // keeping a new step.
    TrackControls(lastX, lastY, 0, 1);
    Unfocus();
}

void PreviewCanvas::TrackControls(int x, int y, int flags, int)
{
    const int32_t r = std::min(centreX_, centreY_);
    buttons = flags;
    if (PointerEvent(flags).held()) {
        KeepStep(x, y, lastX, lastY, originX, originY);
        if (!PointerEvent(flags).shift()) {
            dragMode = 0;
        } else if (dragMode == 0) {
            // An axis once found holds until a move without Shift; an answer of 0 leaves the mode
            // at 0, so the next move asks again. Roll gives index 2. An axis outside the table
            // gives 4, which the test below treats as free.
            const uint8_t axis = ShiftDragAxis({x, y}, {centreX_, centreY_}, {startX, startY}, r);
            dragMode = uint8_t(std::find(std::begin(kDragModeAxes), std::end(kDragModeAxes), axis)
                - std::begin(kDragModeAxes));
        }
        if (HasStep()) {
            TurnByStep(dragMode < 4 ? kDragModeAxes[dragMode] : 0, r);
            Draw(kDrawInPlace, 0, 0);
        }
        lastX = x;
        lastY = y;
    } else if (momentum) {
        TurnByStep(0, r);
        Draw(kDrawInPlace, 0, 0);
    }
}

Surface* PreviewCanvas::GetFaceSurface(int32_t i) { return ObjectFaceSurface(object, i); }

void PreviewCanvas::TurnToFace(int32_t i) { TurnTrackballToFace(&trackball, GetFaceSurface(i), this); }

// ---------------------------------------------------------------------------------------------

TumblePreviewCanvas::TumblePreviewCanvas(int paneFlags) : PreviewCanvas(paneFlags, nullptr)
{
    target = nullptr;
    MakeCube(100 << 16);
    model->SetDrawFlags(kWireFrame);
}

TumblePreviewCanvas::~TumblePreviewCanvas() { ReleaseCube(); }

void TumblePreviewCanvas::Report()
{
    if (target != nullptr)
        target->Notify(nullptr, kEventEdit, kPreviewTurned, 0);
}

void TumblePreviewCanvas::MouseDown(int x, int y, int flags)
{
    pressX = x;
    pressY = y;
    if (!PointerEvent(flags).doubleClick()) {
        PreviewCanvas::MouseDown(x, y, flags);
        return;
    }
    StopCoasting();
    const int32_t face = model->HitFace(x + originX, y + originY);
    if (face == -1)
        return;
    TurnToFace(face);
    Report();
}

void TumblePreviewCanvas::TrackControls(int x, int y, int flags, int inside)
{
    // Saved before the base call, which moves lastX and lastY to this position during a drag and
    // would hide the move from the test below.
    const int32_t wasX = lastX, wasY = lastY;
    SetCursorKind(kCursorTurn);
    PreviewCanvas::TrackControls(x, y, flags, inside);
    const PointerEvent event(flags);
    // With Ctrl down the cube still turns, but the target is not told at each move; MouseUp
    // reports if the pointer ended away from the press.
    if (!event.ctrl() && (x != wasX || y != wasY) && event.held()) {
        Report();
        Focus();
    }
    lastX = x;
    lastY = y;
}

void TumblePreviewCanvas::MouseUp(int x, int y, int flags)
{
    if (lastX != pressX || lastY != pressY) {
        Report();
        Focus();
        pressX = lastX;
        pressY = lastY;
    }
    PreviewCanvas::MouseUp(x, y, flags);
}

void TumblePreviewCanvas::Draw(int kind, int h, int v)
{
    BeginDraw();
    const RECT& r = VisibleRect();
    if (GetPaneDepth() < 4) {
        PortEraseRect(&r);
    } else {
        PortSetForeColor({0xBAE1, 0xBAE1, 0xBAE1});
        PortPaintRect(&r);
        PortSetForeColor({0, 0, 0});
    }
    PortFrameRect(&r);
    // The model goes over the background and frame, and the copy comes after it, so the finished
    // picture is what gets copied.
    PreviewCanvas::Draw(kind, h, v);
    CopyFromOffscreen(&r);
    EndDraw();
}

void TumblePreviewCanvas::ComputeLayout(RECT* rect, POINT*, int, int flag)
{
    if (target != nullptr)
        target->GetControlRect(rect, flag, 27);
}

void TumblePreviewCanvas::Rotate(int32_t a, int32_t b)
{
    // Starting from zero makes the angles absolute. Each is a signed 16-bit half: a = 0x00010002
    // gives Tilt(-64) and Roll(-128), and b = 0xFFFF reads as -1 and gives Turn(64). Keep the
    // order of the calls, since rotations do not commute.
    trackball.SetAngles(0, 0, 0);
    trackball.Turn(-int32_t(int16_t(b & 0xFFFF)) * 64);
    trackball.Tilt(-int32_t(int16_t((a >> 16) & 0xFFFF)) * 64);
    trackball.Roll(-int32_t(int16_t(a & 0xFFFF)) * 64);
    trackball.Orthonormalize();
    Refresh(kDrawWhole);
}
