#include "model/DesignObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "ModelTestSupport.h"
#include "model/AttributeList.h"
#include "model/DesignSurface.h"
#include "model/EditingServices.h"
#include "model/EntityRecord.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/Slice.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/ChunkStream.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/Transform.h"

namespace {

// A design document's world with three layers, the middle one current.
struct DesignTestWorld : DesignLayersWorld {
    DesignTestWorld() : DesignLayersWorld({"Walls", "Props", "Hidden"}, 1, 2) {}
};

using Bytes = std::vector<uint8_t>;

Bytes DesignContents(ChunkStream& s)
{
    int32_t size = 0;
    s.GetSize(&size);
    Bytes out(static_cast<size_t>(size));
    if (size > 0) {
        std::memcpy(out.data(), s.GetBuffer()->Lock(), out.size());
        s.GetBuffer()->Unlock();
    }
    return out;
}

void Rewind(ChunkStream& s)
{
    s.SetMode(0);
    s.Seek(0);
}

// The object's last face whose plane's normal has this z (256 straight up, -256 straight down);
// -1 when none has.
int32_t FaceWithNormalZ(DesignObject* o, int32_t z)
{
    int32_t found = -1;
    for (int32_t f = 0; f < o->CountSurfaces(); f++)
        if (o->GetSurfacePolygon(f)->normal[2] == z)
            found = f;
    return found;
}

TEST(DesignObjectTest, LockFlagsAndLayerChunks)
{
    DesignTestWorld w;
    DesignObject* o = w.Box(0, 0, 0, 16, 8);
    o->SetLayer(&w.layers[1], 0);
    o->SetFlags(kDesignLocked | kDesignRigid | kDesignHidden);
    ChunkStream s(1);
    ASSERT_EQ(WriteObjectChunk(&s, o), 0);
    Bytes b = DesignContents(s);
    // The object's own chunks come first in its body.
    const uint8_t head[]
        = {'P', 'R', 'S', 'M', 0, 0, 0, 184, 'L', 'O', 'C', 'K', 0, 0, 0, 2, 0, 1, 'R', 'I', 'G',
            'D', 0, 0, 0, 2, 0, 4, 'L', 'N', 'U', 'M', 0, 0, 0, 2, 0, 1, 'C', 'O', 'L', 'R'};
    ASSERT_GE(b.size(), sizeof head);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + sizeof head), Bytes(head, head + sizeof head));

    Rewind(s);
    ModelObject* read = nullptr;
    ASSERT_EQ(ReadObjectChunk(&s, w.world, &read), 0);
    auto* back = dynamic_cast<DesignObject*>(read);
    ASSERT_NE(back, nullptr);
    // Locked and rigid come back; the hidden bit is the layer's business and is not stored.
    EXPECT_EQ(back->flags, kDesignLocked | kDesignRigid);
    EXPECT_EQ(back->GetLayer(), &w.layers[1]);
    back->Destroy();

    // A number that names no layer puts the object in the current layer; a layer that is not
    // rendered hides its objects from the 3-D views.
    struct Case {
        uint16_t number;
        const Layer* expected;
        int16_t hidden;
    } cases[] = {{0, &w.layers[0], 0}, {2, &w.layers[2], 1}, {3, &w.layers[1], 0},
        {0xFFFF, &w.layers[1], 0}};
    for (const Case& c : cases) {
        Bytes copy = b;
        copy[36] = uint8_t(c.number >> 8);
        copy[37] = uint8_t(c.number);
        ChunkStream in(1);
        in.TransferBytes(copy.data(), int32_t(copy.size()));
        Rewind(in);
        ASSERT_EQ(ReadObjectChunk(&in, w.world, &read), 0);
        back = static_cast<DesignObject*>(read);
        EXPECT_EQ(back->GetLayer(), c.expected) << c.number;
        EXPECT_EQ(back->hidden, c.hidden) << c.number;
        back->Destroy();
    }
    o->Destroy();
}

TEST(DesignObjectTest, RootAndSliceChunks)
{
    DesignTestWorld w;
    LightList* lights = LightList::Create();
    lights->PtrList::Append(new Light());
    w.Root()->SetLights(lights);
    ChunkStream s(1);
    ASSERT_EQ(w.Root()->TransferRoot(&s), 0);
    Bytes b = DesignContents(s);
    std::string text(b.begin(), b.end());
    EXPECT_EQ(text.find("LOCK"), std::string::npos);
    EXPECT_EQ(text.find("LNUM"), std::string::npos);
    EXPECT_EQ(text.find("ESLC"), std::string::npos);
    EXPECT_NE(text.find("ELGT"), std::string::npos);

    // Slice extensions: five records read into an object with three slices fill the three.
    DesignObject* o = w.Box(0, 0, 0, 16, 8);
    for (int i = 0; i < 3; i++) {
        SlicePlane* p = o->NewSlice();
        p->Init(0, 0, -kFixedOne, F(6 - i));
        o->ApplySlice(p);
    }
    ChunkStream e(1);
    int16_t count = 5;
    e.TransferValue(&count, kValueInt16);
    for (int i = 0; i < 5; i++) {
        Slice extra;
        extra.SetPoint(F(i), F(i + 1), F(i + 2));
        extra.TransferExtension(&e);
    }
    Rewind(e);
    EXPECT_EQ(o->TransferSlices(&e), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(static_cast<Slice*>(o->GetSlice(i))->GetPoint().x, F(i));
    // And they survive a document round trip.
    ChunkStream out(1);
    ASSERT_EQ(WriteObjectChunk(&out, o), 0);
    Rewind(out);
    ModelObject* back = nullptr;
    ASSERT_EQ(ReadObjectChunk(&out, w.world, &back), 0);
    ASSERT_EQ(back->CountSlices(), 3);
    EXPECT_EQ(static_cast<Slice*>(back->GetSlice(2))->GetPoint().z, F(4));
    back->Destroy();
    o->Destroy();
}

TEST(DesignObjectTest, LockStateAndLayers)
{
    DesignTestWorld w;
    DesignObject* o = w.Box(0, 0, 0, 16, 8);
    o->SetFlags(kDesignLocked | kDesignRigid);
    EXPECT_EQ(o->GetLockState(), 0); // rigid wins
    o->SetFlags(kDesignLocked);
    w.layers[0].SetFlag(kLayerHidden, 1);
    EXPECT_EQ(o->GetLockState(), 3);
    w.layers[0].SetFlag(kLayerHidden, 0);
    EXPECT_EQ(w.Root()->GetLockState(), 3);
    o->ClearFlags(kDesignLocked, 0);
    EXPECT_EQ(o->GetLockState(), 0);

    // A group's members follow its layer; deleting a layer's objects takes the group whole and
    // hands the objects inside a deleted room to the room's space.
    DesignObject* g = w.Group();
    DesignObject* a = w.Box(100, 0, 0, 8, 8);
    DesignObject* b = w.Box(120, 0, 0, 8, 8);
    g->AddChild(a);
    g->AddChild(b);
    w.Root()->AddChild(g);
    g->SetLayer(&w.layers[2], 0);
    EXPECT_EQ(b->GetLayer(), &w.layers[2]);
    DesignObject* room = w.Box(0, 0, 0, 64, 32);
    room->SetLayer(&w.layers[2], 0);
    w.Root()->AddChild(room);
    DesignObject* chair = w.Box(8, 8, 0, 4, 4);
    room->AddChild(chair);
    std::vector<DesignObject*> removed;
    // Views that hear of removed objects and do nothing with them.
    EditingServices quiet;
    ScopedService<EditingServices> installed(InstallEditingServices, &quiet);
    w.Root()->ApplyLayerVisibility(&w.layers[2]);
    EXPECT_EQ(a->hidden, 1);
    w.Root()->DeleteLayerObjects(&w.layers[2]);
    ASSERT_EQ(w.Root()->CountMembers(), 1);
    EXPECT_EQ(w.Root()->GetMember(0), chair);
    o->Destroy();
}

// ---- Rooms ----

// A group is placed as a whole: its members never leave it for a room, and it changes room
// only when none of its members is still in its present one.
TEST(DesignObjectTest, GroupsStayWholeInTheirRooms)
{
    DesignTestWorld w;
    DesignObject* hall = w.Box(0, 0, 0, 100, 40);
    DesignObject* room = w.Box(10, 10, 0, 40, 20);
    DesignObject* outer = w.Group();
    DesignObject* inner = w.Group();
    DesignObject* crate = w.Box(20, 20, 0, 4, 4);
    DesignObject* lamp = w.Box(30, 20, 0, 4, 4);
    w.Root()->AddChild(hall);
    hall->AddChild(room);
    room->AddChild(outer);
    outer->AddChild(crate);
    outer->AddChild(inner);
    inner->AddChild(lamp);

    crate->AssignToRoom();
    lamp->AssignToRoom();
    inner->AssignToRoom();
    EXPECT_EQ(crate->parent, outer);
    EXPECT_EQ(lamp->parent, inner);
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(outer->parent, room);

    // The crate leaves the room; the lamp is still in it, so the group stays.
    crate->MoveBy(F(45), 0, 0);
    crate->AssignToRoom();
    EXPECT_EQ(crate->parent, outer);
    EXPECT_EQ(outer->parent, room);
    // Once the lamp follows, the whole group moves to the hall.
    lamp->MoveBy(F(45), 0, 0);
    lamp->AssignToRoom();
    EXPECT_EQ(lamp->parent, inner);
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(crate->parent, outer);
    EXPECT_EQ(outer->parent, hall);
}

TEST(DesignObjectTest, RoomsHoldWhatTheyEnclose)
{
    DesignTestWorld w;
    DesignObject* hall = w.Box(0, 0, 0, 100, 40);
    DesignObject* room = w.Box(10, 10, 0, 40, 20);
    DesignObject* crate = w.Box(20, 20, 0, 4, 4);
    w.Root()->AddChild(hall);
    hall->AddChild(room);
    w.Root()->AddChild(crate);
    EXPECT_EQ(room->Encloses(crate), kEnclosesInside);
    EXPECT_EQ(hall->Encloses(room), kEnclosesInside);
    EXPECT_EQ(crate->Encloses(room), kEnclosesOutside);
    // Every vertex on the boundary still counts as inside.
    DesignObject* same = w.Box(10, 10, 0, 40, 20);
    w.Root()->AddChild(same);
    EXPECT_EQ(room->Encloses(same), kEnclosesInside);
    // A flat outline encloses nothing.
    DesignObject* flat = w.Box(0, 0, 0, 100, 0);
    w.Root()->AddChild(flat);
    EXPECT_EQ(flat->Encloses(crate), kEnclosesOutside);

    // The crate goes to the deepest room that holds it.
    crate->AssignToRoom();
    EXPECT_EQ(crate->parent, room);
    // Moved out of the room, it climbs to the hall.
    crate->MoveBy(F(45), 0, 0);
    crate->AssignToRoom();
    EXPECT_EQ(crate->parent, hall);
    // A room moved over it gathers it in.
    DesignObject* closet = w.Box(60, 15, 0, 20, 10);
    hall->AddChild(closet);
    closet->GatherContained();
    EXPECT_EQ(crate->parent, closet);
    // Half in, half out.
    crate->MoveBy(F(13), 0, 0);
    EXPECT_EQ(closet->Encloses(crate), kEnclosesPartly);
    // Groups: the extent is the members'.
    DesignObject* g = w.Group();
    DesignObject* a = w.Box(-10, 0, 0, 8, 8);
    DesignObject* b = w.Box(22, 0, 0, 8, 8);
    DynArray* list = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4);
    w.Root()->AddChild(a);
    w.Root()->AddChild(b);
    list->Append(&a);
    list->Append(&b);
    g->GroupObjects(list);
    list->Destroy();
    EXPECT_EQ(g->parent, w.Root());
    EXPECT_EQ(g->localTransform->GetTranslation().x, F(10));
    FixedPoint3 lo, hi;
    g->GetExtent(&lo, &hi);
    EXPECT_EQ(lo.x, F(-10));
    EXPECT_EQ(hi.x, F(30));
    EXPECT_EQ(hall->CompareExtentOnAxis(room, 1), 3);
    EXPECT_EQ(room->CompareExtentOnAxis(hall, 1), 2);
    EXPECT_EQ(a->CompareExtentOnAxis(b, 1), 1);
}

TEST(DesignObjectTest, CoplanarFacesTouchAndAreRechecked)
{
    struct Case {
        const char* what;
        double gap;
        bool entity;
        bool touch;
    } cases[] = {
        {"flush", 0, false, true},
        {"1.5 apart", 1.5, false, true},
        {"2.5 apart", 2.5, false, false},
        {"entity", 0, true, false},
    };
    for (const Case& c : cases) {
        DesignTestWorld w;
        // a's top (z = 8, normal up) faces b's bottom (normal down).
        DesignObject* a = w.Box(0, 0, 0, 16, 8);
        DesignObject* b = w.Box(4, 4, 8 + c.gap, 8, 8);
        w.Root()->AddChild(a);
        w.Root()->AddChild(b);
        if (c.entity) {
            EntityRecord record;
            record.class_id = 7;
            uint8_t bytes[EntityRecord::kSize];
            record.ToBytes(bytes);
            b->GetAttributes()->Add(kAttributeHexen, "e", 1, bytes, uint32_t(sizeof bytes));
        }
        int32_t top = a->EndCapSurfaceIndex(1) == 0 ? a->CountBaseSurfaces() - 1 : 0;
        // Find the faces by their normals.
        const int32_t up = FaceWithNormalZ(a, 256), down = FaceWithNormalZ(b, -256);
        (void)top;
        ASSERT_GE(up, 0);
        ASSERT_GE(down, 0);
        EXPECT_EQ(a->SurfacesTouch(b, down, up), c.touch ? 1 : 0) << c.what;
        EXPECT_EQ(a->SurfacesTouch(b, 1, up), 0) << c.what; // a side face
        if (!c.touch)
            continue;
        a->ConnectSurfaces(up, b, down);
        a->RecheckSurfaceLinks();
        EXPECT_TRUE(a->HasSurfaceLinks(b, 0)) << c.what;
        // Saved links come back on request.
        DynArray* lists[3];
        for (DynArray*& l : lists)
            l = DynArray::Create(0, int32_t(sizeof(SurfaceLinkRecord)), 4);
        EXPECT_EQ(a->SaveSurfaceLinks(lists), 0);
        EXPECT_EQ(lists[0]->GetCount(), 1);
        a->UnlinkSurfaces(-1, nullptr, -1, -1);
        EXPECT_FALSE(a->HasSurfaceLinks(b, 0));
        a->RestoreSurfaceLinks(lists);
        EXPECT_TRUE(a->HasSurfaceLinks(b, 0));
        for (DynArray* l : lists)
            l->Destroy();
        // Moved away, the recheck drops the link on both sides.
        b->MoveBy(F(40), 0, 0);
        a->RecheckSurfaceLinks();
        EXPECT_FALSE(a->HasSurfaceLinks(b, -1)) << c.what;
        EXPECT_FALSE(b->HasSurfaceLinks(a, -1)) << c.what;
    }
}

// A face is probed for where it lies and which way it looks in the world, and two faces meet
// whichever way their objects are turned: a box turned a quarter round meets its neighbour with
// a face that was one of its sides before the turn.
TEST(DesignObjectSurfaces, FacesOfTurnedObjectsMeetWhereTheyLieInTheWorld)
{
    DesignTestWorld w;
    DesignObject* a = w.Box(0, 0, 0, 16, 8);
    DesignObject* b = w.Box(0, 0, 0, 16, 8);
    w.Root()->AddChild(a);
    w.Root()->AddChild(b);
    b->RotateAbout(0, 0, 0x19220, F(8), F(8), F(4));
    b->MoveBy(F(16), 0, 0);
    a->Update();
    b->Update();
    // The faces looking along +x of a and -x of b.
    auto facing = [](DesignObject* o, int16_t x) {
        for (int32_t f = 0; f < o->CountSurfaces(); f++)
            if (o->GetSurfacePolygon(f)->worldNormal[0] == x)
                return f;
        return -1;
    };
    const int32_t east = facing(a, 256), west = facing(b, -256);
    ASSERT_GE(east, 0);
    ASSERT_GE(west, 0);
    // Turned, b's local normal of that face is not along x.
    EXPECT_NE(b->GetSurfacePolygon(west)->normal[0], -256);
    FixedPoint3 p, n;
    EXPECT_EQ(a->MoveSurfacePlane(&p, {0, 0, 0}, east), 1);
    EXPECT_EQ(p, (FixedPoint3{F(16), F(8), F(4)}));
    EXPECT_EQ(a->GetSurfaceOffset(&n, east), 1);
    EXPECT_EQ(n, (FixedPoint3{F(1), 0, 0}));
    EXPECT_EQ(b->GetSurfaceOffset(&n, west), 1);
    EXPECT_EQ(n, (FixedPoint3{F(-1), 0, 0}));
    // No such face: the point given, and no direction.
    EXPECT_EQ(a->MoveSurfacePlane(&p, {F(3), F(4), F(5)}, 99), 0);
    EXPECT_EQ(p, (FixedPoint3{F(3), F(4), F(5)}));
    EXPECT_EQ(a->GetSurfaceOffset(&n, 99), 0);
    EXPECT_EQ(n, (FixedPoint3{0, 0, 0}));

    EXPECT_EQ(a->SurfacesTouch(b, west, east), 1);
    a->ConnectSurfaces(east, b, west);
    a->RecheckSurfaceLinks();
    EXPECT_TRUE(a->HasSurfaceLinks(b, -1));
}

// ---- Geometry edits ----

// Face numbers stand, every polygon faces out of the solid, surfaces sit on their faces and
// the links stay mutual.
void ExpectValid(const DesignObject* o, const std::string& what)
{
    ASSERT_TRUE(o->IsValid()) << what;
    const RenderNode* node = o->GetRenderNode(0);
    ASSERT_NE(node, nullptr) << what;
    EXPECT_EQ(node->CountPolygons(), o->CountSurfaces()) << what;
    double cx = 0, cy = 0, cz = 0;
    int32_t count = o->localVertices->GetCount();
    for (int32_t i = 0; i < count; i++) {
        FixedPoint3 p = VertexAt(o->localVertices, i);
        cx += FixedToDouble(p.x) / count;
        cy += FixedToDouble(p.y) / count;
        cz += FixedToDouble(p.z) / count;
    }
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        const SurfaceRender* r = node->GetPolygon(k);
        EXPECT_EQ(r->face, k) << what;
        double px = 0, py = 0, pz = 0;
        for (uint16_t i : r->indices) {
            FixedPoint3 p = VertexAt(o->localVertices, i);
            px += FixedToDouble(p.x) / double(r->indices.size());
            py += FixedToDouble(p.y) / double(r->indices.size());
            pz += FixedToDouble(p.z) / double(r->indices.size());
        }
        double outward
            = (px - cx) * r->normal[0] + (py - cy) * r->normal[1] + (pz - cz) * r->normal[2];
        EXPECT_GT(outward, 0) << what << " face " << k;
        if (Surface* s = o->FindSurface(k)) {
            EXPECT_EQ(s->GetRenderRecord(), r) << what << " face " << k;
        }
    }
    for (int32_t f = 0; f < o->CountSurfaces(); f++) {
        Surface* s = o->FindSurface(f);
        for (int rel = 0; s != nullptr && rel < 3; rel++)
            for (const Surface::Pair& l : s->GetLinks(rel)) {
                EXPECT_TRUE(l.surface->IsLinked(const_cast<DesignObject*>(o), s, -1)) << what;
            }
    }
}

TEST(DesignObjectTest, EveryGeometryEditKeepsTheModelValid)
{
    struct Edit {
        const char* what;
        uint16_t type;
        void (*apply)(DesignObject*);
    };
    const Edit edits[] = {
        {"move", 1, [](DesignObject* o) { EXPECT_EQ(o->MoveBy(F(3), F(-2), F(1)), 0); }},
        {"move origin", 1, [](DesignObject* o) { o->MoveOrigin(F(2), F(3), F(1)); }},
        {"move ends", 1,
            [](DesignObject* o) {
                o->MoveEnds({F(1), 0, 0}, {0, F(2), F(3)});
            }},
        {"end heights", 1,
            [](DesignObject* o) {
                FixedPoint3 b = {0, 0, F(-2)}, t = {0, 0, F(12)};
                o->SetEndHeights(&b, &t);
                EXPECT_EQ(o->topHeight, F(12));
                EXPECT_EQ(t.z, F(8)); // the old top, for the undo
            }},
        {"move vertex", 1, [](DesignObject* o) { EXPECT_EQ(o->MoveVertex(F(2), F(1), 0, 2), 2); }},
        {"move edge", 1, [](DesignObject* o) { EXPECT_EQ(o->MoveEdge(F(2), 0, 0, 1), 1); }},
        {"insert vertex", 1,
            [](DesignObject* o) { EXPECT_EQ(o->InsertVertex(F(-4), F(8), 0, 0), 0); }},
        {"delete vertex", 1,
            [](DesignObject* o) {
                FixedPoint3 p;
                EXPECT_EQ(o->DeleteVertex(&p, 1), 1);
                EXPECT_EQ(p.y, F(16));
            }},
        {"rectangle corner", 2, [](DesignObject* o) { o->MoveVertex(F(3), F(2), 0, 2); }},
        {"rectangle edge", 2, [](DesignObject* o) { o->MoveEdge(F(5), F(4), 0, 1); }},
        {"rectangle delete", 2,
            [](DesignObject* o) {
                EXPECT_EQ(o->DeleteVertex(nullptr, 0), 0);
                EXPECT_EQ(o->GetExtrusionType(), 1);
                EXPECT_EQ(o->outline->GetCount(), 3);
                EXPECT_EQ(o->DeleteVertex(nullptr, 0), -1);
            }},
        {"regular insert", 3, [](DesignObject* o) { o->InsertVertex(F(1), F(1), 0, 1); }},
        {"regular edge", 3, [](DesignObject* o) { EXPECT_EQ(o->MoveEdge(F(1), 0, 0, 0), 0); }},
        {"regular delete", 3, [](DesignObject* o) { o->DeleteVertex(nullptr, 2); }},
    };
    for (const Edit& e : edits) {
        DesignTestWorld w;
        DesignObject* o = e.type == 3 ? nullptr : w.Box(0, 0, 0, 16, 8);
        if (e.type == 3) {
            o = w.New();
            DynArray* hex = RegularOutline(6, 8);
            o->MakeExtrusion(3, 1, hex, 0, F(8));
            hex->Destroy();
        }
        o->SetExtrusionType(e.type);
        DesignObject* n = w.Box(16, 0, 0, 16, 8);
        w.Root()->AddChild(o);
        w.Root()->AddChild(n);
        // A coloured surface on the base and a link on the top face.
        o->GetSurface(0)->SetColor({0x7700, 0, 0}, 0xFFFF, 1);
        DesignObject* lid = w.Box(0, 0, 8, 16, 4);
        w.Root()->AddChild(lid);
        int32_t top = o->CountSurfaces() - 1;
        o->ConnectSurfaces(0, lid, lid->CountSurfaces() - 1);
        e.apply(o);
        ExpectValid(o, e.what);
        EXPECT_EQ(o->FindSurface(0)->GetColor(2), (ModelColor{0x7700, 0, 0})) << e.what;
        (void)top;
    }
}

TEST(DesignObjectTest, ShapeRules)
{
    DesignTestWorld w;
    // Moving edge 1 of a rectangle along x (axis 3) moves nothing along x.
    DesignObject* r = w.Box(0, 0, 0, 16, 8);
    r->SetExtrusionType(2);
    std::vector<FixedPoint2> before;
    for (int32_t i = 0; i < 4; i++) {
        FixedPoint2 p;
        r->outline->GetItem(i, &p);
        before.push_back(p);
    }
    r->MoveEdge(F(5), 0, 0, 1);
    for (int32_t i = 0; i < 4; i++) {
        FixedPoint2 p;
        r->outline->GetItem(i, &p);
        EXPECT_EQ(p.x, before[size_t(i)].x) << i;
    }
    // Moving the origin leaves the solid where it was.
    DesignObject* o = w.Box(0, 0, 0, 16, 8);
    o->SetRotation(0, 0, F(0.3));
    std::vector<FixedPoint3> world;
    for (int32_t i = 0; i < o->worldVertices->GetCount(); i++)
        world.push_back(VertexAt(o->worldVertices, i));
    o->MoveOrigin(F(3), F(1), F(2));
    for (int32_t i = 0; i < o->worldVertices->GetCount(); i++) {
        FixedPoint3 p = VertexAt(o->worldVertices, i);
        EXPECT_NEAR(FixedToDouble(p.x), FixedToDouble(world[size_t(i)].x), 2e-3);
        EXPECT_NEAR(FixedToDouble(p.z), FixedToDouble(world[size_t(i)].z), 2e-3);
    }
    EXPECT_EQ(o->localTransform->GetTranslation().x, F(3));
    // A regular hexagon with a vertex inserted is a regular heptagon about the origin whose
    // first vertex is the one that stood at the index.
    DesignObject* h = w.New();
    DynArray* hex = RegularOutline(6, 8);
    h->MakeExtrusion(3, 1, hex, 0, F(8));
    hex->Destroy();
    FixedPoint2 at1;
    h->outline->GetItem(1, &at1);
    h->SetExtrusionType(3);
    int32_t answer = h->InsertVertex(F(3), F(3), 0, 1);
    EXPECT_TRUE(answer == 0 || answer == 6) << answer;
    ASSERT_EQ(h->outline->GetCount(), 7);
    FixedPoint2 first;
    h->outline->GetItem(answer, &first);
    EXPECT_NEAR(FixedToDouble(first.x), FixedToDouble(at1.x), 2e-3);
    EXPECT_NEAR(FixedToDouble(first.y), FixedToDouble(at1.y), 2e-3);
    for (int32_t i = 0; i < 7; i++) {
        FixedPoint2 p;
        h->outline->GetItem(i, &p);
        EXPECT_NEAR(std::hypot(FixedToDouble(p.x), FixedToDouble(p.y)), 8.0, 2e-3);
    }
    // Which ends may be dragged.
    EXPECT_EQ(o->CanDragEnd(1), 1);
    EXPECT_EQ(o->CanDragEnd(2), 0);
    o->SetSweepStyle(2, 1);
    EXPECT_EQ(o->CanDragEnd(3), 0);
    EXPECT_EQ(o->CanDragEnd(4), 1);
    // Probing: the top's normal and a point dropped onto it.
    DesignObject* b = w.Box(0, 0, 0, 16, 8);
    const int32_t up = FaceWithNormalZ(b, 256);
    ASSERT_GE(up, 0);
    EXPECT_EQ(b->GetSurfaceNormal(up).z, 256 * kFixedOne);
    FixedPoint3 dropped = b->ProjectOntoSurface({F(3), F(4), F(20)}, up);
    EXPECT_EQ(dropped.x, F(3));
    EXPECT_NEAR(FixedToDouble(dropped.z), 8.0, 1e-4);
    r->Destroy();
    o->Destroy();
    h->Destroy();
    b->Destroy();
}

TEST(DesignObjectTest, RecenterFitsTheFeatures)
{
    DesignTestWorld w;
    DesignObject* o = w.Box(0, 0, 0, 16, 8);
    w.Root()->AddChild(o);
    const int32_t up = FaceWithNormalZ(o, 256);
    Surface* s = o->GetSurface(up);
    DynArray* square = OutlineList({{0, 0}, {0, 4}, {6, 4}, {6, 0}});
    SurfaceFeature* f = s->NewFeature();
    f->Init();
    f->MakePolygon(square, F(3), F(5));
    square->Destroy();
    s->AddFeature(f, 2);
    o->Recenter();
    ExpectValid(o, "recentred");
    FixedPoint3 lo, hi;
    o->GetExtent(&lo, &hi);
    EXPECT_NEAR(FixedToDouble(hi.x - lo.x), 6.0, 1e-3);
    EXPECT_NEAR(FixedToDouble(hi.y - lo.y), 4.0, 1e-3);
}

TEST(DesignObjectTest, SurfaceEditorShowsTheFaceWithTheObjectsScale)
{
    DesignTestWorld w;
    DesignObject* o = w.Box(0, 0, 0, 16, 8);
    w.Root()->AddChild(o);
    const int32_t up = FaceWithNormalZ(o, 256);
    auto* s = dynamic_cast<DesignSurface*>(o->GetSurface(up));
    ASSERT_NE(s, nullptr);
    // Without features the bounds are the outline's, the top being the largest y.
    IntRect r = s->GetEditorBounds();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.bottom, 0);
    // Stretched to twice its width, the editor shows the face and its features stretched.
    o->SetScale(2 * kFixedOne, kFixedOne, kFixedOne);
    auto* f = dynamic_cast<DesignFeature*>(s->NewFeature());
    ASSERT_NE(f, nullptr);
    f->Init();
    DynArray* square = OutlineList({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
    f->MakePolygon(square, F(3), F(3));
    square->Destroy();
    s->AddFeature(f, 2);
    EXPECT_EQ(f->editorPoints, nullptr);
    s->OpenInEditor();
    ASSERT_NE(f->editorPoints, nullptr);
    FixedPoint2 lo, hi;
    f->GetEditorPointBounds(&lo, &hi);
    // Width along the object's x doubles; the plane's axes may be turned by the frame.
    double w1 = FixedToDouble(hi.x - lo.x), h1 = FixedToDouble(hi.y - lo.y);
    EXPECT_NEAR(std::max(w1, h1), 4.0, 2e-3);
    EXPECT_NEAR(std::min(w1, h1), 2.0, 2e-3);
    r = s->GetEditorBounds();
    EXPECT_EQ(std::max(r.right - r.left, r.top - r.bottom), 32);
    // Editing the feature keeps the editor's copy current.
    f->Translate(F(1), 0);
    FixedPoint2 lo2, hi2;
    f->GetEditorPointBounds(&lo2, &hi2);
    EXPECT_NE(lo2.x == lo.x && lo2.y == lo.y, true);
    s->CloseInEditor();
    EXPECT_EQ(f->editorPoints, nullptr);
}

} // namespace
