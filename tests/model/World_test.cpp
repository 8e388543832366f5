#include "model/World.h"

#include <gtest/gtest.h>

#include <vector>

#include "ModelTestSupport.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"

namespace {

TEST(WorldTest, AttachMakesTheRoot)
{
    TestWorld w;
    EXPECT_EQ(w.world->changeStamp, 1);
    ASSERT_NE(w.Root(), nullptr);
    EXPECT_EQ(w.Root()->kind, kKindRoot);
    EXPECT_EQ(w.Root()->world, w.world);
    ASSERT_EQ(w.Root()->CountRenderNodes(), 1);
    EXPECT_EQ(w.Root()->GetRenderNode(0)->CountPolygons(), 0);
    // A node's stamp starts at 0, which the world never has.
    EXPECT_EQ(w.Root()->GetRenderNode(0)->changeStamp, 0);
}

TEST(WorldTest, ChangeStampWrapsPastZero)
{
    TestWorld w;
    for (int i = 0; i < 65534; i++)
        w.world->BumpChangeStamp();
    EXPECT_EQ(w.world->changeStamp, 65535);
    w.world->BumpChangeStamp();
    EXPECT_EQ(w.world->changeStamp, 1);
    // Every stamp a world ever shows is non-zero.
    for (int i = 0; i < 70000; i++) {
        w.world->BumpChangeStamp();
        ASSERT_NE(w.world->changeStamp, 0);
    }
}

// A world whose objects are of a subclass, as the design document's world makes them.
struct CountingObject : ModelObject {
    static int made;
    CountingObject() { made++; }
};
int CountingObject::made = 0;

struct CountingWorld : World {
    ModelObject* NewObject() override { return new CountingObject(); }
};

struct NoMemoryWorld : World {
    ModelObject* NewObject() override { return nullptr; }
};

TEST(WorldTest, ObjectsComeFromTheWorld)
{
    CountingObject::made = 0;
    CountingWorld* w = new CountingWorld();
    ASSERT_EQ(w->Attach(nullptr), 0);
    EXPECT_EQ(CountingObject::made, 1);
    EXPECT_NE(dynamic_cast<CountingObject*>(w->root), nullptr);
    w->Release();

    NoMemoryWorld* none = new NoMemoryWorld();
    EXPECT_EQ(none->Attach(nullptr), -4);
    EXPECT_EQ(none->root, nullptr);
    none->Release();
}

struct WorldImageTexture : TextureEntry {
    bool HasImage() const override { return true; }
};

TEST(WorldTest, ObjectTextures)
{
    TestWorld w;
    ModelObject* o = MakeExtrusion(w, Outline({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
    TextureEntry t, u;
    o->AssignTexture(&t, 0);
    o->AssignTexture(&t, 1); // only the outside slot changes
    EXPECT_EQ(o->GetTexture(0), &t);
    EXPECT_EQ(o->GetTexture(2), &t);
    EXPECT_EQ(t.CountUsesBy(o), 2);
    o->AssignTexture(&u, 3);
    EXPECT_EQ(u.CountObjectUsers(), 0);
    o->AssignTexture(&u, 2);
    EXPECT_EQ(t.CountUsesBy(o), 1);
    EXPECT_EQ(u.CountUsesBy(o), 1);
    w.Root()->AssignTexture(&t, 1);
    EXPECT_EQ(w.Root()->GetTexture(0), nullptr); // the root answers none whatever it holds
    w.Root()->AssignTexture(nullptr, 1);
    o->Destroy();
    EXPECT_EQ(t.CountObjectUsers(), 0);
    EXPECT_EQ(u.CountObjectUsers(), 0);
}

std::vector<int> coordinateCalls;
DynArray* CountCoordinates(const DynArray* points, int dimensions, const IntRect*, TextureEntry*,
    double unitScale, const TexturePlane* placement)
{
    coordinateCalls.push_back(dimensions);
    EXPECT_DOUBLE_EQ(unitScale, 0.0254);
    EXPECT_EQ(placement == nullptr, dimensions == 2);
    // One coordinate pair per corner, numbered so the copy into the record can be checked.
    DynArray* out = DynArray::Create(0, 8, 4);
    for (int32_t i = 0; i < points->GetCount(); i++) {
        int32_t pair[2] = {i, int32_t(coordinateCalls.size())};
        out->Append(pair);
    }
    return out;
}

TEST(WorldTest, ReprojectionAsksTheWalkViewPerTexturedSide)
{
    TestWorld w;
    ModelObject* o = MakeExtrusion(w, Outline({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
    WorldImageTexture t;
    // Without the walk view's service no coordinates are made (the record's mapping lists come
    // with it); the surfaces are still made and bound.
    o->SetTexture(&t, 2);
    EXPECT_NE(o->FindSurface(0), nullptr);
    coordinateCalls.clear();
    ComputeSurfaceTextureCoordsHook = CountCoordinates;
    o->SetTexture(&t, 1);
    ComputeSurfaceTextureCoordsHook = nullptr;
    // Both sides of each of the 6 faces wear t: asked once per face, the same on both sides.
    EXPECT_EQ(coordinateCalls.size(), 6u);
    // The coordinates land in each record's mapping list of that side, one pair per corner.
    auto mappingOf = [](SurfaceRender* record, int side) {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        if (DynArray* m = record->FindTextureMapping(side))
            for (int32_t i = 0; i < m->GetCount(); i++) {
                const auto* p = static_cast<const int32_t*>(m->ItemPtr(i));
                pairs.emplace_back(p[0], p[1]);
            }
        return pairs;
    };
    for (int32_t k = 0; k < o->renderNode->CountPolygons(); k++) {
        SurfaceRender* record = o->renderNode->GetPolygon(k);
        for (int side : {0, 2}) {
            ASSERT_NE(record->FindTextureMapping(side), nullptr);
            EXPECT_EQ(mappingOf(record, side).size(), record->indices.size());
        }
        EXPECT_EQ(mappingOf(record, 0), mappingOf(record, 2));
    }
    // A texture placed by its mapping mode gets the record's corners in object space.
    coordinateCalls.clear();
    t.mappingMode = 1;
    ComputeSurfaceTextureCoordsHook = CountCoordinates;
    o->ReprojectObjectTextures();
    ComputeSurfaceTextureCoordsHook = nullptr;
    EXPECT_EQ(coordinateCalls, std::vector<int>(6, 3));
    // Sides that wear different textures are each asked for.
    WorldImageTexture inner;
    o->AssignTexture(&inner, 0);
    coordinateCalls.clear();
    ComputeSurfaceTextureCoordsHook = CountCoordinates;
    o->ReprojectObjectTextures();
    ComputeSurfaceTextureCoordsHook = nullptr;
    EXPECT_EQ(coordinateCalls.size(), 12u);
    for (int32_t k = 0; k < o->renderNode->CountPolygons(); k++) {
        SurfaceRender* record = o->renderNode->GetPolygon(k);
        EXPECT_NE(mappingOf(record, 0), mappingOf(record, 2));
        EXPECT_EQ(mappingOf(record, 0).size(), record->indices.size());
        EXPECT_EQ(mappingOf(record, 2).size(), record->indices.size());
    }
    o->AssignTexture(nullptr, 0);
    o->AssignTexture(nullptr, 1);
    o->Destroy();
}

TEST(WorldTest, ReloadingTexturesMapsEachUserOnce)
{
    TestWorld w;
    ModelObject* o = MakeExtrusion(w, Outline({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
    ModelObject* p = MakeExtrusion(w, Outline({{0, 0}, {0, 32}, {32, 32}, {32, 0}}), 3, 1, 0, 32);
    WorldImageTexture t, u;
    o->SetTexture(&t, 1);
    p->SetTexture(&t, 1);
    p->AssignTexture(&u, 2);
    // Each object is a user of t more than once, and p of u as well.
    ASSERT_GE(t.CountUsesBy(o), 2);
    ASSERT_GE(t.CountUsesBy(p), 1);
    ASSERT_GE(u.CountUsesBy(p), 1);
    // A face is asked for once for each texture it wears.
    auto asked = [](ModelObject* m) {
        size_t n = 0;
        for (int32_t k = 0; k < m->renderNode->CountPolygons(); k++) {
            const SurfaceRender* r = m->renderNode->GetPolygon(k);
            TextureEntry *in = r->GetSideTexture(0), *out = r->GetSideTexture(2);
            n += (in != nullptr ? 1 : 0) + (out != nullptr && out != in ? 1 : 0);
        }
        return n;
    };
    const size_t sides = asked(o) + asked(p);
    ASSERT_EQ(sides, 6u + 12u) << "o wears t on both sides, p t and u";
    ComputeSurfaceTextureCoordsHook = CountCoordinates;
    coordinateCalls.clear();
    t.ReloadUsers();
    EXPECT_EQ(coordinateCalls.size(), sides) << "each textured face once a texture";
    coordinateCalls.clear();
    TextureEntry::ReloadUsersOf({&t, &u}, false);
    EXPECT_EQ(coordinateCalls.size(), sides) << "p wears both, and is mapped once";
    ComputeSurfaceTextureCoordsHook = nullptr;
    o->AssignTexture(nullptr, 1);
    p->AssignTexture(nullptr, 1);
    o->Destroy();
    p->Destroy();
}

// Coordinates from the corners alone, so that any thread makes the same ones.
DynArray* CornerCoordinates(const DynArray* points, int dimensions, const IntRect*, TextureEntry*,
    double, const TexturePlane*)
{
    DynArray* out = DynArray::Create(0, 8, 4);
    for (int32_t i = 0; i < points->GetCount(); i++) {
        const auto* p = static_cast<const Fixed*>(points->ItemPtr(i));
        int32_t pair[2] = {p[0], dimensions == 3 ? p[1] ^ p[2] : p[1]};
        out->Append(pair);
    }
    return out;
}

// Every textured side's coordinates, object by object.
std::vector<std::vector<int32_t>> MappingsOf(const std::vector<ModelObject*>& objects)
{
    std::vector<std::vector<int32_t>> all;
    for (ModelObject* o : objects)
        for (int32_t k = 0; k < o->renderNode->CountPolygons(); k++)
            for (int side : {0, 2}) {
                std::vector<int32_t> values;
                if (DynArray* m = o->renderNode->GetPolygon(k)->FindTextureMapping(side))
                    for (int32_t i = 0; i < m->GetCount(); i++) {
                        const auto* p = static_cast<const int32_t*>(m->ItemPtr(i));
                        values.insert(values.end(), {p[0], p[1]});
                    }
                all.push_back(values);
            }
    return all;
}

// A texture worn by many objects is mapped onto them on several threads at once: each gets what
// mapping it alone would give, those with features on their faces too.
TEST(WorldTest, ManyUsersAreMappedAsOneByOne)
{
    TestWorld w;
    WorldImageTexture t;
    std::vector<ModelObject*> objects;
    for (int i = 0; i < 200; i++) {
        const double size = 8 + i % 13;
        ModelObject* o = MakeExtrusion(w, Outline({{0, 0}, {0, size}, {size, size}, {size, 0}}),
            1 + i % 3, 1 + i % 5, 0, 4 + i % 7);
        o->SetTexture(&t, i % 2 == 0 ? 1 : 2);
        if (i % 9 == 0) {
            DynArray* tri = Outline({{0, 0}, {1, 2}, {2, 0}});
            SurfaceFeature* f = o->GetSurface(0)->NewFeature();
            f->Init();
            f->MakePolygon(tri, F(1), 0);
            o->GetSurface(0)->AddFeature(f, 2);
            tri->Destroy();
        }
        objects.push_back(o);
    }
    ComputeSurfaceTextureCoordsHook = CornerCoordinates;
    t.ReloadUsers();
    const auto together = MappingsOf(objects);
    for (ModelObject* o : objects) {
        for (int32_t k = 0; k < o->renderNode->CountPolygons(); k++)
            o->renderNode->GetPolygon(k)->DropTextureMappings();
        o->ReprojectObjectTextures();
    }
    ComputeSurfaceTextureCoordsHook = nullptr;
    const auto alone = MappingsOf(objects);
    EXPECT_EQ(together, alone);
    size_t mapped = 0;
    for (const auto& m : alone)
        mapped += m.empty() ? 0 : 1;
    EXPECT_GT(mapped, objects.size() * 4) << "most sides are mapped";
    for (ModelObject* o : objects) {
        o->AssignTexture(nullptr, 1);
        o->Destroy();
    }
}

TextureEntry* known[2];
int32_t IndexOf(TextureEntry* e) { return e == known[0] ? 0 : 1; }
TextureEntry* EntryAt(int32_t i) { return i >= 0 && i < 2 ? known[i] : nullptr; }

// A 64-unit cube whose third face has the second of the two entries, which the hooks above know
// by index.
ModelObject* CubeWithKnownTexture(TestWorld& w, TextureEntry& first, TextureEntry& second)
{
    ModelObject* o = MakeExtrusion(w, Outline({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
    known[0] = &first;
    known[1] = &second;
    o->AssignTexture(&second, 2);
    return o;
}

TEST(WorldTest, TextureChunk)
{
    TestWorld w;
    TextureEntry a, b;
    ModelObject* o = CubeWithKnownTexture(w, a, b);
    ChunkStream s(1);
    EXPECT_EQ(o->TransferTextures(&s), -1); // no texture table to name it by
    ChunkStream t(1);
    TextureIndexForEntryHook = IndexOf;
    ASSERT_EQ(o->TransferTextures(&t), 0);
    TextureIndexForEntryHook = nullptr;
    int32_t size = 0;
    t.GetSize(&size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(t.GetBuffer()->ItemPtr(0)),
        static_cast<uint8_t*>(t.GetBuffer()->ItemPtr(0)) + size);
    const std::vector<uint8_t> expected
        = {'T', 'X', 'O', 'D', 0, 0, 0, 4, 0, 0, 0, 1, 'T', 'A', 'T', 'R', 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    t.SetMode(0);
    t.Seek(0);
    ModelObject* back
        = MakeExtrusion(w, Outline({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
    TextureEntryForIndexHook = EntryAt;
    EXPECT_EQ(back->TransferTextures(&t), 0);
    TextureEntryForIndexHook = nullptr;
    EXPECT_EQ(back->GetTexture(2), &b);
    EXPECT_EQ(back->GetTexture(0), nullptr);
    back->Destroy();
    o->Destroy();
}

TEST(WorldTest, TextureChunkThatCannotBeginLeavesTheEnclosingChunkOpen)
{
    TestWorld w;
    TextureEntry a, b;
    ModelObject* o = CubeWithKnownTexture(w, a, b);
    ChunkStream t(1);
    ASSERT_EQ(t.BeginChunk(MakeTag("PLTX")), 0);
    // Fill the buffer to its first step and lock it: the next chunk header cannot be written.
    std::vector<uint8_t> filler(4096 - 8, 0x55);
    ASSERT_EQ(t.TransferBytes(filler.data(), int32_t(filler.size())), 0);
    ASSERT_EQ(t.GetBuffer()->GetCapacity(), 4096);
    t.GetBuffer()->Lock();
    TextureIndexForEntryHook = IndexOf;
    EXPECT_NE(o->TransferTextures(&t), 0);
    TextureIndexForEntryHook = nullptr;
    t.GetBuffer()->Unlock();
    // The caller's chunk is still the open one, for the caller to close.
    EXPECT_EQ(t.GetChunkStart(), 8);
    EXPECT_EQ(t.GetChunkLength(), 0);
    int32_t size = 0;
    t.GetSize(&size);
    EXPECT_EQ(size, 4096);
    o->AssignTexture(nullptr, 1);
    o->Destroy();
}

} // namespace

namespace {

TEST(WorldTest, NeighboursInASpaceGetContactPlanes)
{
    TestWorld w;
    auto box = [&](double x, double z) {
        ModelObject* o
            = MakeExtrusion(w, Outline({{0, 0}, {0, 16}, {16, 16}, {16, 0}}), 3, 1, 0, 8);
        o->SetTranslation(F(x), 0, F(z));
        return o;
    };
    ModelObject* a = box(0, 0);
    ModelObject* b = box(16, 0); // touching along a's face x = 16
    ModelObject* far = box(100, 0);
    w.Root()->AddChild(a);
    w.Root()->AddChild(b);
    w.Root()->AddChild(far);
    RenderNode* na = a->GetRenderNode(0);
    RenderNode* nb = b->GetRenderNode(0);
    EXPECT_EQ(na->GetCentre()[0], 8);
    EXPECT_EQ(na->GetRadius(), 12); // sqrt(8² + 8² + 4²) = 12
    const RenderNode::Contact* c = na->FindContact(nb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->point[0], 16);
    EXPECT_EQ(c->normal[0], 256);
    EXPECT_EQ(c->normal[1], 0);
    const RenderNode::Contact* back = nb->FindContact(na);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->normal[0], -256);
    EXPECT_EQ(na->FindContact(far->GetRenderNode(0)), nullptr);
    // Two solids in the same place share no face: the contact sits at the centres and has no
    // direction.
    ModelObject* twin = box(0, 0);
    w.Root()->AddChild(twin);
    c = na->FindContact(twin->GetRenderNode(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->normal[0], 0);
    EXPECT_EQ(c->normal[2], 0);
    EXPECT_EQ(c->point[0], 8);
    // Moving away drops the contact on both sides; leaving drops them all.
    b->Translate(F(50), 0, 0);
    EXPECT_EQ(na->FindContact(b->GetRenderNode(0)), nullptr);
    EXPECT_EQ(b->GetRenderNode(0)->FindContact(na), nullptr);
    w.Root()->RemoveChild(twin);
    EXPECT_EQ(na->FindContact(twin->GetRenderNode(0)), nullptr);
    EXPECT_EQ(twin->GetRenderNode(0)->CountContacts(), 0);
    twin->Destroy();
}

} // namespace
