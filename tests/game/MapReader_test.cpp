/*
 * Feeds short map texts to MapReader and checks what becomes of them, from single lines up to a
 * whole export, import and second export. The whole-text tests build a ReadRun, call Read, and
 * then look at the counts, the world's members and the records those members carry. The narrower
 * tests call MapReader's static parsers directly, on a record or face list of their own. Map units
 * become model units by a factor of 1.2, and the model holds coordinates in 16.16 fixed point, so
 * expected coordinates are map numbers times 1.2 times 65536. Input that cannot be used is
 * expected to be refused or counted, without ending the read.
 */
#include "game/MapReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "MapTestSupport.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"

namespace {

// One import into a world of its own, so no case inherits objects or counts from another. The
// world is declared before the reader because members are initialised in that order and the reader
// is built from the pointer. The world is attached on construction and released in the destructor,
// so pointers taken from Members must not outlive the run.
struct ReadRun {
    World* world = new World();
    MapReader reader{world};
    ReadRun() { world->Attach(nullptr); }
    ~ReadRun() { world->Release(); }
    const ImportCounts& Read(const std::string& text)
    {
        reader.ReadMapText(text.data(), text.size());
        return reader.Counts();
    }
    // Lists direct members only, the root's when no object is given; a group shows up as one
    // entry, and its brushes are reached by passing the group itself.
    std::vector<ModelObject*> Members(ModelObject* o = nullptr) const
    {
        if (!o)
            o = world->root;
        std::vector<ModelObject*> out;
        for (int32_t i = 0; i < o->CountMembers(); i++)
            out.push_back(o->GetMember(i));
        return out;
    }
};

EntityRecord RecordOf(ModelObject* o)
{
    EntityRecord r;
    // EXPECT rather than ASSERT: ASSERT returns without a value, which a function with a result
    // cannot do. A failed load is therefore reported, and the record is still returned.
    EXPECT_EQ(r.LoadFrom(o->GetAttributes()), 1);
    return r;
}

// A box of 100 map units, each face line clockwise seen from outside.
const char* kBoxFaces = "( 100 100 0 ) ( 0 100 0 ) ( 0 0 0 ) a 0 0 0 1 1\n"
                        "( 100 100 100 ) ( 100 0 100 ) ( 0 0 100 ) a 0 0 0 1 1\n"
                        "( 100 0 100 ) ( 100 0 0 ) ( 0 0 0 ) a 0 0 0 1 1\n"
                        "( 100 100 100 ) ( 0 100 100 ) ( 0 100 0 ) a 0 0 0 1 1\n"
                        "( 0 100 100 ) ( 0 0 100 ) ( 0 0 0 ) a 0 0 0 1 1\n"
                        "( 100 100 100 ) ( 100 100 0 ) ( 100 0 0 ) a 0 0 0 1 1\n";

// Reads a solid of the imported model back as a walkable solid.
TestSolid SolidOf(ModelObject* o)
{
    // The result must suit AddFace, which takes points with an outward normal and merges corners
    // only when their coordinates are exactly equal.
    TestSolid s;
    std::vector<Point3d> v;
    for (int32_t i = 0; i < o->meshVertices->GetCount(); i++) {
        FixedPoint3 f;
        o->meshVertices->GetItem(i, &f);
        // Dividing by a power of two is exact in a double, so a corner shared by several faces
        // keeps identical coordinates: 7864320 becomes 120 each time.
        v.push_back({f.x / 65536.0, f.y / 65536.0, f.z / 65536.0});
    }
    // The average of the corners lies inside a convex solid, which is what makes it usable below
    // for telling outwards from inwards.
    Point3d c = {0, 0, 0};
    for (const Point3d& p : v)
        c = {c.x + p.x / v.size(), c.y + p.y / v.size(), c.z + p.z / v.size()};
    for (int32_t i = 0; i < o->meshFaces->GetCount(); i++) {
        DynArray* l = nullptr;
        o->meshFaces->GetItem(i, &l);
        std::vector<Point3d> pts;
        for (int32_t k = 0; k < l->GetCount(); k++) {
            int16_t idx;
            l->GetItem(k, &idx);
            pts.push_back(v[idx]);
        }
        // Newell normal, turned to point away from the solid's centre.
        double n[3] = {0, 0, 0};
        // Summing over all edges works for any number of corners, even if the first three lie on
        // one line. For the unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) only the third edge
        // adds to n[2], giving (1 - 0) * (1 + 1) = 2, a normal along +z with twice the square's
        // area as its length.
        for (size_t k = 0; k < pts.size(); k++) {
            const Point3d& a = pts[k];
            const Point3d& b = pts[(k + 1) % pts.size()];
            n[0] += (a.y - b.y) * (a.z + b.z);
            n[1] += (a.z - b.z) * (a.x + b.x);
            n[2] += (a.x - b.x) * (a.y + b.y);
        }
        // The stored winding decides only the sign of the normal, and this test settles it. If
        // that unit square is the bottom of a unit cube, the centre is at z = 0.5, so the product
        // is 2 * (0 - 0.5) = -1 and the normal is turned to point down.
        if (n[0] * (pts[0].x - c.x) + n[1] * (pts[0].y - c.y) + n[2] * (pts[0].z - c.z) < 0)
            n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
        // AddFace scales the normal and sorts the corners by angle, so neither the length of n nor
        // the corner the stored polygon starts with affects the result.
        AddFace(s, pts, n[0], n[1], n[2]);
    }
    return s;
}

} // namespace

TEST(MapReader, CountsOfCommentsBlanksAndStrayLines)
{
    struct Case {
        const char* text;
        // Expected number of lines the reader could not use. One stray line directly before an
        // opening brace is not counted, but of two such lines one is. In the last case four lines
        // count: an unknown key, a key without its closing quote, a face with two points, and a
        // face with one number too few after the texture.
        int16_t unknown;
    } cases[] = {
        {"// comment\n\\\\ other\n\n   \n", 0},
        {"junk\n{\n\"classname\" \"worldspawn\"\n}\n", 0},
        {"junk\nmore junk\n{\n\"classname\" \"worldspawn\"\n}\n", 1},
        {"{\n\"classname\" \"worldspawn\"\n\n}\n\n{\n}\n", 1},
        {"{\n\"nosuchkey\" \"1\"\n\"classname\n( 1 2 3 ) ( 4 5 6 ) a 0 0 0 1 1\n( 1 2 3 ) ( 4 5 6 "
         ") ( 7 8 9 ) a 0 0 0 1\n}\n",
            4},
    };
    for (const Case& c : cases) {
        ReadRun r;
        const ImportCounts& n = r.Read(c.text);
        EXPECT_EQ(n.unknown_lines, c.unknown) << c.text;
        EXPECT_EQ(n.geometric_objects, 0);
        // A worldspawn block sets up the world itself and is not counted as an entity.
        EXPECT_EQ(n.entities, 0);
        EXPECT_EQ(n.invalid_geometries, 0);
    }
}

TEST(MapReader, WorldspawnWithABrush)
{
    // Each world type sets a single bit, and the bits do not follow the order of the types (1
    // gives bit 17, 2 gives bit 16, 3 gives bit 18, 7 gives bit 15), so the flag cannot be had by
    // shifting the type.
    for (auto [type, flags] :
        {std::pair{1, 0x20000u}, {2, 0x10000u}, {3, 0x40000u}, {7, 0x8000u}}) {
        ReadRun r;
        std::string text = "{\n\"classname\" \"worldspawn\"\n\"worldtype\" \""
            + std::to_string(type) + "\"\n{\n" + kBoxFaces + "}\n}\n";
        const ImportCounts& n = r.Read(text);
        EXPECT_EQ(n.geometric_objects, 1);
        EXPECT_EQ(n.entities, 0);
        auto members = r.Members();
        // ASSERT, because the lines below index the first member and would read past an empty
        // vector.
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0]->kind, kKindPolyhedron);
        // Six faces of four corners name 24 corners; 8 vertices means that faces share them.
        EXPECT_EQ(members[0]->meshVertices->GetCount(), 8);
        ASSERT_EQ(members[0]->meshFaces->GetCount(), 6);
        for (int32_t i = 0; i < 6; i++) {
            DynArray* l = nullptr;
            members[0]->meshFaces->GetItem(i, &l);
            EXPECT_EQ(l->GetCount(), 4);
        }
        // The first face's polygon begins with its three named points, in file order.
        DynArray* first = nullptr;
        members[0]->meshFaces->GetItem(0, &first);
        int16_t idx[3];
        FixedPoint3 p[3];
        for (int k = 0; k < 3; k++) {
            first->GetItem(k, &idx[k]);
            members[0]->meshVertices->GetItem(idx[k], &p[k]);
        }
        // 100 map units * 1.2 = 120 model units, and 120 * 65536 = 7864320.
        EXPECT_EQ(p[0], (FixedPoint3{7864320, 7864320, 0}));
        EXPECT_EQ(p[1], (FixedPoint3{0, 7864320, 0}));
        EXPECT_EQ(p[2], (FixedPoint3{0, 0, 0}));
        EXPECT_EQ(RecordOf(r.world->root).object_flags, flags);
        // The worldspawn's record sits on the root object and carries no entity class.
        EXPECT_EQ(RecordOf(r.world->root).class_id, -1);
        EXPECT_EQ(r.reader.FaceTextures().size(), 6u);
    }
}

TEST(MapReader, KeyConversions)
{
    // Number values are cut, not rounded ("2.5" gives 2, "12.9" gives 12), text without a number
    // gives 0 and is still accepted, and a value too large stops at INT32_MAX. Key names are
    // case-sensitive, so "Speed" is refused, as is a value without its closing quote.
    struct Case {
        const char* line;
        int result;
        // Null for refused lines, where only the result of SetKey is compared. The lambdas capture
        // nothing, which lets them convert to a plain function pointer.
        void (*check)(const EntityRecord&, const int32_t*);
    } cases[] = {
        {"\"spawnflags\" \"769\"", 1,
            [](const EntityRecord& r, const int32_t*) {
                // 769 is 512 + 256 + 1. The 1 stays in object_flags, while the two high bits are
                // taken out of it and show up as beginner and intermediate being off.
                EXPECT_EQ(r.object_flags, 1u);
                EXPECT_EQ(r.beginner, 0);
                EXPECT_EQ(r.intermediate, 0);
                EXPECT_EQ(r.advanced, 1);
                EXPECT_EQ(r.expert, 1);
            }},
        {"\"angle\" \"-1\"", 1,
            [](const EntityRecord& r, const int32_t*) {
                // -1 is not kept as an angle: it selects another angle_form and leaves the angle
                // at 0, whereas 90 below is stored as it stands under form 0.
                EXPECT_EQ(r.angle_form, 2);
                EXPECT_EQ(r.angle, 0);
            }},
        {"\"angle\" \"90\"", 1,
            [](const EntityRecord& r, const int32_t*) {
                EXPECT_EQ(r.angle_form, 0);
                EXPECT_EQ(r.angle, 90);
            }},
        {"\"origin\" \"10,20,30\"", 1,
            [](const EntityRecord&, const int32_t* o) {
                // The commas end the scan after the first number, so y and z stay 0. Face lines
                // differ: there commas after the numbers are accepted, as the FaceLines test
                // shows.
                EXPECT_EQ(o[0], 10);
                EXPECT_EQ(o[1], 0);
                EXPECT_EQ(o[2], 0);
            }},
        {"\"abslight\" \"2.5\"", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_EQ(r.abslight, 2.0f); }},
        {"\"speed\" \"12.9\"", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_EQ(r.speed, 12); }},
        {"\"health\" \"abc\"", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_EQ(r.health, 0); }},
        {"\"light\" \"300\"", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_EQ(r.light, 300); }},
        {"\"mangle\" \"1 2\"", 1,
            [](const EntityRecord& r, const int32_t*) {
                // A component missing from the value comes out as 0.
                EXPECT_EQ(r.mangle_y, 2);
                EXPECT_EQ(r.mangle_z, 0);
                EXPECT_EQ(r.angle_form, 3);
            }},
        {"\"message\" \"4\" //Hello", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_STREQ(r.message, "4"); }},
        // Line 0 names no line of the strings file: the text in the comment, else none.
        {"\"message\" \"0\" //The Keep", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_STREQ(r.message, "The Keep"); }},
        {"\"message\" \"0\"", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_STREQ(r.message, ""); }},
        {"\"midi\" \"x\"", 0, nullptr},
        {"\"cd\" \"2\"", 0, nullptr},
        {"\"Speed\" \"2\"", 0, nullptr},
        {"\"speed\" \"2", 0, nullptr},
        {"\"health\" \"99999999999\"", 1,
            [](const EntityRecord& r, const int32_t*) { EXPECT_EQ(r.health, INT32_MAX); }},
    };
    for (const Case& c : cases) {
        EntityRecord r;
        // A fresh record and a zeroed origin for each line, so that a field the key leaves alone
        // cannot hold a value from the case before.
        MapReader::SetReaderDefaults(&r);
        int32_t origin[3] = {0, 0, 0};
        EXPECT_EQ(MapReader::SetKey(c.line, &r, origin), c.result) << c.line;
        if (c.check)
            c.check(r, origin);
    }
}

TEST(MapReader, ClassNames)
{
    // One record goes through all the lookups on purpose: it shows which fields a later classname
    // overwrites and which it leaves as they were.
    EntityRecord r;
    MapReader::SetReaderDefaults(&r);
    MapReader::ClassIdFromName("light_torch_eqypt", &r);
    EXPECT_EQ(r.class_id, 160);
    MapReader::ClassIdFromName("light_torch_egypt", &r);
    // Both spellings of the torch lead to the same class.
    EXPECT_EQ(r.class_id, 160);
    EXPECT_EQ(r.box_mode, 1);
    EXPECT_EQ(r.box_size_z, 10);
    MapReader::ClassIdFromName("Monster_Archer", &r);
    // Capitals in the name do not prevent the match, yet the name is stored below exactly as it
    // was written.
    EXPECT_EQ(r.class_id, 2);
    EXPECT_STREQ(r.imported_classname, "Monster_Archer");
    EXPECT_EQ(r.box_mode, 8);
    EXPECT_EQ(r.box_size_z, 10); // kept from the earlier classname
    // Mended: every class of the catalogue is known.
    MapReader::ClassIdFromName("fx_particle_explosion", &r);
    EXPECT_EQ(r.class_id, 205);
    MapReader::ClassIdFromName("light_torch_small_walltorch", &r);
    EXPECT_EQ(r.class_id, 216);
}

TEST(MapReader, FaceLines)
{
    MapFace f;
    EXPECT_EQ(MapReader::ParseFaceLine(
                  "( 1 -2 3 ) ( 4 5 6 ) ( 7 8 9 ) SKY_Tex1234567890123456 5 -6 45.5 0.5 2 -1", &f),
        1);
    EXPECT_EQ(f.point1[1], -2);
    EXPECT_EQ(f.point3[2], 9);
    // Mended: the name keeps its case, as the compilers read it.
    EXPECT_STREQ(f.texture, "SKY_Tex12345678901");
    EXPECT_EQ(f.y_offset, -6);
    EXPECT_FLOAT_EQ(f.rotation, 45.5f);
    EXPECT_FLOAT_EQ(f.x_scale, 0.5f);
    // Refused for having two points instead of three; the next line is refused because only four
    // of the five numbers follow the texture.
    EXPECT_EQ(MapReader::ParseFaceLine("( 1 2 3 ) ( 4 5 6 ) tex 0 0 0 1 1", &f), 0);
    EXPECT_EQ(MapReader::ParseFaceLine("( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) tex 0 0 0 1", &f), 0);
    EXPECT_EQ(MapReader::ParseFaceLine("(1.5, 2, 3) (4, 5, 6) (7, 8, 9) t 0 0 0 1 1", &f), 1);
    // Mended: a point off the grid keeps its fraction.
    EXPECT_EQ(f.point1[0], 1.5);
}

TEST(MapReader, BrushValidity)
{
    // A block that holds only face lines is itself a brush, so the cases need no entity round
    // them.
    struct Case {
        std::string faces;
        bool valid;
    } cases[] = {
        {kBoxFaces, true},
        // A collinear face has no plane: the face is dropped and the box kept.
        {std::string(kBoxFaces) + "( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) a 0 0 0 1 1\n", true},
        // Without the box's top (its second line) there is no closed solid.
        {[] {
             // Cuts out the second line together with its newline: top is the index just after the
             // first newline, and the length runs up to and including the next one.
             std::string faces = kBoxFaces;
             const size_t top = faces.find('\n') + 1;
             return faces.erase(top, faces.find('\n', top) + 1 - top);
         }(),
            false},
        // Four faces with area whose planes leave the solid open towards +x +y (mended: counted
        // as invalid, not made into an open shell).
        {"( 0 1 0 ) ( 0 0 0 ) ( 1 0 0 ) a 0 0 0 1 1\n"
         "( 1 0 30 ) ( 0 0 30 ) ( 0 1 30 ) a 0 0 0 1 1\n"
         "( 0 0 1 ) ( 0 0 0 ) ( 0 1 0 ) a 0 0 0 1 1\n"
         "( 1 0 0 ) ( 0 0 0 ) ( 0 0 1 ) a 0 0 0 1 1\n"
         "( 12 0 1 ) ( 12 0 0 ) ( 0 6 0 ) a 0 0 0 1 1\n"
         "( 6 0 1 ) ( 6 0 0 ) ( 0 12 0 ) a 0 0 0 1 1\n",
            false},
        // Beyond the model's coordinate range (mended: the brush is refused).
        {"( 0 0 0 ) ( 0 30000 0 ) ( 30000 30000 0 ) a 0 0 0 1 1\n"
         "( 0 0 30000 ) ( 30000 0 30000 ) ( 30000 30000 30000 ) a 0 0 0 1 1\n"
         "( 0 0 0 ) ( 30000 0 0 ) ( 30000 0 30000 ) a 0 0 0 1 1\n"
         "( 0 30000 0 ) ( 0 30000 30000 ) ( 30000 30000 30000 ) a 0 0 0 1 1\n"
         "( 0 0 0 ) ( 0 0 30000 ) ( 0 30000 30000 ) a 0 0 0 1 1\n"
         "( 30000 0 0 ) ( 30000 30000 0 ) ( 30000 30000 30000 ) a 0 0 0 1 1\n",
            false},
    };
    // Corners near the ends of the integer range: refused, with no arithmetic overflow.
    {
        ReadRun r;
        const ImportCounts& n = r.Read(
            "{\n( 2000000000 -2000000000 0 ) ( -2000000000 2000000000 0 ) "
            "( 0 0 2000000000 ) a 0 0 0 1 1\n( -2000000000 -2000000000 5 ) "
            "( 2000000000 -2000000000 -7 ) ( 3 2000000000 -2000000000 ) a 0 0 0 1 1\n"
            "( 1 2 3 ) ( -2000000000 9 2000000000 ) ( 2000000000 2000000000 1 ) a 0 0 0 1 1\n"
            "( 7 -2000000000 1 ) ( 1 1 1 ) ( 2000000000 5 -2000000000 ) a 0 0 0 1 1\n}\n");
        EXPECT_EQ(n.geometric_objects, 0);
        EXPECT_EQ(n.invalid_geometries, 1);
    }
    std::string many;
    // 11 boxes of 6 lines give 66 faces, two more than the 64 used in the last case below.
    for (int i = 0; i < 11; i++)
        many += kBoxFaces;
    for (const Case& c : cases) {
        ReadRun r;
        const ImportCounts& n = r.Read("{\n" + c.faces + "}\n");
        // A brush ends up in exactly one of the two counts: made into a solid, or counted once as
        // invalid however many of its faces are at fault.
        EXPECT_EQ(n.geometric_objects, c.valid ? 1 : 0);
        EXPECT_EQ(n.invalid_geometries, c.valid ? 0 : 1);
    }
    ReadRun r64;
    EXPECT_EQ(
        r64.Read("{\n" + many.substr(0, many.size()) + "}\n").invalid_geometries, 1); // 66 faces
    std::string sixtyFour;
    // Repeats the box's first line, newline included, so all 64 planes are the same one.
    for (int i = 0; i < 64; i++)
        sixtyFour += std::string(kBoxFaces).substr(0, std::string(kBoxFaces).find('\n') + 1);
    ReadRun r64b;
    // 64 faces are accepted for building (these planes coincide, so no solid comes of them).
    EXPECT_EQ(r64b.Read("{\n" + sixtyFour + "}\n").invalid_geometries, 1);
}

// The faces a brush keeps may leave out only faces that add nothing to its solid.
TEST(MapReader, KeptFacesMustHoldTheSolid)
{
    // The plane x + y + z = 290. The box's corner (100, 100, 100) has the sum 300 and is cut off;
    // the three neighbouring corners have the sum 200 and stay.
    const std::string cut = "( 100 100 90 ) ( 100 90 100 ) ( 90 100 100 ) a 0 0 0 1 1\n";
    // Touches the box along its edge x = y = 100 only.
    const std::string edge = "( 100 100 0 ) ( 200 0 0 ) ( 100 100 100 ) a 0 0 0 1 1\n";
    // Parses the lines into a face list that the caller must destroy. Every line has to end in a
    // newline: without one, find returns npos, end + 1 wraps round to 0 and the loop would start
    // over for ever.
    auto faces = [](const std::string& lines) {
        DynArray* list = DynArray::Create(0, int32_t(sizeof(MapFace)), 4);
        size_t at = 0;
        while (at < lines.size()) {
            const size_t end = lines.find('\n', at);
            MapFace f;
            EXPECT_EQ(MapReader::ParseFaceLine(lines.substr(at, end - at).c_str(), &f), 1);
            list->Append(&f);
            at = end + 1;
        }
        // Runs once the list is complete, since it works out the planes from the three points of
        // the faces already in it, and the comparison of kept and full faces is about planes.
        MapReader::PlaneFromPoints(list);
        return list;
    };
    const std::string box = kBoxFaces;
    const std::string noTop = [&box] {
        std::string b = box;
        const size_t top = b.find('\n') + 1;
        return b.erase(top, b.find('\n', top) + 1 - top);
    }();
    // kept is the face list under test and all is the brush's full list; holds tells whether kept
    // alone still encloses the same solid.
    const struct {
        std::string kept, all;
        bool holds;
    } cases[] = {
        {box, box, true},
        {box + cut, box + cut, true},
        // Without the cut the box's corner (100, 100, 100) stands outside the brush.
        {box, box + cut, false},
        {box, box + edge, true},
        // Open upwards: no solid at all.
        {noTop, box, false},
    };
    for (const auto& c : cases) {
        DynArray* kept = faces(c.kept);
        DynArray* all = faces(c.all);
        EXPECT_EQ(MapReader::KeptFacesHoldSolid(kept, all), c.holds) << c.kept << "of\n" << c.all;
        kept->Destroy();
        all->Destroy();
    }
}

TEST(MapReader, Vertices)
{
    int32_t v[3];
    // ASSERT, since v is not initialised and is only worth reading after a success. -1 * 1.2 *
    // 65536 is -78643.2, which is stored as -78643.
    ASSERT_TRUE(MapReader::MakeVertex(-1, 1, 12, v));
    EXPECT_EQ(v[0], -78643);
    EXPECT_EQ(v[1], 78643);
    EXPECT_EQ(v[2], int32_t(std::lround(14.4 * 65536.0)));
    // The limit is that of 16.16 fixed point, just under 32768: 27307 * 1.2 = 32768.4 does not
    // fit, while 27306 * 1.2 = 32767.2 does.
    EXPECT_FALSE(MapReader::MakeVertex(27307, 0, 0, v));
    EXPECT_TRUE(MapReader::MakeVertex(27306, 0, 0, v));
}

TEST(MapReader, PointEntitiesAndGroups)
{
    // Three kinds of entity in one text: a point entity with an origin, a brush entity with two
    // boxes, and a class the reader does not know, with no origin.
    ReadRun r;
    const ImportCounts& n
        = r.Read("{\n\"classname\" \"monster_archer\"\n\"origin\" \"100 200 50\"\n}\n"
                 "{\n\"classname\" \"func_door\"\n{\n"
            + std::string(kBoxFaces) + "}\n{\n" + kBoxFaces
            + "}\n\"speed\" \"77\"\n}\n{\n\"classname\" \"unheard_of\"\n}\n");
    // The door counts once as an entity, and its two brushes count separately as geometric
    // objects.
    EXPECT_EQ(n.entities, 3);
    EXPECT_EQ(n.geometric_objects, 2);
    auto members = r.Members();
    ASSERT_EQ(members.size(), 3u);
    ModelObject* box = members[0];
    FixedPoint3 lo, hi;
    // Vertices 0 and 6 of an entity box are its opposite corners, lowest and highest, so these two
    // are enough to check both size and place.
    box->meshVertices->GetItem(0, &lo);
    box->meshVertices->GetItem(6, &hi);
    // (95, 195, 45) to (105, 205, 55) map units, within the single-precision product's error.
    const double expectLo[3] = {114, 234, 54}, expectHi[3] = {126, 246, 66};
    Fixed gotLo[3] = {lo.x, lo.y, lo.z}, gotHi[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; k++) {
        // The tolerance is 2 steps of 1/65536 of a model unit.
        EXPECT_NEAR(gotLo[k], expectLo[k] * 65536, 2) << k;
        EXPECT_NEAR(gotHi[k], expectHi[k] * 65536, 2) << k;
    }
    // ClassNames gets 2 for the archer straight from ClassIdFromName, but the record on the
    // imported object holds 3. Compare class ids only when they come from the same stage.
    EXPECT_EQ(RecordOf(box).class_id, 3);
    ModelObject* group = members[1];
    EXPECT_EQ(group->kind, kKindGroup);
    EXPECT_EQ(group->CountMembers(), 2);
    // The speed key stands after the brushes in the text and must still reach the group's record.
    EXPECT_EQ(RecordOf(group).speed, 77);
    Attribute* a = nullptr;
    group->GetAttributes()->FindByType(kAttributeHexen, &a);
    const uint8_t* name;
    uint32_t length;
    a->GetName(&name, &length);
    // The name is built from pointer and length, so the check does not depend on a terminating
    // zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), length), "HEXEN 2");
    // An unknown class gets a centred 8-unit box (mended: the anchor it carries is none).
    ModelObject* custom = members[2];
    EXPECT_EQ(RecordOf(custom).class_id, 2);
    custom->meshVertices->GetItem(0, &lo);
    custom->meshVertices->GetItem(6, &hi);
    // Without an origin the box is centred on 0: half of 8 map units is 4, and 4 * 1.2 = 4.8 model
    // units.
    EXPECT_EQ(lo.x, int32_t(std::lround(-4.8 * 65536.0)));
    EXPECT_EQ(hi.x, int32_t(std::lround(4.8 * 65536.0)));
}

TEST(MapReader, UnclosedAndDeepBlocksMakeNothingAndEnd)
{
    ReadRun r;
    // The closing brace is missing, so the text ends inside the brush and no solid may be made of
    // it.
    EXPECT_EQ(r.Read(std::string("{\n") + kBoxFaces).geometric_objects, 0);
    std::string deep;
    // 5000 nested blocks must neither exhaust the stack nor keep the reader from finishing.
    for (int i = 0; i < 5000; i++)
        deep += "{\n";
    deep += kBoxFaces;
    for (int i = 0; i < 5000; i++)
        deep += "}\n";
    ReadRun r2;
    const ImportCounts& n = r2.Read(deep);
    EXPECT_EQ(n.geometric_objects, 0); // the brush sits below the nesting cap
    // Only a lower bound: the skipped part has to leave a trace in the count, but the exact number
    // is left open.
    EXPECT_GE(n.unknown_lines, 1);
}

TEST(MapReader, LongLinesAreReadWhole)
{
    ReadRun r;
    // Quotes, key and space bring the line to 262 characters, more than a 256-byte line buffer
    // would hold.
    std::string key = "\"message\" \"" + std::string(250, 'x') + "\"";
    const ImportCounts& n = r.Read("{\n\"classname\" \"worldspawn\"\n" + key + "\n}\n");
    EXPECT_EQ(n.unknown_lines, 0);
    EXPECT_EQ(std::string(RecordOf(r.world->root).message), std::string(250, 'x'));
}

TEST(ImportReport, LinesAndWidth)
{
    ImportCounts c;
    c.geometric_objects = 1;
    c.entities = 1;
    c.invalid_geometries = 1;
    c.unknown_lines = 1;
    // Only a count of exactly 1 takes the singular; 0 and the negative count below take the
    // plural.
    EXPECT_EQ(ImportReportLines(c),
        (std::vector<std::string>{
            "1 Geometric Object", "1 Hexen 2 Entitiy", "1 Invalid Geometry", "1 Unknown Line"}));
    ImportCounts z;
    z.unknown_lines = -2;
    EXPECT_EQ(ImportReportLines(z),
        (std::vector<std::string>{"0 Geometric Objects", "0 Hexen 2 Entities",
            "0 Invalid Geometries", "-2 Unknown Lines"}));
    // The widest of the five lines decides, wherever it stands. From 144 the report is that width
    // plus 36 (144 gives 180, 300 gives 336), whereas 143 gives 216, so the result is not
    // monotonic around 144.
    int32_t w1[5] = {143, 10, 10, 10, 10}, w2[5] = {10, 144, 10, 10, 10}, w3[5] = {300, 0, 0, 0, 0};
    EXPECT_EQ(ImportReportWidth(w1), 216);
    EXPECT_EQ(ImportReportWidth(w2), 180);
    EXPECT_EQ(ImportReportWidth(w3), 336);
}

TEST(MapRoundTrip, ExportImportExportGivesTheSameText)
{
    // Corners on multiples of 6 model units are whole map units, which the reader rebuilds
    // exactly.
    ExportRun first;
    first.Add(Box(0, 0, 0, 120, 120, 120));
    first.Add(Box(-240, 60, -36, -120, 300, 12));
    first.Add(Prism({{0, 0}, {120, 0}, {60, 96}}, 240, 300));
    first.Add(Prism({{-60, -60}, {60, -60}, {120, 0}, {60, 60}, {-60, 60}, {-120, 0}}, -120, -60));
    MapWriter w1;
    // Lives to the end of the test, so alerts from both exports are collected instead of going to
    // an alert box, and the hook is cleared afterwards.
    AlertCatcher alerts;
    std::string text1 = first.Run(w1);

    ReadRun read;
    const ImportCounts& n = read.Read(text1);
    EXPECT_EQ(n.geometric_objects, 4);
    EXPECT_EQ(n.entities, 1); // the player start
    EXPECT_EQ(n.invalid_geometries, 0);
    EXPECT_EQ(n.unknown_lines, 0);

    ExportRun second;
    // Only plain solids are carried over. The player start is imported as an object too, but the
    // second export writes its own, so objects with text data or a Hexen attribute are passed
    // over. The order of the members is kept, because the texts are compared whole.
    for (ModelObject* o : read.Members())
        if (o->kind == kKindPolyhedron && !o->GetAttributes()->HasTextData()) {
            Attribute* a = nullptr;
            if (!o->GetAttributes()->FindByType(kAttributeHexen, &a))
                second.Add(SolidOf(o));
        }
    // Stops here if a solid was lost or an entity slipped through, which says more than two long
    // texts that differ.
    ASSERT_EQ(second.solids.size(), 4u);
    MapWriter w2;
    std::string text2 = second.Run(w2);
    EXPECT_EQ(text2, text1);
}
