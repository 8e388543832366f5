// A design document's trace records name a picture file and place it: any bytes either read as
// a record or are refused; a record that reads is written, read and written again, and the two
// writes agree (the file reference is carried as it stood).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/TraceRecord.h"
#include "fuzz/ChunkInput.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace {

std::vector<uint8_t> Written(TraceRecord* record)
{
    ChunkStream out(1);
    if (record->Transfer(&out) != 0)
        std::abort();
    int32_t size = 0;
    out.GetSize(&size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) {
        std::memcpy(bytes.data(), out.GetBuffer()->Lock(), bytes.size());
        out.GetBuffer()->Unlock();
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ChunkStream in(1);
    LoadChunkInput(in, data, size);
    auto* record = new TraceRecord;
    record->Init();
    if (record->Transfer(&in) == 0) {
        const std::vector<uint8_t> once = Written(record);
        ChunkStream again(1);
        LoadChunkInput(again, once.data(), once.size());
        auto* back = new TraceRecord;
        back->Init();
        if (back->Transfer(&again) != 0 || Written(back) != once)
            std::abort();
        back->Destroy();
    }
    record->Destroy();
    return 0;
}
