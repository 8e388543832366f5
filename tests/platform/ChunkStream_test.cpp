#include "platform/ChunkStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Stream.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;
using streambytes::Contents;
using streambytes::Load;

Bytes Header(const char* tag, uint32_t length)
{
    return {uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]), uint8_t(tag[3]),
        uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ChunkStreamTest, MakeTagIsBigEndianWithZeroForThreeLetters)
{
    EXPECT_EQ(MakeTag("FORM"), 0x464F524D);
    EXPECT_EQ(MakeTag("GWX"), 0x47575800);
}

TEST(ChunkStreamTest, ChunkFramingAndPadding)
{
    struct Case {
        const char* name;
        int32_t dataLength;
        Bytes expected;
    };
    const Case cases[] = {
        {"three data bytes get one pad byte", 3, Cat({Header("NAME", 3), {1, 2, 3, 0}})},
        {"empty chunk has no pad", 0, Header("NAME", 0)},
        {"even length has no pad", 2, Cat({Header("NAME", 2), {1, 2}})},
        {"one byte", 1, Cat({Header("NAME", 1), {1, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStream s(1);
        ASSERT_EQ(s.BeginChunk(MakeTag("NAME")), 0);
        for (int32_t i = 0; i < c.dataLength; i++) {
            uint8_t b = uint8_t(i + 1);
            ASSERT_EQ(s.TransferValue(&b, kValueByte), 0);
        }
        s.EndChunk();
        EXPECT_EQ(Contents(s), c.expected);
        EXPECT_EQ(s.GetPosition(), int32_t(c.expected.size()));
        EXPECT_EQ(s.GetChunkLength(), -1);
    }
}

TEST(ChunkStreamTest, NestedChunksWriteLengthsIncludingInnerPads)
{
    ChunkStream s(1);
    int32_t type = MakeTag("KPRF");
    ASSERT_EQ(s.BeginChunk(MakeTag("FORM")), 0);
    s.TransferValue(&type, kValueInt32);
    s.BeginChunk(MakeTag("AAAA"));
    uint8_t b = 7;
    s.TransferValue(&b, kValueByte);
    s.EndChunk();
    s.BeginChunk(MakeTag("BBBB"));
    s.EndChunk();
    s.EndChunk();
    Bytes expected = Cat({Header("FORM", 4 + 10 + 8), {'K', 'P', 'R', 'F'}, Header("AAAA", 1),
        {7, 0}, Header("BBBB", 0)});
    EXPECT_EQ(Contents(s), expected);
}

// Reads every chunk of the current level, recursing into FORMs; records tags in order.
void Walk(ChunkStream& s, std::vector<int32_t>& seen, int depth)
{
    while (int32_t tag = s.NextChunk()) {
        seen.push_back(tag);
        if (tag == MakeTag("FORM") && depth < 8) {
            int32_t type = 0;
            s.TransferValue(&type, kValueInt32);
            Walk(s, seen, depth + 1);
        }
        s.EndChunk();
    }
}

TEST(ChunkStreamTest, ReadingNestedChunksSkipsUnreadData)
{
    Bytes file = Cat({Header("FORM", 4 + 10 + 8), {'K', 'P', 'R', 'F'}, Header("AAAA", 1), {7, 0},
        Header("BBBB", 0), Header("LAST", 2), {9, 9}});
    ChunkStream s(1);
    Load(s, file);
    std::vector<int32_t> seen;
    Walk(s, seen, 0);
    std::vector<int32_t> expected
        = {MakeTag("FORM"), MakeTag("AAAA"), MakeTag("BBBB"), MakeTag("LAST")};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.GetPosition(), int32_t(file.size()));
    EXPECT_EQ(s.GetChunkLength(), -1);
    EXPECT_EQ(s.GetChunkError(), 0);
}

TEST(ChunkStreamTest, PartialReadThenEndChunkReachesNextHeader)
{
    ChunkStream s(1);
    Load(s, Cat({Header("AAAA", 5), {1, 2, 3, 4, 5, 0}, Header("BBBB", 0)}));
    ASSERT_EQ(s.NextChunk(), MakeTag("AAAA"));
    uint8_t b = 0;
    s.TransferValue(&b, kValueByte);
    EXPECT_EQ(s.ChunkBytesLeft(), 4);
    s.EndChunk();
    EXPECT_EQ(s.GetPosition(), 14);
    EXPECT_EQ(s.NextChunk(), MakeTag("BBBB"));
}

TEST(ChunkStreamTest, NextChunkAtEndOfEnclosingChunkLeavesItCurrent)
{
    ChunkStream s(1);
    Load(s, Cat({Header("OUTR", 10), Header("INNR", 2), {1, 2}, Header("NEXT", 0)}));
    ASSERT_EQ(s.NextChunk(), MakeTag("OUTR"));
    ASSERT_EQ(s.NextChunk(), MakeTag("INNR"));
    s.EndChunk();
    EXPECT_EQ(s.NextChunk(), 0);
    EXPECT_EQ(s.GetChunkLength(), 10);
    EXPECT_EQ(s.GetChunkStart(), 8);
    s.EndChunk();
    EXPECT_EQ(s.NextChunk(), MakeTag("NEXT"));
}

TEST(ChunkStreamTest, AZeroTagEndsTheListWithoutOpeningAChunk)
{
    // Answering 0 tells the caller to close nothing, so a header whose tag is 0 must not stay
    // open: the caller's EndChunk would close it instead of the caller's own chunk.
    ChunkStream s(1);
    Load(s, Cat({Header("OUTR", 10), Header("\0\0\0\0", 2), {1, 2}, Header("NEXT", 0)}));
    ASSERT_EQ(s.NextChunk(), MakeTag("OUTR"));
    EXPECT_EQ(s.NextChunk(), 0);
    EXPECT_EQ(s.GetChunkLength(), 10);
    EXPECT_EQ(s.GetChunkStart(), 8);
    s.EndChunk();
    EXPECT_EQ(s.GetChunkLength(), -1);
    EXPECT_EQ(s.NextChunk(), MakeTag("NEXT"));
    s.EndChunk();

    ChunkStream top(1);
    Load(top, Bytes(8, 0));
    EXPECT_EQ(top.NextChunk(), 0);
    EXPECT_EQ(top.GetChunkLength(), -1);
    EXPECT_EQ(top.GetPosition(), 0);
}

TEST(ChunkStreamTest, NextChunkOnEmptyStreamAnswersZero)
{
    ChunkStream s(0);
    EXPECT_EQ(s.NextChunk(), 0);
    EXPECT_EQ(s.GetChunkLength(), -1);
}

TEST(ChunkStreamTest, ReadsStopAtChunkEnd)
{
    ChunkStream s(1);
    Load(s, Cat({Header("DATA", 2), {0xAA, 0xBB}, Header("MORE", 0)}));
    ASSERT_EQ(s.NextChunk(), MakeTag("DATA"));
    uint8_t buf[4] = {0, 0, 0, 0};
    EXPECT_EQ(s.TransferBytes(buf, 4), 1);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[1], 0xBB);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(s.GetPosition(), 10);
    EXPECT_EQ(s.TransferBytes(buf, 4), 1);
    EXPECT_EQ(s.GetPosition(), 10);
    // Beyond the end the read answers -1.
    s.Seek(12);
    EXPECT_EQ(s.TransferBytes(buf, 1), -1);
    // A typed value cut short leaves its destination alone.
    s.Seek(9);
    int32_t v = 77;
    EXPECT_EQ(s.TransferValue(&v, kValueInt32), 1);
    EXPECT_EQ(v, 77);
}

TEST(ChunkStreamTest, EndChunkWithNoChunkOpenSeeksToRecordedStart)
{
    ChunkStream s(1);
    Load(s, Cat({Header("AAAA", 2), {1, 2}}));
    ASSERT_EQ(s.NextChunk(), MakeTag("AAAA"));
    s.EndChunk();
    s.Seek(3);
    s.EndChunk();
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_EQ(s.GetChunkLength(), -1);
}

TEST(ChunkStreamTest, ChunkLengthsThatDoNotFitAreRefused)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool nested;
    };
    const Case cases[] = {
        {"negative length", Cat({Header("BAD!", 0xFFFFFFF0u), {1, 2}}), false},
        {"past the end of the stream", Cat({Header("BAD!", 100), {1, 2}}), false},
        {"huge length", Cat({Header("BAD!", 0x7FFFFFFFu), {1, 2}}), false},
        {"past the enclosing chunk",
            Cat({Header("OUTR", 12), Header("BAD!", 6), {1, 2, 3, 4}, {5, 6}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStream s(1);
        Load(s, c.bytes);
        if (c.nested) {
            ASSERT_EQ(s.NextChunk(), MakeTag("OUTR"));
        }
        int32_t before = s.GetPosition();
        int32_t outerLength = s.GetChunkLength();
        EXPECT_EQ(s.NextChunk(), 0);
        EXPECT_EQ(s.GetChunkError(), kStreamBadChunk);
        EXPECT_EQ(s.GetPosition(), before);
        EXPECT_EQ(s.GetChunkLength(), outerLength);
        uint8_t buf[16];
        // The refused chunk opened nothing: reading stays within what really exists.
        EXPECT_NE(s.TransferBytes(buf, 16), 0);
    }
}

TEST(ChunkStreamTest, TypedValuesBytes)
{
    struct Case {
        const char* name;
        int type;
        Bytes memory; // the value as it lies in memory (little-endian machine)
        Bytes stream;
    };
    const Case cases[] = {
        {"byte", kValueByte, {0xA5}, {0xA5}},
        {"int16", kValueInt16, {0x34, 0x12}, {0x12, 0x34}},
        {"int32", kValueInt32, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
        {"double 1.0", kValueDouble, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
            {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"pstring", kValuePString, {3, 'a', 'b', 'c'}, {3, 'a', 'b', 'c'}},
        {"pstring of 200 bytes (unsigned length)", kValuePString, {}, {}},
        {"raw 2", kValueRaw2, {0x34, 0x12}, {0x34, 0x12}},
        {"raw 4", kValueRaw4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"raw 8", kValueRaw8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.memory.empty()) {
            c.memory.push_back(200);
            for (int i = 0; i < 200; i++)
                c.memory.push_back(uint8_t('A' + i % 26));
            c.stream = c.memory;
        }
        ChunkStream w(1);
        Bytes value = c.memory;
        ASSERT_EQ(w.TransferValue(value.data(), c.type), 0);
        EXPECT_EQ(value, c.memory);
        EXPECT_EQ(Contents(w), c.stream);

        ChunkStream r(1);
        Load(r, c.stream);
        Bytes back(c.memory.size(), 0xEE);
        ASSERT_EQ(r.TransferValue(back.data(), c.type), 0);
        EXPECT_EQ(back, c.memory);
        EXPECT_EQ(r.GetPosition(), int32_t(c.stream.size()));
    }
}

TEST(ChunkStreamTest, DoubleOneIsIeeeBigEndian)
{
    ChunkStream s(1);
    double one = 1.0;
    ASSERT_EQ(s.TransferValue(&one, kValueDouble), 0);
    EXPECT_EQ(Contents(s), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST(ChunkStreamTest, UnknownTypeMovesNothing)
{
    for (int mode : {0, 1}) {
        ChunkStream s(mode);
        int32_t v = 5;
        EXPECT_EQ(s.TransferValue(&v, 3), kStreamBadType);
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_EQ(v, 5);
    }
}

TEST(ChunkStreamTest, VersionWordsAndCheckWord)
{
    ChunkStream s(1);
    ASSERT_EQ(TransferVersion1(&s), 0);
    EXPECT_EQ(s.GetVersion(), 0x01000000);
    ASSERT_EQ(TransferVersion2(&s), 0);
    EXPECT_EQ(s.GetVersion(), 0x02000000);
    ASSERT_EQ(TransferCheckWord(&s, 0x12345678), 0);
    EXPECT_EQ(Contents(s), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}));

    s.SetMode(0);
    s.Seek(0);
    s.SetVersion(0);
    // Reading stores whatever the stream holds, whichever routine reads it.
    ASSERT_EQ(TransferVersion2(&s), 0);
    EXPECT_EQ(s.GetVersion(), 0x01000000);
    ASSERT_EQ(TransferVersion1(&s), 0);
    EXPECT_EQ(s.GetVersion(), 0x02000000);
    EXPECT_EQ(TransferCheckWord(&s, 0x12345678), 1);
    s.Seek(8);
    EXPECT_EQ(TransferCheckWord(&s, 0x12345679), 0);
    // Nothing left to read: a failed read is not a match, and the version word is kept.
    EXPECT_EQ(TransferCheckWord(&s, 0), 0);
    EXPECT_EQ(TransferVersion1(&s), 1);
    EXPECT_EQ(s.GetVersion(), 0x02000000);
}

TEST(ChunkStreamTest, InsertAndDeleteBytes)
{
    ChunkStream s(1);
    Bytes data = {1, 2, 3, 4, 5};
    s.TransferBytes(data.data(), 5);
    ASSERT_EQ(s.InsertBytes(1, 2), 0);
    // The gap keeps its old bytes.
    EXPECT_EQ(Contents(s), (Bytes{1, 2, 3, 2, 3, 4, 5}));
    EXPECT_EQ(s.GetPosition(), 5);
    ASSERT_EQ(s.DeleteBytes(1, 2), 0);
    EXPECT_EQ(Contents(s), data);
    ASSERT_EQ(s.InsertBytes(5, 1), 0);
    EXPECT_EQ(Contents(s).size(), 6u);
    ASSERT_EQ(s.DeleteBytes(3, 100), 0);
    EXPECT_EQ(Contents(s), (Bytes{1, 2, 3}));
    EXPECT_EQ(s.InsertBytes(-1, 1), -1);
    EXPECT_EQ(s.DeleteBytes(-1, 1), -1);
    EXPECT_EQ(Contents(s), (Bytes{1, 2, 3}));
}

TEST(ChunkStreamTest, BackPatchingAChunkBeforeExistingData)
{
    // Write a chunk, then a second one, then put a chunk in front by inserting room for it.
    ChunkStream s(1);
    s.BeginChunk(MakeTag("SCND"));
    s.EndChunk();
    ASSERT_EQ(s.InsertBytes(0, 10), 0);
    s.Seek(0);
    s.BeginChunk(MakeTag("FRST"));
    int16_t v = 0x0102;
    s.TransferValue(&v, kValueInt16);
    s.EndChunk();
    EXPECT_EQ(Contents(s), Cat({Header("FRST", 2), {1, 2}, Header("SCND", 0)}));
}

TEST(ChunkStreamTest, NegativePositionsNeverReachOutsideTheBuffer)
{
    ChunkStream s(1);
    uint8_t b = 1;
    s.Seek(-4);
    EXPECT_EQ(s.TransferBytes(&b, 1), -1);
    s.SetMode(0);
    EXPECT_EQ(s.TransferBytes(&b, 1), -1);
    int32_t size = -1;
    s.GetSize(&size);
    EXPECT_EQ(size, 0);
}

TEST(ChunkStreamTest, LockedBufferRefusesGrowthButNotOverwrite)
{
    ChunkStream s(1);
    uint8_t data[4] = {1, 2, 3, 4};
    s.TransferBytes(data, 4);
    s.GetBuffer()->SetCount(4096);
    s.GetBuffer()->SetCount(4);
    s.GetBuffer()->Lock();
    s.Seek(0);
    EXPECT_EQ(s.TransferBytes(data, 2), 0);
    s.Seek(4);
    EXPECT_EQ(s.TransferBytes(data, 2), -1);
    EXPECT_EQ(s.GetPosition(), 4);
    EXPECT_EQ(s.SetSize(2), -1);
    s.GetBuffer()->Unlock();
}

TEST(ChunkStreamTest, TransferStreamCopiesWholeBuffer)
{
    ChunkStream a(1);
    Bytes data = {9, 8, 7};
    a.TransferBytes(data.data(), 3);
    ChunkStream b(1);
    uint8_t lead = 1;
    b.TransferBytes(&lead, 1);
    ASSERT_EQ(a.Transfer(&b), 0);
    EXPECT_EQ(Contents(b), (Bytes{1, 9, 8, 7}));
    EXPECT_EQ(a.GetBuffer()->GetLockCount(), 0);
    EXPECT_EQ(a.GetKind(), 1);

    // Into itself: over its own bytes it succeeds; growing its locked buffer is refused.
    a.Seek(0);
    EXPECT_EQ(a.Transfer(&a), 0);
    EXPECT_EQ(Contents(a), (Bytes{9, 8, 7}));
    a.Seek(2);
    EXPECT_EQ(a.Transfer(&a), -1);
    EXPECT_EQ(Contents(a), (Bytes{9, 8, 7}));
}

TEST(ChunkStreamTest, BusyHookIsCalledWithTheBusyKind)
{
    static int calls = 0;
    static int lastKind = 0;
    calls = 0;
    StreamBusyHook = [](int kind) {
        calls++;
        lastKind = kind;
    };
    ChunkStream s(1);
    int32_t v = 1;
    s.TransferValue(&v, kValueInt32);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastKind, 128);
    // After the first, one transfer in 64 asks again: often enough to turn the cursor, rarely
    // enough that reading the clock costs nothing beside the values.
    for (int i = 1; i < 64; ++i)
        s.TransferValue(&v, kValueInt32);
    EXPECT_EQ(calls, 1);
    s.TransferValue(&v, kValueInt32);
    EXPECT_EQ(calls, 2);
    ChunkStream other(1);
    other.TransferValue(&v, kValueInt32);
    StreamBusyHook = nullptr;
    EXPECT_EQ(calls, 3) << "a new stream asks at its first transfer";
}

// A memory stream that reads its values through the read window once asked to; its own byte
// reads are counted, to see which values went around them.
class WindowedStream : public ChunkStream {
public:
    WindowedStream() : ChunkStream(kStreamReading) {}
    void OpenWindow()
    {
        int32_t size = 0;
        GetSize(&size);
        SetReadWindow(static_cast<const uint8_t*>(GetBuffer()->ItemPtr(0)), size);
    }
    int TransferBytes(void* address, int32_t n) override
    {
        byteReads++;
        return ChunkStream::TransferBytes(address, n);
    }
    int byteReads = 0;
};

int busyCalls = 0; // the busy cursor's turns since the run began

// Runs the script over the bytes on a plain stream, then on a windowed one over the same bytes;
// each run's log ends with its busy-cursor turns. The two logs must be the same: the plain one
// is the answer.
template <class Script>
std::vector<int64_t> SameLogThroughTheWindow(const Bytes& bytes, Script script)
{
    StreamBusyHook = [](int) { busyCalls++; };
    std::vector<std::vector<int64_t>> logs;
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "plain");
        WindowedStream s;
        Load(s, bytes);
        if (windowed)
            s.OpenWindow();
        busyCalls = 0;
        std::vector<int64_t> log;
        script(s, log);
        log.push_back(busyCalls);
        logs.push_back(log);
    }
    StreamBusyHook = nullptr;
    EXPECT_EQ(logs[0], logs[1]);
    return logs[0];
}

// Values read straight from the window answer, move and fill exactly as the byte reads do:
// the same script of chunk steps, seeks and reads of every type, on a plain stream and on a
// windowed one over the same bytes, leaves the same log, busy-cursor calls included.
TEST(ChunkStreamTest, ReadWindowReadsAsTheByteReadsDo)
{
    const Bytes bytes = Cat({Header("OUTR", 31), Header("INNR", 13),
        {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xFE, 0xFF, 0x7F}, {0},
        Header("TAIL", 1), {0x55}, {0}, Header("LAST", 5), {3, 'a', 'b', 'c', 0x99}, {0}});
    const int types[] = {kValueByte, kValueInt16, kValueInt32, kValueDouble, kValuePString,
        kValueRaw2, kValueRaw4, kValueRaw8, 3};
    SameLogThroughTheWindow(bytes, [&](WindowedStream& s, std::vector<int64_t>& log) {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (int step = 0; step < 4000; step++) {
            const uint32_t what = next(16);
            if (what == 0) {
                log.push_back(s.NextChunk());
            } else if (what == 1) {
                s.EndChunk();
            } else if (what == 2) {
                // Anywhere, before the start and past the end among them.
                s.Seek(int32_t(next(uint32_t(bytes.size()) + 8)) - 4);
            } else {
                uint8_t value[260];
                std::memset(value, 0xA5, sizeof value);
                const int type = types[next(std::size(types))];
                log.push_back(type);
                log.push_back(s.TransferValue(value, type));
                log.insert(log.end(), value, value + 9);
            }
            log.push_back(s.GetPosition());
            log.push_back(s.GetChunkLength());
            log.push_back(s.GetChunkStart());
        }
    });

    // A whole value within the chunk takes no byte read; one cut by the chunk's end does.
    WindowedStream s;
    Load(s, bytes);
    s.OpenWindow();
    ASSERT_EQ(s.NextChunk(), MakeTag("OUTR"));
    ASSERT_EQ(s.NextChunk(), MakeTag("INNR"));
    const int before = s.byteReads;
    int32_t v = 0;
    EXPECT_EQ(s.TransferValue(&v, kValueInt32), 0);
    EXPECT_EQ(v, int32_t(0x80010203u));
    double d = 0;
    EXPECT_EQ(s.TransferValue(&d, kValueDouble), 0);
    EXPECT_EQ(s.byteReads, before);
    EXPECT_EQ(s.TransferValue(&v, kValueInt32), 1);
    EXPECT_EQ(v, int32_t(0x80010203u)) << "a value cut short leaves its destination alone";
    EXPECT_EQ(s.byteReads, before + 1);
    // At the chunk's end the answer is known without one.
    EXPECT_EQ(s.GetPosition(), 29);
    EXPECT_EQ(s.TransferValue(&v, kValueInt16), 1);
    EXPECT_EQ(s.byteReads, before + 1);
}

// Every kind of chunk header opens (or is refused) alike from the read window and through byte
// reads: a whole chunk, one ending its parent exactly, an empty one, the end of a chunk read to
// its last byte, a zero tag, a length past the parent or the stream, and a header cut short.
TEST(ChunkStreamTest, WindowedHeadersOpenAsByteReadHeadersDo)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int steps; // NextChunk calls, each after reading the opened chunk's body whole
    };
    const Case cases[] = {
        {"nested chunks ending together", Cat({Header("OUTR", 12), Header("INNR", 4), {1, 2, 3, 4}}),
            4},
        {"empty chunk", Cat({Header("OUTR", 8), Header("NONE", 0)}), 3},
        {"two in a row", Cat({Header("OUTR", 20), Header("ONE ", 2), {5, 6}, Header("TWO ", 2),
                                {7, 8}}),
            4},
        {"zero tag", Cat({Header("OUTR", 8), {0, 0, 0, 0, 0, 0, 0, 2}}), 2},
        {"length past the parent", Cat({Header("OUTR", 10), Header("LONG", 4), {1, 2}}), 2},
        {"length past the stream", Cat({Header("LONG", 40), {1, 2}}), 1},
        {"negative length", Cat({Header("OUTR", 8), Header("NEG ", 0x80000000u)}), 2},
        {"header cut by the parent", Cat({Header("OUTR", 6), {'C', 'U', 'T', ' ', 0, 0}}), 2},
        {"header cut by the stream", Cat({{'C', 'U', 'T', ' ', 0, 0}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto steps = [&](WindowedStream& s, std::vector<int64_t>& log) {
            for (int step = 0; step < c.steps; step++) {
                const int32_t tag = s.NextChunk();
                log.insert(log.end(), {tag, s.GetPosition(), s.GetChunkLength(),
                                          s.GetChunkStart(), s.GetChunkError()});
                // Leaf chunks are read to their end; the next call then finds none left.
                if (tag != 0 && s.GetChunkLength() <= 4 && s.GetChunkLength() > 0) {
                    uint8_t body[4];
                    log.push_back(s.TransferBytes(body, s.GetChunkLength()));
                }
            }
        };
        EXPECT_FALSE(SameLogThroughTheWindow(c.bytes, steps).empty());
    }

    // The windowed path opens headers without a byte read.
    WindowedStream s;
    Load(s, Cat({Header("OUTR", 12), Header("INNR", 4), {1, 2, 3, 4}}));
    s.OpenWindow();
    const int loaded = s.byteReads;
    EXPECT_EQ(s.NextChunk(), MakeTag("OUTR"));
    EXPECT_EQ(s.NextChunk(), MakeTag("INNR"));
    EXPECT_EQ(s.GetChunkStart(), 16);
    EXPECT_EQ(s.GetChunkLength(), 4);
    s.EndChunk();
    EXPECT_EQ(s.NextChunk(), 0) << "the outer chunk is read to its end";
    EXPECT_EQ(s.GetChunkStart(), 8);
    EXPECT_EQ(s.byteReads, loaded);
}

// Chunks nested deeper than a document goes (two hundred levels, each a 16-bit value then the
// next level) open and close to the same frames, plain or windowed, and the busy cursor turns on
// the same reads, its 64th falling on each of a level's three reads in turn; every enclosing
// chunk comes back whole on the way out.
TEST(ChunkStreamTest, DeeplyNestedChunksComeBackWhole)
{
    constexpr int kDepth = 200;
    Bytes bytes;
    for (int level = kDepth - 1; level >= 0; level--) {
        Bytes inner = bytes;
        bytes = Cat({Header("NEST", uint32_t(2 + inner.size())), {uint8_t(level >> 8), uint8_t(level)}, inner});
    }
    const auto down = [&](WindowedStream& s, std::vector<int64_t>& log) {
        for (int level = 0; level < kDepth; level++) {
            ASSERT_EQ(s.NextChunk(), MakeTag("NEST"));
            EXPECT_EQ(s.GetChunkStart(), 10 * level + 8);
            EXPECT_EQ(s.GetChunkLength(), 10 * (kDepth - level) - 8);
            uint16_t v = 0xFFFF;
            ASSERT_EQ(s.TransferValue(&v, kValueInt16), 0);
            EXPECT_EQ(v, level);
            log.insert(log.end(), {s.GetPosition(), s.GetChunkLength(), busyCalls});
        }
        EXPECT_EQ(s.NextChunk(), 0);
        for (int level = kDepth - 1; level >= 0; level--) {
            s.EndChunk();
            if (level > 0) {
                EXPECT_EQ(s.GetChunkStart(), 10 * (level - 1) + 8);
                EXPECT_EQ(s.GetChunkLength(), 10 * (kDepth - level + 1) - 8);
            }
            log.insert(log.end(), {s.GetPosition(), s.GetChunkLength(), s.GetChunkStart()});
        }
        EXPECT_EQ(s.GetChunkLength(), -1);
        EXPECT_EQ(s.GetPosition(), int32_t(bytes.size()));
    };
    EXPECT_GE(SameLogThroughTheWindow(bytes, down).back(), 3 * kDepth / 64);
}

// A 16.16 number is stored as its high and low halves: read from the window both come at once,
// with the same value, position, answer and busy-cursor count as two half reads, and a number
// cut after its high half keeps its old low half as the half reads leave it.
TEST(ChunkStreamTest, WindowedFixedNumbersReadAsTheirHalvesDo)
{
    struct Case {
        const char* name;
        Bytes body;
        int kind;
    };
    const Case cases[] = {
        {"one number", {0x80, 0x01, 0xFE, 0xFF}, kRecordFixed},
        {"a point of three", {0, 1, 0, 0, 0xFF, 0xFF, 0x80, 0, 0x12, 0x34, 0x56, 0x78},
            kRecordFixedPoint3},
        {"cut after the high half", {0x12, 0x34}, kRecordFixed},
        {"cut inside the second number", {0, 2, 0, 0, 0x7F}, kRecordFixedPoint2},
        {"nothing left", {}, kRecordFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Cat({Header("NUMS", uint32_t(c.body.size())), c.body, {0, 0, 0, 0}});
        SameLogThroughTheWindow(bytes, [&](WindowedStream& s, std::vector<int64_t>& log) {
            ASSERT_EQ(s.NextChunk(), MakeTag("NUMS"));
            const int32_t opened = busyCalls;
            int32_t values[3] = {0x0A0B0C0D, 0x0A0B0C0D, 0x0A0B0C0D};
            log.push_back(Stream::TransferByCode(&s, values, c.kind));
            log.insert(
                log.end(), {values[0], values[1], values[2], s.GetPosition(), busyCalls - opened});
        });
    }
    WindowedStream s;
    Load(s, Cat({Header("NUMS", 4), {0x80, 0x01, 0xFE, 0xFF}}));
    s.OpenWindow();
    const int loaded = s.byteReads;
    ASSERT_EQ(s.NextChunk(), MakeTag("NUMS"));
    int32_t v = 0;
    EXPECT_EQ(Stream::TransferByCode(&s, &v, kRecordFixed), 0);
    EXPECT_EQ(v, int32_t(0x8001FEFFu));
    EXPECT_EQ(s.byteReads, loaded);
}

} // namespace
