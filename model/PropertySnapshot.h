// The working copy behind the properties dialogs: captured from an object, a surface or a
// feature, edited by the dialog's panels, and applied back. A backup copy serves the revert.
#pragma once

#include <cstdint>

#include "model/ModelObject.h"
#include "platform/Fixed.h"

class AttributeList;
class DesignObject;
class Surface;
class SurfaceFeature;
class Transform;

class PropertySnapshot {
public:
    PropertySnapshot() = default;
    virtual ~PropertySnapshot() = default;
    PropertySnapshot(const PropertySnapshot&) = delete;
    PropertySnapshot& operator=(const PropertySnapshot&) = delete;

    virtual void Init();
    // Frees the transform, the backup, both lists and the snapshot.
    virtual void Destroy();
    virtual void CopyTo(PropertySnapshot* other) const;
    // Writes the snapshot back into its target; 1 when it did.
    virtual int Apply() { return 0; }
    // 1 when a backup was made, 0 when one exists already (or none can be had).
    virtual int MakeBackup();
    // 1 when the backup was copied back, 0 without a backup.
    virtual int Revert();
    virtual int HasSides() const { return 0; }
    virtual int GetSide() const { return side; }
    virtual void SetSide(int32_t value) { side = value; }
    virtual int GetTranslation(FixedPoint3* out) const;
    virtual int GetRotation(FixedPoint3* out) const;
    virtual int GetShear(FixedPoint3* out) const;
    virtual int GetScale(FixedPoint3* out) const;
    virtual int SetTranslation(const FixedPoint3* value);
    virtual int SetRotation(const FixedPoint3* value);
    virtual int SetShear(const FixedPoint3* value);
    virtual int SetScale(const FixedPoint3* value);

    void CaptureObject(DesignObject* object);
    void CaptureSurface(Surface* surface);
    void CaptureAttributes(SurfaceFeature* feature);

    int32_t side = 2;
    Transform* transform = nullptr;
    int32_t dialogWords[6] = {0, 0, 0, 0, 0, 0};
    ModelColor outsideColor;
    ModelColor insideColor;
    uint8_t outsideShading = 0;
    uint8_t insideShading = 0;
    int16_t opacity = -1;
    int32_t textureOffsetX = 0;
    int32_t textureOffsetY = 0;
    int32_t textureRotation = 0;
    double textureScaleX = 1.0;
    double textureScaleY = 1.0;
    int32_t rigid = 0;
    AttributeList* attributes1 = nullptr;
    AttributeList* attributes2 = nullptr;
    int16_t bounds[6] = {9600, 9600, 9600, -9600, -9600, -9600};
    int32_t segmentCount = 1;
    int32_t sweepStyle = 0;
    int32_t extrusionAxis = 0;
    PropertySnapshot* backup = nullptr;

protected:
    // A new, initialised snapshot of the same class for the backup.
    virtual PropertySnapshot* NewOfSameClass() const;
    virtual void CopyTargetTo(PropertySnapshot*) const {}
};

class ObjectSnapshot : public PropertySnapshot {
public:
    void Init() override;
    void Destroy() override;
    int Apply() override;
    int SetTranslation(const FixedPoint3* value) override;
    DesignObject* target = nullptr;

protected:
    PropertySnapshot* NewOfSameClass() const override;
    void CopyTargetTo(PropertySnapshot* other) const override;
};

class SurfaceSnapshot : public PropertySnapshot {
public:
    void Init() override;
    void Destroy() override;
    int Apply() override;
    int HasSides() const override { return 1; }
    Surface* target = nullptr;

protected:
    PropertySnapshot* NewOfSameClass() const override;
    void CopyTargetTo(PropertySnapshot* other) const override;
};

class FeatureSnapshot : public PropertySnapshot {
public:
    void Init() override;
    void Destroy() override;
    int Apply() override;
    SurfaceFeature* target = nullptr;

protected:
    PropertySnapshot* NewOfSameClass() const override;
    void CopyTargetTo(PropertySnapshot* other) const override;
};
