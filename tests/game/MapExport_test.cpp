#include "tests/support/FileText.h"
#include "game/MapExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapTestSupport.h"
#include "game/MapReader.h"
#include "model/EntityRecord.h"

namespace {

// A sink that fails every write after the first n.
struct FailingSink : MapSink {
    int left;
    explicit FailingSink(int n) : left(n) {}
    int Write(const void*, int32_t) override { return left-- > 0 ? 0 : -1; }
};

} // namespace

TEST(MapExport, EmptyWrittenAndFailed)
{
    std::string dir = testing::TempDir() + "mapx_export/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ExportRun run;
    MapExportRequest request;
    request.world = run.world;
    request.path = dir + "level.map";
    request.walk = [&](SceneWalker& w) {
        for (size_t i = 0; i < run.objects.size(); i++)
            WalkSolid(w, run.objects[i], run.solids[i]);
        return 0;
    };
    AlertCatcher alerts;
    // Nothing in the model.
    EXPECT_EQ(RunMapExport(request), kMapExportEmpty);
    EXPECT_EQ(alerts.Texts().back(), "The model is empty.  You cannot export an empty model.");
    EXPECT_FALSE(std::filesystem::exists(request.path));

    // The walk stands in for the model's own; the model only has to hold an object.
    run.Add(Box(0, 0, 0, 120, 120, 120));
    MapReader reader(run.world);
    const int32_t origin[3] = {0, 0, 0};
    ModelObject* o = reader.MakePointEntityBox(origin, 1, 10, 10, 10);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(RunMapExport(request), kMapExportDone);
    std::string text = FileText(request.path);
    EXPECT_NE(text.find(" ( 100 100 100 )"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");

    // A folder that cannot take the file: reported, nothing in place, no stray temporary file.
    request.path = dir + "missing/level.map";
    EXPECT_EQ(RunMapExport(request), kMapExportFailed);
    EXPECT_EQ(alerts.Texts().back(), "The map file could not be written. Nothing was exported.");

    // Deleting every object empties the model again.
    run.world->root->RemoveChild(o);
    o->Destroy();
    request.path = dir + "level.map";
    EXPECT_EQ(RunMapExport(request), kMapExportEmpty);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The second pass (the entities) follows only a first pass that went to its end; a walk that
// stopped short puts no file in place.
TEST(MapExport, TheSecondPassRunsOnlyAfterAWholeFirstPass)
{
    const std::string dir = testing::TempDir() + "mapx_passes/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ExportRun run;
    run.Add(Box(0, 0, 0, 120, 120, 120));
    // The walk stands in for the model's own; the model only has to hold an object.
    MapReader reader(run.world);
    const int32_t origin[3] = {0, 0, 0};
    ASSERT_NE(reader.MakePointEntityBox(origin, 1, 10, 10, 10), nullptr);
    const struct {
        const char* name;
        int firstPass; // what the first walk answers
        std::vector<int32_t> passes; // the writer's pass flag at each walk
        int result;
    } cases[] = {
        {"whole", 0, {0, 1}, kMapExportDone},
        {"stopped short", -2, {0}, kMapExportFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> passes;
        MapExportRequest request;
        request.world = run.world;
        request.path = dir + c.name + ".map";
        request.walk = [&](SceneWalker& w) {
            passes.push_back(w.pass);
            for (size_t i = 0; i < run.objects.size(); i++)
                WalkSolid(w, run.objects[i], run.solids[i]);
            return passes.size() == 1 ? c.firstPass : 0;
        };
        AlertCatcher alerts;
        EXPECT_EQ(RunMapExport(request), c.result);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(std::filesystem::exists(request.path), c.result == kMapExportDone);
        if (c.result != kMapExportDone) {
            ASSERT_FALSE(alerts.Texts().empty());
            EXPECT_EQ(
                alerts.Texts().back(), "The map file could not be written. Nothing was exported.");
        }
    }
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), ".map") << "a stray file: " << e.path();
}

TEST(MapExport, FailedLineWritesAreCounted)
{
    FailingSink sink(3);
    MapWriter w;
    w.Init();
    w.Begin(&sink, 1, 2.54);
    EXPECT_EQ(w.failedWrites, 4); // seven header lines, three went through
    w.WriteLine("x\r\n");
    EXPECT_EQ(w.failedWrites, 5);
}

TEST(SceneWalker, SortListAndGather)
{
    ExportRun run;
    ModelObject* a = run.Add(Box(0, 0, 0, 1, 1, 1));
    ModelObject* b = run.Add(Box(0, 0, 0, 1, 1, 1));
    ObjectSortList list;
    list.Init(0, int32_t(sizeof(ModelObject*)), 4);
    list.mode = 1;
    EXPECT_EQ(list.Compare(&a, &b), 0);
    EntityRecord r;
    r.SetDefaults();
    r.StoreIn(a->GetAttributes());
    EXPECT_EQ(list.Compare(&a, &b), 0);
    r.StoreIn(b->GetAttributes());
    EXPECT_EQ(list.Compare(&a, &b), 1);
    list.mode = 2;
    EXPECT_EQ(list.Compare(&a, &b), 0);

    DynArray* points = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    for (int i = 0; i < 4; i++) {
        FixedPoint3 p = {i, 10 * i, 100 * i};
        points->Append(&p);
    }
    DynArray* idx = DynArray::Create(0, 2, 4);
    for (int16_t i : {3, 0, 2})
        idx->Append(&i);
    DynArray* out = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    SceneWalker::GatherPoints(points, idx, out);
    ASSERT_EQ(out->GetCount(), 3);
    FixedPoint3 p;
    out->GetItem(0, &p);
    EXPECT_EQ(p, (FixedPoint3{3, 30, 300}));
    out->GetItem(2, &p);
    EXPECT_EQ(p, (FixedPoint3{2, 20, 200}));
    points->Destroy();
    idx->Destroy();
    out->Destroy();
}
