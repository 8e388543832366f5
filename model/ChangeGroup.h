// The editor's single undoable step: a change group holds, per edited target, the change records
// that perform the edit. The edit is carried out by applying the group; undo inverts the group in
// place and applies it again, so a second undo redoes the edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "model/ChangeCodes.h"
#include "model/ListOf.h"
#include "platform/DynArray.h"

class ChangeGroup;

// Group kinds: what the undo belongs to.
enum : int32_t {
    kChangeNone = 0,
    kChangeModel = 1,
    kChangeSurfaceEditor = 2,
    kChangeRuler = 4,
};

// One change of one target. Subclasses keep the values they need to perform and reverse it.
class ChangeRecord {
public:
    ChangeRecord() = default;
    virtual ~ChangeRecord() = default;
    ChangeRecord(const ChangeRecord&) = delete;
    ChangeRecord& operator=(const ChangeRecord&) = delete;

    virtual void Init();
    // Releases what the record owns, then the record.
    virtual void Destroy();
    // 0 done; non-zero stops the group's apply.
    virtual int Apply() { return -1; }
    // Run once per item list on its first record after the list was applied; 0 goes on.
    virtual int AfterApply() { return 0; }
    // Turns the record into its inverse; 0 done.
    virtual int Invert() { return 0; }
    // A new record of the same class with the same values and no target; null when none.
    virtual ChangeRecord* Clone() const;
    // The group sets the target of each copy; extra is the feature of a surface-editor target.
    virtual void SetTargetFor(void* target, void* extra);
    // The target that the undo's selection follows (object, feature or marker).
    virtual void* SelectionTarget() const { return nullptr; }

    void SetCode(int16_t value) { code = value; }
    int32_t GetCode() const { return code; }
    void SetKind(uint16_t value) { kind = value; }
    uint16_t GetKind() const { return kind; }
    void SetSubIndex(int16_t value) { subIndex = value; }
    int16_t GetSubIndex() const { return subIndex; }

    // Copies kind, code and sub-index into a fresh clone. Each record class that keeps more
    // declares its own CopyFieldsTo, which copies its base's values first and then its own; 0
    // done, non-zero when the copy could not be had.
    int CopyFieldsTo(ChangeRecord* clone) const;

    uint16_t kind = 0;
    int16_t code = -1;
    int16_t subIndex = -1;
};

// The Clone() of a record class: a new, initialised Derived that takes what Derived's
// CopyFieldsTo copies (the target is left for the group to set, and values an apply keeps for
// its undo are left out); null when it cannot be made or the copy fails.
template <class Derived, class Base>
class ClonedRecord : public Base {
public:
    ChangeRecord* Clone() const override
    {
        auto* r = new (std::nothrow) Derived();
        if (r == nullptr)
            return nullptr;
        r->Init();
        if (static_cast<const Derived*>(this)->CopyFieldsTo(r) != 0) {
            r->Destroy();
            return nullptr;
        }
        return r;
    }

protected:
    // What the base copies, then the named members (of this class or, like a held owner that
    // only some classes take, of a base).
    template <class... Members>
    int CopyBaseAnd(Derived* clone, Members... members) const
    {
        if (int r = Base::CopyFieldsTo(clone); r != 0)
            return r;
        const auto& self = static_cast<const Derived&>(*this);
        (CopyMember(clone->*members, self.*members), ...);
        return 0;
    }

private:
    template <class T>
    static void CopyMember(T& to, const T& from)
    {
        if constexpr (std::is_array_v<T>) {
            for (std::size_t i = 0; i < std::extent_v<T>; i++)
                to[i] = from[i];
        } else {
            to = from;
        }
    }
};

// The records of one target, or a group's prototypes.
using RecordList = ListOf<ChangeRecord>;

// Destroys a record list with the records in it.
struct RecordListDeleter {
    void operator()(DynArray* list) const;
};
using OwnedRecordList = std::unique_ptr<DynArray, RecordListDeleter>;

// The group is itself the array of its targets' record lists: undo reverses it in place.
class ChangeGroup : public DynArray {
public:
    ChangeGroup() = default;
    ~ChangeGroup() override = default;

    // Element size of a pointer; makes the prototype list and sets kind 0.
    int Init(int32_t count, int32_t elementSize, int32_t growthStep) override;
    // Destroys every item list with its records, the prototypes, then the group.
    void Destroy() override;
    // Reversing a group inverts it.
    void Reverse() override { Invert(); }

    DynArray* AddTarget(void* target, void* extra, int32_t targetKind);
    DynArray* AddFeatureTarget(void* surface, void* feature);
    int Apply();
    void Invert();
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t value) { kind_ = value; }
    int32_t CollectTargets(int32_t mask, DynArray* list) const;
    ChangeRecord* FindRecordByCode(int32_t code) const;

    int32_t CountLists() const { return GetCount(); }
    DynArray* GetList(int32_t index) const { return Lists()[index]; }
    // The record lists, one a target, in the order the group applies them.
    ListOf<DynArray> Lists() const { return ListOf<DynArray>(this); }
    DynArray* GetPrototypes() const { return prototypes_.get(); }
    void AddPrototype(ChangeRecord* record);

    // What the Edit menu calls the change ("Move", "Paste"): a static text the editing code
    // gives; without one the first record's code names it.
    void SetName(const char* text) { name_ = text; }
    const char* GetName() const;
    // Whether the edit stands undone: each inversion turns it over.
    bool IsUndone() const { return undone_; }

private:
    OwnedRecordList prototypes_;
    int32_t kind_ = 0;
    const char* name_ = nullptr;
    bool undone_ = false;
};

// The process-wide holder of the current group, made at start-up (or on first use).
void Undo_Init();
ChangeGroup* Undo_NewGroup(int32_t kind);
ChangeGroup* Undo_CurrentGroup();
void Undo_Clear();
// Groups made so far: tells a new step from the one it replaced, whose memory it may reuse.
uint64_t Undo_GroupsMade();

// An empty record of a family's class, for its maker to initialise; null without memory.
template <class Record>
ChangeRecord* NewChangeRecord()
{
    return new (std::nothrow) Record();
}

// A record class and the codes it serves: one code, or those a predicate accepts.
template <class Record, auto codes>
struct Serves {
    using Class = Record;
    static bool Takes(int32_t code)
    {
        if constexpr (std::is_invocable_r_v<bool, decltype(codes), int32_t>)
            return codes(code);
        else
            return code == codes;
    }
};

// An empty record of the class the first of Served serves `code` with; null when none does, or
// without memory.
template <class... Served>
ChangeRecord* NewRecordServing(int32_t code)
{
    ChangeRecord* made = nullptr;
    (void)((Served::Takes(code) && (made = NewChangeRecord<typename Served::Class>(), true))
        || ...);
    return made;
}

// A new record of the class that the group's kind and the code select, initialised, with its
// code and kind set, appended to the group's prototypes; null for codes without a record.
ChangeRecord* MakeChangeRecord(ChangeGroup* group, int32_t code);

// The same, as the record class the caller stores its values in; null also when the group's
// kind makes another class for the code.
template <class Record>
Record* MakeChange(ChangeGroup* group, int32_t code)
{
    return dynamic_cast<Record*>(MakeChangeRecord(group, code));
}

