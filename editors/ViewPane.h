// The controller of one editing window: it builds and lays out the window's panes (two rulers,
// the corner box where they meet, the canvas; the palettes, colour bar, info bar and layer list
// once they exist), and routes palette tools, zoom, orientation, rulers, preferences and layer
// actions to them. Design views, the surface editor and the tumble editor each have one.
#pragma once
#include <initializer_list>
#include <optional>

#include "framework/Controller.h"
#include "framework/Palette.h"
#include "editors/InfoPalette.h"
#include "framework/Ruler.h"
#include "framework/ToolIds.h"

class DesignDocument;
class DynArray;
class Layer;
class LayerListPane;
class ModelObject;
class ViewCanvas;
class ViewEntry;
class DesignViewState;
enum class InfoPhase : int;

// Layout ids the panes ask their view pane for.
enum ViewPaneLayoutId : int32_t {
    kLayoutCanvas = 5,
    kLayoutColourBar = 8,
    kLayoutInfoBar = 9,
    kLayoutLayerList = 10,
    kLayoutRulerCorner = 71,
    kLayoutViewSwitch = 98,
    kLayoutHorizontalRuler = 1036,
    kLayoutVerticalRuler = 1037,
};

// What a view asks its supervisor for before it shows its palettes: the tool windoid emptied of
// another view's panes (the answer is null).
constexpr int32_t kComponentToolWindoid = 1;

// The box where the two rulers meet: it only erases itself.
class RulerCornerPane : public Pane {
public:
    explicit RulerCornerPane(Controller* client) : client_(client) {}
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;

private:
    Controller* client_;
};

class ColorBar;

class ViewPane : public Controller, public RulerOwner, public PaletteOwner {
public:
    ViewPane();
    ~ViewPane() override;

    // Controller.
    void Init(void* owner) override;
    void Destroy() override;
    void SetState(int32_t value) override;
    Pane* GetControl(Controller* requester, int32_t id) override;
    void GetControlRect(RECT* rect, Controller* requester, int32_t id) override;
    Window* GetWindow(int32_t id) override;
    void DoToolCommand(int32_t tool, int32_t arg, int32_t mode) override;
    void Notify(void* sender, int32_t what, int32_t code, int32_t value) override;
    int ScaleBy(Fixed factor) override;
    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    int CanAccept(ChunkStream* stream) override;
    int HasSelection() override { return 0; }
    int GetSelectionState() override;

    // Its own operations.
    virtual void SetOrientation(int orientation);
    virtual void ConfigureRulers();
    virtual void SetZoom(double value, int recentre);
    virtual ViewCanvas* CreateCanvas();
    virtual void ShowPalettes();
    // The palettes' column in the tool windoid, in its client's coordinates.
    virtual void GetPaletteColumn(RECT* out) const;
    virtual void SetShading(int flag);
    virtual void RedrawRulers();
    // The orientation commands of a design view; non-zero when the code was taken.
    virtual int DoViewCommand(int32_t code, int32_t flags)
    {
        (void)code, (void)flags;
        return 0;
    }
    // The picture formats go to the canvas's picture export; others answer -1.
    int Export(File* file, int32_t format) override;

    double GetZoom() const;
    // The current zoom set again (a new or reverted document), about the middle of the canvas:
    // what the view shows stays where it is.
    void ReapplyZoom();
    int GetCurrentTool() const { return mode == 1 ? int{kToolZoomRect} : currentTool; }
    void SetMode(int32_t value);
    // The tool keys: mode 1 the Select tool, 2 the previous tool, and 2 with Ctrl steps the
    // current tool's sub-palette instead.
    void SelectTool(int32_t flags, int32_t mode);
    // The sides group's chosen sides: three, four, six or eight; the stored default for
    // kToolPolygon or without the group.
    int GetPolygonSides() const;
    // The modifier group's chosen opacity: opaque 0xFFFF, translucent 0x8000, else transparent;
    // opaque without the group.
    uint16_t GetOpacity() const;
    // Each coordinate of a canvas pixel moved to its ruler's position line: a view point. The
    // info bar shows it with `angle` (degrees, 16.16; none reads 0), which the rotate tool has
    // snapped to multiples of 5 degrees while the rulers snap.
    FixedPoint2 SnapPoint(int32_t x, int32_t y, Fixed* angle = nullptr);
    // Whole degrees to the nearest multiple of 5, a full turn none: 358 gives 0, 7 gives 5.
    static Fixed SnapRotateAngle(Fixed angle);
    void ShowMarkersOnRulers();
    // A guide marker changed: the rulers show the markers again, the canvas redraws.
    void RedrawGuides();
    // The rulers' zero points become the info bar's origins.
    void UpdateInfoOrigin();
    // The info bar's read-outs: count field numbers (the canvas's choice).
    using RulerOwner::ShowInfo;
    void ShowInfo(int count, const int16_t* numbers);
    // The record's points, given in view units, go to world units; the info bar shows them.
    using RulerOwner::UpdateInfoPoints;
    void UpdateInfoPoints(MeasureRecord* record);
    InfoPalette* GetInfoBar() const { return infoBar; }
    const MeasureRecord& GetMeasure() const { return measure_; }
    // The tool windoid, once the supervisor has one (another view's panes leave it first),
    // takes those of `panes` it lacks, in their order, each of `hung` laid out under the one
    // before it (the first under the tool palette); hidden, it shows when the view has a
    // palette. Null without a windoid.
    Window* PutInToolWindoid(
        std::initializer_list<ToolPalettePane*> hung, std::initializer_list<Pane*> panes);
    // Both rulers' origins aligned to their tick grids; the canvas takes them as its origin.
    FixedPoint2 SyncRulers(Fixed h, Fixed v);
    // The canvas's world origin onto the rulers' tick grids; with `redraw` the canvas is laid
    // out in its window again and drawn.
    void AlignCanvasOrigin(int redraw);
    void GetGridSteps(Fixed* h, Fixed* v) const;
    // Opens the document's editing window of a kind (78 the surface editor, 79 the tumble
    // editor, 81 the lighting window) on the object and its surface (-1: none) at this view's
    // zoom, or turns the open one to it. Null when none opens.
    ViewEntry* CreateObject(ModelObject* object, int32_t surfaceIndex, int32_t kind);
    // The layer list's actions on a layer of this view's document: 4 delete, 5 move the
    // selection into it, 6 visibility (the person is asked first where it cannot be undone).
    int OnLayerAction(Layer* layer, int32_t action, int32_t code);
    // The layer list whose current layer takes the objects this view makes; null while the frame
    // has none.
    LayerListPane* GetLayerList();

    // PaletteOwner: the palettes' presses reach DoToolCommand and Notify above.
    void GetControlRect(int id, RECT* out) override { GetControlRect(out, this, id); }
    Preferences* OwnerPreferences() override { return ForwardQuery(); }

    // RulerOwner.
    int OwnerKind() override { return kind; }
    DynArray* GuideList() override { return markers; }
    RGB16 GuideColor() override { return guideColour; }
    void ScrollCanvas(int x, int y) override;
    void ResetReadout() override;
    void DrawRulerLine(int pixel, int orientation, RulerLine style) override;
    void RulerMarkerChanged(int32_t action, RulerMarker* marker) override;
    int ViewOrientation() override;
    void LayoutRuler(RECT* rect, int orientation) override;
    void SnapToRuler(int32_t how) override;
    // The Preferences dialog's Units page: the rulers and the read-outs follow its choice.
    int ShowUnits() override;

    Ruler* GetHorizontalRuler() const { return hRuler; }
    Ruler* GetVerticalRuler() const { return vRuler; }
    ViewCanvas* GetCanvas() const { return canvas; }
    Pane* GetRulerCorner() const { return rulerCorner; }
    DesignViewState* GetViewState() const { return viewState; }
    int32_t MarkerCount() const;
    RulerMarker* MarkerAt(int32_t index) const;
    // The Notify calls this view pane sent up, (what, code) in order, for its supervisor.
    int32_t GetLastNotifyCode() const { return lastNotifyCode; }

    // Shared panes, kept by the document (not made here until their classes exist).
    Pane* mainPalette = nullptr;
    ToolPalettePane* toolPane = nullptr;
    ToolPalettePane* subPalette = nullptr;
    Pane* palette100 = nullptr;
    Pane* palette88 = nullptr;
    Pane* pane70 = nullptr;
    Pane* layerList = nullptr;
    ColorBar* colourBar = nullptr;
    InfoPalette* infoBar = nullptr;
    Pane* designToolPane = nullptr;
    // A subclass's groups: the opacity modifiers, the way back and the polygon sides.
    ButtonPalette* modifierGroup = nullptr;
    ButtonGroup* returnGroup = nullptr;
    ButtonGroup* shapeGroup = nullptr;
    void* model = nullptr;
    DesignDocument* document = nullptr;
    DesignViewState* viewState = nullptr;
    ViewCanvas* canvas = nullptr;
    Pane* rulerCorner = nullptr;
    Ruler* hRuler = nullptr;
    Ruler* vRuler = nullptr;
    DynArray* markers = nullptr;
    int32_t mode = 0;
    int16_t currentTool = kToolSelect;
    int16_t toolGroupIndex = 2;
    int32_t defaultSides = 3;
    int32_t defaultValue2 = 1;
    RGB16 guideColour{0, 0, 0xFFFF};
    RGB16 colour{0xFFFF, 0xFFFF, 0xFFFF};
    // The colour bar shows the colour (picked up, or chosen) and new edits take it.
    void SetColor(const RGB16& value);
    // The colour bar's colour now.
    RGB16 GetColor() const;

    // The tool palette's group (the design tools), or null.
    ButtonGroup* MainGroup() const;
    // The rectangle the attached panes among `panes` cover together; empty for none.
    static RECT AttachedBounds(std::initializer_list<const Pane*> panes);
    // The opacity a palette of opacity modifiers has chosen: opaque 0xFFFF, translucent 0x8000,
    // else transparent; opaque without the palette.
    static uint16_t OpacityChosenIn(ButtonPalette* palette);
    // The colour bar's place, a row under a palette column; `rect` stays as it is for none.
    static void PlaceUnderColumn(const RECT& column, RECT* rect);
    // Whether the clipboard's record leads with `word`; the stream keeps its place and mode.
    static int ClipboardLeadsWith(ChunkStream* stream, int32_t word);

protected:
    // Tells the supervisor (the document), from `sender`.
    void NotifyUp(int32_t what, int32_t code, void* sender = nullptr, int32_t value = 0);

private:
    void Zoom(double factor);
    int32_t lastNotifyCode = 0;
    // Filled while the pointer is snapped: start at the press, current at every move.
    MeasureRecord measure_;
    // The read-outs the info bar was last given; none before the first.
    std::optional<InfoPhase> infoPhase_;
};
