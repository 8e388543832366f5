// A map brought in with File > Hexen Import and moved with the editor's own Move, whole and by
// fractions of a unit, then exported: what was moved is written moved by whole map units, each
// face line the map's own moved as one, what was not moved is written where it was; no brush of
// the map becomes a room of hollow shells, nothing moves twice, and every entity keeps its class.
#include "DesignWindowFixture.h"

#include "editors/DesignEditing.h"
#include "game/ImportReport.h"
#include "game/MapWriter.h"
#include "game/ModelMapExport.h"
#include "model/DesignObject.h"
#include "model/World.h"
#include "platform/Services.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Line = std::array<std::array<long long, 3>, 3>;

struct WrittenBrush {
    std::vector<Line> lines;
    std::vector<std::string> textures;
};

struct WrittenEntity {
    std::map<std::string, std::string> keys;
    std::vector<WrittenBrush> brushes;
};

// The entity blocks of a map text; plane points must be whole numbers (the compilers read them
// so), which the parse checks.
std::vector<WrittenEntity> ParseMap(const std::string& text, std::string* problem)
{
    std::vector<WrittenEntity> out;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, 2, "//") == 0)
            continue;
        line = line.substr(at);
        if (line == "{") {
            if (depth == 0)
                out.emplace_back();
            else
                out.back().brushes.emplace_back();
            depth++;
        } else if (line == "}") {
            depth--;
        } else if (line[0] == '"' && depth == 1) {
            const size_t k = line.find('"', 1);
            const size_t v0 = line.find('"', k + 1);
            const size_t v1 = line.find('"', v0 + 1);
            out.back().keys[line.substr(1, k - 1)] = line.substr(v0 + 1, v1 - v0 - 1);
        } else if (line[0] == '(' && depth == 2) {
            std::istringstream ls(line);
            Line l;
            std::string open, close, texture;
            for (auto& p : l) {
                std::string x, y, z;
                ls >> open >> x >> y >> z >> close;
                const std::string xyz[3] = {x, y, z};
                for (int c = 0; c < 3; c++) {
                    if (xyz[c].find_first_not_of("-0123456789") != std::string::npos)
                        *problem += "a plane point that is not whole: " + line + "\n";
                    p[size_t(c)] = std::atoll(xyz[c].c_str());
                }
            }
            ls >> texture;
            out.back().brushes.back().lines.push_back(l);
            out.back().brushes.back().textures.push_back(texture);
        }
    }
    return out;
}

using V = std::array<long long, 3>;
V Sub(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V Cross(const V& a, const V& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
long long Dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether two face lines name one plane facing one way, the second shifted by `by`.
bool SamePlane(const Line& written, const Line& read, const V& by)
{
    const V n = Cross(Sub(written[0], written[1]), Sub(written[2], written[1]));
    const V m = Cross(Sub(read[0], read[1]), Sub(read[2], read[1]));
    const V across = Cross(n, m);
    if (across != V{0, 0, 0} || Dot(n, m) <= 0)
        return false;
    const V there = {read[1][0] + by[0], read[1][1] + by[1], read[1][2] + by[2]};
    return Dot(n, Sub(there, written[1])) == 0;
}

// Whether every face of the written brush lies on a face of the read one shifted by `by`, and
// each face of the read one is written.
bool BrushShifted(const WrittenBrush& written, const WrittenBrush& read, const V& by)
{
    if (written.lines.size() != read.lines.size())
        return false;
    for (const Line& r : read.lines) {
        bool found = false;
        for (const Line& w : written.lines)
            found = found || SamePlane(w, r, by);
        if (!found)
            return false;
    }
    return true;
}

std::string Face(const V& a, const V& b, const V& c, const std::string& texture)
{
    std::ostringstream o;
    o << "( " << a[0] << ' ' << a[1] << ' ' << a[2] << " ) ( " << b[0] << ' ' << b[1] << ' ' << b[2]
      << " ) ( " << c[0] << ' ' << c[1] << ' ' << c[2] << " ) " << texture << " 0 0 0 1 1\n";
    return o.str();
}

std::string Box(long long x0, long long y0, long long z0, long long x1, long long y1, long long z1,
    const std::string& texture = "wall", const std::string& top = "")
{
    const std::string t = top.empty() ? texture : top;
    return "{\n" + Face({x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, texture)
        + Face({x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, texture)
        + Face({x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, texture)
        + Face({x0, y1, z1}, {x0, y1, z0}, {x1, y1, z0}, texture)
        + Face({x0, y1, z0}, {x0, y0, z0}, {x1, y0, z0}, texture)
        + Face({x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, t) + "}\n";
}

// Eight sloped faces meeting at an apex 96 units above an octagon at z 0 around (cx, cy).
std::string Spire(long long cx, long long cy)
{
    const long long ring[8][2]
        = {{16, 8}, {8, 16}, {-8, 16}, {-16, 8}, {-16, -8}, {-8, -16}, {8, -16}, {16, -8}};
    const V apex = {cx, cy, 96};
    std::string out = "{\n";
    for (int i = 0; i < 8; i++) {
        const V a = {cx + ring[i][0], cy + ring[i][1], 0};
        const V b = {cx + ring[(i + 1) % 8][0], cy + ring[(i + 1) % 8][1], 0};
        out += Face(a, apex, b, "rock");
    }
    out += Face({cx, cy + 8, 0}, {cx, cy, 0}, {cx + 8, cy, 0}, "rock");
    return out + "}\n";
}

// The level: a clip brush around a floor (listed first), a sky ceiling whose top lies on the
// plane of a wall's top, a spire, a teleport trigger holding a light, a relay and a puzzle piece
// that have an origin and no brush.
std::string TestMap()
{
    return "{\n\"classname\" \"worldspawn\"\n\"wad\" \"none.wad\"\n"
        + Box(-8, -8, -8, 72, 72, 16, "clip") + Box(0, 0, 0, 64, 64, 8, "floor")
        + Box(0, 0, 64, 64, 64, 72, "sky1") + Box(64, 0, 0, 72, 64, 72, "wall") + Spire(200, 32)
        + "}\n" + "{\n\"classname\" \"info_player_start\"\n\"origin\" \"32 32 24\"\n}\n"
        + "{\n\"classname\" \"trigger_teleport\"\n\"target\" \"there\"\n"
        + Box(100, 0, 0, 164, 64, 64, "trigger") + "}\n"
        + "{\n\"classname\" \"light\"\n\"origin\" \"132 32 32\"\n\"light\" \"200\"\n}\n"
        + "{\n\"classname\" \"trigger_relay\"\n\"origin\" \"300 0 16\"\n\"targetname\" \"r\"\n}\n"
        + "{\n\"classname\" \"puzzle_piece\"\n\"origin\" \"300 64 16\"\n\"puzzle_id\" \"gem\"\n}\n";
}

// The origin key's three numbers.
std::array<double, 3> OriginOf(const WrittenEntity& e)
{
    std::array<double, 3> v = {0, 0, 0};
    std::istringstream(e.keys.at("origin")) >> v[0] >> v[1] >> v[2];
    return v;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class MapImportMovesTest : public DesignWindowShellTest {
protected:
    void TearDown() override
    {
        ImportReportShownHook = nullptr;
        DesignWindowShellTest::TearDown();
    }
    // File > Hexen Import of the map; its document's design window at hand.
    void Import(const std::string& mapText)
    {
        StartUntitled();
        const std::string map = (dir / "level.map").string();
        std::ofstream(map, std::ios::binary) << mapText;
        ImportReportShownHook = ClickDialogOk;
        ImportByMenu(map);
        Attach();
    }
    // The smallest object of the model's root holding the map point (in whole model bounds).
    DesignObject* ObjectAt(double x, double y, double z)
    {
        ModelObject* root = Model()->world->root;
        DesignObject* best = nullptr;
        double volume = 1e30;
        const double p[3] = {x * 1.2, y * 1.2, z * 1.2};
        for (int32_t i = 0; i < root->CountMembers(); i++) {
            auto* o = dynamic_cast<DesignObject*>(root->GetMember(i));
            if (!o)
                continue;
            const int16_t* b = o->worldBounds;
            bool in = true;
            double v = 1;
            for (int k = 0; k < 3; k++) {
                in = in && p[k] >= b[k] - 0.5 && p[k] <= b[k + 3] + 0.5;
                v *= double(b[k + 3] - b[k]) + 1;
            }
            if (in && v < volume)
                best = o, volume = v;
        }
        return best;
    }
    // The export's warnings are collected, not shown.
    std::vector<WrittenEntity> Exported(const char* name, std::string* problem)
    {
        const std::string out = (dir / name).string();
        static std::string* warnings = nullptr;
        warnings = problem;
        AlertBoxHook = [](const char* message) {
            if (std::string(message).find("WARNING") != std::string::npos)
                *warnings += std::string(message) + "\n";
        };
        EXPECT_EQ(ExportDocumentMap(Model(), out, MapExportSetup(), 0), kMapExportDone);
        AlertBoxHook = nullptr;
        text = ReadText(out);
        return ParseMap(text, problem);
    }
    std::string text; // the last map exported
};

} // namespace

// Each case moves some of the map's parts through the editor's Move by a step in model units (a
// map unit is 5/6 of a model unit) and expects the brushes it names (0 clip, 1 floor, 2 sky, 3
// wall, 4 spire, 5 trigger) written shifted by the whole map units it names, and every other
// brush where it was.
TEST_F(MapImportMovesTest, MovedPartsOfAnImportedMapAreWrittenMovedByWholeUnitsAndNothingElse)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> picks; // map points inside the parts moved; none: all
        FixedPoint3 by; // model units
        V whole; // the move written, in map units
        std::vector<int> moved; // the brushes written moved
        bool lightMoves;
    };
    const Fixed k24 = 24 * kFixedOne, k12 = 12 * kFixedOne, k1 = kFixedOne;
    const std::vector<Case> cases = {
        // 20, 0, -10 map units.
        {"all, whole", {}, {k24, 0, -k12}, {20, 0, -10}, {0, 1, 2, 3, 4, 5}, true},
        // 0.83, 0, -0.83 map units: the nearest whole move is 1, 0, -1.
        {"all, fractional", {}, {k1, 0, -k1}, {1, 0, -1}, {0, 1, 2, 3, 4, 5}, true},
        // Exactly 2.5 and -2.5 map units: a half goes up, for every part alike.
        {"all, two and a half", {}, {3 * k1, 0, 0}, {3, 0, 0}, {0, 1, 2, 3, 4, 5}, true},
        {"all, back two and a half", {}, {0, -3 * k1, 0}, {0, -2, 0}, {0, 1, 2, 3, 4, 5}, true},
        {"all, 7.5 and 2.5", {}, {9 * k1, 0, 3 * k1}, {8, 0, 3}, {0, 1, 2, 3, 4, 5}, true},
        // 13.33, 0, -6.67 map units.
        {"the clip around the floor", {{-4, -4, -4}}, {16 * k1, 0, -8 * k1}, {13, 0, -7}, {0},
            false},
        {"the floor inside the clip", {{32, 32, 4}}, {k24, 0, -k12}, {20, 0, -10}, {1}, false},
        {"the trigger round the light", {{104, 4, 4}}, {k1, k1, 0}, {1, 1, 0}, {5}, false},
        {"the spire", {{200, 32, 4}}, {3 * k1, -k1, 5 * k1}, {3, -1, 4}, {4}, false},
    };
    Import(TestMap());
    std::string problem;
    const std::vector<WrittenEntity> before = Exported("before.map", &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(before[0].brushes.size(), 5u) << text;
    ASSERT_EQ(before[2].brushes.size(), 1u);
    const size_t members = size_t(Model()->world->root->CountMembers());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DesignObject*> moving;
        ModelObject* root = Model()->world->root;
        for (int32_t i = 0; c.picks.empty() && i < root->CountMembers(); i++)
            moving.push_back(dynamic_cast<DesignObject*>(root->GetMember(i)));
        for (const auto& p : c.picks)
            moving.push_back(ObjectAt(p[0], p[1], p[2]));
        ASSERT_EQ(MoveObjects(canvas, moving, c.by), 0);
        Pump();
        // No brush of the map took another in.
        EXPECT_EQ(size_t(root->CountMembers()), members);
        // Each case is judged on its own: what it moved goes back however it was written.
        [&] {
            std::string afterProblem;
            const std::vector<WrittenEntity> after = Exported("after.map", &afterProblem);
            EXPECT_EQ(afterProblem, "");
            ASSERT_EQ(after.size(), before.size()) << text;
            int flat = 0;
            for (size_t e = 0; e < before.size(); e++) {
                const std::string name = before[e].keys.at("classname");
                SCOPED_TRACE(name);
                // Every key kept; origins are looked at below.
                auto keys = [](std::map<std::string, std::string> k) {
                    k.erase("origin");
                    return k;
                };
                EXPECT_EQ(keys(after[e].keys), keys(before[e].keys));
                EXPECT_EQ(after[e].keys.count("origin"), before[e].keys.count("origin"));
                ASSERT_EQ(after[e].brushes.size(), before[e].brushes.size()) << text;
                for (size_t b = 0; b < before[e].brushes.size(); b++, flat++) {
                    const bool moved = std::count(c.moved.begin(), c.moved.end(), flat) > 0;
                    EXPECT_EQ(after[e].brushes[b].textures, before[e].brushes[b].textures);
                    // Every face the map's own, moved by the whole move or not at all: none tilted,
                    // none moved twice.
                    EXPECT_TRUE(BrushShifted(
                        after[e].brushes[b], before[e].brushes[b], moved ? c.whole : V{0, 0, 0}))
                        << "brush " << flat << "\n"
                        << text;
                }
            }
            // The light stays a light; the entities that stand somewhere move by the whole
            // units the brushes around them move by, so they still stand where they stood.
            for (size_t e = 0; e < after.size(); e++)
                if (after[e].keys.count("origin")) {
                    SCOPED_TRACE(after[e].keys.at("classname"));
                    const auto a = OriginOf(after[e]), b = OriginOf(before[e]);
                    for (int k = 0; k < 3; k++)
                        EXPECT_EQ(a[size_t(k)], b[size_t(k)] + (c.lightMoves ? c.whole[size_t(k)] : 0));
                }
        }();
        // Back where it was, for the next case.
        ASSERT_EQ(MoveObjects(canvas, moving, {-c.by.x, -c.by.y, -c.by.z}), 0);
        Pump();
        Undo_Clear();
    }
}

namespace {

// A sealed room of six touching boxes around the space (x, y, z) to (x + w, y + d, z + h), walls
// 8 thick, a player start standing on its floor and a light under its ceiling.
std::string SealedRoom(long long x, long long y, long long z, long long w, long long d, long long h)
{
    const long long X = x + w, Y = y + d, Z = z + h;
    return Box(x - 8, y - 8, z - 8, X + 8, Y + 8, z, "floor")
        + Box(x - 8, y - 8, Z, X + 8, Y + 8, Z + 8, "sky1") + Box(x - 8, y - 8, z, x, Y + 8, Z)
        + Box(X, y - 8, z, X + 8, Y + 8, Z) + Box(x, y - 8, z, X, y, Z) + Box(x, Y, z, X, Y + 8, Z);
}

std::string RoomEntities(long long x, long long y, long long z, long long w, long long d, long long h)
{
    const std::string at = std::to_string(x + w / 2) + " " + std::to_string(y + d / 2) + " ";
    return "{\n\"classname\" \"info_player_start\"\n\"origin\" \"" + at + std::to_string(z + 24)
        + "\"\n}\n" + "{\n\"classname\" \"light\"\n\"origin\" \"" + at + std::to_string(z + h - 8)
        + "\"\n\"light\" \"250\"\n}\n";
}

// Three rooms at offsets whose corners the 16.16 model holds a little above or below the map's
// whole units, so that a move solved from each brush's corners lands on either side of a half.
std::string ThreeRooms()
{
    return "{\n\"classname\" \"worldspawn\"\n\"wad\" \"none.wad\"\n" + SealedRoom(1, -254, 263, 97, 61, 75)
        + SealedRoom(37, 91, 7, 130, 53, 101) + SealedRoom(-301, 5, -77, 71, 143, 59) + "}\n"
        + RoomEntities(1, -254, 263, 97, 61, 75) + RoomEntities(37, 91, 7, 130, 53, 101)
        + RoomEntities(-301, 5, -77, 71, 143, 59);
}

// The move of an object since `before` (its lower corner then), in model units.
FixedPoint3 MovedSince(const DesignObject* o, const FixedPoint3& before)
{
    FixedPoint3 lo, hi;
    o->GetExtent(&lo, &hi);
    return {lo.x - before.x, lo.y - before.y, lo.z - before.z};
}

FixedPoint3 LowCorner(const DesignObject* o)
{
    FixedPoint3 lo, hi;
    o->GetExtent(&lo, &hi);
    return lo;
}

// Whole map units of a move in model units: the nearest, a half going up.
V WholeUnits(const FixedPoint3& by)
{
    auto whole = [](Fixed v) { return (long long)std::floor(double(v) * 5 / (6 * 65536.0) + 0.5); };
    return {whole(by.x), whole(by.y), whole(by.z)};
}

// Every brush of `after` is the one of `before` shifted by `by`, every origin moved by it exactly,
// and every other key kept.
void ExpectAllShifted(const std::vector<WrittenEntity>& before,
    const std::vector<WrittenEntity>& after, const V& by, const std::string& text)
{
    ASSERT_EQ(after.size(), before.size()) << text;
    int flat = 0;
    for (size_t e = 0; e < before.size(); e++) {
        SCOPED_TRACE(before[e].keys.at("classname"));
        auto keys = [](std::map<std::string, std::string> k) {
            k.erase("origin");
            return k;
        };
        EXPECT_EQ(keys(after[e].keys), keys(before[e].keys));
        ASSERT_EQ(after[e].keys.count("origin"), before[e].keys.count("origin"));
        if (before[e].keys.count("origin")) {
            const auto a = OriginOf(after[e]), b = OriginOf(before[e]);
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(a[size_t(k)], b[size_t(k)] + double(by[size_t(k)]))
                    << after[e].keys.at("origin");
        }
        ASSERT_EQ(after[e].brushes.size(), before[e].brushes.size());
        for (size_t b = 0; b < before[e].brushes.size(); b++, flat++)
            EXPECT_TRUE(BrushShifted(after[e].brushes[b], before[e].brushes[b], by))
                << "brush " << flat << "\n"
                << text;
    }
}

} // namespace

// File > Hexen Import, Ctrl+A, Right three times and Up twice, as on the keyboard: three presses
// land on a half map unit, and every brush and every entity of the three rooms is written moved
// by the same whole units, so the walls that met still meet and what stood on the floor still
// stands on it.
TEST_F(MapImportMovesTest, ThreeArrowPressesMoveEveryBrushAndEntityByTheSameWholeUnits)
{
    Import(ThreeRooms());
    std::string problem;
    const std::vector<WrittenEntity> before = Exported("before.map", &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(before.size(), 7u);
    ASSERT_EQ(before[0].brushes.size(), 18u);
    auto* first = dynamic_cast<DesignObject*>(Model()->world->root->GetMember(0));
    ASSERT_NE(first, nullptr);
    const FixedPoint3 was = LowCorner(first);
    SetFocus(canvas->GetHWND());
    for (auto [key, modifier] : std::vector<std::pair<int, int>>{{'A', VK_CONTROL}, {VK_RIGHT, 0},
             {VK_RIGHT, 0}, {VK_RIGHT, 0}, {VK_UP, 0}, {VK_UP, 0}}) {
        QueueKey(key, modifier);
        Pump();
        Pump();
    }
    const FixedPoint3 by = MovedSince(first, was);
    // One press is one model unit here: 2.5 map units across, 1.67 up.
    ASSERT_EQ(by.x, 3 * kFixedOne);
    ASSERT_EQ(by.y, 2 * kFixedOne);
    ASSERT_EQ(by.z, 0);
    EXPECT_EQ(WholeUnits(by), (V{3, 2, 0}));
    const std::vector<WrittenEntity> after = Exported("after.map", &problem);
    EXPECT_EQ(problem, "");
    ExpectAllShifted(before, after, WholeUnits(by), text);
}

namespace {

// A brush of four faces: the triangle a, b, c and the apex p, each face turned outwards.
std::string Tetrahedron(const V& a, const V& b, const V& c, const V& p, const std::string& texture)
{
    const V corners[4] = {a, b, c, p};
    const int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    std::string out = "{\n";
    for (const auto& f : faces) {
        V p0 = corners[f[0]], p1 = corners[f[1]], p2 = corners[f[2]];
        const V other = corners[6 - f[0] - f[1] - f[2]];
        // (p0 - p1) x (p2 - p1) points away from the fourth corner.
        if (Dot(Cross(Sub(p0, p1), Sub(p2, p1)), Sub(other, p1)) > 0)
            std::swap(p0, p2);
        out += Face(p0, p1, p2, texture);
    }
    return out + "}\n";
}

// A floor, a thin spire of a class the catalogue lacks standing on it, a box of another such
// class, and a known trigger without an origin.
std::string UnknownClasses()
{
    return "{\n\"classname\" \"worldspawn\"\n\"wad\" \"none.wad\"\n" + Box(-64, -64, -8, 256, 256, 0)
        + "}\n{\n\"classname\" \"func_obstacle\"\n\"health\" \"7\"\n"
        + Tetrahedron({100, 100, 0}, {106, 100, 0}, {103, 104, 0}, {103, 101, 180}, "rock")
        + "}\n{\n\"classname\" \"trigger_hardfall\"\n\"wait\" \"2\"\n" + Box(0, 0, 0, 40, 40, 64, "trigger")
        + "}\n{\n\"classname\" \"trigger_once\"\n\"target\" \"t\"\n" + Box(160, 0, 0, 200, 40, 64, "trigger")
        + "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 -20 24\"\n}\n";
}

} // namespace

// A thin spire of four faces moved by half a map unit keeps its shape (the map's own faces moved
// by a whole unit), and no brush entity, of a known class or not, gains an origin by a move: the
// compiler would move its model by it.
TEST_F(MapImportMovesTest, AMovedSpireKeepsItsShapeAndNoBrushEntityGainsAnOrigin)
{
    Import(UnknownClasses());
    std::string problem;
    const std::vector<WrittenEntity> before = Exported("before.map", &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(before.size(), 5u) << text;
    ASSERT_EQ(before[1].keys.at("classname"), "func_obstacle");
    ASSERT_EQ(before[1].brushes.size(), 1u) << text;
    ASSERT_EQ(before[1].brushes[0].lines.size(), 4u) << text;
    struct Case {
        const char* name;
        bool all; // else the spire alone
        FixedPoint3 by;
    };
    const Fixed k1 = kFixedOne;
    const Case cases[] = {
        {"the spire by half a unit", false, {0, F(0.6), 0}},
        {"the spire by 2.5 units", false, {3 * k1, 0, 0}},
        {"the spire by a fraction", false, {k1, -k1, 0}},
        {"all by whole units", true, {12 * k1, 6 * k1, 0}},
        {"all by fractions", true, {k1, 2 * k1, -k1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DesignObject*> moving;
        ModelObject* root = Model()->world->root;
        for (int32_t i = 0; i < root->CountMembers(); i++) {
            auto* o = dynamic_cast<DesignObject*>(root->GetMember(i));
            const bool spire = o && o->CountMembers() == 1 && o->worldBounds[5] > 200;
            if (o && (c.all || spire))
                moving.push_back(o);
        }
        ASSERT_EQ(moving.size(), c.all ? size_t(root->CountMembers()) : 1u);
        ASSERT_EQ(MoveObjects(canvas, moving, c.by), 0);
        Pump();
        [&] {
            const std::vector<WrittenEntity> after = Exported("after.map", &problem);
            EXPECT_EQ(problem, "");
            ASSERT_EQ(after.size(), before.size()) << text;
            const V whole = WholeUnits(c.by);
            for (size_t e = 0; e < before.size(); e++) {
                const std::string name = before[e].keys.at("classname");
                SCOPED_TRACE(name);
                const bool moved = c.all || name == "func_obstacle";
                // The keys the map gave, no more: an origin only where the map had one.
                if (name != "info_player_start") {
                    EXPECT_EQ(after[e].keys, before[e].keys);
                }
                ASSERT_EQ(after[e].brushes.size(), before[e].brushes.size());
                for (size_t b = 0; b < before[e].brushes.size(); b++)
                    EXPECT_TRUE(BrushShifted(
                        after[e].brushes[b], before[e].brushes[b], moved ? whole : V{0, 0, 0}))
                        << text;
            }
        }();
        ASSERT_EQ(MoveObjects(canvas, moving, {-c.by.x, -c.by.y, -c.by.z}), 0);
        Pump();
        Undo_Clear();
    }
}

namespace {

// Whether every face line of the brush lies across an axis.
bool AxisAligned(const WrittenBrush& b)
{
    for (const Line& l : b.lines) {
        const V n = Cross(Sub(l[0], l[1]), Sub(l[2], l[1]));
        if ((n[0] != 0) + (n[1] != 0) + (n[2] != 0) != 1)
            return false;
    }
    return true;
}

// The brush's extent along each axis, from its axis-aligned face lines.
std::array<long long, 6> AxisExtent(const WrittenBrush& b)
{
    std::array<long long, 6> e = {LLONG_MAX, LLONG_MAX, LLONG_MAX, LLONG_MIN, LLONG_MIN, LLONG_MIN};
    for (const Line& l : b.lines)
        for (int k = 0; k < 3; k++) {
            if (l[0][size_t(k)] != l[1][size_t(k)] || l[1][size_t(k)] != l[2][size_t(k)])
                continue;
            e[size_t(k)] = std::min(e[size_t(k)], l[0][size_t(k)]);
            e[size_t(k) + 3] = std::max(e[size_t(k) + 3], l[0][size_t(k)]);
        }
    return e;
}

} // namespace

// A box of a map resized by 1.25 or turned by a quarter keeps faces across the axes, on whole
// units (the nearest to where the editor shows them, and exactly there where that is whole), so
// that its neighbours still meet it; the brushes around it are written where they were.
TEST_F(MapImportMovesTest, AResizedOrTurnedBoxKeepsItsFacesAcrossTheAxesOnWholeUnits)
{
    // The pillar from 1 to 63 across and 0 to 100 up, in a sealed room.
    Import("{\n\"classname\" \"worldspawn\"\n\"wad\" \"none.wad\"\n"
        + SealedRoom(-150, -150, 0, 300, 300, 160) + Box(1, 1, 0, 63, 63, 100, "pillar") + "}\n"
        + "{\n\"classname\" \"info_player_start\"\n\"origin\" \"-100 -100 24\"\n}\n");
    std::string problem;
    const std::vector<WrittenEntity> before = Exported("before.map", &problem);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].brushes.size(), 7u) << text;
    struct Case {
        const char* name;
        bool turn;
        FixedPoint3 value; // factors, or angles in radians
        FixedPoint3 about; // model units
        std::array<long long, 6> extent; // map units, as written
    };
    const Fixed k1 = kFixedOne;
    const Case cases[] = {
        // About the origin: 1.25 to 78.75 across, 0 to 125 up.
        {"resized by 1.25", false, {F(1.25), F(1.25), F(1.25)}, {0, 0, 0}, {1, 1, 0, 79, 79, 125}},
        // About its low corner, which stays where it is: 1 to 78.5.
        {"resized by 1.25 about its corner", false, {F(1.25), F(1.25), k1}, {F(1.2), F(1.2), 0},
            {1, 1, 0, 79, 79, 100}},
        // A quarter turn about (0.3, 0): from -62.7 to -0.7 along x, 0.7 to 62.7 along y.
        {"turned by a quarter", true, {0, 0, F(3.14159265358979 / 2)}, {F(0.36), 0, 0},
            {-63, 1, 0, -1, 63, 100}},
    };
    ModelObject* root = Model()->world->root;
    DesignObject* pillar = ObjectAt(32, 32, 50);
    ASSERT_NE(pillar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.turn ? RotateObjects(canvas, {pillar}, c.value, c.about)
                         : ResizeObjects(canvas, {pillar}, c.value, c.about),
            0);
        Pump();
        ASSERT_EQ(root->CountMembers(), 8);
        [&] {
            const std::vector<WrittenEntity> after = Exported("after.map", &problem);
            EXPECT_EQ(problem, "");
            ASSERT_EQ(after.size(), 2u);
            ASSERT_EQ(after[0].brushes.size(), 7u) << text;
            for (size_t b = 0; b < 7; b++) {
                if (b == 6) {
                    EXPECT_TRUE(AxisAligned(after[0].brushes[b])) << text;
                    EXPECT_EQ(AxisExtent(after[0].brushes[b]), c.extent) << text;
                } else {
                    EXPECT_TRUE(BrushShifted(after[0].brushes[b], before[0].brushes[b], {0, 0, 0}))
                        << text;
                }
            }
        }();
        ASSERT_EQ(UndoModelEdit(canvas), 1);
        Pump();
        Undo_Clear();
    }
}

// A sloped clip brush of a map dragged with the select tool, as a new user would, by 32.5 and
// -12.5 map units (the rulers' snap off): a drag is a move like Ctrl+arrow, so the brush is
// written as the map's own face lines moved by the whole units nearest the drag (a half going
// up), and nothing else moves.
TEST_F(MapImportMovesTest, ADraggedBrushIsWrittenAsTheMapsOwnFacesMoved)
{
    // The clip: a wedge over 265..305 x -201..-145, its top sloping from 64 up at the west to 16.
    // Each face turned away from a point inside.
    auto face = [](V a, const V& b, V c) {
        const V inside = {285, -173, 8};
        if (Dot(Cross(Sub(a, b), Sub(c, b)), Sub(inside, b)) > 0)
            std::swap(a, c);
        return Face(a, b, c, "clip");
    };
    const std::string wedge = "{\n" + face({265, -145, 64}, {265, -145, 0}, {265, -201, 0})
        + face({305, -201, 16}, {305, -201, 0}, {305, -145, 0})
        + face({305, -201, 16}, {265, -201, 64}, {265, -201, 0})
        + face({265, -145, 64}, {305, -145, 16}, {305, -145, 0})
        + face({265, -145, 0}, {305, -145, 0}, {305, -201, 0})
        + face({305, -145, 16}, {265, -145, 64}, {265, -201, 64}) + "}\n";
    Import("{\n\"classname\" \"worldspawn\"\n\"wad\" \"none.wad\"\n"
        + SealedRoom(20, -330, 0, 300, 300, 160) + wedge + "}\n"
        + "{\n\"classname\" \"info_player_start\"\n\"origin\" \"200 -100 24\"\n}\n");
    std::string problem;
    const std::vector<WrittenEntity> before = Exported("before.map", &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0].brushes.size(), 7u) << text;
    // In the part of the level the top view shows.
    DesignObject* clip = ObjectAt(285, -173, 8);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->worldBounds[5] - clip->worldBounds[2], 77); // 64 map units up
    for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
        if (r != nullptr)
            r->SetFlags(0, 4);
    SelectObjects(canvas, {clip});
    Pump();
    const FixedPoint3 was = LowCorner(clip);
    const ScrollPoint from = canvas->WorldToScreen(F(285 * 1.2), F(-173 * 1.2), 1);
    // One pixel is a model unit here: 39 and -15 of them.
    PersonInput::Drag(OnDesktop(canvas, from.x, from.y),
        OnDesktop(canvas, from.x + 39, from.y + 15), 0, 6);
    Pump();
    const FixedPoint3 by = MovedSince(clip, was);
    ASSERT_EQ(by.x, 39 * kFixedOne);
    ASSERT_EQ(by.y, -15 * kFixedOne);
    ASSERT_EQ(by.z, 0);
    const V whole = WholeUnits(by);
    EXPECT_EQ(whole, (V{33, -12, 0}));
    const std::vector<WrittenEntity> after = Exported("after.map", &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(after.size(), 2u) << text;
    ASSERT_EQ(after[0].brushes.size(), 7u) << text;
    for (size_t b = 0; b < 7; b++)
        EXPECT_TRUE(BrushShifted(after[0].brushes[b], before[0].brushes[b], b == 6 ? whole : V{0, 0, 0}))
            << "brush " << b << "\n" << text;
}
