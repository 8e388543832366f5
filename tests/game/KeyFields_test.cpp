// The key field catalogue: every class's fields (order, labels, kinds, ranges, choices) worked
// out here from the class catalogue's masks, each field's value landing in the record's stored
// bytes where the record layout puts that key, and the spawn flag names.
#include "game/KeyFields.h"

#include "game/EntityClasses.h"
#include "model/EntityRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Where each key lives in the 3386 stored bytes, and its type: 'i' int32, 'f' float32, 't' text
// of 256 bytes.
struct KeyFieldOffset {
    // bit is the position inside the mask, 0 to 63, not the shifted value; offset counts from the
    // first stored byte of the record.
    int mask, bit, offset;
    char type;
};
// Rows stand in order of offset, so each text's 256 bytes can be checked against the row after it:
// the text at 400 ends where 656 begins. Bit order and record order differ in places, as with 54
// at 1256 ahead of 53 at 1512, and keys of the second mask stand between those of the first. An
// offset can therefore not be worked out from the bit and has to be looked up.
const KeyFieldOffset kKeyFieldOffsets[] = {{1, 2, 284, 'f'}, {1, 3, 288, 'i'}, {1, 4, 296, 'i'},
    {1, 5, 300, 'i'}, {2, 22, 304, 'i'}, {2, 23, 308, 'i'}, {1, 8, 312, 'i'}, {1, 9, 316, 'i'},
    {1, 10, 320, 'i'}, {1, 11, 324, 'i'}, {1, 12, 328, 'i'}, {1, 13, 332, 'i'}, {1, 14, 336, 'i'},
    {1, 15, 340, 'i'}, {1, 16, 344, 'i'}, {1, 17, 348, 'i'}, {1, 18, 352, 'i'}, {1, 19, 356, 'i'},
    {1, 20, 360, 'i'}, {1, 21, 364, 'i'}, {1, 22, 368, 'i'}, {1, 23, 372, 'i'}, {1, 24, 376, 'i'},
    {1, 25, 380, 'i'}, {1, 26, 384, 'i'}, {2, 18, 388, 'i'}, {2, 19, 392, 'i'}, {2, 20, 396, 'i'},
    {1, 28, 400, 't'}, {1, 29, 656, 'i'}, {1, 30, 660, 't'}, {1, 31, 916, 'i'}, {2, 21, 920, 't'},
    {1, 33, 1176, 'i'}, {1, 34, 1180, 'i'}, {1, 35, 1184, 'i'}, {1, 36, 1188, 'i'},
    {1, 37, 1192, 'i'}, {1, 38, 1196, 'i'}, {1, 39, 1200, 'i'}, {1, 40, 1204, 'i'},
    {1, 41, 1208, 'i'}, {1, 42, 1212, 'i'}, {1, 43, 1216, 'i'}, {1, 44, 1220, 'i'},
    {1, 45, 1224, 'i'}, {1, 46, 1228, 'i'}, {1, 47, 1232, 'i'}, {1, 48, 1236, 'i'},
    {1, 49, 1240, 'i'}, {1, 50, 1244, 'i'}, {1, 51, 1248, 'i'}, {1, 52, 1252, 'i'},
    {1, 54, 1256, 't'}, {1, 53, 1512, 't'}, {1, 55, 1768, 'i'}, {1, 56, 1772, 'i'},
    {1, 57, 1776, 'i'}, {1, 58, 1780, 'i'}, {1, 60, 1784, 'i'}, {2, 24, 1788, 'i'},
    {2, 1, 1792, 'i'}, {2, 2, 1796, 'i'}, {2, 3, 1800, 'i'}, {2, 4, 1804, 'i'}, {2, 5, 1808, 'i'},
    {2, 6, 1812, 'i'}, {2, 7, 1816, 't'}, {2, 8, 2072, 'i'}, {2, 9, 2076, 'i'}, {2, 10, 2080, 'i'},
    {2, 11, 2084, 'i'}, {2, 12, 2088, 'i'}, {2, 13, 2092, 'i'}, {2, 14, 2096, 'i'},
    {2, 15, 2100, 'i'}, {2, 42, 2896, 'i'}};

// Plain search by mask and bit together, since the same bit number means different keys in the two
// masks. Returns null for a key without a row, which the caller has to check before using the
// result.
const KeyFieldOffset* KeyFieldOffsetOf(int mask, int bit)
{
    for (const KeyFieldOffset& o : kKeyFieldOffsets)
        if (o.mask == mask && o.bit == bit)
            return &o;
    return nullptr;
}

// The labels the dialog shows, by "mask:bit".
const std::map<std::string, std::string> kKeyFieldLabels = {{"1:2", "Abslight"},
    {"1:3", "AFlag"}, {"1:4", "Angle"}, {"1:5", "AngleSpeed"}, {"1:8", "Color"},
    {"1:9", "Counter"}, {"1:10", "CNT"}, {"1:11", "Deactiveted"}, {"1:12", "Damage"},
    {"1:13", "Experience Value"}, {"1:14", "FadeSpeed"}, {"1:15", "Flag"}, {"1:16", "Flags 2"},
    {"1:17", "Frags"}, {"1:18", "Friction"}, {"1:19", "Health"}, {"1:20", "Height"},
    {"1:21", "Items"}, {"1:22", "Level"}, {"1:23", "Lifespan"}, {"1:24", "Light Value 1"},
    {"1:25", "Light Value 2"}, {"1:26", "Lip"}, {"1:28", "Map"}, {"1:29", "Mass"},
    {"1:30", "Message"}, {"1:31", "Move Dir"}, {"1:33", "Next Think"}, {"1:34", "Next Path 1"},
    {"1:35", "Next Path 2"}, {"1:36", "Next Path 3"}, {"1:37", "Next Path 4"}, {"1:38", "Noise"},
    {"1:39", "No Drop"}, {"1:40", "No Puzzle Msg"}, {"1:41", "Path Id"}, {"1:42", "Pause Time"},
    {"1:43", "Puzzle Piece 1"}, {"1:44", "Puzzle Piece 2"}, {"1:45", "Puzzle Piece 3"},
    {"1:46", "Puzzle Piece 4"}, {"1:47", "Rt Chance"}, {"1:48", "Skin"}, {"1:49", "Sound Type"},
    {"1:50", "Speed"}, {"1:51", "Stationary"}, {"1:52", "Strength"}, {"1:53", "Name"},
    {"1:54", "Target"}, {"1:55", "Specific Death"}, {"1:56", "Thing Type"}, {"1:57", "T Length"},
    {"1:58", "T Width"}, {"1:60", "Wait"}, {"1:61", "World Type"}, {"2:1", "Flags"},
    {"2:2", "Noise 1"}, {"2:3", "V Angle X"}, {"2:4", "V Angle Y"}, {"2:5", "V Angle Z"},
    {"2:6", "A Velocity"}, {"2:7", "Kill Target"}, {"2:8", "Count"}, {"2:9", "Scale"},
    {"2:10", "Lifetime"}, {"2:11", "Distance"}, {"2:12", "Delay"}, {"2:13", "Style"},
    {"2:14", "Puzzle Id"}, {"2:15", "Light"}, {"2:18", "M Angle X"}, {"2:19", "M Angle Y"},
    {"2:20", "M Angle Z"}, {"2:21", "Net Name"}, {"2:22", "Angle X"}, {"2:23", "Angle Y"},
    {"2:24", "Angle Z"}, {"2:42", "Explode Radius"}};

// Entries of the "Sound Type" list by class; a class not here has an integer field.
size_t KeyFieldSoundTypeCount(int32_t classId)
{
    // A count of 1, as for class 152, is still a list: only a count of 0 leaves the field an
    // integer.
    static const std::map<int32_t, size_t> counts = {{141, 4}, {149, 4}, {142, 3}, {143, 10},
        {145, 10}, {148, 2}, {152, 1}, {205, 3}, {212, 8}, {213, 3}, {215, 5}};
    // Both ends belong to the range. No class of the map above lies inside it, so the order of the
    // two lookups does not change a result.
    if (classId >= 168 && classId <= 196)
        return 3;
    const auto it = counts.find(classId);
    return it == counts.end() ? 0 : it->second;
}

// True for the classes whose "Angle" is a choice rather than a typed integer. Classes 154 to 162
// lie between the two ranges and keep the integer.
bool KeyFieldAngleRow(int32_t c) { return c == 2 || (c >= 140 && c <= 153) || (c >= 163 && c <= 167); }

// What one built field must look like. bit is a position here, while KeyField::keyBit holds the
// shifted value; choices is the length of the list, 0 when no entries are expected.
struct KeyFieldExpected {
    std::string label;
    int32_t kind;
    float minimum, maximum;
    int mask, bit;
    size_t choices;
};

// The fields of a class, worked out from its two masks alone.
std::vector<KeyFieldExpected> KeyFieldExpect(int32_t classId)
{
    // The result is used without a check, so classId must be in the class catalogue; the test
    // parameters run from 1 to kEntityClassCount for this reason.
    const EntityClassInfo* info = EntityClassFind(classId);
    const uint64_t masks[2] = {info->mask1, info->mask2};
    // Bits of the first mask that give no field even when a class has them set.
    const std::set<int> notFields1 = {0, 1, 27, 59, 62, 63};
    std::vector<KeyFieldExpected> out;
    // The order of these loops is part of the expectation: the first mask from its lowest bit up,
    // then the second. The test compares by index, so a field built in another place fails even if
    // its content is right.
    for (int mask = 1; mask <= 2; mask++) {
        for (int bit = 0; bit < 64; bit++) {
            // The shift binds tighter than the &, so this tests one bit: with a mask of binary
            // 10100 and bit 2, the shift leaves 101 and the & gives 1.
            if (!(masks[mask - 1] >> bit & 1))
                continue;
            // In the second mask bits 25 to 41 give no field, but 42 does again ("Explode
            // Radius"), so this is a gap and not an upper limit.
            if ((mask == 1 && notFields1.count(bit)) || (mask == 2 && bit >= 25 && bit <= 41))
                continue;
            const std::string key = std::to_string(mask) + ":" + std::to_string(bit);
            // Each field starts as an integer from 0 to 999 without a list, and the cases below
            // change only what differs. at() throws for a key without a label, so a newly used
            // mask bit fails here until it gets an entry in kKeyFieldLabels.
            KeyFieldExpected e{kKeyFieldLabels.at(key), kKeyFieldInteger, 0.0f, 999.0f, mask, bit, 0};
            if (key == "1:28" || key == "1:30" || key == "1:53" || key == "1:54" || key == "2:7"
                || key == "2:21")
                e.kind = kKeyFieldText;
            if (key == "1:2")
                e.kind = kKeyFieldReal;
            // The upper limit of 360 holds for all classes with an angle; the choice kind and the
            // minimum of -2 only for the angle row classes. Such a field is a choice with an
            // expected list length of 0, so its kind has to be set here and not by the rule on
            // e.choices below.
            if (key == "1:4") {
                e.maximum = 360.0f;
                if (KeyFieldAngleRow(classId)) {
                    e.kind = kKeyFieldChoice;
                    e.minimum = -2.0f;
                }
            }
            if (key == "1:8" && classId == 205)
                e.choices = 14;
            if (key == "1:49")
                e.choices = KeyFieldSoundTypeCount(classId);
            if (key == "1:56")
                e.choices = 19;
            // Has to follow the three cases that set a count, since the count decides the kind.
            // For example, "Sound Type" becomes a choice with 3 entries for class 142 and stays an
            // integer for class 144.
            if (e.choices)
                e.kind = kKeyFieldChoice;
            out.push_back(e);
        }
    }
    return out;
}

// The parameter is the class id, so each TEST_P below runs once per class.
class KeyFieldLayout : public ::testing::TestWithParam<int32_t> {};

} // namespace

// Builds the fields of one class and compares them one by one with the list KeyFieldExpect derives
// from the masks.
TEST_P(KeyFieldLayout, FieldsFollowTheClassMasks)
{
    const int32_t classId = GetParam();
    KeyFieldTable table;
    std::vector<KeyField> fields;
    table.BuildFields(classId, &fields);
    const std::vector<KeyFieldExpected> expected = KeyFieldExpect(classId);
    // Must stop the test on a mismatch: the loop below indexes both lists with the same i.
    ASSERT_EQ(fields.size(), expected.size());
    int texts = 0, angleRow = 0;
    for (size_t i = 0; i < fields.size(); i++) {
        const KeyField& f = fields[i];
        const KeyFieldExpected& e = expected[i];
        SCOPED_TRACE(e.label);
        EXPECT_STREQ(f.label, e.label.c_str());
        EXPECT_EQ(f.kind, e.kind);
        EXPECT_EQ(f.minimum, e.minimum);
        EXPECT_EQ(f.maximum, e.maximum);
        EXPECT_EQ(f.maskNumber, e.mask);
        // The cast comes before the shift because positions go beyond 31, where shifting a plain
        // int would be undefined. Position 19 gives 524288.
        EXPECT_EQ(f.keyBit, uint64_t(1) << e.bit);
        // BuildFields leaves the values empty; they arrive later through TransferField.
        EXPECT_STREQ(f.valueText, "");
        EXPECT_EQ(f.choices.size(), e.choices);
        texts += f.kind == kKeyFieldText;
        // Only an "Angle" of the choice kind counts as the angle row. An integer "Angle" is left
        // among the value rows in the check below.
        angleRow += f.kind == kKeyFieldChoice && std::strcmp(f.label, "Angle") == 0;
    }
    // The Object page has four text rows, its angle row and sixteen value rows.
    EXPECT_LE(texts, 4);
    EXPECT_LE(int(fields.size()) - texts - angleRow, 14);
}

// Every field's value goes to the bytes its key has in the stored record, and nowhere else, and
// comes back as the same text.
TEST_P(KeyFieldLayout, EveryFieldMovesItsOwnRecordBytes)
{
    const int32_t classId = GetParam();
    KeyFieldTable table;
    std::vector<KeyField> fields;
    table.BuildFields(classId, &fields);
    for (KeyField& f : fields) {
        // Turns the shifted value back into a position for the offset table: 256 gives 8. The loop
        // relies on keyBit having exactly one bit set, which FieldsFollowTheClassMasks checks.
        int bit = 0;
        while ((uint64_t(1) << bit) != f.keyBit)
            bit++;
        SCOPED_TRACE(f.label);
        const KeyFieldOffset* where = KeyFieldOffsetOf(f.maskNumber, bit);
        ASSERT_NE(where, nullptr);
        // A fresh record for each field, so a byte changed by an earlier field cannot hide or
        // cause a difference here.
        EntityRecord record;
        record.SetDefaults();
        uint8_t before[EntityRecord::kSize];
        record.ToBytes(before);
        // -4711 lies below the minimum of the integer fields, so the test also requires that the
        // transfer stores a number without clamping it to the field's range. 12.75 is exact in a
        // float and in two decimals, which allows the exact comparisons below.
        const char* typed = where->type == 't' ? "lever_7" : where->type == 'f' ? "12.75" : "-4711";
        std::strcpy(f.valueText, typed);
        // A last argument of 1 moves the field's text into the record; 0, used further down, moves
        // the record's value into the text.
        table.TransferField(&record, &f, 1);
        uint8_t after[EntityRecord::kSize];
        record.ToBytes(after);
        const size_t width = where->type == 't' ? 256 : 4;
        // Compares the stored form rather than the members, so the conversion in ToBytes is
        // covered too. For a key at 356 with width 4, bytes 356 to 359 may change and any other
        // difference stops the test.
        for (size_t i = 0; i < EntityRecord::kSize; i++) {
            if (i < size_t(where->offset) || i >= where->offset + width) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
        if (where->type == 't') {
            // Eight bytes: the seven characters and the closing zero, so leftovers of an older
            // text cannot follow directly.
            EXPECT_EQ(std::memcmp(after + where->offset, "lever_7", 8), 0);
        } else if (where->type == 'i') {
            int32_t v;
            std::memcpy(&v, after + where->offset, 4);
            EXPECT_EQ(v, -4711);
        } else {
            float v;
            std::memcpy(&v, after + where->offset, 4);
            EXPECT_EQ(v, 12.75f);
        }
        // The copy keeps the key but loses its text, so the comparison can pass only if the
        // transfer really reads the value from the record.
        KeyField back = f;
        back.valueText[0] = 0;
        table.TransferField(&record, &back, 0);
        EXPECT_STREQ(back.valueText, where->type == 'f' ? "12.75" : typed);
    }
}

// Range leaves out its end, hence the + 1 to include the last class. The lambda puts the class id
// in the test name, such as Class205, instead of a running index.
INSTANTIATE_TEST_SUITE_P(EveryClass, KeyFieldLayout, ::testing::Range(1, kEntityClassCount + 1),
    [](const ::testing::TestParamInfo<int32_t>& test) {
        return "Class" + std::to_string(test.param);
    });

TEST(KeyFieldCatalogue, TheCasesTheDialogShowsApart)
{
    KeyFieldTable table;
    const auto build = [&table](int32_t classId) {
        std::vector<KeyField> fields;
        table.BuildFields(classId, &fields);
        return fields;
    };
    // Returns the first field with the label, or null. The pointer points into the vector passed
    // in, so the callers keep that vector in a named variable for as long as they use the result.
    const auto find = [](const std::vector<KeyField>& fields, const char* label) -> const KeyField* {
        for (const KeyField& f : fields)
            if (std::strcmp(f.label, label) == 0)
                return &f;
        return nullptr;
    };
    // Geometry has no keys to edit.
    EXPECT_TRUE(build(1).empty());
    // Custom: the angle row, and its classname as the "Net Name" text.
    const std::vector<KeyField> custom = build(2);
    ASSERT_NE(find(custom, "Angle"), nullptr);
    EXPECT_EQ(find(custom, "Angle")->kind, kKeyFieldChoice);
    ASSERT_NE(find(custom, "Net Name"), nullptr);
    EXPECT_EQ(find(custom, "Net Name")->kind, kKeyFieldText);
    // Sound types: an integer for 144, a list from 1 for 142.
    const std::vector<KeyField> door = build(144);
    ASSERT_NE(find(door, "Sound Type"), nullptr);
    EXPECT_EQ(find(door, "Sound Type")->kind, kKeyFieldInteger);
    const std::vector<KeyField> walls = build(142);
    const KeyField* sound = find(walls, "Sound Type");
    ASSERT_NE(sound, nullptr);
    // Stops before the entries are indexed. The values start at 1 while the indexes start at 0, so
    // the two must not be mixed up.
    ASSERT_EQ(sound->choices.size(), 3u);
    EXPECT_STREQ(sound->choices[0].name, "Base Fast");
    EXPECT_EQ(sound->choices[0].value, 1);
    EXPECT_STREQ(sound->choices[2].name, "Guillotine");
    EXPECT_EQ(sound->choices[2].value, 3);
    // Class 205's colours: "Light Blue" twice, the later one sharing 85 with "Light Brown".
    const std::vector<KeyField> weapon = build(205);
    const KeyField* colour = find(weapon, "Color");
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->choices.size(), 14u);
    EXPECT_STREQ(colour->choices[1].name, "Light Blue");
    EXPECT_EQ(colour->choices[1].value, 47);
    EXPECT_STREQ(colour->choices[4].name, "Light Brown");
    EXPECT_EQ(colour->choices[4].value, 85);
    EXPECT_STREQ(colour->choices[6].name, "Light Blue");
    // Since 85 belongs to entries 4 and 6, a stored 85 alone cannot tell which of the two was
    // picked.
    EXPECT_EQ(colour->choices[6].value, 85);
    EXPECT_STREQ(colour->choices[13].name, "Yellow to Blue");
    EXPECT_EQ(colour->choices[13].value, 254);
    // Materials: the last two skip 17 and 18.
    std::vector<KeyField> anyThing;
    // Takes the first class that has a "Thing Type", so the test does not depend on a particular
    // class id. If no class had one, anyThing would stay empty, find would return null and the
    // ASSERT below would stop the test.
    for (int32_t c = 1; c <= kEntityClassCount && anyThing.empty(); c++) {
        std::vector<KeyField> fields = build(c);
        if (find(fields, "Thing Type"))
            anyThing = fields;
    }
    const KeyField* thing = find(anyThing, "Thing Type");
    ASSERT_NE(thing, nullptr);
    EXPECT_STREQ(thing->choices[16].name, "Spider Web");
    // Here the value is two ahead of the index: entry 17 has 19 and entry 18 has 20.
    EXPECT_EQ(thing->choices[17].value, 19);
    EXPECT_STREQ(thing->choices[18].name, "Red Glass");
    EXPECT_EQ(thing->choices[18].value, 20);
}

TEST(KeyFieldCatalogue, SpawnFlagNamesByClass)
{
    // names[0] belongs to flag 1. An empty string means that the class has no name for that flag;
    // the row for class 0 checks an id below the catalogue's first.
    const struct {
        int32_t classId;
        const char* names[8];
    } cases[] = {
        {1, {"", "", "", "", "", "", "", ""}},
        {2, {"Flag 1", "Flag 2", "Flag 3", "Flag 4", "Flag 5", "Flag 6", "", ""}},
        {4, {"Ambush", "Stuck", "Jump", "", "Dormant", "", "", ""}},
        {5, {"", "", "", "", "", "", "", ""}},
        {60, {"Float Low", "Big", "", "", "", "", "", ""}},
        {145, {"Open Once", "1st Left", "1st Down", "No Shoot", "Always Shoot", "",
                  "Remove Puzzle Piece", "No Puzzle Piece"}},
        {170, {"", "End of Unit", "End of Episode", "No Intermission", "", "", "", ""}},
        {188, {"No Touch", "Monster Touch", "Pushtouch", "Deactivated", "Remove Puzzle Piece",
                  "No Puzzle Piece", "Light Toggle", "Light Start Low"}},
        {203, {"Kill All", "Heirarch", "No Link", "Check Name", "Ordered", "Translucent",
                  "Invincible", "Invisible"}},
        {216, {"Start Low", "", "", "", "", "", "", ""}},
        {217, {"Start Low", "", "", "", "", "", "", ""}},
        {0, {"", "", "", "", "", "", "", ""}},
    };
    // EXPECT_STREQ tells null from an empty string, so a flag without a name must give "" and not
    // null.
    for (const auto& c : cases)
        for (int n = 1; n <= 8; n++)
            EXPECT_STREQ(EntitySpawnFlagName(c.classId, n), c.names[n - 1]) << c.classId << " " << n;
    // The numbers just outside 1 to 8, asked of a class that does have names, so the empty result
    // comes from the number and not from the class.
    EXPECT_STREQ(EntitySpawnFlagName(2, 0), "");
    EXPECT_STREQ(EntitySpawnFlagName(2, 9), "");
}

// A value text holds a whole record text (255 characters); a longer one is cut there.
TEST(KeyFieldCatalogue, TextValuesHoldWholeRecordTexts)
{
    KeyFieldTable table;
    std::vector<KeyField> fields;
    table.BuildFields(2, &fields);
    // Points into fields, which must not grow or shrink while this is in use.
    KeyField* netname = nullptr;
    for (KeyField& f : fields)
        if (std::strcmp(f.label, "Net Name") == 0)
            netname = &f;
    ASSERT_NE(netname, nullptr);
    EntityRecord record;
    const std::string long255(255, 'n');
    // 255 characters and the closing zero fill the 256 bytes of the record text exactly, the
    // longest text that still ends inside it.
    std::memcpy(record.netname, long255.c_str(), 256);
    table.TransferField(&record, netname, 0);
    EXPECT_EQ(std::string(netname->valueText), long255);
    // A second record, so the text found in it can only have come through the field.
    EntityRecord copy;
    table.TransferField(&copy, netname, 1);
    EXPECT_EQ(std::string(copy.netname), long255);

    // Straight into the text: a 300-character value keeps its first 255.
    const std::string long300 = std::string(200, 'a') + std::string(100, 'b');
    // Room for the 300 characters and the closing zero. The expected result is the 200 a's
    // followed by 55 b's, which shows that the cut falls at the end and keeps the front.
    char text[301];
    std::memcpy(text, long300.c_str(), 301);
    table.TransferText(netname, text, sizeof text, 0);
    EXPECT_EQ(std::string(netname->valueText), long300.substr(0, 255));
}

TEST(KeyFieldCatalogue, NumbersReadFromTypedText)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that does
    // not fit: "  12abc" gives 12, and "3.75" gives 3 as an integer. Text without digits gives 0.
    // Integers beyond the range stop at its ends, so "99999999999" gives 2147483647. The lowest
    // one is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char* text;
        int32_t integer;
        float real;
    } cases[] = {{"42", 42, 42.0f}, {"-7", -7, -7.0f}, {"+5", 5, 5.0f}, {"  12abc", 12, 12.0f},
        {"3.75", 3, 3.75f}, {"-0.5", 0, -0.5f}, {"abc", 0, 0.0f}, {"", 0, 0.0f}, {"-", 0, 0.0f},
        {"99999999999", 2147483647, 99999999999.0f}, {"-2147483648", -2147483647 - 1, -2147483648.0f},
        {"-99999999999", -2147483647 - 1, -99999999999.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFieldReadInteger(c.text), c.integer) << c.text;
        EXPECT_FLOAT_EQ(KeyFieldReadReal(c.text), c.real) << c.text;
    }
    // A real too big for a float stops at the largest one.
    const std::string huge = "1" + std::string(60, '0');
    // The text is a 1 with 60 zeros, far above the float range. The exact comparison rules out
    // infinity as a result.
    EXPECT_EQ(KeyFieldReadReal(huge.c_str()), 3.4028235e38f);
    // Reals are shown with two decimals.
    KeyFieldTable table;
    // Direction 0 again writes towards the field: the number goes into its text.
    KeyField field;
    float value = 100.0f;
    table.TransferReal(&field, &value, 0);
    EXPECT_STREQ(field.valueText, "100.00");
}
