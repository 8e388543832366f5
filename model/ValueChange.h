// Changes of the design views' ruler markers, recorded so that a ruler drag undoes like a model
// edit: moving a marker, and adding or taking off a guide.
#pragma once

#include <cstdint>

#include "model/ChangeGroup.h"
#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"
#include "platform/Persistent.h"

// A marker of a ruler: a guide, the origin, or a range with two ends. The rulers own their
// origin and range markers; a view's guide list owns its guides, and a guide taken off that list
// belongs to the change record that took it off.
class RulerMarker : public Persistent {
public:
    enum Kind : int32_t { kGuide = 1, kOrigin = 2, kRange = 3 };

    void Init();
    // Position, axis and colour, as the preferences keep a document's guides; the second position
    // and the kind are not stored.
    int Transfer(ChunkStream* stream) override;

    Fixed GetPosition() const { return position; }
    void SetPosition(Fixed value) { position = value; }
    Fixed GetSecondPosition() const { return secondPosition; }
    void SetSecondPosition(Fixed value) { secondPosition = value; }
    RGB16 GetColor() const { return colour; }
    void SetColor(const RGB16& value) { colour = value; }
    int32_t GetKind() const { return kind; }
    void SetKind(int32_t value) { kind = value; }
    uint8_t GetAxis() const { return axis; }
    void SetAxis(uint8_t value) { axis = value; }

    Fixed position = 0;
    Fixed secondPosition = 0;
    RGB16 colour{0, 0, 0};
    int32_t kind = kGuide;
    uint8_t axis = 0;
};

enum : int32_t {
    kMarkerGuide = RulerMarker::kGuide,
};

class ValueChange : public ClonedRecord<ValueChange, ChangeRecord> {
public:
    void Init() override;
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    int CopyFieldsTo(ValueChange* clone) const
    {
        return CopyBaseAnd(clone, &ValueChange::list, &ValueChange::offset,
            &ValueChange::markerKind, &ValueChange::part, &ValueChange::axis);
    }
    void SetTargetFor(void* target, void* extra) override;
    void* SelectionTarget() const override { return marker; }

    // The guide list is a list of RulerMarker pointers.
    void SetList(DynArray* value) { list = value; }
    void SetMarker(RulerMarker* value) { marker = value; }
    RulerMarker* GetMarker() const { return marker; }
    // The distance a marker moves (kind 21).
    void SetNewValue(Fixed value) { offset = value; }
    // Which end moves (1 the position, 2 the second position, 3 both), the ruler's axis and the
    // marker's kind.
    void SetTarget(uint8_t part, uint8_t axis, int32_t kind);

    DynArray* list = nullptr;
    RulerMarker* marker = nullptr;
    Fixed offset = 0;
    int32_t markerKind = 0;
    uint8_t part = 0;
    uint8_t axis = 0;
};

ChangeRecord* MakeValueChangeRecord(int32_t code);
