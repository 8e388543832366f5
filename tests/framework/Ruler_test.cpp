// The ruler's arithmetic: the division it chooses at each zoom and unit, where its ticks fall and
// what they are worth, snapping, and the saved scale state.
#include "RulerView.h"
#include "framework/Ruler.h"

#include "platform/Services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr Fixed RulerFixed(double v) { return Fixed(v * 65536.0); }

int g_beeps = 0;

class RulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_beeps = 0;
        SysBeepHook = [] { g_beeps++; };
    }
    void TearDown() override { SysBeepHook = nullptr; }

    static Unit UnitOf(int32_t code)
    {
        Unit u;
        u.SetCode(code);
        return u;
    }
};

// The zoom picks the first row of the unit's rows whose major interval comes to more than 50 and
// less than 130 pixels; zooming past either end of the table beeps and keeps the spacing.
TEST_F(RulerTest, TheDivisionFollowsTheUnitAndTheZoom)
{
    struct Case {
        const char* name;
        int32_t code;
        double before; // the scale the ruler had, which fixes the spacing it keeps
        double scale;
        double interval;
        int spacing, subdivisions, medium, beeps;
    } cases[] = {
        {"feet at 1:1 take the row of 60", 0, 1.0, 1.0, 60, 60, 10, 1, 0},
        {"metres at 1:1 pass the row of exactly 50", 7, 1.0, 1.0, 100, 100, 10, 10, 0},
        {"metres at 2.6", 7, 1.0, 2.6, 20, 52, 10, 10, 0},
        {"feet: a row of exactly 50 moves on", 0, 1.0, 50.0 / 30, 60, 100, 10, 1, 0},
        {"feet: the last row at exactly 50 ends at 50", 0, 1.0, 50.0 / 6000, 6000, 50, 10, 4, 0},
        {"metres: zoomed in past the first row", 7, 1.0, 131, 1, 100, 10, 10, 1},
        {"metres: exactly 130 in the first row moves on", 7, 1.0, 130, 2, 100, 10, 10, 0},
        {"metres: zoomed out past the last row", 7, 1.0, 0.001, 5000, 100, 10, 10, 1},
        {"inches in twelfths", 1, 1.0, 1000, 5461.0 / 65536, 83, 8, 3, 0},
        {"inches in halves", 1, 1.0, 200, 0.5, 100, 12, 5, 0},
        {"inches in tens", 1, 1.0, 10, 10, 100, 10, 4, 0},
        {"code 3 at 1:1", 3, 1.0, 1.0, 100, 100, 10, 10, 0},
        {"the thirty row has five subdivisions", 0, 1.0, 2.0, 30, 60, 5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ruler r;
        r.SetUnitRecord(UnitOf(c.code));
        r.SetScale(c.before);
        g_beeps = 0;
        r.SetScale(c.scale);
        EXPECT_EQ(r.Interval(), Fixed(std::lround(c.interval * 65536)));
        EXPECT_EQ(r.Spacing(), c.spacing);
        EXPECT_EQ(r.Subdivisions(), c.subdivisions);
        EXPECT_EQ(r.MediumStep(), c.medium);
        EXPECT_EQ(g_beeps, c.beeps);
        // A major interval is always a whole number of pixels (to the scale's precision).
        EXPECT_NEAR(r.GetScale() * FixedToDouble(r.Interval()), c.spacing,
            FixedToDouble(r.Interval()) / 65536 + 1e-9);
        EXPECT_EQ(r.GetGridStep(), r.Interval() / r.Subdivisions());
    }
}

// World per pixel keeps its precision by doublings (at most ten) that PixelToWorld undoes.
TEST_F(RulerTest, WorldPerPixelIsDoubledForPrecisionAndUndoneInTheConversion)
{
    const double scales[] = {0.001, 0.05, 1.0, 2.6, 37.0, 900.0};
    for (double s : scales) {
        SCOPED_TRACE(s);
        Ruler r;
        r.SetScale(s);
        const double scale = r.GetScale();
        const double exact = r.Spacing() / FixedToDouble(r.Interval());
        const double w = FixedToDouble(r.WorldPerPixel());
        EXPECT_LE(r.ShiftCount(), 10);
        EXPECT_NEAR(w, std::ldexp(1.0 / exact, r.ShiftCount()), 1.0 / 65536);
        EXPECT_TRUE(w >= 512 || r.ShiftCount() == 10);
        EXPECT_NEAR(FixedToDouble(r.PixelToWorld(100, 0)), 100 / scale, 2e-3 * (1 + 100 / scale));
    }
}

struct Layout {
    const char* name;
    int32_t code;
    double scale;
    double origin;
    int orientation;
};

const Layout kLayouts[] = {
    {"feet 1:1 at 0", 0, 1.0, 0, 1},
    {"metres 2.6 at 7", 7, 2.6, 7, 1},
    {"metres 2.6 at -33.3", 7, 2.6, -33.3, 1},
    {"twelfths 200 at 1.01", 1, 200, 1.01, 1},
    {"metres 0.37 at 1234.5", 7, 0.37, 1234.5, 1},
    {"vertical feet 1:1 at 0", 0, 1.0, 0, 2},
    {"vertical metres 2.6 at 7", 7, 2.6, 7, 2},
    {"vertical metres 0.37 at -512", 7, 0.37, -512, 2},
};

// Wherever the origin is put, the major ticks land on whole pixels of their own values, every
// major interval holds as many ticks as subdivisions, and the kinds repeat with each interval.
TEST_F(RulerTest, MajorTicksFallOnTheirValuesAtEveryUnitZoomAndOrigin)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        Ruler r;
        r.SetOrientation(l.orientation);
        r.SetUnitRecord(UnitOf(l.code));
        r.SetScale(l.scale);
        r.Place(l.orientation == 2 ? RECT{0, 0, 20, 400} : RECT{0, 0, 400, 20});
        r.AlignOrigin(RulerFixed(l.origin));
        const auto& ticks = r.Ticks();
        ASSERT_FALSE(ticks.empty());
        EXPECT_LT(ticks.front().position, 0);
        EXPECT_GE(ticks.front().position, -r.Spacing());
        EXPECT_LT(ticks.back().position, 400);
        // The origin is the value at pixel 0, near where it was asked for.
        EXPECT_NEAR(FixedToDouble(r.Origin()), l.origin, 1.0 / r.GetScale() + 1e-3);
        EXPECT_EQ(r.PixelToWorld(0, 1), r.Origin());
        int majors = 0;
        for (size_t n = 0; n < ticks.size(); n++) {
            const bool major = n % size_t(r.Subdivisions()) == 0 && n > 0;
            EXPECT_EQ(ticks[n].kind == kTickMajor, major) << n;
            if (major) {
                majors++;
                const Fixed v = r.TickValue(int(n));
                EXPECT_EQ(v, r.LabelValue(int(n) / r.Subdivisions()));
                EXPECT_EQ(r.ValueToPixel(v, 1), ticks[n].position) << n;
                // Major values are whole intervals from the anchor.
                EXPECT_EQ(int64_t(v) % r.Interval(), 0);
                // A major interval is exactly the spacing.
                EXPECT_EQ(ticks[n].position - ticks[n - size_t(r.Subdivisions())].position,
                    r.Spacing());
            }
            if (n > 0) {
                EXPECT_GT(ticks[n].position, ticks[n - 1].position);
                // Values run with the pixels on horizontal rulers and against them on vertical
                // ones, a tick step apart; a major tick takes up what the steps leave over.
                const Fixed step = r.TickValue(int(n)) - r.TickValue(int(n) - 1);
                const Fixed want = major ? r.Interval() - (r.Subdivisions() - 1) * r.GetGridStep()
                                         : r.GetGridStep();
                EXPECT_EQ(step, l.orientation == 2 ? -want : want) << n;
            }
        }
        EXPECT_GE(majors, 1);
        // The first tick is the major value just beyond the origin on the side the ruler starts.
        if (l.orientation == 2)
            EXPECT_GT(r.FirstTickValue(), r.Origin());
        else
            EXPECT_LT(r.FirstTickValue(), r.Origin());
        EXPECT_LE(std::abs(int64_t(r.FirstTickValue()) - r.Origin()), int64_t(r.Interval()));
    }
}

TEST_F(RulerTest, TickKindsFollowTheSubdivisionsAndTheMediumStep)
{
    struct Case {
        int32_t code;
        double scale;
        const char* pattern; // one major interval after a major tick: M major, m medium, . minor
    } cases[] = {
        {0, 1.0, "M.m.m.m.m."},        // 10 and 1: every second tick medium
        {0, 0.6, "M....m...."},        // 10 and 4: the fifth
        {1, 1000, "M...m..."},         // 8 and 3
        {1, 200, "M.....m....."},      // 12 and 5
        {7, 1.0, "M........."},        // 10 and 10: no medium ticks
        {0, 2.0, "M...."},             // 5 and 6: none either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Ruler r;
        r.SetUnitRecord(UnitOf(c.code));
        r.SetScale(c.scale);
        r.Place(RECT{0, 0, 600, 20});
        const auto& ticks = r.Ticks();
        const size_t n = std::strlen(c.pattern);
        ASSERT_EQ(size_t(r.Subdivisions()), n);
        ASSERT_GT(ticks.size(), 2 * n + 1);
        for (size_t i = 0; i <= n; i++) {
            const char want = i == n ? 'M' : c.pattern[i];
            const int16_t kind = ticks[n + i].kind;
            const char got = kind == kTickMajor ? 'M' : kind == kTickMedium ? 'm' : '.';
            EXPECT_EQ(got, want) << i;
        }
    }
}

// Feet at 1:1: spacing 60 in ten subdivisions, ticks every 6 pixels from -60, majors at 0, 60...
TEST_F(RulerTest, SnappingTakesTheNearerTickAndTiesGoToTheLater)
{
    Ruler r;
    r.SetUnitRecord(UnitOf(0));
    r.SetScale(1.0);
    r.Place(RECT{0, 0, 200, 20});
    ASSERT_EQ(r.Ticks().back().position, 198);
    struct Case {
        int snap;
        int32_t pixel;
        int32_t snappedPixel;
        double value;
    } cases[] = {
        {1, 60, 60, 60},   // exactly on a major
        {1, 61, 60, 60},   // nearer the one before
        {1, 65, 66, 66},   // nearer the one after
        {1, 63, 66, 66},   // half-way: the later
        {1, -59, -60, -60},
        {0, 60, 60, 60},   // an exact hit has its tick's value without snapping too
        {0, 63, 63, 63},   // no snapping: the pixel's own value
        {1, 199, 199, 199}, // no tick at or beyond: the unsnapped value
        {0, 199, 199, 199},
        {1, 9000, 4800, 4800}, // limited first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.snap << " " << c.pixel);
        r.SetFlags(c.snap, 4);
        int32_t p = c.pixel;
        EXPECT_EQ(r.SnapPosition(&p), RulerFixed(c.value));
        EXPECT_EQ(p, c.snappedPixel);
    }
}

TEST_F(RulerTest, SnappingWithNoTickBeyondThePixelKeepsTheUnsnappedValue)
{
    for (int orientation : {1, 2}) {
        Ruler r;
        r.SetOrientation(orientation);
        r.SetUnitRecord(UnitOf(7));
        r.SetScale(2.6);
        r.Place(RECT{0, 0, 300, 300});
        r.AlignOrigin(RulerFixed(3.3));
        r.SetFlags(1, 4);
        const int32_t last = r.Ticks().back().position;
        for (int32_t pixel = last + 1; pixel < last + 8; pixel++) {
            int32_t p = pixel;
            EXPECT_EQ(r.SnapPosition(&p), r.PixelToWorld(pixel, 1)) << pixel;
            EXPECT_EQ(p, pixel);
        }
    }
}

TEST_F(RulerTest, VerticalRulersNegateThePixels)
{
    Ruler h, v;
    v.SetOrientation(2);
    for (Ruler* r : {&h, &v}) {
        r->SetScale(2.6);
        r->Place(RECT{0, 0, 300, 300});
        r->AlignOrigin(RulerFixed(20));
    }
    EXPECT_EQ(h.ValueToPixel(RulerFixed(30), 1), 26);
    EXPECT_EQ(v.ValueToPixel(RulerFixed(30), 1), -26);
    EXPECT_EQ(h.PixelToWorld(26, 1), h.Origin() + h.PixelToWorld(26, 0));
    EXPECT_LT(v.PixelToWorld(26, 1), v.Origin()); // downwards is smaller
    EXPECT_NEAR(v.PixelToWorld(26, 0), -h.PixelToWorld(26, 0), 1);
}

TEST_F(RulerTest, ValuesBeyondTheRulersReachAreClamped)
{
    Ruler r;
    r.SetScale(2.6);
    EXPECT_EQ(r.ValueToPixel(RulerFixed(20000), 1), 9600);
    EXPECT_EQ(r.ValueToPixel(RulerFixed(-20000), 1), -9600);
    EXPECT_EQ(r.ValueToPixel(RulerFixed(10), 1), 26);
    EXPECT_EQ(r.ValueToPixel(RulerFixed(-10), 1), -26);
    // Halves round up.
    Ruler h;
    h.SetScale(1.0); // metres: spacing 100 over an interval of 100
    EXPECT_EQ(h.ValueToPixel(RulerFixed(2.5), 1), 3);
    EXPECT_EQ(h.ValueToPixel(RulerFixed(-2.5), 1), -2);
    EXPECT_EQ(r.PixelToWorld(INT32_MAX, 0), Fixed(9600 * 65536));
    EXPECT_EQ(r.PixelToWorld(INT32_MIN + 1, 0), Fixed(-9600 * 65536));
    // The last usable pixel: world 9600 or 4800 pixels, whichever comes first.
    EXPECT_EQ(r.Limit(), 4800);
    Ruler far;
    far.SetScale(0.37);
    far.AlignOrigin(RulerFixed(100));
    EXPECT_EQ(far.Limit(),
        int32_t(9600 * far.GetScale()) - int32_t(FixedToDouble(far.Origin()) * far.GetScale()));
}

// The scroll bars cover at least 4800 world units either way in 4800 steps, more when the
// origin or the visible end lies further out; the page is a quarter of what the ruler shows.
TEST_F(RulerTest, TheScrollMappingCoversTheContentAndTheVisibleEnd)
{
    const struct {
        double origin;
        double range; // world units the 4800 scroll units cover either way
    } cases[] = {{0, 4800}, {-3000, 4800}, {7000, 7000 + 300 / 2.6}, {-9000, 9000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        Ruler r;
        r.SetScale(2.6);
        r.Place(RECT{0, 0, 300, 20});
        r.AlignOrigin(RulerFixed(c.origin));
        r.ComputeScrollMapping();
        // 4800 scroll units span the range.
        EXPECT_NEAR(FixedToDouble(r.PixelToDistance(4800)), c.range, 1.5);
        EXPECT_NEAR(r.DistanceToPixel(RulerFixed(c.range)), 4800, 2);
        EXPECT_NEAR(r.DistanceToPixel(r.PixelToDistance(1000)), 1000, 1);
        EXPECT_NEAR(r.ScrollPage(), r.DistanceToPixel(RulerFixed(300 / 2.6 / 4)), 1);
        EXPECT_GT(r.ScrollPage(), 0);
    }
}

TEST_F(RulerTest, CenterOnPutsTheValueMidRuler)
{
    for (int orientation : {1, 2}) {
        Ruler r;
        r.SetOrientation(orientation);
        r.SetScale(2.6);
        r.Place(RECT{0, 0, 400, 400});
        r.CenterOn(RulerFixed(75));
        // Pixels count from the ruler's start either way; on a vertical ruler values grow up.
        EXPECT_NEAR(r.ValueToPixel(RulerFixed(75), 1), 200, 1);
        if (orientation == 2)
            EXPECT_GT(r.PixelToWorld(100, 1), RulerFixed(75));
        else
            EXPECT_LT(r.PixelToWorld(100, 1), RulerFixed(75));
    }
}

TEST_F(RulerTest, TheLabelStepStepsThroughOneFiveTenTwentyForty)
{
    Ruler r;
    RulerScale s;
    r.GetUnits(&s); // a label step of 0 becomes the subdivisions
    EXPECT_EQ(r.LabelStep(), r.Subdivisions());
    // From 1 upwards, and back down.
    while (r.LabelStep() != 1)
        r.StepDivision(0);
    std::vector<int> up{1};
    for (int i = 0; i < 12; i++) {
        r.StepDivision(1);
        up.push_back(r.LabelStep());
    }
    EXPECT_EQ(up, (std::vector<int>{1, 5, 10, 20, 40, 80, 160, 320, 640, 1280, 1280, 1280, 1280}));
    std::vector<int> down;
    for (int i = 0; i < 4; i++) {
        r.StepDivision(0);
        down.push_back(r.LabelStep());
    }
    EXPECT_EQ(down, (std::vector<int>{640, 320, 160, 80}));
}

TEST_F(RulerTest, TheSavedScaleStateComesBackWhole)
{
    Ruler r;
    r.Place(RECT{0, 0, 300, 20});
    r.SetScale(2.6);
    RulerScale saved;
    r.GetUnits(&saved);
    const std::vector<RulerTick> before = r.Ticks();
    r.SetScale(0.05);
    ASSERT_NE(r.Interval(), saved.interval);
    r.SetUnits(saved);
    RulerScale again;
    r.GetUnits(&again);
    EXPECT_EQ(std::memcmp(&saved, &again, sizeof saved), 0);
    ASSERT_EQ(r.Ticks().size(), before.size());
    for (size_t i = 0; i < before.size(); i++)
        EXPECT_EQ(r.Ticks()[i].position, before[i].position);
    // A record that would divide by nothing is turned away.
    RulerScale broken = saved;
    broken.subdivisions = 0;
    r.SetUnits(broken);
    EXPECT_EQ(r.Subdivisions(), saved.subdivisions);
}

TEST_F(RulerTest, LabelsShowTheMajorValuesNegatedInViewsSeenFromBehind)
{
    const struct {
        int view;
        const char* shown;
    } cases[] = {{1, " 50q"}, {2, "-50q"}, {3, " 50q"}, {4, "-50q"}, {5, " 50q"}, {6, "-50q"},
        {7, "-50q"}, {8, " 50q"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        RulerView view;
        view.viewOrientation = c.view;
        Ruler h(&view), v(&view);
        v.SetOrientation(2);
        for (Ruler* r : {&h, &v}) {
            r->SetUnitRecord(UnitOf(0));
            r->SetScale(1.0);
            r->Place(RECT{0, 0, 300, 300});
        }
        char text[32];
        h.LabelText(1, text, sizeof text);
        EXPECT_STREQ(text, " 0");
        // 60 inches read as 50 tenths of a foot.
        h.LabelText(2, text, sizeof text);
        EXPECT_STREQ(text, c.shown);
        // Vertical rulers show values growing upwards, whatever the view.
        v.LabelText(2, text, sizeof text);
        EXPECT_STREQ(text, "-50q");
    }
}

// A plain number unit that is not promoted: a sign column, up to four decimals cut, a last 9
// carried, no zeros at the end.
TEST(RulerLabel, ValuesWithUpToFourDecimals)
{
    const struct {
        Fixed value;
        const char* text;
    } cases[] = {{0, " 0"}, {RulerFixed(12.5), " 12.5"}, {RulerFixed(-2), "-2"}, {341, " 0.0052"},
        {21845, " 0.3333"}, {RulerFixed(-0.5), "-0.5"}, {-1, "-0"}, {RulerFixed(4800), " 4800"},
        {RulerFixed(9600) + 6553, " 9600.1"}};
    Unit plain;
    plain.SetCode(kUnitNumber);
    plain.SetPromotable(0);
    for (const auto& c : cases) {
        char text[32];
        plain.FormatLength(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

// The labels under the major ticks are the ruler unit's formatted values, whatever the unit.
TEST_F(RulerTest, LabelsAreTheUnitsFormattedValues)
{
    for (int32_t code : {kUnitInch, kUnitPica, kUnitCentimetre, kUnitMetre, kUnitNumber}) {
        SCOPED_TRACE(code);
        Unit unit = UnitOf(code);
        Ruler r;
        r.SetUnitRecord(unit);
        r.SetScale(0.37);
        r.Place(RECT{0, 0, 600, 20});
        for (int m = 1; m <= 4; m++) {
            char shown[32], expected[32];
            r.LabelText(m, shown, sizeof shown);
            unit.FormatLength(r.LabelValue(m), expected, sizeof expected);
            EXPECT_STREQ(shown, expected) << m;
            EXPECT_EQ(shown[0], r.LabelValue(m) < 0 ? '-' : ' ');
        }
    }
}

TEST_F(RulerTest, LayoutBandsFollowTheFlags)
{
    struct Case {
        int flags, band;
    } cases[] = {{1, 12}, {2, 7}, {3, 19}, {0, 0}};
    for (const Case& c : cases) {
        Ruler r;
        r.SetFlags(c.flags, 1);
        RECT h{0, 0, 500, 500};
        POINT scroll{};
        r.ComputeLayout(&h, &scroll, 2, 0);
        EXPECT_EQ(r.Band(), c.band);
        EXPECT_EQ(h.bottom, c.band + 2);
        EXPECT_EQ(h.left, c.band + 2);
        r.SetOrientation(2);
        RECT v{0, 0, 500, 500};
        r.ComputeLayout(&v, &scroll, 2, 0);
        EXPECT_EQ(v.right, c.band + 2);
        EXPECT_EQ(v.top, c.band + 2);
    }
    Ruler r;
    RECT content;
    r.GetContentRect(&content);
    EXPECT_EQ(content.left, -4800);
    EXPECT_EQ(content.bottom, 4800);
}

} // namespace
