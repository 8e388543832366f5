// The design view's commands from its menus and keys, each reaching the model through the edits
// of DesignEditing.h, and Tab's walk from object to object.
#include "editors/DesignCanvas.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>

#include "editors/dialogs/AnchorDialog.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/DocumentObserver.h"
#include "editors/LightingWindow.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "framework/EditMenus.h"
#include "model/DesignObject.h"
#include "model/DocumentEvents.h"
#include "model/ObserverPlacement.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

namespace {

// The selected objects' flips and properties.
std::optional<int> ObjectCommand(DesignCanvas* canvas, int32_t code, int)
{
    // An empty result means the code is not one of this group's, so DoCommand asks the next group.
    // A result of 1 ends the search.
    switch (code) {
    case kCommandFlip:
        FlipSelection(canvas, -1);
        return 1;
    case kCommandEntityProperties:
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
    case kCommandViewTop:
    case kCommandViewBottom:
    case kCommandViewFront:
    case kCommandViewBack:
    case kCommandViewRight:
    case kCommandViewLeft: {
        // The order of this table gives the orientation number: the index found plus one, so top
        // is 1, bottom 2, and right, at index 4, is 5. Opposite directions must stay neighbours,
        // odd then even, because kCommandViewOpposite relies on those pairs.
        static const int32_t views[] = {kCommandViewTop, kCommandViewBottom, kCommandViewFront,
            kCommandViewBack, kCommandViewRight, kCommandViewLeft};
        const int orientation = int(std::find(std::begin(views), std::end(views), code) - views) + 1;
        canvas->GetOwnerPane()->SetOrientation(orientation);
        return 1;
    }
    case kCommandViewOpposite: {
        // Top and bottom, front and back, right and left.
        const int o
            = canvas->GetViewState() != nullptr ? canvas->GetViewState()->GetOrientation() : 0;
        // An odd orientation goes up by one and an even one down by one: 3 becomes 4, and 4
        // becomes 3. Without a view state the number is 0 and the view stays as it is, though the
        // command still counts as handled.
        if (o >= 1 && o <= 6)
            canvas->GetOwnerPane()->SetOrientation(o % 2 == 1 ? o + 1 : o - 1);
        return 1;
    }
    default:
        return std::nullopt;
    }
}

// The world point in the middle of what the view shows, at the depth of `keep`.
FixedPoint3 MiddleAtDepthOf(DesignCanvas* canvas, const FixedPoint3& keep)
{
    // The view state is used without a test, so callers check it before they come here.
    const DesignViewState* view = canvas->GetViewState();
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 middle = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    // The point goes into view space for its depth alone. The result joins that depth to the
    // middle's x and y and turns the three back into world coordinates together.
    const FixedPoint3 seen = view->TransformPoint(kWorldToView, keep.x, keep.y, keep.z);
    return view->TransformPoint(kViewToWorld, middle.x, middle.y, seen.z);
}

// The observer and the document's centre point: levelled, moved onto one another, brought into
// the middle of the view.
std::optional<int> ObserverCommand(DesignCanvas* canvas, int32_t code, int)
{
    // This setup also runs for codes that belong to ShapeCommand, before the code is looked at.
    // The observer, the view state and the preferences may each be null here, so the cases test
    // what they use. The pane and its document were tested by DoCommand.
    ViewPane* pane = canvas->GetOwnerPane();
    DesignDocument* document = pane->document;
    const DesignViewState* view = canvas->GetViewState();
    Preferences* preferences = pane->ForwardQuery();
    DefaultPreferences* defaults = preferences != nullptr ? preferences->Defaults() : nullptr;
    ObserverPlacement* placement = document->observer;
    DocumentObserver observer(placement);
    // Every view of the document (the walk window above all) shows the observer's new place.
    auto observerMoved = [&] {
        canvas->RedrawObserver();
        pane->Notify(nullptr, kEventEdit, kDocumentRedraw, 0);
    };
    switch (code) {
    case kCommandLevelObserver:
        if (placement != nullptr) {
            placement->Level();
            observerMoved();
        }
        return 1;
    case kCommandObserverToCentrePoint:
        if (placement != nullptr && defaults != nullptr) {
            const FixedPoint3 c = defaults->origin, p = placement->position;
            // MoveBy takes a distance, not a place: target less position. With the centre point at
            // x 10 and the observer at x 4, it moves by 6.
            observer.MoveBy(FixSub(c.x, p.x), FixSub(c.y, p.y), FixSub(c.z, p.z));
            observerMoved();
        }
        return 1;
    case kCommandObserverHome:
        if (placement != nullptr && view != nullptr) {
            // In the view's plane: the observer keeps its depth.
            const FixedPoint3 c = canvas->centrePoint, p = placement->position;
            // Both points are compared in view space, where z is the depth. An observer at (1, 2,
            // 3) and a centre point at (10, 20, 5) there give (10, 20, 3), which is turned back to
            // world space before the distance is taken.
            const FixedPoint3 a = view->TransformPoint(kWorldToView, p.x, p.y, p.z);
            const FixedPoint3 b = view->TransformPoint(kWorldToView, c.x, c.y, c.z);
            const FixedPoint3 onto = view->TransformPoint(kViewToWorld, b.x, b.y, a.z);
            observer.MoveBy(FixSub(onto.x, p.x), FixSub(onto.y, p.y), FixSub(onto.z, p.z));
            observerMoved();
        }
        return 1;
    case kCommandCentrePointToView:
        if (view != nullptr && defaults != nullptr) {
            const FixedPoint3 c = MiddleAtDepthOf(canvas, canvas->centrePoint);
            // The view's copy and the preference are set together. Moving the observer to the
            // centre point reads the preference, while kCommandObserverHome and
            // kCommandViewOnCentrePoint read the view's copy, so setting one alone would make them
            // disagree.
            canvas->SetCentrePoint(c.x, c.y, c.z);
            defaults->origin = c;
            // The rulers count from the centre point.
            pane->ConfigureRulers();
            pane->RedrawRulers();
        }
        return 1;
    case kCommandViewOnCentrePoint:
        // The same point serves as both corners, a box of no size whose middle is the point
        // itself.
        canvas->CentreOnPoint(canvas->centrePoint, canvas->centrePoint);
        return 1;
    case kCommandViewOnObserver:
        if (placement != nullptr)
            canvas->CentreOnPoint(placement->position, placement->position);
        return 1;
    case kCommandObserverToView:
        if (placement != nullptr && view != nullptr) {
            const FixedPoint3 p = placement->position;
            const FixedPoint3 to = MiddleAtDepthOf(canvas, p);
            observer.MoveBy(FixSub(to.x, p.x), FixSub(to.y, p.y), FixSub(to.z, p.z));
            observerMoved();
        }
        return 1;
    default:
        return std::nullopt;
    }
}

// The selected objects' shape: extrusion type, ends, sides and levels.
std::optional<int> ShapeCommand(DesignCanvas* canvas, int32_t code, int flags)
{
    switch (code) {
    // The shape codes are those of creationShape: 1, 2 and 4. Each of these five commands gives
    // one of the two values and passes -1 for the other.
    case kCommandExtruded:
        SetSelectionShape(canvas, 1, -1);
        return 1;
    case kCommandConical:
        SetSelectionShape(canvas, 2, -1);
        return 1;
    case kCommandEllipsoid:
        SetSelectionShape(canvas, 4, -1);
        return 1;
    case kCommandDoubleEnded:
        SetSelectionShape(canvas, -1, 3);
        return 1;
    case kCommandSingleEnded:
        SetSelectionShape(canvas, -1, 4);
        return 1;
    case kCommandLevels: {
        Preferences* preferences = canvas->GetOwnerPane()->ForwardQuery();
        DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
        const int32_t present = d != nullptr ? d->levels : 1;
        // Ctrl takes the preferred count without asking; otherwise that count is what the box is
        // given to start from, with 1 and 16 as its limits. Without preferences the count is 1.
        const int32_t n = (flags & kModifierControl)
            ? present
            : AskCount("Levels", "Set Number of Levels", present, 1, 16);
        // A count of zero or less changes nothing. The 0 passed on marks the count as levels, so
        // the minimum of three in SetSides does not apply and a single level gets through.
        if (n > 0)
            canvas->SetSides(n, 0);
        return 1;
    }

    default:
        return std::nullopt;
    }
}

} // namespace

int DesignCanvas::DoCommand(int32_t code, int32_t arg)
{
    // The command groups use the pane and its document without testing them, so this check has to
    // come first. While a drag is being tracked the command goes to the base class instead, and
    // the groups do not change the model under it.
    if (ownerPane == nullptr || ownerPane->document == nullptr
        || GetTrackState() != TrackState::kIdle)
        return ViewCanvas::DoCommand(code, arg);
    // The commands come from the menus and their shortcuts, whose own Ctrl is no modifier of
    // the command: what modifies one comes with it.
    const int flags = arg;
    // A step of another kind (a ruler's guide) is undone by its own pane.
    if (code == kCommandUndo
        && (Undo_CurrentGroup() == nullptr || Undo_CurrentGroup()->GetKind() != kChangeModel))
        return 0;
    // The four functions must keep the same signature, used or not, or the braced list has no
    // common type to loop over. The first group that answers ends the search.
    for (auto group : {ObjectCommand, ViewCommand, ObserverCommand, ShapeCommand})
        if (const std::optional<int> done = group(this, code, flags))
            return *done;
    return ViewCanvas::DoCommand(code, arg);
}

int DesignCanvas::DoEditCommand(int32_t code, int32_t flags)
{
    // The answers differ from DoCommand's: here 0 means done, and -1 means failed or unknown.
    switch (code) {
    case kCommandUndo:
        return UndoModelEdit(this) != 0 ? 0 : -1;
    case kCommandCopy:
        CopySelection(this);
        return 0;
    case kCommandCut:
        // The objects are cleared only after a copy that did not fail, so a failed copy does not
        // cost the user the selection.
        if (CopySelection(this) >= 0)
            ClearSelection(this, flags);
        return 0;
    case kCommandDelete:
        return ClearSelection(this, flags) < 0 ? -1 : 0;
    case kCommandPaste:
        PasteClipboard(this);
        return 0;
    case kCommandDuplicate:
        return DuplicateSelection(this) < 0 ? -1 : 0;
    default:
        return -1;
    }
}

void DesignCanvas::Group(int on) { GroupSelection(this, on); }

void DesignCanvas::SetColor(const RGB16& colour) { ApplyViewColor(this, colour); }

void DesignCanvas::SetOpacity(uint16_t value) { SetSelectionOpacity(this, value); }

void DesignCanvas::SetSides(int32_t count, int isSides)
{
    // A closed outline needs at least three sides, so 2 sides are refused, while 2 levels pass.
    if (isSides != 0 && count < 3)
        return;
    SetSelectionSides(this, count, isSides);
}

void DesignCanvas::ResetTransform(int toolId) { ResetSelectionTransform(this, toolId); }

// The leading :: is needed: without it the name would find this member, which takes three
// arguments, and not the free function that also takes the canvas.
void DesignCanvas::SetObjectFlag(int which, int flags, int on)
{
    ::SetObjectFlag(this, which, flags, on);
}

void DesignCanvas::SetShading(int smooth)
{
    // Skipped during a drag, whose objects must not change while it is tracked, and without a
    // document to edit.
    if (GetTrackState() == TrackState::kIdle && ownerPane != nullptr
        && ownerPane->document != nullptr)
        SetSelectionShading(this, smooth);
}

void DesignCanvas::NudgeSelection(int key, int modifiers)
{
    if (GetTrackState() == TrackState::kIdle && ownerPane != nullptr
        && ownerPane->document != nullptr)
        NudgeObjects(this, key, modifiers);
}

namespace {

// Answers -1 for a null owner as well as for an object its owner does not list, so callers test
// for a negative index before using it.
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
    // Going forward, 1 means the group in ref was just left through its last member and must not
    // be entered again. Going backward, 1 means ref was entered from behind, so the walk goes down
    // to its last member first.
    int deep = 0;
    // Each step moves to another object; a model of n objects is walked in fewer than 4n.
    for (int64_t steps = 0; ref != nullptr && ref->parent != nullptr && steps < 1 << 24; steps++) {
        ModelObject* owner = ref->parent;
        const int32_t index = MemberIndex(owner, ref);
        const int32_t count = owner->CountMembers();
        if (index < 0)
            return nullptr;
        if (!backward) {
            // An object with members that is no group leads straight to its first member. A group
            // is entered without stopping. With members A, G and D, where G is a group of b and c,
            // the walk from G passes b and c, returns to G with deep 1 and ends at D.
            if (HasMembers(ref) && deep == 0) {
                if (!ref->IsGroup())
                    return ref->GetMember(0);
                ref = ref->GetMember(0);
                continue;
            }
            // The last member wraps to the first of the same owner, so from index 2 of 3 the walk
            // ends at index 0, and a sole member leads back to itself. The last member of a group
            // climbs to the group instead.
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
        // Backward from a first member there is no earlier sibling. An owner that is no group
        // wraps to its last member, or into that member when it has members of its own.
        if (deep == 0 && index == 0) {
            if (!owner->IsGroup()) {
                ModelObject* last = owner->GetMember(count - 1);
                if (!HasMembers(last))
                    return last;
                ref = last;
                deep = 1;
                continue;
            }
            // Leaving a nested group by its front continues with the sibling before it in the
            // outer group, or ends at the outer group when there is none.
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
        // The sibling before is the answer unless it has members or is a group; then it is entered
        // from its end. In A, G and D, the walk back from D goes through c and b and ends at G
        // itself.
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
        // Goes down through last members until one has none. In a group the walk then moves
        // towards the front and ends at the group; under another owner that innermost object is
        // the answer.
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
    // Reached when the walk starts at or climbs to an object without a parent, or when the step
    // limit runs out.
    return nullptr;
}

} // namespace

void DesignCanvas::SelectNext(int, int modifiers)
{
    if (GetTrackState() != TrackState::kIdle)
        return;
    const std::vector<DesignObject*> selected = SelectedObjects(this);
    if (selected.empty())
        return;
    const bool backward = (modifiers & kModifierShift) != 0;
    // Shift walks from the first selected object and plain Tab from the last, so a selection of
    // several is left at the end the walk is heading for.
    ModelObject* reached = WalkToNext(backward ? selected.front() : selected.back(), backward);
    auto* next = dynamic_cast<DesignObject*>(reached);
    // The walk can end at an object's owner, so the model root is ruled out here. Nothing has been
    // deselected yet, and a walk without a result leaves the selection as it was.
    if (next == nullptr || next == ModelRoot())
        return;
    // The selection is emptied first because SelectObject with clear 0 toggles: on an object still
    // selected, as when a sole member leads back to itself, it would deselect it.
    SelectObject(nullptr, 1);
    SelectObject(next, 0);
}

void DesignCanvas::EditAnchor()
{
    AskSelectionAnchor(this);
}
