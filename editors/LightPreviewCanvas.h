// The lighting window's picture: the lettered white cube lit by the working lights, and, while a
// directional light is selected, an arrow along that light. A drag turns the cube, or, with a
// directional light selected, the arrow and so the light's direction; an ambient light tints
// the ground.
#pragma once
#include <cstdint>

#include "editors/PreviewCanvas.h"
#include "framework/Commands.h"

class Light;
class LightList;
class LightingPane;
class ModelObject;


// "Light": Apply Changes, Revert, New Light, Delete Light.
class LightMenu : public Menu {
public:
    explicit LightMenu(Pane* canvas);
    int DoCommand(int item, int modifiers) override;

private:
    Pane* canvas_;
};

class LightPreviewCanvas : public PreviewCanvas {
public:
    explicit LightPreviewCanvas(LightingPane* owner);
    ~LightPreviewCanvas() override;

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    int DoCommand(int32_t code, int32_t arg) override;

    // The working copy: a copy of the target's lights (none when it has none), made once
    // until ForgetLightList.
    LightList* EnsureLightList(const ModelObject* target);
    void ForgetLightList() { made_ = 0; }
    LightList* WorkingLights() const;
    // The light the drags turn (null: the cube turns).
    void SelectLight(Light* light);
    Light* SelectedLight() const { return selected_; }
    int InArrowMode() const { return arrowMode_; }
    // The ground's colour: white, or the colour of a selected ambient light.
    RGB16 DisplayColor() const { return display_; }
    // The arrow's turn as a light direction, while the arrow is shown.
    void UpdateLightFromArrow();
    void SetAxes(uint8_t flags);
    ModelObject* Subject() const { return cube_; }

    Trackball arrow;

private:
    void LightFaces();
    void DrawArrow();

    LightingPane* owner_;
    LightMenu* menu_ = nullptr;
    Light* selected_ = nullptr;
    int arrowMode_ = 0;
    int made_ = 0;
    // While the arrow is dragged the canvas's trackball holds the arrow's turn and this the
    // view's.
    int arrowDrag_ = 0;
    int32_t heldView_[9] = {};
    RGB16 display_{0xFFFF, 0xFFFF, 0xFFFF};
};
