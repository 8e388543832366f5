// Panes that show one model object as a wireframe turned by a trackball: the object fitted into
// the pane and centred, dragged to turn (Shift keeps one axis), coasting on after the button is
// released while momentum is on. The tumble preview is the small lettered orientation cube that
// reports every turn to its target.
#pragma once

#include <cstdint>

#include "editors/DesignViewState.h"
#include "editors/Trackball.h"
#include "editors/TrackballDrag.h"
#include "editors/WireframeModel.h"
#include "framework/Framework.h"
#include "model/DocumentEvents.h"
#include "platform/InputFlags.h"

class Surface;
class World;
class ModelObject;

// What a tumble preview tells about its turns and asks for its place.
class PreviewTarget {
public:
    virtual ~PreviewTarget() = default;
    virtual void Notify(void* sender, int kind, int code, int value) = 0;
    // The rectangle (window bounds in, the control's place out) of the control `id`.
    virtual void GetControlRect(RECT* rect, int flag, int id) = 0;
};

// The code a tumble preview sends on each turn.
constexpr int kPreviewTurned = kCodeTurned;

// The object's face i as a surface (its record made on demand), null for none.
Surface* ObjectFaceSurface(ModelObject* object, int32_t i);
// Turns the trackball in four steps until the surface looks at the viewer; the pane is drawn
// again in place after each.
void TurnTrackballToFace(Trackball* trackball, Surface* surface, Pane* pane);

class PreviewCanvas : public Pane, public TrackballDrag {
public:
    // A subclass that shows another kind of model hands it in; else a lettered cube model.
    explicit PreviewCanvas(int paneFlags = 0, WireframeModel* model = nullptr);
    ~PreviewCanvas() override;

    void Draw(int kind, int hScroll, int vScroll) override;
    void LayoutChanged() override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;

    // Shows the object (not owned); its translation becomes the model's pivot.
    void SetObject(ModelObject* o);
    // A white cube of half edge a (16.16) in a world of its own, shown.
    int MakeCube(Fixed a);
    void SetMatrix(const int32_t m[9]) { trackball.SetMatrix(m); }
    void GetMatrix(int32_t out[9]) const { trackball.GetMatrix(out); }
    // Turns in four steps until the surface looks at the viewer.
    void TurnToFace(int32_t surfaceIndex);
    Surface* GetFaceSurface(int32_t surfaceIndex);

    DesignViewState view;
    WireframeModel* model = nullptr;
    ModelObject* object = nullptr;
    World* world = nullptr;
    int32_t startX = 0, startY = 0, lastX = 0, lastY = 0;
    int32_t originX = 0, originY = 0;
    int buttons = 0;
    Fixed zoom = 0;
    uint8_t dragMode = 0;


protected:
    void ReleaseCube();
    ModelObject* cube_ = nullptr;

private:
    // Coasting tracks without the button at the last point.
    void CoastStep() override;
};

class TumblePreviewCanvas : public PreviewCanvas {
public:
    explicit TumblePreviewCanvas(int paneFlags = 0);
    ~TumblePreviewCanvas() override;

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;

    void SetTarget(PreviewTarget* t) { target = t; }
    // The walk view's angles (1/256 turns in 16-bit words): b's low word turns, a's high word
    // tilts, a's low word rolls.
    void Rotate(int32_t a, int32_t b);

    PreviewTarget* target = nullptr;
    int32_t pressX = 0, pressY = 0;

private:
    void Report();
};
