/*
 * Draws the observer's frame once more to learn what lies at a pixel, then searches that result
 * from the most specific item to the whole object for a label.
 */
#include "walkview/WalkPick.h"

#include "model/AttributeList.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "platform/Polygon2D.h"
#include "walkview/Observer.h"

namespace {

int DrawForPick(void* context)
{
    static_cast<Observer*>(context)->Render(0);
    return 0;
}

// Leaves the text untouched on failure and treats an empty label as none, so the search can fall
// through to the next item.
bool Label(const AttributeList* list, std::string* text)
{
    if (!list)
        return false;
    char buffer[256] = {};
    if (list->GetTextLabel(buffer, sizeof buffer) != 1 || buffer[0] == 0)
        return false;
    *text = buffer;
    return true;
}

} // namespace

int WalkPick(Observer* observer, int32_t x, int32_t y, WalkPickResult* out)
{
    *out = WalkPickResult{};
    if (!observer)
        return 0;
    PickRecord record{};
    PickByDrawing(DrawForPick, observer, x, y, &record);
    out->object = static_cast<ModelObject*>(record.object);
    out->feature = static_cast<SurfaceFeature*>(record.featureData);
    out->surface = record.surface;
    out->side = record.side;
    // The object stays in the result even when no surface was hit and 0 is returned; selecting
    // objects in the view relies on that.
    return out->object && out->surface >= 0 ? 1 : 0;
}

const void* WalkHoverLabel(const WalkPickResult& pick, std::string* text)
{
    text->clear();
    if (!pick.object || pick.surface < 0)
        return nullptr;
    if (pick.feature && Label(pick.feature->attributes, text))
        return pick.feature;
    if (pick.side == 0 || pick.side == 2) {
        const Surface* record = pick.object->FindSurface(pick.surface);
        if (record && Label(record->GetAttributes(), text))
            return record;
    }
    if (Label(pick.object->GetAttributes(), text))
        return pick.object;
    return nullptr;
}
