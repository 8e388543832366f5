/*
 * Turns the key bits of an entity class into labelled fields for editing, and moves values between
 * those fields and the entity record as text. BuildFields walks the class's two masks and gives
 * each bit that has a label a kind, limits and, where there is one, a list of choices. It stores
 * the bit and the mask number in the field, and TransferField needs only these to find the place
 * in the record again. The number readers take any text and fall back to 0. EntitySpawnFlagName
 * stands apart and names spawn flag positions from a table of class ranges.
 */
#include "game/KeyFields.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/EntityClasses.h"
#include "game/EntityKeys.h"
#include "model/EntityRecord.h"

namespace {

// The bit counts within one mask; which mask it belongs to follows from the table the entry stands
// in.
struct KeyLabel {
    uint8_t bit;
    const char* label;
};

// Labels of the keys that become fields; a bit not listed never becomes a field.
constexpr KeyLabel kMask1Labels[] = {{2, "Abslight"}, {3, "AFlag"}, {4, "Angle"},
    {5, "AngleSpeed"}, {8, "Color"}, {9, "Counter"}, {10, "CNT"}, {11, "Deactiveted"},
    {12, "Damage"}, {13, "Experience Value"}, {14, "FadeSpeed"}, {15, "Flag"}, {16, "Flags 2"},
    {17, "Frags"}, {18, "Friction"}, {19, "Health"}, {20, "Height"}, {21, "Items"},
    {22, "Level"}, {23, "Lifespan"}, {24, "Light Value 1"}, {25, "Light Value 2"}, {26, "Lip"},
    {28, "Map"}, {29, "Mass"}, {30, "Message"}, {31, "Move Dir"}, {33, "Next Think"},
    {34, "Next Path 1"}, {35, "Next Path 2"}, {36, "Next Path 3"}, {37, "Next Path 4"},
    {38, "Noise"}, {39, "No Drop"}, {40, "No Puzzle Msg"}, {41, "Path Id"}, {42, "Pause Time"},
    {43, "Puzzle Piece 1"}, {44, "Puzzle Piece 2"}, {45, "Puzzle Piece 3"},
    {46, "Puzzle Piece 4"}, {47, "Rt Chance"}, {48, "Skin"}, {49, "Sound Type"}, {50, "Speed"},
    {51, "Stationary"}, {52, "Strength"}, {53, "Name"}, {54, "Target"}, {55, "Specific Death"},
    {56, "Thing Type"}, {57, "T Length"}, {58, "T Width"}, {60, "Wait"}, {61, "World Type"}};

// The same bit number means another key here than in the first table: 8 is "Color" there and
// "Count" here. A bit therefore identifies a key only together with its mask number.
constexpr KeyLabel kMask2Labels[] = {{1, "Flags"}, {2, "Noise 1"}, {3, "V Angle X"},
    {4, "V Angle Y"}, {5, "V Angle Z"}, {6, "A Velocity"}, {7, "Kill Target"}, {8, "Count"},
    {9, "Scale"}, {10, "Lifetime"}, {11, "Distance"}, {12, "Delay"}, {13, "Style"},
    {14, "Puzzle Id"}, {15, "Light"}, {18, "M Angle X"}, {19, "M Angle Y"}, {20, "M Angle Z"},
    {21, "Net Name"}, {22, "Angle X"}, {23, "Angle Y"}, {24, "Angle Z"}, {42, "Explode Radius"}};

// Null tells BuildFields to make no field for the bit. Any mask number other than 1 is looked up
// in the second table.
const char* LabelOf(int mask, int bit)
{
    // A generic lambda, because the two tables are arrays of different lengths and so of different
    // types.
    const auto find = [bit](const auto& table) -> const char* {
        for (const KeyLabel& l : table)
            if (l.bit == bit)
                return l.label;
        return nullptr;
    };
    return mask == 1 ? find(kMask1Labels) : find(kMask2Labels);
}

// Decides only the kind of the field. TransferField goes by the slot that SlotOf finds, so a key
// added here also needs a text member in the record.
bool IsTextKey(int mask, int bit)
{
    return mask == 1 ? (bit == 28 || bit == 30 || bit == 53 || bit == 54)
                     : (bit == 7 || bit == 21);
}

// The classes whose angle is the page's angle row (up, down or degrees).
bool HasAngleChoice(int32_t classId)
{
    return classId == 2 || (classId >= 140 && classId <= 153) || (classId >= 163 && classId <= 167);
}

// The name is what the list offers and the value is the number that belongs to it; the position in
// the list has no meaning of its own.
struct ChoiceEntry {
    const char* name;
    int32_t value;
};
using Choices = std::initializer_list<ChoiceEntry>;

const Choices kColours = {{"White", 31}, {"Light Blue", 47}, {"Purple", 63},
    {"Light Green", 79}, {"Light Brown", 85}, {"Red", 101}, {"Light Blue", 85}, {"Yellow", 133},
    {"Green", 149}, {"Red to Orange", 238}, {"Purple to Red", 242}, {"Green to Purple", 246},
    {"Blue-Green", 250}, {"Yellow to Blue", 254}};

// The values have a gap at 17 and 18, so they cannot be taken from the position: "Clear Glass" is
// the 18th name but stands for 19.
const Choices kThingTypes = {{"Glass", 0}, {"Grey Stone", 1}, {"Wood", 2}, {"Metal", 3},
    {"Flesh", 4}, {"Fire", 5}, {"Clay", 6}, {"Leaves", 7}, {"Hay", 8}, {"Brown Stone", 9},
    {"Cloth", 10}, {"Wood and Leaf", 11}, {"Wood and Metal", 12}, {"Wood and Stone", 13},
    {"Metal and Stone", 14}, {"Metal and Cloth", 15}, {"Spider Web", 16}, {"Clear Glass", 19},
    {"Red Glass", 20}};

// The "Sound Type" list of a class; null for an integer field.
const Choices* SoundTypes(int32_t classId)
{
    // An initializer_list only refers to its entries, whose array lives as long as the list object
    // it was made for. These lists are static so that the pointer returned stays valid after the
    // call.
    static const Choices kButtons = {
        {"Steam Metal", 0}, {"Wooden Clunk", 1}, {"Metallic Click", 2}, {"In-Out", 3}};
    static const Choices kBreakWalls = {{"Base Fast", 1}, {"Chain Slow", 2}, {"Guillotine", 3}};
    static const Choices kDoors = {{"No Sound", 0}, {"Big Metal Swinging", 1},
        {"Big Stone Swinging", 2}, {"Big Wood Swinging", 3}, {"Normal Wood Swinging", 4},
        {"Big Wood Sliding", 5}, {"Drawbridge", 6}, {"Rotating Walkway", 7},
        {"Big Metal Sliding", 8}, {"Penulum Swinging", 9}};
    static const Choices kPlats = {{"Pulley", 1}, {"Chain", 2}};
    static const Choices kRatchet = {{"Ratchet Metal", 1}};
    static const Choices kTriggers = {{"Secret", 1}, {"Beep Beep", 2}, {"Large Switch", 3}};
    static const Choices kWeapons = {{"No Sound", 0}, {"Rocket Explosion", 1}, {"Grenade Shoot", 2}};
    static const Choices kAmbient = {{"Windmill", 1}, {"Dripping w/echo", 2},
        {"Dripping (no echo)", 3}, {"Sky/Wind", 4}, {"Crickets/Night", 5}, {"Birds", 6},
        {"Raven Caw", 7}, {"Rocks Falling", 8}};
    static const Choices kBells = {{"Bell Ringing", 1}, {"Organ Music", 2}, {"Tomb Sound", 3}};
    static const Choices kPushables = {{"No Sound", 0}, {"Stone", 1}, {"Base Sound", 2},
        {"Stone Chain", 3}, {"Screechy Metal", 4}};
    switch (classId) {
    case 141:
    case 149:
        return &kButtons;
    case 142:
        return &kBreakWalls;
    case 143:
    case 145:
        return &kDoors;
    case 148:
        return &kPlats;
    case 152:
        return &kRatchet;
    case 205:
        return &kWeapons;
    case 212:
        return &kAmbient;
    case 213:
        return &kBells;
    case 215:
        return &kPushables;
    default:
        // The cases above are tested first; of the rest, classes 168 to 196 share the trigger
        // list. Null leaves BuildFields with a field without choices.
        return classId >= 168 && classId <= 196 ? &kTriggers : nullptr;
    }
}

// The size must be at least 1, because size - 1 would wrap round at 0. The source is read no
// further than the part that fits, and the result is ended by a zero: "Metal" into 4 bytes becomes
// "Met".
void CopyCut(char* destination, size_t size, const char* source)
{
    const size_t n = strnlen(source, size - 1);
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

// Where a key's value lives in the record: one of the three, or none.
struct RecordSlot {
    // All three point into the record that SlotOf was given, so a slot is good only as long as
    // that record. TransferField looks at text, then real, then integer.
    int32_t* integer = nullptr;
    float* real = nullptr;
    char* text = nullptr;
};

// Finds the member for a key afresh on each call: a few keys are tied to their members directly,
// and the others go through the key table.
RecordSlot SlotOf(EntityRecord* record, int mask, int bit)
{
    RecordSlot slot;
    // abslight is a float, which neither of the two member pointers used in the table search can
    // reach.
    if (mask == 1 && bit == 2)
        slot.real = &record->abslight;
    else if (mask == 1 && bit == 4)
        slot.integer = &record->angle;
    else if (mask == 1 && bit == 30)
        slot.text = record->message;
    else if (mask == 2 && bit >= 18 && bit <= 20) // the three parts of the "mangle" triple
        slot.integer = bit == 18 ? &record->mangle_x : bit == 19 ? &record->mangle_y
                                                                 : &record->mangle_z;
    else {
        // Every other key is where the map writer finds it.
        for (size_t i = 0; i < kEntityKeyCount; i++) {
            const EntityKey& key = kEntityKeys[i];
            if (key.mask != mask || key.bit != bit)
                continue;
            // These are pointers to members, so they have to be applied to this record to give an
            // address.
            if (key.intField)
                slot.integer = &(record->*key.intField);
            else if (key.textField)
                slot.text = record->*key.textField;
            // The first entry for the key decides. When it names no member, all pointers stay null
            // and TransferField leaves both sides alone.
            break;
        }
    }
    return slot;
}

// Counts the shifts needed to bring the bit down to 1: 0x10 takes four, so it is bit 4. Both 0 and
// 1 give 0, which is why TransferField turns away an empty keyBit before it gets here.
int BitNumber(uint64_t bit)
{
    int n = 0;
    while (bit > 1) {
        bit >>= 1;
        n++;
    }
    return n;
}

} // namespace

// Removes keys that get no field of their own from the first mask; the second mask passes through
// unchanged. The result is 1 in every case.
int KeyFieldTable::FilterMasks(uint64_t* mask1, uint64_t* mask2)
{
    (void)mask2;
    *mask1 &= ~(kKeyClassname | kKeyOrigin | kKeyMangle | kKeyVAngle | kKeySpawnFlags | kKeyBrushes);
    return 1;
}

// The field gets its own copy of the name, cut to the size of the entry, so the caller's text need
// not outlive the call. A null name becomes an empty one.
void KeyFieldTable::AddChoice(KeyField* field, const char* name, int32_t value)
{
    KeyFieldChoice choice;
    CopyCut(choice.name, sizeof choice.name, name ? name : "");
    choice.value = value;
    field->choices.push_back(choice);
}

// Appends to the list without clearing it, so a caller that wants only this class passes an empty
// one. Fields come in order of their bits, those of the first mask before those of the second.
void KeyFieldTable::BuildFields(int32_t classId, std::vector<KeyField>* fields)
{
    uint64_t masks[2] = {0, 0};
    EntityClassKeyMasks(classId, &masks[0], &masks[1]);
    FilterMasks(&masks[0], &masks[1]);
    for (int mask = 1; mask <= 2; mask++) {
        for (int bit = 0; bit < 64; bit++) {
            // The shift binds tighter than the &, so this tests one bit of the mask. The masks are
            // counted from 1 as in the key table, hence the - 1.
            if (!(masks[mask - 1] >> bit & 1))
                continue;
            const char* label = LabelOf(mask, bit);
            // The inventory counts are the Advanced page's.
            if (label == nullptr || (mask == 2 && bit >= 25 && bit <= 41))
                continue;
            KeyField field;
            // The bit is stored as a mask value and not as a number; BitNumber turns it back when
            // TransferField looks for the slot.
            field.keyBit = uint64_t(1) << bit;
            field.maskNumber = mask;
            CopyCut(field.label, sizeof field.label, label);
            const Choices* choices = nullptr;
            // The first branch that fits settles the kind. A key that fits none keeps the kind and
            // limits a new KeyField starts with.
            if (IsTextKey(mask, bit)) {
                field.kind = kKeyFieldText;
            } else if (mask == 1 && bit == 2) {
                field.kind = kKeyFieldReal;
            } else if (mask == 1 && bit == 4) {
                // The upper limit holds for the angle of any class. Only classes with the angle
                // row also get the choice kind and a lower limit of -2, and since choices stays
                // null their list of entries remains empty.
                field.maximum = 360.0f;
                if (HasAngleChoice(classId)) {
                    field.kind = kKeyFieldChoice;
                    field.minimum = -2.0f;
                }
            } else if (mask == 1 && bit == 8 && classId == 205) {
                // For other classes the same key stays without a list of colours.
                choices = &kColours;
            } else if (mask == 1 && bit == 49) {
                choices = SoundTypes(classId);
            } else if (mask == 1 && bit == 56) {
                choices = &kThingTypes;
            }
            // Null here covers both keys without a list and a sound type whose class has none, and
            // the kind chosen above then stands.
            if (choices) {
                field.kind = kKeyFieldChoice;
                for (const ChoiceEntry& c : *choices)
                    AddChoice(&field, c.name, c.value);
            }
            fields->push_back(std::move(field));
        }
    }
}

// Direction 1 stores the field's text in the record; any other value fills the field from the
// record. The conversion follows the type of the slot found, not the kind of the field, and a key
// without a slot does nothing.
void KeyFieldTable::TransferField(EntityRecord* record, KeyField* field, int direction)
{
    if (record == nullptr || field == nullptr || field->keyBit == 0)
        return;
    const RecordSlot slot = SlotOf(record, field->maskNumber, BitNumber(field->keyBit));
    if (slot.text)
        TransferText(field, slot.text, EntityRecord::kTextSize, direction);
    else if (slot.real)
        TransferReal(field, slot.real, direction);
    else if (slot.integer)
        TransferInteger(field, slot.integer, direction);
}

// Each way the text is cut to the buffer it goes into, so an entry longer than the record's field
// is shortened when it is stored.
void KeyFieldTable::TransferText(KeyField* field, char* text, size_t size, int direction)
{
    if (size == 0)
        return;
    if (direction == 1)
        CopyCut(text, size, field->valueText);
    else
        CopyCut(field->valueText, sizeof field->valueText, text);
}

void KeyFieldTable::TransferReal(KeyField* field, float* value, int direction)
{
    if (direction == 1)
        *value = KeyFieldReadReal(field->valueText);
    else
        std::snprintf(field->valueText, sizeof field->valueText, "%4.2f", double(*value));
}

void KeyFieldTable::TransferInteger(KeyField* field, int32_t* value, int direction)
{
    if (direction == 1)
        *value = KeyFieldReadInteger(field->valueText);
    else
        std::snprintf(field->valueText, sizeof field->valueText, "%d", *value);
}

namespace {

// Skips blanks and tabs before one sign, but nothing after it, so "- 5" and "--5" leave the
// readers without a digit and give 0. The flag is set in either case.
const char* SkipSign(const char* text, bool* negative)
{
    while (*text == ' ' || *text == '\t')
        text++;
    *negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    return text;
}

// Compares characters directly, so the result depends neither on the locale nor on whether char is
// signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Reading stops at the first character that is not a digit, so "12abc" gives 12, and text without
// digits gives 0.
int32_t KeyFieldReadInteger(const char* text)
{
    if (text == nullptr)
        return 0;
    bool negative = false;
    text = SkipSign(text, &negative);
    int64_t value = 0;
    // The negative side reaches one further, so that "-2147483648" comes out exactly and is not
    // stopped one short.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    // Holding the value to the limit after each digit keeps the next multiplication by ten well
    // inside 64 bits, however long the text is: "9999999999" ends at 2147483647.
    for (; IsDigit(*text); text++)
        value = std::min<int64_t>(value * 10 + (*text - '0'), limit);
    return int32_t(negative ? -value : value);
}

// Reads digits with an optional point and fraction. An exponent is not understood: "1e3" stops at
// the letter and gives 1.
float KeyFieldReadReal(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    bool negative = false;
    text = SkipSign(text, &negative);
    double value = 0.0;
    for (; IsDigit(*text); text++)
        value = value * 10 + (*text - '0');
    if (*text == '.') {
        // Each digit after the point weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 *
        // 0.01.
        double place = 0.1;
        for (text++; IsDigit(*text); text++, place /= 10)
            value += (*text - '0') * place;
    }
    // A value a float cannot hold stops at the largest one.
    if (value > double(FLT_MAX))
        value = double(FLT_MAX);
    // The sign is applied after the limit, so a huge negative number stops at the largest negative
    // float in the same way.
    return float(negative ? -value : value);
}

namespace {

// Spawn flag names: rows of classes that share eight names ("" for a position without a box).
struct SpawnRow {
    int16_t classes[4][2]; // ranges, both ends included; unused ones are {0, 0}
    // Index 0 holds the name for position 1.
    const char* names[8];
};

// No class stands in two rows. The search takes the first row that fits, so a new range
// overlapping an earlier one would have no effect for the classes they share.
const SpawnRow kSpawnRows[] = {
    {{{2, 2}}, {"Flag 1", "Flag 2", "Flag 3", "Flag 4", "Flag 5", "Flag 6", "", ""}},
    {{{3, 4}, {17, 20}, {22, 22}}, {"Ambush", "Stuck", "Jump", "", "Dormant", "", "", ""}},
    {{{6, 7}}, {"Ambush", "Stuck", "Jump", "Dead", "Dormant", "", "", ""}},
    {{{9, 12}, {21, 21}, {23, 23}, {26, 30}}, {"Ambush", "", "", "", "", "", "", ""}},
    {{{13, 13}}, {"Stand", "Hover", "Jump", "Dead", "Dormant", "", "", ""}},
    {{{14, 16}}, {"Stand", "Hover", "", "", "Gargoyle", "", "", ""}},
    {{{31, 34}}, {"Ambush", "Stuck", "Jump", "Dead", "Dormant", "On Wall", "", ""}},
    {{{36, 39}}, {"Trigger Wait", "", "", "", "", "", "", ""}},
    {{{40, 57}, {61, 68}}, {"Float Low", "", "", "", "", "", "", ""}},
    {{{58, 60}}, {"Float Low", "Big", "", "", "", "", "", ""}},
    {{{69, 69}}, {"Ballista Track", "", "", "", "", "", "", ""}},
    {{{70, 72}}, {"Downhill", "No Drop", "On Side", "Sink", "", "", "", ""}},
    {{{95, 95}}, {"No Trans", "", "", "", "", "", "", ""}},
    {{{121, 121}}, {"Invincible", "", "", "", "", "", "", ""}},
    {{{129, 129}}, {"Solid", "Animate", "Weak", "Touchmove", "Flat", "No Trans", "", ""}},
    {{{133, 133}}, {"Default", "", "", "", "", "", "", ""}},
    {{{138, 138}}, {"Synch", "", "", "", "", "", "", ""}},
    {{{140, 140}}, {"Reverse", "X Axis", "Y Axis", "", "", "", "", ""}},
    {{{141, 141}}, {"Deactivated", "Fire Only", "Fire Multiple", "", "", "", "", ""}},
    {{{142, 142}}, {"Multiple", "Slide", "Start Open", "End Open", "", "", "", ""}},
    {{{143, 143}}, {"Start Open", "Reverse", "Door don't Link", "Toggle", "Slide", "Normal Move",
                       "Remove Puzzle Piece", "No Puzzle Piece"}},
    {{{144, 144}}, {"Start Open", "Reverse", "Door don't Link", "Remove Puzzle Piece",
                       "No Puzzle Piece", "Toggle", "X Axis", "Y Axis"}},
    {{{145, 145}}, {"Open Once", "1st Left", "1st Down", "No Shoot", "Always Shoot", "",
                       "Remove Puzzle Piece", "No Puzzle Piece"}},
    {{{146, 146}}, {"Translucent", "Light", "", "", "", "", "", ""}},
    {{{148, 148}}, {"Platform Low", "", "", "", "", "", "", ""}},
    {{{149, 149}}, {"Activate", "", "", "", "", "", "", ""}},
    {{{150, 150}}, {"Start On", "Reverse", "X Axis", "Y Axis", "Break", "Gradual",
                       "Toggle Reverse", "Keep Start"}},
    {{{151, 151}}, {"No Anglechain", "", "", "", "", "", "", ""}},
    {{{152, 152}}, {"Glow", "Toggle", "Return", "Translucent", "", "", "", ""}},
    {{{153, 153}}, {"Translucent", "", "", "", "", "", "", ""}},
    {{{154, 157}, {159, 162}, {216, 217}}, {"Start Low", "", "", "", "", "", "", ""}},
    {{{158, 158}}, {"Lightning", "", "", "", "", "", "", ""}},
    {{{163, 163}}, {"Trigger Only", "", "", "", "", "", "", ""}},
    {{{164, 164}}, {"Track", "Once", "", "", "", "", "", ""}},
    {{{165, 166}}, {"Superspike", "Laser", "", "", "", "", "", ""}},
    {{{168, 168}, {178, 178}}, {"Once", "Relay", "", "Deactivated", "", "", "", ""}},
    {{{170, 170}}, {"", "End of Unit", "End of Episode", "No Intermission", "", "", "", ""}},
    {{{172, 172}, {175, 175}, {186, 186}, {188, 188}},
        {"No Touch", "Monster Touch", "Pushtouch", "Deactivated", "Remove Puzzle Piece",
            "No Puzzle Piece", "Light Toggle", "Light Start Low"}},
    {{{174, 174}}, {"No Message", "Ordered", "Always Return", "Deactivated", "", "", "", ""}},
    {{{176, 177}}, {"Trigger 1", "Trigger 2", "Trigger 3", "Trigger 4", "Trigger 5", "Trigger 6",
                       "Trigger 7", "Trigger 8"}},
    {{{190, 190}}, {"Push Once", "", "", "", "", "", "", ""}},
    {{{191, 191}}, {"Do Damage", "Multiple", "", "", "", "", "", ""}},
    {{{195, 195}}, {"Player Only", "Silent", "Activate", "", "", "", "", ""}},
    {{{199, 199}}, {"Start Off", "Thunder Sound", "", "", "", "", "", ""}},
    {{{201, 201}}, {"Start Off", "", "", "", "", "", "", ""}},
    {{{203, 203}}, {"Kill All", "Heirarch", "No Link", "Check Name", "Ordered", "Translucent",
                       "Invincible", "Invisible"}},
    {{{205, 205}}, {"Flash", "", "", "", "", "", "", ""}},
    {{{210, 210}}, {"Spawn", "Float Low", "", "", "", "", "", ""}},
};

} // namespace

// Gives an empty string, not null, for a position outside 1 to 8, for a class in no row and for a
// position without a box, so callers cannot tell these apart. Class 18 at position 2 falls in the
// range 17 to 20 and gives "Stuck".
const char* EntitySpawnFlagName(int32_t classId, int position)
{
    if (position < 1 || position > 8)
        return "";
    // Ranges a row leaves out are zero, and without the test for 0 they would match class 0.
    for (const SpawnRow& row : kSpawnRows)
        for (const auto& range : row.classes)
            if (range[0] != 0 && classId >= range[0] && classId <= range[1])
                return row.names[position - 1];
    return "";
}
