// A trace record as the document reads and writes it: what reads is written so that it reads
// again, the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/TraceRecord.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace {

std::vector<uint8_t> Written(TraceRecord* record)
{
    ChunkStream out(1);
    EXPECT_EQ(record->Transfer(&out), 0);
    int32_t size = 0;
    out.GetSize(&size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) {
        std::memcpy(bytes.data(), out.GetBuffer()->Lock(), bytes.size());
        out.GetBuffer()->Unlock();
    }
    return bytes;
}

int Read(const std::vector<uint8_t>& bytes, TraceRecord* record)
{
    ChunkStream in(1);
    std::vector<uint8_t> copy = bytes;
    if (!copy.empty())
        in.TransferBytes(copy.data(), int32_t(copy.size()));
    in.SetMode(0);
    in.Seek(0);
    record->Init();
    return record->Transfer(&in);
}

} // namespace

// A record of placement values alone (no picture file named) reads; written again it must not
// gain an empty file chunk, which would not read back.
TEST(TraceRecordTest, ARecordWithoutAFileIsWrittenSoThatItReadsAgain)
{
    const std::vector<uint8_t> placement = {0, 1, 0, 0, 0xff, 0xfe, 0, 0, 0, 1, 0, 0};
    auto* record = new TraceRecord;
    ASSERT_EQ(Read(placement, record), 0);
    const std::vector<uint8_t> once = Written(record);
    auto* back = new TraceRecord;
    EXPECT_EQ(Read(once, back), 0);
    EXPECT_EQ(Written(back), once);
    EXPECT_EQ(back->traceFile, nullptr);
    EXPECT_FALSE(back->hasFileReference);
    back->Destroy();
    record->Destroy();
}
