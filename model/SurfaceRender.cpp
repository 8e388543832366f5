#include "model/SurfaceRender.h"

#include "model/ModelObject.h"
#include "model/Surface.h"
#include "platform/DynArray.h"

SurfaceRender::~SurfaceRender()
{
    for (DynArray*& m : mapping_) {
        if (m != nullptr)
            m->Destroy();
        m = nullptr;
    }
}

TextureEntry* SurfaceRender::GetSideTexture(int side) const
{
    if (surface != nullptr)
        return surface->GetTexture(side);
    return object != nullptr ? object->GetTexture(side) : nullptr;
}

DynArray* SurfaceRender::GetTextureMapping(int side)
{
    DynArray*& m = mapping_[side != 0 ? 1 : 0];
    if (m == nullptr)
        m = DynArray::Create(0, 8, 8);
    return m;
}
