/*
 * Builds, applies, inverts and names the single undo step held in g_currentGroup. Undo_NewGroup
 * puts an empty group there, MakeChangeRecord adds prototype records for the caller to fill with
 * values, and AddTarget clones those prototypes into one list per edited target. Apply and Invert
 * walk the target lists alone, while GetName reads the prototypes, which inversion leaves
 * untouched. Values must be in the prototypes before AddTarget runs, because a clone takes what
 * its prototype holds at that moment.
 */
#include "model/ChangeGroup.h"

#include <new>
#include <utility>

#include "model/EditingServices.h"

// Each family makes the records of its kind; null for codes it has none for.
ChangeRecord* MakeObjectChangeRecord(int32_t code);
ChangeRecord* MakeFeatureChangeRecord(int32_t code);
ChangeRecord* MakeValueChangeRecord(int32_t code);

namespace {

constexpr int32_t kPointerSize = int32_t(sizeof(void*));

// The current group; the next replaces it.
ChangeGroup* g_currentGroup = nullptr;

OwnedRecordList NewRecordList() { return OwnedRecordList(DynArray::Create(0, kPointerSize, 4)); }

void Notify(ChangeGroup* group)
{
    // The Edit menu's Undo item and the document's modified state follow it.
    Editing().UndoChanged(group);
}

} // namespace

void RecordListDeleter::operator()(DynArray* list) const
{
    if (list == nullptr)
        return;
    // The list holds bare pointers, so the records have to go while it can still be walked.
    for (ChangeRecord* r : RecordList(list))
        if (r != nullptr)
            r->Destroy();
    list->Destroy();
}

void ChangeRecord::Init()
{
    // -1 lies outside kFirst to kLast, so a record without a code matches no edit.
    code = -1;
    subIndex = -1;
}

// Records must come from new, and the pointer is dead after this call. A subclass frees its own
// buffers first and calls this last.
void ChangeRecord::Destroy() { delete this; }

int ChangeRecord::CopyFieldsTo(ChangeRecord* clone) const
{
    clone->kind = kind;
    clone->code = code;
    clone->subIndex = subIndex;
    return 0;
}

ChangeRecord* ChangeRecord::Clone() const
{
    auto* r = new (std::nothrow) ChangeRecord();
    if (r != nullptr) {
        r->Init();
        r->kind = kind;
    }
    return r;
}

void ChangeRecord::SetTargetFor(void*, void*) {}

int ChangeGroup::Init(int32_t count, int32_t elementSize, int32_t growthStep)
{
    int r = DynArray::Init(count, elementSize, growthStep);
    prototypes_ = NewRecordList();
    kind_ = 0;
    // A failure of the array itself wins over a missing prototype list.
    return r != 0 ? r : (prototypes_ == nullptr ? kArrayNoMemory : 0);
}

void ChangeGroup::Destroy()
{
    // The deleter is called by hand because the array stores plain pointers that own nothing by
    // themselves.
    for (DynArray* list : Lists())
        RecordListDeleter()(list);
    prototypes_.reset();
    DynArray::Destroy();
}

void ChangeGroup::AddPrototype(ChangeRecord* record)
{
    if (record != nullptr)
        RecordList(prototypes_.get()).Append(record);
}

DynArray* ChangeGroup::AddTarget(void* target, void* extra, int32_t targetKind)
{
    OwnedRecordList list = NewRecordList();
    if (list == nullptr)
        return nullptr;
    RecordList records(list.get());
    for (ChangeRecord* prototype : RecordList(prototypes_.get())) {
        ChangeRecord* copy = prototype->Clone();
        if (copy != nullptr && records.Append(copy) < 0)
            copy->Destroy();
    }
    // Until the release below, the local owner still holds the list, so this early return destroys
    // it together with its clones.
    if (Lists().Append(list.get()) < 0)
        return nullptr;
    if (targetKind == kChangeModel || targetKind == kChangeSurfaceEditor
        || targetKind == kChangeRuler)
        for (ChangeRecord* r : records)
            r->SetTargetFor(target, extra);
    // The group owns the list from here on; the caller only borrows the pointer.
    return list.release();
}

DynArray* ChangeGroup::AddFeatureTarget(void* surface, void* feature)
{
    // The surface is the target and the feature travels as the extra value.
    return AddTarget(surface, feature, kChangeSurfaceEditor);
}

int ChangeGroup::Apply()
{
    int result = 0;
    for (DynArray* list : Lists()) {
        const RecordList records(list);
        if (records.Empty())
            return -1;
        for (ChangeRecord* r : records)
            if (r->Apply() != 0)
                break;
        // The first record answers for the whole target. A non-zero answer ends the walk, and the
        // lists applied before it stay applied.
        result = records[0]->AfterApply();
        if (result != 0)
            return result;
    }
    return result;
}

void ChangeGroup::Invert()
{
    for (DynArray* list : Lists()) {
        if (list == nullptr)
            continue;
        int stop = 0;
        for (ChangeRecord* r : RecordList(list)) {
            stop = r->Invert();
            if (stop != 0)
                break;
        }
        // Inverses have to run last edit first: records A, B become inverse B, inverse A. A second
        // inversion restores A, B, which is the redo.
        list->Reverse();
        if (stop != 0)
            break;
    }
    // The target lists turn round for the same reason. The qualified call is needed because the
    // group's own Reverse calls Invert and would recurse without end.
    DynArray::Reverse();
    undone_ = !undone_;
}

const char* ChangeGroup::GetName() const
{
    if (name_ != nullptr)
        return name_;
    // The prototypes keep the codes the edit was made with; the item lists' turn over.
    const RecordList prototypes(prototypes_.get());
    // A step that made something is named for that, whatever placed and coloured it first.
    for (ChangeRecord* r : prototypes)
        if (r->GetCode() == change::kAdd)
            return kind_ == kChangeModel ? "New Object" : "Add";
    // Zero is no edit code, so a group without prototypes falls through to the empty name.
    const int32_t code = prototypes.Empty() ? 0 : prototypes[0]->GetCode();
    switch (code) {
    case change::kMoveBy:
        return "Move";
    case change::kRotate:
    case change::kSetRotation:
        return "Rotate";
    case change::kColor:
        return "Color";
    case change::kAdd:
        return "Add";
    case change::kDelete:
        return "Delete";
    case change::kInsertPoint:
    case change::kRemovePoint:
    case change::kMoveEdge:
    case change::kMovePoint:
    case change::kMoveBottom:
    case change::kMoveOrigin:
    case change::kMoveTop:
    case change::kShapeKind:
    case change::kSetEnds:
    case change::kSkew:
    case change::kSides:
    case change::kLevels:
        return "Reshape";
    case change::kConnect:
        return "Connect";
    case change::kSweep:
        return "Shape";
    case change::kHide:
    case change::kSetHidden:
        return "Hide";
    case change::kLock:
    case change::kLockFlag:
        return "Lock";
    case change::kMoveMarker:
    case change::kAddGuide:
    case change::kRemoveGuide:
        return "Guide";
    case change::kOwner:
        return "Regroup";
    case change::kFlip:
        return "Flip";
    case change::kResize:
    case change::kSetScale:
        return "Resize";
    case change::kTexture:
        return "Texture";
    case change::kShading:
        return "Shading";
    default:
        return "";
    }
}

// Answers the group's kind even when the mask excludes it or no list is given, and 0 for a group
// without targets. Kinds are single bits: mask 5 takes model and ruler groups, while a
// surface-editor group adds nothing and still answers 2.
int32_t ChangeGroup::CollectTargets(int32_t mask, DynArray* list) const
{
    if (GetCount() == 0)
        return 0;
    if (list != nullptr && (kind_ & mask) != 0
        && (kind_ == kChangeModel || kind_ == kChangeSurfaceEditor || kind_ == kChangeRuler)) {
        for (DynArray* items : Lists()) {
            const RecordList records(items);
            if (records.Empty())
                continue;
            // One entry per list, however many records changed that target.
            ListOf<void>(list).Append(records[0]->SelectionTarget());
        }
    }
    return kind_;
}

// Searches the first target's list only, with the codes as the latest inversion left them; null
// when none matches.
ChangeRecord* ChangeGroup::FindRecordByCode(int32_t code) const
{
    for (ChangeRecord* r : RecordList(GetList(0)))
        if (r->GetCode() == code)
            return r;
    return nullptr;
}

void Undo_Init() {}

namespace {
uint64_t g_groupsMade = 0;
}

uint64_t Undo_GroupsMade() { return g_groupsMade; }

ChangeGroup* Undo_CurrentGroup() { return g_currentGroup; }

void Undo_Clear()
{
    // The global is emptied before the old group is destroyed, so it never points at a dying
    // group.
    ChangeGroup* old = std::exchange(g_currentGroup, nullptr);
    if (old != nullptr)
        old->Destroy();
    Notify(nullptr);
}

ChangeGroup* Undo_NewGroup(int32_t kind)
{
    // The previous step is given up first, so it is lost even when the new group cannot be made.
    ChangeGroup* old = std::exchange(g_currentGroup, nullptr);
    if (old != nullptr)
        old->Destroy();
    auto* group = new (std::nothrow) ChangeGroup();
    if (group == nullptr) {
        Notify(nullptr);
        return nullptr;
    }
    if (group->Init(0, kPointerSize, 4) != 0) {
        group->Destroy();
        Notify(nullptr);
        return nullptr;
    }
    // This has to follow Init, which sets the kind back to 0.
    group->SetKind(kind);
    g_currentGroup = group;
    // Counted only once the group is complete; a failed attempt leaves the number as it was.
    g_groupsMade++;
    Notify(group);
    return group;
}

ChangeRecord* MakeChangeRecord(ChangeGroup* group, int32_t code)
{
    if (group == nullptr || code < change::kFirst || code > change::kLast)
        return nullptr;
    ChangeRecord* record = nullptr;
    switch (group->GetKind()) {
    case kChangeModel:
        record = MakeObjectChangeRecord(code);
        break;
    case kChangeSurfaceEditor:
        record = MakeFeatureChangeRecord(code);
        break;
    case kChangeRuler:
        record = MakeValueChangeRecord(code);
        break;
    default:
        return nullptr;
    }
    if (record == nullptr)
        return nullptr;
    // Init comes before the setters because it resets the code to -1.
    record->Init();
    record->SetCode(int16_t(code));
    record->SetKind(uint16_t(group->GetKind()));
    // The prototype list destroys the record along with the group, so the caller fills in its
    // values but must not destroy it.
    group->AddPrototype(record);
    return record;
}
