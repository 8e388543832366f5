// Lengths written by a unit read back through the number fields' parser: a table of lengths and
// units, round trips, the fourth-decimal rounding, negative values and feet and inches.
#include "framework/Controls.h"
#include "platform/Unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr Fixed LengthTextFixed(double v) { return Fixed(v * 65536.0); }

std::string LengthTextOf(const Unit& unit, Fixed value)
{
    char text[kUnitTextSize];
    unit.FormatLength(value, text, sizeof text);
    return text;
}

} // namespace

// Decimal texts in a plain or scaled unit parse back to the shown number, within one shown
// decimal of the length, and show again within one decimal of themselves.
TEST(LengthText, DecimalTextsReadBackAsTheyShow)
{
    const struct {
        const char* what;
        int32_t code;
        double scale;
        const char* suffix;
    } units[] = {{"plain number", kUnitNumber, 1.0, ""}, {"metres", kUnitMetre, 1.0, "m"},
        {"inches in centimetres", kUnitCentimetre, 2.54, "cm"},
        {"half scale in points", kUnitPoint, 0.5, ""}};
    const double lengths[] = {0, 1, -1, 0.5, -0.5, 12.25, 0.0001, 0.00009, 0.99995, -0.99995,
        19.99996, 123.4567, -123.4567, 3000.125, 0.3333333, -0.6666666, 1e-5, -1e-5};
    for (const auto& u : units) {
        Unit unit;
        unit.SetCode(u.code);
        unit.SetPromotable(0);
        unit.SetScale(LengthTextFixed(u.scale));
        for (double length : lengths) {
            const Fixed value = LengthTextFixed(length);
            const std::string text = LengthTextOf(unit, value);
            SCOPED_TRACE(std::string(u.what) + ": " + std::to_string(length) + " as '" + text + "'");
            // The sign column, then the number, then the suffix.
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text[0], value < 0 ? '-' : ' ');
            ASSERT_EQ(text.substr(text.size() - std::strlen(u.suffix)), u.suffix);
            const std::string number = text.substr(0, text.size() - std::strlen(u.suffix));
            int32_t back = 0;
            ASSERT_EQ(ParseFeetInches(number.c_str(), &back, kLengthMetric), 1);
            const double shown = FixedToDouble(value) * FixedToDouble(LengthTextFixed(u.scale));
            // Four decimals cut, or carried up from a last 9, and the parser's own 16.16 step.
            EXPECT_NEAR(FixedToDouble(back), shown, 0.0001 + 2.0 / 65536);
            // Shown again, the value read back is at most one in the last decimal away: both the
            // text and the parser cut toward zero.
            const double scale = FixedToDouble(LengthTextFixed(u.scale));
            const std::string again = LengthTextOf(unit, Fixed(std::lround(back / scale)));
            int32_t twice = 0;
            ASSERT_EQ(ParseFeetInches(again.substr(0, again.size() - std::strlen(u.suffix)).c_str(),
                          &twice, kLengthMetric),
                1)
                << again;
            EXPECT_NEAR(FixedToDouble(twice), FixedToDouble(back), 0.0001 + (scale + 2) / 65536)
                << again;
        }
    }
}

// Whole inches: the unit shows tenths of a foot, rounded up, which never fall short of the feet
// and inches the number fields write and read.
TEST(LengthText, FeetAndInchesAgreeWithTheTenthsOfAFoot)
{
    Unit inches;
    inches.SetCode(kUnitInch);
    for (int n = -40; n <= 400; n++) {
        SCOPED_TRACE(n);
        char feetInches[64];
        FormatFeetInches(feetInches, sizeof feetInches, n << 16, kLengthFeetInches);
        int32_t back = 0;
        ASSERT_EQ(ParseFeetInches(feetInches, &back, kLengthFeetInches), 1) << feetInches;
        EXPECT_EQ(back, n << 16) << feetInches;

        const std::string tenths = LengthTextOf(inches, n << 16);
        EXPECT_EQ(tenths[0], n < 0 ? '-' : ' ');
        if (n == 0) {
            EXPECT_EQ(tenths, " 0");
            continue;
        }
        ASSERT_EQ(tenths.back(), 'q') << tenths;
        const double feet = std::atoi(tenths.c_str() + 1) / 10.0;
        const double exact = std::abs(n) / 12.0;
        EXPECT_GE(feet + 1e-9, exact) << tenths;
        EXPECT_LT(feet, exact + 0.1) << tenths;
    }
}
