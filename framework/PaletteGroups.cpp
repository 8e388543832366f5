// The button groups: palettes that report the chosen tool to the view pane that owns them, and
// the contents of every group of the design views and the secondary editors.
#include "framework/Palette.h"
#include "model/DocumentEvents.h"

#include <initializer_list>
#include <new>

namespace {

struct ButtonSpec {
    int id;
    const char* help;
};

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

void TellOwner(PaletteOwner* owner, int id, int modifiers)
{
    if (owner)
        owner->DoToolCommand(id, modifiers, (modifiers & 0x10000) ? 2 : 1);
}

// Focus again on the palette's pane: what the owner did may have drawn elsewhere.
void RefocusPane(ButtonPalette* palette)
{
    if (ToolPalettePane* pane = palette->GetPane())
        if (pane->GetHWND())
            pane->Focus();
}

void MakeRadio(ButtonPalette* palette, int index)
{
    for (int i = 0; i < palette->GetCount(); ++i)
        palette->SetSelected(i, i == index ? 1 : 0);
}

// The shape sub-palettes of the design tool palette.
class ShapeToolGroup : public ButtonGroup {
public:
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
    for (int i = 0; i < GetCount(); ++i) {
        ButtonPalette* sub = Button(i)->GetSubPalette();
        if (auto* group = dynamic_cast<ButtonGroup*>(sub))
            group->SetOwner(owner);
        else if (auto* plain = dynamic_cast<PlainButtonGroup*>(sub))
            plain->SetOwner(owner);
    }
}

int ButtonGroup::GetSelectedId(int start) const
{
    for (int i = start < 0 ? 0 : start; i < GetCount(); ++i)
        if (GetState(i))
            return GetId(i);
    return 0;
}

void ButtonGroup::Press(int index, int modifiers)
{
    const int id = GetId(index);
    previous_ = home_;
    TellOwner(owner_, id, modifiers);
    RefocusPane(this);
    if (id == kButtonReturn)
        return;
    MakeRadio(this, index);
}

void ButtonGroup::SwitchTool(int index, int mode)
{
    if (mode == 1) {
        TellOwner(owner_, GetId(index), 0);
        int down = -1;
        for (int i = 0; i < GetCount(); ++i)
            if (GetState(i))
                down = i;
        if (down >= 0)
            previous_ = down;
        MakeRadio(this, index);
        return;
    }
    if (mode == 3) {
        ToolButton* b = Button(FirstDown());
        if (b && b->GetSubPalette()) {
            b->CycleSubPalette();
            if (pane_)
                pane_->Refresh(1);
            TellOwner(owner_, b->GetIcon(), 0);
            return;
        }
    }
    if (mode == 2 || mode == 3) {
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
    Fill(this, 2,
        {{180, "The Zoom In tool to magnifies the Design View."},
            {67, "The Connect Surfaces tool connects two objects together at a common surface."},
            {56, "The Select tool selects, moves, and reshapes objects."}, {0, ""},
            {138,
                "The Lock Object tool allows you to lock objects in place so they cannot be "
                "edited."},
            {57, "The Hide Object tool allows you to hide objects."},
            {140, "The Resize tool changes the size of an object."},
            {139, "The Skew Object tool makes an object out of plumb."},
            {50, "The Create Rectangular Object tool draws rectangular objects."},
            {53, "The Create Irregular Object tool draws irregular-shaped objects."},
            {63,
                "The Add/Remove Handle tool adds a new handle (vertex) to a surface or removes an "
                "existing handle (ctrl key)."},
            {73, "The Rotate tool is used to rotate an object."},
            {61, "The Edit Surface tool selects surfaces for editing."},
            {106, "The Slice tool allows you to create irregularly shaped objects."},
            // Without this button no user could reach the lighting window.
            {74, "The Lighting tool opens the lighting window on the object you click."}});
    home_ = previous_ = 3;
    SetSelected(3, 1);
}

void SidesToolGroup::Init()
{
    Fill(this, 5, {{39, nullptr}, {38, nullptr}, {37, nullptr}, {36, nullptr}, {35, nullptr}});
    SetSelected(0, 1);
}

void LockHideToolGroup::Init()
{
    Fill(this, 2, {{138, nullptr}, {57, nullptr}});
    SetSelected(0, 1);
}

void ResizeSkewToolGroup::Init()
{
    Fill(this, 2, {{140, nullptr}, {139, nullptr}});
    SetSelected(0, 1);
}

void ReturnButtonGroup::Init()
{
    Fill(this, 2, {{kButtonReturn, "Return to the previous editor."}});
}

void ReturnButtonGroup::Reset() { SetSelected(0, 0); }

void ToggleButtonGroup::Init()
{
    Fill(this, 3, {{70, nullptr}, {68, nullptr}, {69, nullptr}});
    for (int i = 0; i < 3; ++i)
        SetSelected(i, 1);
    flags_ = 7;
}

int ToggleButtonGroup::RebuildFlags()
{
    flags_ = (GetState(0) ? 4 : 0) | (GetState(1) ? 2 : 0) | (GetState(2) ? 1 : 0);
    return flags_;
}

void ToggleButtonGroup::Press(int index, int)
{
    const int id = GetId(index);
    if (id < 68 || id > 70)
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
        {{56, "The Select tool selects, moves, and reshapes objects."}, {0, ""},
            {178, "The Zoom Out tool decreases magnification in the Design View."},
            {180, "The Zoom In tool to magnifies the Design View."},
            {140, "The Resize tool changes the size of an object."},
            {50, "The Create Rectangular Object tool draws rectangular objects."},
            {73, "The Rotate tool is used to rotate an object."},
            {138,
                "The Lock Object tool allows you to lock objects in place so they cannot be "
                "edited."},
            {63,
                "The Add/Remove Handle tool adds a new handle (vertex) to a surface or removes an "
                "existing handle (ctrl key)."},
            {53, "The Create Irregular Object tool draws irregular-shaped objects."},
            // Without these buttons no user could hide a feature with a click, pick a colour
            // up or reach the tumble editor from here.
            {57, "The Hide Object tool allows you to hide objects."},
            {101, "The Eyedropper tool picks up the color and texture of a surface or feature."},
            {106, "The Tumble tool opens the tumble editor on the object."}});
    owner_ = nullptr;
    home_ = previous_ = 1;
    SetSelected(1, 1);
}

void SurfaceModifierPalette::Init()
{
    Fill(this, 2, {{73, nullptr}, {140, nullptr}});
    owner_ = nullptr;
    SetSelected(0, 1);
}

void ModifierButtonGroup::Init()
{
    Fill(this, 2,
        {{96, "The Make Opaque modifier makes selected surfaces opaque (solid)."},
            {94, "The Make Transparent modifier makes selected surfaces transparent (invisible)."}});
    SetSelected(0, 1);
    owner_ = nullptr;
}

DesignToolPalette::~DesignToolPalette()
{
    for (ButtonGroup*& sub : subs_) {
        if (sub)
            sub->Destroy();
        sub = nullptr;
    }
}

void DesignToolPalette::Init()
{
    Fill(this, 1, {{110, nullptr}, {107, nullptr}, {111, nullptr}});
    subs_[0] = new (std::nothrow) ShapeToolGroup({110, 105, 102}, 3, 1);
    subs_[1] = new (std::nothrow) ShapeToolGroup({107, 103}, 2, 0);
    subs_[2] = new (std::nothrow) ShapeToolGroup({111, 104}, 2, 0);
    for (int i = 0; i < 3; ++i)
        SetSubPalette(i, subs_[i]);
    SetSelected(0, 1);
}

void DesignToolPalette::SetOwner(PaletteOwner* owner)
{
    owner_ = owner;
    for (ButtonGroup* sub : subs_)
        if (sub)
            sub->SetOwner(owner);
}
