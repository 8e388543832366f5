/*
 * Exercises IconCache, a vertical strip of square slots in which slot k starts at y = k *
 * kIconSize. Create makes a white strip, Add copies a picture into the next slot and hands the
 * slot's rectangle back, and Reset, RemoveLast and Trim change the bookkeeping or the strip's
 * size. TransferIcon moves one slot to or from a stream, depending on the stream's mode. The last
 * test covers the caches shared by the program, which exist between IconCache::Init and
 * IconCache::Destroy.
 */
#include "LibraryFixture.h"

namespace {

class IconCacheTest : public LibraryTestBase {
protected:
    // Serves as the bounds of the pictures and as the slot size given to Create. It also equals
    // the rectangle of slot 0.
    static constexpr RECT kFrame = {0, 0, kIconSize, kIconSize};
    // A 50 x 50 picture of one colour.
    std::unique_ptr<K_Offscreen> Solid(const RGB16& colour)
    {
        auto o = std::make_unique<K_Offscreen>();
        // EXPECT, because gtest's ASSERT macros return without a value and this method has to
        // return a picture.
        EXPECT_EQ(o->Init(&kFrame, 24, &colour, 0, 0), 0);
        return o;
    }
    // Colour k of a run of clearly different colours.
    static RGB16 Shade(int k)
    {
        // Multiplying by 257 widens 8 bits to 16, so 0xFF becomes 0xFFFF. Shade(1) has the high
        // bytes 40, 120 and 243. Red steps by 40, or by 216 where it wraps, so neighbouring shades
        // are always too far apart for Near.
        return RGB16{uint16_t(((k * 40) & 0xFF) * 257), uint16_t(((k * 90 + 30) & 0xFF) * 257),
            uint16_t(((255 - k * 12) & 0xFF) * 257)};
    }
    static bool Near(const RGB16& a, const RGB16& b)
    {
        // Compares the high bytes channel by channel: a difference of 23 still passes, 24 does
        // not.
        return std::abs((a.red >> 8) - (b.red >> 8)) < 24 && std::abs((a.green >> 8) - (b.green >> 8)) < 24
            && std::abs((a.blue >> 8) - (b.blue >> 8)) < 24;
    }
    void AddShade(IconCache& cache, int k, RECT* slot = nullptr)
    {
        // The picture dies at the end of this method, so later pixel checks on the strip prove
        // that Add copied the pixels.
        auto picture = Solid(Shade(k));
        // Goes in as the part of the picture to copy and comes back as the slot that was filled.
        RECT r = kFrame;
        ASSERT_EQ(cache.Add(picture.get(), &r, SRCCOPY), 0);
        if (slot)
            *slot = r;
    }
};

// The 21st icon doubles the strip and the first twenty stay where they were.
TEST_F(IconCacheTest, TheTwentyFirstIconDoublesTheStripAndKeepsTheOthers)
{
    IconCache cache;
    ASSERT_EQ(cache.Create(kIconCacheCapacity, 24, kFrame), 0);
    EXPECT_EQ(cache.GetStrip()->GetHeight(), 20 * kIconSize);
    EXPECT_TRUE(Near(cache.GetStrip()->GetPixel(5, 5), RGB16{0xFFFF, 0xFFFF, 0xFFFF})) << "white";
    // Slots 0 to 19 fill the strip; k = 20 finds it full and makes it grow.
    for (int k = 0; k < 21; ++k) {
        RECT slot{};
        AddShade(cache, k, &slot);
        EXPECT_EQ(slot.top, k * kIconSize);
        EXPECT_EQ(slot.bottom, (k + 1) * kIconSize);
    }
    EXPECT_EQ(cache.GetCapacity(), 40);
    EXPECT_EQ(cache.GetCount(), 21);
    EXPECT_EQ(cache.GetStrip()->GetHeight(), 40 * kIconSize);
    for (int k = 0; k < 21; ++k)
        EXPECT_TRUE(Near(cache.GetStrip()->GetPixel(20, k * kIconSize + 25), Shade(k))) << "icon " << k;
    EXPECT_TRUE(Near(cache.GetStrip()->GetPixel(20, 30 * kIconSize), RGB16{0xFFFF, 0xFFFF, 0xFFFF}))
        << "the new slots are white";
    // The next free slot follows the count, not the new capacity: 21 icons put it at y = 1050.
    EXPECT_EQ(cache.GetNextRect().top, 21 * kIconSize);
}

TEST_F(IconCacheTest, AfterResetTheNextIconGoesToSlotZero)
{
    IconCache cache;
    ASSERT_EQ(cache.Create(4, 24, kFrame), 0);
    AddShade(cache, 1);
    AddShade(cache, 2);
    // Reset winds the count and the next slot back but leaves capacity and pixels alone, which is
    // why slot 1 still shows Shade(2) below.
    cache.Reset();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.GetCapacity(), 4);
    RECT slot{};
    AddShade(cache, 7, &slot);
    EXPECT_EQ(slot.top, 0);
    EXPECT_TRUE(Near(cache.GetStrip()->GetPixel(10, 10), Shade(7)));
    EXPECT_TRUE(Near(cache.GetStrip()->GetPixel(10, 60), Shade(2))) << "slot 1 keeps its old icon";
    // Removing counts down but frees no slot.
    cache.RemoveLast();
    // The count and the next free slot are separate state: after RemoveLast the count is 0 while
    // the next icon would still go to slot 1.
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.GetNextRect().top, kIconSize);
}

TEST_F(IconCacheTest, TrimShrinksToTheSlotsInUse)
{
    struct Case {
        int32_t capacity, used, n, want;
    };
    // Trim rounds the slots in use up to a multiple of n: 21 in use with n = 20 gives 40, and 40
    // stays 40. With n = 0 it keeps exactly the slots in use, and an empty cache keeps one slot.
    const Case cases[] = {{80, 21, 20, 40}, {80, 40, 20, 40}, {80, 0, 20, 1}, {40, 40, 20, 40},
        {30, 3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " slots, " + std::to_string(c.used) + " in use");
        IconCache cache;
        ASSERT_EQ(cache.Create(c.capacity, 24, kFrame), 0);
        for (int k = 0; k < c.used; ++k)
            AddShade(cache, k);
        ASSERT_EQ(cache.Trim(c.n), 0);
        EXPECT_EQ(cache.GetCapacity(), c.want);
        EXPECT_EQ(cache.GetStrip()->GetHeight(), c.want * kIconSize);
        // With nothing in use the row below would be negative, so there is no last icon to look
        // at.
        if (c.used > 0) {
            EXPECT_TRUE(Near(cache.GetStrip()->GetPixel(3, (c.used - 1) * kIconSize + 3), Shade(c.used - 1)));
        }
        EXPECT_EQ(cache.GetCount(), c.used);
    }
}

// Icons go out as image records of one slot and come back into the next free slot; rectangles
// that are no slot in use, records of another size and caches without a strip are refused.
TEST_F(IconCacheTest, IconsTravelAsImageRecordsOfOneSlot)
{
    IconCache from, to;
    ASSERT_EQ(from.Create(4, 24, kFrame), 0);
    // One slot only, so that the second icon read has to make the strip grow.
    ASSERT_EQ(to.Create(1, 24, kFrame), 0);
    RECT first{}, second{};
    AddShade(from, 3, &first);
    AddShade(from, 5, &second);
    // Each record in a chunk of its own, as a library holds it.
    ChunkStream s(1);
    // Slot 1 is written before slot 0, so the reading side shows that icons land in stream order,
    // whatever slot they came from.
    RECT r = second;
    s.BeginChunk(MakeTag("BMAP"));
    ASSERT_EQ(from.TransferIcon(&s, &r, nullptr), 0);
    s.EndChunk();
    // Taken while the stream holds a single chunk. The shortened copy made from it below skips 8
    // bytes, the chunk's tag and length, to start at the bare record.
    const streambytes::Bytes one = streambytes::Contents(s);
    r = first;
    s.BeginChunk(MakeTag("BMAP"));
    ASSERT_EQ(from.TransferIcon(&s, &r, nullptr), 0);
    s.EndChunk();
    // Slot 2 lies inside the strip of four but beyond the two icons in use, and that is enough to
    // be refused.
    RECT below = {0, 2 * kIconSize, kIconSize, 3 * kIconSize};
    EXPECT_EQ(from.TransferIcon(&s, &below, nullptr), kIconCacheNotSlot);
    RECT shifted = {1, 0, kIconSize + 1, kIconSize};
    EXPECT_EQ(from.TransferIcon(&s, &shifted, nullptr), kIconCacheNotSlot);
    RECT tall = {0, 0, kIconSize, 2 * kIconSize};
    EXPECT_EQ(from.TransferIcon(&s, &tall, nullptr), kIconCacheNotSlot);

    // Mode 0 reads. The position has to go back to the start, as writing left it behind the second
    // chunk.
    s.SetMode(0);
    s.Seek(0);
    RECT got{};
    ASSERT_EQ(s.NextChunk(), MakeTag("BMAP"));
    ASSERT_EQ(to.TransferIcon(&s, &got, nullptr), 0);
    s.EndChunk();
    EXPECT_EQ(got.top, 0);
    ASSERT_EQ(s.NextChunk(), MakeTag("BMAP"));
    ASSERT_EQ(to.TransferIcon(&s, &got, nullptr), 0);
    s.EndChunk();
    EXPECT_EQ(got.top, kIconSize);
    EXPECT_EQ(to.GetCapacity(), 2);
    EXPECT_TRUE(Near(to.GetStrip()->GetPixel(25, 25), Shade(5)));
    EXPECT_TRUE(Near(to.GetStrip()->GetPixel(25, 75), Shade(3)));

    // A record of 40 x 40 leaves the cache as it was.
    auto small = std::make_unique<K_Offscreen>();
    const RECT smallFrame = {0, 0, 40, 40};
    const RGB16 black = {0, 0, 0};
    ASSERT_EQ(small->Init(&smallFrame, 24, &black, 0, 0), 0);
    ChunkStream wrong(1);
    ASSERT_EQ(small->StreamImage(&wrong, nullptr, 0), 0);
    wrong.SetMode(0);
    wrong.Seek(0);
    EXPECT_EQ(to.TransferIcon(&wrong, &got, nullptr), kIconCacheWrongSize);
    EXPECT_EQ(to.GetCount(), 2);
    EXPECT_EQ(to.GetNextRect().top, 2 * kIconSize);
    // So does a record cut short, and its slot stays white.
    streambytes::Bytes cut(one.begin() + 8, one.end() - 40);
    ChunkStream shortStream(0);
    streambytes::Load(shortStream, cut);
    EXPECT_NE(to.TransferIcon(&shortStream, &got, nullptr), 0);
    EXPECT_EQ(to.GetCount(), 2);
    EXPECT_TRUE(Near(to.GetStrip()->GetPixel(25, 2 * kIconSize + 5), RGB16{0xFFFF, 0xFFFF, 0xFFFF}));

    IconCache none;
    RECT any = kFrame;
    EXPECT_EQ(none.Add(small.get(), &any, SRCCOPY), kIconCacheNoStrip);
    // Wound back so that the stream has data to offer again and the refusal comes from the missing
    // strip.
    shortStream.Seek(0);
    EXPECT_EQ(none.TransferIcon(&shortStream, &any, nullptr), kIconCacheNoStrip);
}

// The program's four caches: 20 white slots each, colour and monochrome for each gallery kind.
TEST_F(IconCacheTest, TheProgramsCachesAreMadeAndFreed)
{
    IconCache::Init();
    for (int kind : {2, 3})
        for (bool mono : {false, true}) {
            IconCache* c = GetIconCache(kind, mono);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->GetCapacity(), kIconCacheCapacity);
            EXPECT_EQ(c->GetDepth(), mono ? 1 : 8);
            ASSERT_NE(c->GetStrip(), nullptr);
            EXPECT_EQ(c->GetStrip()->GetHeight(), kIconCacheCapacity * kIconSize);
        }
    EXPECT_NE(GetIconCache(2, false), GetIconCache(3, false));
    // Made current before Destroy, so that the last check has a pair to see cleared.
    SetCurrentIconCaches(GetIconCache(3, false), GetIconCache(3, true));
    IconCache::Destroy();
    EXPECT_EQ(GetIconCache(2, false), nullptr);
    EXPECT_EQ(CurrentColourIconCache(), nullptr) << "no current pair outlives its caches";
}

} // namespace
