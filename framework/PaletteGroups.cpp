// The button groups: palettes that report the chosen tool to the view pane that owns them, and
// the contents of every group of the design views and the secondary editors.
#include "framework/Palette.h"
#include "model/DocumentEvents.h"
#include "platform/InputFlags.h"

#include <initializer_list>
#include <new>

namespace {

struct ButtonSpec {
    int id;
    // ToolButton stores this pointer and makes no copy, so the text has to outlive the group; the
    // string literals passed here do. Null leaves the button without help text.
    const char* help;
};

// Sets the layout up first, then appends the buttons in list order, so a button's position in the
// list is the index that SetSelected, home_ and previous_ use. The call through ButtonPalette
// reaches the Init that takes a column count, not the group's own Init that called this.
void Fill(ButtonPalette* group, int columns, std::initializer_list<ButtonSpec> buttons)
{
    group->Init(columns);
    int i = 0;
    for (const ButtonSpec& b : buttons) {
        if (group->AddButton(b.id) == 0 && b.help)
            group->SetHelpText(i, b.help);
        ++i;
    }
}

// Does nothing while the group has no owner, so a press is harmless before SetOwner has run.
void TellOwner(PaletteOwner* owner, int id, int modifiers)
{
    if (owner)
        owner->DoToolCommand(id, modifiers, PointerEvent(modifiers).doubleClick() ? 2 : 1);
}

// Focus again on the palette's pane: what the owner did may have drawn elsewhere.
void RefocusPane(ButtonPalette* palette)
{
    if (ToolPalettePane* pane = palette->GetPane())
        if (pane->GetHWND())
            pane->Focus();
}

// Raises every button but the given one. An index outside the list leaves all of them up.
void MakeRadio(ButtonPalette* palette, int index)
{
    for (int i = 0; i < palette->GetCount(); ++i)
        palette->SetSelected(i, i == index ? 1 : 0);
}

// The shape sub-palettes of the design tool palette.
class ShapeToolGroup : public ButtonGroup {
public:
    // Uses the column-count Init and AddButton directly, so these buttons have no help text. With
    // firstDown zero no button starts down, and the parent button then shows the first shape.
    ShapeToolGroup(std::initializer_list<int> ids, int columns, int firstDown)
    {
        Init(columns);
        for (int id : ids)
            AddButton(id);
        if (firstDown)
            SetSelected(0, 1);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ButtonGroup

void ButtonGroup::SetOwner(PaletteOwner* owner)
{
    owner_ = owner;
    // ButtonGroup and PlainButtonGroup both derive from ButtonPalette, which has no SetOwner, so
    // each type is tried in turn. A null sub-palette fails both casts and is skipped. The calls
    // are virtual, so a nested group passes the owner on to its own sub-palettes.
    for (int i = 0; i < GetCount(); ++i) {
        ButtonPalette* sub = Button(i)->GetSubPalette();
        if (auto* group = dynamic_cast<ButtonGroup*>(sub))
            group->SetOwner(owner);
        else if (auto* plain = dynamic_cast<PlainButtonGroup*>(sub))
            plain->SetOwner(owner);
    }
}

// A negative start counts as 0, and a start past the last button gives 0. With buttons 1 and 4
// down, a start of 2 returns the id of button 4.
int ButtonGroup::GetSelectedId(int start) const
{
    for (int i = start < 0 ? 0 : start; i < GetCount(); ++i)
        if (GetState(i))
            return GetId(i);
    return 0;
}

void ButtonGroup::Press(int index, int modifiers)
{
    // Taken before the owner runs, so the return test below judges the same id that was reported.
    const int id = GetId(index);
    // A press makes the home button the one to go back to, whichever tool was down before;
    // SwitchTool in mode 1 records the button that was down instead.
    previous_ = home_;
    TellOwner(owner_, id, modifiers);
    RefocusPane(this);
    // The return button leaves the down states alone here; ReturnButtonGroup::Reset raises it.
    if (id == kButtonReturn)
        return;
    MakeRadio(this, index);
}

void ButtonGroup::SwitchTool(int index, int mode)
{
    if (mode == 1) {
        TellOwner(owner_, GetId(index), 0);
        int down = -1;
        // Has to run before MakeRadio, which raises the button being looked for. If several are
        // down the last one counts; if none is, previous_ keeps its value.
        for (int i = 0; i < GetCount(); ++i)
            if (GetState(i))
                down = i;
        if (down >= 0)
            previous_ = down;
        MakeRadio(this, index);
        return;
    }
    // Stays on the same main button and leaves previous_ unchanged. Without a down button that has
    // a sub-palette, mode 3 goes on to the exchange of mode 2.
    if (mode == 3) {
        ToolButton* b = Button(FirstDown());
        if (b && b->GetSubPalette()) {
            b->CycleSubPalette();
            if (pane_)
                pane_->Refresh(kDrawWhole);
            // Reports the icon because cycling has just changed which sub-palette tool the button
            // shows.
            TellOwner(owner_, b->GetIcon(), 0);
            return;
        }
    }
    if (mode == 2 || mode == 3) {
        // Read before the selection changes, so that the two tools trade places. With button 5
        // down and previous_ 2, button 2 goes down and previous_ becomes 5; a second call brings 5
        // back.
        const int i = FirstDown();
        SelectAndRefresh(previous_);
        TellOwner(owner_, GetId(previous_), 0);
        previous_ = i;
    }
}

void PlainButtonGroup::Press(int index, int modifiers)
{
    TellOwner(owner_, GetId(index), modifiers);
    RefocusPane(this);
    MakeRadio(this, index);
}

// ---------------------------------------------------------------------------------------------
// The groups' contents

void DesignToolGroup::Init()
{
    // In two columns Select and the empty cell share the second row, which lets Select take the
    // wider space.
    Fill(this, 2,
        {{kToolZoomIn, "The Zoom In tool to magnifies the Design View."},
            {kToolConnect,
                "The Connect Surfaces tool connects two objects together at a common surface."},
            {kToolSelect, "The Select tool selects, moves, and reshapes objects."},
            {kButtonEmptyCell, ""},
            {kToolLock,
                "The Lock Object tool allows you to lock objects in place so they cannot be "
                "edited."},
            {kToolHide, "The Hide Object tool allows you to hide objects."},
            {kToolResize, "The Resize tool changes the size of an object."},
            {kToolSkew, "The Skew Object tool makes an object out of plumb."},
            {kToolRectangle, "The Create Rectangular Object tool draws rectangular objects."},
            {kToolIrregular, "The Create Irregular Object tool draws irregular-shaped objects."},
            {kToolHandle,
                "The Add/Remove Handle tool adds a new handle (vertex) to a surface or removes an "
                "existing handle (ctrl key)."},
            {kToolRotate, "The Rotate tool is used to rotate an object."},
            {kToolEditSurface, "The Edit Surface tool selects surfaces for editing."},
            {kToolSlice, "The Slice tool allows you to create irregularly shaped objects."},
            // Without this button no user could reach the lighting window.
            {kToolLighting,
                "The Lighting tool opens the lighting window on the object you click."}});
    home_ = previous_ = 3;
    SetSelected(3, 1);
}

void SidesToolGroup::Init()
{
    Fill(this, 5,
        {{kToolEightSides, nullptr}, {kToolSixSides, nullptr}, {kToolFourSides, nullptr},
            {kToolThreeSides, nullptr}, {kToolPolygon, nullptr}});
    SetSelected(0, 1);
}

void LockHideToolGroup::Init()
{
    Fill(this, 2, {{kToolLock, nullptr}, {kToolHide, nullptr}});
    SetSelected(0, 1);
}

void ResizeSkewToolGroup::Init()
{
    Fill(this, 2, {{kToolResize, nullptr}, {kToolSkew, nullptr}});
    SetSelected(0, 1);
}

void ReturnButtonGroup::Init()
{
    Fill(this, 2, {{kButtonReturn, "Return to the previous editor."}});
}

void ReturnButtonGroup::Reset() { SetSelected(0, 0); }

void ToggleButtonGroup::Init()
{
    Fill(this, 3,
        {{kToolTiltToggle, nullptr}, {kToolRollToggle, nullptr}, {kToolTurnToggle, nullptr}});
    for (int i = 0; i < 3; ++i)
        SetSelected(i, 1);
    // SetSelected does not update flags_, so the value for three toggles down, 4 + 2 + 1, is set
    // here.
    flags_ = 7;
}

int ToggleButtonGroup::RebuildFlags()
{
    // The first button holds the highest bit: buttons 0 and 2 down give 4 + 1 = 5.
    flags_ = (GetState(0) ? 4 : 0) | (GetState(1) ? 2 : 0) | (GetState(2) ? 1 : 0);
    return flags_;
}

void ToggleButtonGroup::Press(int index, int)
{
    const int id = GetId(index);
    // Relies on the numeric order of the toggle ids; an id outside the range changes no flags and
    // sends no notice.
    if (id < kToolRollToggle || id > kToolTiltToggle)
        return;
    // One toggle always stays on: the only one that was on comes back down.
    if (RebuildFlags() == 0) {
        SetSelected(index, 1);
        RebuildFlags();
    }
    if (owner_)
        owner_->Notify(this, kEventEdit, kCodeAxes, 0);
}

void SurfaceToolPalette::Init()
{
    Fill(this, 2,
        {{kToolSelect, "The Select tool selects, moves, and reshapes objects."},
            {kButtonEmptyCell, ""},
            {kToolZoomOut, "The Zoom Out tool decreases magnification in the Design View."},
            {kToolZoomIn, "The Zoom In tool to magnifies the Design View."},
            {kToolResize, "The Resize tool changes the size of an object."},
            {kToolRectangle, "The Create Rectangular Object tool draws rectangular objects."},
            {kToolRotate, "The Rotate tool is used to rotate an object."},
            {kToolLock,
                "The Lock Object tool allows you to lock objects in place so they cannot be "
                "edited."},
            {kToolHandle,
                "The Add/Remove Handle tool adds a new handle (vertex) to a surface or removes an "
                "existing handle (ctrl key)."},
            {kToolIrregular, "The Create Irregular Object tool draws irregular-shaped objects."},
            // Without these buttons no user could hide a feature with a click, pick a colour
            // up or reach the tumble editor from here.
            {kToolHide, "The Hide Object tool allows you to hide objects."},
            {kToolEyedropper,
                "The Eyedropper tool picks up the color and texture of a surface or feature."},
            {kToolSlice, "The Tumble tool opens the tumble editor on the object."}});
    // Init clears the owner, so SetOwner has to be called after it.
    owner_ = nullptr;
    home_ = previous_ = 1;
    SetSelected(1, 1);
}

void SurfaceModifierPalette::Init()
{
    Fill(this, 2, {{kToolRotate, nullptr}, {kToolResize, nullptr}});
    owner_ = nullptr;
    SetSelected(0, 1);
}

void ModifierButtonGroup::Init()
{
    Fill(this, 2,
        {{kToolOpaque, "The Make Opaque modifier makes selected surfaces opaque (solid)."},
            {kToolTransparent,
                "The Make Transparent modifier makes selected surfaces transparent (invisible)."}});
    SetSelected(0, 1);
    owner_ = nullptr;
}

DesignToolPalette::~DesignToolPalette()
{
    // The palette owns these groups, while its buttons hold only plain pointers to them. Destroy
    // also frees the group itself, so none may be deleted elsewhere.
    for (ButtonGroup*& sub : subs_) {
        if (sub)
            sub->Destroy();
        sub = nullptr;
    }
}

void DesignToolPalette::Init()
{
    Fill(this, 1,
        {{kToolShapeStraight, nullptr}, {kToolShapeUpperCone, nullptr},
            {kToolShapeLowerCone, nullptr}});
    // Only the first group starts with a shape down. The other two begin with the same id as their
    // parent button, so that button's icon still matches. A failed allocation leaves a null entry,
    // which SetOwner and the destructor skip.
    subs_[0] = new (std::nothrow)
        ShapeToolGroup({kToolShapeStraight, kToolShapeCone, kToolShapeEllipsoid}, 3, 1);
    subs_[1] = new (std::nothrow)
        ShapeToolGroup({kToolShapeUpperCone, kToolShapeUpperEllipsoid}, 2, 0);
    subs_[2] = new (std::nothrow)
        ShapeToolGroup({kToolShapeLowerCone, kToolShapeLowerEllipsoid}, 2, 0);
    for (int i = 0; i < 3; ++i)
        SetSubPalette(i, subs_[i]);
    SetSelected(0, 1);
}

void DesignToolPalette::SetOwner(PaletteOwner* owner)
{
    owner_ = owner;
    // Reaches only groups that already exist, so Init has to come first.
    for (ButtonGroup* sub : subs_)
        if (sub)
            sub->SetOwner(owner);
}
