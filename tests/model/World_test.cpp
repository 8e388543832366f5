#include "model/World.h"

#include <gtest/gtest.h>

#include <cmath>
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
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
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
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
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
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
    ModelObject* p
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 32}, {32, 32}, {32, 0}}), 3, 1, 0, 32);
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
        ModelObject* o = MakeExtrusion(w, OutlineList({{0, 0}, {0, size}, {size, size}, {size, 0}}),
            1 + i % 3, 1 + i % 5, 0, 4 + i % 7);
        o->SetTexture(&t, i % 2 == 0 ? 1 : 2);
        if (i % 9 == 0) {
            DynArray* tri = OutlineList({{0, 0}, {1, 2}, {2, 0}});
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
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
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
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 64}, {64, 64}, {64, 0}}), 3, 1, 0, 64);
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
            = MakeExtrusion(w, OutlineList({{0, 0}, {0, 16}, {16, 16}, {16, 0}}), 3, 1, 0, 8);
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

// A crowd of boxes in one place, each touching every other, costs nothing in contacts while the
// objects join their space: the contacts are made when they are asked for, every node then
// meeting every other, the twins at their common centre without a direction; an object that
// moves away loses its contacts on both sides, and the rest keep theirs.
TEST(WorldTest, AStackOfBoxesMeetsWhenContactsAreAskedFor)
{
    TestWorld w;
    constexpr int kBoxes = 40;
    std::vector<ModelObject*> boxes;
    for (int i = 0; i < kBoxes; i++) {
        ModelObject* o
            = MakeExtrusion(w, OutlineList({{0, 0}, {0, 16}, {16, 16}, {16, 0}}), 3, 1, 0, 8);
        w.Root()->AddChild(o);
        boxes.push_back(o);
    }
    for (ModelObject* o : boxes)
        EXPECT_EQ(o->GetRenderNode(0)->CountHeldContacts(), 0);
    for (int i = 0; i < kBoxes; i++) {
        RenderNode* n = boxes[size_t(i)]->GetRenderNode(0);
        ASSERT_EQ(n->CountContacts(), kBoxes - 1) << i;
        for (int k = 0; k < kBoxes; k++) {
            if (k == i)
                continue;
            const RenderNode::Contact* c = n->FindContact(boxes[size_t(k)]->GetRenderNode(0));
            ASSERT_NE(c, nullptr) << i << " " << k;
            EXPECT_EQ(std::vector<int16_t>(c->point, c->point + 3), (std::vector<int16_t>{8, 8, 4}));
            EXPECT_EQ(std::vector<int16_t>(c->normal, c->normal + 3), (std::vector<int16_t>{0, 0, 0}));
        }
    }
    // Asked again with nothing changed, the same contacts are held; none is made twice.
    EXPECT_EQ(boxes[0]->GetRenderNode(0)->CountContacts(), kBoxes - 1);
    boxes[7]->Translate(F(100), 0, 0);
    EXPECT_EQ(boxes[7]->GetRenderNode(0)->CountContacts(), 0);
    for (int i = 0; i < kBoxes; i++)
        if (i != 7) {
            RenderNode* n = boxes[size_t(i)]->GetRenderNode(0);
            EXPECT_EQ(n->FindContact(boxes[7]->GetRenderNode(0)), nullptr) << i;
            EXPECT_EQ(n->CountContacts(), kBoxes - 2) << i;
        }
}

// Of two touching boxes with spheres alike, the one that met the other offers its faces first:
// the later to join or move. Contacts made when asked for follow the turns the objects took,
// however they were reached: the same as in a world where the two joined the other way round.
TEST(WorldTest, TheObjectThatMovedLastMeetsItsNeighbour)
{
    struct Contacts {
        std::vector<int16_t> ab, ba;
    };
    const auto make = [](bool bFirst, bool moveA) {
        TestWorld w;
        ModelObject* a
            = MakeExtrusion(w, OutlineList({{0, 0}, {0, 16}, {16, 16}, {16, 0}}), 3, 1, 0, 8);
        ModelObject* b
            = MakeExtrusion(w, OutlineList({{0, 0}, {0, 8}, {16, 8}, {16, 0}}), 3, 1, 0, 16);
        b->SetTranslation(F(16), F(4), F(0));
        w.Root()->AddChild(bFirst ? b : a);
        w.Root()->AddChild(bFirst ? a : b);
        if (moveA)
            a->Translate(0, 0, 0);
        RenderNode* na = a->GetRenderNode(0);
        RenderNode* nb = b->GetRenderNode(0);
        EXPECT_EQ(na->GetRadius(), nb->GetRadius());
        const RenderNode::Contact* ab = na->FindContact(nb);
        const RenderNode::Contact* ba = nb->FindContact(na);
        Contacts out;
        if (ab != nullptr && ba != nullptr) {
            out.ab.assign(ab->point, ab->point + 3);
            out.ab.insert(out.ab.end(), ab->normal, ab->normal + 3);
            out.ba.assign(ba->point, ba->point + 3);
            out.ba.insert(out.ba.end(), ba->normal, ba->normal + 3);
        }
        return out;
    };
    const Contacts aMetB = make(true, false);
    const Contacts bMetA = make(false, false);
    ASSERT_EQ(aMetB.ab.size(), 6u);
    ASSERT_EQ(bMetA.ab.size(), 6u);
    // Each side's contact points at the other, with the plane x = 16 between them.
    EXPECT_EQ(aMetB.ab[0], 16);
    EXPECT_EQ(aMetB.ab[3], 256);
    EXPECT_EQ(aMetB.ba[3], -256);
    EXPECT_EQ(bMetA.ab[3], 256);
    // Whose face the point lies on depends on who met whom.
    EXPECT_NE(aMetB.ab, bMetA.ab);
    // a joined first, then moved: it met b last.
    const Contacts moved = make(false, true);
    EXPECT_EQ(moved.ab, aMetB.ab);
    EXPECT_EQ(moved.ba, aMetB.ba);
}

// The world normals come from the local ones through the placement: scale and shear tilt them
// as the placement's inverse transpose does, so each stands square on its face, and a placement
// that mirrors turns every face's corners round, so that they still run clockwise seen from
// outside, and the normals still point out of the object. Undoing the mirror turns them back.
TEST(WorldTest, WorldNormalsStandOnTheirFacesAndPointOut)
{
    struct Case {
        const char* what;
        double sx, sy, sz, hx, hy, hz;
    } cases[] = {
        {"as made", 1, 1, 1, 0, 0, 0},
        {"mirrored along x", -1, 1, 1, 0, 0, 0},
        {"stretched and mirrored along z", 1, 1, -2, 0, 0, 0},
        {"sheared", 1, 1, 1, 0.5, 0.25, -0.75},
        {"scaled and sheared", 2, 0.5, 1.5, -0.5, 0, 0.5},
        {"mirrored, scaled and sheared", 2, -0.5, 1.5, 0.5, -0.25, 0.25},
        {"back as made", 1, 1, 1, 0, 0, 0},
    };
    TestWorld w;
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{0, 0}, {0, 16}, {24, 16}, {24, 0}}), 3, 1, 0, 8);
    w.Root()->AddChild(o);
    const auto at = [&](uint16_t i) {
        FixedPoint3 p;
        o->worldVertices->GetItem(i, &p);
        return std::vector<double>{p.x / 65536.0, p.y / 65536.0, p.z / 65536.0};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        o->localTransform->SetScale3D({F(c.sx), F(c.sy), F(c.sz)});
        o->localTransform->SetShear3D({F(c.hx), F(c.hy), F(c.hz)});
        o->Update();
        const RenderNode* node = o->GetRenderNode(0);
        EXPECT_EQ(node->mirrored, c.sx * c.sy * c.sz < 0 ? 1 : 0);
        std::vector<double> middle = {0, 0, 0};
        for (int32_t i = 0; i < o->worldVertices->GetCount(); i++)
            for (int a = 0; a < 3; a++)
                middle[size_t(a)] += at(uint16_t(i))[size_t(a)] / o->worldVertices->GetCount();
        ASSERT_EQ(node->CountPolygons(), 6);
        for (int32_t k = 0; k < node->CountPolygons(); k++) {
            const SurfaceRender* p = node->GetPolygon(k);
            // The face's own normal from its corners, taken clockwise as seen from outside.
            std::vector<double> n = {0, 0, 0}, centre = {0, 0, 0};
            for (size_t i = 0; i < p->indices.size(); i++) {
                const std::vector<double> a = at(p->indices[i]);
                const std::vector<double> b = at(p->indices[(i + 1) % p->indices.size()]);
                n[0] -= (a[1] - b[1]) * (a[2] + b[2]);
                n[1] -= (a[2] - b[2]) * (a[0] + b[0]);
                n[2] -= (a[0] - b[0]) * (a[1] + b[1]);
                for (int x = 0; x < 3; x++)
                    centre[size_t(x)] += a[size_t(x)] / double(p->indices.size());
            }
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            ASSERT_GT(length, 0) << k;
            double outward = 0;
            for (int a = 0; a < 3; a++) {
                EXPECT_NEAR(p->worldNormal[a], n[size_t(a)] / length * 256, 2.0)
                    << "face " << k << " axis " << a;
                outward += (centre[size_t(a)] - middle[size_t(a)]) * p->worldNormal[a];
            }
            EXPECT_GT(outward, 0) << "face " << k;
        }
    }
}

} // namespace
