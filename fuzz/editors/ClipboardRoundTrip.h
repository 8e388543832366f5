// The clipboard targets' common run: the fuzzer's bytes as a clipboard record read into a fresh
// design document; what reads whole is copied to the clipboard again and must read back as many
// items, each one as `same` judges it against the first reading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/Document.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"

// A design document for one run, with the texture store it reads against.
class FuzzDesignDocument {
public:
    FuzzDesignDocument()
    {
        TextureIO::Init();
        document = new DesignDocument;
        if (document->Init() != 0)
            std::abort();
    }
    ~FuzzDesignDocument()
    {
        document->Destroy();
        TextureIO::Destroy();
    }
    FuzzDesignDocument(const FuzzDesignDocument&) = delete;
    FuzzDesignDocument& operator=(const FuzzDesignDocument&) = delete;

    DesignDocument* document = nullptr;
};

// read(ChunkStream*, std::vector<Item*>*) and copy(ChunkStream*, const std::vector<Item*>&)
// answer 0 on success; a failed read leaves nothing read.
template <class Item, class Read, class Copy, class Same>
void CheckClipboardRoundTrip(const uint8_t* data, size_t size, Read read, Copy copy, Same same)
{
    ChunkStream clip(1);
    if (size > 0)
        clip.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    std::vector<Item*> first;
    const int r = read(&clip, &first);
    if (r != 0 && !first.empty())
        std::abort();
    if (r == 0) {
        ChunkStream again(1);
        if (copy(&again, first) != 0)
            std::abort();
        std::vector<Item*> twice;
        if (read(&again, &twice) != 0 || twice.size() != first.size())
            std::abort();
        for (size_t i = 0; i < first.size(); ++i)
            if (!same(*first[i], *twice[i]))
                std::abort();
        for (Item* o : twice)
            o->Destroy();
    }
    for (Item* o : first)
        o->Destroy();
}
