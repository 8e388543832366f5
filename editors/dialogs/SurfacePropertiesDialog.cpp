// Surface Properties on the editor's own tabbed dialog: one page made from the dialog resource,
// filled from the property snapshot, applied by Apply and OK.
#include "editors/dialogs/SurfacePropertiesDialog.h"

#include "framework/TabControl.h"
#include "model/PropertySnapshot.h"
#include "platform/Services.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Edits the texture placement of a property snapshot in a one-page modal dialog. Run remembers the
// opening placement, shows the panel and waits; EnterPage fills the five fields and Store writes
// edited ones back into the same snapshot. Apply and OK go through Commit, which checks the
// fields, stores them and calls the caller's function. Unless the dialog ends with OK, Run
// restores the opening placement, and calls that function again if an Apply had changed it.
constexpr int kSurfaceFieldIds[5] = {kSurfaceOffsetXField, kSurfaceOffsetYField,
    kSurfaceRotationField, kSurfaceScaleXField, kSurfaceScaleYField};
// Same index order as the ids: 0 to 2 are whole numbers and 3 and 4 are scales. Run, EnterPage and
// Store all rely on that split.
constexpr const char* kSurfaceFieldLabels[5]
    = {"X Offset", "Y Offset", "Rotation", "X Scale", "Y Scale"};

std::string SurfaceFieldText(EditControl* field)
{
    char text[256] = {};
    if (field)
        field->GetText(text, int(sizeof text));
    return text;
}

} // namespace

SurfaceTexturePlacement SurfaceTexturePlacement::Of(const PropertySnapshot& s)
{
    // Filled by position, so this order must match the members' order in the struct.
    return {s.textureOffsetX, s.textureOffsetY, s.textureRotation, s.textureScaleX,
        s.textureScaleY};
}

void SurfaceTexturePlacement::Into(PropertySnapshot* s) const
{
    s->textureOffsetX = offsetX;
    s->textureOffsetY = offsetY;
    s->textureRotation = rotation;
    s->textureScaleX = scaleX;
    s->textureScaleY = scaleY;
}

// ---- The scale fields ------------------------------------------------------------------------

void SurfaceScaleField::SetScaleLimits(const char* label)
{
    label_ = label ? label : "";
    // The limits are symmetric, so negative scales pass; zero lies between them and is left to
    // CheckRange.
    SetLimits(-kSurfaceScaleMost, kSurfaceScaleMost, 0, 4, label);
}

int SurfaceScaleField::CheckRange()
{
    if (!RealField::CheckRange())
        return 0;
    // Reached only once the base range check has passed. Negative zero compares equal to 0.0 and
    // is refused as well.
    if (GetNumber() != 0.0)
        return 1;
    char text[300];
    std::snprintf(text, sizeof text, "%s cannot be 0.", label_.c_str());
    AlertBox(text);
    return 0;
}

// ---- The page --------------------------------------------------------------------------------

Control* SurfacePropertiesPanel::CreateItemControl(int item)
{
    // The scale items need this type because Run finds them by a cast to SurfaceScaleField when it
    // sets their limits.
    if (item == kSurfaceScaleXField || item == kSurfaceScaleYField)
        return new (std::nothrow) SurfaceScaleField();
    if (item == kSurfaceOkButton || item == kSurfaceCancelButton) {
        // Their windows answer to the items' ids, by which Enter finds the default button.
        auto* button = new (std::nothrow) PushButton();
        if (button)
            button->SetRefValue(item);
        return button;
    }
    return nullptr;
}

// Null for an index outside 0 to 4, a missing control or one that isn't an edit field.
EditControl* SurfacePropertiesPanel::Field(int index) const
{
    if (index < 0 || index >= 5)
        return nullptr;
    return dynamic_cast<EditControl*>(ControlWithId(kSurfaceFieldIds[index]));
}

int SurfacePropertiesPanel::Run(int templateId)
{
    // The controls must exist before limits can be set on them, so the base class runs first.
    const int made = DialogDriver::Run(templateId);
    for (int i = 0; i < 3; i++)
        if (auto* field = dynamic_cast<IntegerField*>(Field(i)))
            field->SetLimits(kSurfacePlacementLeast, kSurfacePlacementMost, kSurfaceFieldLabels[i]);
    for (int i = 3; i < 5; i++)
        if (auto* field = dynamic_cast<SurfaceScaleField*>(Field(i)))
            field->SetScaleLimits(kSurfaceFieldLabels[i]);
    // A page lacking one of the five fields answers 2, whatever the base class reported.
    for (int i = 0; i < 5; i++)
        if (Field(i) == nullptr)
            return 2;
    return made;
}

int SurfacePropertiesPanel::EnterPage(int32_t)
{
    // The page is entered once; what it shows later is what was typed.
    if (snapshot_ == nullptr || filled_)
        return 4;
    const SurfaceTexturePlacement p = SurfaceTexturePlacement::Of(*snapshot_);
    const int32_t whole[3] = {p.offsetX, p.offsetY, p.rotation};
    for (int i = 0; i < 3; i++)
        if (auto* field = dynamic_cast<IntegerField*>(Field(i)))
            field->SetNumber(whole[i]);
    const double scales[2] = {p.scaleX, p.scaleY};
    for (int i = 0; i < 2; i++)
        if (auto* field = dynamic_cast<RealField*>(Field(3 + i)))
            field->SetNumber(float(scales[i]));
    // Remembers the text as the field formats it, after the numbers are set. Store compares
    // against this to find the fields that were edited.
    for (int i = 0; i < 5; i++)
        shown_[i] = SurfaceFieldText(Field(i));
    filled_ = 1;
    return 4;
}

int SurfacePropertiesPanel::LeavePage(int32_t)
{
    Store();
    return 4;
}

void SurfacePropertiesPanel::Store()
{
    if (snapshot_ == nullptr || !filled_)
        return;
    // Starts from the snapshot's own values, so a scale that wasn't edited keeps its double
    // precision and isn't replaced by the float its field was given.
    SurfaceTexturePlacement p = SurfaceTexturePlacement::Of(*snapshot_);
    int32_t* whole[3] = {&p.offsetX, &p.offsetY, &p.rotation};
    double* scales[2] = {&p.scaleX, &p.scaleY};
    for (int i = 0; i < 5; i++) {
        EditControl* field = Field(i);
        const std::string text = SurfaceFieldText(field);
        if (field == nullptr || text == shown_[i])
            continue;
        if (i < 3) {
            if (auto* n = dynamic_cast<IntegerField*>(field))
                *whole[i] = n->GetNumber();
        } else if (auto* r = dynamic_cast<RealField*>(field)) {
            *scales[i - 3] = r->GetNumber();
        }
        // What is stored now is what the field shows.
        shown_[i] = SurfaceFieldText(field);
    }
    p.Into(snapshot_);
}

// ---- The dialog ------------------------------------------------------------------------------

bool SurfacePropertiesDialog::Commit()
{
    // A field refusing its value keeps the dialog open with every edit, having said why.
    if (!CheckPageValues() || panel_ == nullptr || snapshot_ == nullptr)
        return false;
    // Stored before the call, since the function receives the snapshot and must find the new
    // values in it.
    panel_->Store();
    if (apply_ != nullptr && *apply_)
        (*apply_)(snapshot_);
    // Tells Run that a later Cancel may have something to undo.
    applied_ = 1;
    return true;
}

int SurfacePropertiesDialog::ControlChanged(Control* control, int value, int flag, int extra)
{
    // The base class goes first, and a result other than 4 ends the handling here.
    const int handled = TabbedDialog::ControlChanged(control, value, flag, extra);
    if (handled != 4 || control == nullptr || panel_ == nullptr)
        return handled;
    switch (control->GetId()) {
    case kSurfaceApplyButton:
        if (Commit() && hwnd_)
            InvalidateRect(hwnd_, nullptr, FALSE);
        break;
    case kSurfaceOkButton:
        // A refused value leaves the dialog open, so an answer of 1 means that the edits were
        // stored.
        if (Commit())
            EndWith(1);
        break;
    case kSurfaceCancelButton:
        EndWith(2);
        break;
    default:
        break;
    }
    return handled;
}

int SurfacePropertiesDialog::Run(PropertySnapshot* snapshot, const ApplyFunction& apply)
{
    if (snapshot == nullptr)
        return -1;
    // Taken before the panel can write to the snapshot, as it is the only record of the old
    // placement.
    const SurfaceTexturePlacement opening = SurfaceTexturePlacement::Of(*snapshot);
    auto* dialog = new SurfacePropertiesDialog();
    dialog->snapshot_ = snapshot;
    dialog->apply_ = &apply;
    dialog->InitPages(0);
    auto* panel = new SurfacePropertiesPanel();
    // EnterPage fills nothing without a snapshot, so the panel gets it before the page is shown.
    panel->SetSnapshot(snapshot);
    dialog->panel_ = panel;
    if (!dialog->ShowSinglePage(kSurfacePropertiesTemplate, panel))
        return -1;
    const int answer = dialog->ModalDialog::Run();
    // Read now, because the dialog isn't touched again after CloseDialog.
    const int applied = dialog->applied_;
    dialog->panel_ = nullptr;
    dialog->apply_ = nullptr;
    dialog->CloseDialog();
    if (answer == 1)
        return 1;
    // Cancelled: what an Apply put on goes back to what the dialog opened with.
    if (applied && !(SurfaceTexturePlacement::Of(*snapshot) == opening)) {
        opening.Into(snapshot);
        if (apply)
            apply(snapshot);
    }
    // Repeated outside the condition because LeavePage also stores edits, so the snapshot may
    // differ even if nothing was applied.
    opening.Into(snapshot);
    return answer == 2 ? 2 : -1;
}
