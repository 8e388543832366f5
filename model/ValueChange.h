// Changes of the design views' ruler markers, recorded so that a ruler drag undoes like a model
// edit: moving a marker, and adding or taking off a guide.
#pragma once

#include <cstdint>

#include "model/ChangeGroup.h"
#include "platform/Fixed.h"

// A marker of a design view's ruler. The rulers own their markers; a guide taken off its view's
// guide list belongs to the change record that took it off.
struct RulerMarker {
    Fixed x = 0;
    Fixed y = 0;
    uint16_t color[3] = {0, 0, 0};
    int16_t flags = 0;
};

enum : int32_t {
    kMarkerGuide = 1,
};

class ValueChange : public ChangeRecord {
public:
    void Init() override;
    void Destroy() override;
    int Apply() override;
    int Invert() override;
    ChangeRecord* Clone() const override;
    void SetTargetFor(void* target, void* extra) override;
    void* SelectionTarget() const override { return marker; }

    // The guide list is a list of RulerMarker pointers.
    void SetList(DynArray* value) { list = value; }
    void SetMarker(RulerMarker* value) { marker = value; }
    RulerMarker* GetMarker() const { return marker; }
    void SetOffset(Fixed value) { offset = value; }
    void SetAxes(uint8_t axesValue, uint8_t orientationValue, int32_t type);

    DynArray* list = nullptr;
    RulerMarker* marker = nullptr;
    Fixed offset = 0;
    int32_t markerType = 0;
    uint8_t axes = 0;
    uint8_t orientation = 0;
};

ChangeRecord* MakeValueChangeRecord(int32_t code);
