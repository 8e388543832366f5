#include "model/SurfaceRender.h"

#include "model/ModelObject.h"
#include "model/Surface.h"

TextureEntry* SurfaceRender::GetSideTexture(int side) const
{
    if (surface != nullptr && surface->GetTexture(side) != nullptr)
        return surface->GetTexture(side);
    return object != nullptr ? object->GetTexture(side) : nullptr;
}
