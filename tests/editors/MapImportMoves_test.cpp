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
    void Import(const std::string& text)
    {
        StartUntitled();
        const std::string map = (dir / "level.map").string();
        std::ofstream(map, std::ios::binary) << text;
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
        AlertBoxHook = [](const char* text) {
            if (std::string(text).find("WARNING") != std::string::npos)
                *warnings += std::string(text) + "\n";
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
            std::string problem;
            const std::vector<WrittenEntity> after = Exported("after.map", &problem);
            EXPECT_EQ(problem, "");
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
            // The light stays a light, where the editor shows it.
            for (size_t e = 0; e < after.size(); e++)
                if (after[e].keys.at("classname") == "light") {
                    double x = 0, y = 0, z = 0;
                    std::istringstream(after[e].keys.at("origin")) >> x >> y >> z;
                    const double step = c.lightMoves ? 5.0 / 6 : 0;
                    EXPECT_NEAR(x, 132 + step * FixedToDouble(c.by.x), 0.01);
                    EXPECT_NEAR(y, 32 + step * FixedToDouble(c.by.y), 0.01);
                    EXPECT_NEAR(z, 32 + step * FixedToDouble(c.by.z), 0.01);
                }
        }();
        // Back where it was, for the next case.
        ASSERT_EQ(MoveObjects(canvas, moving, {-c.by.x, -c.by.y, -c.by.z}), 0);
        Pump();
        Undo_Clear();
    }
}
