// Reads arbitrary bytes as the surface editor's clipboard record onto a box's face; features that
// read whole are copied to the clipboard again and must read back, as many and each with its
// points.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editors/SurfaceClipboard.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/Document.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace {

constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

DesignObject* Box(DesignDocument* document)
{
    auto* world = static_cast<DesignWorld*>(document->world);
    auto* o = static_cast<DesignObject*>(world->NewObject());
    o->Init(world);
    o->SetLayer(document->LayerAt(0), 0);
    DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 64.0}, {64.0, 64.0}, {64.0, 0.0}}) {
        FixedPoint2 p = {F(x), F(y)};
        outline->Append(&p);
    }
    o->MakeExtrusion(3, 1, outline, 0, F(32));
    outline->Destroy();
    return o;
}

void Free(std::vector<DesignFeature*>& features)
{
    for (DesignFeature* f : features)
        f->Destroy();
    features.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    TextureIO::Init();
    auto* document = new DesignDocument;
    if (document->Init() != 0)
        std::abort();
    DesignObject* box = Box(document);
    auto* surface = dynamic_cast<DesignSurface*>(box->GetSurface(0));
    if (surface == nullptr)
        std::abort();
    ChunkStream clip(1);
    if (size > 0)
        clip.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    std::vector<DesignFeature*> read;
    const int r = ReadFeaturesFromClipboard(&clip, document, surface, &read);
    if (r != 0 && !read.empty())
        std::abort();
    if (r == 0) {
        ChunkStream again(1);
        if (CopyFeaturesToClipboard(&again, document, read) != 0)
            std::abort();
        std::vector<DesignFeature*> twice;
        if (ReadFeaturesFromClipboard(&again, document, surface, &twice) != 0
            || twice.size() != read.size())
            std::abort();
        for (size_t i = 0; i < read.size(); ++i)
            if (twice[i]->CountPoints() != read[i]->CountPoints())
                std::abort();
        Free(twice);
    }
    Free(read);
    box->Destroy();
    document->Destroy();
    TextureIO::Destroy();
    return 0;
}
