// The design view's commands from its menus and keys, each reaching the model through the edits
// of DesignEditing.h, and Tab's walk from object to object.
#include "editors/DesignCanvas.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

#include "editors/AnchorDialog.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/LightingWindow.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "framework/EditMenus.h"
#include "model/DesignObject.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

namespace {

// Undo, the clipboard, selecting and grouping.
std::optional<int> EditCommand(DesignCanvas* canvas, int32_t code, int flags)
{
    switch (code) {
    case FourCC('U', 'N', 'D', 'O'):
        return UndoModelEdit(canvas);
    case FourCC('C', 'O', 'P', 'Y'):
        CopySelection(canvas);
        return 1;
    case FourCC('C', 'U', 'T', 'T'):
        if (CopySelection(canvas) < 0)
            return 1;
        ClearSelection(canvas, flags);
        return 1;
    case FourCC('C', 'L', 'E', 'R'):
        if (ClearSelection(canvas, flags) < 0)
            MessageBeep(0);
        return 1;
    case FourCC('P', 'A', 'S', 'T'):
        PasteClipboard(canvas);
        return 1;
    case FourCC('D', 'U', 'P', 'L'):
        if (DuplicateSelection(canvas) < 0)
            MessageBeep(0);
        return 1;
    case kCommandSelectAll:
        canvas->SelectAll(1);
        return 1;
    case kCommandUnselectAll:
        canvas->SelectAll(0);
        return 1;
    case FourCC('G', 'R', 'U', 'P'):
        GroupSelection(canvas, 1);
        return 1;
    case FourCC('U', 'G', 'R', 'P'):
        GroupSelection(canvas, 0);
        return 1;
    default:
        return std::nullopt;
    }
}

// The selected objects' flags, shading, flips, reset transforms and properties.
std::optional<int> ObjectCommand(DesignCanvas* canvas, int32_t code, int flags)
{
    switch (code) {
    case FourCC('H', 'I', 'A', 'L'):
        SetObjectFlag(canvas, kDesignHidden, flags, 1);
        return 1;
    case FourCC('S', 'H', 'A', 'L'):
        SetObjectFlag(canvas, kDesignHidden, flags, 0);
        return 1;
    case FourCC('L', 'O', 'C', 'K'):
        SetObjectFlag(canvas, kDesignLocked, flags, 1);
        return 1;
    case FourCC('U', 'N', 'L', 'K'):
        SetObjectFlag(canvas, kDesignLocked, flags, 0);
        return 1;
    case FourCC('F', 'L', 'I', 'P'):
        FlipSelection(canvas, -1);
        return 1;
    case FourCC('U', 'R', 'O', 'T'):
        ResetSelectionTransform(canvas, kToolRotate);
        return 1;
    case FourCC('S', 'K', 'E', 'W'):
        ResetSelectionTransform(canvas, kToolSkew);
        return 1;
    case FourCC('U', 'S', 'C', 'L'):
        ResetSelectionTransform(canvas, kToolResize);
        return 1;
    case FourCC('O', 'B', 'J', 'P'):
        canvas->EditEntityProperties();
        return 1;
    case kCommandObjectProperties:
        canvas->EditProperties();
        return 1;
    default:
        return std::nullopt;
    }
}

// The direction the view looks from.
std::optional<int> ViewCommand(DesignCanvas* canvas, int32_t code, int flags)
{
    switch (code) {
    case FourCC('V', 'T', 'O', 'P'):
    case FourCC('V', 'B', 'O', 'T'):
    case FourCC('V', 'F', 'R', 'N'):
    case FourCC('V', 'B', 'A', 'K'):
    case FourCC('V', 'R', 'I', 'T'):
    case FourCC('V', 'L', 'F', 'T'): {
        static const int32_t views[] = {FourCC('V', 'T', 'O', 'P'), FourCC('V', 'B', 'O', 'T'),
            FourCC('V', 'F', 'R', 'N'), FourCC('V', 'B', 'A', 'K'), FourCC('V', 'R', 'I', 'T'),
            FourCC('V', 'L', 'F', 'T')};
        const int orientation = int(std::find(std::begin(views), std::end(views), code) - views) + 1;
        canvas->GetOwnerPane()->SetOrientation(orientation);
        return 1;
    }
    case FourCC('V', 'O', 'P', 'P'): {
        // Top and bottom, front and back, right and left.
        const int o
            = canvas->GetViewState() != nullptr ? canvas->GetViewState()->GetOrientation() : 0;
        if (o >= 1 && o <= 6)
            canvas->GetOwnerPane()->SetOrientation(o % 2 == 1 ? o + 1 : o - 1);
        return 1;
    }
    default:
        return std::nullopt;
    }
}

// The selected objects' shape: extrusion type, ends, sides and levels.
std::optional<int> ShapeCommand(DesignCanvas* canvas, int32_t code, int flags)
{
    switch (code) {
    case FourCC('E', 'X', 'T', 'R'):
        SetSelectionShape(canvas, 1, -1);
        return 1;
    case FourCC('C', 'O', 'N', 'V'):
        SetSelectionShape(canvas, 2, -1);
        return 1;
    case FourCC('E', 'L', 'L', 'P'):
        SetSelectionShape(canvas, 4, -1);
        return 1;
    case FourCC('D', 'O', 'B', 'L'):
        SetSelectionShape(canvas, -1, 3);
        return 1;
    case FourCC('S', 'N', 'G', 'L'):
        SetSelectionShape(canvas, -1, 4);
        return 1;
    case FourCC('S', 'I', 'D', 'S'): {
        // With Ctrl the view's number of sides is taken unasked, as Levels takes its own.
        const int32_t present = canvas->GetOwnerPane()->GetPolygonSides();
        const int32_t n = (flags & kModifierControl)
            ? std::clamp<int32_t>(present, 3, 32)
            : AskCount("Sides", "Set Number of Sides", present, 3, 32);
        if (n > 0)
            SetSelectionSides(canvas, n, 1);
        return 1;
    }
    case FourCC('L', 'E', 'V', 'L'): {
        Preferences* preferences = canvas->GetOwnerPane()->ForwardQuery();
        DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
        const int32_t present = d != nullptr ? d->levels : 1;
        const int32_t n = (flags & kModifierControl)
            ? present
            : AskCount("Levels", "Set Number of Levels", present, 1, 16);
        if (n > 0)
            SetSelectionSides(canvas, n, 0);
        return 1;
    }

    default:
        return std::nullopt;
    }
}

// How the selected objects look: opacity, colour, defaults and lighting.
std::optional<int> LookCommand(DesignCanvas* canvas, int32_t code, int flags)
{
    switch (code) {
    case FourCC('E', 'L', 'I', 'T'): {
        // The lighting window edits the one selected object's lights, else the whole model's.
        const std::vector<DesignObject*> selected = SelectedObjects(canvas);
        OpenLightingWindow(
            canvas->GetOwnerPane()->document, selected.size() == 1 ? selected[0] : nullptr);
        return 1;
    }
    case FourCC('O', 'P', 'A', 'K'):
        SetSelectionOpacity(canvas, 0xFFFF);
        return 1;
    case FourCC('T', 'L', 'U', 'C'):
        SetSelectionOpacity(canvas, 0x8000);
        return 1;
    case FourCC('T', 'P', 'A', 'R'):
        SetSelectionOpacity(canvas, 0);
        return 1;
    case FourCC('C', 'O', 'L', 'R'):
        ApplyViewColor(canvas, canvas->GetOwnerPane()->colour);
        return 1;
    case FourCC('C', 'L', 'R', 'P'): {
        RGB16 chosen = canvas->GetOwnerPane()->colour;
        char title[64];
        std::snprintf(title, sizeof title, "%s", "Select Object Color");
        if (ChooseColorDialog(title, &chosen) != 0)
            ApplyViewColor(canvas, chosen);
        return 1;
    }
    case FourCC('D', 'E', 'F', 'L'): {
        // The new objects' defaults; the dialog leaves the colour bar's colour as it was.
        const RGB16 kept = canvas->GetOwnerPane()->colour;
        if (ShowPreferencesPageHook != nullptr)
            ShowPreferencesPageHook(canvas->GetOwnerPane()->document, 4);
        canvas->GetOwnerPane()->colour = kept;
        if (canvas->GetOwnerPane()->colourBar != nullptr)
            canvas->GetOwnerPane()->colourBar->SetColor(kept);
        return 1;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

int DesignCanvas::DoCommand(int32_t code, int32_t arg)
{
    if (ownerPane == nullptr || ownerPane->document == nullptr || trackState != TrackState::kIdle)
        return ViewCanvas::DoCommand(code, arg);
    // The commands come from the menus and their shortcuts, whose own Ctrl is no modifier of
    // the command: what modifies one comes with it.
    const int flags = arg;
    for (auto group : {EditCommand, ObjectCommand, ViewCommand, ShapeCommand, LookCommand})
        if (const std::optional<int> done = group(this, code, flags))
            return *done;
    return ViewCanvas::DoCommand(code, arg);
}

void DesignCanvas::SetShading(int smooth)
{
    if (trackState == TrackState::kIdle && ownerPane != nullptr && ownerPane->document != nullptr)
        SetSelectionShading(this, smooth);
}

void DesignCanvas::NudgeSelection(int key, int modifiers)
{
    if (trackState == TrackState::kIdle && ownerPane != nullptr && ownerPane->document != nullptr)
        NudgeObjects(this, key, modifiers);
}

namespace {

int32_t MemberIndex(const ModelObject* owner, const ModelObject* object)
{
    for (int32_t i = 0; owner != nullptr && i < owner->CountMembers(); i++)
        if (owner->GetMember(i) == object)
            return i;
    return -1;
}

bool HasMembers(const ModelObject* object) { return object->CountMembers() > 0; }

bool InGroup(const ModelObject* object) { return object->parent != nullptr && object->parent->IsGroup(); }

// One walk from the reference: the object it ends at, or null when the model gives none.
ModelObject* WalkToNext(ModelObject* ref, bool backward)
{
    int deep = 0;
    // Each step moves to another object; a model of n objects is walked in fewer than 4n.
    for (int64_t steps = 0; ref != nullptr && ref->parent != nullptr && steps < 1 << 24; steps++) {
        ModelObject* owner = ref->parent;
        const int32_t index = MemberIndex(owner, ref);
        const int32_t count = owner->CountMembers();
        if (index < 0)
            return nullptr;
        if (!backward) {
            if (HasMembers(ref) && deep == 0) {
                if (!ref->IsGroup())
                    return ref->GetMember(0);
                ref = ref->GetMember(0);
                continue;
            }
            if (index == count - 1) {
                if (!owner->IsGroup())
                    return owner->GetMember(0);
                ref = owner;
                deep = 1;
                continue;
            }
            ref = owner->GetMember(index + 1);
            deep = 0;
            if (!owner->IsGroup())
                return ref;
            continue;
        }
        if (deep == 0 && index == 0) {
            if (!owner->IsGroup()) {
                ModelObject* last = owner->GetMember(count - 1);
                if (!HasMembers(last))
                    return last;
                ref = last;
                deep = 1;
                continue;
            }
            if (InGroup(owner)) {
                ModelObject* outer = owner->parent;
                const int32_t at = MemberIndex(outer, owner);
                if (at <= 0)
                    return outer;
                ref = outer->GetMember(at - 1);
                deep = 1;
                continue;
            }
            return owner;
        }
        if (deep == 0) {
            ModelObject* before = owner->GetMember(index - 1);
            if (HasMembers(before) && !before->IsGroup()) {
                ref = before->GetMember(before->CountMembers() - 1);
                deep = 1;
                continue;
            }
            if (before->IsGroup()) {
                ref = before;
                deep = 1;
                continue;
            }
            return before;
        }
        if (HasMembers(ref)) {
            ref = ref->GetMember(ref->CountMembers() - 1);
            continue;
        }
        if (owner->IsGroup()) {
            if (index == 0)
                return owner;
            ref = owner->GetMember(index - 1);
            continue;
        }
        return ref;
    }
    return nullptr;
}

} // namespace

void DesignCanvas::SelectNext(int, int modifiers)
{
    if (trackState != TrackState::kIdle)
        return;
    const std::vector<DesignObject*> selected = SelectedObjects(this);
    if (selected.empty())
        return;
    const bool backward = (modifiers & kModifierShift) != 0;
    ModelObject* reached = WalkToNext(backward ? selected.front() : selected.back(), backward);
    auto* next = dynamic_cast<DesignObject*>(reached);
    if (next == nullptr || next == ModelRoot())
        return;
    SelectObject(nullptr, 1);
    SelectObject(next, 0);
}

void DesignCanvas::EditAnchor()
{
    AskSelectionAnchor(this);
}
