// The design view's edits: the object commands, the Edit menu's commands with the clipboard,
// grouping, and the undo of the model's edits. Every change of the model is one change group.
#include "editors/DesignEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "editors/DesignCanvas.h"
#include "editors/DesignClipboard.h"
#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/SurfaceCanvas.h"
#include "editors/TumbleEditor.h"
#include "editors/ViewPane.h"
#include "framework/ClipboardStream.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Dialogs.h"
#include "framework/Framework.h"
#include "framework/LayerListPane.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ObjectChange.h"
#include "model/PtrAt.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

const char* (*EntityClassNameHook)(int32_t classId) = nullptr;

namespace {

// Pasted boxes stay this many grid steps inside the model's range.
constexpr double kEditModelLimit = 32767.0;

DesignDocument* EditDocument(DesignCanvas* canvas)
{
    return canvas != nullptr && canvas->GetOwnerPane() != nullptr ? canvas->GetOwnerPane()->document
                                                                  : nullptr;
}

void CollectTree(DesignObject* o, std::unordered_set<const DesignObject*>* out)
{
    out->insert(o);
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (auto* m = dynamic_cast<DesignObject*>(o->GetMember(i)))
            CollectTree(m, out);
}

std::unordered_set<const DesignObject*> ModelObjects(DesignCanvas* canvas)
{
    std::unordered_set<const DesignObject*> all;
    if (DesignObject* root = canvas->ModelRoot())
        CollectTree(root, &all);
    return all;
}

// The document changed and its views draw it again; its other windows (the tumble editor)
// hear of it as a change of its objects' geometry.
void EditDone(DesignCanvas* canvas)
{
    if (DesignDocument* d = EditDocument(canvas)) {
        d->SetDirty(1);
        const bool grew = d->UpdateModelBounds(d->world != nullptr ? d->world->root : nullptr);
        d->HandleEvent(kEventUpdate, kCodeGeometry);
        // Objects beyond what the views could scroll to: they take the new bounds in.
        if (grew)
            d->HandleEvent(kEventUpdate, kCodeObjects);
    }
    InvalidateDesignCanvases();
}

ChangeGroup* StartEdit(const char* name)
{
    ChangeGroup* group = Undo_NewGroup(kChangeModel);
    if (group != nullptr)
        group->SetName(name);
    return group;
}

// The selection follows the objects' marks: marked ones are in it, unmarked ones leave it.
void FollowMarks(DesignCanvas* canvas, const std::vector<DesignObject*>& targets)
{
    DynArray* list = canvas->editList;
    if (list == nullptr)
        return;
    // Counted once, so that an edit of many selected objects does not search the list for each.
    std::unordered_map<const DesignObject*, int32_t> listed;
    for (int32_t i = 0; i < list->GetCount(); i++)
        listed[PtrAt<DesignObject>(list, i)]++;
    std::unordered_map<const DesignObject*, int32_t> leaving;
    for (DesignObject* o : targets) {
        if (o == nullptr)
            continue;
        auto at = listed.find(o);
        const bool inList = at != listed.end() && at->second > 0;
        if (o->GetMark() != kMarkNone && !inList) {
            list->Append(&o);
            listed[o]++;
        } else if (o->GetMark() == kMarkNone && inList) {
            at->second--;
            leaving[o]++;
        }
    }
    if (leaving.empty())
        return;
    // Each unmarked target takes out its first entry in the list, the others keeping their order.
    int32_t kept = 0;
    for (int32_t i = 0; i < list->GetCount(); i++) {
        DesignObject* o = PtrAt<DesignObject>(list, i);
        auto go = leaving.find(o);
        if (go != leaving.end() && go->second > 0) {
            go->second--;
            continue;
        }
        if (kept != i)
            list->SetItem(kept, &o);
        kept++;
    }
    list->SetCount(kept);
}

// Every object gets the prototypes' copies (less those `keep` turns down for it), then the group
// is performed; the selection follows.
int PerformEdit(DesignCanvas* canvas, ChangeGroup* group, const std::vector<DesignObject*>& objects,
    const std::function<bool(const DesignObject*, const ChangeRecord*)>& keep = {})
{
    for (DesignObject* o : objects) {
        DynArray* list = group->AddTarget(o, nullptr, kChangeModel);
        if (list == nullptr)
            return kResultFailed;
        for (int32_t i = list->GetCount() - 1; keep && i >= 0; i--)
            if (auto* r = PtrAt<ChangeRecord>(list, i); !keep(o, r)) {
                list->RemoveAt(i);
                r->Destroy();
            }
    }
    {
        // The views are asked to draw again once, not once for each object's change notice.
        HeldCanvasInvalidation held;
        HeldObjectRemoval removals;
        group->Apply();
    }
    FollowMarks(canvas, objects);
    EditDone(canvas);
    return 0;
}

// Whether an edit marks its objects selected before it is performed, or leaves their marks to
// what the edit did to them before (a delete or a hide takes them out of the selection).
enum class EditMarks {
    kSelect,
    kAsTheyAre
};

// Every edit of whole objects is one step made here: a change group carrying `name`, the records
// `makeRecords` makes on it (answering 0, or non-zero to give up), copied to every object (less
// those `keep` turns down) and performed. A step that could not be made whole is taken back: the
// Edit menu offers no Undo of an edit that was never made. 0 done, -1 nothing recorded,
// kResultFailed when the step could not be had or performed.
int CommitEdit(DesignCanvas* canvas, const char* name, const std::vector<DesignObject*>& objects,
    const std::function<int(ChangeGroup*)>& makeRecords, EditMarks marks = EditMarks::kSelect,
    const std::function<bool(const DesignObject*, const ChangeRecord*)>& keep = {})
{
    ChangeGroup* group = StartEdit(name);
    if (group == nullptr)
        return kResultFailed;
    if (makeRecords(group) != 0 || group->GetPrototypes() == nullptr
        || group->GetPrototypes()->GetCount() == 0) {
        Undo_NewGroup(kChangeNone);
        return -1;
    }
    if (marks == EditMarks::kSelect)
        for (DesignObject* o : objects)
            o->SetMark(kMarkSelected);
    if (PerformEdit(canvas, group, objects, keep) != 0) {
        Undo_NewGroup(kChangeNone);
        return kResultFailed;
    }
    return 0;
}

// A command's answer to its edit: 1 made, negative when it could not be.
int CommandAnswer(int committed) { return committed == 0 ? 1 : kResultFailed; }

// The records of an edit of one record of `code`, to which `fill` gives its values.
template <class Record, class Fill>
std::function<int(ChangeGroup*)> OneRecord(int32_t code, Fill fill)
{
    return [code, fill](ChangeGroup* group) -> int {
        auto* record = MakeChange<Record>(group, code);
        if (record == nullptr)
            return kResultFailed;
        fill(record);
        return 0;
    };
}

// A command's edit by one record of `code` over the objects: 0 when there are none, else as
// CommandAnswer.
template <class Record, class Fill>
int OneRecordEdit(DesignCanvas* canvas, const char* name, const std::vector<DesignObject*>& objects,
    int32_t code, Fill fill)
{
    if (objects.empty())
        return 0;
    return CommandAnswer(CommitEdit(canvas, name, objects, OneRecord<Record>(code, fill)));
}

std::vector<DesignObject*> WithoutRigid(const std::vector<DesignObject*>& objects)
{
    std::vector<DesignObject*> kept;
    for (DesignObject* o : objects)
        if ((o->flags & kDesignRigid) == 0)
            kept.push_back(o);
    return kept;
}

std::vector<DesignObject*> ExtrudedOnly(const std::vector<DesignObject*>& objects)
{
    std::vector<DesignObject*> kept;
    for (DesignObject* o : objects)
        if (o->kind == kKindExtrusion)
            kept.push_back(o);
    return kept;
}

// A step of the view (view units) as a world vector.
FixedPoint3 ViewStepToWorld(DesignCanvas* canvas, Fixed x, Fixed y, Fixed z)
{
    if (canvas->GetViewState() == nullptr)
        return {0, 0, 0};
    return canvas->GetViewState()->TransformPoint(kViewToWorld, x, y, z);
}

void EditGridSteps(DesignCanvas* canvas, Fixed* gx, Fixed* gy)
{
    *gx = *gy = 0;
    if (canvas->GetOwnerPane() != nullptr)
        canvas->GetOwnerPane()->GetGridSteps(gx, gy);
}

// Rounds towards minus infinity to a multiple of the step; a zero step leaves the value as it is.
double FloorToStep(double value, double step)
{
    if (step == 0)
        return value;
    return std::floor(value / step) * step;
}

double SnapToStep(double value, double step)
{
    if (step == 0)
        return value;
    return std::trunc(value / step) * step;
}

Fixed ToFixed(double v)
{
    return Fixed(std::clamp(std::llround(v * 65536.0), (long long)INT32_MIN, (long long)INT32_MAX));
}

// Objects that left the model while a HeldObjectRemoval lived, in the order they left.
int g_removalHolds = 0;
std::vector<DesignObject*> g_heldRemovals;

// Objects that leave the model leave every selection, and a Duplicate does not repeat from them.
// Each view's selection is searched once for all of them, not once for each.
void ForgetRemovedObjects(const std::vector<DesignObject*>& objects)
{
    if (objects.empty())
        return;
    const std::unordered_set<DesignObject*> gone(objects.begin(), objects.end());
    // Every live view, in a window or not: none keeps a pointer to an object that is gone.
    for (DesignCanvas* canvas : LiveDesignCanvases()) {
        if (DynArray* list = canvas->editList) {
            int32_t kept = 0;
            for (int32_t i = 0; i < list->GetCount(); i++) {
                DesignObject* o = PtrAt<DesignObject>(list, i);
                if (gone.count(o) != 0)
                    continue;
                if (kept != i)
                    list->SetItem(kept, &o);
                kept++;
            }
            list->SetCount(kept);
        }
        if (gone.count(canvas->lastDuplicateSource) != 0
            || gone.count(canvas->lastDuplicateCopy) != 0)
            canvas->lastDuplicateSource = canvas->lastDuplicateCopy = nullptr;
        for (DesignObject** shown : {&canvas->anchorShown, &canvas->labelShown, &canvas->classShown})
            if (gone.count(*shown) != 0)
                *shown = nullptr;
    }
    // The surface and tumble editors let go of an object that is gone.
    for (DesignObject* object : objects) {
        SurfaceEditorObjectRemoved(object);
        TumbleEditorObjectRemoved(object);
    }
}

// Puts read objects into the model as one change group: moved by `by` (world), added to the
// root in the current layer, selected. Objects that are not put in are destroyed.
int AddReadObjects(DesignCanvas* canvas, std::vector<DesignObject*>& objects,
    const FixedPoint3& by, const char* name)
{
    DesignObject* root = canvas->ModelRoot();
    auto makeRecords = [&](ChangeGroup* group) -> int {
        if (by.x != 0 || by.y != 0 || by.z != 0) {
            auto* move = MakeChange<VectorChange>(group, change::kMoveBy);
            if (move != nullptr) {
                move->SetValues({0, 0, 0}, by);
                move->SetSubIndex(0);
            }
        }
        auto* add = MakeChange<AddDeleteChange>(group, change::kAdd);
        if (add == nullptr)
            return kResultFailed;
        add->SetOldOwner(root);
        Layer* layer = CurrentLayer(canvas);
        for (DesignObject* o : objects)
            o->SetLayer(layer, 1);
        SelectObjects(canvas, {});
        return 0;
    };
    // The step's add records own their objects from here: an undone paste keeps them detached in
    // them, and a step taken back destroys them with itself.
    std::unordered_set<const DesignObject*> held;
    const int r = root == nullptr
        ? kResultFailed
        : CommitEdit(canvas, name, objects, makeRecords, EditMarks::kSelect,
            [&](const DesignObject* o, const ChangeRecord* record) {
                if (record->GetCode() == change::kAdd)
                    held.insert(o);
                return true;
            });
    if (r != 0) {
        for (DesignObject* o : objects)
            if (held.count(o) == 0)
                o->Destroy();
        objects.clear();
        return r;
    }
    SelectObjects(canvas, objects);
    if (canvas->GetOwnerPane() != nullptr)
        canvas->GetOwnerPane()->Notify(nullptr, kEventEdit, kCodeObjectMade, 0);
    return r;
}

} // namespace

void ForgetRemovedObject(DesignObject* object)
{
    if (g_removalHolds > 0)
        g_heldRemovals.push_back(object);
    else
        ForgetRemovedObjects({object});
}

// A new step of an edit (a guide moved on a ruler as much as an object in a view) changes the
// front document. The Edit menu reads the step whenever it is opened or its keys are looked up.
// A cleared step (a document set up or closed) changes nothing: no frame is asked then.
void UndoStepChanged(ChangeGroup* group)
{
    if (group == nullptr || group->GetKind() == kChangeNone)
        return;
    auto* frame = dynamic_cast<DocumentFrame*>(FrontDocumentWindow());
    if (frame != nullptr && frame->GetDocument() != nullptr)
        frame->GetDocument()->SetDirty(1);
}

// ---- Selection -------------------------------------------------------------------------------

std::vector<DesignObject*> SelectedObjects(DesignCanvas* canvas)
{
    std::vector<DesignObject*> out;
    if (canvas == nullptr || canvas->editList == nullptr || canvas->editList->GetCount() == 0)
        return out;
    const auto live = ModelObjects(canvas);
    const DesignObject* root = canvas->ModelRoot();
    std::unordered_set<const DesignObject*> taken;
    for (int32_t i = 0; i < canvas->editList->GetCount(); i++) {
        DesignObject* o = PtrAt<DesignObject>(canvas->editList, i);
        if (o != nullptr && o != root && live.count(o) != 0 && taken.insert(o).second)
            out.push_back(o);
    }
    return out;
}

void SelectObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects)
{
    if (canvas == nullptr || canvas->editList == nullptr)
        return;
    for (DesignObject* o : SelectedObjects(canvas))
        o->SetMark(kMarkNone);
    canvas->editList->SetCount(0);
    for (DesignObject* o : objects) {
        o->SetMark(kMarkSelected);
        canvas->editList->Append(&o);
    }
    InvalidateDesignCanvases();
}

Layer* CurrentLayer(DesignCanvas* canvas)
{
    ViewPane* view = canvas != nullptr ? canvas->GetOwnerPane() : nullptr;
    if (view != nullptr)
        if (LayerListPane* list = view->GetLayerList())
            if (Layer* layer = list->GetCurrentLayer())
                return layer;
    DesignDocument* d = EditDocument(canvas);
    return d != nullptr && d->LayerCount() > 0 ? d->LayerAt(0) : nullptr;
}

bool MayCreateObjects(DesignCanvas* canvas)
{
    Layer* layer = CurrentLayer(canvas);
    if (layer == nullptr || canvas->ModelRoot() == nullptr)
        return false;
    return (layer->GetFlags() & (kLayerLocked | kLayerTrace)) == 0;
}

// ---- Whole-object edits ----------------------------------------------------------------------

int RecordObjectEdit(DesignCanvas* canvas, const char* name,
    const std::vector<DesignObject*>& objects, const std::function<int(ChangeGroup*)>& makeRecords)
{
    if (canvas == nullptr || objects.empty())
        return -1;
    return CommitEdit(canvas, name, objects, makeRecords);
}

int MoveObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects,
    const FixedPoint3& by, int withMembers, DesignObject* into)
{
    const DesignObject* traces = canvas != nullptr ? canvas->TraceRoot() : nullptr;
    // A traced picture's objects stay in its group; what is in the owner already stays put.
    auto changesOwner = [&](const DesignObject* o) {
        if (into == nullptr || o->parent == nullptr || o->parent == into)
            return false;
        // Never into itself or one of its own members.
        for (const ModelObject* up = into; up != nullptr; up = up->parent)
            if (up == o)
                return false;
        const ModelObject* top = o;
        while (top->parent != nullptr)
            top = top->parent;
        return top != traces;
    };
    const bool moves = by.x != 0 || by.y != 0 || by.z != 0;
    std::vector<DesignObject*> targets;
    for (DesignObject* o : objects)
        if (moves || changesOwner(o))
            targets.push_back(o);
    if (canvas == nullptr || targets.empty())
        return 1;
    const bool owners = std::any_of(targets.begin(), targets.end(), changesOwner);
    auto makeRecords = [&](ChangeGroup* group) -> int {
        // Into its new owner first, then moved there: undone, it comes back, then goes home.
        if (owners) {
            auto* owner = MakeChange<OwnerChange>(group, change::kOwner);
            if (owner == nullptr)
                return kResultFailed;
            owner->SetOldOwner(into);
        }
        if (moves) {
            auto* move = MakeChange<VectorChange>(group, change::kMoveBy);
            if (move == nullptr)
                return kResultFailed;
            move->SetValues({0, 0, 0}, by);
            move->SetSubIndex(0);
            move->SetWithMembers(int16_t(withMembers));
        }
        return 0;
    };
    const int r = CommitEdit(canvas, "Move", targets, makeRecords, EditMarks::kSelect,
        [&](const DesignObject* o, const ChangeRecord* record) {
            return record->GetCode() != change::kOwner || changesOwner(o);
        });
    return r == 0 ? 0 : kResultFailed;
}

int ResizeObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects,
    const FixedPoint3& factors, const FixedPoint3& fixedPoint, int withMembers)
{
    const std::vector<DesignObject*> sized = WithoutRigid(objects);
    // A factor of zero would flatten the object for good: that axis keeps its size.
    FixedPoint3 f = factors;
    for (Fixed* v : {&f.x, &f.y, &f.z})
        if (*v == 0)
            *v = kFixedOne;
    if (sized.empty() || (f.x == kFixedOne && f.y == kFixedOne && f.z == kFixedOne))
        return 1;
    return RecordObjectEdit(
        canvas, "Resize", sized, OneRecord<ScaleChange>(change::kResize, [&](ScaleChange* scale) {
            scale->SetSecondValues(f, fixedPoint);
            scale->SetSubIndex(0);
            scale->SetWithMembers(int16_t(withMembers));
        }));
}

int RotateObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects,
    const FixedPoint3& angles, const FixedPoint3& centre, int withMembers)
{
    if (objects.empty() || (angles.x == 0 && angles.y == 0 && angles.z == 0))
        return 1;
    return RecordObjectEdit(canvas, "Rotate", objects,
        OneRecord<TransformChange>(change::kRotate, [&](TransformChange* turn) {
            turn->SetValues(centre, centre);
            turn->SetSecondValues({0, 0, 0}, angles);
            turn->SetWithMembers(int16_t(withMembers));
        }));
}

// ---- Object commands -------------------------------------------------------------------------

int NudgeObjects(DesignCanvas* canvas, int key, int flags)
{
    if (key < VK_LEFT || key > VK_DOWN)
        return 0;
    // The arrows come in the order left, up, right, down.
    const int arrow = key - VK_LEFT;
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    if (selected.empty())
        return 1;
    Fixed dx = 0, dy = 0;
    if (flags & kModifierControl) {
        Fixed gx = 0, gy = 0;
        EditGridSteps(canvas, &gx, &gy);
        const Fixed steps[4][2] = {{-gx, 0}, {0, gy}, {gx, 0}, {0, -gy}};
        dx = steps[arrow][0];
        dy = steps[arrow][1];
    } else {
        const int32_t pixels[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        const FixedPoint2 v = canvas->ScreenToWorld(pixels[arrow][0], pixels[arrow][1], 0);
        dx = v.x;
        dy = v.y;
    }
    MoveObjects(canvas, selected, ViewStepToWorld(canvas, dx, dy, 0));
    return 1;
}

int SetObjectFlag(DesignCanvas* canvas, int which, int flags, int on)
{
    if (on == 0) {
        DesignObject* root = canvas->ModelRoot();
        if (root == nullptr)
            return 0;
        // Done over the whole model, and not undone: the step before it stays.
        // With Ctrl the objects of shown layers are shown again instead.
        root->ClearFlags(uint8_t(which), (flags & kModifierControl) != 0 ? 1 : 0);
        EditDone(canvas);
        return 1;
    }
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    if (selected.empty())
        return 0;
    return CommandAnswer(CommitEdit(
        canvas, (which & 2) ? "Hide" : "Lock", selected,
        [&](ChangeGroup* group) -> int {
            if (flags & kModifierControl) {
                MakeChangeRecord(group, change::kSetHidden);
                SelectObjects(canvas, {});
            } else {
                if (which & 2)
                    MakeChangeRecord(group, change::kHide);
                if (which & 1)
                    MakeChangeRecord(group, change::kLock);
                if (which & 4)
                    MakeChangeRecord(group, change::kLockFlag);
            }
            return 0;
        },
        EditMarks::kAsTheyAre));
}

std::vector<DesignObject*> FlipTargets(DesignCanvas* canvas)
{
    return ExtrudedOnly(SelectedObjects(canvas));
}

std::vector<DesignObject*> SidesTargets(DesignCanvas* canvas, int isSides)
{
    std::vector<DesignObject*> objects;
    for (DesignObject* o : ExtrudedOnly(SelectedObjects(canvas)))
        if (isSides ? o->GetExtrusionType() == 3 : o->IsSweepStyle4or5())
            objects.push_back(o);
    return objects;
}

int FlipSelection(DesignCanvas* canvas, int16_t value)
{
    return OneRecordEdit<ValueRecordChange>(canvas, "Flip", FlipTargets(canvas), change::kFlip,
        [&](ValueRecordChange* flip) { flip->SetValue(value); });
}

int SetSelectionColor(DesignCanvas* canvas, const ModelColor& color)
{
    const std::vector<DesignObject*> objects = SelectedObjects(canvas);
    return OneRecordEdit<PairChange>(canvas, "Color", objects, change::kColor,
        [&](PairChange* pair) { pair->SetValues(color, objects.front()->GetOpacity(), 1); });
}

int SetSelectionOpacity(DesignCanvas* canvas, uint16_t opacity)
{
    const std::vector<DesignObject*> objects = SelectedObjects(canvas);
    return OneRecordEdit<PairChange>(canvas, "Opacity", objects, change::kColor,
        [&](PairChange* pair) { pair->SetValues(objects.front()->GetColor(2), opacity, 1); });
}

int ApplySelectionTexture(DesignCanvas* canvas, TextureEntry* texture)
{
    return OneRecordEdit<WordPairChange>(canvas, "Texture", SelectedObjects(canvas),
        change::kTexture, [&](WordPairChange* word) { word->SetValues(texture, 1); });
}

int SetSelectionShading(DesignCanvas* canvas, int smooth)
{
    return OneRecordEdit<ShortChange>(canvas, "Shading", SelectedObjects(canvas), change::kShading,
        [&](ShortChange* shade) { shade->SetValues(uint8_t(smooth != 0 ? 1 : 0), 1); });
}

int ResetSelectionTransform(DesignCanvas* canvas, int toolId)
{
    if (toolId != kToolRotate && toolId != kToolSkew && toolId != kToolResize)
        return 0;
    const std::vector<DesignObject*> objects = SelectedObjects(canvas);
    if (toolId == kToolRotate)
        return OneRecordEdit<TransformChange>(
            canvas, "Rotate", objects, change::kSetRotation, [](TransformChange* turn) {
                turn->SetSecondValues({0, 0, 0}, {0, 0, 0});
            });
    if (toolId == kToolSkew)
        return OneRecordEdit<SkewChange>(canvas, "Skew", objects, change::kSkew,
            [](SkewChange* skew) { skew->SetOffsets(0, 0, 0, 0); });
    return OneRecordEdit<ScaleChange>(
        canvas, "Resize", objects, change::kSetScale, [](ScaleChange* scale) {
            scale->SetSecondValues({kFixedOne, kFixedOne, kFixedOne}, {0, 0, 0});
        });
}

int AlignToDepthRange(DesignCanvas* canvas, int axis)
{
    if (axis < 1 || axis > 3)
        return 0;
    std::vector<DesignObject*> objects;
    for (DesignObject* o : ExtrudedOnly(SelectedObjects(canvas)))
        if (o->GetExtrusionAxis() == axis)
            objects.push_back(o);
    Preferences* preferences
        = canvas->GetOwnerPane() != nullptr ? canvas->GetOwnerPane()->ForwardQuery() : nullptr;
    DefaultPreferences* range = preferences != nullptr ? preferences->Defaults() : nullptr;
    if (objects.empty() || range == nullptr)
        return 0;
    auto along = [axis](const FixedPoint3& p) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; };
    Fixed lower = along(range->from), upper = along(range->to);
    if (upper < lower)
        std::swap(lower, upper);
    auto onAxis = [axis](Fixed v) {
        return FixedPoint3{axis == 1 ? v : 0, axis == 2 ? v : 0, axis == 3 ? v : 0};
    };
    return OneRecordEdit<VectorChange>(canvas, "Align", objects, change::kSetEnds,
        [&](VectorChange* ends) { ends->SetValues(onAxis(lower), onAxis(upper)); });
}

int SetSelectionSides(DesignCanvas* canvas, int32_t count, int isSides)
{
    if (isSides && count < 3)
        return 0;
    return OneRecordEdit<CountChange>(canvas, "Reshape", SidesTargets(canvas, isSides),
        isSides ? change::kSides : change::kLevels,
        [&](CountChange* sides) { sides->SetCount(count); });
}

int SetSelectionShape(DesignCanvas* canvas, int shape, int part)
{
    const std::vector<DesignObject*> objects = ExtrudedOnly(SelectedObjects(canvas));
    if (objects.empty())
        return 0;
    Preferences* preferences
        = canvas->GetOwnerPane() != nullptr ? canvas->GetOwnerPane()->ForwardQuery() : nullptr;
    const int16_t levels = preferences != nullptr && preferences->Defaults() != nullptr
        ? std::max<int16_t>(1, preferences->Defaults()->levels)
        : 1;
    return CommandAnswer(CommitEdit(canvas, "Shape", objects, [&](ChangeGroup* group) -> int {
        auto* sweep = MakeChange<SweepChange>(group, change::kSweep);
        if (sweep == nullptr)
            return kResultFailed;
        sweep->SetValues(int8_t(shape), levels, int16_t(part));
        if (shape != -1 && part != -1)
            if (auto* flip = MakeChange<ValueRecordChange>(group, change::kFlip))
                flip->SetValue(int16_t(part));
        return 0;
    }));
}

// Asks for a whole number in a narrow field: the answer clamped to low..high, or -1 on Cancel.
int32_t AskCount(const char* title, const char* prompt, int32_t present, int32_t low, int32_t high)
{
    char text[32];
    snprintf(text, sizeof text, "%i", int(present));
    if (AskText(title, prompt, text, int(sizeof text), 2) == 0)
        return -1;
    int value = 0;
    if (sscanf(text, "%i", &value) != 1)
        return -1;
    return std::clamp<int32_t>(value, low, high);
}

// ---- Edit commands ---------------------------------------------------------------------------

int CopySelection(DesignCanvas* canvas)
{
    return CopyObjectsToClipboard(
        GetClipboardStream(), EditDocument(canvas), SelectedObjects(canvas));
}

int ClearSelection(DesignCanvas* canvas, int flags)
{
    const std::vector<DesignObject*> objects = SelectedObjects(canvas);
    if (objects.empty())
        return -1;
    return CommandAnswer(CommitEdit(canvas, "Delete", objects,
        OneRecord<AddDeleteChange>(change::kDelete,
            [&](AddDeleteChange* remove) {
                remove->SetWithMembers(int16_t((flags & kModifierControl) ? 0 : 1));
                SelectObjects(canvas, {});
            }),
        EditMarks::kAsTheyAre));
}

FixedPoint3 PlacementMove(const FixedPoint3& boxMin, const FixedPoint3& boxMax,
    const FixedPoint2& target, Fixed gridX, Fixed gridY)
{
    const double gx = FixedToDouble(gridX), gy = FixedToDouble(gridY);
    double mn[3] = {FixedToDouble(boxMin.x), FixedToDouble(boxMin.y), FixedToDouble(boxMin.z)};
    double mx[3] = {FixedToDouble(boxMax.x), FixedToDouble(boxMax.y), FixedToDouble(boxMax.z)};
    double at[2] = {FixedToDouble(target.x), FixedToDouble(target.y)};
    const double grid[2] = {std::fabs(gx), std::fabs(gy)};
    double move[2];
    for (int a = 0; a < 2; a++) {
        const double centre = (mn[a] + mx[a]) / 2;
        const double low = centre - mn[a], high = mx[a] - centre;
        const double margin = 2 * grid[a];
        if (at[a] - low < -kEditModelLimit + margin)
            at[a] = low - kEditModelLimit + margin;
        if (at[a] + high > kEditModelLimit - margin)
            at[a] = kEditModelLimit - high - margin;
        move[a] = SnapToStep(at[a] - centre, grid[a]);
    }
    // The depth stays; a box deeper than the range's far side comes back inside it.
    double depth = 0;
    const double reach = mx[2] + depth;
    if (reach > kEditModelLimit - 2 * grid[1])
        depth = FloorToStep(kEditModelLimit - 2 * grid[1] - mx[2], grid[1]);
    return {ToFixed(move[0]), ToFixed(move[1]), ToFixed(depth)};
}

int PasteClipboard(DesignCanvas* canvas)
{
    DesignDocument* document = EditDocument(canvas);
    if (document == nullptr || !MayCreateObjects(canvas))
        return 0;
    std::vector<DesignObject*> objects;
    const int r = ReadObjectsFromClipboard(GetClipboardStream(), document, &objects);
    if (r < 0) {
        // The selection stays as it was and nothing read is kept.
        AlertBox("The clipboard holds no objects that can be pasted.");
        return 1;
    }
    if (r != 0 || objects.empty())
        return 0;
    // The box of the objects in view units, brought to the last place clicked in the view.
    FixedPoint3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
    bool first = true;
    for (DesignObject* o : objects) {
        FixedPoint3 mn, mx;
        o->GetExtent(&mn, &mx);
        const FixedPoint3 a
            = canvas->GetViewState()->TransformPoint(kWorldToView, mn.x, mn.y, mn.z);
        const FixedPoint3 b
            = canvas->GetViewState()->TransformPoint(kWorldToView, mx.x, mx.y, mx.z);
        const FixedPoint3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
        const FixedPoint3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        if (first) {
            boxMin = lo;
            boxMax = hi;
            first = false;
        } else {
            boxMin = {std::min(boxMin.x, lo.x), std::min(boxMin.y, lo.y), std::min(boxMin.z, lo.z)};
            boxMax = {std::max(boxMax.x, hi.x), std::max(boxMax.y, hi.y), std::max(boxMax.z, hi.z)};
        }
    }
    Fixed gx = 0, gy = 0;
    EditGridSteps(canvas, &gx, &gy);
    const FixedPoint2 target
        = canvas->ClampWorldPoint(canvas->GetLastWorldPoint().x, canvas->GetLastWorldPoint().y, 0);
    const FixedPoint3 move = PlacementMove(boxMin, boxMax, target, gx, gy);
    AddReadObjects(canvas, objects, ViewStepToWorld(canvas, move.x, move.y, move.z), "Paste");
    canvas->lastDuplicateSource = canvas->lastDuplicateCopy = nullptr;
    return 1;
}

int DuplicateSelection(DesignCanvas* canvas)
{
    DesignDocument* document = EditDocument(canvas);
    const std::vector<DesignObject*> sources = SelectedObjects(canvas);
    if (sources.empty())
        return -1;
    if (document == nullptr || !MayCreateObjects(canvas))
        return 0;
    if (int r = CopySelection(canvas); r < 0)
        return r;
    std::vector<DesignObject*> copies;
    if (ReadObjectsFromClipboard(GetClipboardStream(), document, &copies) != 0)
        return -1;
    // Duplicating the last copy again repeats the whole placement change from its source (the
    // move and the turn), applied to the new copies; else one grid step.
    FixedPoint3 step{0, 0, 0};
    if (canvas->lastDuplicateCopy != nullptr && sources.size() == 1
        && sources.front() == canvas->lastDuplicateCopy) {
        const Transform& from = *canvas->lastDuplicateSource->worldTransform;
        const Transform& to = *canvas->lastDuplicateCopy->worldTransform;
        for (DesignObject* copy : copies) {
            copy->localTransform->Unconcat(from);
            copy->localTransform->Concat(to);
            copy->Update();
        }
    } else {
        Fixed gx = 0, gy = 0;
        EditGridSteps(canvas, &gx, &gy);
        step = ViewStepToWorld(canvas, gx, gy, 0);
    }
    AddReadObjects(canvas, copies, step, "Duplicate");
    canvas->lastDuplicateSource = sources.size() == 1 ? sources.front() : nullptr;
    canvas->lastDuplicateCopy = copies.size() == 1 ? copies.front() : nullptr;
    if (canvas->lastDuplicateSource == nullptr || canvas->lastDuplicateCopy == nullptr)
        canvas->lastDuplicateSource = canvas->lastDuplicateCopy = nullptr;
    return 1;
}

int UndoModelEdit(DesignCanvas* canvas)
{
    ChangeGroup* group = Undo_CurrentGroup();
    if (group == nullptr || group->GetKind() != kChangeModel)
        return 0;
    DynArray* targets = DynArray::Create(0, int32_t(sizeof(void*)), 4);
    if (targets == nullptr)
        return 0;
    group->CollectTargets(kChangeModel, targets);
    std::vector<DesignObject*> objects;
    for (int32_t i = 0; i < targets->GetCount(); i++)
        if (auto* o = PtrAt<DesignObject>(targets, i))
            objects.push_back(o);
    targets->Destroy();
    {
        HeldCanvasInvalidation held;
        HeldObjectRemoval removals;
        group->Invert();
        group->Apply();
    }
    FollowMarks(canvas, objects);
    EditDone(canvas);
    return 1;
}

int GroupSelection(DesignCanvas* canvas, int on)
{
    DesignObject* root = canvas->ModelRoot();
    DesignDocument* document = EditDocument(canvas);
    if (root == nullptr || document == nullptr)
        return 0;
    std::vector<DesignObject*> selected = SelectedObjects(canvas);
    if (on) {
        if (selected.size() < 2)
            return 0;
        // The objects change owners outside any change group: the step before is gone.
        Undo_NewGroup(kChangeModel);
        auto* group = dynamic_cast<DesignObject*>(document->world->NewObject());
        if (group == nullptr)
            return kResultFailed;
        group->Init(document->world);
        group->SetLayer(CurrentLayer(canvas), 0);
        group->MakeGroup();
        DynArray* list = DynArray::Create(0, int32_t(sizeof(DesignObject*)), 8);
        if (list == nullptr) {
            group->Destroy();
            return kResultFailed;
        }
        // The members come from one owner: the first object's.
        ModelObject* owner = selected.front()->parent;
        for (DesignObject* o : selected)
            if (o->parent == owner)
                list->Append(&o);
        SelectObjects(canvas, {});
        group->GroupObjects(list);
        list->Destroy();
        if (group->parent == nullptr)
            root->AddChild(group);
        group->Rebuild();
        SelectObjects(canvas, {group});
        EditDone(canvas);
        // Whatever the regrouping noted on the way, it leaves nothing to undo.
        Undo_NewGroup(kChangeNone);
        return 1;
    }
    std::vector<DesignObject*> freed;
    Undo_NewGroup(kChangeModel);
    SelectObjects(canvas, {});
    for (DesignObject* group : selected) {
        if (!group->IsGroup() || group->parent == nullptr)
            continue;
        ModelObject* owner = group->parent;
        std::vector<DesignObject*> members;
        for (int32_t i = 0; i < group->CountMembers(); i++)
            if (auto* m = dynamic_cast<DesignObject*>(group->GetMember(i)))
                members.push_back(m);
        for (DesignObject* m : members) {
            group->RemoveChild(m);
            owner->AddChild(m);
            freed.push_back(m);
        }
        owner->RemoveChild(group);
        group->NotifyRemoval();
        group->Destroy();
    }
    SelectObjects(canvas, freed);
    EditDone(canvas);
    Undo_NewGroup(kChangeNone);
    return 1;
}

// The colour bar's colour on the selection. A double click reports the bar twice (press and
// release): a colour the selection already has is no second step, so Undo still goes back to
// the colours before.
int ApplyViewColor(DesignCanvas* canvas, const RGB16& colour)
{
    const ModelColor c{colour.red, colour.green, colour.blue};
    const std::vector<DesignObject*> objects = SelectedObjects(canvas);
    const bool same = std::all_of(objects.begin(), objects.end(),
        [&](DesignObject* o) { return o->GetColor(0) == c && o->GetColor(2) == c; });
    if (objects.empty() || same)
        return 0;
    return SetSelectionColor(canvas, c);
}

int (*ShowPreferencesPageHook)(Document* document, int32_t page) = nullptr;

HeldObjectRemoval::HeldObjectRemoval() { g_removalHolds++; }

HeldObjectRemoval::~HeldObjectRemoval()
{
    if (--g_removalHolds > 0)
        return;
    std::vector<DesignObject*> objects;
    objects.swap(g_heldRemovals);
    ForgetRemovedObjects(objects);
}
