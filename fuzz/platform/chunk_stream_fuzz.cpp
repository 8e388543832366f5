// Reads arbitrary bytes as nested chunks (with typed values and records inside) and as a
// compressed body.
#include <cstdint>
#include <cstring>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Stream.h"
#include "platform/StreamCompression.h"

namespace {

void ReadPayload(ChunkStream& s, int32_t tag)
{
    // Let the tag's last byte choose what the payload is read as.
    uint8_t record[512];
    std::memset(record, 0, sizeof record);
    int selector = tag & 0xFF;
    int r = 0;
    for (int i = 0; i < 8 && r == 0; i++) {
        int kind = 101 + (selector + i) % 13;
        r = Stream::TransferByCode(&s, record, kind);
        if (r == 0) {
            static const int types[] = {kValueByte, kValueInt16, kValueInt32, kValueDouble,
                kValuePString, kValueRaw2, kValueRaw4, kValueRaw8};
            r = s.TransferValue(record, types[(selector + i) % 8]);
        }
    }
    TransferVersion1(&s);
    TransferCheckWord(&s, 0x12345678);
}

void Walk(ChunkStream& s, int depth)
{
    while (int32_t tag = s.NextChunk()) {
        if (tag == MakeTag("CMPD") && depth < 4) {
            ChunkStream inner(1);
            if (InflateStream(&inner, &s) == 0)
                Walk(inner, depth + 1);
        } else if ((tag == MakeTag("FORM") || tag == MakeTag("CAT ") || (tag & 0xFF) == 'N')
            && depth < 16) {
            int32_t type = 0;
            s.TransferValue(&type, kValueInt32);
            Walk(s, depth + 1);
        } else {
            ReadPayload(s, tag);
        }
        s.EndChunk();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A larger input only buys a bigger inflated body (a slower run), not new paths.
    if (size > 4096)
        return 0;
    ChunkStream s(1);
    if (size > 0)
        s.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    s.SetMode(0);
    s.Seek(0);
    Walk(s, 0);

    // The same bytes as a compressed body.
    s.Seek(0);
    ChunkStream body(1);
    if (InflateStream(&body, &s) == 0)
        Walk(body, 1);
    return 0;
}
