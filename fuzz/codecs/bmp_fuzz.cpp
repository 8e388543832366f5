// Reads arbitrary bytes as a BMP picture; a picture that loads is written back compressed and
// plain and read again.
#include <cstdint>
#include <initializer_list>

#include "fuzz/media/MediaSetup.h"
#include "codecs/BmpFile.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/Services.h"

namespace {

// Gives the caller an offscreen to Dispose, or null when Import fails; it is taken out before the
// reader is freed.
K_Offscreen* Read(ChunkStream* s)
{
    auto* r = new BmpReader;
    r->Init(s);
    K_Offscreen* o = r->Import(8) == 0 ? r->TakeOffscreen() : nullptr;
    FreeImageFile(r);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupMediaOnce(false);
    if (size > (1 << 20))
        return 0;
    ChunkStream s(1);
    LoadChunkInput(s, data, size);
    K_Offscreen* o = Read(&s);
    if (!o)
        return 0;
    // At most 4096 pixels, such as 64 by 64, go through the three write and read passes, which
    // bounds the time one input takes.
    if (o->GetWidth() * o->GetHeight() <= 4096)
        for (int depth : {4, 8, 24}) {
            ChunkStream out(1);
            auto* w = new BmpWriter;
            w->Init(&out, o);
            // The last argument is true at depths 4 and 8 and false at 24.
            const int r = w->Export(depth, 0, depth < 24);
            FreeImageFile(w);
            if (r == 0) {
                // The stream has just been written, so it is set back to its start before Read, as
                // LoadChunkInput does.
                out.SetMode(0);
                out.Seek(0);
                if (K_Offscreen* back = Read(&out))
                    back->Dispose();
            }
        }
    o->Dispose();
    return 0;
}
