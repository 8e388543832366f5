// Reads arbitrary bytes as the surface editor's clipboard record onto a box's face; features that
// read whole are copied to the clipboard again and must read back, as many and each with its
// points.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editors/SurfaceClipboard.h"
#include "fuzz/editors/ClipboardRoundTrip.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FuzzDesignDocument run;
    DesignDocument* document = run.document;
    DesignObject* box = Box(document);
    auto* surface = dynamic_cast<DesignSurface*>(box->GetSurface(0));
    if (surface == nullptr)
        std::abort();
    CheckClipboardRoundTrip<DesignFeature>(
        data, size,
        [&](ChunkStream* s, std::vector<DesignFeature*>* out) {
            return ReadFeaturesFromClipboard(s, document, surface, out);
        },
        [&](ChunkStream* s, const std::vector<DesignFeature*>& features) {
            return CopyFeaturesToClipboard(s, document, features);
        },
        [](const DesignFeature& a, const DesignFeature& b) {
            return a.CountPoints() == b.CountPoints();
        });
    box->Destroy();
    return 0;
}
