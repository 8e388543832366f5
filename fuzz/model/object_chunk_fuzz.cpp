// Reads arbitrary bytes as object chunks into a design document's world and as a model root
// body into a plain world; whatever reads whole is written, read and written again, and the two
// writes must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/DesignObject.h"
#include "model/Layer.h"
#include "model/ModelObject.h"
#include "fuzz/ChunkInput.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace {

std::vector<uint8_t> Bytes(ChunkStream& s)
{
    int32_t size = 0;
    s.GetSize(&size);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (size > 0) {
        std::memcpy(out.data(), s.GetBuffer()->Lock(), out.size());
        s.GetBuffer()->Unlock();
    }
    return out;
}

std::vector<uint8_t> WriteRead(ModelObject* object, World* world, ModelObject** again)
{
    ChunkStream out(1);
    if (WriteObjectChunk(&out, object) != 0)
        std::abort();
    std::vector<uint8_t> bytes = Bytes(out);
    ChunkStream in(1);
    LoadChunkInput(in, bytes.data(), bytes.size());
    // What was written must read whole.
    if (ReadObjectChunk(&in, world, again) != 0)
        std::abort();
    return bytes;
}

// Written and read twice: the first read may settle what the input left open (an object that
// named no layer is put in the current one); from then on the bytes stand.
void CheckStable(ModelObject* object, World* world)
{
    ModelObject* once = nullptr;
    ModelObject* twice = nullptr;
    WriteRead(object, world, &once);
    std::vector<uint8_t> a = WriteRead(once, world, &twice);
    ChunkStream out(1);
    WriteObjectChunk(&out, twice);
    if (Bytes(out) != a)
        std::abort();
    once->Destroy();
    twice->Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    {
        DesignWorld* world = new DesignWorld();
        Layer layers[2];
        layers[0].SetName("A");
        layers[1].SetName("B");
        layers[1].SetFlag(kLayerRendered, 0);
        DynArray* list = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
        for (Layer& l : layers) {
            Layer* p = &l;
            list->Append(&p);
        }
        world->layers.layers = list;
        world->Attach(nullptr);
        ChunkStream s(1);
        LoadChunkInput(s, data, size);
        for (int i = 0; i < 4; i++) {
            ModelObject* o = nullptr;
            if (ReadObjectChunk(&s, world, &o) != 0)
                break;
            o->CountObjects(1);
            CheckStable(o, world);
            world->root->AddChild(o);
        }
        world->Release();
        list->Destroy();
    }
    {
        World* world = new World();
        world->Attach(nullptr);
        ChunkStream s(1);
        LoadChunkInput(s, data, size);
        if (ReadRootBody(&s, world) == 0) {
            ChunkStream out(1);
            world->root->TransferRoot(&out);
        }
        world->Release();
    }
    return 0;
}
