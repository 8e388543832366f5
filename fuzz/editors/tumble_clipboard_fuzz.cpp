// Reads arbitrary bytes as the tumble editor's slice record, in a model measured in inches; a
// slice read whole is written again, in that unit, and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editors/TumbleCanvas.h"
#include "model/Slice.h"
#include "platform/ChunkStream.h"
#include "platform/Services.h"

namespace {

bool Same(const Slice& x, const Slice& y)
{
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.point.x == y.point.x
        && x.point.y == y.point.y && x.point.z == y.point.z && x.corner1.x == y.corner1.x
        && x.corner1.y == y.corner1.y && x.corner2.x == y.corner2.x && x.corner2.y == y.corner2.y;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ModelUnit inches;
    inches.SetScale(0.0254);
    ChunkStream clip(1);
    if (size > 0)
        clip.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    Slice read;
    read.Init(0, 0, 0, 0);
    if (ReadTumbleSliceRecord(&clip, inches, &read) != 0)
        return 0;
    ChunkStream again(1);
    if (WriteTumbleSliceRecord(&again, &read, inches) != 0)
        std::abort();
    Slice back;
    back.Init(0, 0, 0, 0);
    if (ReadTumbleSliceRecord(&again, inches, &back) != 0 || !Same(read, back))
        std::abort();
    return 0;
}
