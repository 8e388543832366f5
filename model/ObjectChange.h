// Change records of the model edits (design views and tumble editor): each changes one design
// object and can be inverted in place, so the group that holds it undoes and redoes the edit.
#pragma once

#include <cstdint>
#include <vector>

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

    DesignObject* target = nullptr;
    ModelObject* owner = nullptr;
    DynArray* memberList = nullptr;
    DynArray* links[3] = {nullptr, nullptr, nullptr};
    int16_t withMembers = 1;

protected:
    void CopyObjectFieldsTo(ObjectChange* other, bool withOwner) const;
    // Saves the target's present links; the earlier ones are made again and replaced.
    void RenewLinks();
    void FreeLinks();
    // Moves the target into the held owner and holds the previous one instead.
    void MoveIntoHeldOwner();
};

class VectorChange : public ObjectChange {
public:
    int Apply() override;
    int Invert() override;
    ChangeRecord* Clone() const override;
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
    void CopyVectorFieldsTo(VectorChange* other) const;
    // What a subclass keeps beside the placement, and gives back with it.
    virtual void KeepBeforePlacement() {}
    virtual void RestoreAfterPlacement() {}
};

class TransformChange : public VectorChange {
public:
    int ApplyByCode() override;
    int Invert() override;
    ChangeRecord* Clone() const override;
    void SetSecondValues(const FixedPoint3& oldValue, const FixedPoint3& newValue);

    FixedPoint3 secondOld = {0, 0, 0};
    FixedPoint3 secondNew = {0, 0, 0};
};

class ScaleChange : public TransformChange {
public:
    int ApplyByCode() override;
    int Invert() override { return VectorChange::Invert(); }
    ChangeRecord* Clone() const override;

    FixedPoint3 keptFactors = {kFixedOne, kFixedOne, kFixedOne};

protected:
    void KeepBeforePlacement() override;
    void RestoreAfterPlacement() override;
};

class SkewChange : public VectorChange {
public:
    int ApplyByCode() override;
    ChangeRecord* Clone() const override;
    void SetOffsets(Fixed bottomX, Fixed bottomY, Fixed topX, Fixed topY);

    Fixed offsets[4] = {0, 0, 0, 0};
};

class PairChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
    void SetValues(const ModelColor& color, uint16_t opacity, int16_t side);

    uint16_t color[3] = {0, 0, 0};
    uint16_t opacity = 0;
    int16_t side = 0;
    // A translucent colour reaches both sides: after an apply the record keeps both.
    bool keptBoth = false;
    uint16_t otherColor[3] = {0, 0, 0};
};

class WordPairChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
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

class ShortChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
    void SetValues(uint8_t shading, int16_t side);

    uint8_t shading = 0;
    int16_t side = 0;
    bool keptBoth = false;
    uint8_t otherShading = 0;
};

class ExtrusionTypeChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
    void SetValue(int16_t value) { type = value; }

    int16_t type = 0;
};

class OwnerChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;

    // The place in the held owner's member list the target goes back to; -1 the end.
    int32_t place = -1;
};

class AddDeleteChange : public ObjectChange {
public:
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    ChangeRecord* Clone() const override;

    int32_t place = -1;
};

class ConnectionChange : public ObjectChange {
public:
    int Apply() override;
    int Invert() override;
    ChangeRecord* Clone() const override;
    void SetOther(DesignObject* object, int32_t surface);

    DesignObject* other = nullptr;
    int32_t otherSurface = 0;
};

class SweepChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
    void SetValues(int8_t style, int16_t segments, int16_t pairing);

    int16_t segments = 0;
    int8_t style = 0;
    int16_t pairing = 0;
};

class ObjectStateChange : public ObjectChange {
public:
    int Apply() override;
    int Invert() override;
    ChangeRecord* Clone() const override;
};

class ValueRecordChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
    void SetValue(int16_t value) { condition = value; }

    int16_t condition = -1;
};

class BytesChange : public ObjectChange {
public:
    void Destroy() override;
    int Apply() override;
    ChangeRecord* Clone() const override;
    // The record keeps its own copy; answers 0, or -1 when it cannot be had.
    int SetBytes(const void* bytes, int32_t count);

    uint8_t* bytes = nullptr;
    int32_t count = 0;
    // The object had no list at all (an empty one is stored differently).
    bool absent = false;
};

class SliceChange : public ObjectChange {
public:
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    ChangeRecord* Clone() const override;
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

class CountChange : public ObjectChange {
public:
    int Apply() override;
    ChangeRecord* Clone() const override;
    void SetCount(int32_t value) { count = value; }

    int32_t count = 0;
};

ChangeRecord* MakeObjectChangeRecord(int32_t code);
