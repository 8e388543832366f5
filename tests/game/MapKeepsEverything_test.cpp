// Maps made by other editors taken through import, save, reopen and export: the planes, the
// faces of every brush, the corners and every key of every entity come out as they went in, and
// no brush is written that encloses nothing or is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FileText.h"
#include "MapRoundTrip.h"
#include "MapTestSupport.h"
#include "game/KeptKeys.h"
#include "game/MapImport.h"
#include "game/MapReader.h"
#include "game/ModelMapExport.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/EntityRecord.h"
#include "model/World.h"
#include "platform/Preferences.h"

namespace map_keeps {

using MapPlane = SolidPlane;

struct MapBrush {
    std::vector<std::array<double, 9>> points; // the three points of each face line
    std::vector<MapPlane> planes;
    std::vector<std::string> textures; // each face line's texture name
};

struct MapEntity {
    std::vector<std::pair<std::string, std::string>> keys; // every key line, in order
    std::vector<MapBrush> brushes;
    std::string Get(const std::string& key) const
    {
        for (const auto& [k, v] : keys)
            if (k == key)
                return v;
        return std::string();
    }
};

// A brush of a map, with the normal of each face line (p0 - p1) x (p2 - p1) outwards, as the
// compilers read them.
MapPlane PlaneOf(const std::array<double, 9>& p)
{
    return PlaneOfLine({Point3d{p[0], p[1], p[2]}, Point3d{p[3], p[4], p[5]}, Point3d{p[6], p[7], p[8]}});
}

// Top-level blocks without a classname are entities of their own here (a bare brush block is
// an entity with one brush and no keys).
std::vector<MapEntity> Parse(const std::string& text)
{
    std::vector<MapEntity> out;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    bool bare = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '/')
            continue;
        const char c = line[first];
        if (c == '{') {
            if (++depth == 1) {
                out.emplace_back();
                bare = false;
            } else {
                out.back().brushes.emplace_back();
            }
        } else if (c == '}') {
            depth--;
        } else if (c == '"' && depth == 1) {
            const size_t q1 = line.find('"', first + 1), q2 = line.find('"', q1 + 1),
                         q3 = line.find('"', q2 + 1);
            out.back().keys.emplace_back(
                line.substr(first + 1, q1 - first - 1), line.substr(q2 + 1, q3 - q2 - 1));
        } else if (c == '(') {
            if (depth == 1 && !bare) {
                out.back().brushes.emplace_back();
                bare = true;
            }
            std::string s = line;
            std::replace(s.begin(), s.end(), '(', ' ');
            std::replace(s.begin(), s.end(), ')', ' ');
            std::istringstream ls(s);
            std::array<double, 9> p{};
            for (double& v : p)
                ls >> v;
            const size_t close = line.rfind(')');
            std::istringstream rest(close == std::string::npos ? "" : line.substr(close + 1));
            std::string texture;
            rest >> texture;
            out.back().brushes.back().textures.push_back(texture);
            out.back().brushes.back().points.push_back(p);
            out.back().brushes.back().planes.push_back(PlaneOf(p));
        }
    }
    return out;
}

double Dot(const double a[3], const double b[3]) { return SolidDot(a, b); }

std::vector<std::array<double, 3>> Corners(const MapBrush& b) { return SolidCorners(b.planes); }

std::string Faults(const MapBrush& b) { return SolidFaults(b.planes); }

// How the written brush differs from the one read: the faces, the planes, the corners.
std::string Differences(const MapBrush& in, const MapBrush& out)
{
    if (in.planes.size() != out.planes.size())
        return std::to_string(in.planes.size()) + " faces in, " + std::to_string(out.planes.size())
            + " out";
    const auto ci = Corners(in), co = Corners(out);
    for (size_t i = 0; i < in.planes.size(); i++) {
        const MapPlane& p = in.planes[i];
        bool found = false;
        for (const MapPlane& q : out.planes) {
            if (Dot(p.n, q.n) < 0.999)
                continue;
            // The same plane: every corner of the brush read on it lies on it within 0.01.
            bool same = true;
            for (const auto& c : ci)
                if (std::fabs(Dot(p.n, c.data()) - p.d) <= 0.01)
                    same = same && std::fabs(Dot(q.n, c.data()) - q.d) <= 0.01;
            found = found || same;
        }
        if (!found)
            return "plane " + std::to_string(i) + " not found again";
    }
    auto near = [](const std::vector<std::array<double, 3>>& from,
                    const std::vector<std::array<double, 3>>& to) {
        for (const auto& p : from) {
            bool found = false;
            for (const auto& q : to)
                found = found
                    || (std::fabs(p[0] - q[0]) <= 0.01 && std::fabs(p[1] - q[1]) <= 0.01
                        && std::fabs(p[2] - q[2]) <= 0.01);
            if (!found)
                return false;
        }
        return true;
    };
    if (ci.size() != co.size() || !near(ci, co) || !near(co, ci))
        return "corners moved";
    return "";
}

// Whether the brush read is one of those written, and which.
int Matching(const MapBrush& in, const std::vector<MapBrush>& written, std::vector<bool>* used)
{
    for (size_t i = 0; i < written.size(); i++)
        if (!(*used)[i] && Differences(in, written[i]).empty()) {
            (*used)[i] = true;
            return int(i);
        }
    return -1;
}

std::string Folder()
{
    const std::string dir = testing::TempDir() + "map_keeps/";
    std::filesystem::create_directories(dir);
    return dir;
}

// import -> save -> reopen -> export; the text exported.
std::string ThroughTheEditor(const std::string& name, const std::string& map, ImportCounts* counts)
{
    return MapThroughTheEditor(Folder(), name, map, counts, MapExportSetup());
}

std::string Face(const std::array<double, 9>& p, const std::string& texture = "wall")
{
    auto n = [](double v) {
        std::ostringstream o;
        o << std::setprecision(12) << v;
        return o.str();
    };
    return "( " + n(p[0]) + " " + n(p[1]) + " " + n(p[2]) + " ) ( " + n(p[3]) + " " + n(p[4]) + " "
        + n(p[5]) + " ) ( " + n(p[6]) + " " + n(p[7]) + " " + n(p[8]) + " ) " + texture
        + " 0 0 0 1 1\n";
}

// An axial box from its two corners, face lines as the common editors write them.
std::string AxialBox(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return Face({x0, y0, z1, x0, y0, z0, x0, y1, z0}) + Face({x1, y1, z1, x1, y1, z0, x1, y0, z0})
        + Face({x1, y0, z1, x1, y0, z0, x0, y0, z0}) + Face({x0, y1, z1, x0, y1, z0, x1, y1, z0})
        + Face({x0, y1, z0, x0, y0, z0, x1, y0, z0}) + Face({x1, y0, z1, x0, y0, z1, x0, y1, z1});
}

// A prism over a convex polygon (counter-clockwise seen from above) from z = 0 up to a sloped
// top through (0, 0, top) rising `rise` units per unit of x: every side vertical.
std::string SlopedPrism(const std::vector<std::array<double, 2>>& base, double top, double rise,
    double ox, double oy, double oz)
{
    std::string out;
    for (size_t i = 0; i < base.size(); i++) {
        const auto& a = base[i];
        const auto& b = base[(i + 1) % base.size()];
        out += Face(
            {a[0] + ox, a[1] + oy, oz, a[0] + ox, a[1] + oy, oz + 10, b[0] + ox, b[1] + oy, oz});
    }
    out += Face({ox, oy, oz, ox + 10, oy, oz, ox, oy + 10, oz});
    out += Face({ox, oy + 10, oz + top, ox + 10, oy, oz + top + 10 * rise, ox, oy, oz + top});
    return out;
}

// A box 64 units wide far out with a narrow slope along one top edge: the box's old corner on
// that edge lies a unit and a half outside the slope.
std::string Chamfered(double x, double y)
{
    return AxialBox(x, y, 0, x + 64, y + 64, 64)
        + Face({x + 62, y, 64, x + 62, y + 64, 64, x + 64, y, 62});
}

const std::string kStart = EntityText({{"classname", "info_player_start"}, {"origin", "0 0 24"}});

// Five-face brushes whose face lines name their planes by points thousands of units away, as
// written by another editor; every face has an area of hundreds of square units.
const char* const kFarPointWedges[3] = {
    "( -2169.72285 -2853.83117 -790.275432 ) ( -169.722847 -3392.16191 502.086749 ) "
    "( 1830.27715 -2084.78724 -2636.50712 ) wall 0 0 0 1 1\n"
    "( 1419.31784 -1618.63541 -781.645872 ) ( -171.574414 -2830.68402 618.354128 ) "
    "( -1762.46667 -4042.73262 -2781.64587 ) wall 0 0 0 1 1\n"
    "( -169.722847 -998.739846 15.3715475 ) ( 1230.27715 -2838.17948 -769.779285 ) "
    "( -2169.72285 -4677.61912 -1554.93012 ) wall 0 0 0 1 1\n"
    "( -1549.9589 -4280.51165 -781.645872 ) ( -167.370392 -2835.36494 618.354128 ) "
    "( 1215.21812 -1390.21823 -2781.64587 ) wall 0 0 0 1 1\n"
    "( 1830.27715 -2830.59236 -782.264894 ) ( -169.722847 -2496.86455 577.376879 ) "
    "( -2169.72285 -3307.34637 -2724.61028 ) wall 0 0 0 1 1\n",
    "( -1779.56147 281.440653 -19.5292444 ) ( -1805.93189 311.61146 8.36920496 ) "
    "( -1838.12232 336.050288 -59.3841721 ) wall 0 0 0 1 1\n"
    "( -1851.37126 288.893995 -39.8738174 ) ( -1811.37126 267.40048 -21.9286561 ) "
    "( -1771.37126 319.599017 -65.509762 ) wall 0 0 0 1 1\n"
    "( -1811.37126 346.254365 4.13728278 ) ( -1783.37126 306.254365 4.13728278 ) "
    "( -1851.37126 266.254365 4.13728278 ) wall 0 0 0 1 1\n"
    "( -1781.15033 332.639712 -19.0807264 ) ( -1813.21325 308.723845 8.91927361 ) "
    "( -1845.27618 284.807978 -59.0807264 ) wall 0 0 0 1 1\n"
    "( -1851.37126 281.700936 -10.9193373 ) ( -1811.37126 290.532825 15.6512807 ) "
    "( -1771.37126 269.083952 -48.8773631 ) wall 0 0 0 1 1\n",
    "( -254.20472 -2858.99925 -13.9993737 ) ( -2254.20472 -2592.76753 1360.45349 ) "
    "( -4254.20472 -3239.33028 -1977.50346 ) wall 0 0 0 1 1\n"
    "( -1895.77186 -909.284518 -10.5306966 ) ( -2257.49724 -2876.30123 1389.4693 ) "
    "( -2619.22262 -4843.31794 -2010.5307 ) wall 0 0 0 1 1\n"
    "( -4254.20472 -2881.26876 -15.3823655 ) ( -2254.20472 -3922.35561 920.640159 ) "
    "( -254.20472 -1394.00183 -1352.5574 ) wall 0 0 0 1 1\n"
    "( -663.707852 -4089.66404 -8.69191247 ) ( -2314.48702 -2954.23013 1386.19803 ) "
    "( -3713.34094 -1495.65458 -2001.39183 ) wall 0 0 0 1 1\n"
    "( -4254.20472 -2878.58579 -8.52088032 ) ( -2254.20472 -1804.18952 889.071821 ) "
    "( -254.20472 -4413.4376 -1290.79617 ) wall 0 0 0 1 1\n",
};

TEST(MapKeepsEverything, ImportSaveReopenExportKeepsPlanesFacesCornersAndKeys)
{
    const std::vector<std::array<double, 2>> pentagon
        = {{0, 0}, {96, 0}, {128, 64}, {48, 112}, {-32, 64}};
    const struct {
        const char* name;
        std::string map;
    } cases[] = {
        {"off-grid",
            EntityText({{"classname", "worldspawn"}},
                // Face points off the grid, as other editors write them.
                Block(AxialBox(-1049.875, 204.4219, -200, -1000.5, 260.25, -150.125))
                    // Whole face points whose planes meet at corners a third of a unit off it.
                    + Block(Face({0, 0, 64, 0, 0, 0, 0, 64, 0})
                        + Face({128, 0, 64, 128, 0, 0, 0, 0, 0})
                        + Face({0, 64, 64, 0, 64, 0, 128, 64, 0})
                        + Face({0, 64, 0, 0, 0, 0, 128, 0, 0})
                        + Face({128, 0, 64, 0, 0, 64, 0, 64, 64})
                        + Face({100, 64, 0, 100, 0, 0, 2, 0, 147}))
                    + Block(SlopedPrism(
                        {{0, 0}, {77, 5}, {61, 43}, {-9, 31}}, 40, 1.0 / 3, 301, -417, 13)))
                + kStart},
        {"sloped7",
            EntityText({{"classname", "worldspawn"}},
                Block(SlopedPrism(pentagon, 128, 0.25, 0, 0, 0))
                    + Block(SlopedPrism(pentagon, 64, 0.5, 3000, -2500, 700))
                    + Block(Chamfered(3000, 3000))
                    // A corner cut a tenth of a unit deep: a small face, but one of the brush's.
                    + Block(AxialBox(-200, -200, 0, -136, -136, 64)
                        + Face({-136, -136, 63.9, -136, -136.1, 64, -136.1, -136, 64})))
                + EntityText({{"classname", "func_wall"}},
                    Block(SlopedPrism(pentagon, 32, 0.125, -1900, 2400, -300)))
                + kStart},
        // Wedges as other editors write them: each plane named by points far from its face, at
        // full precision. Some normals then have a component that is only rounding noise.
        {"far-points",
            EntityText({{"classname", "worldspawn"}},
                Block(kFarPointWedges[0]) + Block(kFarPointWedges[1])
                    + Block(kFarPointWedges[2]))
                + kStart},
        {"bare",
            Block(AxialBox(0, 0, 0, 256, 256, 16)) + Block(AxialBox(0, 0, 16, 16, 256, 128))
                + Block(AxialBox(8, 8, 8, 64, 64, 64))
                + Block(AxialBox(-64, -64, -64, 512, 512, -48))
                + Block(SlopedPrism(pentagon, 40, 0.5, 600, 0, 0)) + Block(Chamfered(2000, 4000))
                + kStart},
        {"keys",
            EntityText({{"classname", "worldspawn"}, {"wad", "gfx.wad"}, {"worldtype", "2"},
                           {"CD", "7"}, {"midi", "casa1"}, {"netname", "The Cathedral"},
                           {"light", "40"}, {"_sunlight", "200"}},
                Block(AxialBox(-512, -512, -16, 512, 512, 0)))
                + EntityText({{"classname", "light_torch_small_walltorch"}, {"origin", "64 32 96"},
                    {"light", "350"}})
                + EntityText({{"classname", "obj_statue_angel"}, {"origin", "128.5 -0.25 0.125"},
                    {"health", "80"}, {"targetname", "angel"}})
                + EntityText({{"classname", "breakable_brush"}, {"health", "25"},
                                 {"thingtype", "1"}, {"target", "angel"}},
                    Block(AxialBox(200, 200, 0, 232, 232, 32)))
                + EntityText({{"classname", "trigger_once"}, {"noise1", "ambience/wind.wav"},
                                 {"fadespeed", "3"}, {"lightvalue2", "150"}, {"target", "angel"},
                                 {"spawnflags", "4097"}, {"speed", "12.5"}},
                    Block(AxialBox(-64, -64, 0, 0, 0, 64)))
                + EntityText(
                    {{"classname", "light"}, {"origin", "-100 -100 50"}, {"mangle", "-30 90 0"},
                        {"style", "5"}, {"_color", "1 0.5 0.25"}, {"Light", "220"}})
                + EntityText(
                    {{"classname", "monster_imp_lord_of_elsewhere"}, {"origin", "300 0 24"},
                        {"health", "400"}, {"angle", "-1"}, {"netname", "Lord of Elsewhere"}})
                + kStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertCatcher alerts;
        ImportCounts counts;
        const std::string text = ThroughTheEditor(c.name, c.map, &counts);
        if (text.empty()) {
            ADD_FAILURE() << "nothing exported";
            continue;
        }
        EXPECT_EQ(counts.invalid_geometries, 0);
        const std::vector<MapEntity> in = Parse(c.map), out = Parse(text);

        // No brush that is open or encloses nothing, and no more brushes than went in.
        size_t brushesIn = 0, brushesOut = 0;
        for (const MapEntity& e : in)
            brushesIn += e.brushes.size();
        for (const MapEntity& e : out)
            for (const MapBrush& b : e.brushes) {
                EXPECT_EQ(Faults(b), "");
                brushesOut++;
            }
        EXPECT_EQ(brushesOut, brushesIn);

        // Every brush read is written with the same faces, planes and corners, in the entity
        // it was read in (bare brushes in the world).
        for (const MapEntity& e : in) {
            const std::string classname = e.Get("classname");
            SCOPED_TRACE(classname.empty() ? std::string("bare block") : classname);
            const MapEntity* o = nullptr;
            for (const MapEntity& w : out) {
                const std::string wc = w.Get("classname");
                if (classname.empty() ? wc == "worldspawn" : wc == classname)
                    o = &w;
            }
            ASSERT_NE(o, nullptr);
            std::vector<bool> used(o->brushes.size(), false);
            for (size_t i = 0; i < e.brushes.size(); i++) {
                if (Matching(e.brushes[i], o->brushes, &used) >= 0)
                    continue;
                std::string why;
                for (const MapBrush& b : o->brushes)
                    why += " [" + Differences(e.brushes[i], b) + "]";
                ADD_FAILURE() << "brush " << i << " not written again:" << why;
            }
            // Every key with its value as the map wrote it ("wad" names the file found).
            for (const auto& [key, value] : e.keys) {
                if (key == "wad")
                    continue;
                bool found = false;
                for (const auto& [k, v] : o->keys)
                    found = found || (k == key && v == value);
                EXPECT_TRUE(found) << key << " " << value;
            }
            // And no key the map did not have (mended: not even a world type).
            for (const auto& [key, value] : o->keys) {
                bool found = key == "classname" || key == "wad";
                for (const auto& [k, v] : e.keys)
                    found = found || k == key;
                EXPECT_TRUE(found) << key << " " << value << " added";
            }
        }
    }
}

} // namespace map_keeps

namespace map_keeps {

namespace {

void Edit(ModelObject* o, void (*change)(EntityRecord*))
{
    EntityRecord r;
    ASSERT_EQ(r.LoadFrom(o->GetAttributes()), 1);
    change(&r);
    ASSERT_EQ(MapReader::AttachEntityRecord(o, r), 1);
}

} // namespace

// A map whose WAD is not found keeps each face's texture name through the save and the reopen,
// though no texture has pixels: the export names them as the map did.
TEST(MapKeepsEverything, TextureNamesWithoutTheirWadSurviveSaveAndReopen)
{
    const std::vector<std::string> names
        = {"wall", "floor_stone", "+0button", "*lava1", "sky_clouds", "trigger"};
    // Two boxes apart on every axis, so that no two faces share a plane.
    auto box = [&names](double x, double y, double z, size_t first) {
        const double x1 = x + 64, y1 = y + 64, z1 = z + 64;
        const std::array<double, 9> faces[6] = {{x, y, z1, x, y, z, x, y1, z},
            {x1, y1, z1, x1, y1, z, x1, y, z}, {x1, y, z1, x1, y, z, x, y, z},
            {x, y1, z1, x, y1, z, x1, y1, z}, {x, y1, z, x, y, z, x1, y, z},
            {x1, y, z1, x, y, z1, x, y1, z1}};
        std::string out;
        for (size_t i = 0; i < 6; i++)
            out += Face(faces[i], names[(first + i) % names.size()]);
        return Block(out);
    };
    const std::string map = EntityText({{"classname", "worldspawn"}, {"wad", "absent.wad"}},
                                box(0, 0, 0, 0) + box(128, 128, 128, 3))
        + kStart;
    ImportCounts counts;
    const std::string out = ThroughTheEditor("textures-without-their-wad", map, &counts);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find("UNINITIALIZED"), std::string::npos) << out;
    // Each face read back, found by its plane, carries the name its face went in with.
    std::vector<std::pair<MapPlane, std::string>> wanted;
    for (const MapEntity& e : Parse(map))
        for (const MapBrush& b : e.brushes)
            for (size_t i = 0; i < b.planes.size(); i++)
                wanted.emplace_back(b.planes[i], b.textures[i]);
    ASSERT_EQ(wanted.size(), 12u);
    size_t found = 0;
    for (const MapEntity& e : Parse(out))
        for (const MapBrush& b : e.brushes)
            for (size_t i = 0; i < b.planes.size(); i++) {
                const MapPlane& p = b.planes[i];
                for (const auto& [q, texture] : wanted)
                    if (Dot(p.n, q.n) > 0.9999 && std::abs(p.d - q.d) < 0.01) {
                        EXPECT_EQ(b.textures[i], texture) << "plane d " << p.d;
                        found++;
                    }
            }
    EXPECT_EQ(found, wanted.size()) << out;
}

TEST(MapKeepsEverything, AFieldChangedAfterTheImportWritesItsNewValue)
{
    // "fadespeed" is a key of the trigger: its field holds 3 of the map's "3.5". The light has
    // no "light" key in the map, and the reader's 0 in the field is not the game's 300.
    const std::string map = EntityText({{"classname", "worldspawn"}, {"CD", "7"}},
                                Block(AxialBox(0, 0, 0, 64, 64, 8)))
        + EntityText({{"classname", "trigger_once"}, {"fadespeed", "3.5"}, {"noise1", "a.wav"}},
            Block(AxialBox(0, 0, 8, 32, 32, 40)))
        + EntityText({{"classname", "light"}, {"origin", "0 0 24"}}) + kStart;
    const std::string dir = Folder();
    std::ofstream(dir + "edit.map", std::ios::binary) << map;
    MapImportServices s;
    s.chooseWad = [](const char*, std::string*) { return false; };
    ImportCounts counts;
    DesignDocument* d = ImportMapDocument(dir + "edit.map", s, &counts);
    ASSERT_NE(d, nullptr);
    AlertCatcher alerts;
    auto exported = [&](const std::string& name) {
        EXPECT_EQ(ExportDocumentMap(d, dir + name, MapExportSetup(), 0), kMapExportDone);
        std::map<std::string, MapEntity> out;
        for (const MapEntity& e : Parse(FileText(dir + name)))
            out[e.Get("classname")] = e;
        return out;
    };
    // Unchanged: the map's own texts, and no key the map did not have.
    auto out = exported("edit-1.map");
    EXPECT_EQ(out["worldspawn"].Get("CD"), "7");
    EXPECT_EQ(out["worldspawn"].Get("cd"), "");
    EXPECT_EQ(out["trigger_once"].Get("fadespeed"), "3.5");
    EXPECT_EQ(out["trigger_once"].Get("noise1"), "a.wav");
    EXPECT_EQ(out["light"].Get("light"), "");

    EXPECT_EQ(out["worldspawn"].Get("worldtype"), "");
    // Changed in the fields: the new values, and the map's old texts no more.
    Edit(d->world->root, [](EntityRecord* r) {
        r->soundtype = 9;
        r->object_flags = kEntityWorldGrecoRoman;
    });
    ModelObject* trigger = EntityOf(d->world->root, 188);
    ModelObject* light = EntityOf(d->world->root, 154);
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(light, nullptr);
    Edit(trigger, [](EntityRecord* r) { r->fadespeed = 7; });
    Edit(light, [](EntityRecord* r) { r->light = 250; });
    out = exported("edit-2.map");
    EXPECT_EQ(out["worldspawn"].Get("cd"), "9");
    EXPECT_EQ(out["worldspawn"].Get("worldtype"), "3");
    EXPECT_EQ(out["worldspawn"].Get("CD"), "");
    EXPECT_EQ(out["trigger_once"].Get("fadespeed"), "7");
    EXPECT_EQ(out["trigger_once"].Get("noise1"), "a.wav");
    EXPECT_EQ(out["light"].Get("light"), "250");
    d->Destroy();
}

TEST(MapKeepsEverything, KeptKeysReadBackOrNotAtAll)
{
    KeptKeys kept;
    kept.flags = KeptKeys::kCornersAsRead;
    kept.keys = {{"noise1", "ambience/wind.wav", true, "0", false},
        {"_color", "1 0 0", false, "", false}, {"dmg", "", true, "10", true}};
    const std::vector<uint8_t> bytes = EncodeKeptKeys(kept);
    KeptKeys back;
    ASSERT_TRUE(DecodeKeptKeys(bytes.data(), uint32_t(bytes.size()), &back));
    EXPECT_EQ(back.flags, kept.flags);
    ASSERT_EQ(back.keys.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(back.keys[i].key, kept.keys[i].key);
        EXPECT_EQ(back.keys[i].value, kept.keys[i].value);
        EXPECT_EQ(back.keys[i].written, kept.keys[i].written);
        EXPECT_EQ(back.keys[i].writtenValue, kept.keys[i].writtenValue);
        EXPECT_EQ(back.keys[i].absent, kept.keys[i].absent);
    }
    // Bytes cut short anywhere, another version or a bad mark byte: refused, nothing taken.
    std::vector<size_t> whole; // lengths that end after a whole key: records of fewer keys
    for (size_t k = 0; k <= kept.keys.size(); k++) {
        KeptKeys part = kept;
        part.keys.resize(k);
        whole.push_back(EncodeKeptKeys(part).size());
    }
    for (size_t n = 0; n < bytes.size(); n++) {
        KeptKeys none;
        none.flags = 7;
        if (std::find(whole.begin(), whole.end(), n) != whole.end())
            continue;
        EXPECT_FALSE(DecodeKeptKeys(bytes.data(), uint32_t(n), &none)) << n;
        EXPECT_EQ(none.flags, 7);
    }
    std::vector<uint8_t> other = bytes;
    other[0] = 2;
    EXPECT_FALSE(DecodeKeptKeys(other.data(), uint32_t(other.size()), &back));
    other = bytes;
    other[2 + 7 + 18] = 4; // the mark byte of the first key
    EXPECT_FALSE(DecodeKeptKeys(other.data(), uint32_t(other.size()), &back));
}

// A relay and a puzzle piece stand at an origin with no brush; the catalogue lets their classes
// hold brushes, but what the map gave none of is written with none: no box, no missing texture,
// no warning, the origin as the map had it.
TEST(MapKeepsEverything, AnEntityReadWithoutBrushesIsWrittenWithout)
{
    AlertCatcher alerts;
    const std::string map = EntityText({{"classname", "worldspawn"}}, Block(AxialBox(0, 0, 0, 64, 64, 8)))
        + kStart + EntityText({{"classname", "trigger_relay"}, {"origin", "100 20 16"}, {"targetname", "r"}})
        + EntityText({{"classname", "puzzle_piece"}, {"origin", "100 60 16"}, {"puzzle_id", "gem"}})
        // A relay the map gave a brush keeps it.
        + EntityText({{"classname", "trigger_relay"}, {"targetname", "b"}},
            Block(AxialBox(200, 0, 0, 216, 16, 16)));
    ImportCounts counts;
    const std::vector<MapEntity> out = Parse(ThroughTheEditor("pointish", map, &counts));
    ASSERT_EQ(out.size(), 5u);
    const char* classes[] = {"worldspawn", "info_player_start", "trigger_relay", "puzzle_piece", "trigger_relay"};
    const size_t brushes[] = {1, 0, 0, 0, 1};
    for (size_t i = 0; i < out.size(); i++) {
        EXPECT_EQ(out[i].Get("classname"), classes[i]) << i;
        EXPECT_EQ(out[i].brushes.size(), brushes[i]) << i;
    }
    EXPECT_EQ(out[2].Get("origin"), "100 20 16");
    EXPECT_EQ(out[2].Get("targetname"), "r");
    EXPECT_EQ(out[3].Get("origin"), "100 60 16");
    EXPECT_EQ(out[3].Get("puzzle_id"), "gem");
    for (const MapEntity& e : out)
        for (const MapBrush& b : e.brushes)
            for (const std::string& t : b.textures)
                EXPECT_NE(t, "None");
    for (const std::string& a : AlertCatcher::Texts())
        EXPECT_EQ(a.find("WARNING"), std::string::npos) << a;
}

} // namespace map_keeps
