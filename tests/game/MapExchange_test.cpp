// Maps as other editors write them, through the calls File > Hexen Import and File > Hexen
// Export make: every entity, key, solid and texture comes back out, and the report says what it
// could not take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileText.h"
#include "MapTestSupport.h"
#include "game/Launcher.h"
#include "game/MapImport.h"
#include "game/MapReader.h"
#include "game/ModelMapExport.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/K_Offscreen.h"

namespace {

// Gives the tests one common folder under gtest's temporary directory and makes it on first use;
// making it again does nothing. The path ends in a slash, so callers append names directly. Files
// left there outlast a test, so the tests use names of their own and remove a file first where its
// absence matters.
std::string Folder()
{
    const std::string dir = testing::TempDir() + "map_exchange/";
    std::filesystem::create_directories(dir);
    return dir;
}

// Makes the parent folders first, so a path may name folders that do not exist yet, and replaces a
// file already there. Binary mode keeps carriage returns and NUL bytes as given. The stream is a
// temporary, closed at the end of its statement, so the file is complete before the path is
// returned to an enclosing call.
std::string WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Six face lines of an axial box, each naming three corners in the order the writer does
// (its plane normal pointing into the box).
std::string BoxFaces(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& tex = "w")
{
    auto p = [](int x, int y, int z) {
        return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " )";
    };
    // The tail of a face line: texture name, two offsets, rotation, two scales. The leading space
    // and the newline belong to it, so the faces can be joined without separators.
    const std::string t = " " + tex + " 0 0 0 1 1\n";
    // The faces run z0, z1, y0, y1, x0, x1, and the second point of each is the corner between the
    // other two. For a box from 0 to 64 the first line is ( 64 64 0 ) ( 0 64 0 ) ( 0 0 0 ); with
    // the points called a, b, c, (a-b) x (b-c) is (0, 0, 4096), upwards from the floor into the
    // box.
    return p(x1, y1, z0) + " " + p(x0, y1, z0) + " " + p(x0, y0, z0) + t + p(x1, y1, z1) + " "
        + p(x1, y0, z1) + " " + p(x0, y0, z1) + t + p(x1, y0, z1) + " " + p(x1, y0, z0) + " "
        + p(x0, y0, z0) + t + p(x1, y1, z1) + " " + p(x0, y1, z1) + " " + p(x0, y1, z0) + t
        + p(x0, y1, z1) + " " + p(x0, y0, z1) + " " + p(x0, y0, z0) + t + p(x1, y1, z1) + " "
        + p(x1, y1, z0) + " " + p(x1, y0, z0) + t;
}

// The faces must already end in a newline. A box takes eight lines this way, six faces and two
// braces, which the tests that expect line numbers in notes rely on.
std::string Brush(const std::string& faces) { return "{\n" + faces + "}\n"; }

std::string Entity(const std::string& classname, const std::string& body)
{
    return "{\n\"classname\" \"" + classname + "\"\n" + body + "}\n";
}

// One entity of an exported map: its keys (the first value of each) and its brushes.
struct MapEntity {
    std::map<std::string, std::string> keys;
    std::vector<ParsedBrush> brushes;
    // A missing key gives an empty string, so it cannot be told from a key whose value is empty.
    std::string Get(const std::string& key) const
    {
        auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    }
};

// Reads line by line and keeps only a brace depth: 1 is inside an entity, 2 inside one of its
// brushes. It counts on braces standing at the start of their own lines and on balanced text, and
// it reports nothing itself; the tests compare what comes out.
std::vector<MapEntity> ParseEntities(const std::string& text)
{
    std::vector<MapEntity> out;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line.compare(first, 2, "//") == 0)
            continue;
        if (line[first] == '{') {
            // An opening brace at depth 0 starts an entity; a deeper one starts a brush of the
            // entity begun last, so brushes stay in file order under their owner.
            if (++depth == 1)
                out.emplace_back();
            else
                out.back().brushes.emplace_back();
        } else if (line[first] == '}') {
            depth--;
        } else if (line[first] == '"' && depth == 1) {
            // q1 closes the key, q2 and q3 enclose the value. In "angle" "-1" the quotes stand at
            // 0, 6, 8 and 11, so the key is the five characters from 1 and the value the two from
            // 9. Text after q3, such as a trailing // remark, is ignored.
            const size_t q1 = line.find('"', first + 1), q2 = line.find('"', q1 + 1),
                         q3 = line.find('"', q2 + 1);
            const std::string key = line.substr(first + 1, q1 - first - 1);
            if (!out.back().keys.count(key))
                out.back().keys[key] = line.substr(q2 + 1, q3 - q2 - 1);
        } else if (line[first] == '(' && depth == 2) {
            // Only the three points are read; texture name, offsets and scales are left on the
            // line. The brackets are read as words of their own, so they must be set off by
            // spaces.
            std::array<Point3d, 3> p;
            std::istringstream ls(line);
            for (int i = 0; i < 3; i++) {
                std::string open, close;
                ls >> open >> p[i].x >> p[i].y >> p[i].z >> close;
            }
            out.back().brushes.back().planes.push_back(p);
        }
    }
    return out;
}

// Owns the imported document and destroys it at the end of the scope, so anything taken from the
// document must be used before then. Copying is deleted because two copies would destroy the same
// document twice.
struct Imported {
    DesignDocument* document = nullptr;
    ImportCounts counts;
    Imported() = default;
    Imported(const Imported&) = delete;
    ~Imported()
    {
        if (document)
            document->Destroy();
    }
};

// File > Hexen Import of the map; the WAD dialog answers with `wad` (cancelled when empty).
void Import(const std::string& path, Imported* out, const std::string& wad = std::string(),
    int* wadAsked = nullptr)
{
    MapImportServices s;
    // The lambda keeps its own copy of `wad`, but `wadAsked` is the caller's counter and may be
    // null. It is raised before the answer is given, so a cancelled dialog counts as asked too.
    s.chooseWad = [wad, wadAsked](const char*, std::string* chosen) {
        if (wadAsked)
            ++*wadAsked;
        *chosen = wad;
        return !wad.empty();
    };
    out->document = ImportMapDocument(path, s, &out->counts);
    // A fatal gtest assertion can only stand in a function that returns void, so the document
    // comes back through `out` and not as a result.
    ASSERT_NE(out->document, nullptr);
}

// File > Hexen Export of the document; the map's text.
std::string Export(DesignDocument* d, const std::string& path, MapExportSetup setup = {})
{
    // The result code is checked without stopping, since the function returns a value. The text is
    // then read back from disk, so the tests judge the file as written.
    EXPECT_EQ(ExportDocumentMap(d, path, setup, 0), kMapExportDone);
    return FileText(path);
}

// Writes name.map and name-out.map in the common folder, so a loop must vary the name to keep the
// files of each round. The document stays in `in`, where the caller can still look at its counts
// and members.
std::string ImportExport(const std::string& name, const std::string& map, Imported* in)
{
    const std::string path = WriteText(Folder() + name + ".map", map);
    Import(path, in);
    return Export(in->document, Folder() + name + "-out.map");
}

// Sorted, so two maps compare equal whatever order their entities are written in, while an entity
// lost, added or doubled still shows. An entity without a classname appears as an empty string.
std::vector<std::string> Classnames(const std::vector<MapEntity>& entities)
{
    std::vector<std::string> out;
    for (const MapEntity& e : entities)
        out.push_back(e.Get("classname"));
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the first entity of that class, or null when there is none. The pointer goes into the
// vector passed in, so the vector has to outlive it and must not be a temporary.
const MapEntity* Find(const std::vector<MapEntity>& entities, const std::string& classname)
{
    for (const MapEntity& e : entities)
        if (e.Get("classname") == classname)
            return &e;
    return nullptr;
}

std::string Joined(const std::vector<std::string>& notes)
{
    std::string out;
    for (const std::string& n : notes)
        out += n + "\n";
    return out;
}

// The alerts of an export other than those of the texture file the tests do not have.
std::string OtherAlerts(const AlertCatcher&)
{
    std::string out;
    // rfind from position 0 matches only at the very start, so the first alert is recognised
    // whatever follows its first line, while the second must match whole. Anything else is
    // returned, and callers compare the result with an empty string.
    for (const std::string& a : AlertCatcher::Texts())
        if (a.rfind("Could not find wad file.\n", 0) != 0
            && a != "WARNING: One or more geometric items without a texture were found.")
            out += a + "\n";
    return out;
}

// A point entity that most maps here carry besides what they test. At -200 -200 24 it stands above
// the floor of the light-in-trigger map and inside the block of the start-in-world-brush map,
// which runs from -300 to 300.
const std::string kStart = Entity("info_player_start", "\"origin\" \"-200 -200 24\"\n");

} // namespace

TEST(MapExchange, EntitiesAndSolidsInsideOthersStayTheirOwn)
{
    // Each map puts something inside something else: a light at the centre of a trigger from 0 to
    // 200, a trigger from 100 to 150 listed before the wall from 0 to 300 around it, a block
    // within a block, a start within a block. The expected counts are keyed by classname, so a
    // class may occur only once in a map.
    const struct {
        const char* name;
        std::string map;
        // classname -> number of brushes it must keep
        std::map<std::string, size_t> brushes;
    } cases[] = {
        {"light-in-trigger",
            Entity("worldspawn", Brush(BoxFaces(-400, -400, -16, 400, 400, 0)))
                + Entity("trigger_once", Brush(BoxFaces(0, 0, 0, 200, 200, 200)))
                + Entity("light", "\"origin\" \"100 100 100\"\n") + kStart,
            {{"worldspawn", 1}, {"trigger_once", 1}, {"light", 0}, {"info_player_start", 0}}},
        {"trigger-then-enclosing-wall",
            Entity("worldspawn", "")
                + Entity("trigger_multiple", Brush(BoxFaces(100, 100, 100, 150, 150, 150)))
                + Entity("func_wall", Brush(BoxFaces(0, 0, 0, 300, 300, 300))) + kStart,
            {{"worldspawn", 0}, {"trigger_multiple", 1}, {"func_wall", 1},
                {"info_player_start", 0}}},
        {"block-in-block",
            Entity("worldspawn",
                Brush(BoxFaces(0, 0, 0, 300, 300, 300)) + Brush(BoxFaces(100, 100, 100, 200, 200, 200)))
                + kStart,
            {{"worldspawn", 2}, {"info_player_start", 0}}},
        {"start-in-world-brush",
            Entity("worldspawn", Brush(BoxFaces(-300, -300, -300, 300, 300, 300))) + kStart,
            {{"worldspawn", 1}, {"info_player_start", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertCatcher alerts;
        Imported in;
        const std::vector<MapEntity> out = ParseEntities(ImportExport(c.name, c.map, &in));
        std::vector<std::string> want;
        for (const auto& [classname, n] : c.brushes)
            want.push_back(classname);
        std::sort(want.begin(), want.end());
        // The list of classes is compared before any brush is counted, so an entity that the
        // export adds or drops fails here even if the ones looked up below are right.
        EXPECT_EQ(Classnames(out), want);
        for (const auto& [classname, n] : c.brushes) {
            const MapEntity* e = Find(out, classname);
            ASSERT_NE(e, nullptr) << classname;
            // Stops the test on a wrong count: a brush merged into its surroundings or given to
            // another entity would make the checks of single brushes below meaningless.
            ASSERT_EQ(e->brushes.size(), n) << classname;
            // Solid brushes, not shells of slabs: six planes each, closed and convex.
            for (const ParsedBrush& b : e->brushes) {
                EXPECT_EQ(b.planes.size(), 6u) << classname;
                EXPECT_EQ(SolidFaults(b), "") << classname;
            }
        }
    }
}

namespace {

// The writer's three points of each box face, replaced by other points of the same plane that
// name it with the same side inwards.
std::string BoxFacesNamedOtherwise(int lo, int hi, int variant)
{
    // Starts from the lines BoxFaces writes and reads only their points, so the order of the faces
    // stays the same and only the way each plane is named changes.
    std::istringstream in(BoxFaces(lo, lo, lo, hi, hi, hi));
    std::string line, out;
    while (std::getline(in, line)) {
        std::array<std::array<long, 3>, 3> q;
        std::istringstream ls(line);
        for (auto& p : q) {
            std::string open, close;
            ls >> open >> p[0] >> p[1] >> p[2] >> close;
        }
        std::array<std::array<long, 3>, 3> p;
        for (int k = 0; k < 3; k++) {
            // With lo 0 and hi 120 the first face is (120,120,0), (0,120,0), (0,0,0). Variant 0
            // gives (120,120,0), (0,120,0), (120,0,0): (a-b) x (b-c) is (0, 0, 14400), still
            // upwards into the box, though the points are no longer three corners in turn.
            if (variant == 0) {
                // Three corners of the face, the one between the second and third skipped:
                // the fourth corner q1 + q3 - q2 stands in for q3.
                p[0][k] = q[0][k];
                p[1][k] = q[1][k];
                p[2][k] = q[0][k] + q[2][k] - q[1][k];
            } else {
                // Points that are no corners: beyond the face on its plane, and mid-edge.
                p[0][k] = q[0][k] + (q[0][k] - q[1][k]);
                // For the same face variant 1 gives (240,120,0), (60,120,0), (0,-240,0), whose
                // normal still points up. The halving is in whole numbers, so lo + hi has to be
                // even or the middle point would be rounded.
                p[1][k] = (q[0][k] + q[1][k]) / 2;
                p[2][k] = q[2][k] + 2 * (q[2][k] - q[1][k]);
            }
        }
        auto text = [](const std::array<long, 3>& a) {
            return "( " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " "
                + std::to_string(a[2]) + " )";
        };
        out += text(p[0]) + " " + text(p[1]) + " " + text(p[2]) + " w 0 0 0 1 1\n";
    }
    return out;
}

// Every face of the object is a simple polygon: its corners turn one way all round.
void ExpectSimpleFaces(ModelObject* o, int32_t faces, int32_t corners)
{
    ASSERT_EQ(o->meshFaces->GetCount(), faces);
    for (int32_t f = 0; f < faces; f++) {
        DynArray* l = nullptr;
        o->meshFaces->GetItem(f, &l);
        ASSERT_EQ(l->GetCount(), corners) << "face " << f;
        std::vector<Point3d> p;
        for (int32_t i = 0; i < l->GetCount(); i++) {
            int16_t index = 0;
            l->GetItem(i, &index);
            FixedPoint3 v;
            o->meshVertices->GetItem(index, &v);
            // Model coordinates are fixed point with 16 fraction bits, so dividing by 65536.0
            // gives map units with their fractions: 7864320 becomes 120.
            p.push_back({v.x / 65536.0, v.y / 65536.0, v.z / 65536.0});
        }
        Point3d first = {0, 0, 0};
        for (size_t i = 0; i < p.size(); i++) {
            const Point3d& a = p[i];
            const Point3d& b = p[(i + 1) % p.size()];
            // a, b and c are corners in turn, wrapping past the end, and n is the cross product of
            // the two edges that meet at b. A four-cornered face whose edges cross turns one way
            // at two corners and the other way at the rest.
            const Point3d& c = p[(i + 2) % p.size()];
            const Point3d u = {b.x - a.x, b.y - a.y, b.z - a.z}, w = {c.x - b.x, c.y - b.y, c.z - b.z};
            const Point3d n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            if (i == 0)
                first = n;
            // Every turn is compared with the first one, so the face may run either way round. The
            // comparison is strict: a corner repeated or lying on a straight edge gives a zero
            // product and fails too.
            EXPECT_GT(n.x * first.x + n.y * first.y + n.z * first.z, 0) << "face " << f;
        }
    }
}

} // namespace

TEST(MapExchange, FaceLinesMayNameAnyThreePointsOfTheirPlane)
{
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        AlertCatcher alerts;
        Imported in;
        const std::string map = Entity("worldspawn", Brush(BoxFacesNamedOtherwise(0, 120, variant)))
            + kStart;
        const std::vector<MapEntity> out
            = ParseEntities(ImportExport("any-three-" + std::to_string(variant), map, &in));
        EXPECT_EQ(in.counts.geometric_objects, 1);
        EXPECT_EQ(in.counts.invalid_geometries, 0);
        ModelObject* box = nullptr;
        // The player start is a member of the root as well. The solid is told from it by its
        // attributes, which do not load as an entity record: a result of 1 from LoadFrom means
        // that one was read.
        for (int32_t i = 0; i < in.document->world->root->CountMembers(); i++) {
            EntityRecord r;
            if (r.LoadFrom(in.document->world->root->GetMember(i)->GetAttributes()) != 1)
                box = in.document->world->root->GetMember(i);
        }
        ASSERT_NE(box, nullptr);
        // Six faces of four corners each: points that are no corners must serve only to name the
        // plane and must not turn up as vertices of the solid.
        ExpectSimpleFaces(box, 6, 4);
        const MapEntity* world = Find(out, "worldspawn");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(world->brushes.size(), 1u);
        EXPECT_EQ(world->brushes[0].planes.size(), 6u);
        EXPECT_EQ(SolidFaults(world->brushes[0]), "");
    }
}

namespace {

// A face line through three points, turned so that its normal points into a solid that holds
// the point `inside`.
std::string FaceThrough(std::array<long, 3> a, std::array<long, 3> b, std::array<long, 3> c,
    const std::array<double, 3>& inside)
{
    const double u[3] = {double(a[0] - b[0]), double(a[1] - b[1]), double(a[2] - b[2])};
    const double v[3] = {double(b[0] - c[0]), double(b[1] - c[1]), double(b[2] - c[2])};
    // The normal as (a-b) x (b-c), the sense in which the lines of BoxFaces point inwards. It is
    // left unnormalised, since only the sign of its product with the way to `inside` matters.
    const double n[3]
        = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // Exchanging the outer two points reverses the normal and leaves the plane alone. For
    // (100,0,100), (100,100,100), (0,0,200) the normal is (10000, 0, 10000); seen from the first
    // point, 50 50 50 lies at (-50, 50, -50), the product is -1000000, and the points are swapped.
    if (n[0] * (inside[0] - a[0]) + n[1] * (inside[1] - a[1]) + n[2] * (inside[2] - a[2]) < 0)
        std::swap(a, c);
    auto text = [](const std::array<long, 3>& p) {
        return "( " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " "
            + std::to_string(p[2]) + " )";
    };
    return text(a) + " " + text(b) + " " + text(c) + " w 0 0 0 1 1\n";
}

} // namespace

TEST(MapExchange, DegenerateFacesAreDroppedAndTheBrushKept)
{
    const std::array<double, 3> mid = {50, 50, 50};
    // `extra` is added after the six faces of a box from 0 to 100, and `planes` is what must be
    // left: 6 where it is dropped, 7 where it counts. The edge plane is x + z = 200, which meets
    // the box only where x and z are both 100. The sliver plane is 7x + 10y + 10z = 3, which
    // crosses the edges at x = 3/7, y = 0.3 and z = 0.3.
    const struct {
        const char* name;
        std::string extra;
        size_t planes;
    } cases[] = {
        // A seventh plane that touches the box along one edge only, as compilers accept.
        {"edge-plane", FaceThrough({100, 0, 100}, {100, 100, 100}, {0, 0, 200}, mid), 6},
        // Three points on one line: no plane.
        {"collinear", "( 0 0 0 ) ( 10 10 10 ) ( 20 20 20 ) w 0 0 0 1 1\n", 6},
        // The same plane twice.
        {"repeated", FaceThrough({0, 0, 0}, {100, 0, 0}, {0, 100, 0}, mid), 6},
        // A corner cut a third of a unit deep (mended: its corners keep their fractions, and
        // the small face is a face of the brush like any other).
        {"sliver-corner", FaceThrough({-1, 1, 0}, {9, -6, 0}, {-1, 0, 1}, mid), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertCatcher alerts;
        Imported in;
        const std::string map
            = Entity("worldspawn", Brush(BoxFaces(0, 0, 0, 100, 100, 100) + c.extra)) + kStart;
        const std::vector<MapEntity> out
            = ParseEntities(ImportExport(std::string("degenerate-") + c.name, map, &in));
        EXPECT_EQ(in.counts.geometric_objects, 1);
        // A dropped face is not a refused brush, so it must not raise this count.
        EXPECT_EQ(in.counts.invalid_geometries, 0);
        const MapEntity* world = Find(out, "worldspawn");
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(world->brushes.size(), 1u);
        EXPECT_EQ(world->brushes[0].planes.size(), c.planes);
        EXPECT_EQ(SolidFaults(world->brushes[0]), "");
        EXPECT_EQ(OtherAlerts(alerts), "");
    }
}

TEST(MapExchange, ARefusedBrushIsNamedWithItsEntityAndLine)
{
    // Line 1 worldspawn, 3 its end; the wall begins on line 4, its good brush on line 6 and the
    // open one (three faces) on line 14; a lone brush of two faces on line 20.
    const std::string open = "( 0 0 0 ) ( 0 10 0 ) ( 10 0 0 ) w 0 0 0 1 1\n"
                             "( 0 0 0 ) ( 0 0 10 ) ( 0 10 0 ) w 0 0 0 1 1\n"
                             "( 0 0 0 ) ( 10 0 0 ) ( 0 0 10 ) w 0 0 0 1 1\n";
    // The open brush has only the planes z = 0, x = 0 and y = 0, which meet at the origin and
    // enclose nothing. The last brush stands after the wall's closing brace, outside any entity,
    // so its note can give a line but no entity.
    const std::string map = Entity("worldspawn", "") + "{\n\"classname\" \"func_wall\"\n"
        + Brush(BoxFaces(0, 0, 0, 64, 64, 64)) + Brush(open) + "}\n"
        + Brush("( 0 0 0 ) ( 0 10 0 ) ( 10 0 0 ) w 0 0 0 1 1\n"
                "( 0 0 0 ) ( 0 0 10 ) ( 0 10 0 ) w 0 0 0 1 1\n");
    Imported in;
    Import(WriteText(Folder() + "refused.map", map), &in);
    EXPECT_EQ(in.counts.geometric_objects, 1);
    EXPECT_EQ(in.counts.invalid_geometries, 2);
    // The notes are compared whole and in file order. A refused brush takes nothing else with it:
    // the wall's good brush is the one solid counted above.
    EXPECT_EQ(in.counts.notes,
        (std::vector<std::string>{"The brush on line 14 of the entity \"func_wall\" on line 4 "
                                  "could not be made into a solid and was left out.",
            "The brush on line 20 could not be made into a solid and was left out."}));
}

TEST(MapExchange, ClassnamesAreKeptWhetherTheCatalogueKnowsThemOrNot)
{
    // `brushes` also decides the kind of entity: 0 makes a point entity with an origin, anything
    // else an entity made of that many boxes. Only one case expects a classname different from the
    // one read.
    const struct {
        std::string in, out;
        size_t brushes;
    } cases[] = {
        {"light_torch_eqypt", "light_torch_eqypt", 0},
        // The catalogue's old spelling, from maps written before: the torch the game spawns.
        {"light_torch_egypt", "light_torch_eqypt", 0},
        {"monster_from_another_game", "monster_from_another_game", 0},
        {"func_from_another_game", "func_from_another_game", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        AlertCatcher alerts;
        std::string body;
        if (c.brushes == 0)
            body = "\"origin\" \"96 48 24\"\n";
        // The boxes are 50 wide and start 100 apart, here x from 0 to 50 and from 100 to 150, so
        // they neither touch nor overlap and have to come back as separate brushes.
        for (size_t i = 0; i < c.brushes; i++)
            body += Brush(BoxFaces(int(100 * i), 0, 0, int(100 * i) + 50, 50, 50));
        Imported in;
        const std::vector<MapEntity> out = ParseEntities(
            ImportExport("class-" + c.in, Entity("worldspawn", "") + Entity(c.in, body) + kStart, &in));
        const MapEntity* e = Find(out, c.out);
        ASSERT_NE(e, nullptr) << Joined(Classnames(out));
        EXPECT_EQ(e->brushes.size(), c.brushes);
        // The origin as the map wrote it.
        if (c.brushes == 0) {
            EXPECT_EQ(e->Get("origin"), "96 48 24");
        }
        for (const ParsedBrush& b : e->brushes)
            EXPECT_EQ(SolidFaults(b), "");
        EXPECT_EQ(OtherAlerts(alerts), "");
    }
}

TEST(MapExchange, DoorAndPlatAnglesAndFloorObjectsSurviveRoundTrips)
{
    // In maps of the Quake family -1 and -2 stand for up and down and are not headings. Bringing
    // them into the range 0 to 359 would turn them into 359 and 358, so the plain heading of 90 is
    // tested beside them.
    std::string map = Entity("worldspawn", "")
        + Entity("func_door", "\"angle\" \"-1\"\n" + Brush(BoxFaces(0, 0, 0, 50, 50, 50)))
        + Entity("func_plat", "\"angle\" \"-2\"\n" + Brush(BoxFaces(100, 0, 0, 150, 50, 50)))
        + Entity("func_door_secret", "\"angle\" \"90\"\n" + Brush(BoxFaces(200, 0, 0, 250, 50, 50)))
        + kStart;
    // Objects whose origin is the floor under them, at heights of either sign.
    const int heights[] = {50, 7, 0, -7, -33, 301};
    // Each object gets an x of its own, 60 apart, so every origin differs and a shifted one cannot
    // be mistaken for another. Chairs and barrels alternate, so each class is tried at heights
    // above and below zero.
    for (size_t i = 0; i < std::size(heights); i++)
        map += Entity(i % 2 ? "obj_barrel" : "obj_chair",
            "\"origin\" \"" + std::to_string(60 * i) + " 300 " + std::to_string(heights[i]) + "\"\n");
    AlertCatcher alerts;
    std::string text = map;
    // What one pass writes is what the next one reads. A height or angle that shifts by one unit
    // on a pass would pile up, but every pass is compared with the first values, so it already
    // fails where it starts.
    for (int pass = 0; pass < 3; pass++) {
        SCOPED_TRACE(pass);
        Imported in;
        text = ImportExport("angles-" + std::to_string(pass), text, &in);
        const std::vector<MapEntity> out = ParseEntities(text);
        ASSERT_NE(Find(out, "func_door"), nullptr);
        EXPECT_EQ(Find(out, "func_door")->Get("angle"), "-1");
        ASSERT_NE(Find(out, "func_plat"), nullptr);
        EXPECT_EQ(Find(out, "func_plat")->Get("angle"), "-2");
        ASSERT_NE(Find(out, "func_door_secret"), nullptr);
        EXPECT_EQ(Find(out, "func_door_secret")->Get("angle"), "90");
        std::vector<std::string> origins, want;
        // Origins are collected from both classes and sorted, since the order of the entities in
        // the file is not what is tested here.
        for (const MapEntity& e : out)
            if (e.Get("classname") == "obj_barrel" || e.Get("classname") == "obj_chair")
                origins.push_back(e.Get("origin"));
        for (size_t i = 0; i < std::size(heights); i++)
            want.push_back(std::to_string(60 * i) + " 300 " + std::to_string(heights[i]));
        std::sort(origins.begin(), origins.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(origins, want);
    }
}

TEST(MapExchange, AMessageThatIsAStringsLineNumberIsKeptAsItIs)
{
    // The game's strings file, found through hx2.ini beside the editor.
    const std::string program = Folder() + "program/";
    const std::string game = Folder() + "game";
    // The ini file names the game folder, and the strings file lies in data1 below it. Both must
    // be written before the export, which is given only the folder of the ini file.
    WriteText(program + "hx2.ini", "[Hexen2Info]\nHexen2Path=" + game + "\n");
    const std::string strings = WriteText(game + "/data1/strings.txt", "one\ntwo\nthree\n");
    // Lines of the strings file count from 1, so "2" stands for two, as the remark after the value
    // says. The remark also checks that text behind a value does not end up in the message.
    const std::string map = Entity("worldspawn", "\"message\" \"2\" //two\n")
        + Entity("trigger_multiple", "\"message\" \"3\"\n" + Brush(BoxFaces(0, 0, 0, 50, 50, 50)))
        + kStart;
    AlertCatcher alerts;
    Imported in;
    Import(WriteText(Folder() + "messages.map", map), &in);
    MapExportSetup setup;
    // The program folder leads to hx2.ini; the document path decides where the level's own list of
    // added messages goes, here messages.txt beside the document.
    setup.programDirectory = program;
    setup.documentPath = Folder() + "messages.GWX";
    const std::vector<MapEntity> out
        = ParseEntities(Export(in.document, Folder() + "messages-out.map", setup));
    ASSERT_NE(Find(out, "worldspawn"), nullptr);
    EXPECT_EQ(Find(out, "worldspawn")->Get("message"), "2");
    ASSERT_NE(Find(out, "trigger_multiple"), nullptr);
    EXPECT_EQ(Find(out, "trigger_multiple")->Get("message"), "3");
    EXPECT_EQ(FileText(strings), "one\ntwo\nthree\n");
    // No message is new, so there is nothing to list and the strings file above stays as it was.
    // Had "2" been taken for text, it would have been added as a fourth line.
    EXPECT_FALSE(std::filesystem::exists(Folder() + "messages.txt"));
    EXPECT_EQ(OtherAlerts(alerts), "");
}

TEST(MapExchange, TheExportFindsTheGameFolderWhereTheLauncherFindsIt)
{
    // hx2.ini as people edit it: the export adds the level's message to the strings file of the
    // game folder that the launcher and Game Options read from it.
    const std::string program = Folder() + "hx2-program/";
    // The space in the folder's name is part of the test: a value must not end at its first blank,
    // though blanks and tabs around it are dropped.
    const std::string game = Folder() + "hx2 game";
    const std::string strings = game + "/data1/strings.txt";
    // In turn: plain, blanks around the equals sign and after the value, quotes, indented lines, a
    // UTF-8 byte order mark with CRLF and another key before the path, and a NUL that ends the
    // value. The last string is given its length of 6, because a plain literal would end at the
    // NUL and add nothing.
    const std::string cases[] = {
        "[Hexen2Info]\nHexen2Path=" + game + "\n",
        "[Hexen2Info]\nHexen2Path = " + game + " \t\n",
        "[Hexen2Info]\nHexen2Path=\"" + game + "\"\n",
        "  [Hexen2Info]\n\tHexen2Path=" + game + "\n",
        "\xEF\xBB\xBF[Hexen2Info]\r\nSkill=1\r\nHexen2Path=" + game + "\r\n",
        "[Hexen2Info]\nHexen2Path=" + game + std::string("\0junk\n", 6),
    };
    const std::string map = Entity("worldspawn", "\"message\" \"The keep awaits\"\n"
                                + Brush(BoxFaces(0, 0, 0, 50, 50, 50)))
        + kStart;
    int n = 0;
    for (const std::string& ini : cases) {
        // Prints the byte order mark, the NUL and the line ends as escapes, so a failure message
        // shows which form of the ini file it was.
        const std::string shown = ::testing::PrintToString(ini);
        WriteText(program + "hx2.ini", ini);
        // Fatal, because the export below has to write into this very folder. The expected result
        // ends in a slash even though none of the ini files gives one.
        ASSERT_EQ(GameDirectory(program), game + "/") << shown;
        // Set back each time round: the export of the previous case has added its message to the
        // same file.
        WriteText(strings, "one\n");
        const std::string name = "hx2-" + std::to_string(n++);
        // The level's list of the messages it added, left by an earlier run.
        std::filesystem::remove(Folder() + name + ".txt");
        AlertCatcher alerts;
        Imported in;
        Import(WriteText(Folder() + name + ".map", map), &in);
        MapExportSetup setup;
        setup.programDirectory = program;
        setup.documentPath = Folder() + name + ".GWX";
        Export(in.document, Folder() + name + "-out.map", setup);
        // The message arrives as one whole line after what was there, and once only.
        EXPECT_EQ(FileText(strings), "one\nThe keep awaits\n") << shown;
        EXPECT_EQ(OtherAlerts(alerts), "") << shown;
    }
}

TEST(MapExchange, ExportedMapsGetTheModeOfANewFileOrOfTheFileTheyReplace)
{
    Imported in;
    Import(WriteText(Folder() + "mode.map",
               Entity("worldspawn", Brush(BoxFaces(0, 0, 0, 50, 50, 50))) + kStart),
        &in);
    AlertCatcher alerts;
    // The umask belongs to the whole process, so the old one is kept and put back at the end. A
    // new file is asked for with 0666, and 0666 without the bits of 027 is the 0640 expected
    // below.
    const mode_t before = umask(027);
    const std::string fresh = Folder() + "mode-new.map";
    // A file left by an earlier run would be replaced and hand on its own mode, and the mode of a
    // new file would not be tested.
    std::filesystem::remove(fresh);
    Export(in.document, fresh);
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // With this umask a new file would get 0644. The old file is given 0604, a mode that cannot
    // come from the umask, so finding it again shows that it was taken from the file replaced.
    umask(022);
    const std::string kept = WriteText(Folder() + "mode-old.map", "old");
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    Export(in.document, kept);
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    umask(before);
}

TEST(MapExchange, TheReportSaysWhereAFileIsCutShort)
{
    const struct {
        const char* name;
        std::string map;
        const char* note;
    } cases[] = {
        {"in-world", "{\n\"classname\" \"worldspawn\"\n" + Brush(BoxFaces(0, 0, 0, 9, 9, 9)),
            "The file is cut short: it ends before the block that begins on line 1 is closed, and "
            "that block was left out."},
        {"in-brush",
            Entity("worldspawn", "") + "{\n\"classname\" \"func_wall\"\n{\n"
                + BoxFaces(0, 0, 0, 9, 9, 9),
            "The file is cut short: it ends before the block that begins on line 4 is closed, and "
            "that block was left out."},
        // The wall's closing brace is missing: the light is read into it and the file ends.
        {"missing-brace",
            Entity("worldspawn", "") + "{\n\"classname\" \"func_wall\"\n"
                + Brush(BoxFaces(0, 0, 0, 9, 9, 9)) + Entity("light", "\"origin\" \"0 0 0\"\n"),
            "The file is cut short: it ends before the block that begins on line 4 is closed, and "
            "that block was left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Imported in;
        Import(WriteText(Folder() + "cut-" + c.name + ".map", c.map), &in);
        // Exactly one note is expected, so the blocks inside the one cut short are not reported as
        // well.
        EXPECT_EQ(in.counts.notes, std::vector<std::string>{c.note});
    }
    // A whole file says nothing of the kind.
    Imported whole;
    Import(WriteText(Folder() + "cut-none.map", Entity("worldspawn", "")), &whole);
    EXPECT_TRUE(whole.counts.notes.empty()) << Joined(whole.counts.notes);
}

TEST(MapExchange, TheReportCountsPastSixteenBitsAndNamesEntitiesOutOfRange)
{
    std::string map = Entity("worldspawn", "") + "first stray line\n";
    for (int i = 0; i < 40000; i++)
        map += "stray\n";
    map += Entity("light", "\"origin\" \"100000 0 0\"\n") + kStart;
    Imported in;
    Import(WriteText(Folder() + "counts.map", map), &in);
    // Kept in a signed sixteen-bit number, 40000 would come out as -25536.
    EXPECT_EQ(in.counts.unknown_lines, 40000);
    EXPECT_EQ(ImportReportLines(in.counts)[3], "40000 Unknown Lines");
    // Only the player start counts as an entity. The light out of range is counted with the
    // invalid geometries, although it has no brush.
    EXPECT_EQ(in.counts.entities, 1);
    EXPECT_EQ(in.counts.invalid_geometries, 1);
    EXPECT_EQ(in.counts.notes,
        std::vector<std::string>{
            "The entity \"light\" on line 40005 lies outside the model's range and was left out."});
}

TEST(MapExchange, LineEndsAndLongLinesAreReadAsTheyAre)
{
    const std::string message(240, 'm');
    // The message line carries 240 characters of value, and the light's classname line has several
    // blanks between key and value and 300 after it. Neither may be cut short or read as more than
    // one line.
    const std::string lf = Entity("worldspawn",
                               "\"message\" \"" + message + "\"\n"
                                   + Brush(BoxFaces(0, 0, 0, 64, 64, 64, "stone")))
        + "{\n\"classname\"      \"light\"     " + std::string(300, ' ') + "\n\"origin\" \"8 8 8\"\n}\n";
    // Every line end becomes a lone carriage return, so a reader that waits for a newline would
    // see the whole file as one line.
    std::string cr = lf, crlf;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    // Built character by character from the LF text, so that all three texts differ in nothing but
    // their line ends.
    for (char ch : lf)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    for (const std::string& text : {lf, cr, crlf}) {
        Imported in;
        Import(WriteText(Folder() + "line-ends.map", text), &in);
        EXPECT_EQ(in.counts.geometric_objects, 1);
        EXPECT_EQ(in.counts.entities, 1);
        EXPECT_EQ(in.counts.unknown_lines, 0);
        EntityRecord world;
        // The keys of worldspawn sit on the root of the world and not on a member of it, so its
        // record is loaded from the root's attributes.
        ASSERT_EQ(world.LoadFrom(in.document->world->root->GetAttributes()), 1);
        EXPECT_EQ(std::string(world.message), message);
    }
}

TEST(MapExchange, Valve220FaceLinesAreRecognisedAndReported)
{
    // The box's faces with texture axes in brackets: offsets 16 and 8, rotation 0, scales
    // 0.5 and 2.
    std::istringstream faces(BoxFaces(0, 0, 0, 64, 64, 64, "brick"));
    std::string line, valve;
    // Cuts each line before the texture name, keeps the three points, and writes a new tail with
    // the offsets as the fourth number in each bracket.
    while (std::getline(faces, line))
        valve += line.substr(0, line.find(" brick")) + " brick [ 1 0 0 16 ] [ 0 -1 0 8 ] 0 0.5 2\n";
    Imported in;
    Import(WriteText(Folder() + "valve.map", Entity("worldspawn", Brush(valve))), &in);
    EXPECT_EQ(in.counts.geometric_objects, 1);
    EXPECT_EQ(in.counts.unknown_lines, 0);
    // One note covers all the face lines of this form and gives their number; it is not repeated
    // for each face.
    EXPECT_EQ(in.counts.notes,
        std::vector<std::string>{"6 face lines give their texture axes in the Valve 220 form: the "
                                 "texture names, offsets, rotations and scales were read, the "
                                 "axes were not."});
    // The map has no entity besides worldspawn, so the box is the first and only member of the
    // root.
    ModelObject* box = in.document->world->root->GetMember(0);
    ASSERT_NE(box, nullptr);
    for (int32_t i = 0; i < 6; i++) {
        Surface* s = box->GetSurface(i);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->GetTexture(0), nullptr);
        EXPECT_STREQ(s->GetTexture(0)->GetName(), "brick");
        EXPECT_EQ(s->textureOffsetX, 16);
        EXPECT_EQ(s->textureOffsetY, 8);
        EXPECT_DOUBLE_EQ(s->textureScaleX, 0.5);
        EXPECT_DOUBLE_EQ(s->textureScaleY, 2.0);
    }
}

namespace {

// WAD2 files as the library reads them: the textures of every file whose name ends so, and an
// 8 x 8 picture for each.
std::vector<std::string> g_listed;
// Takes the place of the texture library, so no real WAD is needed: what a file holds is decided
// by its name and never by its contents.
class WadReaderFake : public TextureServices {
public:
    int ListWadTextures(const char* path, std::vector<WadLumpChoice>* out) override
    {
        // Noted before the name is judged, so the list also shows files that are refused. The
        // tests read from it which files were opened and how often.
        g_listed.push_back(path);
        const std::string p = path;
        // The length is tested first because the subtraction is unsigned: for a name shorter than
        // nine characters it would wrap to a huge position.
        if (p.size() < 9 || p.compare(p.size() - 9, 9, "walls.wad") != 0)
            return kNotWad2File;
        for (const char* name : {"brick", "stone"}) {
            WadLumpChoice c;
            std::strncpy(c.name, name, sizeof c.name - 1);
            out->push_back(c);
        }
        return 0;
    }
    int ReadPicture(int32_t, const char*, const uint8_t*, int32_t, K_Offscreen** out) override
    {
        auto* o = new K_Offscreen;
        const RECT r = {0, 0, 8, 8};
        // A picture that cannot be set up is disposed of here and `out` is left alone; otherwise
        // it is handed over through `out`.
        if (o->Init(&r, 32, nullptr, 0, 1) != 0) {
            o->Dispose();
            return -1;
        }
        *out = o;
        return 0;
    }
};

// Members are built in the order they are declared and destroyed in reverse, so `fake` exists for
// as long as `installed` refers to it. The list of opened files is emptied, so nothing from an
// earlier test is counted. It has to be built before the import it should serve.
struct WadReaders {
    WadReaderFake fake;
    ScopedService<TextureServices> installed{InstallTextureServices, &fake};
    WadReaders() { g_listed.clear(); }
};

// A stone floor and a brick wall standing on it: six faces of each texture, the numbers a test can
// count in the exported text. The name of the WAD goes into the key exactly as given.
std::string TexturedRoom(const std::string& wad)
{
    return Entity("worldspawn",
               "\"wad\" \"" + wad + "\"\n" + Brush(BoxFaces(0, 0, -16, 256, 256, 0, "stone"))
                   + Brush(BoxFaces(0, 0, 0, 16, 256, 128, "brick")))
        + kStart;
}

} // namespace

TEST(MapExchange, ARelativeWadIsFoundBesideTheMapAndNamedAgainOnExport)
{
    WadReaders readers;
    const std::string root = Folder() + "relative/";
    WriteText(root + "textures/walls.wad", "WAD2");
    for (const std::string& named : {std::string("..\\textures\\walls.wad"),
             std::string("../textures/walls.wad")}) {
        SCOPED_TRACE(named);
        // `readers` lives across both rounds, so the list has to be emptied for each, or the
        // second round would also show the file opened in the first.
        g_listed.clear();
        const std::string map = WriteText(root + "maps/room.map", TexturedRoom(named));
        Imported in;
        int asked = 0;
        Import(map, &in, std::string(), &asked);
        // Found beside the map, whatever the working folder: nobody is asked for it.
        EXPECT_EQ(asked, 0);
        // The map's folder with the name from the key behind it and forward slashes, whichever
        // slashes the key used. The maps/.. part stays, so the expected text must not be shortened
        // to an equivalent path.
        const std::string wad = root + "maps/../textures/walls.wad";
        EXPECT_EQ(g_listed, std::vector<std::string>{wad});
        EXPECT_TRUE(in.counts.notes.empty()) << Joined(in.counts.notes);
        ASSERT_EQ(in.document->textures.GetCount(), 2);
        for (int32_t i = 0; i < 2; i++)
            EXPECT_TRUE(in.document->textures.Get(i)->HasImage());
        // The export names the file the textures came from, so the compiler finds them.
        AlertCatcher alerts;
        const std::vector<MapEntity> out
            = ParseEntities(Export(in.document, Folder() + "relative-out.map"));
        ASSERT_NE(Find(out, "worldspawn"), nullptr);
        EXPECT_EQ(Find(out, "worldspawn")->Get("wad"), wad);
        // What is streamed after the macro is evaluated only when the check fails, so the first
        // alert is not asked for while the list is empty.
        EXPECT_TRUE(alerts.Texts().empty()) << alerts.Texts()[0];
    }
}

// The compilers take a relative WAD name from the exported map's folder: a name is written only
// where it names a file from there, and each file once, whichever folder the program runs in
// (here the map's own, as when it was started beside the map).
TEST(MapExchange, TheWadListNamesOnlyFilesFoundFromTheExportedMap)
{
    WadReaders readers;
    const std::string root = Folder() + "resolving/";
    const std::string wad = root + "maps/../textures/walls.wad";
    WriteText(root + "textures/walls.wad", "WAD2");
    const std::string map = WriteText(root + "maps/room.map", TexturedRoom("../textures/walls.wad"));
    Imported in;
    Import(map, &in);
    ASSERT_EQ(in.document->textures.GetCount(), 2);
    // The working folder belongs to the whole process, so it is kept here and put back at the end,
    // or the tests that follow would run from this one.
    const std::filesystem::path was = std::filesystem::current_path();
    // From here the relative name in the map leads to the real file. An export that tried names
    // from the working folder would accept it in the first case too, where it names nothing beside
    // the exported map.
    std::filesystem::current_path(root + "maps");
    struct Case {
        const char* name;
        std::string out;
        std::string wads;
    } cases[] = {
        // Elsewhere the relative name names nothing: the file the textures came from alone.
        {"elsewhere", Folder() + "resolving-elsewhere/room.map", wad},
        // Beside the map both name one file: once.
        {"beside the map", root + "maps/again.map", wad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(std::filesystem::path(c.out).parent_path());
        AlertCatcher alerts;
        const std::vector<MapEntity> out = ParseEntities(Export(in.document, c.out));
        ASSERT_NE(Find(out, "worldspawn"), nullptr);
        // The value is compared whole, so a second name behind the first, even one for the same
        // file, fails.
        EXPECT_EQ(Find(out, "worldspawn")->Get("wad"), c.wads);
    }
    std::filesystem::current_path(was);
}

// A texture scale keeps the digits the map gave it (the compilers read them, and three decimals
// moved the compiled level's vertices); one that three decimals hold is written so.
TEST(MapExchange, TextureScalesKeepTheirDigits)
{
    std::string box = BoxFaces(0, 0, -16, 256, 256, 0, "stone");
    // Searching again from the start ends after six rounds, because the new tail no longer
    // contains the text looked for. The 10 is the length of that text, five numbers with a blank
    // before each.
    for (size_t at = box.find(" 0 0 0 1 1"); at != std::string::npos; at = box.find(" 0 0 0 1 1"))
        box.replace(at, 10, " 0 0 0 0.299998 1.5");
    const std::string map = Entity("worldspawn", "\"wad\" \"none.wad\"\n" + Brush(box)) + kStart;
    Imported in;
    AlertCatcher alerts;
    const std::string text = ImportExport("scales", map, &in);
    int lines = 0;
    // Offsets are written whole, the rotation with one decimal, 1.5 as 1.500. At three decimals
    // 0.299998 would be 0.300, so it needs all six of its digits.
    for (size_t at = text.find(" stone 0 0 0.0 0.299998 1.500 -1"); at != std::string::npos;
         at = text.find(" stone 0 0 0.0 0.299998 1.500 -1", at + 1))
        lines++;
    EXPECT_EQ(lines, 6) << text;
}

TEST(MapExchange, AMissingWadIsReportedAsMissingAndItsTextureNamesKept)
{
    WadReaders readers;
    const std::string map = WriteText(Folder() + "missing/room.map", TexturedRoom("gone.wad"));
    Imported in;
    int asked = 0;
    Import(map, &in, std::string(), &asked);
    // With no file beside the map the dialog is asked once, and the empty answer given here
    // cancels it.
    EXPECT_EQ(asked, 1);
    // Never opened as a WAD2 file: it is not there.
    EXPECT_TRUE(g_listed.empty());
    EXPECT_EQ(in.counts.notes,
        std::vector<std::string>{"The WAD file \"" + Folder()
            + "missing/gone.wad\" that the map names was not found: its textures were not "
              "loaded."});
    AlertCatcher alerts;
    const std::string text = Export(in.document, Folder() + "missing-out.map");
    // Counted with a blank on both sides, so only a whole texture name on a face line matches. Six
    // of each are expected, one for every face of the two boxes.
    int stone = 0, brick = 0;
    for (size_t at = text.find(" stone "); at != std::string::npos; at = text.find(" stone ", at + 1))
        stone++;
    for (size_t at = text.find(" brick "); at != std::string::npos; at = text.find(" brick ", at + 1))
        brick++;
    EXPECT_EQ(stone, 6);
    EXPECT_EQ(brick, 6);
    EXPECT_EQ(text.find(" None "), std::string::npos);
}

namespace {

// The corners of a brush from its planes: every point where three planes meet that lies inside
// all of them.
std::vector<Point3d> Corners(const ParsedBrush& b)
{
    struct Plane {
        double n[3], d;
    };
    std::vector<Plane> planes;
    for (const auto& p : b.planes) {
        // Both edges start at the middle point, so this normal is the reverse of the one
        // FaceThrough uses and points out of the brush. For the floor ( 64 64 0 ) ( 0 64 0 ) ( 0 0
        // 0 ) it is (0, 0, -4096).
        const double a[3] = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
        const double c[3] = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
        Plane q;
        q.n[0] = a[1] * c[2] - a[2] * c[1];
        q.n[1] = a[2] * c[0] - a[0] * c[2];
        q.n[2] = a[0] * c[1] - a[1] * c[0];
        // With normals of length 1, n . x - d is a distance in map units, so the tolerance used
        // below means the same for small and large faces. The three points must not lie on one
        // line, as the length would then be zero.
        const double l = std::sqrt(q.n[0] * q.n[0] + q.n[1] * q.n[1] + q.n[2] * q.n[2]);
        for (double& v : q.n)
            v /= l;
        q.d = q.n[0] * p[0].x + q.n[1] * p[0].y + q.n[2] * p[0].z;
        planes.push_back(q);
    }
    std::vector<Point3d> out;
    // Each set of three planes is tried once. A box has 20 such sets, and the 8 that take one
    // plane from each axis give its corners. A corner where more than three planes meet is found
    // more than once, which does no harm to the callers.
    for (size_t i = 0; i < planes.size(); i++)
        for (size_t j = i + 1; j < planes.size(); j++)
            for (size_t k = j + 1; k < planes.size(); k++) {
                const Plane &a = planes[i], &b2 = planes[j], &c = planes[k];
                auto det3 = [](const double r0[3], const double r1[3], const double r2[3]) {
                    return r0[0] * (r1[1] * r2[2] - r1[2] * r2[1])
                        - r0[1] * (r1[0] * r2[2] - r1[2] * r2[0])
                        + r0[2] * (r1[0] * r2[1] - r1[1] * r2[0]);
                };
                const double det = det3(a.n, b2.n, c.n);
                // With normals of length 1 a determinant this small means that two planes are
                // parallel or that all three run along one direction, so they have no single
                // common point.
                if (std::fabs(det) < 1e-9)
                    continue;
                // Cramer's rule: cx, cy and cz are the rows of normals with the column of x, y or
                // z replaced by the distances, and each determinant divided by `det` gives that
                // coordinate.
                const double cx[3][3] = {{a.d, a.n[1], a.n[2]}, {b2.d, b2.n[1], b2.n[2]},
                    {c.d, c.n[1], c.n[2]}};
                const double cy[3][3] = {{a.n[0], a.d, a.n[2]}, {b2.n[0], b2.d, b2.n[2]},
                    {c.n[0], c.d, c.n[2]}};
                const double cz[3][3] = {{a.n[0], a.n[1], a.d}, {b2.n[0], b2.n[1], b2.d},
                    {c.n[0], c.n[1], c.d}};
                const Point3d p = {det3(cx[0], cx[1], cx[2]) / det, det3(cy[0], cy[1], cy[2]) / det,
                    det3(cz[0], cz[1], cz[2]) / det};
                bool inside = true;
                // The normals point outwards, so inside means not beyond any plane. The hundredth
                // of a unit lets a corner pass that rounding puts just outside its own planes.
                for (const Plane& q : planes)
                    inside = inside && q.n[0] * p.x + q.n[1] * p.y + q.n[2] * p.z <= q.d + 0.01;
                if (inside)
                    out.push_back(p);
            }
    return out;
}

// A face counts as axial when exactly two coordinates vary among its three points. The slope
// through (0,0,0), (0,64,0), (128,64,64) varies in all three, so one such face makes the brush
// angled; points on an axial line vary in only one and fail as well.
bool Axial(const ParsedBrush& b)
{
    for (const auto& p : b.planes) {
        int varying = 0;
        for (int k = 0; k < 3; k++) {
            auto c = [k](const Point3d& q) { return k == 0 ? q.x : k == 1 ? q.y : q.z; };
            varying += c(p[0]) == c(p[1]) && c(p[1]) == c(p[2]) ? 0 : 1;
        }
        if (varying != 2)
            return false;
    }
    return true;
}

// Each corner of one brush lies within a whole map unit of a corner of the other, both ways.
std::string CornersWithinAUnit(const ParsedBrush& a, const ParsedBrush& b)
{
    const std::vector<Point3d> ca = Corners(a), cb = Corners(b);
    // The distance is taken on each axis by itself, with a little room for rounding. Looking both
    // ways catches a corner that only one of the brushes has, which a single pass could miss.
    auto near = [](const std::vector<Point3d>& from, const std::vector<Point3d>& to) {
        for (const Point3d& p : from) {
            bool found = false;
            for (const Point3d& q : to)
                found = found
                    || (std::fabs(p.x - q.x) <= 1.0 + 1e-6 && std::fabs(p.y - q.y) <= 1.0 + 1e-6
                        && std::fabs(p.z - q.z) <= 1.0 + 1e-6);
            if (!found)
                return false;
        }
        // A brush whose planes give no corner at all must not pass as a match, though the loop
        // would find nothing wrong with it.
        return !from.empty();
    };
    return near(ca, cb) && near(cb, ca) ? "" : "corners moved by more than a unit";
}

// The planes of an axial brush, each as the axis, the side it faces and its level.
std::vector<std::string> AxialPlanes(const ParsedBrush& b)
{
    // Describes a brush without regard to the order of its faces or the points that name them. A
    // floor from -16 to 0 gives "z--16" and "z+0" among its six entries: the axis, the side, then
    // the level rounded to a whole unit.
    std::vector<std::string> out;
    const std::vector<Point3d> corners = Corners(b);
    for (const auto& p : b.planes) {
        for (int k = 0; k < 3; k++) {
            auto c = [k](const Point3d& q) { return k == 0 ? q.x : k == 1 ? q.y : q.z; };
            if (c(p[0]) != c(p[1]) || c(p[1]) != c(p[2]))
                continue;
            double lo = 1e18, hi = -1e18;
            for (const Point3d& q : corners)
                lo = std::min(lo, c(q)), hi = std::max(hi, c(q));
            // Comparing with `lo` exactly works because the normals of axial faces come out as
            // plain 1 and 0, so the corners fall on the levels of the planes without rounding.
            out.push_back(std::string(1, char('x' + k)) + (c(p[0]) == lo ? "-" : "+")
                + std::to_string(std::lround(c(p[0]))));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(MapExchange, ImportExportImportKeepsEntitiesKeysTexturesAndPlanes)
{
    WadReaders readers;
    const std::string root = Folder() + "round-trip/";
    WriteText(root + "textures/walls.wad", "WAD2");
    // An angled brush: a wedge whose slope rises one unit in two.
    const std::string wedge = "( 0 0 0 ) ( 0 64 0 ) ( 128 64 64 ) stone 0 0 0 1 1\n"
                              "( 0 0 0 ) ( 128 0 0 ) ( 128 64 0 ) stone 0 0 0 1 1\n"
                              "( 128 0 0 ) ( 128 0 64 ) ( 128 64 64 ) brick 0 0 0 1 1\n"
                              "( 0 0 0 ) ( 128 0 64 ) ( 128 0 0 ) brick 0 0 0 1 1\n"
                              "( 0 64 0 ) ( 128 64 0 ) ( 128 64 64 ) brick 0 0 0 1 1\n";
    // Within each map every classname occurs once, because the comparison below looks entities up
    // by class. Several things again lie inside others: the lamp in the trigger, the button in the
    // door, the barrel on the plat.
    const std::string maps[] = {
        // A textured room with its WAD beside the map, an angled wedge, a light in a trigger.
        Entity("worldspawn",
            "\"wad\" \"../textures/walls.wad\"\n\"worldtype\" \"1\"\n"
                + Brush(BoxFaces(-256, -256, -16, 256, 256, 0, "stone"))
                + Brush(BoxFaces(-256, -256, 0, -240, 256, 128, "brick")) + Brush(wedge))
            + Entity("trigger_once",
                "\"target\" \"lamp\"\n" + Brush(BoxFaces(0, 0, 0, 128, 128, 128, "brick")))
            + Entity("light", "\"origin\" \"64 64 64\"\n\"targetname\" \"lamp\"\n\"light\" \"250\"\n")
            + kStart,
        // A door with angle -1 round a button, a plat going down, floor objects on and under it.
        Entity("worldspawn", "\"wad\" \"../textures/walls.wad\"\n")
            + Entity("func_door",
                "\"angle\" \"-1\"\n\"speed\" \"77\"\n\"targetname\" \"door\"\n"
                    + Brush(BoxFaces(0, 0, 0, 64, 16, 128, "brick")))
            + Entity("func_button",
                "\"target\" \"door\"\n" + Brush(BoxFaces(24, 4, 40, 40, 12, 56, "stone")))
            + Entity("func_plat", "\"angle\" \"-2\"\n" + Brush(BoxFaces(100, 100, -64, 164, 164, 0, "stone")))
            + Entity("obj_barrel", "\"origin\" \"132 132 0\"\n")
            + Entity("obj_chair", "\"origin\" \"-40 -40 -9\"\n")
            + Entity("monster_imp_lord_of_elsewhere", "\"origin\" \"300 0 24\"\n") + kStart,
    };
    AlertCatcher alerts;
    for (size_t m = 0; m < std::size(maps); m++) {
        SCOPED_TRACE(m);
        const std::string first = WriteText(root + "maps/level" + std::to_string(m) + ".map", maps[m]);
        Imported a;
        Import(first, &a);
        EXPECT_TRUE(a.counts.notes.empty()) << Joined(a.counts.notes);
        EXPECT_EQ(a.counts.invalid_geometries, 0);
        // Written beside the first map, and read back by a second import: what matters is not only
        // how the text looks but that the importer takes it without a note and counts the same
        // entities and solids.
        const std::string second = root + "maps/again" + std::to_string(m) + ".map";
        const std::string text = Export(a.document, second);
        Imported b;
        Import(second, &b);
        EXPECT_TRUE(b.counts.notes.empty()) << Joined(b.counts.notes);
        EXPECT_EQ(b.counts.entities, a.counts.entities);
        EXPECT_EQ(b.counts.geometric_objects, a.counts.geometric_objects);
        const std::string third = Export(b.document, root + "maps/third" + std::to_string(m) + ".map");

        const std::vector<MapEntity> in = ParseEntities(maps[m]), out = ParseEntities(text),
                                     again = ParseEntities(third);
        EXPECT_EQ(Classnames(out), Classnames(in));
        EXPECT_EQ(Classnames(again), Classnames(in));
        for (const MapEntity& e : in) {
            const std::string classname = e.Get("classname");
            SCOPED_TRACE(classname);
            // The first and the second export are both compared with the original text. Comparing
            // them only with each other would let an error of the first round pass, as long as the
            // second one repeated it.
            for (const std::vector<MapEntity>* written : {&out, &again}) {
                const MapEntity* o = Find(*written, classname);
                ASSERT_NE(o, nullptr);
                // Every key read is written again with its value ("wad" now names the file).
                for (const auto& [key, value] : e.keys) {
                    if (key == "wad")
                        EXPECT_EQ(o->Get(key), root + "maps/../textures/walls.wad");
                    else
                        EXPECT_EQ(o->Get(key), value) << key;
                }
                ASSERT_EQ(o->brushes.size(), e.brushes.size());
                // Brushes in file order: axial ones keep their planes, angled ones their
                // corners within a unit.
                for (size_t i = 0; i < e.brushes.size(); i++) {
                    if (Axial(e.brushes[i]))
                        EXPECT_EQ(AxialPlanes(o->brushes[i]), AxialPlanes(e.brushes[i])) << i;
                    else
                        EXPECT_EQ(CornersWithinAUnit(o->brushes[i], e.brushes[i]), "") << i;
                }
            }
        }
        // Every texture name of the map is on the faces written, twice round.
        for (const char* name : {" stone ", " brick "})
            EXPECT_EQ(maps[m].find(name) != std::string::npos,
                text.find(name) != std::string::npos && third.find(name) != std::string::npos)
                << name;
        EXPECT_EQ(text.find(" None "), std::string::npos);
    }
}

TEST(MapExchange, TheWriterWritesAFaceWithARepeatedCornerOnceAndKeepsItsBrush)
{
    // A box whose top lists, after its corner (120, 120, 120), a point a tenth of a unit off it:
    // both are the same map point. The top's points run so that the pair comes last.
    TestSolid box = Box(0, 0, 0, 120, 120, 120);
    // 119.9 rounds to 120, so the new point and the corner are two points of the model but one of
    // the map. It is appended, which leaves the indices of the other faces valid.
    box.points.push_back({119.9, 120, 120});
    const int extra = int(box.points.size()) - 1;
    bool placed = false;
    for (TestSolid::Face& f : box.faces) {
        // Only the face looking up is changed; the other faces at that corner keep listing the
        // corner alone.
        if (f.normal[2] <= 0)
            continue;
        for (size_t i = 0; i < f.indices.size() && !placed; i++) {
            const Point3d& p = box.points[size_t(f.indices[i])];
            if (p.x == 120 && p.y == 120 && p.z == 120) {
                f.indices.insert(f.indices.begin() + long(i) + 1, extra);
                // Turns the list so that it starts after the pair. With the corner second in a, b,
                // c, d the insertion gives a, b, e, c, d and the rotation c, d, a, b, e; the order
                // round the face is unchanged. `placed` then ends the search, as the positions
                // have moved.
                std::rotate(f.indices.begin(), f.indices.begin() + long(i) + 2, f.indices.end());
                placed = true;
            }
        }
    }
    ASSERT_TRUE(placed);
    MapWriter w;
    const std::vector<ParsedBrush> brushes = BrushesOfAlone(box, w);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0].planes.size(), 6u);
    EXPECT_EQ(CheckClosedConvex(brushes[0], 0.5), "");

    // A solid flattened to less than a map unit has no faces that enclose anything: it is not
    // written, and the person is told.
    ExportRun flat;
    // The top at 0.4 rounds to 0, the level of the bottom, so on whole map units the box has no
    // height left.
    flat.Add(Box(0, 0, 0, 120, 120, 0.4));
    MapWriter w2;
    // Has to exist before the run below, whose warning it is to catch.
    AlertCatcher alerts2;
    EXPECT_TRUE(ParseBrushes(flat.Run(w2)).empty());
    EXPECT_NE(std::find(AlertCatcher::Texts().begin(), AlertCatcher::Texts().end(),
                  "WARNING: An object whose faces enclose no solid was not written."),
        AlertCatcher::Texts().end());
}
