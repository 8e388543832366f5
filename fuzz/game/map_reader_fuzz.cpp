// Feeds arbitrary text to the map reader: any input gives counts and a model, never a crash.
#include <cstddef>
#include <cstdint>

#include "game/MapReader.h"
#include "model/ModelObject.h"
#include "model/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = new World();
    world->Attach(nullptr);
    {
        MapReader reader(world);
        reader.ReadMapText(reinterpret_cast<const char*>(data), size);
        const ImportCounts& counts = reader.Counts();
        if (counts.geometric_objects < 0 || counts.entities < 0)
            __builtin_trap();
        ImportReportLines(counts);
    }
    world->Release();
    return 0;
}
