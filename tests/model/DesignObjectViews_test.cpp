// Design objects in the design views, driven through a recording outline: which outline is used,
// in which order the tree is drawn, and the lock and layer rules of picking and selecting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "model/EditingServices.h"
#include "model/ViewOutline.h"

namespace {

std::vector<std::string> g_calls;

// Looks along z: x and y pass through unchanged and z becomes the depth, so expected positions can
// be read straight from the Box calls.
class TopView : public ViewState {
public:
    int GetOrientation() const override { return orientation; }
    FixedPoint2 ProjectPoint(const FixedPoint3& p) const override { return {p.x, p.y}; }
    Fixed MapDepth(const FixedPoint3& p, int) const override { return p.z; }
    int MapOrientation(int) const override { return mapped; }
    // Fixed values carry 16 fraction bits, so the shift leaves whole units. The y sign turns
    // because y grows downwards in the result.
    IntPoint ScaleToView(Fixed x, Fixed y) const override { return {x >> 16, -(y >> 16)}; }
    int orientation = 1;
    int mapped = 3;
};

// The outline of an object seen from the top: its world bounds as a rectangle.
class BoxOutline : public Outline {
public:
    void Build(const DynArray*, int, int, int32_t, int, int, Fixed, Fixed) override
    {
        g_calls.push_back("Build");
    }
    void SetBounds(const int16_t lo[3], const int16_t hi[3]) override
    {
        // The rectangle is one unit larger than the object on each side: a box from 0 to 10 gets
        // -1 to 11. The third coordinate is ignored, as the view looks along it.
        bounds = {lo[0] - 1, lo[1] - 1, hi[0] + 1, hi[1] + 1};
    }
    void Project(const OutlineDrawing&) override
    {
        g_calls.push_back("Project");
        // Clearing the mark is what lets a later DrawTree skip a hidden outline; without it
        // "Project" would be logged on each pass.
        dirty = 0;
    }
    void Draw(const OutlineDrawing& d) override
    {
        // The lowest x serves as the object's name in the log, so boxes in one test need different
        // x positions to be told apart.
        g_calls.push_back("Draw " + std::to_string(d.boundsMin[0]));
    }
    int DrawHandles(const OutlineDrawing&, int handleIndex, int) override
    {
        g_calls.push_back("Handles " + std::to_string(handleIndex));
        return 0;
    }
    // Treats the whole rectangle, widened by the tolerance, as edge 0, so a point in the middle of
    // a box is a hit as well. A miss is -1, because 0 is a valid edge index.
    int HitTestEdge(const DynArray*, RenderNode*, IntPoint p, int tolerance, int) override
    {
        return p.x >= bounds.left - tolerance && p.x <= bounds.right + tolerance
                && p.y >= bounds.top - tolerance && p.y <= bounds.bottom + tolerance
            ? 0
            : -1;
    }
    // The point is not looked at: the reply is whatever the test has put in answer and handle.
    // With the default answer of 0 no handle is reported, and callers are left with the edge test.
    int HitTestHandle(IntPoint* p, int16_t* index, int) override
    {
        *index = handle;
        return answer;
    }
    // Adding the index to x makes the vertex that was asked for readable from the returned point.
    IntPoint VertexPoint(int32_t i) const override { return {bounds.left + i, bounds.top}; }
    int32_t CountPoints() const override { return 4; }
    void DrawOffset(int32_t dx, int32_t dy) override
    {
        g_calls.push_back("Offset " + std::to_string(dx) + "," + std::to_string(dy));
    }
    // The results 7 here and 5 in DrawReshaped are arbitrary but different, so a caller's return
    // value shows which of the two was reached.
    int DrawMovedEdge(int32_t, int32_t, int, int32_t index) override
    {
        g_calls.push_back("MovedEdge " + std::to_string(index));
        return 7;
    }
    int DrawReshaped(int32_t dx, int32_t dy, int32_t, int32_t, int, int) override
    {
        g_calls.push_back("Reshaped " + std::to_string(dx) + "," + std::to_string(dy));
        return 5;
    }
    int answer = 0;
    int16_t handle = 0;
};

// Counts outlines made, which tells an outline that was reused from one that was made again.
int g_made = 0;
// Every outline the views make is a box.
class BoxOutlines : public EditingServices {
public:
    class Outline* NewOutline(ViewState*) override
    {
        g_made++;
        return new BoxOutline();
    }
};

class DesignViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous services are kept because the installation is global and would otherwise
        // outlast boxes_, which dies with the fixture.
        before_ = InstallEditingServices(&boxes_);
        g_made = 0;
        g_calls.clear();
        view.number = 2;
        view.rect = {-1000, -1000, 1000, 1000};
    }
    void TearDown() override { InstallEditingServices(before_); }
    TopView view;
    BoxOutlines boxes_;
    EditingServices* before_ = nullptr;
};

TEST_F(DesignViewsTest, OutlinesAreMadeOncePerViewAndDroppedWithIt)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* a = w.Box(0, 0, 0, 10, 10);
    DesignObject* g = w.Group();
    DesignObject* b = w.Box(20, 0, 0, 10, 10);
    w.Root()->AddChild(a);
    w.Root()->AddChild(g);
    g->AddChild(b);
    w.Root()->BuildOutlines(&view);
    w.Root()->BuildOutlines(&view);
    // One each for a, g and b. The second BuildOutlines finds them in place and asks for no more.
    EXPECT_EQ(g_made, 3); // not for the root
    ASSERT_NE(a->GetOutline(&view), nullptr);
    // The view's number is 2 and the list has three entries, although only this one view has built
    // an outline for a.
    EXPECT_EQ(a->outlines->GetCount(), 3);
    EXPECT_EQ(w.Root()->GetOutline(&view), nullptr);
    EXPECT_EQ(a->GetOutline(&view)->bounds.right, 11);
    // Called on the root only, yet it must also reach b, which lies one level down inside the
    // group.
    w.Root()->RemoveViewOutline(&view);
    EXPECT_EQ(a->GetOutline(&view), nullptr);
    EXPECT_EQ(b->GetOutline(&view), nullptr);
}

TEST_F(DesignViewsTest, TheTreeDrawsInMemberOrderAndHiddenObjectsOnlyReproject)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* a = w.Box(0, 0, 0, 10, 10);
    DesignObject* g = w.Group();
    DesignObject* b = w.Box(20, 0, 0, 10, 10);
    DesignObject* c = w.Box(40, 0, 0, 10, 10);
    w.Root()->AddChild(a);
    w.Root()->AddChild(g);
    g->AddChild(b);
    w.Root()->AddChild(c);
    w.Root()->BuildOutlines(&view);
    // Hidden only after the outlines were built, so c has one that still needs projecting.
    c->SetFlags(kDesignHidden);
    g_calls.clear();
    w.Root()->DrawTree(&view);
    // The member of g appears between a and c, at its group's place in the order. The group has an
    // outline too but logs no drawing of its own.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Draw 0", "Draw 20", "Project"}));
    // Projected once, a hidden outline is left until it is marked again.
    g_calls.clear();
    w.Root()->DrawTree(&view);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Draw 0", "Draw 20"}));
    // Handles: not for a hidden or locked object.
    EXPECT_EQ(c->DrawEditHandles(&view), 2);
    a->handleIndex = 3;
    EXPECT_EQ(a->DrawEditHandles(&view), 0);
    EXPECT_EQ(g_calls.back(), "Handles 3");
}

TEST_F(DesignViewsTest, PickingFollowsGroupsLocksAndLayers)
{
    DesignLayersWorld w({"Open", "Locked"}, 0);
    w.layers[1].SetFlag(kLayerLocked, 1);
    DesignObject* loose = w.Box(0, 0, 0, 10, 10);
    DesignObject* g = w.Group();
    DesignObject* member = w.Box(100, 0, 0, 10, 10);
    DesignObject* onLocked = w.Box(200, 0, 0, 10, 10);
    DesignObject* ownLock = w.Box(300, 0, 0, 10, 10);
    onLocked->SetLayer(&w.layers[1], 0);
    ownLock->SetFlags(kDesignLocked);
    for (DesignObject* o : {loose, g, onLocked, ownLock})
        w.Root()->AddChild(o);
    g->AddChild(member);
    w.Root()->BuildOutlines(&view);
    struct Case {
        const char* what;
        IntPoint point;
        int mode;
        DesignObject* want;
    };
    const Case cases[] = {
        {"a loose object", {5, 5}, 4, loose},
        {"a member picks its group", {105, 5}, 4, g},
        // Where nothing is picked the root answers (the views then try their second root).
        {"an editable pick refuses a locked layer", {205, 5}, 4, w.Root()},
        {"any pick refuses a locked layer", {205, 5}, 7, w.Root()},
        {"an editable pick refuses an own lock", {305, 5}, 4, w.Root()},
        {"a locked pick takes an own lock", {305, 5}, 1, ownLock},
        {"a locked pick refuses an unlocked object", {5, 5}, 1, w.Root()},
        {"nothing there", {500, 500}, 7, w.Root()},
    };
    // The cases share one world and the loop resets no marks, so their order matters. The sixth
    // case marks ownLock and the seventh expects it unmarked, which holds only if a pick clears
    // the earlier mark even when it finds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(w.Root()->PickAt(c.point, &view, c.mode), c.want);
        if (c.want != w.Root()) {
            EXPECT_EQ(c.want->editMark, kMarkSelected);
        } else {
            EXPECT_EQ(onLocked->editMark, kMarkNone);
            EXPECT_EQ(ownLock->editMark, kMarkNone);
        }
        if (c.want == g) {
            EXPECT_EQ(member->editMark, kMarkNone);
        }
    }
    // Finding marks nothing.
    loose->editMark = kMarkNone;
    EXPECT_EQ(w.Root()->FindAt({5, 5}, &view, 4), loose);
    EXPECT_EQ(loose->editMark, kMarkNone);
}

TEST_F(DesignViewsTest, RectangleSelectionKeepsToTheParentFoundFirst)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* a = w.Box(0, 0, 0, 10, 10);
    DesignObject* room = w.Box(100, 0, 0, 100, 100);
    DesignObject* inner = w.Box(120, 20, 0, 10, 10);
    DesignObject* b = w.Box(40, 0, 0, 10, 10);
    w.Root()->AddChild(a);
    w.Root()->AddChild(room);
    room->AddChild(inner);
    w.Root()->AddChild(b);
    w.Root()->BuildOutlines(&view);
    DynArray* list = DynArray::Create(0, int32_t(sizeof(DesignObject*)), 4);
    // Starts as null so that the first hit decides the parent. Here a is met first and sets it to
    // the root; inner is inside the rectangle but belongs to room, so it is left out, while b
    // still qualifies afterwards.
    ModelObject* parent = nullptr;
    // Encloses a, b and the room's inner box, not the room itself.
    w.Root()->CollectHitsInRect(list, {-5, -5, 150, 50}, &parent, &view, 4);
    EXPECT_EQ(parent, w.Root());
    ASSERT_EQ(list->GetCount(), 2);
    DesignObject* got[2] = {};
    list->GetItem(0, &got[0]);
    list->GetItem(1, &got[1]);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
    list->Destroy();
}

TEST_F(DesignViewsTest, HandleIndexesOfMirroredViews)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* o = w.New();
    DynArray* six = RegularOutline(6, 10);
    o->MakeExtrusion(3, 1, six, 0, F(10));
    six->Destroy();
    w.Root()->AddChild(o);
    view.orientation = 2;
    o->handleIndex = 0;
    o->editMark = kMarkVertex;
    // Orientation 2 reverses the order of the points. With six vertices, vertex i becomes 5 - i,
    // so 0 becomes 5.
    EXPECT_EQ(o->GetHandleIndex(&view), 5);
    o->editMark = kMarkEdge;
    // Edge 0 joins vertices 0 and 1, which become 5 and 4, so the edge now starts at 4: i becomes
    // 4 - i.
    EXPECT_EQ(o->GetHandleIndex(&view), 4);
    o->handleIndex = 5;
    // The closing edge joins vertices 5 and 0, which merely change places, so it keeps its number;
    // 4 - 5 = -1 has to wrap round to 5.
    EXPECT_EQ(o->GetHandleIndex(&view), 5);
    view.orientation = 1;
    EXPECT_EQ(o->GetHandleIndex(&view), 5);
    o->handleIndex = 1;
    EXPECT_EQ(o->GetHandleIndex(&view), 1);
}

TEST_F(DesignViewsTest, HandleHitsSetTheMarkAndGroupMembersStayUnmarked)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* a = w.Box(0, 0, 0, 10, 10);
    DesignObject* g = w.Group();
    DesignObject* m = w.Box(50, 0, 0, 10, 10);
    w.Root()->AddChild(a);
    w.Root()->AddChild(g);
    g->AddChild(m);
    w.Root()->BuildOutlines(&view);
    // The cast holds because the installed services make nothing but BoxOutline objects.
    auto* outline = static_cast<BoxOutline*>(a->GetOutline(&view));
    outline->answer = 1;
    outline->handle = 2;
    IntPoint p = {0, 0}, out = {0, 0};
    EXPECT_EQ(a->HitTestHandles(&p, &out, &view), kMarkVertex);
    EXPECT_EQ(a->editMark, kMarkVertex);
    EXPECT_EQ(a->handleIndex, 2);
    // The point handed back is that of the vertex hit, not the one passed in: left is -1 and the
    // index 2, so x is 1.
    EXPECT_EQ(out.x, outline->bounds.left + 2);
    // A locked object answers nothing.
    a->SetFlags(kDesignLocked);
    EXPECT_EQ(a->HitTestHandles(&p, &out, &view), 0);
    // A group answers 8 when a member is under the point; the member keeps no mark of its own.
    p = {55, 5};
    // The member's rectangle runs from 49 to 61 in x, so 55 hits it through the edge test, its
    // handle answer still being 0.
    EXPECT_EQ(g->HitTestHandles(&p, &out, &view), kMarkSelected);
    static_cast<BoxOutline*>(m->GetOutline(&view))->answer = 1;
    EXPECT_EQ(m->HitTestHandles(&p, &out, &view), kMarkVertex);
    EXPECT_EQ(m->editMark, kMarkNone);
}

TEST_F(DesignViewsTest, DragFeedbackMovesTheOutlineAndItsMembers)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* room = w.Box(0, 0, 0, 100, 100);
    DesignObject* inside = w.Box(10, 10, 0, 10, 10);
    w.Root()->AddChild(room);
    room->AddChild(inside);
    w.Root()->BuildOutlines(&view);
    inside->editMark = kMarkSelected;
    g_calls.clear();
    // The offset is the current point less the starting point: 15 - 10 = 5 and 12 - 10 = 2. It is
    // logged once for room and once for inside.
    EXPECT_EQ(room->DrawReshapeFeedback(15, 12, 10, 10, 0, 0, &view), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Offset 5,2", "Offset 5,2"}));
    // Bit 8 keeps the members still.
    g_calls.clear();
    room->DrawReshapeFeedback(15, 12, 10, 10, 0, 8, &view);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Offset 5,2"}));
    // A grabbed vertex of a free outline draws the moved edge; a rigid object refuses.
    inside->editMark = kMarkVertex;
    inside->handleIndex = 1;
    g_calls.clear();
    EXPECT_EQ(inside->DrawEdgeFeedback(15, 12, 10, 10, 0, 0, &view), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"MovedEdge 1"}));
    inside->SetFlags(kDesignRigid);
    EXPECT_EQ(inside->DrawEdgeFeedback(15, 12, 10, 10, 0, 0, &view), 0);
    // A box-like outline with a grabbed resize handle reshapes along one direction only.
    room->GetOutline(&view)->kind = 2;
    room->editMark = kMarkResize;
    g_calls.clear();
    // The flags are 0, as in the first call, yet the log shows no separate offset for the member
    // once the outline is reshaped.
    EXPECT_EQ(room->DrawReshapeFeedback(15, 12, 10, 10, 0, 0, &view), 5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Reshaped 5,2"}));
    g_calls.clear();
    room->GetOutline(&view)->kind = 1;
    room->SetExtrusionType(1);
    // The resize mark set above is still in force, so the edge feedback also ends in DrawReshaped
    // and passes on its 5.
    EXPECT_EQ(room->DrawEdgeFeedback(15, 12, 10, 10, 0, 8, &view), 5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Reshaped 5,2"}));
}

TEST_F(DesignViewsTest, DropTargetsAreTheDeepestOutlineUnderThePoint)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* room = w.Box(0, 0, 0, 100, 100);
    DesignObject* table = w.Box(10, 10, 0, 30, 10);
    DesignObject* dragged = w.Box(60, 60, 0, 5, 5);
    w.Root()->AddChild(room);
    room->AddChild(table);
    room->AddChild(dragged);
    w.Root()->BuildOutlines(&view);
    EXPECT_EQ(w.Root()->FindTargetAt(dragged, &view, {20, 20}, nullptr), table);
    EXPECT_EQ(w.Root()->FindTargetAt(dragged, &view, {80, 20}, nullptr), room);
    EXPECT_EQ(w.Root()->FindTargetAt(dragged, &view, {500, 20}, nullptr), w.Root());
    // The point lies within dragged itself, whose rectangle runs from 59 to 66. An object cannot
    // be its own target, so the room around it answers.
    EXPECT_EQ(w.Root()->FindTargetAt(dragged, &view, {62, 62}, nullptr), room);
    DynArray* exclude = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4);
    // Append takes the address of an element, so the pointer needs a variable of the list's own
    // element type.
    ModelObject* t = table;
    exclude->Append(&t);
    // The same point gave table before. Once that is excluded the search falls back to the room
    // that holds it, not to the root.
    EXPECT_EQ(w.Root()->FindTargetAt(dragged, &view, {20, 20}, exclude), room);
    exclude->Destroy();
}

} // namespace
