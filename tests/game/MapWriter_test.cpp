/*
 * Runs the map writer over small solids and entity records built in memory and checks the text it
 * produces, line by line or parsed back into brush planes. The usual path is to add solids to an
 * ExportRun, attach an EntityRecord with SetRecord, call Run with a MapWriter and inspect the
 * returned string, while an AlertCatcher created beforehand holds the warnings. Model units shrink
 * by 1.2 on the way out, so a side of 120 is read back as 100. Fixed line numbers rely on the
 * output order: seven header lines, the worldspawn block, entity blocks, then a player start if
 * the map has none. Number formatting, texture fitting, spawn flags and the file sink are also
 * called directly, without an export.
 */
#include "game/MapWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <cstdio>
#include <fstream>
#include <random>

#include "MapTestSupport.h"
#include "game/EntityClasses.h"
#include "game/EntityKeys.h"
#include "game/MapNumbers.h"
#include "game/MapReader.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"

namespace {

// Splits at CR LF only, so a line ended by a bare LF would stay joined to the next and fail the
// comparisons. A final CR LF adds no empty entry, while an empty line inside the text is kept;
// "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// The assertion sits in a void helper, so a failed store marks the test as failed but returns from
// this helper alone; the calling test runs on with the object's attributes as they are.
void SetRecord(ModelObject* o, const EntityRecord& r)
{
    ASSERT_EQ(r.StoreIn(o->GetAttributes()), 1);
}

// The class id is assigned after SetDefaults so that the defaults cannot overwrite it. Tests then
// change single fields, which ties a difference in the output to that field.
EntityRecord Defaults(int32_t classId)
{
    EntityRecord r;
    r.SetDefaults();
    r.class_id = classId;
    return r;
}

} // namespace

// The table mixes exact ties, such as 0.125 at two decimals giving 0.13, with values that carry
// into a new digit (9.96 becomes 10.0) and negatives that round to nothing and must lose their
// sign (-0.04 becomes 0.0).
TEST(MapNumbers, HalvesAwayFromZeroAndNoNegativeZero)
{
    struct Case {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {0.49, 0, "0"},
        {-0.49, 0, "0"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {-0.0, 0, "0"},
        {100.0, 0, "100"},
        {-99.5, 0, "-100"},
        {0.25, 1, "0.3"},
        {-0.04, 1, "0.0"},
        {0.125, 2, "0.13"},
        {-0.0004, 3, "0.000"},
        {1.0, 3, "1.000"},
        {-0.8333333333333334, 3, "-0.833"},
        {0.0625, 3, "0.063"},
        {9.96, 1, "10.0"},
        {-9.5, 0, "-10"},
        {12345678.5, 0, "12345679"},
    };
    for (const Case& c : cases) {
        char text[64];
        FormatDecimal(text, sizeof text, c.v, c.decimals);
        EXPECT_STREQ(text, c.text) << c.v << " " << c.decimals;
    }
    struct Round {
        double v, r;
    } rounds[] = {{0.5, 1}, {-0.5, -1}, {0.49, 0}, {-0.49, 0}, {1.5, 2}, {-1.4999, -1}};
    for (const Round& r : rounds) {
        EXPECT_EQ(RoundHalfAway(r.v), r.r);
        // Negative zero compares equal to zero, so the EXPECT_EQ above cannot see it; the sign bit
        // has to be tested separately.
        EXPECT_FALSE(std::signbit(RoundHalfAway(r.v)) && r.r == 0) << r.v;
    }
}

// Checks the formatter against pure integer arithmetic, so that floating-point rounding cannot
// affect both sides in the same way. The range covers -500 to 500 in steps of an eighth, at zero
// to three decimals.
TEST(MapNumbers, EighthsAgainstIntegerRounding)
{
    // n / 8 is exact in binary and in thousandths, so the right text follows from integers.
    for (int n = -4000; n <= 4000; n++) {
        for (int d = 0; d <= 3; d++) {
            // One eighth is 125 thousandths. The magnitude is taken here and the sign put back at
            // the end, which makes the integer rounding below go away from zero on both sides.
            long long thousandths = std::llabs(n * 125LL);
            // The weight of the last kept digit, counted in thousandths. Adding half of it before
            // dividing rounds ties up: for 1/8 at two decimals, (125 + 5) / 10 is 13, which is
            // printed as 0.13.
            long long unit = d == 0 ? 1000 : d == 1 ? 100 : d == 2 ? 10 : 1;
            long long r = (thousandths + unit / 2) / unit;
            // At zero decimals the divisor is 1 and this is the final number. For more decimals
            // the string built here is replaced in the branch below.
            std::string expected = std::to_string(r
                / (d == 0             ? 1
                        : unit == 100 ? 10
                        : unit == 10  ? 100
                                      : 1000));
            if (d > 0) {
                long long div = d == 1 ? 10 : d == 2 ? 100 : 1000;
                std::string frac = std::to_string(r % div);
                // The remainder loses its leading zeros as an integer and must be padded. For 8/8
                // at two decimals r is 100, the remainder is 0 and the padding turns it into "00",
                // giving 1.00.
                expected = std::to_string(r / div) + "." + std::string(size_t(d) - frac.size(), '0')
                    + frac;
            }
            // The sign depends on the rounded value, not on n: -1/8 at zero decimals gives r = 0
            // and must be written without a minus.
            if (n < 0 && r != 0)
                expected = "-" + expected;
            char text[64];
            FormatDecimal(text, sizeof text, n / 8.0, d);
            ASSERT_EQ(std::string(text), expected) << n << "/8 at " << d;
        }
    }
}

// Pins down the whole layout of the smallest useful map, down to the spaces inside the key lines.
// The count is asserted first because the checks after it index straight into the lines.
TEST(MapWriter, CubeOf120IsOneBrushOfSixFaceLines)
{
    ExportRun run;
    run.Add(Box(0, 0, 0, 120, 120, 120));
    MapWriter w;
    AlertCatcher alerts;
    std::string text = run.Run(w);
    std::vector<std::string> lines = Lines(text);
    // Header, worldspawn, the cube's brush inside it, the closing brace, the player start.
    ASSERT_EQ(lines.size(), 7u + 3u + 8u + 1u + 5u);
    EXPECT_EQ(lines[0], "//KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK//");
    EXPECT_EQ(lines[6], lines[0]);
    for (int i = 1; i < 6; i++)
        EXPECT_EQ(lines[i].rfind("// ", 0), 0u);
    EXPECT_EQ(lines[7], "{");
    EXPECT_EQ(lines[8], " \"classname\" \"worldspawn\" ");
    EXPECT_EQ(lines[9], " \"worldtype\" \"0\""); // no wad file here
    EXPECT_EQ(lines[10], "{");
    // A face line starts with three points in brackets. The cube's corners lie at 0 and 120 model
    // units, so after scaling no coordinate other than 0 or 100 may appear.
    for (int i = 11; i < 17; i++) {
        std::istringstream ls(lines[i]);
        for (int p = 0; p < 3; p++) {
            std::string open, close;
            double x, y, z;
            ls >> open >> x >> y >> z >> close;
            EXPECT_EQ(open, "(");
            EXPECT_EQ(close, ")");
            for (double c : {x, y, z})
                EXPECT_TRUE(c == 0 || c == 100) << lines[i];
        }
        std::string rest;
        // The extractions stop right after the third closing bracket, so the rest begins with a
        // space. It holds the texture name, two offsets, the rotation with one decimal, two scales
        // with three decimals and a last -1; this is the form for a face without a texture.
        std::getline(ls, rest);
        EXPECT_EQ(rest, " None 0 0 0.0 1.000 1.000 -1");
    }
    EXPECT_EQ(lines[17], "}");
    EXPECT_EQ(lines[18], "}");
    EXPECT_EQ(lines[19], "{");
    EXPECT_EQ(lines[20], " \"classname\" \"info_player_start\" ");
    EXPECT_EQ(lines[21], " \"origin\" \"0 0 0\"");
    EXPECT_EQ(lines[22], " \"angle\" \"0\"");
    EXPECT_EQ(lines[23], "}");
    EXPECT_EQ(lines.size(), 24u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    auto brushes = ParseBrushes(text);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(CheckClosedConvex(brushes[0], 1e-9), "");
    // The alerts: no wad, no player start, untextured faces.
    ASSERT_EQ(alerts.Texts().size(), 3u);
    // The file name is appended directly to the program directory, so that setting has to end with
    // a separator.
    EXPECT_EQ(alerts.Texts()[0],
        "Could not find wad file.\n" + run.setup.programDirectory + "Textures/kelbor.wad");
    EXPECT_EQ(
        alerts.Texts()[2], "WARNING: One or more geometric items without a texture were found.");
}

TEST(MapWriter, HalfCoordinatesRoundAwayFromZero)
{
    // 0.6 and -0.6 model units are 0.5 and -0.5 map units; 0.588 is 0.49.
    ExportRun run;
    // Divided by 1.2 the low corner is (-0.5, -0.49, 0.5). The ties go away from zero to -1 and 1,
    // while -0.49 goes to 0.
    run.Add(Box(-0.6, -0.588, 0.6, 120, 120, 120));
    MapWriter w;
    AlertCatcher alerts;
    std::string text = run.Run(w);
    auto brushes = ParseBrushes(text);
    ASSERT_EQ(brushes.size(), 1u);
    // Sets fold the repeated plane points together, so an axis-aligned box leaves exactly two
    // values on an axis: its low and its high side.
    std::set<double> xs, ys, zs;
    for (const auto& p : brushes[0].planes)
        for (const Point3d& q : p) {
            xs.insert(q.x);
            ys.insert(q.y);
            zs.insert(q.z);
        }
    EXPECT_EQ(xs, (std::set<double>{-1, 100}));
    EXPECT_EQ(ys, (std::set<double>{0, 100}));
    EXPECT_EQ(zs, (std::set<double>{1, 100}));
    // Searched in the raw text because a parsed -0 equals 0 and would pass the set comparisons
    // above.
    EXPECT_EQ(text.find("-0 "), std::string::npos);
}

// Sends 60 boxes and prisms of three to eight sides through one export. The generator has a fixed
// seed, so a failing brush number can be found again.
TEST(MapWriter, GeneratedSolidsAreClosedConvexBrushes)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ExportRun run;
    int made = 0;
    for (int i = 0; i < 60; i++) {
        double x = -500 + 1000 * unit(rng), y = -500 + 1000 * unit(rng), z = -200 + 400 * unit(rng);
        // The smallest height, 12 model units, is still 10 map units, and the radius starts at 24,
        // or 20 map units. Rounding to whole units therefore cannot flatten a solid along its
        // height.
        double h = 12 + 200 * unit(rng);
        int n = 3 + i % 6;
        double r = 24 + 100 * unit(rng);
        std::vector<std::pair<double, double>> base;
        for (int k = 0; k < n; k++) {
            // The random part is less than a third of a step, so the angles keep rising with k.
            // Points on one circle in rising order form a convex polygon, which the brush check
            // depends on.
            double a = (k + 0.3 * unit(rng)) * 2 * M_PI / n;
            base.push_back({x + r * std::cos(a), y + r * std::sin(a)});
        }
        if (i % 5 == 0)
            run.Add(Box(x, y, z, x + r, y + r * 0.5, z + h));
        else
            run.Add(Prism(base, z, z + h));
        made++;
    }
    MapWriter w;
    AlertCatcher alerts;
    std::string text = run.Run(w);
    auto brushes = ParseBrushes(text);
    // Every solid became one brush (the player start has no face lines).
    ASSERT_EQ(int(brushes.size()), made);
    // Brush i is compared with solid i, which holds because the solids are written in the order
    // they were added and the count was asserted first. An n-sided prism must come back with n + 2
    // planes.
    for (size_t i = 0; i < brushes.size(); i++) {
        EXPECT_EQ(brushes[i].planes.size(), run.solids[i].faces.size());
        // Rounding to whole map units moves a point by at most half a unit per axis.
        EXPECT_EQ(CheckClosedConvex(brushes[i], 2.0), "") << "brush " << i;
    }
}

TEST(MapWriter, ExpandOutWritesASlabPerFace)
{
    ExportRun run;
    TestSolid s;
    // A single five-sided face with its normal along +z, not a closed solid. Its outline is also
    // not a rectangle, so the slab needs a side plane for each of the five edges.
    AddFace(s, {{0, 0, 0}, {0, 60, 0}, {60, 60, 0}, {60, 0, 0}, {30, -30, 0}}, 0, 0, 1);
    ModelObject* o = run.Add(s);
    EntityRecord r = Defaults(1);
    r.object_flags = kEntityExpandOut;
    SetRecord(o, r);
    MapWriter w;
    AlertCatcher alerts;
    std::string text = run.Run(w);
    auto brushes = ParseBrushes(text);
    ASSERT_EQ(brushes.size(), 1u);
    // Five edges give five side planes, and the face itself and its shifted copy give the two
    // caps.
    EXPECT_EQ(brushes[0].planes.size(), 5u + 2u);
    std::set<double> zs;
    for (const auto& p : brushes[0].planes)
        for (const Point3d& q : p)
            zs.insert(q.z);
    // The face looks up: Expand Out puts the far points one unit above it.
    EXPECT_EQ(zs, (std::set<double>{0, 1}));
    EXPECT_EQ(CheckClosedConvex(brushes[0], 1e-9), "");

    // Expand In goes the other way, also closed.
    ExportRun run2;
    ModelObject* o2 = run2.Add(s);
    // The record from the first half is reused; the assignment replaces the flags, so Expand Out
    // is no longer set when it is stored in the second object.
    r.object_flags = kEntityExpandIn;
    SetRecord(o2, r);
    MapWriter w2;
    auto brushes2 = ParseBrushes(run2.Run(w2));
    ASSERT_EQ(brushes2.size(), 1u);
    std::set<double> zs2;
    for (const auto& p : brushes2[0].planes)
        for (const Point3d& q : p)
            zs2.insert(q.z);
    // The original face stays at 0 and the far side now lies one map unit below it, so the same
    // upward face gives a slab on its other side.
    EXPECT_EQ(zs2, (std::set<double>{-1, 0}));
    EXPECT_EQ(CheckClosedConvex(brushes2[0], 1e-9), "");
}

namespace {

// Answers every polygon with the same texture and placement. The placement values differ from one
// another and from the untextured defaults, so a swapped or ignored field shows up in the face
// line. The writer holds a pointer to this object, which must outlive the export.
struct NamedTextures : MapTextureLookup {
    std::string name;
    MapTexture texture;
    bool TextureName(const PolygonRecord&, std::string* out) override
    {
        *out = name;
        return true;
    }
    bool TextureMapping(const PolygonRecord&, MapTexture* t, FacePlacement* placement) override
    {
        *t = texture;
        placement->xOffset = 3;
        placement->yOffset = -4;
        placement->rotation = 45;
        placement->xScale = 0.5;
        placement->yScale = 2;
        return true;
    }
};

} // namespace

TEST(MapWriter, TexturesNamesPlacementsAndLiquids)
{
    ExportRun run;
    ModelObject* o = run.Add(Box(0, 0, 0, 120, 120, 120));
    EntityRecord r = Defaults(1);
    // Expand Out would turn the cube into six slabs. With the liquid name the result has to be one
    // brush with the cube's own six planes, so the flag and the texture name are deliberately in
    // conflict here.
    r.object_flags = kEntityExpandOut;
    SetRecord(o, r);
    NamedTextures t;
    t.name = "*lava1";
    MapWriter w;
    w.textures = &t;
    AlertCatcher alerts;
    std::string text = run.Run(w);
    // A liquid makes the object solid although it asks for Expand Out.
    auto brushes = ParseBrushes(text);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0].planes.size(), 6u);
    // Shows the order and the formatting of the placement: both offsets as integers, 45 as 45.0,
    // and the scales 0.5 and 2 with three decimals.
    EXPECT_NE(text.find(" *lava1 3 -4 45.0 0.500 2.000 -1\r\n"), std::string::npos);
    for (const std::string& a : alerts.Texts())
        EXPECT_EQ(a.find("without a texture"), std::string::npos);
}

// Calls the fitting step on a hand-built face. A scale is the face's extent divided by the image's
// size, so one image covers the face once: 100 units over 64 pixels and 50 over 32. The u axis
// runs against x, hence the negative x scale.
TEST(MapWriter, TextureFitToTheFace)
{
    struct Case {
        double dx;
        int32_t width, height;
        int32_t xOffset, yOffset;
        double xScale, yScale;
    } cases[] = {
        // Face z = 0, x 0..100, y 0..50 (map units): u extent 100, v extent 50.
        {0, 64, 32, 0, 0, -100.0 / 64, 50.0 / 32},
        // Moved by 50 map units in x: u start -50, offset 32 of 64.
        {60, 64, 32, 32, 0, -100.0 / 64, 50.0 / 32},
        // Moved by -50: offset -32 brought into 0..63.
        {-60, 64, 32, 32, 0, -100.0 / 64, 50.0 / 32},
        {0, 0, 32, 0, 0, 1.0, 1.0}, // no fit without a width: the defaults
    };
    for (const Case& c : cases) {
        DynArray* points = DynArray::Create(0, int32_t(sizeof(Point3d)), 4);
        for (Point3d p :
            {Point3d{0, 0, 0}, Point3d{0, 60, 0}, Point3d{120, 60, 0}, Point3d{120, 0, 0}}) {
            // The shift is in model units, so 60 moves the face by 50 map units. That is half of
            // its width of 100, and half of a 64-pixel image is the expected offset of 32.
            p.x += c.dx;
            points->Append(&p);
        }
        DynArray* ids = BrushBuilder::NewIdList();
        // The loop variable is int16_t, not int, because Append is handed its address and the id
        // must have the width of a list element. The ids count from 1, in the order of the points.
        for (int16_t id : {1, 2, 3, 4})
            ids->Append(&id);
        FacePlacement t;
        t.groupPoints = points;
        t.ids = ids;
        t.pointCount = 4;
        t.imageRight = c.width;
        t.imageBottom = c.height;
        // A leftover value that no case expects. It shows that the offset is set afresh even when
        // a zero width prevents the fit.
        t.xOffset = 9;
        MapWriter::ComputeTextureMapping(&t);
        EXPECT_EQ(t.xOffset, c.xOffset) << c.dx;
        EXPECT_EQ(t.yOffset, c.yOffset);
        EXPECT_DOUBLE_EQ(t.xScale, c.xScale);
        EXPECT_DOUBLE_EQ(t.yScale, c.yScale);
        // The arrays come from create calls and are released by hand. The checks above are
        // EXPECTs, which do not leave the loop, so a mismatch still reaches these two lines.
        points->Destroy();
        ids->Destroy();
    }
}

// A skill that is switched off adds a bit: 256 for beginner, 512 for intermediate, 1024 for
// advanced and 2048 for expert. These are added to the low eight object flags. Expert alone gives
// 256 + 512 + 1024 = 1792, and with flags 5 it gives 1797. A total of zero writes no line.
TEST(MapWriter, SpawnFlagsAndSkills)
{
    struct Case {
        int32_t b, i, a, e;
        uint32_t flags;
        const char* line; // null: no line
    } cases[] = {
        {1, 1, 1, 1, 0, nullptr},
        {0, 0, 0, 1, 0, "\"spawnflags\" \"1792\""},
        {0, 0, 0, 1, 5, "\"spawnflags\" \"1797\""},
        {1, 1, 1, 1, 0x80, "\"spawnflags\" \"128\""}, // the eighth spawn flag is written
        {1, 0, 1, 0, 0x100, "\"spawnflags\" \"2560\""}, // geometry bits are not spawn flags
        {0, 0, 0, 0, 0, "\"spawnflags\" \"3840\""},
    };
    for (const Case& c : cases) {
        MapWriter w;
        MapStringSink sink;
        // WriteSpawnFlags needs just a stream here, so no export is started and the sink holds
        // nothing but this one line.
        w.stream = &sink;
        EntityRecord r = Defaults(3);
        r.beginner = c.b;
        r.intermediate = c.i;
        r.advanced = c.a;
        r.expert = c.e;
        r.object_flags = c.flags;
        w.WriteSpawnFlags(&r);
        EXPECT_EQ(sink.text, c.line ? std::string(c.line) + "\r\n" : "")
            << c.b << c.i << c.a << c.e;
    }
}

namespace {

// The second-pass text of one point entity (between its braces).
std::vector<std::string> EntityLines(
    const EntityRecord& r, std::vector<std::string>* alerts = nullptr)
{
    ExportRun run;
    // The box is 12 model units wide, or 10 map units, with a corner at the origin. Its centre is
    // therefore the "5 5 5" that the entity tests expect as origin.
    ModelObject* o = run.Add(Box(0, 0, 0, 12, 12, 12));
    SetRecord(o, r);
    MapWriter w;
    AlertCatcher catcher;
    std::string text = run.Run(w);
    // Assigning replaces what the caller's vector held, so one vector can serve several calls in a
    // test without old warnings remaining in it.
    if (alerts)
        *alerts = AlertCatcher::Texts();
    std::vector<std::string> lines = Lines(text);
    // After the worldspawn's closing brace.
    size_t i = 0;
    // The first line that is nothing but a closing brace ends the worldspawn, provided that block
    // holds no brush of its own. With no such line the index runs to the end and the result is
    // empty.
    while (i < lines.size() && lines[i] != "}")
        i++;
    std::vector<std::string> out;
    // Starts after that brace and copies up to and including the next one. If the record under
    // test writes no block, the lines returned are those of the player start that follows.
    for (i += 1; i < lines.size(); i++) {
        out.push_back(lines[i]);
        if (lines[i] == "}")
            break;
    }
    return out;
}

} // namespace

// Compares the whole block, so a wrong order, a missing key and an extra key all fail. Beginner is
// switched off to make the spawnflags line appear, with its bit value 256.
TEST(MapEntities, PointEntityKeysInTableOrder)
{
    EntityRecord r = Defaults(3); // monster_archer: classname, origin, angle, 1:21, 1:22, ...
    r.angle = 90;
    r.angle_form = 0;
    std::strcpy(r.imported_classname, "monster_archer");
    std::strcpy(r.target, "t1");
    std::strcpy(r.targetname, "n1");
    r.beginner = 0;
    auto lines = EntityLines(r);
    std::vector<std::string> expected = {"{", "//monster_archer",
        "\"classname\" \"monster_archer\"", " \"origin\" \"5 5 5 \"", "\"angle\" \"90\"",
        "\"target\" \"t1\"", "\"targetname\" \"n1\"", "\"spawnflags\" \"256\"", "}"};
    EXPECT_EQ(lines, expected);
}

TEST(MapEntities, EveryKeyOfTheCustomClass)
{
    // Custom has most keys; each non-default value writes its line, the defaults write none.
    EntityRecord r = Defaults(2);
    std::strcpy(r.netname, "my_thing");
    auto lines = EntityLines(r);
    std::vector<std::string> defaults
        = {"{", "\"classname\" \"my_thing\"", " \"origin\" \"5 5 5 \"", "}"};
    EXPECT_EQ(lines, defaults);

    // Net name is never written as a key of the Custom class.
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("\"netname\""), std::string::npos);
}

// Exports a default record and a copy with one changed setting, then compares the two blocks. This
// proves that the line comes from the field and not from something the class writes anyway.
TEST(MapEntities, KeysOfTheirClasses)
{
    struct Case {
        int32_t classId;
        void (*set)(EntityRecord&);
        const char* line;
    } cases[] = {
        {69, [](EntityRecord& r) { r.abslight = 37.9f; }, "\"abslight\" \"37\""},
        {2, [](EntityRecord& r) { r.angle = 90, r.angle_form = 2; }, "\"angle\" \"-1\""},
        {2, [](EntityRecord& r) { r.angle = 90, r.angle_form = 1; }, "\"angle\" \"-2\""},
        {2, [](EntityRecord& r) { r.angle = 45; }, "\"angle\" \"45\""},
        {2, [](EntityRecord& r) { r.dmg = 3; }, "\"dmg\" \"3\""},
        {69, [](EntityRecord& r) { r.health = 5; }, "\"health\" \"5\""},
        {69, [](EntityRecord& r) { r.cnt = 2; }, "\"cnt\" \"2\""},
        {69, [](EntityRecord& r) { r.count = 2; }, "\"count\" \"2\""},
        {143, [](EntityRecord& r) { r.level = 7; }, "\"level\" \"7\""},
        {143, [](EntityRecord& r) { r.soundtype = 1; }, "\"soundtype\" \"1\""},
        {131, [](EntityRecord& r) { r.mangle_x = 0, r.mangle_y = 0, r.mangle_z = 7; },
            "\"mangle\" \"0 0 7\""},
        {2, [](EntityRecord& r) { r.speed = 250; }, "\"speed\" \"250\""},
        {2, [](EntityRecord& r) { r.wait = -1; }, "\"wait\" \"-1\""},
        {2, [](EntityRecord& r) { r.angles_y = 30; }, "\"angles_y\" \"30\""},
        {2, [](EntityRecord& r) { r.flags = 9; }, "\"flags\" \"9\""},
        {154, [](EntityRecord& r) { r.light = 250; }, "\"light\" \"250\""},
        {176, [](EntityRecord& r) { std::strcpy(r.killtarget, "k"); }, "\"killtarget\" \"k\""},
        {176, [](EntityRecord& r) { r.delay = 0; }, "\"delay\" \"0\""},
        {2, [](EntityRecord& r) { r.cnt_torch = 200; }, "\"cnt_torch\" \"200\""},
        {2, [](EntityRecord& r) { r.cnt_teleport = 3; }, "\"cnt_teleport\" \"3\""},
        {2, [](EntityRecord& r) { r.greenmana = 255; }, "\"greenmana\" \"255\""},
        {129, [](EntityRecord& r) { r.scale = 2; }, "\"scale\" \"2\""},
        {129, [](EntityRecord& r) { r.v_angle_y = -3; }, "\"v_angle_y\" \"-3\""},
        {164, [](EntityRecord& r) { r.lightvalue1 = 10; }, nullptr},
        {158, [](EntityRecord& r) { r.lightvalue1 = 10; }, "\"lightvalue1\" \"10\""},
        {158, [](EntityRecord& r) { r.lightvalue2 = 11; }, "\"lightvalue2\" \"11\""},
        {69, [](EntityRecord& r) { std::strcpy(r.netname, "nn"); }, "\"netname\" \"nn\""},
        {170, [](EntityRecord& r) { std::strcpy(r.map, "demo2"); }, "\"map\" \"demo2\""},
        {143, [](EntityRecord& r) { r.lip = 0; }, nullptr},
    };
    for (const Case& c : cases) {
        EntityRecord base = Defaults(c.classId);
        // Without a name the Custom class raises an alert and writes no classname line, so the
        // base record is given one before it is copied.
        if (c.classId == 2)
            std::strcpy(base.netname, "thing");
        EntityRecord e = base;
        c.set(e);
        auto before = EntityLines(base);
        auto after = EntityLines(e);
        if (!c.line) {
            // The class lacks the key or the value is the one not written: only the default line
            // of lip (greater than 0) goes away.
            EXPECT_LE(after.size(), before.size()) << c.classId;
            continue;
        }
        // Exactly one more line means that the change brought in its own key and neither removed
        // nor added another.
        EXPECT_EQ(after.size(), before.size() + 1) << c.line;
        EXPECT_NE(std::find(after.begin(), after.end(), c.line), after.end()) << c.line;
        EXPECT_EQ(std::find(before.begin(), before.end(), c.line), before.end()) << c.line;
    }
    // Style is written even at 0, and a negative style as 0.
    EntityRecord light = Defaults(154);
    light.style = -4;
    auto l = EntityLines(light);
    EXPECT_NE(std::find(l.begin(), l.end(), "\"style\" \"0\""), l.end());
    light.style = 6;
    l = EntityLines(light);
    EXPECT_NE(std::find(l.begin(), l.end(), "\"style\" \"6\""), l.end());
}

// Walks the key table itself, so a key added there is covered without a new case here. For each
// key of a plain value kind it finds a class that has the key, sets the field through the table's
// member pointer and looks for the resulting line.
TEST(MapEntities, EveryValueKeyIsWrittenForAClassThatHasIt)
{
    int checked = 0;
    for (size_t i = 0; i < kEntityKeyCount; i++) {
        const EntityKey& k = kEntityKeys[i];
        // The other kinds follow rules of their own, so one stored value does not predict their
        // line.
        if (k.kind != KeyKind::IntNotZero && k.kind != KeyKind::IntNotValue
            && k.kind != KeyKind::IntPositive && k.kind != KeyKind::Count
            && k.kind != KeyKind::Text)
            continue;
        int32_t classId = 0;
        // Takes the lowest class that has the key. The search starts at 3, past the ids that other
        // tests use for geometry and for the Custom class.
        for (int32_t c = 3; c <= kEntityClassCount && !classId; c++) {
            // A class has its keys as bits in two 64-bit masks; the key names the mask and the bit
            // position within it.
            uint64_t m = k.mask == 1 ? EntityClassFind(c)->mask1 : EntityClassFind(c)->mask2;
            if ((m >> k.bit) & 1)
                classId = c;
        }
        if (!classId)
            continue; // a bit no class uses
        EntityRecord r = Defaults(classId);
        std::string value;
        if (k.kind == KeyKind::Count) {
            // The member access binds tighter than the pointer-to-member operator, so this reads
            // the field pointer from the key first and then applies it to the record.
            r.*k.countField = 201;
            value = "201";
        } else if (k.kind == KeyKind::Text) {
            std::strcpy(r.*k.textField, "some_name");
            value = "some_name";
        } else {
            // A key of this kind is left out when the field equals the key's own value. Where that
            // value is 7 the test uses 8, otherwise the line would rightly be missing.
            int32_t v = k.kind == KeyKind::IntNotValue && k.value == 7 ? 8 : 7;
            r.*k.intField = v;
            value = std::to_string(v);
        }
        auto lines = EntityLines(r);
        std::string expected = std::string("\"") + k.key + "\" \"" + value + "\"";
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
            << k.key << " in class " << classId;
        checked++;
    }
    // Keeps the test from passing without checking anything, for example if the kinds or the masks
    // changed and the loop skipped nearly all keys.
    EXPECT_GT(checked, 70);
}

// Covers keys whose line depends on several fields. With v_angle_y left at its default the
// components are written singly; once all three are set, they become one v_angle line, "10 1 5".
TEST(MapEntities, DefaultsAndRulesOfTheTable)
{
    struct Case {
        int32_t classId;
        void (*set)(EntityRecord&);
        const char* present;
        const char* absent;
    } cases[] = {
        {2, [](EntityRecord& r) { r.mangle_x = -1, r.mangle_y = 5, r.mangle_z = 5; }, nullptr,
            "\"mangle\""},
        {129, [](EntityRecord& r) { r.v_angle_x = 10, r.v_angle_z = 5; }, "\"v_angle_x\" \"10\"",
            "\"v_angle\""},
        {129, [](EntityRecord& r) { r.v_angle_x = 10, r.v_angle_y = 1, r.v_angle_z = 5; },
            "\"v_angle\" \"10 1 5\"", nullptr},
        // Down (-2) and up (-1) live in the form alone; no angle and no form write nothing.
        {2, [](EntityRecord& r) { r.angle = 0, r.angle_form = 1; }, "\"angle\" \"-2\"", nullptr},
        {2, [](EntityRecord& r) { r.angle = 0, r.angle_form = 2; }, "\"angle\" \"-1\"", nullptr},
        {2, [](EntityRecord& r) { r.angle = 0, r.angle_form = 0; }, nullptr, "\"angle\""},
        {194, [](EntityRecord& r) { r.object_flags = 0x2 | 0x8; }, "\"message\" \"1\"", nullptr},
        {194, [](EntityRecord& r) { r.object_flags = 0x10; }, nullptr, "\"message\""},
        {2, [](EntityRecord& r) { std::strcpy(r.netname, "a\"b"); }, nullptr, "\"classname\""},
    };
    for (const Case& c : cases) {
        EntityRecord r = Defaults(c.classId);
        if (c.classId == 2)
            std::strcpy(r.netname, "thing");
        c.set(r);
        auto lines = EntityLines(r);
        // A case without a required line starts out satisfied, and one without a forbidden key
        // cannot fail on it, so a row may test either side alone.
        bool hasPresent = !c.present, hasAbsent = false;
        for (const std::string& l : lines) {
            if (c.present && l == c.present)
                hasPresent = true;
            // The forbidden text is compared as a prefix, since the value does not matter. Its
            // closing quote counts: "v_angle" in quotes does not match a v_angle_x line.
            if (c.absent && l.rfind(c.absent, 0) == 0)
                hasAbsent = true;
        }
        EXPECT_TRUE(hasPresent) << c.present;
        EXPECT_FALSE(hasAbsent) << c.absent;
    }
}

TEST(MapEntities, CustomWithoutNameAndOutOfRangeClasses)
{
    std::vector<std::string> alerts;
    EntityRecord r = Defaults(2);
    auto lines = EntityLines(r, &alerts);
    EXPECT_NE(
        std::find(alerts.begin(), alerts.end(),
            "A custom object has no classname. All custom objects must have valid classnames."),
        alerts.end());
    // The origin directly follows the opening brace, which shows that the classname line was
    // dropped while the rest of the entity was still written.
    EXPECT_EQ(lines[1], " \"origin\" \"5 5 5 \"");

    // A class outside the catalogue writes nothing and says so.
    EntityRecord bad = Defaults(400);
    // The same vector is passed again and overwritten, so the search below sees only the warnings
    // of this second export.
    auto none = EntityLines(bad, &alerts);
    EXPECT_EQ(none[0], "{"); // the player start follows the worldspawn directly
    EXPECT_EQ(none[1], " \"classname\" \"info_player_start\" ");
    bool warned = false;
    for (const std::string& a : alerts)
        warned = warned || a.find("unknown entity class 400") != std::string::npos;
    EXPECT_TRUE(warned);
}

// A quote inside a value would end the quoted string early in the map text. The key is left out as
// a whole, not shortened, so not even "door" may appear, and the keys after it are still written.
TEST(MapEntities, TextWithQuoteIsSkippedWithAWarning)
{
    std::vector<std::string> alerts;
    EntityRecord r = Defaults(2);
    std::strcpy(r.netname, "thing");
    std::strcpy(r.target, "door\"1");
    std::strcpy(r.targetname, "ok");
    auto lines = EntityLines(r, &alerts);
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("door"), std::string::npos);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\"targetname\" \"ok\""), lines.end());
    bool warned = false;
    for (const std::string& a : alerts)
        warned = warned || a.find("quote or a line break") != std::string::npos;
    EXPECT_TRUE(warned);
}

// Name matching respects case. The first object both targets and is named "A", so it is satisfied;
// the second is named "a", which nobody targets, and targets "B", which nobody is called. That
// gives one error of each sort.
TEST(MapWriter, PlayerStartNamesAndTargets)
{
    ExportRun run;
    ModelObject* a = run.Add(Box(0, 0, 0, 12, 12, 12));
    ModelObject* b = run.Add(Box(24, 0, 0, 36, 12, 12));
    EntityRecord ra = Defaults(3);
    std::strcpy(ra.targetname, "A");
    std::strcpy(ra.target, "A");
    SetRecord(a, ra);
    EntityRecord rb = Defaults(3);
    std::strcpy(rb.target, "B");
    std::strcpy(rb.targetname, "a");
    SetRecord(b, rb);
    MapWriter w;
    // Position and angle are 16.16 fixed-point numbers. The position scales to 100, -100 and 0.5,
    // which rounds to 1; the last entry is in radians, and 1.5713 is about 90.03 degrees, written
    // as 90.
    run.view = {ToFixed(120), ToFixed(-120), ToFixed(0.6), 0, 0, Fixed(1.5712890625 * 65536)};
    AlertCatcher alerts;
    std::string text = run.Run(w);
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[lines.size() - 3], " \"origin\" \"100 -100 1\"");
    EXPECT_EQ(lines[lines.size() - 2], " \"angle\" \"90\"");
    std::vector<std::string> expected = {
        "Could not find wad file.\n" + run.setup.programDirectory + "Textures/kelbor.wad",
        "WARNING: No player start position defined, placing one at the current view position in "
        "the walkview. If the observer is not inside a room he may fall into space when Hexen 2 "
        "is started.",
        "ERROR: An object was named 'a' but is not targeted. All objects with names must be "
        "targeted.",
        "ERROR: A target 'B' was used that is not the name of any object. All targets must be "
        "actual object names."};
    // The whole list is compared, so the order of the alerts counts: the file and player start
    // messages come before the checks of names and targets.
    EXPECT_EQ(alerts.Texts(), expected);
}

// This class writes info_player_start itself. A second occurrence would mean that the writer had
// still added its own at the view position.
TEST(MapWriter, PlayerStartEntityClearsTheNeed)
{
    ExportRun run;
    ModelObject* a = run.Add(Box(0, 0, 0, 12, 12, 12));
    SetRecord(a, Defaults(135));
    MapWriter w;
    AlertCatcher alerts;
    std::string text = run.Run(w);
    size_t first = text.find("info_player_start");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("info_player_start", first + 1), std::string::npos);
}

// Maps the root object's record to worldspawn keys. The flag 0x8000 wins over 0x20000 and gives
// type 0. The light is cut to an integer, so 0.9 becomes 0 and writes no line, and soundtype
// appears as "cd" when it is not zero.
TEST(MapWriter, WorldSpawnFromTheRootRecord)
{
    struct Case {
        uint32_t flags;
        float abslight;
        int32_t cd;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 100.0f, 0, {" \"worldtype\" \"0\"", " \"light\" \"100\""}},
        {0x20000, 0.9f, 3, {" \"worldtype\" \"1\"", " \"cd\" \"3\""}},
        {0x8000 | 0x20000, 0.0f, 0, {" \"worldtype\" \"0\""}},
        {0x10000, 0.0f, 0, {" \"worldtype\" \"2\""}},
        {0x40000, 0.0f, 0, {" \"worldtype\" \"3\""}},
    };
    for (const Case& c : cases) {
        ExportRun run;
        ModelObject* root = run.world->root;
        EntityRecord r = Defaults(1);
        r.object_flags = c.flags;
        r.abslight = c.abslight;
        r.soundtype = c.cd;
        SetRecord(root, r);
        MapWriter w;
        AlertCatcher alerts;
        std::vector<std::string> lines = Lines(run.Run(w, root));
        // The first nine lines are the header, the opening brace and the classname, so the keys
        // start at index 9. The brace checked right after them proves that no further key was
        // written.
        std::vector<std::string> got(lines.begin() + 9, lines.begin() + 9 + c.lines.size());
        EXPECT_EQ(got, c.lines) << std::hex << c.flags;
        EXPECT_EQ(lines[9 + c.lines.size()], "}");
    }
}

TEST(MapWriter, WadLineWhenTheTextureFileExists)
{
    std::string dir = testing::TempDir() + "mapx_wad/";
    std::filesystem::create_directories(dir + "Textures");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // export looks for it. One byte of content is enough to get the line.
    std::ofstream(dir + "Textures/kelbor.wad") << "x";
    ExportRun run;
    run.setup.programDirectory = dir;
    MapWriter w;
    AlertCatcher alerts;
    std::vector<std::string> lines = Lines(run.Run(w));
    EXPECT_EQ(lines[9], " \"wad\" \"" + dir + "Textures/kelbor.wad\"");
}

// A group with a brush entity's record becomes one entity, and its members supply the brushes. The
// records of the members do not count: the second one holds class 3, yet no monster_archer may
// appear.
TEST(MapWriter, EntityGroupsWriteTheirMembersBrushesWithTheGroupRecord)
{
    ExportRun run;
    ModelObject* group = run.world->NewObject();
    group->Init(run.world);
    group->MakeGroup();
    EntityRecord g = Defaults(143); // func_door, a brush entity
    std::strcpy(g.imported_classname, "func_door");
    SetRecord(group, g);
    ModelObject* m1 = run.Add(Box(0, 0, 0, 12, 12, 12));
    ModelObject* m2 = run.Add(Box(24, 0, 0, 36, 12, 12));
    SetRecord(m2, Defaults(3)); // ignored inside the group
    // The group is not part of the run's own list of objects. It is handed to Run separately and
    // destroyed at the end of the test.
    ASSERT_EQ(run.objects, (std::vector<ModelObject*>{m1, m2}));
    MapWriter w;
    AlertCatcher alerts;
    const std::string text = run.Run(w, nullptr, group);
    std::vector<std::string> lines = Lines(text);
    size_t i = 0;
    while (lines[i] != "}")
        i++;
    // No geometry goes to the worldspawn here, so the first lone brace is its end and the entity
    // starts on the next line. The lip line appears although nobody set it, since this class
    // writes its default of 8.
    std::vector<std::string> entity(lines.begin() + i + 1, lines.begin() + i + 1 + 4);
    EXPECT_EQ(entity,
        (std::vector<std::string>{
            "{", "//func_door", "\"classname\" \"func_door\"", "\"lip\" \"8\""}));
    // Then per member: the comment again and its brush.
    EXPECT_EQ(lines[i + 5], "//func_door");
    EXPECT_EQ(lines[i + 6], "{");
    // A member takes nine lines: the comment, an opening brace, six faces and a closing brace. The
    // second comment is therefore at 5 + 9 = 14, and the brace at 23 closes the entity itself.
    EXPECT_EQ(lines[i + 14], "//func_door");
    EXPECT_EQ(lines[i + 15], "{");
    EXPECT_EQ(lines[i + 23], "}");
    EXPECT_EQ(lines[i + 24], "{"); // the player start
    EXPECT_EQ(text.find("monster_archer"), std::string::npos);
    group->Destroy();
}

TEST(MapWriter, GroupOfAnUnknownClassIsNoEntity)
{
    ExportRun run;
    ModelObject* group = run.world->NewObject();
    group->Init(run.world);
    group->MakeGroup();
    SetRecord(group, Defaults(999));
    run.Add(Box(0, 0, 0, 12, 12, 12));
    MapWriter w;
    AlertCatcher alerts;
    const std::string text = run.Run(w, nullptr, group);
    // The member is plain geometry of the world; no empty entity block.
    auto brushes = ParseBrushes(text);
    EXPECT_EQ(brushes.size(), 1u);
    EXPECT_EQ(text.find("{\r\n}\r\n"), std::string::npos);
    // The depth must be back at zero after the export; an entity that was opened for the rejected
    // group, or closed without being opened, would leave it off balance.
    EXPECT_EQ(w.entityDepth, 0);
    bool warned = false;
    for (const std::string& a : alerts.Texts())
        warned = warned || a.find("unknown entity class 999") != std::string::npos;
    EXPECT_TRUE(warned);
    group->Destroy();
}

TEST(MapFileSink, RenamesOnlyWhenComplete)
{
    std::string dir = testing::TempDir();
    std::string target = dir + "mapx_sink.map";
    std::ofstream(target) << "old";
    {
        MapFileSink sink;
        ASSERT_EQ(sink.Open(target), 0);
        // The sink goes out of scope without a Commit. Until a Commit succeeds, the target must
        // keep its old content, so an export that breaks off cannot destroy an earlier map.
        sink.Write("new", 3);
        // Abandoned: the old file stays.
    }
    std::ifstream in1(target);
    std::string text((std::istreambuf_iterator<char>(in1)), {});
    EXPECT_EQ(text, "old");
    MapFileSink sink;
    ASSERT_EQ(sink.Open(target), 0);
    sink.Write("new", 3);
    EXPECT_EQ(sink.Commit(), 0);
    std::ifstream in2(target);
    std::string text2((std::istreambuf_iterator<char>(in2)), {});
    EXPECT_EQ(text2, "new");
    MapFileSink bad;
    EXPECT_EQ(bad.Open(dir + "no/such/folder/x.map"), -1);
    // A Commit after a failed Open has to report failure too, so a caller that checks just the
    // last result still notices.
    EXPECT_EQ(bad.Commit(), -1);
}

TEST(MapWriter, SolidWithMembersBecomesExpandOutExceptTeleports)
{
    // Zero stands for a parent without any record. 195 is the teleport class, which keeps its
    // solid form even with members.
    for (int32_t classId : {0, 195}) {
        ExportRun run;
        MapReader reader(run.world);
        const int32_t origin[3] = {0, 0, 0};
        ModelObject* parent = reader.MakePointEntityBox(origin, 1, 10, 10, 10);
        ModelObject* child = reader.MakePointEntityBox(origin, 1, 4, 4, 4);
        ASSERT_TRUE(parent && child);
        // The new boxes hang under the world's root, so the child is detached there before it is
        // added to the parent and does not end up with two parents.
        run.world->root->RemoveChild(child);
        parent->AddChild(child);
        ASSERT_EQ(parent->CountMembers(), 1);
        if (classId) // else no record: plain geometry
            SetRecord(parent, Defaults(classId));
        MapWriter w;
        AlertCatcher alerts;
        MapStringSink sink;
        // Drives the writer by hand instead of through Run. The order matters: the worldspawn is
        // opened before the first walk and closed by EndFirstPass, and the same solid is walked
        // again with pass set to 1 for the entities.
        w.Init();
        w.Begin(&sink, 1, 2.54);
        w.WriteWorldSpawn(nullptr, run.setup);
        TestSolid box = Box(0, 0, 0, 120, 120, 120);
        WalkSolid(w, parent, box);
        w.EndFirstPass();
        w.pass = 1;
        WalkSolid(w, parent, box);
        w.End();
        auto brushes = ParseBrushes(sink.text);
        // Plain geometry with members: one slab per face; a teleport trigger stays one brush.
        EXPECT_EQ(brushes.size(), classId ? 1u : 6u) << classId;
        for (const auto& b : brushes)
            EXPECT_EQ(CheckClosedConvex(b, 1e-9), "");
    }
}

TEST(MapWriter, AnOpenOrEmptyBrushIsNeverWritten)
{
    // Mended: the writer checks a brush's planes before it writes it; a solid whose faces leave
    // it open, or whose planes enclose nothing, is not written and the person is told.
    const TestSolid box = Box(0, 0, 0, 120, 120, 120);
    TestSolid open = box, inside = box;
    open.faces.erase(open.faces.begin()); // the top
    // Turns the top and bottom around, reversing the corner order together with the normal so that
    // the two agree. The bottom then bounds the space below 0 and the top the space above 100, and
    // no point lies in both.
    for (TestSolid::Face& f : inside.faces)
        if (f.normal[2] != 0) {
            std::reverse(f.indices.begin(), f.indices.end());
            f.normal[2] = -f.normal[2];
        }
    for (const TestSolid* s : {&open, &inside}) {
        ExportRun run;
        run.Add(*s);
        MapWriter w;
        AlertCatcher alerts;
        EXPECT_TRUE(ParseBrushes(run.Run(w)).empty());
        // The counter and the alert are both checked, so a brush cannot disappear from the map
        // without a trace.
        EXPECT_EQ(w.droppedBrushes, 1);
        EXPECT_NE(std::find(AlertCatcher::Texts().begin(), AlertCatcher::Texts().end(),
                      "WARNING: An object whose faces enclose no solid was not written."),
            AlertCatcher::Texts().end());
    }
    // The box itself is written.
    ExportRun whole;
    whole.Add(box);
    MapWriter w;
    AlertCatcher alerts;
    EXPECT_EQ(ParseBrushes(whole.Run(w)).size(), 1u);
    EXPECT_EQ(w.droppedBrushes, 0);
}

// A face that names one corner twice (equal at two decimals once scaled) is not left out of its
// brush, as the face-line rule would have it: without it the brush is open and the compiler gets
// nothing. The corner is written once and the face keeps its plane.
TEST(MapWriter, AFaceThatRepeatsACornerStaysInItsBrush)
{
    TestSolid box = Box(0, 0, 0, 120, 120, 120);
    for (TestSolid::Face& f : box.faces)
        if (f.normal[2] > 0) {
            // Its second corner twice, and a point a thousandth along its first edge (the first
            // corner at two decimals).
            const Point3d a = box.points[size_t(f.indices[0])], b = box.points[size_t(f.indices[1])];
            const double d = std::hypot(b.x - a.x, b.y - a.y);
            // The new point lies 0.001 model units from the first corner, less than 0.001 after
            // scaling, so both read the same at two decimals. The face is level, which is why z
            // can be taken over. The corners a and b are copies, so they survive the vector
            // growing here.
            box.points.push_back({a.x + (b.x - a.x) * 0.001 / d, a.y + (b.y - a.y) * 0.001 / d, a.z});
            // The corner list grows from a, b, c, d to a, new, b, c, d. The line after this one
            // doubles b, which has moved to index 2, and the face ends up with six entries for
            // four real corners.
            f.indices.insert(f.indices.begin() + 1, int(box.points.size()) - 1);
            f.indices.insert(f.indices.begin() + 2, f.indices[2]);
        }
    MapWriter w;
    const std::vector<ParsedBrush> brushes = BrushesOfAlone(box, w);
    ASSERT_EQ(brushes.size(), 1u);
    // Six planes mean that the damaged face was kept; leaving it out would give five and an open
    // brush, which the writer would drop.
    EXPECT_EQ(brushes[0].planes.size(), 6u);
    EXPECT_EQ(CheckClosedConvex(brushes[0], 1e-9), "");
    EXPECT_EQ(w.droppedBrushes, 0);
}
