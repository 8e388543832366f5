/*
 * Checks lights and the list that combines them into a colour or a shade index. Directions and
 * normals use 256 for unit length, and colours are 16-bit channels. The list sums what its enabled
 * lights contribute and clamps the result. The same Transfer call writes or reads depending on the
 * mode of the stream, so the tests write, switch the mode, seek back to the start and read.
 */
#include "platform/Light.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/LightList.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;
using streambytes::Contents;

// Runs DeleteAll at the end of the scope, even when an ASSERT leaves the test early. A holder must
// not be copied, since both copies would then delete the lights of one list.
struct ListHolder {
    LightList* list = LightList::Create();
    ~ListHolder() { list->DeleteAll(); }
    // The list takes over the new light. The returned pointer is for further settings and is valid
    // only while the light exists.
    Light* Add(int16_t x, int16_t y, int16_t z, uint16_t gray)
    {
        Light* l = new Light();
        l->SetDirection(x, y, z);
        l->SetGray(gray);
        list->Append(l);
        return l;
    }
};

TEST(LightTest, Defaults)
{
    Light l;
    EXPECT_EQ(l.direction[0], 0);
    EXPECT_EQ(l.direction[1], 0);
    EXPECT_EQ(l.direction[2], 256);
    EXPECT_EQ(l.color[0], 0x8000);
    EXPECT_EQ(l.color[2], 0x8000);
    EXPECT_EQ(l.value, 256);
    EXPECT_EQ(l.enabled, 1);
    EXPECT_FALSE(l.IsAmbient());
    l.ClearDirection();
    EXPECT_TRUE(l.IsAmbient());
    l.SetColor(0x12345678u, 0x9ABC);
    EXPECT_EQ(l.color[0], 0x1234);
    EXPECT_EQ(l.color[1], 0x5678);
    EXPECT_EQ(l.color[2], 0x9ABC);
}

// The formula of the illumination, written out for a single light in 64 bits.
uint16_t Expected(uint16_t base, uint16_t light, int64_t e)
{
    // A negative product of direction and normal means the surface faces away, and such a light
    // adds nothing instead of darkening.
    if (e < 0)
        e = 0;
    // e is the product of two vectors of length 256, so full light is 256*256 = 0x10000. For base
    // 0x8000 and light 0x4000 the first step gives 0x2000, and full light leaves it unchanged.
    uint64_t v = ((uint64_t(base) * light) >> 16) * uint64_t(e) >> 16;
    return v >= 0x10000 ? 0xFFFF : uint16_t(v);
}

TEST(LightListTest, IlluminationTable)
{
    // A zero direction marks an ambient light, which ignores the normal. Each multiplication drops
    // its low 16 bits, so even full white on white loses one step and gives 0xFFFE. The normal (0,
    // 181, 181) is tilted by 45 degrees, since 181/256 is about 0.707.
    struct Case {
        int16_t dir[3];
        uint16_t light;
        int16_t normal[3];
        uint16_t base;
        uint16_t expected;
    } cases[] = {
        {{0, 0, 0}, 0x8000, {0, 0, 256}, 0xFFFF, 0x7FFF}, // ambient, any normal
        {{0, 0, 0}, 0x8000, {256, 0, 0}, 0xFFFF, 0x7FFF},
        {{0, 0, 256}, 0xFFFF, {0, 0, 256}, 0xFFFF, 0xFFFE}, // facing
        {{0, 0, 256}, 0xFFFF, {0, 0, -256}, 0xFFFF, 0}, // from behind
        {{0, 0, 256}, 0xFFFF, {0, 181, 181}, 0xFFFF, Expected(0xFFFF, 0xFFFF, 181 * 256)},
        {{0, 0, 256}, 0x4000, {0, 0, 256}, 0x8000, Expected(0x8000, 0x4000, 0x10000)},
        {{256, 0, 0}, 0xFFFF, {0, 256, 0}, 0xFFFF, 0}, // grazing
    };
    for (const Case& c : cases) {
        ListHolder h;
        h.Add(c.dir[0], c.dir[1], c.dir[2], c.light);
        uint16_t base[3] = {c.base, c.base, c.base};
        uint16_t out[3];
        h.list->Illuminate(out, base, c.normal);
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(out[1], c.expected);
        EXPECT_EQ(out[2], c.expected);
    }
}

TEST(LightListTest, EmptyListDarkSeveralLightsClampOffLightsSilent)
{
    const int16_t up[3] = {0, 0, 256};
    const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t out[3];
    Fixed shade = 0;
    {
        ListHolder h;
        h.list->Illuminate(out, white, up);
        EXPECT_EQ(out[0], 0);
        h.list->ShadeIndex(&shade, 256, up);
        // With no light the shade is the last of the 256 steps, so higher indices are darker.
        EXPECT_EQ(shade, 255 << 16);
    }
    {
        ListHolder h;
        h.Add(0, 0, 256, 0xFFFF);
        h.Add(0, 0, 256, 0xFFFF);
        h.list->Illuminate(out, white, up);
        EXPECT_EQ(out[0], 0xFFFF);
        // Lights far beyond unit length do not wrap.
        h.Add(32767, 32767, 32767, 0xFFFF);
        // The dot product is 3*32767*32767, about 3.2 billion, which would turn negative in a
        // signed 32-bit sum and make the light vanish.
        const int16_t slant[3] = {32767, 32767, 32767};
        h.list->Illuminate(out, white, slant);
        EXPECT_EQ(out[1], 0xFFFF);
    }
    {
        ListHolder h;
        h.Add(0, 0, 0, 0xFFFF)->SetEnabled(0);
        h.Add(0, 0, 256, 0xFFFF)->SetEnabled(0);
        h.list->Illuminate(out, white, up);
        EXPECT_EQ(out[0], 0);
    }
}

TEST(LightListTest, ShadeIndexFollowsGreyWeights)
{
    ListHolder h;
    Light* l = h.Add(0, 0, 256, 0);
    l->SetColor(0xFFFF0000u, 0); // red only
    const int16_t up[3] = {0, 0, 256};
    Fixed shade = 0;
    h.list->ShadeIndex(&shade, 32, up);
    // Red weighs 0.299 in the grey value. The 0xFFFE is the illuminated white from above, and 31
    // is the last of 32 steps, so more light lowers the index.
    double g = 0.299 * 0xFFFE;
    EXPECT_EQ(shade, DoubleToFixed(31.0 - g / 65535.0 * 31.0));
    l->SetGray(0xFFFF);
    h.list->ShadeIndex(&shade, 32, up);
    EXPECT_EQ(shade, DoubleToFixed(31.0 - 0xFFFE / 65535.0 * 31.0));
}

TEST(LightListTest, RecordBytesAndReadBack)
{
    ListHolder h;
    Light* a = h.Add(0, 0, 256, 0);
    a->SetColor(0x12345678u, 0x9ABC);
    a->SetValue(128);
    h.Add(0, 0, 0, 0xFFFF);
    ChunkStream s(1);
    ASSERT_EQ(h.list->Transfer(&s), 0);
    // A record is a 16-bit kind (2 directional, 1 ambient), three 16.16 directions, a zero byte,
    // the high byte of each colour channel, and the value in 16.16. High bytes come first.
    // Direction 256 is written as 1.0 and the value 128 as 0.5, or 0x8000.
    Bytes expected = {0, 2, // count
        0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x12, 0x56, 0x9A, 0, 0, 0x80, 0, // directional
        0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0}; // ambient
    EXPECT_EQ(Contents(s), expected);

    s.SetMode(0);
    s.Seek(0);
    ListHolder back;
    back.Add(1, 1, 1, 1); // lights already there stay first
    ASSERT_EQ(back.list->Transfer(&s), 0);
    ASSERT_EQ(back.list->GetCount(), 3);
    const Light* r = back.list->GetLight(1);
    EXPECT_EQ(r->direction[2], 256);
    // The low colour bytes are not stored, so 0x1234 comes back as 0x1200 and writing then reading
    // is not lossless.
    EXPECT_EQ(r->color[0], 0x1200);
    EXPECT_EQ(r->color[1], 0x5600);
    EXPECT_EQ(r->color[2], 0x9A00);
    EXPECT_EQ(r->value, 128);
    EXPECT_TRUE(back.list->GetLight(2)->IsAmbient());
    EXPECT_EQ(back.list->GetLight(2)->color[0], 0xFF00);
}

TEST(LightListTest, ReadRoundsHalvesUpAndStopsOnTruncation)
{
    // Directions 0x80 (half of 1/256) and -0x81 in 16.16 read as 1 and -1.
    Bytes bytes
        = {0, 1, 0, 2, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Mode 1 writes, so TransferBytes puts the hand-made bytes into the stream before it is turned
    // round for reading.
    ChunkStream s(1);
    s.TransferBytes(bytes.data(), int32_t(bytes.size()));
    s.SetMode(0);
    s.Seek(0);
    ListHolder h;
    ASSERT_EQ(h.list->Transfer(&s), 0);
    ASSERT_EQ(h.list->GetCount(), 1);
    EXPECT_EQ(h.list->GetLight(0)->direction[0], 1);
    // Reading adds half a unit and rounds down: (-129 + 128) / 256 falls to -1, while exactly -128
    // would have given 0.
    EXPECT_EQ(h.list->GetLight(0)->direction[1], -1);

    // Two counted, one and a half present: the first stays, the error is answered.
    ChunkStream t(1);
    Bytes cut(bytes);
    // The count now promises two lights, but only 10 of the second record's 22 bytes follow.
    cut[1] = 2;
    cut.insert(cut.end(), bytes.begin() + 2, bytes.begin() + 12);
    t.TransferBytes(cut.data(), int32_t(cut.size()));
    t.SetMode(0);
    t.Seek(0);
    ListHolder g;
    EXPECT_NE(g.list->Transfer(&t), 0);
    EXPECT_EQ(g.list->GetCount(), 1);
}

TEST(LightListTest, EnabledFlagsAndCopy)
{
    ListHolder three;
    three.Add(0, 0, 0, 1);
    three.Add(0, 0, 0, 2)->SetEnabled(0);
    three.Add(0, 0, 0, 3);
    ChunkStream s(1);
    ASSERT_EQ(three.list->TransferEnabled(&s), 0);
    // The format is a 16-bit count followed by one 16-bit flag for each light.
    EXPECT_EQ(Contents(s), (Bytes{0, 3, 0, 1, 0, 0, 0, 1}));
    s.SetMode(0);
    s.Seek(0);
    ListHolder two;
    two.Add(0, 0, 0, 1)->SetEnabled(0);
    two.Add(0, 0, 0, 1);
    // The stream has three flags for two lights. Both lights take theirs by position, so the first
    // is switched on and the second off.
    ASSERT_EQ(two.list->TransferEnabled(&s), 0);
    EXPECT_EQ(two.list->GetLight(0)->enabled, 1);
    EXPECT_EQ(two.list->GetLight(1)->enabled, 0);
    EXPECT_EQ(s.GetPosition(), 6); // the third flag is left unread

    ListHolder copy;
    three.list->CopyTo(copy.list);
    ASSERT_EQ(copy.list->GetCount(), 3);
    // The copy owns its own Light objects. Shared pointers would be deleted twice when the two
    // holders go out of scope.
    EXPECT_NE(copy.list->GetLight(1), three.list->GetLight(1));
    EXPECT_EQ(copy.list->GetLight(1)->enabled, 0);
    EXPECT_EQ(copy.list->GetLight(2)->color[0], 3);
    Light* first = copy.list->GetLight(0);
    copy.list->Remove(first);
    // Remove only takes the light off the list, and the test then has to delete it, since
    // DeleteAll no longer reaches it.
    delete first;
    EXPECT_EQ(copy.list->GetCount(), 2);
    EXPECT_EQ(copy.list->GetAt(5), nullptr);
}

} // namespace
