/*
 * Checks model objects through their public calls and fields: building a tree, moving and scaling
 * it, painting, surfaces and their links, the render nodes' lists, lights, and attributes through
 * a stream. The tests build small boxes and groups in a TestWorld and join them under its root or
 * a group. Placement is the thread through much of it: joining or leaving a parent rewrites an
 * object's local transform so that it stays put in the world. Objects left outside the tree at the
 * end of a test are destroyed by hand.
 */
#include "model/ModelObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModelTestSupport.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "platform/ChunkStream.h"
#include "platform/LightList.h"
#include "platform/Transform.h"

namespace {

// Makes a box 16 by 16 and 16 high, centred on its own origin in x and y, with six faces. It has
// no parent yet, so the caller must add it to the tree or destroy it.
ModelObject* Box(const TestWorld& w, double x, double y, double z)
{
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}), 3, 1, 0, 16);
    o->SetTranslation(F(x), F(y), F(z));
    return o;
}

// MakeGroup is needed because a new object is empty, and an empty object neither takes members nor
// can be added as one.
ModelObject* Group(const TestWorld& w)
{
    ModelObject* g = w.NewObject();
    g->MakeGroup();
    return g;
}

FixedPoint3 WorldVertex(const ModelObject* o, int i) { return VertexAt(o->worldVertices, i); }

// Turns 16.16 fixed point into units by dividing by 65536. The tolerance of 0.01 leaves room for
// rounding in composed transforms.
void ExpectNear(FixedPoint3 p, double x, double y, double z)
{
    EXPECT_NEAR(p.x / 65536.0, x, 0.01);
    EXPECT_NEAR(p.y / 65536.0, y, 0.01);
    EXPECT_NEAR(p.z / 65536.0, z, 0.01);
}

TEST(ModelObjectTest, InitDefaults)
{
    TestWorld w;
    ModelObject* o = w.NewObject();
    EXPECT_EQ(o->kind, kKindEmpty);
    EXPECT_NE(o->outline, nullptr);
    EXPECT_EQ(o->outline->GetCount(), 0);
    EXPECT_NE(o->attributes, nullptr);
    EXPECT_FALSE(o->HasAttributes());
    EXPECT_FALSE(o->IsScaled());
    EXPECT_EQ(o->GetColor(2), ModelColor());
    // Nothing is added to an empty object, and an empty child is not added.
    ModelObject* child = Box(w, 0, 0, 0);
    o->AddChild(child);
    EXPECT_EQ(o->CountMembers(), 0);
    EXPECT_EQ(child->parent, nullptr);
    w.Root()->AddChild(o);
    EXPECT_EQ(w.Root()->CountMembers(), 0);
    o->Destroy();
    child->Destroy();
}

TEST(ModelObjectTest, NestedGroupsKeepPlacesAndCompose)
{
    TestWorld w;
    ModelObject* g = Group(w);
    g->SetTranslation(F(10), 0, 0);
    w.Root()->AddChild(g);
    ModelObject* inner = Group(w);
    g->AddChild(inner);
    ModelObject* box = Box(w, 5, 0, 0);
    // The world position before joining is the reference for the rest of the test: joining must
    // not change it.
    FixedPoint3 before = WorldVertex(box, 0);
    inner->AddChild(box);
    EXPECT_EQ(box->parent, inner);
    EXPECT_EQ(box->GetOwner(), w.Root());
    EXPECT_EQ(box->GetTopGroup(), g);
    // Added where it stood: placed relative to the inner group, which itself still stands at
    // the model origin (its own placement is relative to the outer group at 10).
    ExpectNear(inner->localTransform->GetTranslation(), -10, 0, 0);
    ExpectNear(box->localTransform->GetTranslation(), 5, 0, 0);
    box->Update();
    EXPECT_EQ(WorldVertex(box, 0), before);

    g->Translate(0, F(20), 0);
    ExpectNear(
        WorldVertex(box, 0), before.x / 65536.0, before.y / 65536.0 + 20, before.z / 65536.0);
    // A quarter turn of the outer group about its own origin swings the box round it.
    g->RotateAbout(0, 0, F(M_PI / 2), F(10), F(20), 0);
    FixedPoint3 p = WorldVertex(box, 0);
    // The offset from the pivot is taken from the place before the shift by 20, which moved box
    // and pivot alike. A quarter turn sends an offset (x, y) to (-y, x): a corner at (-3, -8) has
    // the offset (-13, -8) and ends at (18, 7).
    double lx = before.x / 65536.0 - 10, ly = before.y / 65536.0;
    ExpectNear(p, 10 - ly, 20 + lx, before.z / 65536.0);
    // The group's bounds enclose the box.
    EXPECT_LE(g->worldBounds[0], box->worldBounds[0]);
    EXPECT_GE(g->worldBounds[4], box->worldBounds[4]);
    EXPECT_EQ(inner->worldBounds[0], box->worldBounds[0]);

    // Taken out, it keeps its place: its local placement becomes the composed one.
    inner->RemoveChild(box);
    EXPECT_EQ(box->parent, nullptr);
    box->Update();
    ExpectNear(WorldVertex(box, 0), p.x / 65536.0, p.y / 65536.0, p.z / 65536.0);
    // The box was never turned itself; the rotation comes from the outer group and has been folded
    // into its local transform.
    EXPECT_TRUE(box->IsRotated());
    // Empty bounds are inside out, the low at the highest 16-bit value and the high at the lowest,
    // so that the first member to be merged in sets both.
    EXPECT_EQ(inner->worldBounds[0], 32767); // no members left
    EXPECT_EQ(inner->worldBounds[3], -32768);
    box->Destroy();
}

TEST(ModelObjectTest, CountsAndScaling)
{
    TestWorld w;
    ModelObject* a = Box(w, 0, 0, 0);
    ModelObject* b = Box(w, 40, 0, 0);
    ModelObject* g = Group(w);
    g->SetTranslation(F(0), F(10), 0);
    ModelObject* c = Box(w, 0, 30, 0);
    w.Root()->AddChild(a);
    w.Root()->AddChild(b);
    w.Root()->AddChild(g);
    g->AddChild(c);
    EXPECT_EQ(w.Root()->CountObjects(0), 3);
    // With 1 the groups count as well: three boxes, g and the root make 5.
    EXPECT_EQ(w.Root()->CountObjects(1), 5);

    FixedPoint3 cLocal = c->localTransform->GetTranslation();
    // Scaling a group reaches its own placement, its members' placements and their shapes. For c,
    // the local offset of 20 becomes 40, the height 16 becomes 32 and the corner at 8 moves to 16.
    g->ScaleBy(F(2));
    ExpectNear(g->localTransform->GetTranslation(), 0, 20, 0);
    ExpectNear(
        c->localTransform->GetTranslation(), cLocal.x * 2 / 65536.0, cLocal.y * 2 / 65536.0, 0);
    EXPECT_EQ(c->topHeight, F(32));
    FixedPoint2 corner;
    c->outline->GetItem(0, &corner);
    EXPECT_EQ(std::abs(corner.x), F(16));

    // The root stays where it is.
    w.Root()->Translate(F(5), 0, 0);
    EXPECT_EQ(w.Root()->localTransform->GetTranslation(), (FixedPoint3{0, 0, 0}));
}

TEST(ModelObjectTest, ColoursOpacityShadingVisibility)
{
    TestWorld w;
    ModelObject* o = Box(w, 0, 0, 0);
    const ModelColor red = {0xFFFF, 0, 0}, blue = {0, 0, 0xFFFF};
    // At full opacity, side 0 paints the inside, 2 the outside, 1 both, and 3 neither, so the blue
    // stays. Below full opacity both sides take the colour even when side 0 is asked for.
    struct Case {
        uint16_t opacity;
        int side;
        ModelColor inside, outside;
    } cases[] = {
        {0x8000, 0, red, red},
        {0xFFFF, 0, red, blue},
        {0xFFFF, 2, blue, red},
        {0xFFFF, 1, red, red},
        {0xFFFF, 3, blue, blue},
    };
    for (const Case& c : cases) {
        // Repaints both sides blue first, so red left by the previous case cannot make this one
        // pass.
        o->SetColor(blue, 0xFFFF, 1);
        o->SetColor(red, c.opacity, c.side);
        EXPECT_EQ(o->GetColor(0), c.inside);
        EXPECT_EQ(o->GetColor(2), c.outside);
        EXPECT_EQ(o->GetOpacity(), c.opacity);
    }
    EXPECT_EQ(w.Root()->GetColor(2), ModelColor());
    EXPECT_EQ(w.Root()->GetOpacity(), 0);
    // Side 1 sets both sides to 7, then side 0 overrides just the inside, leaving 7 on the
    // outside.
    o->SetShading(7, 1);
    o->SetShading(3, 0);
    EXPECT_EQ(o->GetShading(0), 3);
    EXPECT_EQ(o->GetShading(2), 7);

    ModelObject* g = Group(w);
    g->AddChild(o);
    // Hiding is passed down: the flag is checked on the member, not on the group.
    g->SetHidden(1);
    EXPECT_EQ(o->hidden, 1);
    g->Destroy();
}

TEST(ModelObjectTest, SurfacesAreMadeOnDemandAndLinked)
{
    TestWorld w;
    ModelObject* a = Box(w, 0, 0, 0);
    ModelObject* b = Box(w, 16, 0, 0);
    w.Root()->AddChild(a);
    w.Root()->AddChild(b);
    EXPECT_EQ(a->surfaces, nullptr);
    Surface* s = a->GetSurface(3);
    ASSERT_NE(s, nullptr);
    // The first request makes six slots, but fills the one asked for. FindSurface looks without
    // making anything, so face 2 is still null, and face 6 lies past the last index, 5.
    EXPECT_EQ(a->surfaces->GetCount(), 6);
    EXPECT_EQ(a->GetSurface(3), s);
    EXPECT_EQ(a->FindSurface(2), nullptr);
    EXPECT_EQ(a->GetSurface(6), nullptr);
    ASSERT_NE(s->GetRenderRecord(), nullptr);
    EXPECT_EQ(s->GetRenderRecord()->face, 3);
    EXPECT_EQ(s->GetRenderRecord()->surface, s);

    a->ConnectSurfaces(3, b, 1);
    Surface* t = b->FindSurface(1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(s->IsLinked(b, t, 0)); // siblings
    EXPECT_TRUE(t->IsLinked(a, s, -1));
    EXPECT_TRUE(a->HasSurfaceLinks(b, 0));
    // Leaving its parent drops the links to its siblings on both sides.
    w.Root()->RemoveChild(a);
    // Checked from the side of b, which stays in the tree: removing a has to clear links held by
    // another object's surface too.
    EXPECT_FALSE(t->IsLinked(a, nullptr, -1));
    EXPECT_EQ(s->CountLinks(), 0);
    a->Destroy();
}

TEST(ModelObjectTest, MembershipEntersTheOwnersNodes)
{
    TestWorld w;
    ModelObject* g = Group(w);
    ModelObject* a = Box(w, 0, 0, 0);
    ModelObject* b = Box(w, 40, 0, 0);
    g->AddChild(a);
    g->AddChild(b);
    w.Root()->AddChild(g);
    RenderNode* rootNode = w.Root()->GetRenderNode(0);
    // A group is not listed itself; its boxes are entered in its place, even though they joined g
    // before g joined the root.
    EXPECT_FALSE(rootNode->ContainsObject(g));
    EXPECT_TRUE(rootNode->ContainsObject(a));
    EXPECT_TRUE(rootNode->ContainsObject(b));
    a->Rebuild(); // new nodes, still listed
    EXPECT_TRUE(rootNode->ContainsObject(a));
    w.Root()->RemoveChild(g);
    EXPECT_EQ(rootNode->CountContainedObjects(), 0);
    g->Destroy();

    // Detaching and intersecting touch the contact planes, not the lists of contained objects.
    ModelObject* e = Box(w, 0, 0, 0);
    w.Root()->AddChild(e);
    // Remembered so that the two calls below can be compared against it, without fixing the
    // number.
    int32_t contained = rootNode->CountContainedObjects();
    w.Root()->DetachRenderNodes(e);
    w.Root()->IntersectMembers(e);
    EXPECT_EQ(rootNode->CountContainedObjects(), contained);

    // A batch leaving together keeps the links among its objects.
    ModelObject* c = Box(w, 0, 0, 0);
    ModelObject* d = Box(w, 16, 0, 0);
    w.Root()->AddChild(c);
    w.Root()->AddChild(d);
    c->ConnectSurfaces(3, d, 1);
    DynArray* batch = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4);
    batch->Append(&c);
    batch->Append(&d);
    // Unlike RemoveChild, which drops links to every sibling, this knows which objects leave
    // together and can spare the links between them.
    w.Root()->RemoveMembers(batch);
    EXPECT_TRUE(c->HasSurfaceLinks(d, -1));
    w.Root()->AddMembers(batch);
    // The box e never left, so c and d bring the count back to 3.
    EXPECT_EQ(w.Root()->CountMembers(), 3);
    batch->Destroy();
}

TEST(ModelObjectTest, Lights)
{
    TestWorld w;
    ModelObject* g = Group(w);
    ModelObject* o = Box(w, 0, 0, 0);
    g->AddChild(o);
    LightList* list = LightList::Create();
    g->SetLights(list);
    // The search climbs to the parents before making anything: o gets the group's list and its own
    // pointer stays null.
    EXPECT_EQ(o->GetOrCreateLights(), list);
    EXPECT_EQ(o->lights, nullptr);
    g->SetLights(nullptr); // deletes the old list
    // With no list left above, a new one is made on o itself. The group still finds none, because
    // its search does not go down to members.
    LightList* own = o->GetOrCreateLights();
    EXPECT_NE(own, nullptr);
    EXPECT_EQ(o->lights, own);
    EXPECT_EQ(g->FindLights(), nullptr);
    g->Destroy();
}

TEST(ModelObjectTest, NameDataAnchor)
{
    TestWorld w;
    ModelObject* o = Box(w, 0, 0, 0);
    EXPECT_EQ(o->GetName(), nullptr);
    o->SetName("door", 4);
    o->SetData("\1\2\3", 3);
    ASSERT_NE(o->GetName(), nullptr);
    EXPECT_EQ(o->GetName()->GetCount(), 4);
    EXPECT_EQ(std::memcmp(o->GetName()->ItemPtr(0), "door", 4), 0);
    EXPECT_EQ(o->GetData()->GetCount(), 3);

    EXPECT_FALSE(o->HasAnchor());
    o->SetAnchorUrl("http://a.b/");
    EXPECT_TRUE(o->HasAnchor());
    o->SetAnchorUrl("http://c/");
    int32_t count = 0;
    o->GetAttributes()->Count(&count);
    // Setting the anchor a second time replaces the attribute instead of adding another.
    EXPECT_EQ(count, 1);
    Attribute* url = nullptr;
    o->GetAttributes()->FindByType(kAttributeUrl, &url);
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    url->GetData(&bytes, &length);
    EXPECT_EQ(length, 10u); // with its terminator
    DynArray* anchor = o->GetAnchor();
    ASSERT_NE(anchor, nullptr);
    // The stored data counts ten bytes with the terminator, but the anchor array holds the nine
    // characters alone, so its count can serve directly as the string length.
    EXPECT_EQ(std::string(static_cast<char*>(anchor->ItemPtr(0)), size_t(anchor->GetCount())),
        "http://c/");
    o->SetAnchorUrl("");
    EXPECT_FALSE(o->HasAnchor());
    EXPECT_EQ(o->GetAnchor(), nullptr);
    o->Destroy();
}

// An object's attributes, the entity record among them, survive the chunk stream.
TEST(ModelObjectTest, AttributesThroughTheChunkStream)
{
    TestWorld w;
    ModelObject* o = Box(w, 0, 0, 0);
    EntityRecord record;
    record.SetDefaults();
    record.class_id = 42;
    std::strcpy(record.targetname, "gate");
    ASSERT_EQ(record.StoreIn(o->GetAttributes()), 1);
    // The length is given as 7, five letters and two zero bytes, so the data has to be carried by
    // length and not cut at the first zero.
    o->GetAttributes()->Add(kAttributeText, "note", 4, "hello\0\0", 7);
    ChunkStream s(1);
    s.BeginChunk(MakeTag("TDAT"));
    ASSERT_GE(o->GetAttributes()->Transfer(&s), 0);
    s.EndChunk();
    // Mode 0 turns the same stream from writing to reading, and the seek returns to the start; the
    // chunk has to be entered with NextChunk before Transfer can read its contents.
    s.SetMode(0);
    s.Seek(0);
    ModelObject* back = Box(w, 0, 0, 0);
    ASSERT_EQ(s.NextChunk(), MakeTag("TDAT"));
    ASSERT_EQ(back->GetAttributes()->Transfer(&s), 0);
    s.EndChunk();
    EntityRecord read;
    ASSERT_EQ(read.LoadFrom(back->GetAttributes()), 1);
    // Compares the records in their byte form, so padding inside the struct cannot cause a false
    // difference.
    uint8_t x[EntityRecord::kSize], y[EntityRecord::kSize];
    record.ToBytes(x);
    read.ToBytes(y);
    EXPECT_EQ(std::memcmp(x, y, sizeof x), 0);
    char label[8];
    EXPECT_EQ(back->GetAttributes()->GetTextLabel(label, sizeof label), 1);
    EXPECT_STREQ(label, "note");
    o->Destroy();
    back->Destroy();
}

} // namespace
