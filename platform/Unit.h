// Measurement units: the record a ruler or an info field keeps for showing lengths, the table of
// the units a user picks, and the formatter that writes a 16.16 model length in a unit.
#pragma once

#include <cstddef>
#include <string>
#include <cstdint>

#include "platform/Fixed.h"

class UnitPreferences;

// The longest text FormatLength writes, terminator included: sign column, ten digits, point, four
// decimals, a carried digit, prefix letter, a seven-character symbol.
constexpr size_t kUnitTextSize = 26;

// Display codes (the formatter's numbering).
enum UnitCode : int32_t {
    kUnitInch = 0,
    kUnitFoot = 1,
    kUnitYard = 2,
    kUnitMile = 3,
    kUnitPoint = 4,
    kUnitPica = 5,
    kUnitCentimetre = 6,
    kUnitMetre = 7,
    kUnitAngstrom = 8,
    kUnitParsec = 9,
    kUnitDegree = 10,
    kUnitNumber = 11,
    kUnitCustom = 12,
};

// One display unit. Plain data: rulers and info fields keep their own copies, and the scale and
// origin words may be set directly.
struct Unit {
    int32_t code = kUnitMetre;
    uint8_t promotable = 1;
    int16_t prefixExponent = 0; // power of 1000 the unit itself carries (codes above 6)
    Fixed scale = 0x10000; // display units per model unit; negative flips the sign
    Fixed origin = 0; // the model value shown as zero
    char symbol[8] = {}; // the custom unit's suffix

    void Copy(const Unit& other);
    int32_t GetCode() const { return code; }
    void SetCode(int32_t value) { code = value; }
    int IsPromotable() const { return int8_t(promotable); }
    void SetPromotable(uint8_t value) { promotable = value; }
    int16_t GetPrefixExponent() const { return prefixExponent; }
    void SetPrefixExponent(int16_t value) { prefixExponent = value; }
    void GetScale(Fixed* out) const { *out = scale; }
    void SetScale(Fixed value) { scale = value; }
    void GetOrigin(Fixed* out) const { *out = origin; }
    void SetOrigin(Fixed value) { origin = value; }
    // Keeps at most 7 characters.
    void SetSymbol(const char* text);
    // Copies at most `length` bytes; the buffer's last byte is always a terminator.
    void GetSymbol(char* buffer, size_t length) const;

    // The length as shown in this unit: a sign column ('-' or a blank), the digits, at most four
    // decimals, a metric prefix letter and the unit's suffix. `out` is cut to `size`.
    void FormatLength(Fixed length, char* out, size_t size = kUnitTextSize) const;
    // A text FormatLength wrote, as it is drawn in the program's font: the imperial units' shared
    // suffix becomes each unit's own mark (a promoted inch length, counted in tenths of a foot,
    // is shown in feet) and the angstrom byte becomes the letter.
    std::string ShownText(const char* formatted) const;
};

// A unit a user picks (preference group 5's number, 0 custom and 1..12).
struct UnitChoice {
    int32_t number;
    const char* name;
    const char* abbreviation;
    int32_t code; // display code
    int16_t prefixExponent;
};
constexpr int32_t kUnitChoiceCount = 13;
// The choice of a preference unit number; a number outside 0..12 answers the inch's row with the
// display code inch.
const UnitChoice& UnitChoiceOf(int32_t number);
// The unit menu's positions 1..13 and the preference numbers (Point and Pica trade places).
int32_t UnitNumberAtMenuPosition(int32_t position); // -1 outside 1..13
int32_t UnitMenuPosition(int32_t number); // 13 for custom and unknown numbers
// The unit menu's name and abbreviation at a position (1..13) and its preference number; any
// other position answers 0 and leaves the buffers alone.
int32_t GetUnitName(int32_t position, char* name, size_t nameSize, char* abbreviation,
    size_t abbreviationSize);

// The display record for the user's unit preferences: the unit's code and prefix, the custom
// symbol, the model size as the scale and the promotion flag.
void UnitFromPreferences(const UnitPreferences& preferences, Unit* unit);
