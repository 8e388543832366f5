// The export walk, checked with a walker that records every call it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/SceneWalker.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/Services.h"

namespace {

// Turns the walk into data a test can compare: the order of calls goes into log as text, while
// bulky arguments go into vectors of their own. Its negative answers are deliberate, as the tests
// still expect Export to answer 0.
class RecordingWalker : public SceneWalker {
public:
    explicit RecordingWalker(int entities) : entities_(entities) {}
    // Objects are known by address, so a test must fill names before the walk. An address that is
    // not listed shows up as "?" in the log, which makes the comparison fail visibly instead of
    // crashing.
    std::string Name(const void* p) const
    {
        for (size_t i = 0; i < names.size(); i++)
            if (names[i].first == p)
                return names[i].second;
        return "?";
    }
    void SetCurrentGroup(ModelObject* o) override { log.push_back("SetCurrentGroup " + Name(o)); }
    int BeginGroup(DynArray* v, ColorPair in, ColorPair out, int32_t layer) override
    {
        log.push_back("BeginGroup");
        // The vertex list is kept as a pointer and not copied, so it serves to check identity with
        // the object's own list while that object lives.
        groups.push_back({v, in, out, layer});
        return -1; // answers are not looked at
    }
    int EndGroup() override
    {
        log.push_back("EndGroup");
        return -2;
    }
    void SetCurrentSurface(const SurfaceRender* r) override { log.push_back("SetCurrentSurface"); }
    // Copies the indices out of the list so that they can be compared after the walk, when the
    // list passed in may no longer hold them. A null list is recorded as a face without indices.
    int BeginSurface(
        DynArray* list, ColorPair in, ColorPair out, Fixed nx, Fixed ny, Fixed nz) override
    {
        log.push_back("BeginSurface");
        std::vector<uint16_t> indices;
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); i++) {
            int16_t index = 0;
            list->GetItem(i, &index);
            // The slot is read as a signed 16-bit value and cast back, so large indices survive:
            // 40000 is read as -25536 and becomes 40000 again.
            indices.push_back(uint16_t(index));
        }
        surfaces.push_back({indices, in, out, {nx, ny, nz}});
        return -1;
    }
    int EndSurface() override
    {
        log.push_back("EndSurface");
        return -1;
    }
    // The one answer a test chooses: it decides whether groups are announced with BeginEntityGroup
    // and EndEntityGroup.
    int WantsEntities() override { return entities_; }
    int BeginEntityGroup(int32_t layer, int32_t, int32_t) override
    {
        log.push_back("BeginEntityGroup " + std::to_string(layer));
        return -1;
    }
    int EndEntityGroup() override
    {
        log.push_back("EndEntityGroup");
        return -1;
    }
    void SetCurrentFeature(const SurfaceFeature* f) override
    {
        log.push_back("SetCurrentFeature " + Name(f));
    }
    int AddPolygon(DynArray* points, uint32_t a, uint32_t b, int32_t side, int32_t kind) override
    {
        // The line reads side, kind, point count, with -1 standing for a null list so that it
        // differs from an empty one.
        log.push_back("AddPolygon " + std::to_string(side) + " " + std::to_string(kind) + " "
            + std::to_string(points != nullptr ? points->GetCount() : -1));
        polygonColours.push_back({a, b});
        return -1;
    }
    int EndPolygon() override
    {
        log.push_back("EndPolygon");
        return -1;
    }

    struct Group {
        const DynArray* vertices;
        ColorPair in, out;
        int32_t layer;
    };
    struct Face {
        std::vector<uint16_t> indices;
        ColorPair in, out;
        Fixed normal[3];
    };
    std::vector<std::pair<const void*, std::string>> names;
    std::vector<std::string> log;
    std::vector<Group> groups;
    std::vector<Face> surfaces;
    std::vector<std::pair<uint32_t, uint32_t>> polygonColours;

private:
    int entities_;
};

// Builds the calls expected for one object whose surfaces carry no features. A box with 6 faces
// gives 2 + 6 * 3 + 1 = 21 entries.
std::vector<std::string> ShapeCalls(const std::string& name, int faces)
{
    std::vector<std::string> calls = {"SetCurrentGroup " + name, "BeginGroup"};
    for (int i = 0; i < faces; i++) {
        calls.push_back("SetCurrentSurface");
        calls.push_back("BeginSurface");
        calls.push_back("EndSurface");
    }
    calls.push_back("EndGroup");
    return calls;
}

void Append(std::vector<std::string>* to, const std::vector<std::string>& calls)
{
    to->insert(to->end(), calls.begin(), calls.end());
}

TEST(ModelExportTest, AnEmptyModelMakesNoCallAtAll)
{
    DesignLayersWorld w({"L"}, 0);
    // Entities are asked for here, so the empty log also shows that the root is not announced as
    // an entity group.
    RecordingWalker walker(1);
    EXPECT_EQ(w.Root()->Export(&walker), 0);
    EXPECT_TRUE(walker.log.empty());
}

TEST(ModelExportTest, ObjectsThenTheirMembersAndGroupsOnlyAsEntities)
{
    DesignLayersWorld w({"L0", "L1"}, 0);
    DesignObject* box = w.Box(0, 0, 0, 100, 50);
    DesignObject* inner = w.Box(10, 10, 0, 10, 10);
    DesignObject* outer = w.Group();
    DesignObject* nested = w.Group();
    DesignObject* a = w.Box(200, 0, 0, 10, 10);
    DesignObject* b = w.Box(220, 0, 0, 10, 10);
    w.Root()->AddChild(box);
    // A shaped object can have members too. The inner box is expected after the EndGroup of its
    // parent, not nested between the parent's calls.
    box->AddChild(inner);
    w.Root()->AddChild(outer);
    outer->AddChild(a);
    outer->AddChild(nested);
    nested->AddChild(b);
    // Gives the outer group a layer number other than 0, so that "BeginEntityGroup 1" proves the
    // number comes from the group.
    outer->SetLayer(&w.layers[1], 0);
    ASSERT_EQ(box->GetRenderNode(0)->CountPolygons(), 6);
    // The same model is walked twice. Without entities the calls about the two groups disappear,
    // but the boxes come in the same order, so the members are still reached through the groups.
    for (int entities : {1, 0}) {
        SCOPED_TRACE(entities);
        RecordingWalker walker(entities);
        walker.names = {{box, "box"}, {inner, "inner"}, {outer, "outer"}, {nested, "nested"},
            {a, "a"}, {b, "b"}};
        EXPECT_EQ(w.Root()->Export(&walker), 0);
        std::vector<std::string> want;
        Append(&want, ShapeCalls("box", 6));
        Append(&want, ShapeCalls("inner", 6));
        if (entities)
            Append(&want, {"SetCurrentGroup outer", "BeginEntityGroup 1"});
        Append(&want, ShapeCalls("a", 6));
        if (entities)
            Append(&want,
                {"SetCurrentGroup nested",
                    "BeginEntityGroup " + std::to_string(nested->GetLayer()->number)});
        Append(&want, ShapeCalls("b", 6));
        // The groups close innermost first, and the walker is told again which group is current
        // before each end, because the last object it was told of was a member.
        if (entities)
            Append(&want,
                {"SetCurrentGroup nested", "EndEntityGroup", "SetCurrentGroup outer",
                    "EndEntityGroup"});
        EXPECT_EQ(walker.log, want);
    }
}

TEST(ModelExportTest, GroupAndSurfaceArgumentsCarryColoursOpacityLayerAndNormal)
{
    DesignLayersWorld w({"L0", "L1", "L2"}, 0);
    DesignObject* box = w.Box(0, 0, 0, 16, 8);
    box->SetLayer(&w.layers[2], 0);
    // At full opacity, side 0 paints the inside and side 2 the outside, so the two calls leave
    // different colours for in and out.
    box->SetColor({0x1111, 0x2222, 0x3333}, 0xFFFF, 0);
    box->SetColor({0x4444, 0x5555, 0x6666}, 0xFFFF, 2);
    w.Root()->AddChild(box);
    // One face with colours of its own.
    RenderNode* node = box->GetRenderNode(0);
    SurfaceRender* top = nullptr;
    // The face is found by its normal and not by a fixed index. A length of 1 is stored as 256 in
    // worldNormal, so 256 in the third component means facing straight along positive z.
    for (int32_t i = 0; i < node->CountPolygons(); i++)
        if (node->GetPolygon(i)->worldNormal[2] == 256)
            top = node->GetPolygon(i);
    ASSERT_NE(top, nullptr);
    Surface* s = box->GetSurface(top->face);
    // Side 1 paints both sides, which is why this face is expected to report the same first colour
    // word for in and out while its neighbours keep the object's colours.
    s->SetColor({0x7777, 0x8888, 0x9999}, 0x8000, 1);
    RecordingWalker walker(0);
    box->Export(&walker);
    ASSERT_EQ(walker.groups.size(), 1u);
    const RecordingWalker::Group& g = walker.groups[0];
    EXPECT_EQ(g.vertices, box->worldVertices);
    EXPECT_EQ(g.layer, 2);
    // A colour and its opacity travel in two words. The first component fills the low half of a
    // and the second its high half; the third goes low in b with the opacity above it. So 0x1111,
    // 0x2222, 0x3333 at 0xFFFF give 0x22221111 and 0xFFFF3333.
    EXPECT_EQ(g.in.a, 0x22221111u);
    EXPECT_EQ(g.in.b, 0xFFFF3333u);
    EXPECT_EQ(g.out.a, 0x55554444u);
    EXPECT_EQ(g.out.b, 0xFFFF6666u);
    ASSERT_EQ(walker.surfaces.size(), size_t(node->CountPolygons()));
    for (int32_t i = 0; i < node->CountPolygons(); i++) {
        // Indexing both by i also pins the order: the surfaces must arrive in the order of the
        // node's polygons.
        const RecordingWalker::Face& f = walker.surfaces[size_t(i)];
        const SurfaceRender* r = node->GetPolygon(i);
        EXPECT_EQ(f.indices, std::vector<uint16_t>(r->indices.begin(), r->indices.end()));
        // The walker gets the stored normal shifted up by 16 bits, still in units of 256: a
        // component of 256 arrives as 16777216.
        for (int a = 0; a < 3; a++)
            EXPECT_EQ(f.normal[a], Fixed(r->worldNormal[a]) * 65536);
        if (r == top) {
            EXPECT_EQ(f.in.a, 0x88887777u);
            EXPECT_EQ(f.in.b, 0x80009999u);
            EXPECT_EQ(f.out.a, 0x88887777u);
        } else {
            EXPECT_EQ(f.in.a, 0x22221111u);
            EXPECT_EQ(f.out.b, 0xFFFF6666u);
        }
    }
}

TEST(ModelExportTest, FeaturesFollowTheirSurfaceBySideInListOrder)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* box = w.Box(0, 0, 0, 64, 64);
    w.Root()->AddChild(box);
    SurfaceRender* first = box->GetRenderNode(0)->GetPolygon(0);
    Surface* s = box->GetSurface(first->face);
    // Puts a five-point polygon feature on the given side of the surface. The outline is destroyed
    // as soon as the polygon is made, and the walk must still report five points, so the feature
    // may not lean on the caller's list.
    auto add = [&](int side, double u) {
        DynArray* square = OutlineList({{0, 0}, {0, 4}, {4, 4}, {4, 0}, {2, -2}});
        SurfaceFeature* f = s->NewFeature();
        f->Init();
        f->MakePolygon(square, F(u), F(8));
        square->Destroy();
        s->AddFeature(f, side);
        return f;
    };
    // Added with sides 2, 0, 1, 0 on purpose, so that the adding order differs from the expected
    // order by side. The two on side 0 show that features sharing a side keep their list order.
    SurfaceFeature* outside = add(2, 30);
    SurfaceFeature* inside = add(0, 10);
    SurfaceFeature* through = add(1, 20);
    SurfaceFeature* inside2 = add(0, 40);
    RecordingWalker walker(0);
    walker.names
        = {{outside, "outside"}, {inside, "inside"}, {through, "through"}, {inside2, "inside2"}};
    // Exports a single surface directly, so no SetCurrentGroup or BeginGroup comes before it.
    box->ExportSurface(&walker, first);
    // "AddPolygon 0 3 5" means side 0, kind 3 and five points. The features lie between
    // BeginSurface and EndSurface, so they belong to the surface still open.
    const std::vector<std::string> want = {"SetCurrentSurface", "BeginSurface",
        "SetCurrentFeature inside", "AddPolygon 0 3 5", "EndPolygon", "SetCurrentFeature inside2",
        "AddPolygon 0 3 5", "EndPolygon", "SetCurrentFeature through", "AddPolygon 1 3 5",
        "EndPolygon", "SetCurrentFeature outside", "AddPolygon 2 3 5", "EndPolygon", "EndSurface"};
    EXPECT_EQ(walker.log, want);
}

// Members that carry entity records are ordered by the array's own sort; the object's own
// member list is left as it was.
TEST(ModelExportTest, MembersGoInTheOrderOfTheEntitySort)
{
    DesignLayersWorld w({"L"}, 0);
    std::vector<DesignObject*> boxes;
    // Marked and unmarked boxes are mixed, so that the sort has unmarked members to deal with
    // between the marked ones.
    const bool entity[] = {true, false, true, true, false, true};
    RecordingWalker walker(0);
    for (int i = 0; i < 6; i++) {
        DesignObject* o = w.Box(i * 20, 0, 0, 10, 10);
        w.Root()->AddChild(o);
        if (entity[i]) {
            // The bytes hardly matter here: the comparison below looks for an attribute of this
            // type and never reads its contents.
            std::vector<uint8_t> record(3386, 0);
            record[0] = 2;
            o->GetAttributes()->Add(kAttributeHexen, "Hexen", 5, record.data(), 3386);
        }
        boxes.push_back(o);
        walker.names.push_back({o, std::to_string(i)});
    }
    // The array's sort with the same comparison, applied here to a copy.
    class Reference : public DynArray {
    public:
        // Answers 1 when both members carry a record, whichever way round they are passed, and 0
        // otherwise. That is no proper ordering, so the result depends on the steps of DynArray's
        // sort. The expected order is therefore worked out by running that sort instead of being
        // written down; a different sorting algorithm could change the export order.
        int Compare(const void* a, const void* b) override
        {
            auto has = [](const ModelObject* o) {
                Attribute* r = nullptr;
                return o->GetAttributes() != nullptr
                    && o->GetAttributes()->FindByType(kAttributeHexen, &r) != 0;
            };
            return has(*static_cast<ModelObject* const*>(a))
                    && has(*static_cast<ModelObject* const*>(b))
                ? 1
                : 0;
        }
    } reference;
    reference.Init(0, int32_t(sizeof(ModelObject*)), 4);
    // Sorting happens on a copy of the pointers, taken before the export, so the expectation
    // neither disturbs the model nor depends on the walk.
    w.Root()->members->CopyTo(&reference);
    reference.Sort();
    std::vector<std::string> want;
    for (int32_t i = 0; i < reference.GetCount(); i++) {
        ModelObject* o = nullptr;
        reference.GetItem(i, &o);
        want.push_back("SetCurrentGroup " + walker.Name(o));
    }
    w.Root()->Export(&walker);
    std::vector<std::string> got;
    // Keeps just the lines that name an object; the faces in between say nothing about member
    // order.
    for (const std::string& s : walker.log)
        if (s.rfind("SetCurrentGroup", 0) == 0)
            got.push_back(s);
    EXPECT_EQ(got, want);
    // The export may sort for its own use, but the root must still list the boxes as they were
    // added.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(w.Root()->GetMember(i), boxes[size_t(i)]);
}

} // namespace

namespace {

// Shared between the progress hook, which adds to calls and reads cancelFrom, and the test that
// installs it.
struct ProgressSteps {
    std::vector<std::pair<int32_t, int>> calls;
    size_t cancelFrom = 0; // the call (from 1) from which the user has cancelled; 0 never
};
// The hook lambdas capture nothing, so they reach their record through this one static object. It
// outlives a test, so a test using it has to reset it first.
ProgressSteps& Steps()
{
    static ProgressSteps steps;
    return steps;
}

} // namespace

// The base walker's end of an object: one more object on the progress window, which is stepped
// again; a cancel seen at that second step answers -2, an error pending -3.
TEST(ModelExportTest, TheBaseWalkersEndOfAnObjectStepsTheProgressAndTellsWhyToStop)
{
    // A cancel from call 1 is still in force at the second step, so it gives -2 like a cancel from
    // call 2. The last case fixes the priority: with both reasons present, the cancel wins over
    // the -3 of the error.
    const struct {
        const char* what;
        size_t cancelFrom;
        int32_t errorPending;
        int answer;
    } cases[] = {
        {"runs on", 0, 0, 0},
        {"cancelled before the object", 1, 0, -2},
        {"cancelled at the second step", 2, 0, -2},
        {"an error pending", 0, 1, -3},
        {"cancelled with an error pending", 2, 1, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset clears the whole record, cancelFrom included, so it has to come before the
        // next line.
        Steps() = {};
        Steps().cancelFrom = c.cancelFrom;
        ModelProgressHook = [](int32_t position, int mode) {
            ProgressSteps& s = Steps();
            s.calls.push_back({position, mode});
            // The call has already been added, so size() is its number counted from 1: with
            // cancelFrom 2 the first call answers 0 and the second 1.
            return s.cancelFrom != 0 && s.calls.size() >= s.cancelFrom ? 1 : 0;
        };
        ErrorPendingFlag = c.errorPending;
        SceneWalker walker;
        walker.Init();
        const int answer = walker.EndGroup();
        // Hook and flag are global. They are put back before the checks so that neither the next
        // case nor a later test runs with them set.
        ModelProgressHook = nullptr;
        ErrorPendingFlag = 0;
        EXPECT_EQ(answer, c.answer);
        // Both steps are expected in every case: a cancel at the first one or a pending error does
        // not skip the second.
        const std::vector<std::pair<int32_t, int>> both = {{1, 1}, {0, 2}};
        EXPECT_EQ(Steps().calls, both);
    }
    // Without a progress window only the pending error counts.
    SceneWalker walker;
    EXPECT_EQ(walker.EndGroup(), 0);
    ErrorPendingFlag = 1;
    EXPECT_EQ(walker.EndGroup(), -3);
    ErrorPendingFlag = 0;
}

// A walk with the base walker steps the progress window for every object and every member.
TEST(ModelExportTest, AWalkStepsTheProgressForEachObjectAndEachMember)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* group = w.Group();
    w.Root()->AddChild(group);
    group->AddChild(w.Box(0, 0, 0, 10, 10));
    group->AddChild(w.Box(20, 0, 0, 10, 10));
    w.Root()->AddChild(w.Box(40, 0, 0, 10, 10));
    Steps() = {};
    ModelProgressHook = [](int32_t position, int mode) {
        Steps().calls.push_back({position, mode});
        return 0;
    };
    SceneWalker walker;
    walker.Init();
    EXPECT_EQ(w.Root()->Export(&walker), 0);
    ModelProgressHook = nullptr;
    // Each of the three boxes ends with a step of its own and a second one; each of the four
    // members (the group, its two boxes, the last box) is one more step of the walk.
    size_t seconds = 0, ones = 0;
    // Mode 2 marks the second step at the end of an object. Any other mode counts as a one, so
    // first steps and member steps fall together, making 10 calls in all.
    for (const auto& call : Steps().calls)
        (call.second == 2 ? seconds : ones)++;
    EXPECT_EQ(seconds, 3u);
    EXPECT_EQ(ones, 3u + 4u);
}
