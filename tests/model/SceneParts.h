// Pieces of the lit box scenes that the rendering tests and the walk benchmark build.
#pragma once

#include <cstdint>

#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceRender.h"
#include "platform/Light.h"
#include "platform/LightList.h"

// The surface of the object's face whose outward world normal is the given one.
inline Surface* FaceFacing(ModelObject* o, int16_t nx, int16_t ny, int16_t nz)
{
    RenderNode* node = o->GetRenderNode(0);
    for (int32_t k = 0; node != nullptr && k < node->CountPolygons(); k++) {
        SurfaceRender* p = node->GetPolygon(k);
        if (p->worldNormal[0] == nx && p->worldNormal[1] == ny && p->worldNormal[2] == nz)
            return o->GetSurface(p->face);
    }
    return nullptr;
}

// A warm sun from above the front right and a sourceless fill of the given grey.
inline LightList* SunAndFill(uint16_t fillGray)
{
    LightList* lights = LightList::Create();
    auto* sun = new Light();
    sun->SetDirection(90, -150, 181);
    sun->SetColor(0xE000E000, 0xC000);
    auto* fill = new Light();
    fill->ClearDirection();
    fill->SetGray(fillGray);
    lights->Append(sun);
    lights->Append(fill);
    return lights;
}
