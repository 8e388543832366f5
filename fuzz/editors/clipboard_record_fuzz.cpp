// Reads arbitrary bytes as the editor's clipboard (check word and a design view's record) into a
// design document; whatever reads whole is copied to the clipboard again and must read back as
// the same number of objects.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editors/DesignClipboard.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    TextureIO::Init();
    auto* document = new DesignDocument;
    if (document->Init() != 0)
        std::abort();
    ChunkStream clip(1);
    if (size > 0)
        clip.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    std::vector<DesignObject*> read;
    const int r = ReadObjectsFromClipboard(&clip, document, &read);
    if (r != 0 && !read.empty())
        std::abort();
    if (r == 0) {
        ChunkStream again(1);
        if (CopyObjectsToClipboard(&again, document, read) != 0)
            std::abort();
        std::vector<DesignObject*> twice;
        if (ReadObjectsFromClipboard(&again, document, &twice) != 0
            || twice.size() != read.size())
            std::abort();
        for (DesignObject* o : twice)
            o->Destroy();
    }
    for (DesignObject* o : read)
        o->Destroy();
    document->Destroy();
    TextureIO::Destroy();
    return 0;
}
