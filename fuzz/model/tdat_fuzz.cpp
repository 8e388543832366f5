// Reads arbitrary bytes as an attribute list body, bare and inside a chunk, and writes back
// whatever was read.
#include <cstdint>
#include <cstring>

#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "fuzz/ChunkInput.h"
#include "platform/ChunkStream.h"

namespace {

void Exercise(AttributeList& list)
{
    int32_t count = 0;
    list.Count(&count);
    for (int32_t i = 0; i < count; i++) {
        Attribute* a = nullptr;
        if (list.Item(i, &a) == 0)
            continue;
        const char* text = nullptr;
        const uint8_t* sound = nullptr;
        if (a->GetText(&text) == 1 || a->GetUrl(&text) == 1)
            (void)std::strlen(text);
        if (a->GetSound(&sound) == 1)
            (void)std::strlen(reinterpret_cast<const char*>(sound + kSoundPathOffset));
        EntityRecord record;
        a->CopyEntityRecord(&record);
    }
    char label[64];
    list.GetTextLabel(label, sizeof label);
    list.HasTextData();
    ChunkStream out(1);
    list.Transfer(&out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    {
        ChunkStream s(1);
        LoadChunkInput(s, data, size);
        AttributeList list;
        list.Transfer(&s);
        Exercise(list);
    }
    {
        // The same bytes as the body of a TDAT chunk followed by more data.
        ChunkStream s(1);
        s.BeginChunk(MakeTag("TDAT"));
        if (size > 0)
            s.TransferBytes(const_cast<uint8_t*>(data), int32_t(size / 2));
        s.EndChunk();
        if (size > 0)
            s.TransferBytes(const_cast<uint8_t*>(data), int32_t(size - size / 2));
        s.SetMode(0);
        s.Seek(0);
        if (s.NextChunk() == MakeTag("TDAT")) {
            AttributeList list;
            list.Transfer(&s);
            s.PopChunk();
            Exercise(list);
        }
    }
    return 0;
}
