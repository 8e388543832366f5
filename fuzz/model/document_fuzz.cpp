// Reads arbitrary bytes as a document file into a new design document; a document that reads
// whole is written again, plain and compressed, and read back.
#include <cstdint>

#include "fuzz/media/MediaSetup.h"
#include "model/Document.h"
#include "platform/ChunkStream.h"
#include "platform/MemoryOffscreen.h"
#include "platform/Services.h"

namespace {

int Read(ChunkStream* s)
{
    auto* d = new DesignDocument;
    int r = d->Init();
    if (r == 0)
        r = d->Transfer(s);
    if (r == 0)
        for (int compression : {0, 1}) {
            ChunkStream out(1);
            out.SetCompression(compression);
            if (d->Transfer(&out) == 0) {
                out.SetMode(0);
                out.Seek(0);
                auto* again = new DesignDocument;
                if (again->Init() == 0)
                    again->Transfer(&out);
                delete again;
            }
        }
    delete d;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupMediaOnce(true);
    if (size > (1 << 20))
        return 0;
    ChunkStream s(1);
    LoadChunkInput(s, data, size);
    Read(&s);
    return 0;
}
