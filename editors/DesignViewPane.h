// The controller of one design view: a view pane whose canvas looks along one of the six axis
// directions. Besides the two view rulers it has a depth ruler along the view's depth axis (with
// the range in which new objects are built as its range marker), shown in the frame's depth
// windoid, a strip at the window's foot, and the view-switch buttons that post the orientation
// commands. Switching keeps the point in the middle of the view (or the selection's centre)
// where it was on the screen.
#pragma once
#include "editors/ViewPane.h"

#include <algorithm>

class DesignPane;
class ViewMenu;

// Layout ids of the design view's own panes.
enum DesignPaneLayoutId : int32_t {
    kLayoutDepthStrip = 37,
};

// The depth ruler: a vertical ruler on the view's depth axis, world 0 in the middle once it is
// laid out, its range marker the depth range, drawn dimmed while its view is inactive.
class DesignRuler : public Ruler {
public:
    // A scroll bar beside the bands moves the ruler along the depth axis.
    DesignRuler(RulerOwner* owner, DesignPane* pane) : Ruler(owner, 1), pane_(pane) {}

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void LayoutChanged() override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void GetContentRect(RECT* out) override;
    void ComputeScrollLimits() override;
    void VScrollAttached() override { SyncScrollBar(); }

    // The value shown at the middle of the ruler; kept until the ruler has a length.
    void CentreOnValue(Fixed value);
    // One scroll page towards the pointer past an end (y < 0 up, y > 0 down), within +-4800.
    int ScrollStep(int y);
    Fixed GetCentreValue() const { return centre_; }
    DesignPane* GetPane() const { return pane_; }

private:
    // The depth shown from the top to the bottom, in whole units.
    int32_t ShownSpan() const;
    // The bar's position follows the value at the middle.
    void SyncScrollBar();
    void HandBackKeys();

    DesignPane* pane_;
    Fixed centre_ = 0;
};

// The strip under the depth ruler: one glyph in a box at its right end; a click lays the
// window out again.
class StripPane : public Pane {
public:
    explicit StripPane(Controller* client) : client_(client) {}
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;

private:
    Controller* client_;
};

// Three buttons that switch the view: top, front and right in a design view; the surface
// editor's inside, outside and both in any other.
class ViewSwitchPane : public ToolPalettePane {
public:
    ViewSwitchPane();
    ~ViewSwitchPane() override;
    // Makes the palette for its owner with the button of `initial` (0 to 2, else none) down.
    void SetUp(ViewPane* owner, int initial);
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    // The command the button posts, 0 for another index.
    int32_t CommandOf(int index) const;
    ViewPane* GetOwnerView() const { return owner_; }

private:
    ViewPane* owner_ = nullptr;
};

class DesignPane : public ViewPane {
public:
    // orientation 1 to 6: top, bottom, front, back, right, left.
    explicit DesignPane(int orientation);
    ~DesignPane() override;

    void Init(void* owner) override;
    void SetState(int32_t value) override;
    void GetControlRect(RECT* rect, Controller* requester, int32_t id) override;
    void SetTitle(const char* text) override;
    void SetOrientation(int orientation) override;
    void ConfigureRulers() override;
    void SetZoom(double value, int recentre) override;
    void RedrawRulers() override;
    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    void RulerMarkerChanged(int32_t action, RulerMarker* marker) override;
    // The second and third palette panes of the Tools windoid: the opacity modifiers (99) and
    // the shapes (100); the rest as for every view.
    Pane* GetControl(Controller* requester, int32_t id) override;
    // The three palettes one under another in the Tools windoid, then the colour and info bars.
    void ShowPalettes() override;
    // A double click on a shape button reshapes the selection; the rest as for every view.
    void DoToolCommand(int32_t tool, int32_t arg, int32_t mode) override;
    // What the view's canvas and controls tell it: what it handles itself (redraws, the depth
    // range, the colour and texture for the selection, (7, 1012) the tool back to the one
    // before), and every other notification of kinds 3 to 7 passed up to the document, some of
    // them turned into what the document's other views follow ((6, 1013) as (5, 1002), (5, 1005)
    // as (5, 1004)).
    void Notify(void* sender, int32_t what, int32_t code, int32_t value) override;
    // The document's events, which it passes to every view: redraws, re-fits of the canvas to
    // its window (among them (7, 1035), an object made beyond the model's bounds), the rulers'
    // markers, the preferences, a document read or new.
    void HandleEvent(void* sender, int32_t what, int32_t code, int32_t value) override;
    // The orientation commands: 'VTOP' 'VBOT' 'VFRN' 'VBAK' 'VRIT' 'VLFT' and 'VOPP'.
    int DoViewCommand(int32_t code, int32_t flags) override;
    using ViewPane::GetControlRect;

    // The range in which new objects are built along axis 1, 2 or 3 (x, y, z).
    void GetDepthRange(int axis, Fixed* upper, Fixed* lower);
    // The depth range of the depth axis projected into the view: left and right 0, top and
    // bottom the rounded projected depths, the larger first.
    void GetExtent(RECT* out);
    // Flags: 1 the view rulers' range markers, 2 the depth ruler's, 4 both from the depth
    // range (needs 1 or 2), 16 the guides shown on the rulers.
    void UpdateRulerMarkers(int flags);
    // The depth ruler follows this view and its depth axis; the depth windoid shows it.
    void AttachInfoBar();
    // Whether the view's depth ruler stands in the window.
    bool ShowsDepthRulerIn(const Window* window) const;

    DesignRuler* GetDepthRuler() const { return depthRuler_; }
    StripPane* GetStrip() const { return strip_; }
    ViewSwitchPane* GetViewSwitch() const { return viewSwitch_; }
    // New objects' shape (1 straight, 2 cone, 4 ellipsoid) and part (1, 2 or 3 for both) from
    // the shape palette's chosen button.
    void GetShape(int* shape, int* part) const;
    // New objects' opacity from the modifier palette: 0xFFFF opaque, 0x8000 translucent, else 0.
    uint16_t GetOpacity() const;
    // The palettes' column in the Tools windoid: the main tools' box down to the lowest palette.
    void GetPaletteColumn(RECT* out) const override;
    ToolPalettePane* GetModifierPane() const { return subPalette; }
    ToolPalettePane* GetShapePane() const { return dynamic_cast<ToolPalettePane*>(palette100); }
    // The view's "Design" menu, on its canvas.
    ViewMenu* GetDesignMenu() const { return designMenu_; }
    int GetOrientation() const;

private:
    // The depth ruler's owner: the pane's settings, but its scrolling and position lines are
    // the ruler's own, never the canvas's.
    class DepthOwner : public RulerOwner {
    public:
        explicit DepthOwner(DesignPane* pane) : pane_(pane) {}
        int OwnerKind() override { return kDesignViewKind; }
        void ScrollCanvas(int x, int y) override;
        void RulerMarkerChanged(int32_t kind, RulerMarker* marker) override;
        int ViewOrientation() override { return pane_->ViewOrientation(); }
        void LayoutRuler(RECT* rect, int orientation) override;

    private:
        DesignPane* pane_;
    };

    void LoadDepthRange();
    void RedrawDepthRuler();
    // The document's stored guides become the rulers' (when they differ); the rulers' guides
    // are stored in the document.
    void AdoptStoredGuides();
    void StoreGuides();
    // The view point the screen keeps through a change of orientation, as a world point.
    FixedPoint3 ReferencePoint() const;
    // After a turn: a level no part of which shows comes to the middle of the view.
    void KeepLevelInSight();

    DepthOwner depthOwner_{this};
    DesignRuler* depthRuler_ = nullptr;
    StripPane* strip_ = nullptr;
    ViewSwitchPane* viewSwitch_ = nullptr;
    ViewMenu* designMenu_ = nullptr;
    // Lower x, y, z then upper x, y, z.
    Fixed depthRange_[6] = {};
    bool rangeLoaded_ = false;
    int initialOrientation_ = 1;
};

// The height of the row under the canvas.
constexpr int kViewSwitchRowHeight = 18;

// The top of the row of view-switch buttons under a pane's canvas, and the row's buttons, which
// start at the canvas's left edge.
inline LONG ViewSwitchRowTop(const RECT& full)
{
    return std::max<LONG>(full.top, full.bottom - kViewSwitchRowHeight);
}
inline RECT ViewSwitchRowRect(const RECT& full)
{
    return RECT{21, ViewSwitchRowTop(full), std::min<LONG>(96, full.right), full.bottom};
}
// The canvas over the row of the view switch (the vertical ruler goes down beside that row), and
// the row, in a pane that has one: true when `id` is one of the two.
bool PlaceOverViewSwitchRow(ViewPane* pane, RECT* rect, Controller* requester, int32_t id);
