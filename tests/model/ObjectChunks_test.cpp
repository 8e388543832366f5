/*
 * Model objects are written to a chunk stream and compared with bytes spelled out by hand, then
 * read back and written again to see that the same bytes result. The helpers form the path for
 * this: Spell turns text into bytes, Load puts them in a stream ready for reading, Read builds an
 * object from them, and Write with ChunkContents gives the bytes of an object. Later tests do the
 * same with generated trees, and the last ones feed the reader odd, damaged or interrupted input
 * and check what it keeps, leaves out or refuses.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "Tetrahedron.h"
#include "model/AttributeList.h"
#include "model/Layer.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "platform/ChunkStream.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expected bytes spelled out: four-letter words in capitals are tags, "u32:N" a big-endian
// length, everything else two-digit hex bytes.
Bytes Spell(const std::string& text)
{
    Bytes out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(uint8_t(text[i])))
            i++;
        size_t j = i;
        while (j < text.size() && !std::isspace(uint8_t(text[j])))
            j++;
        std::string word = text.substr(i, j - i);
        i = j;
        // White space at the end of the text leaves one empty word, which ends the loop.
        if (word.empty())
            break;
        if (word.rfind("u32:", 0) == 0) {
            uint32_t v = uint32_t(std::stoul(word.substr(4)));
            // The highest byte goes first, so u32:154 becomes 00 00 00 9A.
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(uint8_t(v >> s));
        } else if (word.size() == 4 && std::isupper(uint8_t(word[0]))) {
            // The length of four is what tells a tag from a hex byte: FF also starts with a
            // capital but has two characters.
            out.insert(out.end(), word.begin(), word.end());
        } else {
            out.push_back(uint8_t(std::stoul(word, nullptr, 16)));
        }
    }
    return out;
}

// A chunk around spelled contents, its length counted.
std::string C(const char* tag, const std::string& inner)
{
    // The inner text is spelled once just to count its bytes, so chunks can be nested without
    // working out lengths by hand. An empty chunk still takes 8 bytes, its tag and a length of 0.
    // The space at the end keeps the next word apart.
    return std::string(tag) + " u32:" + std::to_string(Spell(inner).size()) + " " + inner + " ";
}

// Copies out everything the stream holds, wherever its position is. The buffer's memory is used
// between Lock and Unlock, and an empty stream is not locked at all.
Bytes ChunkContents(ChunkStream& s)
{
    int32_t size = 0;
    s.GetSize(&size);
    Bytes out(static_cast<size_t>(size));
    DynArray* buffer = s.GetBuffer();
    if (size > 0) {
        uint8_t* p = static_cast<uint8_t*>(buffer->Lock());
        std::memcpy(out.data(), p, size_t(size));
        buffer->Unlock();
    }
    return out;
}

// Comparing text instead of raw bytes makes a failed test print both sides in the notation Spell
// takes.
std::string Hex(const Bytes& b)
{
    std::string s;
    // Two digits, a space and the closing zero.
    char t[4];
    for (uint8_t c : b) {
        std::snprintf(t, sizeof t, "%02X ", c);
        s += t;
    }
    return s;
}

// The bytes of one object with its tag and length, as WriteObjectChunk puts them out.
Bytes Write(ModelObject* o)
{
    ChunkStream s(1);
    EXPECT_EQ(WriteObjectChunk(&s, o), 0);
    return ChunkContents(s);
}

void Load(ChunkStream& s, const Bytes& b)
{
    // One transfer call serves reading and writing and takes a pointer to changeable bytes, hence
    // the cast.
    if (!b.empty())
        s.TransferBytes(const_cast<uint8_t*>(b.data()), int32_t(b.size()));
    // The stream was filled in write mode and stands at its end, so it is switched to reading and
    // taken back to the start.
    s.SetMode(0);
    s.Seek(0);
}

// Gives the object built, which the caller destroys, or null when the read builds none. The result
// code is passed on for tests that ask for it.
ModelObject* Read(const TestWorld& w, const Bytes& b, int* result = nullptr)
{
    ChunkStream s(1);
    Load(s, b);
    // Null to begin with, so a read that fails before it sets the pointer still gives null.
    ModelObject* o = nullptr;
    int r = ReadObjectChunk(&s, w.world, &o);
    if (result != nullptr)
        *result = r;
    return o;
}

ModelObject* ChunkBox(const TestWorld& w, double x, double size = 16, double height = 8)
{
    // The outline starts at the corner and not the centre, and its four points with a bottom and a
    // top make six faces. With the default 16 and 8 these are the coordinates 00 10 00 00 and the
    // height 00 08 00 00 in the bytes below.
    ModelObject* o = MakeExtrusion(
        w, OutlineList({{0, 0}, {0, size}, {size, size}, {size, 0}}), 3, 1, 0, height);
    o->SetTranslation(F(x), 0, 0);
    return o;
}

// The chunks of a box at the origin: colours, shading, the outline, the placement.
const char* kBoxBody = R"(
    COLR u32:8  00 00 00 00  FF 00 00 00
    PLGR u32:2  00 00
    POLY u32:64 00 01 03 01 00 01  00 00 00 00  00 08 00 00
                00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 04
                00 00 00 00 00 00 00 00  00 00 00 00 00 10 00 00
                00 10 00 00 00 10 00 00  00 10 00 00 00 00 00 00
    POSN u32:48 00 00 00 00 00 00 00 00 00 00 00 00
                00 00 00 00 00 00 00 00 00 00 00 00
                00 00 00 00 00 00 00 00 00 00 00 00
                00 01 00 00 00 01 00 00 00 01 00 00)";

// An empty attribute list: no name, no records.
const char* kEmptyAttributes = "TDAT u32:6 00 00 00 00 00 00";

// The length of 154 is the sum of four chunks with 8 bytes of tag and length apiece: 16 for COLR,
// 10 for PLGR, 72 for POLY and 56 for POSN.
TEST(ObjectChunksTest, BoxBytes)
{
    TestWorld w;
    ModelObject* o = ChunkBox(w, 0);
    Bytes expected = Spell(std::string("PRSM u32:154 ") + kBoxBody);
    EXPECT_EQ(Hex(Write(o)), Hex(expected));
    o->Destroy();
}

TEST(ObjectChunksTest, GroupOfTwoWithUnitBytes)
{
    TestWorld w;
    ModelObject* g = w.NewObject();
    g->MakeGroup();
    ModelUnit half;
    half.SetScale(0.5);
    // The unit is set while the group is empty. The boxes added afterwards are written with the
    // same bytes as a box on its own.
    g->RescaleToUnit(&half);
    ModelObject* a = ChunkBox(w, 0);
    ModelObject* b = ChunkBox(w, 0);
    g->AddChild(a);
    g->AddChild(b);
    std::string box = std::string("PRSM u32:154 ") + kBoxBody;
    // The group: attributes, unit, placement, then both members.
    Bytes expected = Spell(std::string("PGRP u32:") + std::to_string(14 + 16 + 56 + 2 * 162) + " "
        + kEmptyAttributes + " UNIT u32:8 3F E0 00 00 00 00 00 00 " + R"(
        POSN u32:48 00 00 00 00 00 00 00 00 00 00 00 00
                    00 00 00 00 00 00 00 00 00 00 00 00
                    00 00 00 00 00 00 00 00 00 00 00 00
                    00 01 00 00 00 01 00 00 00 01 00 00 )"
        + box + " " + box);
    // The group's length is 14 + 16 + 56 + 2 * 162 = 410, where 162 is a box's 154 bytes plus its
    // own tag and length.
    EXPECT_EQ(Hex(Write(g)), Hex(expected));

    ModelObject* back = Read(w, expected);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsGroup());
    EXPECT_EQ(back->CountMembers(), 2);
    ASSERT_NE(back->unit, nullptr);
    EXPECT_DOUBLE_EQ(back->unit->GetScale(), 0.5);
    // The member has no unit chunk of its own, so it answers with the unit of the group that holds
    // it.
    EXPECT_EQ(back->GetMember(1)->GetUnit(), back->unit);
    EXPECT_EQ(back->GetMember(1)->CountSurfaces(), 6);
    EXPECT_EQ(Hex(Write(back)), Hex(expected));
    // Destroying a group takes its members with it, so a and b are not destroyed separately.
    back->Destroy();
    g->Destroy();
}

// A surface with its own outside colour, a decal on the outside and an opening through it.
TEST(ObjectChunksTest, SurfaceWithDecalAndOpeningBytes)
{
    TestWorld w;
    ModelObject* o = ChunkBox(w, 0);
    // GetSurface makes the record for a face that has none yet, where FindSurface, used after the
    // read, just looks for one.
    Surface* s = o->GetSurface(0);
    ASSERT_NE(s, nullptr);
    // The file keeps the high byte of a colour part, so 0x1200, 0x3400 and 0x5600 appear below as
    // 12 34 56.
    s->SetColor({0x1200, 0x3400, 0x5600}, 0xFFFF, 2);
    DynArray* square = OutlineList({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    SurfaceFeature* decal = s->NewFeature();
    decal->Init();
    decal->MakePolygon(square, F(1), F(1));
    // Full opacity is stored in one byte as FF, which is why it reads back as 0xFF00 and not
    // 0xFFFF.
    decal->SetColor({0xAA00, 0, 0}, 0xFFFF);
    s->AddFeature(decal, 2);
    SurfaceFeature* opening = s->NewFeature();
    opening->Init();
    opening->MakePolygon(square, F(4), F(4));
    // The opacity of 0 is what makes this feature an opening. The black colour has no part in it.
    opening->SetColor({0, 0, 0}, 0);
    s->AddFeature(opening, 1);
    // Both features were made from this one list, and it can go before they are written.
    square->Destroy();

    // Builds the expected bytes of one feature. The two features differ in side, colour and place,
    // and the place is used for both coordinates, as they sit at (4, 4) and (1, 1).
    auto feature = [](const char* side, const char* colour, const char* x) {
        return C("FEAT",
            std::string("00 ") + side + " " + C("COLR", colour)
                + C("ZLMD", "00 00 00 00 00 00 3F F0 00 00 00 00 00 00 3F F0 00 00 00 00 00 00")
                + C("POLY",
                    "00 01 00 04 00 00 00 00 00 00 00 00  00 00 00 00 00 02 00 00 "
                    "00 02 00 00 00 02 00 00  00 02 00 00 00 00 00 00")
                + C("POSN",
                    std::string(x) + " " + x
                        + " 00 00 00 00 00 00 00 00  00 01 00 00 00 01 00 00"));
    };
    // The opening on side 1 comes before the decal on side 2, though the decal was added first:
    // features are written by side and not in the order they were added.
    std::string surf = C("SURF",
        "00 00 " + C("COLR", "00 03 FF 12 34 56") + C("SUTX", C("TATR", ""))
            + C("ZLMD", "00 00 00 00 00 00 3F F0 00 00 00 00 00 00 3F F0 00 00 00 00 00 00")
            + feature("01", "00 00 00 00", "00 04 00 00")
            + feature("02", "FF AA 00 00", "00 01 00 00"));
    std::string body = kBoxBody;
    size_t posn = body.find("POSN");
    // The surface chunk belongs between the outline and the placement, so the box's body is split
    // in front of POSN and the surface put in there.
    std::string expected = C("PRSM", body.substr(0, posn) + surf + body.substr(posn));
    Bytes bytes = Spell(expected);
    EXPECT_EQ(Hex(Write(o)), Hex(bytes));

    // Read back: the decal stays an opaque decal, the opening an opening.
    ModelObject* back = Read(w, bytes);
    ASSERT_NE(back, nullptr);
    Surface* t = back->FindSurface(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetColor(2), (ModelColor{0x1200, 0x3400, 0x5600}));
    EXPECT_EQ(t->GetOpacity(), 0xFF00);
    ASSERT_EQ(t->CountFeatures(2), 1);
    ASSERT_EQ(t->CountFeatures(1), 1);
    EXPECT_EQ(t->GetFeature(2, 0)->GetOpacity(), 0xFF00);
    // Decal and opening have no separate mark in this check: the stored opacity, FF or 00, has to
    // be enough to tell them apart.
    EXPECT_FALSE(t->GetFeature(2, 0)->IsOpening());
    EXPECT_EQ(t->GetFeature(2, 0)->GetColors(), (ModelColor{0xAA00, 0, 0}));
    EXPECT_TRUE(t->GetFeature(1, 0)->IsOpening());
    EXPECT_EQ(Hex(Write(back)), Hex(bytes));
    back->Destroy();
    o->Destroy();
}

// An object's box holds its surfaces' features: one reaching past its face widens the local
// and the world box, moves with the object, goes with the feature, and a model read back
// reports the box it was written with.
TEST(ObjectChunksTest, AFeatureReachingPastItsFaceWidensTheObjectsBox)
{
    using Box = std::vector<int16_t>;
    // Six numbers, the three lowest coordinates and then the three highest, copied so that they
    // can be compared after the object has changed.
    auto local = [](const ModelObject* o) { return Box(o->localBounds, o->localBounds + 6); };
    auto world = [](const ModelObject* o) { return Box(o->worldBounds, o->worldBounds + 6); };
    TestWorld w;
    ModelObject* o = ChunkBox(w, 0);
    o->SetTranslation(F(100), F(50), 0);
    o->Update();
    const Box plainLocal = local(o), plainWorld = world(o);
    ASSERT_EQ(plainLocal, (Box{0, 0, 0, 16, 16, 8}));
    ASSERT_EQ(plainWorld, (Box{100, 50, 0, 116, 66, 8}));
    // On the bottom face, from -10 to 20.5 each way in its plane.
    Surface* s = o->GetSurface(0);
    ASSERT_NE(s, nullptr);
    // A side of 30.5 from -10 ends at 20.5. The boxes hold whole numbers and round outwards, so
    // the upper edge becomes 21.
    DynArray* wide = OutlineList({{0, 0}, {0, 30.5}, {30.5, 30.5}, {30.5, 0}});
    SurfaceFeature* decal = s->NewFeature();
    decal->Init();
    decal->MakePolygon(wide, F(-10), F(-10));
    wide->Destroy();
    // No Update follows: adding the feature has to widen both boxes by itself. The world box is
    // the local one moved by (100, 50), so -10 to 21 becomes 90 to 121 in x.
    s->AddFeature(decal, 2);
    EXPECT_EQ(local(o), (Box{-10, -10, 0, 21, 21, 8}));
    EXPECT_EQ(world(o), (Box{90, 40, 0, 121, 71, 8}));

    o->SetTranslation(F(105), F(50), F(-3));
    o->Update();
    EXPECT_EQ(local(o), (Box{-10, -10, 0, 21, 21, 8}));
    // The height runs from -3 to 5 now, the box's 8 units moved down by 3, and the widened sides
    // have moved by 5 in x.
    EXPECT_EQ(world(o), (Box{95, 40, -3, 126, 71, 5}));

    // The boxes are worked out anew by the read, and the feature has to be counted in them there
    // too.
    ModelObject* back = Read(w, Write(o));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(local(back), local(o));
    EXPECT_EQ(world(back), world(o));
    back->Destroy();

    ASSERT_EQ(s->RemoveFeature(decal, 2), 0);
    // A removed feature belongs to the caller again, so it is destroyed here.
    decal->Destroy();
    // Removing the feature shrinks the boxes at once, again without an Update. The world box keeps
    // the newer place, 105 to 121 in x.
    EXPECT_EQ(local(o), plainLocal);
    EXPECT_EQ(world(o), (Box{105, 50, -3, 121, 66, 5}));
    o->Destroy();
}

TEST(ObjectChunksTest, LayerRecords)
{
    struct Case {
        const char* name;
        uint16_t flags;
        ModelColor color;
        // A length byte, the characters, one pad byte if these come to an odd total, then 4 bytes
        // of colour and 2 of flags. Walls takes 1 + 5 = 6 bytes and needs no pad, while Ab takes 1
        // + 2 = 3 and has a zero after it.
        const char* bytes;
    };
    // The lock is stored turned round. The first and third rows differ in their flags by the lock
    // alone, and the locked one is stored as 0C where the open one is 0E.
    const Case cases[] = {
        {"Walls", kLayerFeatures | kLayerRendered | kLayerColored, {},
            "05 57 61 6C 6C 73 00 00 00 00 00 0E"},
        {"Walls", kLayerNewFlags, {}, "05 57 61 6C 6C 73 00 00 00 00 00 0F"},
        {"Ab", kLayerFeatures | kLayerRendered | kLayerColored | kLayerLocked,
            {0x1234, 0xFFFF, 0x0080}, "02 41 62 00 00 12 FF 00 00 0C"},
        {"", uint16_t(kLayerTrace | kLayerHidden), {}, "00 00 00 00 00 00 00 13"},
    };
    for (const Case& c : cases) {
        Layer layer;
        layer.SetName(c.name);
        layer.flags = c.flags;
        layer.color = c.color;
        ChunkStream s(1);
        EXPECT_EQ(layer.Transfer(&s), 0);
        Bytes bytes = ChunkContents(s);
        EXPECT_EQ(Hex(bytes), Hex(Spell(c.bytes))) << c.name;
        ChunkStream in(1);
        Load(in, bytes);
        Layer back;
        // A name to be overwritten, so that the row with the empty name shows the read really
        // replacing it.
        back.SetName("x");
        back.Transfer(&in);
        EXPECT_STREQ(back.name, c.name);
        // The trace bit is not stored; colours keep their high bytes.
        EXPECT_EQ(back.flags, c.flags & ~kLayerTrace) << c.name;
        EXPECT_EQ(back.color.red, c.color.red & 0xFF00);
    }
    // A stored word of 0 reads back locked, hidden, rendered, in the layer colour.
    EXPECT_EQ(Layer::FlagsFromStored(0), 0x1B);
    // 255 characters survive, with no pad byte after an odd length.
    Layer longName;
    // 255 is the longest length that one byte can hold.
    longName.SetName(std::string(255, 'x').c_str());
    ChunkStream s(1);
    longName.Transfer(&s);
    // Length byte and characters come to 256, already even, so 4 bytes of colour and 2 of flags
    // follow directly, 262 in all.
    EXPECT_EQ(ChunkContents(s).size(), 1u + 255 + 4 + 2);
}

// ---- Generated models ----

ModelObject* RandomObject(const TestWorld& w, std::mt19937& rng, int depth)
{
    // Draws 0 to 9. Some calls below draw several times within one argument list, where the order
    // is up to the compiler, so a seed stands for the same model within one build and not across
    // compilers.
    std::uniform_int_distribution<int> pick(0, 9);
    int what = pick(rng);
    ModelObject* o = nullptr;
    // Two draws in ten make a group, down to three levels. At the limit these draws fall through
    // to the tetrahedron below, so the recursion ends.
    if (depth < 3 && what < 2) {
        o = w.NewObject();
        o->MakeGroup();
        // One to three members, so a generated group is not empty.
        int n = 1 + pick(rng) % 3;
        for (int i = 0; i < n; i++)
            o->AddChild(RandomObject(w, rng, depth + 1));
        o->SetName("group", 5);
        // A group is returned with just its name. The colour, the surface and the data below go to
        // solid objects.
        return o;
    }
    if (what < 4) {
        o = w.NewObject();
        MakeTetrahedron(o, {0, 0, 0}, F(8));
    } else {
        // Three to seven corners. With the ranges in the call this gives radii and heights from 4
        // to 13, axes 1 to 3, styles 1 to 5 and one to three segments.
        int n = 3 + pick(rng) % 5;
        o = MakeExtrusion(w, RegularOutline(n, 4 + pick(rng)), 1 + pick(rng) % 3, 1 + pick(rng) % 5,
            0, 4 + pick(rng), 1 + pick(rng) % 3);
    }
    o->SetTranslation(F(pick(rng) * 3), F(pick(rng)), 0);
    // The low bytes of the colours are zero because the file does not keep them.
    o->SetColor({uint16_t(pick(rng) << 12), 0x4400, 0}, pick(rng) < 5 ? 0xFF00 : 0x8000, 1);
    if (pick(rng) < 4) {
        Surface* s = o->GetSurface(0);
        if (s != nullptr) {
            s->SetColor({0x1100, 0x2200, 0x3300}, 0xFF00, 2);
            s->SetShading(3, 0);
            s->textureOffsetX = 5;
            DynArray* tri = OutlineList({{0, 0}, {1, 2}, {2, 0}});
            SurfaceFeature* f = s->NewFeature();
            f->Init();
            f->MakePolygon(tri, F(1), 0);
            f->SetName("decal", 5);
            // The remainder gives 0, 1 or 2, so features turn up on the inside, through the face
            // and on the outside.
            s->AddFeature(f, pick(rng) % 3);
            tri->Destroy();
        }
    }
    if (pick(rng) < 2)
        o->SetAnchorUrl("http://example.invalid/room");
    if (pick(rng) < 2)
        o->SetData("data!", 5);
    return o;
}

// Links between the first faces of each `step`th member and the next, where neither is a group.
void LinkNeighbours(ModelObject* root, int32_t step)
{
    // A step of 2 links members 0 with 1 and 2 with 3, so no object is in two pairs. A step of 3
    // also leaves every third member unlinked. The test on i + 1 leaves out a last member that has
    // no neighbour.
    for (int32_t i = 0; i + 1 < root->CountMembers(); i += step) {
        ModelObject* a = root->GetMember(i);
        ModelObject* b = root->GetMember(i + 1);
        if (!a->IsGroup() && !b->IsGroup())
            a->ConnectSurfaces(1, b, 2);
    }
}

// Writes a random tree, reads it into a second world and writes that one again. Equal bytes mean
// that nothing the file holds was lost, added or put in another order.
TEST(ObjectChunksTest, GeneratedModelsRoundTrip)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        std::mt19937 rng(seed);
        TestWorld w;
        for (int i = 0; i < 12; i++)
            w.Root()->AddChild(RandomObject(w, rng, 0));
        // Links between neighbouring siblings' first faces.
        LinkNeighbours(w.Root(), 2);
        ChunkStream out(1);
        ASSERT_EQ(w.Root()->TransferRoot(&out), 0);
        Bytes first = ChunkContents(out);

        TestWorld w2;
        ChunkStream in(1);
        Load(in, first);
        ASSERT_EQ(ReadRootBody(&in, w2.world), 0) << seed;
        // The bytes alone would also agree if the first write had dropped objects, so the trees
        // are counted against each other.
        EXPECT_EQ(w2.Root()->CountObjects(1), w.Root()->CountObjects(1)) << seed;
        ChunkStream again(1);
        ASSERT_EQ(w2.Root()->TransferRoot(&again), 0);
        EXPECT_EQ(Hex(ChunkContents(again)), Hex(first)) << seed;
        // The links came back.
        for (int32_t i = 0; i + 1 < w.Root()->CountMembers(); i += 2) {
            ModelObject* a = w.Root()->GetMember(i);
            if (a->IsGroup() || w.Root()->GetMember(i + 1)->IsGroup())
                continue;
            // Whether a pair was linked is read from the original instead of being assumed, so a
            // pair that did not link there must be unlinked in the copy as well. The surface
            // record may be missing, hence the test for null.
            bool linked = a->FindSurface(1) != nullptr && a->FindSurface(1)->CountLinks() > 0;
            ModelObject* a2 = w2.Root()->GetMember(i);
            bool linked2 = a2->FindSurface(1) != nullptr && a2->FindSurface(1)->CountLinks() > 0;
            EXPECT_EQ(linked, linked2) << seed << " " << i;
        }
    }
}

// The shapes of two trees, member by member: the read one's built beside the reader, the
// original's in place as it was made.
void ExpectSameShapes(const ModelObject* a, const ModelObject* b, const std::string& where)
{
    ASSERT_EQ(a->IsGroup(), b->IsGroup()) << where;
    // The counts are asserted and not just expected, since the loops that follow index both trees
    // by the count of the first.
    ASSERT_EQ(a->CountMembers(), b->CountMembers()) << where;
    for (int32_t i = 0; i < a->CountMembers(); i++)
        ExpectSameShapes(a->GetMember(i), b->GetMember(i), where + "/" + std::to_string(i));
    EXPECT_EQ(std::vector<int16_t>(a->worldBounds, a->worldBounds + 6),
        std::vector<int16_t>(b->worldBounds, b->worldBounds + 6))
        << where;
    // A missing list gives no points, so a tree without the list and one with an empty list count
    // as equal.
    auto points = [](const DynArray* list) {
        std::vector<Fixed> out;
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); i++) {
            const auto* p = static_cast<const FixedPoint3*>(list->ItemPtr(i));
            out.insert(out.end(), {p->x, p->y, p->z});
        }
        return out;
    };
    EXPECT_EQ(points(a->worldVertices), points(b->worldVertices)) << where;
    ASSERT_EQ(a->CountRenderNodes(), b->CountRenderNodes()) << where;
    for (int32_t k = 0; k < a->CountRenderNodes(); k++) {
        const RenderNode* na = a->GetRenderNode(k);
        const RenderNode* nb = b->GetRenderNode(k);
        EXPECT_EQ(na->CountContacts(), nb->CountContacts()) << where;
        ASSERT_EQ(na->CountPolygons(), nb->CountPolygons()) << where;
        for (int32_t i = 0; i < na->CountPolygons(); i++) {
            const SurfaceRender* pa = na->GetPolygon(i);
            const SurfaceRender* pb = nb->GetPolygon(i);
            EXPECT_EQ(std::vector<uint16_t>(pa->indices.begin(), pa->indices.end()),
                std::vector<uint16_t>(pb->indices.begin(), pb->indices.end()))
                << where << " polygon " << i;
            EXPECT_EQ(pa->face, pb->face) << where;
            EXPECT_EQ(std::vector<int16_t>(pa->normal, pa->normal + 3),
                std::vector<int16_t>(pb->normal, pb->normal + 3))
                << where;
            // The two trees have surface records of their own, so the pointers differ. What can be
            // compared is whether a polygon has one.
            EXPECT_EQ(pa->surface == nullptr, pb->surface == nullptr) << where;
        }
    }
}

// Enough members that the reader hands some to its helpers while it reads on, with groups,
// slices and features among them; the read tree is the written one, in the same order.
TEST(ObjectChunksTest, MembersBuiltBesideTheReaderMatchTheirOriginals)
{
    std::mt19937 rng(7);
    TestWorld w;
    for (int i = 0; i < 300; i++) {
        ModelObject* o = RandomObject(w, rng, 0);
        // Members 0, 7, 14 and so on get a slice, unless the draw made a group.
        if (i % 7 == 0 && !o->IsGroup()) {
            SlicePlane* slice = o->NewSlice();
            // The plane is 1z - 2 = 0, a level cut at height 2.
            slice->Init(0, 0, F(1), F(-2));
            o->ApplySlice(slice);
        }
        w.Root()->AddChild(o);
    }
    // Links are made after all members are in, and they have to survive a read that builds the
    // members out of step with one another.
    LinkNeighbours(w.Root(), 3);
    ChunkStream out(1);
    ASSERT_EQ(w.Root()->TransferRoot(&out), 0);
    const Bytes written = ChunkContents(out);
    TestWorld w2;
    ChunkStream in(1);
    Load(in, written);
    ASSERT_EQ(ReadRootBody(&in, w2.world), 0);
    // Compared straight after the read with no waiting here, so ReadRootBody has to have finished
    // with its helpers by the time it returns.
    ExpectSameShapes(w.Root(), w2.Root(), "root");
    ChunkStream again(1);
    ASSERT_EQ(w2.Root()->TransferRoot(&again), 0);
    EXPECT_EQ(ChunkContents(again), written);
}

// A read stopped part way, while helpers may still be building members it read, leaves the
// world as it was and nothing behind (the sanitised build sees any member touched after it
// went).
TEST(ObjectChunksTest, ReadStoppedWhileMembersAreBuilt)
{
    std::mt19937 rng(3);
    TestWorld w;
    for (int i = 0; i < 400; i++)
        w.Root()->AddChild(RandomObject(w, rng, 0));
    ChunkStream out(1);
    ASSERT_EQ(w.Root()->TransferRoot(&out), 0);
    const Bytes written = ChunkContents(out);
    // Stops at the first call of the hook, at two points on the way and close to the number of
    // members at the root.
    for (int stopAt : {1, 70, 200, 399}) {
        TestWorld w2;
        ModelObject* before = w2.Root();
        ChunkStream in(1);
        Load(in, written);
        // The hook's lambda captures nothing, so its counters are static. They outlive the pass,
        // which is why both are set again for each stop.
        static int calls, limit;
        calls = 0;
        limit = stopAt;
        // A result other than 0 asks the reader to stop, and from the chosen call on the hook
        // keeps asking.
        ModelProgressHook = [](int32_t, int) { return ++calls >= limit ? 1 : 0; };
        const int r = ReadRootBody(&in, w2.world);
        // The hook is global, so it is taken out at once and does not count or stop later reads.
        ModelProgressHook = nullptr;
        EXPECT_NE(r, 0) << stopAt;
        // The world still has the root it had before, so a half-read tree has not been put in its
        // place.
        EXPECT_EQ(w2.Root(), before) << stopAt;
    }
}

// ---- Reader rules ----

std::string Prsm(const std::string& inner) { return C("PRSM", inner); }

// Input that is well formed but breaks a rule costs the part concerned and not the whole read: the
// rest of the object is built, and what was left out is counted in the world.
TEST(ObjectChunksTest, ReaderRules)
{
    TestWorld w;
    // Takes the outline chunk alone out of the box's body, from POLY up to POSN. An object needs
    // no more than this to be read.
    std::string poly = std::string(kBoxBody).substr(std::string(kBoxBody).find("POLY"));
    poly = poly.substr(0, poly.find("POSN"));
    std::string box = Prsm(poly);
    // Members before the outline are refused and lost; the object itself is read.
    {
        // The inner box comes before the outer outline, at a time when the holder has no shape
        // yet.
        ModelObject* o = Read(w, Spell(Prsm(box + poly)));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->CountMembers(), 0);
        EXPECT_EQ(o->kind, kKindExtrusion);
        o->Destroy();
    }
    // Two names: the first is taken.
    {
        ModelObject* o = Read(w, Spell(Prsm("NAME u32:2 41 42 NAME u32:2 43 44 " + poly)));
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->GetName(), nullptr);
        // The name is read by its length of 2 and not up to a closing zero.
        EXPECT_EQ(std::string(static_cast<char*>(o->GetName()->ItemPtr(0)), 2), "AB");
        o->Destroy();
    }
    // An unknown tag of a later version is passed over.
    {
        ModelObject* o = Read(w, Spell(Prsm("ZNEW u32:4 01 02 03 04 " + poly)));
        ASSERT_NE(o, nullptr);
        o->Destroy();
    }
    // A record (-1, 3, 0, 5) links face 3 of the holder with face 5 of its first member; a
    // surface chunk after the members is not taken.
    {
        // The surface chunk for face 2 follows the member on purpose, so FindSurface(2) must find
        // nothing, while the link record after it is still taken.
        std::string inner = poly + box
            + C("SURF",
                "00 02 "
                    + C("ZLMD",
                        "00 00 00 00 00 00 3F F0 00 00 00 00 00 00 3F F0 00 00 00 00 00 00"))
            + C("CONN", "00 01 FF FF 00 03 00 00 00 05");
        ModelObject* o = Read(w, Spell(Prsm(inner)));
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->CountMembers(), 1);
        Surface* s = o->FindSurface(3);
        ASSERT_NE(s, nullptr);
        // A link between a holder and its own member is asked for with kRelationMember. The link
        // between two siblings further down is asked for with 0.
        EXPECT_TRUE(s->IsLinked(o->GetMember(0), o->GetMember(0)->FindSurface(5), kRelationMember));
        EXPECT_EQ(o->FindSurface(2), nullptr);
        o->Destroy();
    }
    // A group holding an invalid member (two outline points) and two linked valid ones.
    {
        // Point count 2: drop the last two points (16 bytes) and fix the lengths.
        std::string two = "POLY u32:48 00 01 03 01 00 01 00 00 00 00 00 08 00 00 "
                          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 "
                          "00 00 00 00 00 00 00 00 00 00 00 00 00 10 00 00";
        // The link names members 1 and 2 by their place in the file, where the invalid one is 0.
        // Once that one is left out they are members 0 and 1, so the reader must not apply the
        // numbers to the shortened list.
        std::string g
            = C("PGRP", Prsm(two) + box + box + C("CONN", "00 01 00 01 00 02 00 02 00 03"));
        // The counts add up in the world over several reads, so they are set back to zero first.
        w.world->leftOut = World::LeftOut();
        ModelObject* o = Read(w, Spell(g));
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->CountMembers(), 2);
        Surface* s = o->GetMember(0)->FindSurface(2);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->IsLinked(o->GetMember(1), o->GetMember(1)->FindSurface(3), 0));
        // The reader is told what it left out.
        EXPECT_EQ(w.world->leftOut.objects, 1);
        EXPECT_FALSE(w.world->leftOut.surfaces + w.world->leftOut.features);
        o->Destroy();
    }
    // A feature of two points is no polygon: it is left out, and the reader told; a surface of a
    // face the object lacks, a second surface of one face and a link to a face that is not
    // there are left out too.
    {
        const std::string twoPoints = C("FEAT",
            "00 02 " + C("POLY", "00 01 00 02 00 00 00 00 00 00 00 00  00 00 00 00 00 02 00 00")
                + C("POSN",
                    "00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00  00 01 00 00 00 01 00 00"));
        // Face 1 comes first with the bad feature, then face 1 again, then face 32767, which a box
        // does not have. The first surface is kept without its feature, and the other two make up
        // the 2 surfaces counted below.
        const std::string surfaces
            = C("SURF", "00 01 " + twoPoints) + C("SURF", "00 01 ") + C("SURF", "7F FF ");
        // The link joins face 32767 of the first member to face 2 of the second. Both members
        // exist, so it fails on the face alone.
        const std::string g
            = C("PGRP", Prsm(poly + surfaces) + box + C("CONN", "00 01 00 00 7F FF 00 01 00 02"));
        w.world->leftOut = World::LeftOut();
        ModelObject* o = Read(w, Spell(g));
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->CountMembers(), 2);
        Surface* s = o->GetMember(0)->FindSurface(1);
        ASSERT_NE(s, nullptr);
        // Losing its feature does not cost the surface its own record.
        EXPECT_EQ(s->CountFeatures(2), 0);
        EXPECT_EQ(w.world->leftOut.objects, 0);
        EXPECT_EQ(w.world->leftOut.features, 1);
        EXPECT_EQ(w.world->leftOut.surfaces, 2);
        EXPECT_EQ(w.world->leftOut.links, 1);
        o->Destroy();
    }
}

// Where the structure itself is broken the answer differs from the rules above: there is an error
// and no object at all, not an object with parts missing.
TEST(ObjectChunksTest, DamagedInputIsRefusedWhole)
{
    TestWorld w;
    std::mt19937 rng(7);
    ModelObject* g = w.NewObject();
    g->MakeGroup();
    for (int i = 0; i < 4; i++)
        g->AddChild(RandomObject(w, rng, 1));
    Bytes good = Write(g);
    g->Destroy();
    int r = 0;
    ModelObject* o = Read(w, good, &r);
    // The whole stream must read without error first, or the refusals below would prove nothing
    // about the cuts.
    ASSERT_EQ(r, 0);
    o->Destroy();
    // Every cut of the stream is refused with an error and builds nothing.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        Bytes b(good.begin(), good.begin() + ptrdiff_t(cut));
        o = Read(w, b, &r);
        EXPECT_EQ(o, nullptr) << cut;
        EXPECT_LT(r, 0) << cut;
    }
    // Counts beyond the bytes left.
    struct Case {
        const char* what;
        // The body goes inside an extrusion chunk whose own length Prsm counts, so the fault lies
        // within the object and not in its frame.
        std::string body;
    } cases[] = {
        {"outline count",
            "POLY u32:34 00 01 03 01 00 01 00 00 00 00 00 08 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF FF"},
        {"mesh vertices", "MESH u32:4 7F FF 00 00"},
        {"mesh faces", "MESH u32:4 00 00 7F FF"},
        {"slice count",
            "POLY u32:34 00 01 03 01 00 01 00 00 00 00 00 08 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 SLIC u32:2 00 09"},
        {"short position", "POSN u32:4 00 00 00 00"},
        {"chunk past its parent", "NAME u32:99 41"},
    };
    for (const Case& c : cases) {
        o = Read(w, Spell(Prsm(c.body)), &r);
        EXPECT_EQ(o, nullptr) << c.what;
        EXPECT_LT(r, 0) << c.what;
    }
    // Nesting deeper than any level is refused.
    Bytes nested = Spell(std::string(kBoxBody).substr(std::string(kBoxBody).find("POLY")));
    // Keeps 8 bytes of tag and length and 64 of outline, and drops the placement behind them.
    nested.resize(8 + 64);
    for (int i = 0; i < 80; i++) {
        // Each pass puts 8 bytes in front, a group tag and the right length of what is inside, so
        // 80 groups end up one within the other.
        Bytes outer = Spell("PGRP u32:" + std::to_string(nested.size()));
        outer.insert(outer.end(), nested.begin(), nested.end());
        nested = outer;
    }
    o = Read(w, nested, &r);
    EXPECT_EQ(o, nullptr);
    EXPECT_LT(r, 0);
}

TEST(ObjectChunksTest, FailedRootReadKeepsTheModel)
{
    TestWorld w;
    // The world has a member beforehand, so the test can tell a model that was kept from one that
    // was emptied.
    w.Root()->AddChild(ChunkBox(w, 0));
    ModelObject* root = w.Root();
    ChunkStream s(1);
    // The chunk's 4 bytes of contents are a tag with no length after it, so the read fails once it
    // is inside the root.
    Load(s, Spell("PRSM u32:4 MESH"));
    EXPECT_LT(ReadRootBody(&s, w.world), 0);
    // Both the root and its member are checked: the same root object has to be in place, with its
    // contents untouched.
    EXPECT_EQ(w.Root(), root);
    EXPECT_EQ(w.Root()->CountMembers(), 1);
}

} // namespace
