#include "model/ChangeGroup.h"

#include <new>

#include "model/PtrAt.h"

void (*UndoChangedHook)(ChangeGroup* current) = nullptr;

// Each family makes the records of its kind; null for codes it has none for.
ChangeRecord* MakeObjectChangeRecord(int32_t code);
ChangeRecord* MakeFeatureChangeRecord(int32_t code);
ChangeRecord* MakeValueChangeRecord(int32_t code);

namespace {

constexpr int32_t kPointerSize = int32_t(sizeof(void*));

DynArray* gUndoHolder = nullptr;

DynArray* Holder()
{
    if (gUndoHolder == nullptr)
        gUndoHolder = DynArray::Create(0, kPointerSize, 4);
    return gUndoHolder;
}

void DestroyRecords(DynArray* list)
{
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->GetCount(); i++)
        if (ChangeRecord* r = PtrAt<ChangeRecord>(list, i))
            r->Destroy();
    list->Destroy();
}

void Notify(ChangeGroup* group)
{
    if (UndoChangedHook != nullptr)
        UndoChangedHook(group);
}

} // namespace

void ChangeRecord::Init()
{
    code = -1;
    subIndex = -1;
}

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
    prototypes_ = DynArray::Create(0, kPointerSize, 4);
    kind_ = 0;
    return r != 0 ? r : (prototypes_ == nullptr ? kArrayNoMemory : 0);
}

void ChangeGroup::Destroy()
{
    for (int32_t i = 0; i < GetCount(); i++)
        DestroyRecords(PtrAt<DynArray>(this, i));
    DestroyRecords(prototypes_);
    prototypes_ = nullptr;
    DynArray::Destroy();
}

DynArray* ChangeGroup::GetList(int32_t index) const { return PtrAt<DynArray>(this, index); }

void ChangeGroup::AddPrototype(ChangeRecord* record)
{
    if (prototypes_ != nullptr && record != nullptr)
        prototypes_->Append(&record);
}

DynArray* ChangeGroup::AddTarget(void* target, void* extra, int32_t targetKind)
{
    DynArray* list = DynArray::Create(0, kPointerSize, 4);
    if (list == nullptr)
        return nullptr;
    for (int32_t i = 0; prototypes_ != nullptr && i < prototypes_->GetCount(); i++) {
        ChangeRecord* copy = PtrAt<ChangeRecord>(prototypes_, i)->Clone();
        if (copy == nullptr)
            continue;
        if (list->Append(&copy) < 0)
            copy->Destroy();
    }
    if (Append(&list) < 0) {
        DestroyRecords(list);
        return nullptr;
    }
    if (targetKind == kChangeModel || targetKind == kChangeSurfaceEditor
        || targetKind == kChangeRuler)
        for (int32_t i = 0; i < list->GetCount(); i++)
            PtrAt<ChangeRecord>(list, i)->SetTargetFor(target, extra);
    return list;
}

DynArray* ChangeGroup::AddFeatureTarget(void* surface, void* feature)
{
    return AddTarget(surface, feature, kChangeSurfaceEditor);
}

int ChangeGroup::Apply()
{
    int result = 0;
    for (int32_t i = 0; i < GetCount(); i++) {
        DynArray* list = GetList(i);
        if (list == nullptr || list->GetCount() == 0)
            return -1;
        for (int32_t k = 0; k < list->GetCount(); k++)
            if (PtrAt<ChangeRecord>(list, k)->Apply() != 0)
                break;
        result = PtrAt<ChangeRecord>(list, 0)->AfterApply();
        if (result != 0)
            return result;
    }
    return result;
}

void ChangeGroup::Invert()
{
    for (int32_t i = 0; i < GetCount(); i++) {
        DynArray* list = GetList(i);
        if (list == nullptr)
            continue;
        int stop = 0;
        for (int32_t k = 0; k < list->GetCount(); k++) {
            stop = PtrAt<ChangeRecord>(list, k)->Invert();
            if (stop != 0)
                break;
        }
        list->Reverse();
        if (stop != 0)
            break;
    }
    DynArray::Reverse();
    undone_ = !undone_;
}

const char* ChangeGroup::GetName() const
{
    if (name_ != nullptr)
        return name_;
    // The prototypes keep the codes the edit was made with; the item lists' turn over.
    const int32_t code = prototypes_ != nullptr && prototypes_->GetCount() > 0
        ? PtrAt<ChangeRecord>(prototypes_, 0)->GetCode()
        : 0;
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

int32_t ChangeGroup::CollectTargets(int32_t mask, DynArray* list) const
{
    if (GetCount() == 0)
        return 0;
    if (list != nullptr && (kind_ & mask) != 0
        && (kind_ == kChangeModel || kind_ == kChangeSurfaceEditor || kind_ == kChangeRuler)) {
        for (int32_t i = 0; i < GetCount(); i++) {
            DynArray* items = GetList(i);
            if (items == nullptr || items->GetCount() == 0)
                continue;
            void* target = PtrAt<ChangeRecord>(items, 0)->SelectionTarget();
            list->Append(&target);
        }
    }
    return kind_;
}

ChangeRecord* ChangeGroup::FindRecordByCode(int32_t code) const
{
    DynArray* list = GetCount() > 0 ? GetList(0) : nullptr;
    for (int32_t k = 0; list != nullptr && k < list->GetCount(); k++) {
        ChangeRecord* r = PtrAt<ChangeRecord>(list, k);
        if (r->GetCode() == code)
            return r;
    }
    return nullptr;
}

void Undo_Init() { Holder(); }

namespace {
uint64_t gGroupsMade = 0;
}

uint64_t Undo_GroupsMade() { return gGroupsMade; }

ChangeGroup* Undo_CurrentGroup()
{
    DynArray* holder = gUndoHolder;
    if (holder == nullptr || holder->GetCount() == 0)
        return nullptr;
    return PtrAt<ChangeGroup>(holder, 0);
}

void Undo_Clear()
{
    ChangeGroup* old = Undo_CurrentGroup();
    if (gUndoHolder != nullptr)
        gUndoHolder->SetCount(0);
    if (old != nullptr)
        old->Destroy();
    Notify(nullptr);
}

ChangeGroup* Undo_NewGroup(int32_t kind)
{
    DynArray* holder = Holder();
    ChangeGroup* old = Undo_CurrentGroup();
    if (holder != nullptr)
        holder->SetCount(0);
    if (old != nullptr)
        old->Destroy();
    auto* group = new (std::nothrow) ChangeGroup();
    if (group == nullptr || holder == nullptr) {
        delete group;
        Notify(nullptr);
        return nullptr;
    }
    if (group->Init(0, kPointerSize, 4) != 0) {
        group->Destroy();
        Notify(nullptr);
        return nullptr;
    }
    group->SetKind(kind);
    holder->Append(&group);
    gGroupsMade++;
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
    record->Init();
    record->SetCode(int16_t(code));
    record->SetKind(uint16_t(group->GetKind()));
    group->AddPrototype(record);
    return record;
}
