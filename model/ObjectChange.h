// Change records of the model edits (design views and tumble editor): each changes one design
// object and can be inverted in place, so the group that holds it undoes and redoes the edit.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ChangeBytes.h"
#include "model/ChangeGroup.h"
#include "platform/Fixed.h"

class ChunkStream;
class DesignObject;
class ModelObject;
class Slice;
class Transform;
class TextureEntry;
struct ModelColor;

class ObjectChange : public ChangeRecord {
public:
    void Init() override;
    void Destroy() override;
    int AfterApply() override;
    void SetTargetFor(void* target, void* extra) override;
    void* SelectionTarget() const override;
    virtual int Transfer(ChunkStream* stream);

    void SetTarget(DesignObject* object);
    DesignObject* GetTarget() const { return target; }
    void SetOldOwner(ModelObject* value) { owner = value; }
    ModelObject* GetOldOwner() const { return owner; }
    void SetWithMembers(int16_t value) { withMembers = value; }
    // A clone takes the member flag; the held owner only where the class says so.
    int CopyFieldsTo(ObjectChange* clone) const;

    DesignObject* target = nullptr;
    ModelObject* owner = nullptr;
    DynArray* memberList = nullptr;
    DynArray* links[3] = {nullptr, nullptr, nullptr};
    int16_t withMembers = 1;

protected:
    void CopyObjectFieldsTo(ObjectChange* other, bool withOwner) const;
    // Makes the earlier links again and holds `fresh`, the target's links saved before the
    // change, instead.
    void HoldLinks(DynArray* fresh[3]);
    void FreeLinks();
    // Moves the target into the held owner and holds the previous one instead.
    void MoveIntoHeldOwner();
};

class VectorChange : public ClonedRecord<VectorChange, ObjectChange> {
public:
    int Apply() override;
    int Invert() override;
    int CopyFieldsTo(VectorChange* clone) const
    {
        return CopyBaseAnd(
            clone, &ObjectChange::owner, &VectorChange::oldValue, &VectorChange::newValue);
    }
    int Transfer(ChunkStream* stream) override;
    virtual int ApplyByCode();
    void SetValues(const FixedPoint3& oldValue, const FixedPoint3& newValue);

    void Destroy() override;

    FixedPoint3 oldValue = {0, 0, 0};
    FixedPoint3 newValue = {0, 0, 0};
    // Moves, turns and resizes keep the placement they replace, so that undoing them gives back
    // exactly that placement instead of one worn by rounding.
    Transform* keptPlacement = nullptr;
    // The space the kept placement is relative to: the edit may have carried the object into a
    // room with a placement of its own.
    ModelObject* keptSpace = nullptr;
    bool inverted = false;

protected:
    // What a subclass keeps beside the placement, and gives back with it.
    virtual void KeepBeforePlacement() {}
    virtual void RestoreAfterPlacement() {}
};

class TransformChange : public ClonedRecord<TransformChange, VectorChange> {
public:
    int ApplyByCode() override;
    int Invert() override;
    int CopyFieldsTo(TransformChange* clone) const
    {
        return CopyBaseAnd(clone, &TransformChange::secondOld, &TransformChange::secondNew);
    }
    void SetSecondValues(const FixedPoint3& oldValue, const FixedPoint3& newValue);

    FixedPoint3 secondOld = {0, 0, 0};
    FixedPoint3 secondNew = {0, 0, 0};
};

class ScaleChange : public ClonedRecord<ScaleChange, TransformChange> {
public:
    int ApplyByCode() override;
    int Invert() override { return VectorChange::Invert(); }

    FixedPoint3 keptFactors = {kFixedOne, kFixedOne, kFixedOne};

protected:
    void KeepBeforePlacement() override;
    void RestoreAfterPlacement() override;
};

class SkewChange : public ClonedRecord<SkewChange, VectorChange> {
public:
    int ApplyByCode() override;
    int CopyFieldsTo(SkewChange* clone) const { return CopyBaseAnd(clone, &SkewChange::offsets); }
    void SetOffsets(Fixed bottomX, Fixed bottomY, Fixed topX, Fixed topY);

    Fixed offsets[4] = {0, 0, 0, 0};
};

class PairChange : public ClonedRecord<PairChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(PairChange* clone) const
    {
        return CopyBaseAnd(clone, &PairChange::color, &PairChange::opacity, &PairChange::side);
    }
    void SetValues(const ModelColor& color, uint16_t opacity, int16_t side);

    uint16_t color[3] = {0, 0, 0};
    uint16_t opacity = 0;
    int16_t side = 0;
    // A translucent colour reaches both sides: after an apply the record keeps both.
    bool keptBoth = false;
    uint16_t otherColor[3] = {0, 0, 0};
};

class WordPairChange : public ClonedRecord<WordPairChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(WordPairChange* clone) const
    {
        return CopyBaseAnd(clone, &WordPairChange::texture, &WordPairChange::side);
    }
    void SetValues(TextureEntry* texture, int16_t side);

    TextureEntry* texture = nullptr;
    int16_t side = 0;
    // A change of both sides can replace two different textures: after an apply the record
    // keeps both.
    bool keptBoth = false;
    TextureEntry* otherTexture = nullptr;
    // The faces whose surfaces the last apply made to place the texture: the next apply (the
    // undo) drops them again while they carry nothing of their own, so the object is left as
    // it was and saves the same bytes.
    std::vector<int32_t> madeSurfaces;
};

class ShortChange : public ClonedRecord<ShortChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(ShortChange* clone) const
    {
        return CopyBaseAnd(clone, &ShortChange::shading, &ShortChange::side);
    }
    void SetValues(uint8_t shading, int16_t side);

    uint8_t shading = 0;
    int16_t side = 0;
    bool keptBoth = false;
    uint8_t otherShading = 0;
};

class ExtrusionTypeChange : public ClonedRecord<ExtrusionTypeChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(ExtrusionTypeChange* clone) const
    {
        return CopyBaseAnd(clone, &ExtrusionTypeChange::type);
    }
    void SetValue(int16_t value) { type = value; }

    int16_t type = 0;
};

class OwnerChange : public ClonedRecord<OwnerChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(OwnerChange* clone) const { return CopyBaseAnd(clone, &ObjectChange::owner); }

    // The place in the held owner's member list the target goes back to; -1 the end.
    int32_t place = -1;
};

class AddDeleteChange : public ClonedRecord<AddDeleteChange, ObjectChange> {
public:
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    int CopyFieldsTo(AddDeleteChange* clone) const
    {
        return CopyBaseAnd(clone, &ObjectChange::owner);
    }

    int32_t place = -1;
};

class ConnectionChange : public ClonedRecord<ConnectionChange, ObjectChange> {
public:
    int Apply() override;
    int Invert() override;
    int CopyFieldsTo(ConnectionChange* clone) const
    {
        return CopyBaseAnd(clone, &ConnectionChange::other, &ConnectionChange::otherSurface);
    }
    void SetOther(DesignObject* object, int32_t surface);

    DesignObject* other = nullptr;
    int32_t otherSurface = 0;
};

class SweepChange : public ClonedRecord<SweepChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(SweepChange* clone) const
    {
        return CopyBaseAnd(
            clone, &SweepChange::style, &SweepChange::segments, &SweepChange::pairing);
    }
    void SetValues(int8_t style, int16_t segments, int16_t pairing);

    int16_t segments = 0;
    int8_t style = 0;
    int16_t pairing = 0;
};

class ObjectStateChange : public ClonedRecord<ObjectStateChange, ObjectChange> {
public:
    int Apply() override;
    int Invert() override;
};

class ValueRecordChange : public ClonedRecord<ValueRecordChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(ValueRecordChange* clone) const
    {
        return CopyBaseAnd(clone, &ValueRecordChange::condition);
    }
    void SetValue(int16_t value) { condition = value; }

    int16_t condition = -1;
};

class BytesChange : public BytesRecord<BytesChange, ObjectChange> {
public:
    int Apply() override;
};

class SliceChange : public ClonedRecord<SliceChange, ObjectChange> {
public:
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    int CopyFieldsTo(SliceChange* clone) const
    {
        return CopyBaseAnd(clone, &ObjectChange::owner, &SliceChange::slice, &SliceChange::point,
            &SliceChange::corners, &SliceChange::plane);
    }
    void SetFirstRect(const FixedPoint2& first, const FixedPoint2& second);
    void SetPoint(const FixedPoint3& value) { point = value; }
    void SetSecondRect(Fixed a, Fixed b, Fixed c, Fixed d);
    void SetSlice(Slice* value) { slice = value; }
    Slice* GetSlice() const { return slice; }

    Slice* slice = nullptr;
    FixedPoint3 point = {0, 0, 0};
    FixedPoint2 corners[2] = {{0, 0}, {0, 0}};
    Fixed plane[4] = {0, 0, 0, 0};
};

class CountChange : public ClonedRecord<CountChange, ObjectChange> {
public:
    int Apply() override;
    int CopyFieldsTo(CountChange* clone) const { return CopyBaseAnd(clone, &CountChange::count); }
    void SetCount(int32_t value) { count = value; }

    int32_t count = 0;
};

ChangeRecord* MakeObjectChangeRecord(int32_t code);
