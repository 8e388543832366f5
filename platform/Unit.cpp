/*
 * Turns 16.16 lengths into display text and maps a user's unit choice to the record that drives
 * the formatting. FormatLength takes off the origin, applies the scale, splits the result into a
 * whole part and a 16-bit fraction, and hands these to one of three writers: imperial, picas and
 * points, or decimal. ShownText is a second pass over that text and reads the code and promotable
 * flag again, so the unit must not change between the two calls. UnitFromPreferences fills a Unit
 * from a constant table indexed by preference number, and the menu functions convert between that
 * number and menu positions.
 */
#include "platform/Unit.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/PreferenceGroups.h"

namespace {

// Prefix letters for exponents -4..4; exponent 0 writes nothing.
constexpr char kPrefixLetters[] = "pn\xB5m kMGT";

// The imperial codes share the letter q as a marker that ShownText later swaps for the real mark.
// Points have no suffix, so three picas and two points read 3p2. The custom result points into the
// unit itself.
const char* Suffix(const Unit& unit, int32_t code)
{
    static const char* const kSuffixes[] = {
        "q", "q", "q", "q", "", "p", "cm", "m", "\x8F", "pc", "\xB0", ""};
    if (code == kUnitCustom)
        return unit.symbol;
    return code >= 0 && code < kUnitCustom ? kSuffixes[code] : "";
}

// The next decimal digit of a 16-bit fraction, exactly and truncated.
char NextDigit(uint32_t* fraction)
{
    // With a fraction below 0x10000 the product's high half is 0 to 9 and its low half is what
    // remains: 0x8000 gives '5' and leaves 0.
    const uint32_t ten = *fraction * 10;
    *fraction = ten & 0xFFFF;
    return char('0' + (ten >> 16));
}

// Adds one unit in the last place of `digits` from `first` on when that place holds a 9, walking
// back over the point; a number of nines only becomes a 1 and zeros.
void CarryNine(std::string* digits, size_t first)
{
    // Decimals are cut, not rounded, so a value just short of a round one ends in nines: 2.9999
    // becomes 3.0000 and 9.9999 becomes 10.0000. Text before `first`, such as the sign column, is
    // not touched.
    if (digits->size() <= first || digits->back() != '9')
        return;
    for (size_t i = digits->size(); i-- > first;) {
        char& c = (*digits)[i];
        if (c == '.')
            continue;
        if (c != '9') {
            c++;
            return;
        }
        c = '0';
    }
    digits->insert(first, 1, '1');
}

// Trailing zeros after the point go, then the point itself when nothing follows it.
void TrimDecimals(std::string* digits)
{
    if (digits->find('.') == std::string::npos)
        return;
    while (!digits->empty() && digits->back() == '0')
        digits->pop_back();
    if (!digits->empty() && digits->back() == '.')
        digits->pop_back();
}

void DecimalRule(const Unit& unit, uint64_t whole, uint32_t fraction, std::string* out)
{
    int32_t code = unit.code;
    int exponent = code > kUnitCentimetre ? unit.prefixExponent : 0;
    const bool promote = unit.promotable != 0;
    // 250 cm become 2500 mm here, which the grouping below turns into 2.5m; 0.5 cm becomes 5mm.
    if (promote && code == kUnitCentimetre && (whole == 0 || whole >= 100)) {
        // Shown in metres: count millimetres and let the grouping pick the prefix.
        const uint32_t ten = fraction * 10;
        whole = whole * 10 + (ten >> 16);
        fraction = ten & 0xFFFF;
        code = kUnitMetre;
        exponent = -1;
    }
    // Each pass multiplies by 1000 and lowers the prefix one step until a whole part appears. A
    // nonzero fraction guarantees an end: even 1/65536 reaches 15 after two passes.
    if (promote && code > kUnitCentimetre && whole == 0 && fraction != 0) {
        while (whole == 0) {
            const uint32_t thousand = fraction * 1000;
            whole = thousand >> 16;
            fraction = thousand & 0xFFFF;
            exponent--;
        }
    }
    std::string digits = std::to_string(whole);
    const size_t n = digits.size();
    // One to three digits stay before the point and each group of three moved behind it raises the
    // prefix by one. 12345 m splits into 12 and 345, giving 12.345km; fraction digits only fill
    // the decimals up to four.
    const size_t moved = promote ? 3 * ((n - 1) / 3) : 0;
    exponent += int(moved / 3);
    std::string decimals = digits.substr(n - moved);
    digits.resize(n - moved);
    while (decimals.size() < 4)
        decimals.push_back(NextDigit(&fraction));
    decimals.resize(4);
    const size_t start = out->size();
    out->append(digits).append(".").append(decimals);
    // The carry has to come before the trimming, since 2.9999 loses its decimals only once it has
    // become 3.0000.
    CarryNine(out, start);
    TrimDecimals(out);
    // A promotable zero is written bare, with neither prefix nor suffix.
    if (promote && (*out)[start] == '0')
        return;
    // Keeps the index 4 + exponent within the nine prefix letters.
    exponent = std::clamp(exponent, -4, 4);
    if (exponent != 0)
        out->push_back(kPrefixLetters[4 + exponent]);
    out->append(Suffix(unit, code));
}

// One segment of picas or points: the whole part when not zero; points add their decimals.
void PicaSegment(const Unit& unit, int32_t code, uint64_t whole, uint32_t fraction,
    std::string* out)
{
    std::string segment;
    if (whole != 0)
        segment = std::to_string(whole);
    if (code == kUnitPoint) {
        // The carry needs a digit before the point: 0.9999 becomes 1.0000. If the text still trims
        // down to a plain 0, it is dropped along with its suffix.
        if (whole == 0)
            segment = "0";
        segment.push_back('.');
        for (int i = 0; i < 4; i++)
            segment.push_back(NextDigit(&fraction));
        CarryNine(&segment, 0);
        TrimDecimals(&segment);
        if (segment == "0")
            segment.clear();
    }
    if (!segment.empty())
        out->append(segment).append(Suffix(unit, code));
}

void PicasAndPoints(const Unit& unit, uint64_t whole, uint32_t fraction, std::string* out)
{
    const size_t start = out->size();
    uint64_t points = 0;
    uint32_t pointFraction = 0;
    if (unit.code == kUnitPoint && whole < 6) {
        PicaSegment(unit, kUnitPoint, whole, fraction, out);
    } else {
        if (unit.code == kUnitPoint) {
            points = whole % 6;
            pointFraction = fraction;
            whole /= 6;
        } else {
            const uint32_t six = fraction * 6;
            points = six >> 16;
            pointFraction = six & 0xFFFF;
        }
        PicaSegment(unit, kUnitPica, whole, 0, out);
        PicaSegment(unit, kUnitPoint, points, pointFraction, out);
    }
    // Both segments can come out empty, for zero or for a fraction too small for four decimals.
    if (out->size() == start)
        out->push_back('0');
}

// Only whole units are counted; the caller passes no fraction. 30 inches give 10 * 2 for the feet
// and (6 * 8333 + 9999) / 10000 = 5 for the rest, so 25 tenths, which ShownText turns into 2.5'.
// Zero gets no suffix, and so no mark there either.
void Imperial(const Unit& unit, uint64_t whole, std::string* out)
{
    int32_t code = unit.code;
    if (code == kUnitInch) {
        // Tenths of a foot: 0.8333 of a tenth per inch, rounded up.
        const uint64_t rest = whole >= 12 ? whole % 12 : whole;
        whole = (whole >= 12 ? 10 * (whole / 12) : 0) + (rest * 8333 + 9999) / 10000;
        code = kUnitFoot;
    }
    if (whole != 0)
        out->append(std::to_string(whole)).append(Suffix(unit, code));
    else
        out->push_back('0');
}

} // namespace

std::string Unit::ShownText(const char* formatted) const
{
    std::string text = formatted ? formatted : "";
    if (code >= kUnitInch && code <= kUnitMile && !text.empty() && text.back() == 'q') {
        text.pop_back();
        if (promotable && code == kUnitInch) {
            // Tenths of a foot, written as feet with their one decimal.
            const size_t first = text.find_first_of("0123456789");
            if (first != std::string::npos) {
                std::string digits = text.substr(first);
                // Pads to two digits so that one is left for the feet: 5 becomes 05 and then 0.5',
                // while 20 becomes 2'.
                if (digits.size() < 2)
                    digits.insert(0, 2 - digits.size(), '0');
                const char tenth = digits.back();
                digits.pop_back();
                text = text.substr(0, first) + digits
                    + (tenth != '0' ? std::string(".") + tenth : "");
            }
            return text + "'";
        }
        static const char* const kMarks[] = {"\"", "'", "yd", "mi"};
        return text + kMarks[code];
    }
    // The prefix letters and the degree sign are the program font's own bytes; the angstrom's
    // byte is its letter there.
    if (code == kUnitAngstrom && !text.empty() && uint8_t(text.back()) == 0x8F)
        text.back() = char(0xC5);
    return text;
}

// The symbol passes through a local buffer because SetSymbol clears its field before reading the
// text; this way copying a unit onto itself keeps the symbol.
void Unit::Copy(const Unit& other)
{
    code = other.code;
    promotable = other.promotable;
    prefixExponent = other.prefixExponent;
    scale = other.scale;
    origin = other.origin;
    char text[8];
    other.GetSymbol(text, sizeof text);
    SetSymbol(text);
}

void Unit::SetSymbol(const char* text)
{
    // Clearing first and copying at most seven bytes leaves the eighth as terminator. Null gives
    // an empty symbol, and `text` must not point into this same field.
    std::memset(symbol, 0, sizeof symbol);
    if (text != nullptr)
        std::memcpy(symbol, text, strnlen(text, sizeof symbol - 1));
}

void Unit::GetSymbol(char* buffer, size_t length) const
{
    if (buffer == nullptr || length == 0)
        return;
    // In a short buffer the terminator replaces the last byte copied, so a length of 4 yields
    // three characters at most.
    const size_t n = std::min(length, sizeof symbol);
    std::memcpy(buffer, symbol, n);
    buffer[length - 1] = 0;
}

void Unit::FormatLength(Fixed length, char* out, size_t size) const
{
    if (out == nullptr || size == 0)
        return;
    // 64 bits hold the difference of any two 16.16 values, and the magnitude times the factor
    // below stays under 2^63.
    const int64_t value = int64_t(length) - int64_t(origin);
    uint64_t magnitude = uint64_t(value < 0 ? -value : value);
    bool negative = value < 0;
    // A negative scale flips the sign, but a zero must not gain a minus.
    if (scale < 0)
        negative = magnitude != 0 && !negative;
    const uint64_t factor = uint64_t(scale < 0 ? -int64_t(scale) : int64_t(scale));
    // 3.0 at a scale of 0.5 is 0x30000 * 0x8000 >> 16 = 0x18000: whole 1, fraction 0x8000, shown
    // as 1.5m by a promotable metre.
    if (factor != 0x10000)
        magnitude = (magnitude * factor) >> 16; // exact 16.16 product, cut toward zero
    const uint64_t whole = magnitude >> 16;
    const uint32_t fraction = uint32_t(magnitude & 0xFFFF);

    std::string text(1, negative ? '-' : ' ');
    if (promotable && code >= kUnitInch && code <= kUnitMile)
        Imperial(*this, whole, &text);
    else if (promotable && (code == kUnitPoint || code == kUnitPica))
        PicasAndPoints(*this, whole, fraction, &text);
    else
        DecimalRule(*this, whole, fraction, &text);

    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

namespace {

// By preference unit number.
constexpr UnitChoice kUnitChoices[kUnitChoiceCount] = {
    {0, "Custom", "Custom", kUnitCustom, 0},
    {1, "Inch", "in", kUnitInch, 0},
    {2, "Foot", "ft", kUnitFoot, 0},
    {3, "Yard", "yd", kUnitYard, 0},
    {4, "Mile", "Mi", kUnitMile, 0},
    {5, "Millimeter", "mm", kUnitMetre, -1},
    {6, "Centimeter", "cm", kUnitCentimetre, 0},
    {7, "Meter", "m", kUnitMetre, 0},
    {8, "Kilometer", "km", kUnitMetre, 1},
    {9, "Pica", "p", kUnitPica, 0},
    {10, "Point", "pt", kUnitPoint, 0},
    {11, "Angstrom", "\x8F", kUnitAngstrom, 0},
    {12, "Parsec", "pc", kUnitParsec, 0},
};

void CopyText(char* buffer, size_t size, const char* text)
{
    // A null or zero-sized buffer is skipped, so GetUnitName can be asked for just one of its two
    // texts.
    if (buffer == nullptr || size == 0)
        return;
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

} // namespace

const UnitChoice& UnitChoiceOf(int32_t number)
{
    // The number serves as the table index, so each row must stay at the position of its own
    // number.
    return number >= 0 && number < kUnitChoiceCount ? kUnitChoices[number] : kUnitChoices[1];
}

int32_t UnitNumberAtMenuPosition(int32_t position)
{
    if (position < 1 || position > kUnitChoiceCount)
        return -1;
    // 19 - position swaps 9 and 10; the last position, 13, stands for custom, number 0.
    if (position == 9 || position == 10)
        return 19 - position;
    return position == kUnitChoiceCount ? 0 : position;
}

int32_t UnitMenuPosition(int32_t number)
{
    if (number == 9 || number == 10)
        return 19 - number;
    return number >= 1 && number <= 12 ? number : kUnitChoiceCount;
}

int32_t GetUnitName(int32_t position, char* name, size_t nameSize, char* abbreviation,
    size_t abbreviationSize)
{
    const int32_t number = UnitNumberAtMenuPosition(position);
    // Position 13 also answers 0, as custom's number, but it does fill the buffers.
    if (number < 0)
        return 0;
    const UnitChoice& choice = kUnitChoices[number];
    CopyText(name, nameSize, choice.name);
    CopyText(abbreviation, abbreviationSize, choice.abbreviation);
    return number;
}

// The unit's origin is left as it was. An unknown number gives the inch's code and prefix.
void UnitFromPreferences(const UnitPreferences& preferences, Unit* unit)
{
    const int32_t number = preferences.rulerUnit;
    const UnitChoice& choice = UnitChoiceOf(number);
    unit->SetCode(choice.code);
    unit->SetPrefixExponent(choice.prefixExponent);
    // This reads the code set above, so SetCode has to come first. A built-in unit has any earlier
    // custom symbol emptied.
    unit->SetSymbol(unit->GetCode() == kUnitCustom ? preferences.customSymbol : "");
    // A unit of no size would divide every length by zero: such a stored size counts as one.
    unit->SetScale(DoubleToFixed(preferences.size > 0 ? preferences.size : 1.0));
    unit->SetPromotable(preferences.promotable != 0);
}
