/*
 * Holds the state of an export walk: the sink, the viewpoint, and the face and feature that the
 * next polygons belong to. Setting a face clears the current feature, so a feature has to be set
 * after its face. The point helpers build the lists a walk passes on, and the rest orders objects
 * and scales vectors.
 */
#include "model/SceneWalker.h"

#include <cmath>
#include <limits>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ModelObject.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/Services.h"

void SceneWalker::Init()
{
    stream = nullptr;
    pass = 0;
    for (int i = 0; i < 3; i++)
        viewPosition[i] = viewOrientation[i] = 0;
}

int SceneWalker::Begin(MapSink* s, int32_t kind, double unit)
{
    // The sink is borrowed: End drops the pointer without deleting it.
    stream = s;
    return 0;
}

int SceneWalker::End()
{
    stream = nullptr;
    return 0;
}

int SceneWalker::EndGroup()
{
    int cancelled = 0;
    if (ModelProgressHook != nullptr) {
        ModelProgressHook(1, 1);
        cancelled = ModelProgressHook(0, 2);
    }
    // Only the hook's second answer counts, and a cancel wins over a pending error.
    if (cancelled != 0)
        return -2;
    return ErrorPendingFlag != 0 ? -3 : 0;
}

void SceneWalker::SetCurrentSurface(const SurfaceRender* record)
{
    // Growing a deque at its end leaves references to earlier elements valid, so pointers to older
    // faces still hold; a vector could move them.
    WalkFace& face = faces_.emplace_back();
    // A null record still adds a face, with the current object and no surface.
    face.object = record != nullptr && record->object != nullptr ? record->object : currentObject;
    face.surface = record != nullptr ? record->surface : nullptr;
    currentFeature = nullptr;
    currentFace = &face;
}

void SceneWalker::SetCurrentFeature(const SurfaceFeature* feature)
{
    if (feature == nullptr) {
        currentFeature = nullptr;
        return;
    }
    WalkFeature& f = features_.emplace_back();
    f.hasFlatOutline = feature->outline != nullptr && feature->outline->GetCount() > 0;
    f.texture = feature->texture;
    f.xOffset = feature->textureOffsetX;
    f.yOffset = feature->textureOffsetY;
    f.rotation = feature->textureRotation;
    f.xScale = feature->textureScaleX;
    f.yScale = feature->textureScaleY;
    currentFeature = &f;
}

void SceneWalker::SetViewpoint(Fixed x, Fixed y, Fixed z, Fixed roll, Fixed pitch, Fixed heading)
{
    viewPosition[0] = x;
    viewPosition[1] = y;
    viewPosition[2] = z;
    viewOrientation[0] = roll;
    viewOrientation[1] = pitch;
    viewOrientation[2] = heading;
}

// With indices {2, 0}, out becomes points[2], points[0]. out must not be points itself, or early
// writes would change points read later.
void SceneWalker::GatherPoints(const DynArray* points, const DynArray* indices, DynArray* out)
{
    int32_t n = indices->GetCount();
    out->SetCount(n);
    for (int32_t i = 0; i < n; i++) {
        int16_t index = 0;
        FixedPoint3 p = {};
        indices->GetItem(i, &index);
        points->GetItem(index, &p);
        out->SetItem(i, &p);
    }
}

void SceneWalker::CopyPoints(const DynArray* in, DynArray* out)
{
    int32_t n = in->GetCount();
    out->SetCount(n);
    for (int32_t i = 0; i < n; i++) {
        FixedPoint3 from = {}, to = {};
        in->GetItem(i, &from);
        // CopyPoint is virtual and does nothing in the base class, where out therefore receives
        // zero points.
        CopyPoint(&from, &to);
        out->SetItem(i, &to);
    }
}

bool HaveBothEntityRecords(const ModelObject* a, const ModelObject* b)
{
    Attribute* record = nullptr;
    return a && b && a->GetAttributes() && b->GetAttributes()
        && a->GetAttributes()->FindByType(kAttributeHexen, &record)
        && b->GetAttributes()->FindByType(kAttributeHexen, &record);
}

int ObjectSortList::Init(int32_t count, int32_t elementSize, int32_t growthStep)
{
    context = nullptr;
    mode = 0;
    return DynArray::Init(count, elementSize, growthStep);
}

int ObjectSortList::Compare(const void* a, const void* b)
{
    if (mode != 1)
        return 0;
    // The arguments point at the array's elements, which are themselves object pointers.
    const ModelObject* oa = *static_cast<ModelObject* const*>(a);
    const ModelObject* ob = *static_cast<ModelObject* const*>(b);
    // Swapping the arguments gives 1 again, so the final order depends on which comparisons the
    // sort makes.
    return HaveBothEntityRecords(oa, ob) ? 1 : 0;
}

void NormaliseVector3(double* x, double* y, double* z)
{
    // For example, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    double length = std::sqrt(*x * *x + *y * *y + *z * *z);
    if (length == 0) {
        // A zero vector has no direction.
        *x = *y = *z = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    *x /= length;
    *y /= length;
    *z /= length;
}
