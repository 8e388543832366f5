// Moving objects into another layer as one undoable step of the model. Each moved object (and
// each member of a moved group) is a target of its own: the record swaps the object's layer and
// hidden word with the ones it keeps, so applying it again puts back exactly what was there.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ObjectChange.h"

class DesignObject;
class Layer;

class LayerChange : public ClonedRecord<LayerChange, ObjectChange> {
public:
    int Apply() override;
    // The object stays where it is: no room or link to check again.
    int AfterApply() override { return 0; }
    int CopyFieldsTo(LayerChange* clone) const
    {
        return CopyBaseAnd(clone, &LayerChange::layer, &LayerChange::hidden);
    }

    Layer* layer = nullptr;
    int16_t hidden = 0;
};

// The Edit menu's name of the step.
inline constexpr const char* kLayerMoveName = "Move to Layer";

// The objects, with every member below them, go into the layer, shown or hidden as the layer is
// rendered or not, as one new undo step. Objects that are there already and show as the layer
// says are left out; with nothing to move no step is made and the one before stays. Answers the
// number of objects changed, or negative when no step could be had (nothing changed then).
int MoveObjectsToLayer(const std::vector<DesignObject*>& objects, Layer* layer);
