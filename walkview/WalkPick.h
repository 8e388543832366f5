// What lies under a point of the walk view: the observer's frame drawn in pick mode, and the
// text label the view's tooltip shows for it.
#pragma once

#include <cstdint>
#include <string>

class ModelObject;
class Observer;
class SurfaceFeature;

struct WalkPickResult {
    ModelObject* object = nullptr;
    SurfaceFeature* feature = nullptr;
    int32_t surface = -1; // -1 when no surface was hit
    int32_t side = -1; // 0 inside, 2 outside
};

// Draws the observer's frame into WindowOffscreen with pick mode on; (x, y) in its pixels.
// 1 when a surface was hit.
int WalkPick(Observer* observer, int32_t x, int32_t y, WalkPickResult* out);

// The first label found: the picked feature's text, then on sides 0 and 2 the text of the
// object's record of the picked surface, then the object's own. The feature, surface record or
// object whose text it is; null (and an empty text) when there is none.
const void* WalkHoverLabel(const WalkPickResult& pick, std::string* text);
