// Real documents exported through the model's own walk, compared with the writer's text for
// the same solids walked by hand; textures on faces; the import back into a document.
#include "tests/support/FileText.h"
#include "game/ModelMapExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "MapTestSupport.h"
#include "game/MapImport.h"
#include "game/MapReader.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/Layer.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "platform/Transform.h"

namespace {

Fixed F(double v) { return Fixed(std::lround(v * 65536.0)); }

std::string TempPath(const char* name)
{
    std::string dir = testing::TempDir() + "model_map_export/";
    std::filesystem::create_directories(dir);
    return dir + name;
}

struct Doc {
    DesignDocument* d = new DesignDocument;
    Doc() { EXPECT_EQ(d->Init(), 0); }
    ~Doc() { d->Destroy(); }
    DesignObject* New()
    {
        auto* o = static_cast<DesignObject*>(d->world->NewObject());
        o->Init(d->world);
        o->SetLayer(d->LayerAt(0), 0);
        return o;
    }
    // The outline on the xy plane extruded `height` up from z = 0.
    DesignObject* Extruded(std::initializer_list<std::pair<double, double>> points, double height)
    {
        DesignObject* o = New();
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (auto [u, v] : points) {
            FixedPoint2 p = {F(u), F(v)};
            outline->Append(&p);
        }
        o->MakeExtrusion(3, 1, outline, 0, F(height));
        outline->Destroy();
        return o;
    }
    // An extruded square on the xy plane, `height` high, its low corner at (x, y, z).
    DesignObject* Box(double x, double y, double z, double size, double height)
    {
        DesignObject* o = Extruded({{0.0, 0.0}, {0.0, size}, {size, size}, {size, 0.0}}, height);
        o->SetTranslation(F(x), F(y), F(z));
        return o;
    }
    // A concave L of six corners, 120 units along x and y, 36 thick and 48 high.
    DesignObject* LShape()
    {
        return Extruded(
            {{0.0, 0.0}, {0.0, 120.0}, {36.0, 120.0}, {36.0, 36.0}, {120.0, 36.0}, {120.0, 0.0}},
            48);
    }
    DesignObject* Group()
    {
        DesignObject* g = New();
        g->MakeGroup();
        return g;
    }
};

// The box a shape's world points span.
TestSolid ExportSolidOf(const ModelObject* o)
{
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (int32_t i = 0; i < o->worldVertices->GetCount(); i++) {
        FixedPoint3 p;
        o->worldVertices->GetItem(i, &p);
        const double c[3] = {p.x / 65536.0, p.y / 65536.0, p.z / 65536.0};
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    return Box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

// The members of an object in export order, by the walker's own sort.
std::vector<ModelObject*> Sorted(ModelObject* o)
{
    ObjectSortList list;
    list.Init(0, int32_t(sizeof(ModelObject*)), 4);
    list.mode = 1;
    for (int32_t i = 0; i < o->CountMembers(); i++) {
        ModelObject* m = o->GetMember(i);
        list.Append(&m);
    }
    list.Sort();
    std::vector<ModelObject*> out;
    for (int32_t i = 0; i < list.GetCount(); i++) {
        ModelObject* m = nullptr;
        list.GetItem(i, &m);
        out.push_back(m);
    }
    return out;
}

// The hand walk of the same tree: boxes as solids, groups as entity groups.
void HandWalk(SceneWalker& w, ModelObject* o)
{
    if (o->IsGroup())
        w.SetCurrentGroup(o), w.BeginEntityGroup(0, 0, 0);
    else if (o->parent)
        WalkSolid(w, o, ExportSolidOf(o), o->opacity);
    for (ModelObject* m : Sorted(o))
        HandWalk(w, m);
    if (o->IsGroup())
        w.SetCurrentGroup(o), w.EndEntityGroup();
}

// A map text with every brush's face lines replaced by its sorted set of planes, so that two
// texts that differ only in which corners name a face, or in the order of faces, compare equal.
std::vector<std::string> Canonical(const std::string& text)
{
    std::vector<std::string> out, brush;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.rfind(" (", 0) != 0) {
            if (!brush.empty()) {
                std::sort(brush.begin(), brush.end());
                out.insert(out.end(), brush.begin(), brush.end());
                brush.clear();
            }
            out.push_back(line);
            continue;
        }
        ParsedBrush b = ParseBrushes(line + "\n}\n")[0];
        const auto& p = b.planes[0];
        Point3d a = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
        Point3d c = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
        Point3d n = {a.y * c.z - a.z * c.y, a.z * c.x - a.x * c.z, a.x * c.y - a.y * c.x};
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        char key[160];
        // Rounded, and without the sign of a zero.
        auto r = [](double v) { return std::round(v * 1e4) / 1e4 + 0.0; };
        std::snprintf(key, sizeof key, "plane %.4f %.4f %.4f %.2f |%s", r(n.x / len), r(n.y / len),
            r(n.z / len), r((n.x * p[0].x + n.y * p[0].y + n.z * p[0].z) / len),
            line.substr(line.rfind(')') + 1).c_str());
        brush.push_back(key);
    }
    // Brushes that follow each other (a hollow object's slabs come in its faces' order) compare
    // as a set as well.
    std::vector<std::string> merged, run;
    auto flush = [&] {
        std::sort(run.begin(), run.end());
        merged.insert(merged.end(), run.begin(), run.end());
        run.clear();
    };
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == "{\r" && i + 1 < out.size() && out[i + 1].rfind("plane", 0) == 0) {
            std::string block;
            for (i++; i < out.size() && out[i] != "}\r"; i++)
                block += out[i] + "\n";
            run.push_back("{" + block + "}");
            continue;
        }
        flush();
        merged.push_back(out[i]);
    }
    flush();
    return merged;
}

TextureEntry* LoadedTexture(Document* d, const char* name)
{
    auto* t = new TextureEntry(&d->textures);
    t->SetName(name);
    t->image = TextureIO::NewImage(kImageMemory);
    t->imageRects[0] = {0, 0, 64, 32};
    return t;
}

SurfaceRender* FaceWithNormal(DesignObject* o, int axis, int sign)
{
    RenderNode* node = o->GetRenderNode(0);
    for (int32_t i = 0; i < node->CountPolygons(); i++)
        if (node->GetPolygon(i)->worldNormal[axis] * sign > 200)
            return node->GetPolygon(i);
    return nullptr;
}

} // namespace

TEST(ModelMapExport, ADocumentExportsThroughItsOwnWalkAsTheWriterDoesByHand)
{
    Doc doc;
    DesignObject* floor = doc.Box(0, 0, 0, 240, 12);
    DesignObject* pillar = doc.Box(48, 48, 12, 24, 120);
    DesignObject* door = doc.Group();
    DesignObject* leaf = doc.Box(120, 0, 12, 12, 96);
    doc.d->world->root->AddChild(floor);
    doc.d->world->root->AddChild(pillar);
    doc.d->world->root->AddChild(door);
    door->AddChild(leaf);
    // A room with an object inside it: the room's brush, then its member's.
    DesignObject* room = doc.Box(300, 0, 0, 120, 96);
    DesignObject* crate = doc.Box(330, 30, 0, 24, 24);
    doc.d->world->root->AddChild(room);
    room->AddChild(crate);
    EntityRecord record;
    record.SetDefaults();
    record.class_id = 143; // func_door
    record.StoreIn(door->GetAttributes());
    ASSERT_EQ(floor->GetRenderNode(0)->CountPolygons(), 6);

    AlertCatcher alerts;
    MapExportSetup setup;
    const std::string path = TempPath("real.map");
    ASSERT_EQ(ExportDocumentMap(doc.d, path, setup, 0), kMapExportDone);
    const std::string real = FileText(path);

    MapExportRequest request;
    request.world = doc.d->world;
    request.path = TempPath("hand.map");
    request.walk = [&](SceneWalker& w) {
        HandWalk(w, doc.d->world->root);
        return 0;
    };
    ASSERT_EQ(RunMapExport(request), kMapExportDone);
    const std::string hand = FileText(request.path);

    EXPECT_EQ(Canonical(real), Canonical(hand));
    const std::vector<ParsedBrush> brushes = ParseBrushes(real);
    // The room is written hollow: one slab for each of its six faces.
    ASSERT_EQ(brushes.size(), 10u);
    for (const ParsedBrush& b : brushes) {
        EXPECT_EQ(b.planes.size(), 6u);
        EXPECT_EQ(CheckClosedConvex(b, 0.5), "");
    }
    EXPECT_NE(real.find("\"classname\" \"func_door\""), std::string::npos);
    // The floor's top at 12 model units is 10 map units.
    EXPECT_NE(real.find("( 200 200 10 )"), std::string::npos);
}

TEST(ModelMapExport, FacesCarryTheTexturesOfTheirSurfacesWhenLoaded)
{
    Doc doc;
    DesignObject* box = doc.Box(0, 0, 0, 120, 120);
    doc.d->world->root->AddChild(box);
    TextureEntry* stone = LoadedTexture(doc.d, "stone1");
    SurfaceRender* top = FaceWithNormal(box, 2, 1);
    ASSERT_NE(top, nullptr);
    Surface* s = box->GetSurface(top->face);
    s->SetTexture(stone, 1);
    s->textureOffsetX = 16;
    s->textureOffsetY = -8;
    s->textureRotation = 90;
    s->textureScaleX = 0.5;
    // A texture whose file could not be read keeps its name on its faces, for the compiler
    // to find; with no image it is not fitted.
    auto* unloaded = new TextureEntry(&doc.d->textures);
    unloaded->SetName("missing");
    SurfaceRender* bottom = FaceWithNormal(box, 2, -1);
    box->GetSurface(bottom->face)->SetTexture(unloaded, 1);

    AlertCatcher alerts;
    const std::string path = TempPath("textured.map");
    ASSERT_EQ(ExportDocumentMap(doc.d, path, MapExportSetup(), 0), kMapExportDone);
    const std::string text = FileText(path);
    int stones = 0, nones = 0;
    for (size_t at = 0;
         (at = text.find(" stone1 16 -8 90.0 0.500 1.000 -1\r\n", at)) != std::string::npos; at++)
        stones++;
    for (size_t at = 0;
         (at = text.find(" None 0 0 0.0 1.000 1.000 -1\r\n", at)) != std::string::npos; at++)
        nones++;
    EXPECT_EQ(stones, 1);
    EXPECT_EQ(nones, 4);
    EXPECT_NE(text.find(" missing 0 0 0.0 1.000 1.000 -1\r\n"), std::string::npos);

    // The object's own texture serves every face; a surface's own one still wins on its face.
    TextureEntry* brick = LoadedTexture(doc.d, "brick");
    box->SetTexture(brick, 1);
    ASSERT_EQ(ExportDocumentMap(doc.d, path, MapExportSetup(), 0), kMapExportDone);
    const std::string again = FileText(path);
    EXPECT_EQ(again.find(" None "), std::string::npos);
    EXPECT_NE(again.find(" stone1 16 -8 90.0 0.500 1.000 -1"), std::string::npos);
    EXPECT_NE(again.find(" brick "), std::string::npos);
}

TEST(ModelMapExport, ImportedFacesTakeTexturesFromTheListAndUnloadableOnesStay)
{
    const std::string map = "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n"
                            " ( 100 100 0 ) ( 0 100 0 ) ( 0 0 0 ) Stone1 4 8 45 0.5 2 -1\r\n"
                            " ( 100 100 100 ) ( 100 0 100 ) ( 0 0 100 ) Stone1 0 0 0 1 1 -1\r\n"
                            " ( 100 0 100 ) ( 100 0 0 ) ( 0 0 0 ) wall 0 0 0 1 1 -1\r\n"
                            " ( 100 100 100 ) ( 0 100 100 ) ( 0 100 0 ) wall 0 0 0 1 1 -1\r\n"
                            " ( 0 100 100 ) ( 0 0 100 ) ( 0 0 0 ) wall 0 0 0 1 1 -1\r\n"
                            " ( 100 100 100 ) ( 100 100 0 ) ( 100 0 0 ) wall 0 0 0 1 1 -1\r\n"
                            "}\r\n}\r\n";
    Doc doc;
    MapReader reader(doc.d->world);
    reader.SetTextureList(&doc.d->textures);
    reader.SetLayer(doc.d->LayerAt(0));
    reader.BeginTextures();
    reader.ReadMapText(map.data(), map.size());
    EXPECT_EQ(reader.Counts().geometric_objects, 1);
    ASSERT_EQ(doc.d->textures.GetCount(), 2);
    TextureEntry* stone = doc.d->textures.FindByName("Stone1");
    TextureEntry* wall = doc.d->textures.FindByName("wall");
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(wall, nullptr);
    // A surface uses its texture once for each side.
    EXPECT_EQ(stone->CountSurfaceUsers(), 4);
    EXPECT_EQ(wall->CountSurfaceUsers(), 8);
    ModelObject* o = doc.d->world->root->GetMember(0);
    Surface* first = o->GetSurface(0);
    EXPECT_EQ(first->GetTexture(0), stone);
    EXPECT_EQ(first->GetTexture(2), stone);
    EXPECT_EQ(first->textureOffsetX, 4);
    EXPECT_EQ(first->textureOffsetY, 8);
    EXPECT_EQ(first->textureRotation, 45);
    EXPECT_DOUBLE_EQ(first->textureScaleX, 0.5);
    EXPECT_DOUBLE_EQ(first->textureScaleY, 2.0);
    EXPECT_EQ(static_cast<DesignObject*>(o)->GetLayer(), doc.d->LayerAt(0));

    // No WAD2 file: nothing loads, and both textures stay in the list for their surfaces.
    EXPECT_EQ(reader.LoadTextures(TempPath("none.wad").c_str()), 0);
    EXPECT_EQ(doc.d->textures.GetCount(), 2);
    EXPECT_FALSE(stone->HasImage());
    EXPECT_EQ(first->GetTexture(0), stone);
    // A second import finds the texture by name and adds no entry.
    MapReader again(doc.d->world);
    again.SetTextureList(&doc.d->textures);
    again.BeginTextures();
    again.ReadMapText(map.data(), map.size());
    again.LoadTextures(nullptr);
    EXPECT_EQ(doc.d->textures.GetCount(), 2);
    EXPECT_EQ(stone->CountSurfaceUsers(), 8);
}

TEST(MapImport, ANewDocumentFromTheFileWithProgressTexturesAndReport)
{
    // A document exported, read back into a new one and exported again gives the same brushes.
    Doc doc;
    doc.d->world->root->AddChild(doc.Box(0, 0, 0, 240, 12));
    doc.d->world->root->AddChild(doc.Box(60, 60, 12, 24, 120));
    AlertCatcher alerts;
    const std::string first = TempPath("round1.map");
    ASSERT_EQ(ExportDocumentMap(doc.d, first, MapExportSetup(), 0), kMapExportDone);

    std::vector<std::string> calls;
    ImportCounts reported;
    std::string wadTitle;
    MapImportServices s;
    s.open = [&](const char* message, const char* line, int64_t total) {
        calls.push_back(
            std::string("open ") + message + " | " + line + " | " + std::to_string(total));
    };
    s.close = [&] { calls.push_back("close"); };
    s.chooseWad = [&](const char* title, std::string*) { return wadTitle = title, false; };
    s.report = [&](const char* title, const ImportCounts& c) {
        calls.push_back(std::string("report ") + title);
        reported = c;
    };
    ImportCounts counts;
    DesignDocument* back = ImportMapDocument(first, s, &counts);
    ASSERT_NE(back, nullptr);
    const std::string size = std::to_string(std::filesystem::file_size(first));
    const std::vector<std::string> want = {"open Kelbor Gridwork | Reading: round1.map | " + size,
        "close", "open Kelbor Gridwork | Adding WAD2 textures from \"kelbor.wad\"... | 1", "close",
        "report Hexen 2 Map Status"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(wadTitle, "Find kelbor.wad:");
    EXPECT_EQ(reported.geometric_objects, 2);
    EXPECT_EQ(counts.geometric_objects, 2);
    EXPECT_EQ(reported.invalid_geometries, 0);
    // The player start the export added comes back as an entity box.
    EXPECT_EQ(reported.entities, 1);
    ASSERT_EQ(back->world->root->CountMembers(), 3);
    // Untextured faces name "None": it is the one texture, unloaded, in the new document.
    ASSERT_EQ(back->textures.GetCount(), 1);
    EXPECT_STREQ(back->textures.Get(0)->GetName(), "None");
    EXPECT_FALSE(back->textures.Get(0)->HasImage());
    for (int32_t i = 0; i < back->world->root->CountMembers(); i++)
        EXPECT_EQ(static_cast<DesignObject*>(back->world->root->GetMember(i))->GetLayer(),
            back->LayerAt(0));

    const std::string second = TempPath("round2.map");
    ASSERT_EQ(ExportDocumentMap(back, second, MapExportSetup(), 0), kMapExportDone);
    const std::vector<ParsedBrush> a = ParseBrushes(FileText(first)),
                                   b = ParseBrushes(FileText(second));
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    std::vector<std::string> ca = Canonical(FileText(first)), cb = Canonical(FileText(second));
    auto planes = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            for (size_t at = l.find("plane"); at != std::string::npos; at = l.find("plane", at + 1))
                out.push_back(l.substr(at, l.find('|', at) - at));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(planes(ca).size(), 12u);
    EXPECT_EQ(planes(ca), planes(cb));
    back->Destroy();
}

// Add Textures finds a level's WAD files where the import found them: relative names from the
// imported map's folder ('\\' a separator too), then, once saved, from the document's own.
TEST(MapImport, AddTexturesFindsTheWadsByTheImportsRule)
{
    const std::string folder = TempPath("wadrule/");
    std::filesystem::create_directories(folder + "maps");
    const std::string map = folder + "maps/level.map";
    std::ofstream(map, std::ios::binary) << "{\n\"classname\" \"worldspawn\"\n\"wad\" "
                                            "\"kelbor.wad; ..\\gfx\\other.wad;/abs/x.wad\"\n}\n";
    AlertCatcher alerts;
    MapImportServices services;
    services.chooseWad = [](const char*, std::string*) { return false; };
    DesignDocument* d = ImportMapDocument(map, services, nullptr);
    ASSERT_NE(d, nullptr);
    const std::vector<std::string> want
        = {folder + "maps/kelbor.wad", folder + "maps/../gfx/other.wad", "/abs/x.wad"};
    EXPECT_EQ(ImportWadPaths(d, map), want);
    // Whatever the document's own file, while it is the imported level.
    EXPECT_EQ(DocumentWadPaths(d, ""), want);
    EXPECT_EQ(DocumentWadPaths(d, folder + "elsewhere/level.GWX"), want);
    // A document not imported here: from its own folder.
    d->importedMap.clear();
    EXPECT_EQ(DocumentWadPaths(d, folder + "docs/level.GWX"),
        (std::vector<std::string>{
            folder + "docs/kelbor.wad", folder + "docs/../gfx/other.wad", "/abs/x.wad"}));
    d->Destroy();
}

// The reader's own import of a file into the document it is given: the reading under the
// progress window, the WAD question and texture step, the report; a missing file reads nothing.
TEST(MapImport, TheReadersImportOfAFileIsTheWholeImport)
{
    const std::string path = TempPath("whole.map");
    std::ofstream(path, std::ios::binary) << std::string(
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 100 100 0 ) ( 0 100 0 ) ( 0 0 0 ) rock 0 0 0 1 1\n"
        "( 100 100 100 ) ( 100 0 100 ) ( 0 0 100 ) rock 0 0 0 1 1\n"
        "( 100 0 100 ) ( 100 0 0 ) ( 0 0 0 ) rock 0 0 0 1 1\n"
        "( 100 100 100 ) ( 0 100 100 ) ( 0 100 0 ) rock 0 0 0 1 1\n"
        "( 0 100 100 ) ( 0 0 100 ) ( 0 0 0 ) rock 0 0 0 1 1\n"
        "( 100 100 100 ) ( 100 100 0 ) ( 100 0 0 ) rock 0 0 0 1 1\n}\n}\n");
    std::vector<std::string> calls;
    MapImportServices s;
    s.open = [&](const char*, const char* line, int64_t total) {
        calls.push_back(std::string("open ") + line + " " + std::to_string(total));
    };
    s.close = [&] { calls.push_back("close"); };
    s.chooseWad = [&](const char* title, std::string*) {
        calls.push_back(std::string("asked ") + title);
        return false;
    };
    s.report = [&](const char* title, const ImportCounts& c) {
        calls.push_back(std::string(title) + " " + std::to_string(c.geometric_objects));
    };
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    MapReader reader(d->world);
    reader.SetDocument(d);
    reader.SetServices(&s);
    EXPECT_EQ(reader.ReadMapFile(TempPath("not-there.map").c_str()), -1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(reader.ReadMapFile(path.c_str()), 0);
    const std::string size = std::to_string(std::filesystem::file_size(path));
    const std::vector<std::string> want = {"open Reading: whole.map " + size, "close",
        "asked Find kelbor.wad:", "open Adding WAD2 textures from \"kelbor.wad\"... 1", "close",
        "Hexen 2 Map Status 1"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(d->world->root->CountMembers(), 1);
    ASSERT_EQ(d->textures.GetCount(), 1);
    EXPECT_STREQ(d->textures.Get(0)->GetName(), "rock");
    // Its hooks named that one import: none is left behind.
    EXPECT_EQ(reader.cancelCheck, nullptr);
    EXPECT_EQ(reader.textureCancelCheck, nullptr);
    d->Destroy();
}

// A cancelled reading keeps the objects made before it, still runs the texture step and shows
// the report; a file that cannot be read makes no document.
TEST(MapImport, ACancelKeepsWhatWasReadAndAnUnreadableFileMakesNoDocument)
{
    const std::string path = TempPath("cancel.map");
    {
        std::ofstream out(path, std::ios::binary);
        out << "{\n\"classname\" \"worldspawn\"\n";
        // Twenty boxes side by side, each its own room.
        for (int i = 0; i < 20; i++) {
            const std::string x0 = std::to_string(200 * i), x1 = std::to_string(200 * i + 100);
            out << "{\n( " << x1 << " 100 0 ) ( " << x0 << " 100 0 ) ( " << x0
                << " 0 0 ) a 0 0 0 1 1\n"
                << "( " << x1 << " 100 100 ) ( " << x1 << " 0 100 ) ( " << x0
                << " 0 100 ) a 0 0 0 1 1\n"
                << "( " << x1 << " 0 100 ) ( " << x1 << " 0 0 ) ( " << x0 << " 0 0 ) a 0 0 0 1 1\n"
                << "( " << x1 << " 100 100 ) ( " << x0 << " 100 100 ) ( " << x0
                << " 100 0 ) a 0 0 0 1 1\n"
                << "( " << x0 << " 100 100 ) ( " << x0 << " 0 100 ) ( " << x0
                << " 0 0 ) a 0 0 0 1 1\n"
                << "( " << x1 << " 100 100 ) ( " << x1 << " 100 0 ) ( " << x1
                << " 0 0 ) a 0 0 0 1 1\n}\n";
        }
        out << "}\n";
    }
    int asked = 0, reports = 0, closes = 0, wadsAsked = 0;
    ImportCounts reported;
    MapImportServices s;
    // Cancel pressed once, at the 31st question: lines 1 and 2, three boxes of eight lines, and
    // four lines of the fourth were read.
    s.cancelled = [&] { return ++asked == 31 ? 1 : 0; };
    s.close = [&] { closes++; };
    s.report = [&](const char* title, const ImportCounts& counts) {
        reports++;
        reported = counts;
        EXPECT_STREQ(title, "Hexen 2 Map Status");
    };
    s.chooseWad = [&](const char*, std::string*) { return wadsAsked++, false; };
    AlertCatcher alerts;
    DesignDocument* part = ImportMapDocument(path, s, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->world->root->CountMembers(), 3);
    EXPECT_GE(asked, 31);
    // The texture step ran (it asked for the WAD the map names none of) and closed its window.
    EXPECT_EQ(wadsAsked, 1);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported.geometric_objects, 3);
    ASSERT_FALSE(reported.notes.empty());
    EXPECT_NE(reported.notes.back().find("cancelled"), std::string::npos);
    EXPECT_TRUE(alerts.Texts().empty());
    part->Destroy();
    reports = 0;

    s.cancelled = nullptr;
    DesignDocument* whole = ImportMapDocument(path, s, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->world->root->CountMembers(), 20);
    EXPECT_EQ(reports, 1);
    whole->Destroy();

    EXPECT_EQ(ImportMapDocument(TempPath("no-such.map"), s, nullptr), nullptr);
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], "The map file could not be read.");
}

TEST(MapImport, BrushEntitiesAreGroupsCentredOnTheirMembersAndEveryAddedObjectIsAnnounced)
{
    // A door of two brushes well away from the origin, then a torch at (100, 200, 50).
    auto brush = [](int x0, int x1) {
        const std::string a = std::to_string(x0), b = std::to_string(x1);
        return "{\n( " + b + " 100 0 ) ( " + a + " 100 0 ) ( " + a + " 0 0 ) w 0 0 0 1 1\n( " + b
            + " 100 100 ) ( " + b + " 0 100 ) ( " + a + " 0 100 ) w 0 0 0 1 1\n( " + b
            + " 0 100 ) ( " + b + " 0 0 ) ( " + a + " 0 0 ) w 0 0 0 1 1\n( " + b + " 100 100 ) ( "
            + a + " 100 100 ) ( " + a + " 100 0 ) w 0 0 0 1 1\n( " + a + " 100 100 ) ( " + a
            + " 0 100 ) ( " + a + " 0 0 ) w 0 0 0 1 1\n( " + b + " 100 100 ) ( " + b + " 100 0 ) ( "
            + b + " 0 0 ) w 0 0 0 1 1\n}\n";
    };
    const std::string path = TempPath("door.map");
    std::ofstream(path, std::ios::binary)
        << "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_door\"\n"
        << brush(100, 200) << brush(300, 400) << "}\n"
        << "{\n\"classname\" \"light_torch_egypt\"\n\"origin\" \"100 200 50\"\n}\n";
    std::vector<std::tuple<ModelObject*, int32_t, int32_t>> notices;
    MapImportServices s;
    s.objectAdded = [&](ModelObject* o, int32_t code, int32_t notice) {
        notices.emplace_back(o, code, notice);
    };
    ImportCounts counts;
    DesignDocument* d = ImportMapDocument(path, s, &counts);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(counts.geometric_objects, 2);
    EXPECT_EQ(counts.entities, 2);
    ModelObject* root = d->world->root;
    ASSERT_EQ(root->CountMembers(), 2);
    ModelObject* group = root->GetMember(0);
    ASSERT_TRUE(group->IsGroup());
    ASSERT_EQ(group->CountMembers(), 2);
    EXPECT_EQ(static_cast<DesignObject*>(group)->GetMark(), 8);

    // The group stands at the centre of its members' bounds: x 120..480, y and z 0..120 in
    // model units (map units times 6/5).
    const FixedPoint3 at = group->localTransform->GetTranslation();
    EXPECT_EQ(at.x, 300 << 16);
    EXPECT_EQ(at.y, 60 << 16);
    EXPECT_EQ(at.z, 60 << 16);
    // Its members did not move: their world corners are the file's, scaled.
    std::vector<std::vector<double>> spans;
    for (int i = 0; i < 2; i++) {
        const ModelObject* m = group->GetMember(i);
        std::vector<double> span = {1e9, -1e9, 1e9, -1e9};
        for (int32_t k = 0; k < m->worldVertices->GetCount(); k++) {
            FixedPoint3 p;
            m->worldVertices->GetItem(k, &p);
            span[0] = std::min(span[0], p.x / 65536.0), span[1] = std::max(span[1], p.x / 65536.0);
            span[2] = std::min(span[2], p.z / 65536.0), span[3] = std::max(span[3], p.z / 65536.0);
        }
        for (double& v : span)
            v = std::round(v * 100) / 100;
        spans.push_back(span);
    }
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans, (std::vector<std::vector<double>>{{120, 240, 0, 120}, {360, 480, 0, 120}}));

    // Both brushes and the torch's box were announced as added, in the order they were made.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(std::get<0>(notices[0]), group->GetMember(0));
    EXPECT_EQ(std::get<0>(notices[1]), group->GetMember(1));
    EXPECT_EQ(std::get<0>(notices[2]), root->GetMember(1));
    for (const auto& n : notices) {
        EXPECT_EQ(std::get<1>(n), 3);
        EXPECT_EQ(std::get<2>(n), 1011);
    }
    d->Destroy();
}

namespace {
int g_pictureReads = 0;
// Every WAD2 file lists three textures whose pictures cannot be read.
class ThreeFailingLumps : public TextureServices {
public:
    int ReadPicture(int32_t, const char*, const uint8_t*, int32_t, K_Offscreen**) override
    {
        g_pictureReads++;
        return -1;
    }
    int ListWadTextures(const char*, std::vector<WadLumpChoice>* out) override
    {
        for (const char* name : {"ash", "brick", "clay"}) {
            WadLumpChoice c;
            std::strncpy(c.name, name, sizeof c.name - 1);
            out->push_back(c);
        }
        return 0;
    }
};
} // namespace

TEST(MapImport, CancelWhileTexturesLoadLeavesTheRestUnloadedAndKeepsTheDocument)
{
    const std::string path = TempPath("three.map");
    {
        std::ofstream out(path, std::ios::binary);
        out << "{\n\"classname\" \"worldspawn\"\n{\n";
        const char* names[6] = {"ash", "brick", "clay", "ash", "brick", "clay"};
        const char* lines[6]
            = {"( 100 100 0 ) ( 0 100 0 ) ( 0 0 0 )", "( 100 100 100 ) ( 100 0 100 ) ( 0 0 100 )",
                "( 100 0 100 ) ( 100 0 0 ) ( 0 0 0 )", "( 100 100 100 ) ( 0 100 100 ) ( 0 100 0 )",
                "( 0 100 100 ) ( 0 0 100 ) ( 0 0 0 )", "( 100 100 100 ) ( 100 100 0 ) ( 100 0 0 )"};
        for (int i = 0; i < 6; i++)
            out << lines[i] << " " << names[i] << " 0 0 0 1 1\n";
        out << "}\n}\n";
    }
    const std::string wad = TempPath("three.wad");
    std::ofstream(wad) << "WAD2";
    ThreeFailingLumps lumps;
    ScopedService<TextureServices> textures(InstallTextureServices, &lumps);

    int asks = 0;
    std::vector<int64_t> values;
    bool loading = false;
    MapImportServices s;
    s.open = [&](const char*, const char* line, int64_t) {
        loading = std::string(line).rfind("Adding WAD2", 0) == 0;
    };
    s.value = [&](int64_t v) {
        if (loading)
            values.push_back(v);
    };
    // Cancel is pressed while the second texture is due.
    s.cancelled = [&] { return loading && ++asks >= 2 ? 1 : 0; };
    s.chooseWad = [&](const char*, std::string* chosen) { return *chosen = wad, true; };
    g_pictureReads = 0;
    DesignDocument* d = ImportMapDocument(path, s, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_pictureReads, 1);
    EXPECT_EQ(values, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(d->textures.GetCount(), 3);
    EXPECT_EQ(d->world->root->CountMembers(), 1);
    d->Destroy();

    // Without the cancel every texture is tried.
    s.cancelled = nullptr;
    g_pictureReads = 0;
    d = ImportMapDocument(path, s, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_pictureReads, 3);
    EXPECT_EQ(d->textures.GetCount(), 3);
    d->Destroy();
}

TEST(ModelMapExport, EveryBrushOfRealDocumentsIsClosedAndConvex)
{
    // Documents as a person builds them: L-shaped (concave) extrusions, hollow and solid, a
    // group of boxes, boxes with an opaque decal and with an opening, a tall thin extrusion.
    Doc doc;
    ModelObject* root = doc.d->world->root;
    auto addL = [&](double x, bool hollow) {
        DesignObject* l = doc.LShape();
        l->SetTranslation(F(x), F(-300), 0);
        root->AddChild(l);
        if (!hollow)
            return;
        EntityRecord r;
        r.SetDefaults();
        r.class_id = 1;
        r.object_flags = kEntityExpandOut;
        ASSERT_EQ(r.StoreIn(l->GetAttributes()), 1);
    };
    addL(-300, true);
    addL(-600, false);
    DesignObject* group = doc.Group();
    root->AddChild(group);
    group->AddChild(doc.Box(200, 0, 0, 60, 30));
    group->AddChild(doc.Box(200, 90, 0, 60, 90));
    auto withFeature = [&](double x, uint16_t opacity) {
        DesignObject* box = doc.Box(x, 300, 0, 120, 120);
        root->AddChild(box);
        Surface* s = box->GetSurface(0);
        ASSERT_NE(s, nullptr);
        SurfaceFeature* f = s->NewFeature();
        f->Init();
        DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (auto [u, v] : {std::pair{30, 30}, {30, 90}, {90, 90}, {90, 30}}) {
            FixedPoint2 p = {Fixed(u << 16), Fixed(v << 16)};
            square->Append(&p);
        }
        f->MakePolygon(square, 0, 0);
        square->Destroy();
        s->AddFeature(f, 1);
        f->SetColor(ModelColor{65535, 0, 0}, opacity);
    };
    withFeature(-200, 0xFFFF); // a decal
    withFeature(200, 0x0000); // an opening
    root->AddChild(doc.Box(500, 500, 0, 6, 240));

    AlertCatcher alerts;
    const std::string path = TempPath("closed.map");
    ASSERT_EQ(ExportDocumentMap(doc.d, path, MapExportSetup(), 0), kMapExportDone);
    const std::vector<ParsedBrush> brushes = ParseBrushes(FileText(path));
    // More brushes than objects: the concave and the featured solids come in several pieces.
    EXPECT_GT(brushes.size(), 20u);
    for (size_t i = 0; i < brushes.size(); i++)
        EXPECT_EQ(CheckClosedConvex(brushes[i], 2.0), "") << "brush " << i;
}

// A square feature on the surface, from (lo, lo) to (hi, hi) in the surface's own plane
// coordinates, with its colour, opacity and texture (none: never textured).
SurfaceFeature* AddSquareFeature(
    Surface* s, double lo, double hi, uint16_t opacity, TextureEntry* texture)
{
    SurfaceFeature* f = s->NewFeature();
    f->Init();
    DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (auto [u, v] : {std::pair{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}}) {
        FixedPoint2 p = {F(u), F(v)};
        square->Append(&p);
    }
    f->MakePolygon(square, 0, 0);
    square->Destroy();
    s->AddFeature(f, 1);
    f->SetColor(ModelColor{30000, 20000, 0}, opacity);
    if (texture)
        f->SetTexture(texture);
    return f;
}

// Every face line of the map text whose texture is `name`, as its nine numbers.
std::vector<std::array<double, 9>> FaceLinesOf(const std::string& text, const std::string& name)
{
    std::vector<std::array<double, 9>> out;
    size_t at = 0;
    while ((at = text.find(") " + name + " ", at)) != std::string::npos) {
        const size_t start = text.rfind('\n', at) + 1;
        std::string line = text.substr(start, at + 1 - start);
        std::replace(line.begin(), line.end(), '(', ' ');
        std::replace(line.begin(), line.end(), ')', ' ');
        std::istringstream in(line);
        std::array<double, 9> v{};
        for (double& x : v)
            in >> x;
        out.push_back(v);
        at++;
    }
    return out;
}

TEST(ModelMapExport, AFeatureGoesOutWithItsOwnTextureOnItsOwnFaceOnlyWhenTextured)
{
    const std::string path = TempPath("features.map");
    auto exported = [&](Doc& doc) {
        AlertCatcher alerts;
        EXPECT_EQ(ExportDocumentMap(doc.d, path, MapExportSetup(), 0), kMapExportDone);
        return FileText(path);
    };
    // The box spans 0 to 120 model units, 0 to 100 map units, on every axis.
    auto boxOf = [](Doc& doc) {
        DesignObject* box = doc.Box(0, 0, 0, 120, 120);
        doc.d->world->root->AddChild(box);
        return box;
    };
    auto onBox = [](const std::array<double, 9>& line) {
        for (double v : line)
            if (v < -1 || v > 101) // a slab stands one unit off its face
                return false;
        return true;
    };

    // Textured in the surface editor, with untextured features met after it in the walk: the
    // textured one keeps its own texture.
    {
        Doc doc;
        DesignObject* box = boxOf(doc);
        AddSquareFeature(box->GetSurface(0), 30, 90, 0xFFFF, LoadedTexture(doc.d, "kwood"));
        AddSquareFeature(box->GetSurface(1), 30, 90, 0xFFFF, nullptr);
        AddSquareFeature(boxOf(doc)->GetSurface(0), 30, 90, 0xFFFF, nullptr);
        const std::string text = exported(doc);
        const auto wood = FaceLinesOf(text, "kwood");
        EXPECT_GE(wood.size(), 6u) << text;
        for (const auto& line : wood)
            EXPECT_TRUE(onBox(line));
    }
    // A see-through feature never textured is an opening: cut through its wall, and no face of
    // its own is written (every face line is the wall's).
    {
        Doc doc;
        DesignObject* box = boxOf(doc);
        box->SetTexture(LoadedTexture(doc.d, "kstone"), 1);
        AddSquareFeature(box->GetSurface(0), 30, 90, 0x0000, nullptr);
        const std::string text = exported(doc);
        EXPECT_EQ(text.find(" None "), std::string::npos) << text;
        EXPECT_GT(FaceLinesOf(text, "kstone").size(), 6u) << "the wall was not cut";
    }
    // Drawn partly past the surface's edge: only the part on the surface is written.
    {
        Doc doc;
        AddSquareFeature(boxOf(doc)->GetSurface(0), 60, 180, 0xFFFF, LoadedTexture(doc.d, "kwood"));
        const std::string text = exported(doc);
        const auto wood = FaceLinesOf(text, "kwood");
        EXPECT_GE(wood.size(), 6u) << text;
        for (const auto& line : wood)
            EXPECT_TRUE(onBox(line))
                << line[0] << " " << line[1] << " " << line[2] << " / " << line[3] << " " << line[4]
                << " " << line[5] << " / " << line[6] << " " << line[7] << " " << line[8];
    }
    // Wholly off it: nothing of the feature is written.
    {
        Doc doc;
        AddSquareFeature(
            boxOf(doc)->GetSurface(0), 200, 260, 0xFFFF, LoadedTexture(doc.d, "kwood"));
        EXPECT_TRUE(FaceLinesOf(exported(doc), "kwood").empty());
    }
}

TEST(ModelMapExport, AConcaveSolidGoesOutAsConvexSlabs)
{
    // An L of six corners, solid: one brush would not be convex. Its six sides and its two caps,
    // each cut into two convex pieces, become ten slabs.
    Doc doc;
    DesignObject* l = doc.LShape();
    doc.d->world->root->AddChild(l);
    // A convex one beside it stays one brush.
    doc.d->world->root->AddChild(doc.Box(300, 0, 0, 60, 60));
    AlertCatcher alerts;
    const std::string path = TempPath("concave.map");
    ASSERT_EQ(ExportDocumentMap(doc.d, path, MapExportSetup(), 0), kMapExportDone);
    const std::vector<ParsedBrush> brushes = ParseBrushes(FileText(path));
    ASSERT_EQ(brushes.size(), 11u);
    for (size_t i = 0; i < brushes.size(); i++) {
        EXPECT_EQ(CheckClosedConvex(brushes[i], 2.0), "") << "brush " << i;
        EXPECT_EQ(brushes[i].planes.size(), 6u) << "brush " << i;
    }
    // The top cap's pieces tile the L's outline (in map units: 100 x 30 and 30 x 100 from the
    // corner) once: points sampled across the slab's middle lie in exactly one piece inside the
    // L and in none outside it.
    auto inside = [](const ParsedBrush& b, const Point3d& q) {
        for (const auto& p : b.planes) {
            const Point3d a = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
            const Point3d c = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
            const Point3d n = {a.y * c.z - a.z * c.y, a.z * c.x - a.x * c.z, a.x * c.y - a.y * c.x};
            if (n.x * (q.x - p[0].x) + n.y * (q.y - p[0].y) + n.z * (q.z - p[0].z) >= 0)
                return false;
        }
        return true;
    };
    int wrong = 0, covered = 0;
    for (double x = -4.75; x < 105; x += 1.5)
        for (double y = -4.1; y < 105; y += 1.5) {
            const Point3d q = {x, y, 40.5};
            int hits = 0;
            for (const ParsedBrush& b : brushes)
                hits += inside(b, q) ? 1 : 0;
            const bool inL
                = (x > 0 && x < 100 && y > 0 && y < 30) || (x > 0 && x < 30 && y > 0 && y < 100);
            wrong += hits != (inL ? 1 : 0);
            covered += hits;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(covered, 1000);
}
