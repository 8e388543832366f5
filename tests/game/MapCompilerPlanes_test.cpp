// Maps from other editors taken through import, save, reopen and export, and the map written
// read as the Hexen II compilers read it: each plane point coordinate cut to a whole number
// toward zero (atoi), each plane built from its three points in doubles. Every face of every
// brush must lie on the plane the editor meant (the map's own, or the moved face's) within
// 0.01 unit over its corners and 0.01 degree, and the keys, origins, texture names, messages and
// the order of the entities come out as the map had them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FileText.h"
#include "MapRoundTrip.h"
#include "MapTestSupport.h"
#include "game/MapImport.h"
#include "game/MapPlanes.h"
#include "game/ModelMapExport.h"
#include "model/Document.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/DocumentFile.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/Preferences.h"

namespace compiler_planes {

// ---- The map as the compilers read it --------------------------------------------------------

struct CompilerFace {
    std::array<long, 9> points; // each cut toward zero
    std::string texture;
    SolidPlane plane;
};

struct CompilerBrush {
    std::vector<CompilerFace> faces;
    std::vector<SolidPlane> Planes() const
    {
        std::vector<SolidPlane> out;
        for (const CompilerFace& f : faces)
            out.push_back(f.plane);
        return out;
    }
};

struct CompilerEntity {
    std::vector<std::pair<std::string, std::string>> keys; // in order
    std::vector<CompilerBrush> brushes;
    std::string Get(const std::string& key) const
    {
        for (const auto& [k, v] : keys)
            if (k == key)
                return v;
        return std::string();
    }
};

struct CompilerMap {
    std::vector<CompilerEntity> entities;
    int fractions = 0; // plane point coordinates written with a fraction
};

CompilerMap CompilerRead(const std::string& text)
{
    CompilerMap map;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0)
            continue;
        const char c = line[first];
        if (c == '{') {
            if (++depth == 1)
                map.entities.emplace_back();
            else
                map.entities.back().brushes.emplace_back();
        } else if (c == '}') {
            depth--;
        } else if (c == '"' && depth == 1) {
            const size_t q1 = line.find('"', first + 1), q2 = line.find('"', q1 + 1),
                         q3 = line.find('"', q2 + 1);
            map.entities.back().keys.emplace_back(
                line.substr(first + 1, q1 - first - 1), line.substr(q2 + 1, q3 - q2 - 1));
        } else if (c == '(' && depth == 2) {
            std::string s = line;
            std::replace(s.begin(), s.end(), '(', ' ');
            std::replace(s.begin(), s.end(), ')', ' ');
            std::istringstream tokens(s);
            CompilerFace f;
            for (long& v : f.points) {
                std::string t;
                tokens >> t;
                map.fractions += t.find('.') != std::string::npos ? 1 : 0;
                v = std::atoi(t.c_str());
            }
            tokens >> f.texture;
            const auto& p = f.points;
            f.plane = PlaneOfLine({Point3d{double(p[0]), double(p[1]), double(p[2])},
                Point3d{double(p[3]), double(p[4]), double(p[5])},
                Point3d{double(p[6]), double(p[7]), double(p[8])}});
            map.entities.back().brushes.back().faces.push_back(f);
        }
    }
    return map;
}

double Degrees(const SolidPlane& a, const SolidPlane& b)
{
    const double c[3] = {a.n[1] * b.n[2] - a.n[2] * b.n[1], a.n[2] * b.n[0] - a.n[0] * b.n[2],
        a.n[0] * b.n[1] - a.n[1] * b.n[0]};
    return std::atan2(std::sqrt(SolidDot(c, c)), SolidDot(a.n, b.n)) * 57.29577951308232;
}

// The corners of one face of a brush: those of the brush's corners that lie on its plane.
std::vector<std::array<double, 3>> FaceCorners(
    const SolidPlane& face, const std::vector<std::array<double, 3>>& corners)
{
    std::vector<std::array<double, 3>> out;
    for (const auto& c : corners)
        if (std::fabs(SolidDot(face.n, c.data()) - face.d) <= 1e-4)
            out.push_back(c);
    return out;
}

// How far the written plane lies from the one meant over the face's corners.
double MissOver(const SolidPlane& written, const std::vector<std::array<double, 3>>& corners)
{
    double miss = 0;
    for (const auto& c : corners)
        miss = std::max(miss, std::fabs(SolidDot(written.n, c.data()) - written.d));
    return miss;
}

// Why the brush written does not hold every face meant (empty when it does): the same number of
// faces, and for each face meant one written within 0.01 unit over its corners and 0.01 degree,
// with the same texture name.
std::string Mismatch(const std::vector<SolidPlane>& meant, const std::vector<std::string>& textures,
    const CompilerBrush& written)
{
    if (meant.size() != written.faces.size())
        return std::to_string(meant.size()) + " faces meant, " + std::to_string(written.faces.size())
            + " written";
    const auto corners = SolidCorners(meant);
    std::vector<bool> used(written.faces.size(), false);
    for (size_t i = 0; i < meant.size(); i++) {
        const auto on = FaceCorners(meant[i], corners);
        bool found = false;
        for (size_t j = 0; j < written.faces.size() && !found; j++) {
            if (used[j] || Degrees(meant[i], written.faces[j].plane) > 0.01
                || MissOver(written.faces[j].plane, on) > 0.01)
                continue;
            if (!textures.empty() && textures[i] != written.faces[j].texture)
                return "face " + std::to_string(i) + " named " + written.faces[j].texture
                    + " instead of " + textures[i];
            used[j] = found = true;
        }
        if (!found)
            return "face " + std::to_string(i) + " not on the plane meant";
    }
    return "";
}

// ---- Maps ----------------------------------------------------------------------------------

using Points = std::array<long, 9>;

std::string FaceLine(const Points& p, const std::string& texture = "wall")
{
    std::string out;
    for (int i = 0; i < 3; i++)
        out += "( " + std::to_string(p[size_t(3 * i)]) + " " + std::to_string(p[size_t(3 * i + 1)])
            + " " + std::to_string(p[size_t(3 * i + 2)]) + " ) ";
    return out + texture + " 0 0 0 1 1\n";
}

// The six face lines of an axial box, each naming three corners (normals outwards as the
// compilers read them).
std::string Box(long x0, long y0, long z0, long x1, long y1, long z1, const std::string& t = "wall")
{
    return FaceLine({x0, y0, z1, x0, y0, z0, x0, y1, z0}, t)
        + FaceLine({x1, y1, z1, x1, y1, z0, x1, y0, z0}, t)
        + FaceLine({x1, y0, z1, x1, y0, z0, x0, y0, z0}, t)
        + FaceLine({x0, y1, z1, x0, y1, z0, x1, y1, z0}, t)
        + FaceLine({x0, y1, z0, x0, y0, z0, x1, y0, z0}, t)
        + FaceLine({x1, y0, z1, x0, y0, z1, x0, y1, z1}, t);
}

// Face lines of an axial box whose faces named by `cut` are replaced by other planes.
std::string BoxCut(long x0, long y0, long z0, long x1, long y1, long z1,
    const std::vector<std::pair<int, Points>>& cut, const std::string& t = "wall")
{
    const Points faces[6] = {{x0, y0, z1, x0, y0, z0, x0, y1, z0},
        {x1, y1, z1, x1, y1, z0, x1, y0, z0}, {x1, y0, z1, x1, y0, z0, x0, y0, z0},
        {x0, y1, z1, x0, y1, z0, x1, y1, z0}, {x0, y1, z0, x0, y0, z0, x1, y0, z0},
        {x1, y0, z1, x0, y0, z1, x0, y1, z1}};
    std::string out;
    for (int i = 0; i < 6; i++) {
        Points p = faces[i];
        for (const auto& [which, points] : cut)
            if (which == i)
                p = points;
        out += FaceLine(p, t);
    }
    return out;
}

Points Reversed(const Points& p) { return {p[6], p[7], p[8], p[3], p[4], p[5], p[0], p[1], p[2]}; }

// The points in the order whose plane faces the direction given.
Points Facing(const Points& p, double dx, double dy, double dz)
{
    const SolidPlane q = PlaneOfLine({Point3d{double(p[0]), double(p[1]), double(p[2])},
        Point3d{double(p[3]), double(p[4]), double(p[5])},
        Point3d{double(p[6]), double(p[7]), double(p[8])}});
    return q.n[0] * dx + q.n[1] * dy + q.n[2] * dz < 0 ? Reversed(p) : p;
}

// A small generator that gives the same numbers everywhere.
struct Numbers {
    uint64_t state;
    long Between(long lo, long hi)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + long((state >> 33) % uint64_t(hi - lo + 1));
    }
};

// A convex brush of `faces` faces around a centre, each face named by three whole points near
// it: a point about `radius` out in some direction and two more a few units along the plane.
// `squash` flattens the directions along z, so that the faces meet at sharp angles at the rim.
// Every face carries a piece of the solid at least a unit across.
std::string SlopedBrush(Numbers* random, int faces, const std::array<long, 3>& centre, long radius,
    double squash)
{
    for (int attempt = 0; attempt < 20000; attempt++) {
        std::vector<Points> lines;
        std::vector<SolidPlane> planes;
        while (int(lines.size()) < faces) {
            double d[3] = {double(random->Between(-100, 100)), double(random->Between(-100, 100)),
                double(random->Between(-100, 100)) * squash};
            const double l = std::sqrt(SolidDot(d, d));
            if (l < 10)
                continue;
            const double r = double(radius) * double(random->Between(60, 100)) / 100;
            Points p;
            for (int k = 0; k < 3; k++)
                p[size_t(k)] = centre[size_t(k)] + std::lround(d[k] / l * r);
            for (int k = 3; k < 9; k++)
                p[size_t(k)] = p[size_t(k % 3)] + random->Between(-12, 12);
            SolidPlane q = PlaneOfLine({Point3d{double(p[0]), double(p[1]), double(p[2])},
                Point3d{double(p[3]), double(p[4]), double(p[5])},
                Point3d{double(p[6]), double(p[7]), double(p[8])}});
            const double cosine = SolidDot(q.n, d) / l;
            if (std::fabs(cosine) < 0.9)
                continue;
            if (cosine < 0) {
                p = Reversed(p);
                for (double& v : q.n)
                    v = -v;
                q.d = -q.d;
            }
            lines.push_back(p);
            planes.push_back(q);
        }
        if (!SolidFaults(planes).empty())
            continue;
        const auto corners = SolidCorners(planes);
        bool good = true;
        for (const SolidPlane& p : planes) {
            const auto on = FaceCorners(p, corners);
            double widest = 0;
            for (size_t a = 0; a < on.size(); a++)
                for (size_t b = a + 1; b < on.size(); b++) {
                    const double e[3] = {on[a][0] - on[b][0], on[a][1] - on[b][1], on[a][2] - on[b][2]};
                    widest = std::max(widest, std::sqrt(SolidDot(e, e)));
                    good = good && std::sqrt(SolidDot(e, e)) > 0.05;
                }
            good = good && widest >= 1;
        }
        for (const auto& c : corners)
            for (int k = 0; k < 3; k++)
                good = good && std::fabs(c[size_t(k)] - double(centre[size_t(k)])) < 4 * double(radius);
        if (!good)
            continue;
        std::string out;
        for (const Points& p : lines)
            out += FaceLine(p);
        return Block(out);
    }
    ADD_FAILURE() << "no brush of " << faces << " faces";
    return "";
}

const std::string kStart
    = EntityText({{"classname", "info_player_start"}, {"origin", "32 32 24"}, {"angle", "90"}});

// ---- Through the editor --------------------------------------------------------------------

std::string Folder()
{
    const std::string dir = testing::TempDir() + "compiler_planes/";
    std::filesystem::create_directories(dir);
    return dir;
}

// A game folder without a strings file, named by the settings beside the "program".
MapExportSetup NoStringsFile()
{
    const std::string program = Folder() + "program/";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(Folder() + "game/data1");
    std::filesystem::remove(Folder() + "game/data1/strings.txt");
    std::ofstream(program + "hx2.ini") << "[Hexen2Info]\nHexen2Path=" << Folder() << "game\n";
    MapExportSetup setup;
    setup.programDirectory = program;
    return setup;
}

// Import, save, reopen and export; `change` may edit the reopened document first. The text
// exported, or empty.
std::string ThroughTheEditor(const std::string& name, const std::string& map, ImportCounts* counts,
    const std::function<void(DesignDocument*)>& change = nullptr)
{
    MapExportSetup setup = NoStringsFile();
    setup.documentPath = Folder() + name + ".GWX";
    return MapThroughTheEditor(Folder(), name, map, counts, setup, change);
}

// Each brush of the map read matched to a brush of the same entity written: its faces on their
// planes with their texture names.
void ExpectSameBrushes(const CompilerEntity& in, const CompilerEntity& out)
{
    ASSERT_EQ(out.brushes.size(), in.brushes.size());
    std::vector<bool> used(out.brushes.size(), false);
    for (size_t b = 0; b < in.brushes.size(); b++) {
        std::vector<std::string> textures;
        for (const CompilerFace& f : in.brushes[b].faces)
            textures.push_back(f.texture);
        std::string why;
        bool found = false;
        for (size_t o = 0; o < out.brushes.size() && !found; o++) {
            if (used[o])
                continue;
            const std::string m = Mismatch(in.brushes[b].Planes(), textures, out.brushes[o]);
            if (m.empty())
                used[o] = found = true;
            else
                why += " [" + m + "]";
        }
        EXPECT_TRUE(found) << "brush " << b << ":" << why;
    }
}

TEST(MapCompilerPlanes, EveryFaceComesBackOnItsPlaneAsTheCompilersReadIt)
{
    Numbers random{7};
    std::string sloped, far, plates;
    for (int faces = 5; faces <= 13; faces++) {
        sloped += SlopedBrush(&random, faces, {faces * 300L - 2000, 100, 0}, 48, 1);
        sloped += SlopedBrush(&random, faces, {faces * 300L - 2000, 900, 64}, 96, 0.12);
        far += SlopedBrush(&random, faces, {-4000, faces * 200L - 1500, -4000}, 40, 1);
    }
    // Plates a third to seven tenths of a unit thick: a box whose bottom and top are the
    // planes n . p = D and n . p = D + 1 of a whole normal n = (1, a, b).
    const long normals[][2] = {{0, 2}, {1, 1}, {2, 2}, {0, 1}};
    for (size_t i = 0; i < std::size(normals); i++) {
        const long x = 1000 + long(i) * 200, a = normals[i][0], b = normals[i][1], D = x + 64;
        auto plane = [a, b](long d, double up) {
            return Facing({d, 0, 0, d - 64 * a, 64, 0, d - 64 * b, 0, 64}, 0, 0, up);
        };
        plates += Block(BoxCut(x, 0, -80, x + 64, 64, 80, {{4, plane(D, -1)}, {5, plane(D + 1, 1)}}));
    }
    // A room whose far wall is two brushes meeting on a sloped plane: the corners where the
    // plane meets the room's sides lie off the grid.
    const Points split = {0, 256, 60, 300, 256, 150, 0, 272, 70};
    const std::string room = Block(Box(-16, -16, -16, 288, 272, 0))
        + Block(Box(-16, -16, 200, 288, 272, 216)) + Block(Box(-16, -16, 0, 0, 256, 200))
        + Block(Box(272, -16, 0, 288, 256, 200)) + Block(Box(0, -16, 0, 272, 0, 200))
        + Block(BoxCut(0, 256, 0, 272, 272, 200, {{5, Reversed(split)}}))
        + Block(BoxCut(0, 256, 0, 272, 272, 200, {{4, split}}));

    const struct {
        const char* name;
        std::string map;
    } cases[] = {
        {"split-wall",
            EntityText({{"classname", "worldspawn"}, {"wad", "gfx.wad"}}, room) + kStart},
        {"thin-plates", EntityText({{"classname", "worldspawn"}}, plates) + kStart},
        {"sloped", EntityText({{"classname", "worldspawn"}}, sloped) + kStart},
        {"rotating",
            EntityText({{"classname", "worldspawn"}}, Block(Box(-512, -512, -16, 512, 512, 0)))
                + EntityText({{"classname", "func_rotating"}, {"origin", "128 0 64"},
                             {"speed", "50"}, {"spawnflags", "2"}},
                    Block(Box(120, -8, 56, 136, 8, 72)) + Block(Box(96, -2, 62, 160, 2, 66)))
                + EntityText({{"classname", "my_rotator"}, {"target", "t1"}},
                    Block(Box(200, 200, 0, 232, 232, 33)))
                + EntityText({{"classname", "func_door"}, {"angle", "-1"}, {"targetname", "t1"}},
                    SlopedBrush(&random, 7, {-200, 200, 100}, 40, 1))
                + kStart},
        {"far",
            EntityText({{"classname", "worldspawn"}},
                Block(Box(-4096, -4096, -4096, -3968, 4096, -4064))
                    + Block(Box(3968, -4096, -4096, 4096, 4096, 4096)) + far)
                + EntityText(
                    {{"classname", "light"}, {"origin", "3008 -2048 4112"}, {"light", "200"}})
                + EntityText({{"classname", "light"}, {"origin", "-4095 4095 -4063"}})
                + EntityText({{"classname", "info_player_start"}, {"origin", "-4000 0 -4040"}})},
        {"texture-case",
            EntityText({{"classname", "worldspawn"}},
                Block(Box(0, 0, 0, 64, 64, 64, "+ATRIA")) + Block(Box(128, 0, 0, 192, 64, 64, "+atria"))
                    + Block(Box(256, 0, 0, 320, 64, 64, "Wall_Stone"))
                    + Block(Box(384, 0, 0, 448, 64, 64, "*LAVA1")))
                + kStart},
        {"messages",
            EntityText({{"classname", "worldspawn"}, {"message", "The Keep"}},
                Block(Box(-256, -256, -16, 256, 256, 0)))
                + EntityText({{"classname", "trigger_once"}, {"message", "You found a secret"}},
                    Block(Box(0, 0, 0, 64, 64, 64)))
                + EntityText({{"classname", "trigger_multiple"}, {"message", "The gate is locked"},
                             {"wait", "2"}},
                    Block(Box(100, 0, 0, 164, 64, 64)))
                + kStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertCatcher alerts;
        ImportCounts counts;
        const std::string text = ThroughTheEditor(c.name, c.map, &counts);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(counts.invalid_geometries, 0);
        const CompilerMap in = CompilerRead(c.map), out = CompilerRead(text);
        EXPECT_EQ(out.fractions, 0) << "plane points with a fraction";

        // The map's entities in the map's order, each with its keys and values as the map had
        // them and no other ("wad" names the file found), and its brushes on their planes.
        ASSERT_EQ(out.entities.size(), in.entities.size());
        for (size_t e = 0; e < in.entities.size(); e++) {
            const CompilerEntity &a = in.entities[e], &b = out.entities[e];
            SCOPED_TRACE(a.Get("classname"));
            EXPECT_EQ(b.Get("classname"), a.Get("classname"));
            for (const auto& [key, value] : a.keys) {
                if (key != "wad") {
                    EXPECT_EQ(b.Get(key), value) << key;
                }
            }
            for (const auto& [key, value] : b.keys) {
                bool read = key == "wad";
                for (const auto& kv : a.keys)
                    read = read || kv.first == key;
                EXPECT_TRUE(read) << key << " \"" << value << "\" added";
            }
            ExpectSameBrushes(a, b);
            for (const CompilerBrush& brush : b.brushes)
                EXPECT_EQ(SolidFaults(brush.Planes()), "");
        }
    }
}

// ---- Faces moved in the editor ---------------------------------------------------------------

// The planes of an object's faces as the document holds them now, in map units, turned out of
// the object.
std::vector<SolidPlane> ModelPlanes(const ModelObject* o, std::vector<std::vector<Point3d>>* faces)
{
    std::vector<SolidPlane> out;
    double middle[3] = {0, 0, 0};
    for (int32_t i = 0; i < o->worldVertices->GetCount(); i++) {
        FixedPoint3 v;
        o->worldVertices->GetItem(i, &v);
        const double c[3] = {v.x / 65536.0, v.y / 65536.0, v.z / 65536.0};
        for (int k = 0; k < 3; k++)
            middle[k] += c[k] * 5 / 6 / o->worldVertices->GetCount();
    }
    for (int32_t f = 0; o->meshFaces && f < o->meshFaces->GetCount(); f++) {
        DynArray* list = nullptr;
        o->meshFaces->GetItem(f, &list);
        std::vector<Point3d> p;
        for (int32_t i = 0; i < list->GetCount(); i++) {
            int16_t index = 0;
            list->GetItem(i, &index);
            FixedPoint3 v;
            o->worldVertices->GetItem(index, &v);
            p.push_back({v.x / 65536.0 * 5 / 6, v.y / 65536.0 * 5 / 6, v.z / 65536.0 * 5 / 6});
        }
        double n[3] = {0, 0, 0};
        for (size_t i = 0; i < p.size(); i++) {
            const Point3d &a = p[i], &b = p[(i + 1) % p.size()];
            n[0] += (a.y - b.y) * (a.z + b.z);
            n[1] += (a.z - b.z) * (a.x + b.x);
            n[2] += (a.x - b.x) * (a.y + b.y);
        }
        const double l = std::sqrt(SolidDot(n, n));
        SolidPlane q{{n[0] / l, n[1] / l, n[2] / l}, 0};
        q.d = q.n[0] * p[0].x + q.n[1] * p[0].y + q.n[2] * p[0].z;
        if (SolidDot(q.n, middle) > q.d) {
            for (double& v : q.n)
                v = -v;
            q.d = -q.d;
        }
        out.push_back(q);
        faces->push_back(p);
    }
    return out;
}

TEST(MapCompilerPlanes, MovedAndTurnedFacesGetWholePointsOfTheirNewPlanes)
{
    Numbers random{11};
    std::string brushes = Block(Box(0, 0, 0, 256, 256, 16)) + Block(Box(300, 0, 0, 420, 60, 90));
    for (int faces = 5; faces <= 9; faces++)
        brushes += SlopedBrush(&random, faces, {faces * 200L - 600, 400, 100}, 40, 1);
    const std::string map = EntityText({{"classname", "worldspawn"}}, brushes) + kStart;

    // Each brush moved by its own share of a unit, or by whole units, or turned about z, then
    // the planes each face now lies in.
    std::vector<std::vector<SolidPlane>> meant;
    std::vector<bool> exact;
    // Moved by a fraction: written as the map's own lines moved by the nearest whole units, so
    // parallel to where the editor shows them and at most half a unit off along each axis.
    std::vector<bool> shifted;
    std::vector<std::vector<std::vector<Point3d>>> meantFaces;
    auto change = [&](DesignDocument* d) {
        ModelObject* root = d->world->root;
        int n = 0;
        for (int32_t i = 0; i < root->CountMembers(); i++) {
            ModelObject* o = root->GetMember(i);
            EntityRecord record;
            if (record.LoadFrom(o->GetAttributes()) == 1)
                continue; // the player start
            // Every fourth moved by whole map units (1.2 model units each): on its plane to
            // the model's 16.16 steps, as the map's own points moved with it would be.
            exact.push_back(n % 4 == 3);
            shifted.push_back(n % 4 != 3 && n % 3 != 2);
            if (n % 4 == 3)
                o->Translate(Fixed(std::lround(12 * n * 65536 / 10.0)), Fixed(-1572864),
                    Fixed(std::lround(1.2 * 65536)));
            else if (n % 3 == 2)
                o->RotateAbout(0, 0, Fixed(std::lround(0.2 * n * 65536)), 0, 0, 0);
            else
                o->Translate(Fixed(7 * 65536 / 10 * (n + 1)), Fixed(-(n + 1) * 65536 / 3),
                    Fixed(n % 2 ? 6 * 65536 : 65536 / 7));
            std::vector<std::vector<Point3d>> faces;
            meant.push_back(ModelPlanes(o, &faces));
            meantFaces.push_back(faces);
            n++;
        }
    };
    AlertCatcher alerts;
    ImportCounts counts;
    const std::string text = ThroughTheEditor("moved", map, &counts, change);
    ASSERT_FALSE(text.empty());
    const CompilerMap out = CompilerRead(text);
    EXPECT_EQ(out.fractions, 0);
    ASSERT_FALSE(out.entities.empty());
    const CompilerEntity& world = out.entities[0];
    ASSERT_EQ(world.brushes.size(), meant.size());
    for (const CompilerBrush& written : world.brushes)
        EXPECT_EQ(SolidFaults(written.Planes()), "");
    // Each brush as it stands now: a brush written with a face on each of its planes.
    std::vector<bool> used(world.brushes.size(), false);
    for (size_t b = 0; b < meant.size(); b++) {
        bool matched = false;
        for (size_t o = 0; o < world.brushes.size() && !matched; o++) {
            const CompilerBrush& written = world.brushes[o];
            if (used[o] || written.faces.size() != meant[b].size())
                continue;
            bool all = true;
            for (size_t f = 0; f < meant[b].size() && all; f++) {
                std::vector<std::array<double, 3>> corners;
                for (const Point3d& p : meantFaces[b][f])
                    corners.push_back({p.x, p.y, p.z});
                bool found = false;
                const double allowed = exact[b] || shifted[b] ? 1e-4 : 0.01;
                const double off = shifted[b] ? std::sqrt(3.0) / 2 : allowed;
                for (const CompilerFace& w : written.faces)
                    found = found
                        || (Degrees(meant[b][f], w.plane) <= allowed
                            && MissOver(w.plane, corners) <= off);
                all = found;
            }
            used[o] = matched = all;
        }
        EXPECT_TRUE(matched) << "brush " << b << " is not written on its planes";
    }
}

// Every object's kept face points taken away, as in a document an earlier version saved.
void ForgetKeptPoints(ModelObject* o)
{
    Attribute* a = nullptr;
    if (o->GetAttributes() && o->GetAttributes()->FindByType(kAttributeHexenMap, &a))
        o->GetAttributes()->Remove(&a);
    for (int32_t i = 0; i < o->CountMembers(); i++)
        ForgetKeptPoints(o->GetMember(i));
}

TEST(MapCompilerPlanes, ADocumentSavedWithoutKeptPointsStillExportsItsPlanes)
{
    // Corners off the grid of planes whose whole normals are short: their planes are found
    // again from the corners alone.
    Numbers random{13};
    std::string brushes;
    for (int faces = 5; faces <= 9; faces++)
        brushes += SlopedBrush(&random, faces, {faces * 300L - 1500, -300, 0}, 64, 1);
    const Points split = {0, 256, 60, 300, 256, 150, 0, 272, 70};
    brushes += Block(BoxCut(0, 256, 0, 272, 272, 200, {{5, Reversed(split)}}))
        + Block(BoxCut(0, 256, 0, 272, 272, 200, {{4, split}}));
    const std::string map = EntityText({{"classname", "worldspawn"}}, brushes) + kStart;
    AlertCatcher alerts;
    ImportCounts counts;
    const std::string text = ThroughTheEditor("without-kept", map, &counts,
        [](DesignDocument* d) { ForgetKeptPoints(d->world->root); });
    ASSERT_FALSE(text.empty());
    const CompilerMap in = CompilerRead(map), out = CompilerRead(text);
    EXPECT_EQ(out.fractions, 0);
    ASSERT_FALSE(out.entities.empty());
    ExpectSameBrushes(in.entities[0], out.entities[0]);
}

// A sealed room of six walls whose north and east walls meet on one 45 degree plane.
std::string MitredRoom()
{
    const Points mitre = {256, 256, 0, 272, 272, 0, 256, 256, 128};
    const std::string walls = Block(Box(-16, -16, -16, 272, 272, 0)) // floor
        + Block(Box(-16, -16, 128, 272, 272, 144)) // ceiling
        + Block(Box(-16, -16, 0, 0, 272, 128)) // west
        + Block(Box(-16, -16, 0, 272, 0, 128)) // south
        + Block(BoxCut(-16, 256, 0, 272, 272, 128, {{1, Facing(mitre, 1, -1, 0)}})) // north
        + Block(BoxCut(256, -16, 0, 272, 272, 128, {{3, Facing(mitre, -1, 1, 0)}})); // east
    return EntityText({{"classname", "worldspawn"}}, walls)
        + EntityText({{"classname", "info_player_start"}, {"origin", "128 128 24"}});
}

// A sealed level of two rooms joined by a corridor, with a ramp, a cut corner, a light and a
// start: walls that meet on shared planes of every direction.
std::string TwoRooms()
{
    const Points corner = {576, 0, 0, 640, 64, 0, 576, 0, 128};
    const Points ramp = {64, 64, 8, 192, 64, 32, 64, 192, 8};
    const Points joint = {0, 256, 0, -16, 272, 0, 0, 256, 128};
    const std::string walls = Block(Box(-16, -16, -16, 656, 272, 0)) // floor
        + Block(Box(-16, -16, 128, 656, 272, 144)) // ceiling
        // West and north walls mitred where they meet.
        + Block(BoxCut(-16, -16, 0, 0, 272, 128, {{3, Facing(joint, 1, 1, 0)}}))
        + Block(BoxCut(-16, 256, 0, 640, 272, 128, {{0, Facing(joint, -1, -1, 0)}}))
        + Block(Box(640, -16, 0, 656, 272, 128)) // east
        + Block(Box(0, -16, 0, 640, 0, 128)) // south
        + Block(Box(256, 0, 0, 384, 96, 128)) // between the rooms, south of the corridor
        + Block(Box(256, 160, 0, 384, 256, 128)) // north of it
        + Block(Box(256, 96, 96, 384, 160, 128)) // over it
        + Block(BoxCut(576, 0, 0, 640, 64, 128, {{3, Facing(corner, -1, 1, 0)}})) // cut corner
        + Block(BoxCut(64, 64, 0, 192, 192, 32, {{5, Facing(ramp, -3, 0, 16)}})); // ramp
    return EntityText({{"classname", "worldspawn"}}, walls)
        + EntityText({{"classname", "info_player_start"}, {"origin", "32 128 24"}})
        + EntityText({{"classname", "light"}, {"origin", "512 128 96"}, {"light", "300"}});
}

TEST(MapCompilerPlanes, FacesOnOnePlaneStayOnOnePlaneAfterATurnOrAResize)
{
    auto whole = [](double v) { return Fixed(std::lround(v * 65536)); };
    const struct {
        const char* name;
        std::function<void(ModelObject*)> change;
    } cases[] = {
        // About centres on the model's own steps (5/6 of a map unit), off the map's grid.
        {"turned-90",
            [&](ModelObject* o) { o->RotateAbout(0, 0, 0x19220, whole(101), whole(37), 0); }},
        {"turned-back-90",
            [&](ModelObject* o) {
                o->RotateAbout(0, 0, -0x19220, whole(-50), whole(77), whole(12));
            }},
        {"turned-30",
            [&](ModelObject* o) { o->RotateAbout(0, 0, 0x860B, whole(7), whole(-3), 0); }},
        {"resized",
            [&](ModelObject* o) {
                o->ScaleAbout(whole(1.1), whole(0.9), whole(1), whole(13), whole(5), 0);
            }},
    };
    const struct {
        const char* name;
        std::string map;
        size_t brushes;
    } maps[] = {{"mitred", MitredRoom(), 6}, {"two-rooms", TwoRooms(), 11}};
    for (const auto& level : maps)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(level.name) + " " + c.name);
            AlertCatcher alerts;
            ImportCounts counts;
            const std::string text = ThroughTheEditor(
                std::string(level.name) + "-" + c.name, level.map, &counts, [&](DesignDocument* d) {
                    for (int32_t i = 0; i < d->world->root->CountMembers(); i++)
                        c.change(d->world->root->GetMember(i));
                });
            ASSERT_FALSE(text.empty());
            const CompilerMap out = CompilerRead(text);
            EXPECT_EQ(out.fractions, 0);
            ASSERT_FALSE(out.entities.empty());
            const CompilerEntity& world = out.entities[0];
            ASSERT_EQ(world.brushes.size(), level.brushes);
            for (const CompilerBrush& b : world.brushes)
                EXPECT_EQ(SolidFaults(b.Planes()), "");
            // Faces of two brushes that lie on one plane, facing each other, as the compilers read
            // them: the same plane exactly, or the crack between them leaks.
            int shared = 0, sloped = 0;
            for (size_t a = 0; a < world.brushes.size(); a++)
                for (size_t b = a + 1; b < world.brushes.size(); b++)
                    for (const CompilerFace& f : world.brushes[a].faces)
                        for (const CompilerFace& g : world.brushes[b].faces) {
                            const SolidPlane& p = f.plane;
                            const SolidPlane& q = g.plane;
                            const double dot = p.n[0] * q.n[0] + p.n[1] * q.n[1] + p.n[2] * q.n[2];
                            if (dot > -0.9999 || std::fabs(p.d + q.d) > 0.05)
                                continue;
                            shared++;
                            const bool axis = std::fabs(p.n[0]) == 1 || std::fabs(p.n[1]) == 1
                                || std::fabs(p.n[2]) == 1;
                            sloped += axis ? 0 : 1;
                            EXPECT_EQ(p.n[0], -q.n[0]) << a << "/" << b;
                            EXPECT_EQ(p.n[1], -q.n[1]) << a << "/" << b;
                            EXPECT_EQ(p.n[2], -q.n[2]) << a << "/" << b;
                            EXPECT_EQ(p.d, -q.d) << a << "/" << b;
                        }
            // The mitre at least, and the walls on floor and ceiling.
            EXPECT_GE(sloped, 1);
            EXPECT_GE(shared, 5);
        }
}

TEST(MapCompilerPlanes, OriginsStayAsTheMapWroteThemAndMoveWithTheirEntities)
{
    const std::string map
        = EntityText({{"classname", "worldspawn"}}, Block(Box(-64, -64, -16, 64, 64, 0)))
        + EntityText({{"classname", "func_rotating"}, {"origin", "128 0 64"}},
            Block(Box(120, -8, 56, 136, 8, 72)))
        + EntityText({{"classname", "light"}, {"origin", "3008 -2048 4112"}})
        + EntityText({{"classname", "my_mover"}}, Block(Box(200, 200, 0, 232, 232, 33)))
        + EntityText({{"classname", "monster_imp_lord"}})
        // An origin that is not three numbers: kept while still; moved, the writer's own (where
        // the import put it, 12 34 0) rather than numbers made up from the text.
        + EntityText({{"classname", "light_flame_large_yellow"}, {"origin", "12 34"}}) + kStart;
    const struct {
        const char* name;
        int steps; // of 1.2 model units, a whole map unit each
        std::vector<std::pair<std::string, std::string>> origins;
    } cases[] = {
        // Where the map put them: the map's texts, and none where the map had none.
        {"still", 0,
            {{"func_rotating", "128 0 64"}, {"light", "3008 -2048 4112"}, {"my_mover", ""},
                {"monster_imp_lord", ""}, {"light_flame_large_yellow", "12 34"}}},
        // Moved ten units along x: the map's origins with them, a point entity without one from
        // 0 0 0 where the game put it; a brush entity the map gave none still has none (the
        // compiler would move its brushes by it); the writer's own where the map's text is no
        // three numbers.
        {"moved", 10,
            {{"func_rotating", "138 0 64"}, {"light", "3018 -2048 4112"}, {"my_mover", ""},
                {"monster_imp_lord", "10 0 0"}, {"light_flame_large_yellow", "22 34 0 "}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertCatcher alerts;
        ImportCounts counts;
        const std::string text
            = ThroughTheEditor(std::string("origins-") + c.name, map, &counts, [&](DesignDocument* d) {
                  for (int32_t id : {150, 154, 2, 16, 155}) {
                      ModelObject* o = EntityOf(d->world->root, id);
                      ASSERT_NE(o, nullptr) << id;
                      o->Translate(Fixed(std::lround(c.steps * 1.2 * 65536)), 0, 0);
                  }
              });
        const CompilerMap out = CompilerRead(text);
        for (const auto& [classname, origin] : c.origins) {
            const CompilerEntity* e = nullptr;
            for (const CompilerEntity& o : out.entities)
                if (o.Get("classname") == classname)
                    e = &o;
            ASSERT_NE(e, nullptr) << classname;
            EXPECT_EQ(e->Get("origin"), origin) << classname;
        }
    }
}

} // namespace compiler_planes
