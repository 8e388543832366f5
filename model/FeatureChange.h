// Change records of the surface editor: each changes one feature on a surface, or the surface
// itself when no feature is given, and is inverted in place for undo.
#pragma once

#include <cstdint>

#include "model/ChangeBytes.h"
#include "model/ChangeGroup.h"
#include "model/ModelObject.h"
#include "platform/Fixed.h"

// Holds an edit of a surface as an object that can be carried out and later turned back. A record
// is first given its target and its values through the setters, and Apply and Invert then work
// from those fields alone or together with state kept from the surface. That kept state, be it a
// look, a frame or a place in a list, lives in the record beside the new values. A field that a
// clone needs has to be named in its record's CopyFieldsTo.
class Surface;
class SurfaceFeature;
class TextureEntry;
class Transform;

// What a surface shows of its own (colours, opacity, textures, shading), kept by the records
// that change it so that undo gives back exactly what it had, inherited values included.
struct SurfaceLook {
    // While this is false the other fields hold just their defaults and say nothing about the
    // surface.
    bool kept = false;
    uint16_t flags = 0;
    ModelColor inside;
    ModelColor outside;
    uint16_t opacity = 0;
    // Plain pointers: the struct has no destructor, so dropping a look releases no texture.
    TextureEntry* insideTexture = nullptr;
    TextureEntry* outsideTexture = nullptr;
    uint8_t insideShading = 0;
    uint8_t outsideShading = 0;
};

// SetOffset does nothing at this level, so a record whose value has several parts ignores that
// call and has to be filled through its own setter.
class FeatureChange : public ChangeRecord {
public:
    void Init() override;
    void SetTargetFor(void* target, void* extra) override;
    // Null when the record changes the surface itself, so a caller has to expect no feature here.
    void* SelectionTarget() const override { return feature; }

    void SetTarget(Surface* s, SurfaceFeature* f);
    void GetTarget(Surface** s, SurfaceFeature** f) const;
    // The single value of the opacity, depth, order, add-delete and sides records.
    virtual void SetOffset(int32_t) {}

    Surface* surface = nullptr;
    SurfaceFeature* feature = nullptr;

protected:
    // For the editors' records that write their own Clone(); the model's use CopyFieldsTo.
    void CopyFeatureBaseTo(FeatureChange* clone) const { ChangeRecord::CopyFieldsTo(clone); }
    // Exchanges the surface's look with the kept one; false when none was kept yet.
    bool ExchangeSurfaceLook(SurfaceLook* look) const;
    static SurfaceLook ReadLook(const Surface* s);
};

// Also the parent of the quad and rect records, which inherit its points, its kept frame and its
// Apply.
class FeaturePairChange : public ClonedRecord<FeaturePairChange, FeatureChange> {
public:
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    // Names the two points alone; keptFrame and inverted describe what happened to this one record
    // and are not handed on here.
    int CopyFieldsTo(FeaturePairChange* clone) const
    {
        return CopyBaseAnd(clone, &FeaturePairChange::oldPoint, &FeaturePairChange::newPoint);
    }
    void SetValues(Fixed oldX, Fixed oldY, Fixed newX, Fixed newY);

    FixedPoint2 oldPoint = {0, 0};
    FixedPoint2 newPoint = {0, 0};
    // Moves, turns and resizes keep the frame they replace; undo gives it back exactly.
    Transform* keptFrame = nullptr;
    bool inverted = false;

protected:
    // The step that the quad and rect records replace. Neither of them overrides Apply, so work
    // common to the pair codes belongs there and not here.
    virtual int ApplyByCode();
    // Decides by the code and not by the class, so a quad or rect record that carries one of these
    // three codes keeps a frame too.
    bool KeepsFrame() const
    {
        return code == change::kMoveBy || code == change::kRotate || code == change::kResize;
    }
};

class FeatureQuadChange : public ClonedRecord<FeatureQuadChange, FeaturePairChange> {
public:
    // The pair's Invert knows nothing of the two angles, so this class needs its own.
    int Invert() override;
    int CopyFieldsTo(FeatureQuadChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureQuadChange::firstAngle, &FeatureQuadChange::secondAngle);
    }
    void SetExtra(Fixed first, Fixed second);

    Fixed firstAngle = 0;
    Fixed secondAngle = 0;

protected:
    int ApplyByCode() override;
};

class FeatureRectChange : public ClonedRecord<FeatureRectChange, FeaturePairChange> {
public:
    int CopyFieldsTo(FeatureRectChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureRectChange::factorX, &FeatureRectChange::factorY,
            &FeatureRectChange::centreX, &FeatureRectChange::centreY,
            &FeatureRectChange::keptShear);
    }
    void SetRect(Fixed factorX, Fixed factorY, Fixed centreX, Fixed centreY);

    // The factors start at 1.0, the neutral value of a multiplication, where a start of 0 would
    // mean flattening.
    Fixed factorX = kFixedOne;
    Fixed factorY = kFixedOne;
    Fixed centreX = 0;
    Fixed centreY = 0;
    Fixed keptShear = 0;
    Fixed keptFactors[2] = {kFixedOne, kFixedOne};

protected:
    int ApplyByCode() override;
};

class FeatureWordChange : public ClonedRecord<FeatureWordChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureWordChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureWordChange::color, &FeatureWordChange::side);
    }
    void SetValues(const ModelColor& c, int16_t s);

    ModelColor color;
    int16_t side = 0;
    // Not named in CopyFieldsTo above, unlike the colour and side: a look belongs to the record
    // that took it from the surface.
    SurfaceLook look;
};

class FeatureFlagChange : public ClonedRecord<FeatureFlagChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureFlagChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureFlagChange::texture, &FeatureFlagChange::side);
    }
    void SetValues(TextureEntry* t, uint16_t s);

    TextureEntry* texture = nullptr;
    uint16_t side = 0;
    SurfaceLook look;
};

class FeatureShortChange : public ClonedRecord<FeatureShortChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureShortChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureShortChange::shading, &FeatureShortChange::side);
    }
    void SetValues(uint16_t shade, uint16_t s);

    uint16_t shading = 0;
    uint16_t side = 0;
    SurfaceLook look;
};

class FeatureOpacityChange : public ClonedRecord<FeatureOpacityChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureOpacityChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureOpacityChange::opacity);
    }
    void SetOffset(int32_t value) override { opacity = value; }

    // Wider than the uint16_t opacity of a SurfaceLook because it arrives through SetOffset;
    // values from 0 to 65535 fit both.
    int32_t opacity = 0;
    SurfaceLook look;
};

class FeatureDepthChange : public ClonedRecord<FeatureDepthChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureDepthChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureDepthChange::step);
    }
    void SetOffset(int32_t value) override { step = value; }

    int32_t step = 0;
    // The place the feature had; undo puts it back there (a shift clamps at the list's ends).
    int32_t place = -1;
};

class FeatureOrderChange : public ClonedRecord<FeatureOrderChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureOrderChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureOrderChange::side);
    }
    void SetOffset(int32_t value) override { side = value; }

    int32_t side = 0;
    // Starts at -1, which is no list index, so an unset place can't be taken for 0, the first one.
    int32_t place = -1;
};

class FeatureShapeChange : public ClonedRecord<FeatureShapeChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureShapeChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureShapeChange::shape);
    }
    // The shape has its own setter; SetOffset on this record is still the empty one of the base
    // and leaves the shape alone.
    void SetShape(int16_t value) { shape = value; }

    int16_t shape = 0;
};

// Carries no value of its own, so it has no CopyFieldsTo, and the two directions differ by Apply
// and Invert alone.
class FeatureStateChange : public ClonedRecord<FeatureStateChange, FeatureChange> {
public:
    int Apply() override;
    int Invert() override;
};

class FeatureAddDeleteChange : public ClonedRecord<FeatureAddDeleteChange, FeatureChange> {
public:
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    int CopyFieldsTo(FeatureAddDeleteChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureAddDeleteChange::side);
    }
    void SetOffset(int32_t value) override { side = value; }

    int32_t side = 0;
    int32_t place = -1;
};

// Built on BytesRecord instead of ClonedRecord and adds no fields here, so just the way of
// applying is its own.
class FeatureBytesChange : public BytesRecord<FeatureBytesChange, FeatureChange> {
public:
    int Apply() override;
};

class FeatureSidesChange : public ClonedRecord<FeatureSidesChange, FeatureChange> {
public:
    int Apply() override;
    int CopyFieldsTo(FeatureSidesChange* clone) const
    {
        return CopyBaseAnd(clone, &FeatureSidesChange::count);
    }
    void SetOffset(int32_t value) override { count = value; }

    int32_t count = 0;
};

// The result has the base type: SetTargetFor can be called on it directly, while SetOffset and the
// other value setters need a cast to FeatureChange or to the concrete record.
ChangeRecord* MakeFeatureChangeRecord(int32_t code);
