// Rooms found through the member index against the plain scan of every member: the same rooms,
// in the same member order, and the same contacts between neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "ModelTestSupport.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/MemberIndex.h"
#include "model/ObjectChange.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "platform/DynArray.h"

namespace {

// ---- The plain scan: every member of a space asked in turn ----

bool IsSolid(const ModelObject* o)
{
    return o != nullptr && (o->kind == kKindExtrusion || o->kind == kKindPolyhedron);
}

// Asks one candidate space whether it holds the object. A null space, or one that is no
// DesignObject, fails the cast and counts as outside, so the callers need no test of their own for
// it.
int ScanEncloses(ModelObject* space, DesignObject* object)
{
    DesignObject* d = dynamic_cast<DesignObject*>(space);
    return d != nullptr ? d->Encloses(object) : kEnclosesOutside;
}

// Looks for a room in two stages: up from the present owner until a space holds the object, then
// down through the members that enclose it. Nothing is moved here; ScanAssignToRoom acts on the
// answer. Null means that no room was found and the object stays where it is.
ModelObject* ScanFindRoom(DesignObject* o)
{
    if (IsSolid(o)) {
        ModelObject* r = o->GetOwner();
        if (r == nullptr || r == o)
            return nullptr;
        // The climb starts only if the object is outside its owner, but once started it goes on
        // until a space has it inside. An object on the border of its present room thus keeps that
        // room, while a border answer from a space higher up is passed by. The root ends the climb
        // without being asked.
        if (r->kind != kKindRoot && ScanEncloses(r, o) == kEnclosesOutside)
            while (r->kind != kKindRoot && ScanEncloses(r, o) != kEnclosesInside) {
                ModelObject* up = r->GetOwner();
                if (up == nullptr)
                    break;
                r = up;
            }
        // Each round goes one level down, into the first member that encloses the object, and ends
        // when none does. Member order decides between overlapping rooms: with rooms over x 0..100
        // and 50..150, a box at 60..70 fits both and the earlier member gets it. Skipping the
        // object itself keeps it from becoming its own room.
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (int32_t i = 0; i < r->CountMembers(); i++) {
                ModelObject* m = r->GetMember(i);
                if (m != o && m != nullptr && ScanEncloses(m, o) == kEnclosesInside) {
                    r = m;
                    deeper = true;
                    break;
                }
            }
        }
        return r;
    }
    // A group is not tested as a body: it takes the room of its first member that has one, and
    // groups within it are searched the same way. An empty group gives null.
    if (o->kind == kKindGroup) {
        for (int32_t i = 0; i < o->CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(o->GetMember(i)))
                if (ModelObject* r = ScanFindRoom(m))
                    return r;
        return nullptr;
    }
    // The root counts as its own room; what is neither solid, group nor root has none.
    return o->kind == kKindRoot ? o : nullptr;
}

// Brings a solid's contents in line with where it now stands: members that are outside go up to
// its parent, then objects of the surrounding space that are inside come in. An object on the
// border stays on the side where it already is, because neither step acts on that answer. For a
// group the work is done member by member.
void ScanGatherContained(DesignObject* o)
{
    if (o->kind == kKindGroup) {
        for (int32_t i = 0; i < o->CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(o->GetMember(i)))
                ScanGatherContained(m);
        return;
    }
    if (!IsSolid(o))
        return;
    if (o->CountMembers() > 0 && o->parent != nullptr) {
        DynArray* leaving = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 8);
        // The leavers are listed first and moved afterwards, since removing them during the walk
        // would shift the members still to be visited. Walking from the end hands them over last
        // member first, and that order matters because the trees are compared in member order.
        for (int32_t i = o->CountMembers() - 1; i >= 0; i--) {
            ModelObject* m = o->GetMember(i);
            if (m != nullptr && o->Encloses(m) == kEnclosesOutside)
                leaving->Append(&m);
        }
        if (leaving->GetCount() > 0) {
            o->RemoveMembers(leaving);
            o->parent->AddMembers(leaving);
        }
        leaving->Destroy();
    }
    DynArray* space = o->GetSpaceMembers();
    if (space == nullptr)
        return;
    ModelObject* top = o->GetTopGroup();
    DynArray* coming = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 8);
    for (int32_t i = space->GetCount() - 1; i >= 0; i--) {
        ModelObject* m = PtrAt<ModelObject>(space, i);
        // Taking in the object itself or the top group that holds it would close the tree into a
        // loop, so both are passed over.
        if (m != nullptr && m != top && m != o && o->Encloses(m) == kEnclosesInside)
            coming->Append(&m);
    }
    if (coming->GetCount() > 0) {
        // The whole list is removed from the parent of its first entry, which relies on the
        // members of one space sharing one parent.
        ModelObject* from = PtrAt<ModelObject>(coming, 0)->parent;
        if (from != nullptr)
            from->RemoveMembers(coming);
        o->AddMembers(coming);
    }
    coming->Destroy();
}

// Places one object: finds its room, moves it there if that differs from the present owner, then
// gathers what it now encloses. The gathering comes last because it looks at the space the object
// has ended up in.
void ScanAssignToRoom(DesignObject* o)
{
    ModelObject* space = o->GetOwner();
    auto* top = dynamic_cast<DesignObject*>(o->GetTopGroup());
    const bool grouped = top != nullptr && top != o;
    if (IsSolid(o)) {
        // A solid without a parent is in no tree, so there is nothing to place it in.
        if (o->parent == nullptr)
            return;
        ModelObject* r = ScanFindRoom(o);
        if (r != nullptr && r != space) {
            // A grouped solid is not pulled out of its group. The top group is placed in its
            // stead, and the group branch below then gathers for the members, so nothing remains
            // to be done here.
            if (grouped) {
                ScanAssignToRoom(top);
                return;
            }
            o->MoveTo(r);
        }
        ScanGatherContained(o);
        return;
    }
    if (o->kind != kKindGroup || o->CountMembers() == 0)
        return;
    ModelObject* last = nullptr;
    bool found = false;
    // The group stays if any member's room is the space it is already in, and the search stops at
    // that member. Otherwise the last member asked decides: members with rooms A and then B send
    // the group to B. If that last answer is null, the group is not moved.
    for (int32_t i = 0; i < o->CountMembers() && !found; i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(o->GetMember(i))) {
            last = ScanFindRoom(m);
            found = last == space;
        }
    if (!found && last != nullptr) {
        if (grouped) {
            ScanAssignToRoom(top);
            return;
        }
        o->MoveTo(last);
    }
    // The members gather even if the group stayed, since one of them may have moved within the
    // same room.
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(o->GetMember(i)))
            ScanGatherContained(m);
}

// ---- Scenes ----

// A box from (x, y, z) with sides sx, sy, sz; `group` names the group it joins (-1 none).
struct Block {
    double x, y, z, sx, sy, sz;
    int group = -1;
};

// One step of a case: the block's index in RoomCase::blocks and the distance it is shifted, not
// its new position.
struct Move {
    int block;
    double dx, dy, dz;
};

// One room case: boxes added to the model root in order, then grouped, then placed in their
// rooms one after another as an import's room pass does; then moved one by one. `parents` are
// the rooms the pass must give (block, room block; -1 the root, -2 - g group g). An empty group
// encloses everything, so the first object placed after it goes into it.
struct RoomCase {
    const char* what;
    std::vector<Block> blocks;
    int groups = 0;
    // These are numbered after the filled groups, so with groups = 0 and emptyGroups = 1 the empty
    // one is g0, written -2 in `parents`.
    int emptyGroups = 0;
    std::vector<std::pair<int, int>> parents;
    std::vector<Move> moves;
};

struct MemberIndexThresholdScope {
    // This initializer runs before the constructor's body, so it holds the old threshold. Scopes
    // can therefore be nested, as Apply and Assign do, and each puts back what it found.
    int32_t kept = MemberIndexThreshold;
    explicit MemberIndexThresholdScope(int32_t value) { MemberIndexThreshold = value; }
    ~MemberIndexThresholdScope() { MemberIndexThreshold = kept; }
};

// The outline starts at the box's own origin, so the translation places its low corner: x = 30
// with sx = 40 spans 30 to 70. The box belongs to no space until the caller adds it.
DesignObject* NewBox(const DesignLayersWorld& w, const Block& b)
{
    DesignObject* o = w.New();
    DynArray* outline = OutlineList({{0, 0}, {0, b.sy}, {b.sx, b.sy}, {b.sx, 0}});
    o->MakeExtrusion(3, 1, outline, 0, F(b.sz));
    outline->Destroy();
    o->SetTranslation(F(b.x), F(b.y), F(b.z));
    return o;
}

struct RoomScene {
    DesignLayersWorld w{{"Walls"}, 0};
    std::vector<DesignObject*> blocks;
    std::vector<DesignObject*> groups;
    // Two scenes built from one case hold different objects at different addresses, so they are
    // compared through these names.
    std::map<const ModelObject*, std::string> names;
    bool indexed;

    RoomScene(const RoomCase& c, bool useIndex) : indexed(useIndex)
    {
        // Zero lets the index serve a space of any size; INT32_MAX keeps it out of use, so that
        // library code called by the scanned scene looks at the members too.
        MemberIndexThresholdScope scope(indexed ? 0 : INT32_MAX);
        names[w.Root()] = "root";
        for (size_t i = 0; i < c.blocks.size(); i++) {
            DesignObject* o = NewBox(w, c.blocks[i]);
            w.Root()->AddChild(o);
            blocks.push_back(o);
            names[o] = "b" + std::to_string(i);
        }
        for (int g = 0; g < c.groups + c.emptyGroups; g++) {
            DesignObject* group = w.Group();
            names[group] = "g" + std::to_string(g);
            groups.push_back(group);
            DynArray* list = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4);
            for (size_t i = 0; i < c.blocks.size(); i++)
                if (c.blocks[i].group == g)
                    list->Append(&blocks[i]);
            // No block carries the number of an empty group, so its list stays empty and the group
            // is added to the root directly.
            if (list->GetCount() > 0)
                group->GroupObjects(list);
            else
                w.Root()->AddChild(group);
            list->Destroy();
        }
    }

    // Both scenes recheck their surface links after placing, within the same threshold, so the
    // contacts compared later come from the same sequence of steps.
    void Assign(DesignObject* o)
    {
        MemberIndexThresholdScope scope(indexed ? 0 : INT32_MAX);
        if (indexed)
            o->AssignToRoom();
        else
            ScanAssignToRoom(o);
        o->RecheckSurfaceLinks();
    }

    // The room pass over the root's members as they stand before it.
    void AssignAll()
    {
        // Assigning moves objects out of the root and into rooms, which would upset a walk over
        // the live member list; the order is therefore copied first.
        std::vector<DesignObject*> order;
        for (int32_t i = 0; i < w.Root()->CountMembers(); i++)
            order.push_back(static_cast<DesignObject*>(w.Root()->GetMember(i)));
        for (DesignObject* o : order)
            Assign(o);
    }

    void Apply(const Move& m)
    {
        // The move itself must run under the scene's threshold as well, not just the assignment
        // that follows.
        MemberIndexThresholdScope scope(indexed ? 0 : INT32_MAX);
        blocks[size_t(m.block)]->MoveBy(F(m.dx), F(m.dy), F(m.dz));
        Assign(blocks[size_t(m.block)]);
    }

    // Writes the tree as nested names, for example "root(b0 b1(b2))" where b2 lies in b1. Members
    // appear in their stored order, so a different order fails the comparison just as a different
    // room does. An object without a name makes at() throw.
    std::string Tree(const ModelObject* o) const
    {
        std::string s = names.at(o);
        if (o->CountMembers() > 0) {
            s += "(";
            for (int32_t i = 0; i < o->CountMembers(); i++)
                s += (i ? " " : "") + Tree(o->GetMember(i));
            s += ")";
        }
        return s;
    }

    // Every contact of every object's nodes, in the order the nodes keep them.
    std::string Contacts() const
    {
        // Gives each node a name such as "b3.0", block 3's node 0, because node addresses differ
        // between scenes.
        std::map<const RenderNode*, std::string> nodes;
        for (const auto& [o, name] : names)
            for (int32_t k = 0; k < o->CountRenderNodes(); k++)
                nodes[o->GetRenderNode(k)] = name + "." + std::to_string(k);
        std::string s;
        // The output follows the blocks, not `names`: that map is sorted by address, and its order
        // can differ from scene to scene.
        for (DesignObject* o : blocks)
            for (int32_t k = 0; k < o->CountRenderNodes(); k++) {
                s += names.at(o) + ":";
                for (const RenderNode::Contact& c : o->GetRenderNode(k)->GetContacts()) {
                    // A contact with a node of no named object is written as "?", so it still
                    // shows in the comparison.
                    auto it = nodes.find(c.other);
                    s += " " + (it != nodes.end() ? it->second : std::string("?"));
                    for (int a = 0; a < 3; a++)
                        s += "," + std::to_string(c.point[a]) + "/" + std::to_string(c.normal[a]);
                }
                s += "\n";
            }
        return s;
    }
};

void ExpectSame(const RoomScene& indexed, const RoomScene& scanned, const std::string& when)
{
    EXPECT_EQ(indexed.Tree(indexed.w.Root()), scanned.Tree(scanned.w.Root())) << when;
    EXPECT_EQ(indexed.Contacts(), scanned.Contacts()) << when;
}

// Rooms A and B of 100 x 100 x 50 along x from `ax` and `bx`.
std::vector<Block> TwoRooms(double ax, double bx, std::vector<Block> more)
{
    // The rooms become blocks 0 and 1, so the blocks in `more` are numbered from 2 in a case's
    // parents and moves.
    std::vector<Block> blocks = {{ax, 0, 0, 100, 100, 50}, {bx, 0, 0, 100, 100, 50}};
    blocks.insert(blocks.end(), more.begin(), more.end());
    return blocks;
}

// Many rooms, some inside others, and small objects scattered over them and between them.
RoomCase Crowd()
{
    RoomCase c{"crowd of rooms and objects", {}, 3, 0, {}, {}};
    // The fixed seed makes repeated calls give the same crowd, which lets separately built scenes
    // be compared.
    std::mt19937 rng(37);
    auto coord = [&](int range) { return double(std::uniform_int_distribution<int>(0, range)(rng)); };
    for (int i = 0; i < 30; i++) {
        const double x = coord(900), y = coord(900), z = coord(200);
        // Sides of at least 20 leave space for the inner room: at s = 20 it reaches 5 + 10 = 15 of
        // 20 in x, about 11.7 of 16 in y, and 2 + 10 = 12 of at least 20 in z.
        const double s = 20 + coord(200);
        c.blocks.push_back({x, y, z, s, s * 0.8, 20 + coord(120)});
        if (i % 3 == 0)
            c.blocks.push_back({x + 5, y + 5, z + 2, s / 2, s / 3, 10});
    }
    for (int i = 0; i < 300; i++) {
        // Braced initializers are evaluated left to right, so the random draws fall to the fields
        // in a fixed order.
        Block b{coord(1000), coord(1000), coord(300), 1 + coord(12), 1 + coord(12), 1 + coord(8)};
        if (i % 40 == 0)
            b.group = (i / 40) % 3;
        c.blocks.push_back(b);
    }
    for (int i = 0; i < 120; i++) {
        const int block = std::uniform_int_distribution<int>(0, int(c.blocks.size()) - 1)(rng);
        c.moves.push_back({block, coord(200) - 100, coord(200) - 100, coord(40) - 20});
    }
    return c;
}

std::vector<RoomCase> Cases()
{
    // The expected rooms depend on the order of the pass. In "nested rooms" b0 first goes into b1,
    // the first member that encloses it. Later b2 moves into b3, and b3, when its turn comes,
    // gathers b0 out of b1. So b0 ends beside b2 in b3, although b2 encloses it too.
    return {
        {"nested rooms",
            {{35, 35, 2, 4, 4, 4}, {0, 0, 0, 200, 200, 100}, {30, 30, 0, 40, 40, 40},
                {20, 20, 0, 100, 100, 80}, {100, 100, 10, 5, 5, 5}, {150, 150, 0, 10, 10, 10},
                {300, 0, 0, 8, 8, 8}},
            0, 0, {{0, 3}, {2, 3}, {3, 1}, {4, 3}, {5, 1}, {6, -1}},
            {{0, 60, 0, 0}, {0, 400, 0, 0}, {2, 60, 60, 0}, {0, -400, 0, 0}, {3, 500, 0, 0}}},
        {"touching rooms",
            TwoRooms(0, 100,
                {{90, 10, 0, 10, 10, 10}, {95, 20, 0, 10, 10, 10}, {150, 50, 0, 5, 5, 5},
                    {100, 60, 0, 10, 10, 10}}),
            0, 0, {{2, 0}, {3, -1}, {4, 1}, {5, 1}},
            {{3, 5, 0, 0}, {2, 10, 0, 0}, {1, -100, 0, 0}, {1, 100, 0, 0}}},
        {"overlapping rooms",
            TwoRooms(0, 50,
                {{60, 10, 0, 10, 10, 10}, {10, 10, 0, 10, 10, 10}, {120, 10, 0, 10, 10, 10}}),
            0, 0, {{2, 0}, {3, 0}, {4, 1}},
            {{2, 30, 0, 0}, {2, -40, 0, 0}, {0, 60, 0, 0}}},
        // The room's corners lie exactly on its bounding sphere (half-diagonal 30), so that
        // points on its faces count as on the boundary; b5 is the same room again.
        {"objects on borders",
            {{0, 0, 0, 40, 40, 20}, {30, 0, 0, 10, 10, 10}, {40, 0, 0, 10, 10, 10},
                {0, 0, 10, 10, 10, 10}, {35, 35, 15, 10, 10, 10}, {0, 0, 0, 40, 40, 20}},
            0, 0, {{0, 5}, {1, 0}, {2, -1}, {3, 0}, {4, -1}, {5, -1}},
            {{2, -10, 0, 0}, {4, -5, -5, -5}, {1, 10, 0, 0}, {5, 0, 0, 1}}},
        {"empty rooms",
            {{0, 0, 0, 60, 60, 60}, {100, 0, 0, 60, 60, 60}, {10, 10, 0, 300, 300, 0},
                {300, 300, 0, 5, 5, 5}},
            0, 1, {{0, -2}, {1, -1}, {2, -1}, {3, -1}},
            {{3, -290, -290, 10}, {1, -100, 0, 0}}},
        {"groups in rooms",
            TwoRooms(0, 200,
                {{10, 10, 0, 5, 5, 5, 0}, {30, 10, 0, 5, 5, 5, 0}, {60, 60, 0, 5, 5, 5, 1},
                    {210, 60, 0, 5, 5, 5, 1}}),
            2, 0, {},
            {{5, -150, 0, 0}, {4, 200, 0, 0}, {2, 200, 0, 0}, {3, 200, 0, 0}}},
        Crowd(),
    };
}

TEST(RoomsTest, IndexedRoomsMatchTheScanOfEveryMember)
{
    for (const RoomCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        RoomScene indexed(c, true), scanned(c, false);
        ExpectSame(indexed, scanned, "after building");
        indexed.AssignAll();
        scanned.AssignAll();
        ExpectSame(indexed, scanned, "after the room pass");
        for (auto [block, room] : c.parents) {
            // Decodes the room number: -2 gives group 0 and -3 group 1. Checking the indexed scene
            // is enough, as the scanned one has just been compared with it.
            const ModelObject* want = room >= 0 ? indexed.blocks[size_t(room)]
                : room == -1                    ? indexed.w.Root()
                                                : indexed.groups[size_t(-2 - room)];
            EXPECT_EQ(indexed.blocks[size_t(block)]->parent, want)
                << "b" << block << " in " << indexed.Tree(indexed.w.Root());
        }
        // The moves add up, each starting from the scene the last one left, so both scenes are
        // compared after every step to show which move parted them.
        for (size_t i = 0; i < c.moves.size(); i++) {
            indexed.Apply(c.moves[i]);
            scanned.Apply(c.moves[i]);
            ExpectSame(indexed, scanned, "after move " + std::to_string(i));
        }
    }
}

// The crowd has rooms inside rooms and objects gathered into them: the case checks something.
TEST(RoomsTest, CrowdFillsItsRooms)
{
    RoomScene s(Crowd(), true);
    s.AssignAll();
    int inRooms = 0;
    for (DesignObject* o : s.blocks)
        inRooms += o->GetOwner() != s.w.Root() ? 1 : 0;
    EXPECT_GT(inRooms, 20);
    // A line of Contacts starts with its own block's name, with no space before it; a space
    // followed by "b" therefore means a contact with another block's node.
    EXPECT_NE(s.Contacts().find(" b"), std::string::npos);
}

// Moves recorded for undo, applied, undone and redone: with the index and with every member
// looked at (the undo records place their targets themselves), the same rooms and contacts after
// each step.
std::vector<std::string> RecordedMoves(bool useIndex)
{
    RoomCase c = Crowd();
    RoomScene s(c, useIndex);
    s.AssignAll();
    // The scene's own scopes end with its methods, so the undo steps below need one that lasts
    // through them.
    MemberIndexThresholdScope scope(useIndex ? 0 : INT32_MAX);
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    auto* move = static_cast<VectorChange*>(MakeChangeRecord(g, 1));
    move->SetValues({0, 0, 0}, {F(37), F(-21), F(3)});
    // Moving every third block leaves the others in place, so moved objects leave rooms that stay
    // and moved rooms leave their contents behind.
    for (size_t i = 0; i < s.blocks.size(); i += 3)
        g->AddTarget(s.blocks[i], nullptr, kChangeModel);
    // Four states are kept: before the move, applied, undone and redone. Each turn of the loop
    // below inverts the group and applies it, so the first turn undoes and the second does it
    // again.
    std::vector<std::string> steps = {s.Tree(s.w.Root()) + s.Contacts()};
    g->Apply();
    steps.push_back(s.Tree(s.w.Root()) + s.Contacts());
    for (int i = 0; i < 2; i++) {
        g->Invert();
        g->Apply();
        steps.push_back(s.Tree(s.w.Root()) + s.Contacts());
    }
    // The group's targets are objects of this scene, so the undo state is cleared while the scene
    // still exists.
    Undo_NewGroup(kChangeNone);
    Undo_Clear();
    return steps;
}

TEST(RoomsTest, UndoneAndRedoneMovesFindTheSameRooms)
{
    const std::vector<std::string> indexed = RecordedMoves(true);
    const std::vector<std::string> scanned = RecordedMoves(false);
    ASSERT_EQ(indexed.size(), 4u);
    // Without these two checks the runs could agree simply because applying or undoing changed
    // nothing.
    EXPECT_NE(indexed[0], indexed[1]);
    EXPECT_NE(indexed[1], indexed[2]);
    for (size_t i = 0; i < indexed.size(); i++)
        EXPECT_EQ(indexed[i], scanned[i]) << "step " << i;
}

// The index answers what a look at every member answers, through moves, kind changes, members
// leaving and coming back to their old places.
TEST(RoomsTest, MemberIndexAnswersAsEveryMemberDoes)
{
    MemberIndexThresholdScope scope(0);
    DesignLayersWorld w({"Walls"}, 0);
    std::mt19937 rng(11);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::vector<DesignObject*> all;
    for (int i = 0; i < 150; i++) {
        // Sizes from 1 to thousands of units, so that every level of the index holds some.
        const double size = double(1 << pick(12));
        DesignObject* o = NewBox(
            w, {double(pick(4000)) - 2000, double(pick(4000)) - 2000, double(pick(400)), size,
                   size / 2 + 1, double(1 + pick(50))});
        w.Root()->AddChild(o);
        all.push_back(o);
    }
    DesignObject* away = w.Group();
    // Compares NearMembers with a direct test of the root's members for 40 random boxes, with and
    // without the non-solids. A failed ASSERT in here leaves only the lambda; the test itself goes
    // on.
    auto check = [&](const std::string& when) {
        for (int q = 0; q < 40; q++) {
            const int16_t x = int16_t(pick(5000) - 2500), y = int16_t(pick(5000) - 2500),
                          z = int16_t(pick(500) - 50);
            // Sides run from 1 to 4096, so the largest corner is 2499 + 4096 = 6595 and fits in
            // int16_t.
            const int16_t s = int16_t(1 << pick(13));
            const int16_t bounds[6] = {x, y, z, int16_t(x + s), int16_t(y + s), int16_t(z + s)};
            for (bool nonSolids : {false, true}) {
                std::vector<ModelObject*> want, got;
                for (int32_t i = 0; i < w.Root()->CountMembers(); i++) {
                    ModelObject* m = w.Root()->GetMember(i);
                    bool meet = true;
                    // Boxes that merely touch count as meeting, because both comparisons include
                    // equality.
                    for (int a = 0; a < 3; a++)
                        meet = meet && m->worldBounds[a] <= bounds[a + 3]
                            && bounds[a] <= m->worldBounds[a + 3];
                    if (meet || (nonSolids && !IsSolid(m)))
                        want.push_back(m);
                }
                NearMembers(w.Root(), bounds, nonSolids, &got);
                // Vectors are compared element by element, so the index has to answer in member
                // order, without duplicates.
                ASSERT_EQ(got, want) << when << " query " << q;
            }
        }
    };
    check("built");
    // Were there no index on the root by now, the matching answers above would say nothing about
    // it.
    ASSERT_NE(w.Root()->memberIndex, nullptr);
    for (int i = 0; i < 200; i++)
        all[size_t(pick(150))]->MoveBy(F(pick(2000) - 1000), F(pick(2000) - 1000), 0);
    check("moved");
    // Members that stop being solid must now be found wherever they lie when non-solids are asked
    // for, and by their bounds alone otherwise.
    for (int i = 0; i < 10; i++)
        all[size_t(i * 7)]->MakeGroup();
    check("made groups");
    w.Root()->AddChild(away);
    // The group just added is the last member, and the draw leaves out the last place, so the
    // group is not chosen to move into itself.
    for (int i = 0; i < 30; i++) {
        // Out to another owner and back to the same place, as an undone owner change puts it.
        ModelObject* m = w.Root()->GetMember(pick(w.Root()->CountMembers() - 1));
        const int32_t place = w.Root()->members->Find(&m);
        auto* change = static_cast<OwnerChange*>(MakeObjectChangeRecord(23));
        ASSERT_NE(change, nullptr);
        change->Init();
        change->SetTarget(static_cast<DesignObject*>(m));
        change->SetOldOwner(away);
        change->place = -1;
        // One record is applied twice: the first time takes the member to the group, the second
        // brings it back to the root at the place it had.
        change->Apply();
        ASSERT_EQ(m->parent, away);
        change->Apply();
        ASSERT_EQ(m->parent, w.Root());
        ASSERT_EQ(w.Root()->members->Find(&m), place);
        change->Destroy();
    }
    check("put back");
    // The count is read anew each time because the root shrinks as members leave. A draw of the
    // group itself is skipped, so fewer than 40 may go.
    for (int i = 0; i < 40; i++) {
        ModelObject* m = w.Root()->GetMember(pick(w.Root()->CountMembers()));
        if (m != away)
            static_cast<DesignObject*>(m)->MoveTo(away);
    }
    check("left");
}

} // namespace
