// Measurement units: lengths written in each unit (decimal, metric prefixes, picas and points,
// feet), the unit menu's numbering, and the display record built from the unit preferences.
#include "platform/Unit.h"

#include "platform/PreferenceGroups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

constexpr Fixed UnitTestFixed(double v) { return Fixed(v * 65536.0); }

// One length with the unit settings it is formatted under. The scale and origin are plain doubles
// that the helper converts, while the value is already Fixed, so a row can give a raw bit pattern
// such as 1 or 0x7FFFFFFF. The expected text includes its first character, a space or a minus.
struct UnitTextCase {
    const char* what;
    int32_t code;
    bool promotable;
    int16_t prefix;
    double scale;
    double origin;
    Fixed value;
    const char* text;
};

// Builds a new Unit for each call, so no setting carries over from one row to the next. It reads
// neither what nor text from the case; comparing is left to the caller. The result is copied into
// a string before the local buffer goes away.
std::string UnitTestFormat(const UnitTextCase& c, const char* symbol = "")
{
    Unit unit;
    unit.SetCode(c.code);
    unit.SetPromotable(c.promotable);
    unit.SetPrefixExponent(c.prefix);
    unit.SetScale(UnitTestFixed(c.scale));
    unit.SetOrigin(UnitTestFixed(c.origin));
    unit.SetSymbol(symbol);
    char text[kUnitTextSize];
    unit.FormatLength(c.value, text, sizeof text);
    return text;
}

} // namespace

TEST(UnitFormat, LengthsInEachUnit)
{
    // Decimals past the fourth are cut, but a run of nines carries: 1/65536 m is 15.25878
    // micrometres and shows as 15.2587, while 0.99994 shows as 1. The origin comes off before the
    // scale multiplies: (12 - 10) * 2 = 4. With scale 1000, 1234.5678 becomes about 1234567.8,
    // more than a Fixed can hold, and must still show as 1.2345Mm. Promoted inches count tenths of
    // a foot, rounded up: 11 inches are 9.17 tenths and show as 10.
    const UnitTextCase cases[] = {
        // The decimal rule and its metric prefixes.
        {"metre 12.5", kUnitMetre, false, 0, 1, 0, UnitTestFixed(12.5), " 12.5m"},
        {"metre promoted to km", kUnitMetre, true, 0, 1, 0, UnitTestFixed(1234.5), " 1.2345km"},
        {"metre promoted to mm", kUnitMetre, true, 0, 1, 0, UnitTestFixed(0.25), " 250mm"},
        {"centimetres from 100 up", kUnitCentimetre, true, 0, 1, 0, UnitTestFixed(150), " 1.5m"},
        {"centimetres under 1", kUnitCentimetre, true, 0, 1, 0, UnitTestFixed(0.5), " 5mm"},
        {"centimetres between", kUnitCentimetre, true, 0, 1, 0, UnitTestFixed(42), " 42cm"},
        {"centimetres not promoted", kUnitCentimetre, false, 0, 1, 0, UnitTestFixed(150), " 150cm"},
        {"millimetres", kUnitMetre, true, -1, 1, 0, UnitTestFixed(1500), " 1.5m"},
        {"millimetres stay", kUnitMetre, true, -1, 1, 0, UnitTestFixed(15), " 15mm"},
        {"kilometres to megametres", kUnitMetre, true, 1, 1, 0, UnitTestFixed(2500), " 2.5Mm"},
        {"micro", kUnitMetre, true, 0, 1, 0, 1, " 15.2587\xB5m"},
        {"groups cut to four decimals", kUnitMetre, true, 0, 1000, 0, UnitTestFixed(1234.5678),
            " 1.2345Mm"},
        {"the carry at the top", kUnitNumber, false, 0, 1, 0, Fixed(0x7FFFFFFF), " 32768"},
        {"negative", kUnitMetre, false, 0, 1, 0, UnitTestFixed(-2), "-2m"},
        {"negative promoted", kUnitMetre, true, 0, 1, 0, UnitTestFixed(-0.5), "-500mm"},
        {"promoted zero", kUnitMetre, true, 0, 1, 0, 0, " 0"},
        {"zero not promoted", kUnitMetre, false, 0, 1, 0, 0, " 0m"},
        {"a minus that shows as zero", kUnitMetre, false, 0, 1, 0, -1, "-0m"},
        {"the nine carry", kUnitMetre, false, 0, 1, 0, UnitTestFixed(0.99995), " 1m"},
        {"four decimals cut", kUnitMetre, false, 0, 1, 0, UnitTestFixed(0.12345), " 0.1234m"},
        {"the carry passes the point", kUnitNumber, false, 0, 1, 0, UnitTestFixed(19.99995), " 20"},
        {"angstrom", kUnitAngstrom, false, 0, 1, 0, UnitTestFixed(3), " 3\x8F"},
        {"parsec", kUnitParsec, true, 0, 1, 0, UnitTestFixed(2000), " 2kpc"},
        {"degrees", kUnitDegree, false, 0, 1, 0, UnitTestFixed(90), " 90\xB0"},
        {"inches not promoted", kUnitInch, false, 0, 1, 0, UnitTestFixed(30.5), " 30.5q"},
        // Scale and origin.
        {"origin, then scale", kUnitNumber, false, 0, 2, 10, UnitTestFixed(12), " 4"},
        {"scale one", kUnitNumber, false, 0, 1, 0, UnitTestFixed(7.25), " 7.25"},
        {"scale minus one", kUnitNumber, false, 0, -1, 0, UnitTestFixed(7.25), "-7.25"},
        {"scale minus one, negative", kUnitNumber, false, 0, -1, 0, UnitTestFixed(-3), " 3"},
        {"scale minus one, zero", kUnitNumber, false, 0, -1, 0, 0, " 0"},
        {"scale cuts", kUnitNumber, false, 0, 0.5, 0, 3, " 0"},
        // Picas and points.
        {"points split", kUnitPoint, true, 0, 1, 0, UnitTestFixed(15), " 2p3"},
        {"points", kUnitPoint, true, 0, 1, 0, UnitTestFixed(4.5), " 4.5"},
        {"points split keep the fraction", kUnitPoint, true, 0, 1, 0, UnitTestFixed(15.5),
            " 2p3.5"},
        {"picas with points", kUnitPica, true, 0, 1, 0, UnitTestFixed(2.5), " 2p3"},
        {"whole picas", kUnitPica, true, 0, 1, 0, UnitTestFixed(2), " 2p"},
        {"a point fraction", kUnitPoint, true, 0, 1, 0, UnitTestFixed(0.25), " 0.25"},
        {"no points at all", kUnitPoint, true, 0, 1, 0, 0, " 0"},
        {"negative picas", kUnitPica, true, 0, 1, 0, UnitTestFixed(-1.5), "-1p3"},
        {"points not promoted", kUnitPoint, false, 0, 1, 0, UnitTestFixed(3), " 3"},
        // Feet: inches become tenths of a foot, rounded up; fractions are not shown.
        {"two feet six", kUnitInch, true, 0, 1, 0, UnitTestFixed(30), " 25q"},
        {"eleven inches", kUnitInch, true, 0, 1, 0, UnitTestFixed(11), " 10q"},
        {"a foot", kUnitInch, true, 0, 1, 0, UnitTestFixed(12), " 10q"},
        {"one inch", kUnitInch, true, 0, 1, 0, UnitTestFixed(1), " 1q"},
        {"feet", kUnitFoot, true, 0, 1, 0, UnitTestFixed(3.7), " 3q"},
        {"no inches", kUnitInch, true, 0, 1, 0, 0, " 0"},
        {"half an inch", kUnitInch, true, 0, 1, 0, UnitTestFixed(0.5), " 0"},
        {"negative feet", kUnitInch, true, 0, 1, 0, UnitTestFixed(-18), "-15q"},
        {"miles", kUnitMile, true, 0, 1, 0, UnitTestFixed(26), " 26q"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
    // description tells which one failed.
    for (const UnitTextCase& c : cases)
        EXPECT_EQ(UnitTestFormat(c), c.text) << c.what;
}

TEST(UnitFormat, CustomUnitsCarryTheirSymbolCutToSeven)
{
    // The description and text stay empty because the expected strings are given below, one for
    // each symbol. Promotion applies to custom units too: 2500 becomes 2.5 with the k written
    // directly before the symbol.
    const UnitTextCase custom = {"", kUnitCustom, true, 0, 1, 0, UnitTestFixed(2500), ""};
    EXPECT_EQ(UnitTestFormat(custom, "cu"), " 2.5kcu");
    EXPECT_EQ(UnitTestFormat(custom, "furlongs"), " 2.5kfurlong");
    Unit unit;
    unit.SetSymbol("abcdefghij");
    char symbol[16];
    // Filling the buffer with a non-zero byte makes a missing terminator show up in the
    // comparison. With 16 bytes available, the cut to seven letters cannot come from the buffer's
    // size.
    std::memset(symbol, 'x', sizeof symbol);
    unit.GetSymbol(symbol, sizeof symbol);
    EXPECT_STREQ(symbol, "abcdefg");
    // Four bytes hold three letters and the terminator, so here the buffer is the limit and not
    // the seven-letter rule.
    char shortBuffer[4];
    unit.GetSymbol(shortBuffer, sizeof shortBuffer);
    EXPECT_STREQ(shortBuffer, "abc");
    Unit copy;
    copy.Copy(unit);
    copy.GetSymbol(symbol, sizeof symbol);
    EXPECT_STREQ(symbol, "abcdefg");
}

// Whatever the value, unit and scale: the text fits 26 bytes, never ends in a point or a zero
// after the point, and shows the sign of the value.
TEST(UnitFormat, EveryTextFitsAndEndsCleanly)
{
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::mt19937 random(43);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    // Walks the codes as consecutive integers, so a unit is covered only if its code lies between
    // kUnitInch and kUnitCustom.
    for (int32_t code = kUnitInch; code <= kUnitCustom; code++) {
        for (int promotable : {0, 1}) {
            for (int16_t prefix : {-1, 0, 1}) {
                Unit unit;
                unit.SetCode(code);
                unit.SetPromotable(uint8_t(promotable));
                unit.SetPrefixExponent(prefix);
                // Seven letters is the longest symbol a unit keeps, which gives custom units their
                // longest suffix.
                unit.SetSymbol("sevench");
                for (int i = 0; i < 400; i++) {
                    // The first four values are the extremes: INT32_MIN, whose magnitude does not
                    // fit in 32 bits, then INT32_MAX less 1, 2 and 3. The rest are drawn from the
                    // whole 32-bit range.
                    const Fixed value = i < 4 ? Fixed(i == 0 ? INT32_MIN : INT32_MAX - i) : any(random);
                    // The buffer is larger than kUnitTextSize and its full size is passed on, so a
                    // text that is too long appears whole and fails the length check instead of
                    // being cut to fit.
                    char text[64];
                    std::memset(text, 'x', sizeof text);
                    unit.FormatLength(value, text, sizeof text);
                    const std::string s = text;
                    SCOPED_TRACE(std::to_string(code) + " " + std::to_string(value) + " " + s);
                    // Strictly less, because the terminator needs a byte of kUnitTextSize as well.
                    ASSERT_LT(s.size(), kUnitTextSize);
                    // The sign can be read from the raw value because this test sets neither a
                    // scale nor an origin. It is expected even where the digits shown are all
                    // zero.
                    EXPECT_EQ(s[0], value < 0 ? '-' : ' ');
                    const size_t point = s.find('.');
                    if (point != std::string::npos) {
                        // A suffix may follow the decimals, so the digits are scanned from the
                        // point to find the last one. In " 2.5kcu" the point is at 2 and end stops
                        // at 4: one decimal, ending in 5.
                        size_t end = point + 1;
                        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
                            end++;
                        EXPECT_GT(end, point + 1);
                        EXPECT_LE(end - point - 1, 4u);
                        EXPECT_NE(s[end - 1], '0');
                    }
                }
            }
        }
    }
    // A buffer shorter than the text gets a cut, terminated text.
    Unit metre;
    metre.SetPromotable(0);
    // Room for the sign, three digits and the terminator. The cut falls inside the number, before
    // any point or suffix.
    char small[5];
    metre.FormatLength(UnitTestFixed(1234.5), small, sizeof small);
    EXPECT_STREQ(small, " 123");
}

TEST(UnitMenu, PositionsNamesAndNumbers)
{
    // Menu position and unit number differ in three rows: Point is ninth with number 10, Pica
    // tenth with number 9, and Custom thirteenth with number 0.
    const struct {
        int32_t position, number;
        const char* name;
        const char* abbreviation;
    } cases[] = {{1, 1, "Inch", "in"}, {2, 2, "Foot", "ft"}, {4, 4, "Mile", "Mi"},
        {5, 5, "Millimeter", "mm"}, {8, 8, "Kilometer", "km"}, {9, 10, "Point", "pt"},
        {10, 9, "Pica", "p"}, {11, 11, "Angstrom", "\x8F"}, {12, 12, "Parsec", "pc"},
        {13, 0, "Custom", "Custom"}};
    for (const auto& c : cases) {
        char name[32] = "", abbreviation[8] = "";
        EXPECT_EQ(GetUnitName(c.position, name, sizeof name, abbreviation, sizeof abbreviation),
            c.number)
            << c.position;
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(abbreviation, c.abbreviation);
        // The way back from number to position has to undo the lookup above, including the swapped
        // pair: number 10 returns to position 9.
        EXPECT_EQ(UnitMenuPosition(c.number), c.position);
    }
    // Positions outside 1 to 13 also answer 0, the same as Custom, so the return value alone
    // cannot tell them apart. What differs is that both buffers keep their old contents.
    for (int32_t position : {0, 14, -1}) {
        char name[8] = "keep", abbreviation[8] = "keep";
        EXPECT_EQ(GetUnitName(position, name, sizeof name, abbreviation, sizeof abbreviation), 0);
        EXPECT_STREQ(name, "keep");
        EXPECT_STREQ(abbreviation, "keep");
    }
    // 13 is a menu position but not a unit number. Numbers that name no unit, negative ones
    // included, land on the Custom position.
    EXPECT_EQ(UnitMenuPosition(13), 13);
    EXPECT_EQ(UnitMenuPosition(-4), 13);
}

TEST(UnitMenu, PreferencesBecomeTheDisplayRecord)
{
    // Millimetres and kilometres are metres with a prefix exponent of -1 or 1, each step a factor
    // of a thousand, while centimetres have a code of their own. Numbers that name no unit, 13 and
    // -3, become inches here, unlike in UnitMenuPosition, which sends them to Custom. The symbol
    // "cu" is expected although the test never sets one.
    const struct {
        int16_t number;
        int32_t code;
        int16_t prefix;
        const char* symbol;
    } cases[] = {{1, kUnitInch, 0, ""}, {5, kUnitMetre, -1, ""}, {6, kUnitCentimetre, 0, ""},
        {8, kUnitMetre, 1, ""}, {9, kUnitPica, 0, ""}, {10, kUnitPoint, 0, ""},
        {12, kUnitParsec, 0, ""}, {0, kUnitCustom, 0, "cu"}, {13, kUnitInch, 0, ""},
        {-3, kUnitInch, 0, ""}};
    for (const auto& c : cases) {
        UnitPreferences preferences;
        // Reset comes first because it supplies the fields the test leaves alone; called later, it
        // would overwrite the three set below.
        preferences.Reset();
        preferences.rulerUnit = c.number;
        preferences.size = 2.5;
        preferences.promotable = 0;
        Unit unit;
        UnitFromPreferences(preferences, &unit);
        EXPECT_EQ(unit.GetCode(), c.code) << c.number;
        EXPECT_EQ(unit.GetPrefixExponent(), c.prefix) << c.number;
        EXPECT_STREQ(unit.symbol, c.symbol) << c.number;
        // Starting from 0 makes the check fail if GetScale writes nothing.
        Fixed scale = 0;
        unit.GetScale(&scale);
        EXPECT_EQ(scale, UnitTestFixed(2.5));
        EXPECT_EQ(unit.IsPromotable(), 0);
    }
    // The stored defaults: inches, promoted, at one display unit per model unit.
    UnitPreferences defaults;
    defaults.Reset();
    Unit unit;
    UnitFromPreferences(defaults, &unit);
    char text[kUnitTextSize];
    unit.FormatLength(UnitTestFixed(30), text, sizeof text);
    // 30 inches are 2.5 feet, or 25 tenths, which shows that the defaults select inches and
    // promotion together.
    EXPECT_STREQ(text, " 25q");
    // A stored size of zero or less would divide every length by zero: it counts as one.
    for (double size : {0.0, -2.0}) {
        defaults.size = size;
        UnitFromPreferences(defaults, &unit);
        Fixed scale = 0;
        unit.GetScale(&scale);
        EXPECT_EQ(scale, UnitTestFixed(1)) << size;
    }
}

// What a ruler or read-out draws: each imperial unit with its own mark where the formatter
// writes the shared suffix (a promoted inch length, in tenths of a foot, read as feet), the
// angstrom as its letter; every other text as written.
TEST(UnitFormat, TextsAreDrawnWithTheUnitsOwnMarks)
{
    // The expected texts are those drawn, not those FormatLength writes. A promoted 30 inches is
    // written " 25q" and drawn " 2.5'"; 12 inches is written " 10q" and drawn " 1'", without a
    // trailing .0. A zero has no suffix to replace and stays as it is.
    const UnitTextCase cases[] = {
        {"inches", kUnitInch, false, 0, 1, 0, UnitTestFixed(100), " 100\""},
        {"inches with decimals", kUnitInch, false, 0, 1, 0, UnitTestFixed(30.5), " 30.5\""},
        {"negative inches", kUnitInch, false, 0, 1, 0, UnitTestFixed(-12), "-12\""},
        {"feet", kUnitFoot, false, 0, 1, 0, UnitTestFixed(3), " 3'"},
        {"yards", kUnitYard, true, 0, 1, 0, UnitTestFixed(4), " 4yd"},
        {"miles", kUnitMile, true, 0, 1, 0, UnitTestFixed(26), " 26mi"},
        {"inches promoted: two feet six", kUnitInch, true, 0, 1, 0, UnitTestFixed(30), " 2.5'"},
        {"inches promoted: a foot", kUnitInch, true, 0, 1, 0, UnitTestFixed(12), " 1'"},
        {"inches promoted: one inch", kUnitInch, true, 0, 1, 0, UnitTestFixed(1), " 0.1'"},
        {"inches promoted: ten feet", kUnitInch, true, 0, 1, 0, UnitTestFixed(120), " 10'"},
        {"inches promoted: negative", kUnitInch, true, 0, 1, 0, UnitTestFixed(-18), "-1.5'"},
        {"inches promoted: zero", kUnitInch, true, 0, 1, 0, 0, " 0"},
        {"metres", kUnitMetre, false, 0, 1, 0, UnitTestFixed(12.5), " 12.5m"},
        {"angstroms", kUnitAngstrom, false, 0, 1, 0, UnitTestFixed(3), " 3\xC5"},
        {"degrees", kUnitDegree, false, 0, 1, 0, UnitTestFixed(45), " 45\xB0"},
        {"micrometres", kUnitMetre, false, -2, 1, 0, UnitTestFixed(5), " 5\xB5m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // ShownText needs the unit as well as the text, since the same q stands for different
        // marks: with promotion off " 30.5q" is in inches, with it on " 25q" is in tenths of a
        // foot. The helper's own Unit is gone by now, so the settings are repeated here.
        Unit unit;
        unit.SetCode(c.code);
        unit.SetPromotable(c.promotable);
        unit.SetPrefixExponent(c.prefix);
        unit.SetScale(UnitTestFixed(c.scale));
        const std::string written = UnitTestFormat(c);
        EXPECT_EQ(unit.ShownText(written.c_str()), c.text) << written;
    }
    // A custom symbol that ends in q is the user's own and stays.
    Unit custom;
    // The unit's code has to decide this, because the text's last letter is the same q that the
    // imperial units share.
    custom.SetCode(kUnitCustom);
    custom.SetSymbol("sq");
    EXPECT_EQ(custom.ShownText(" 5sq"), " 5sq");
}
