// The coordinate info bar: each read-out computed from the measure record and the view's
// projection and written in its unit; in the running editor it stands under the colour bar in
// the tool windoid and follows the pointer over the design view in the preferences' unit.
#include "tests/editors/EditorWindowsFixture.h"

#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/InfoPalette.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "tests/support/WaitUntil.h"
#include "win32/golden_util.h"

#include <cmath>
#include <string>

namespace {

// The first tests drive an info bar that stands alone: a measure record goes in through
// UpdateValues and the shown field's text comes out, with leading spaces cut before it is
// compared. The later tests open the running editor, move or drag a simulated pointer over the
// canvas, and compare the bar's text with text they format themselves from the canvas's last world
// point. In both, ShowFields picks the fields first, and a place in the shown list is not the same
// as a field number. Lengths and angles are 16.16 fixed point, which InfoBarF makes from plain
// numbers, so 2.5 becomes 163840.
constexpr Fixed InfoBarF(double v) { return Fixed(v * 65536.0); }

// Cuts leading spaces only, from its own copy of the text; trailing ones stay and still count in a
// comparison. Text of nothing but spaces comes back empty.
std::string InfoBarTrim(std::string s)
{
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// A bar on its own with a view of the given orientation; plain numbers (no unit symbol).
struct InfoBarRig {
    explicit InfoBarRig(int orientation)
    {
        view.SetOrientation(orientation);
        bar.SetViewState(&view);
        Unit plain;
        plain.SetCode(kUnitNumber);
        plain.SetPromotable(0);
        bar.SetUnits(plain);
    }
    // Replaces the bar's list with the one field asked for, so place 0 is that field whatever an
    // earlier call showed. The order matters: the field must be on show before the record is
    // applied and its text read.
    std::string Show(int number, const MeasureRecord& r)
    {
        const int16_t n = int16_t(number);
        bar.ShowFields(1, &n);
        bar.UpdateValues(r);
        return InfoBarTrim(bar.ShownField(0)->ValueText());
    }
    // Declared before the bar, which is given its address, so that it is built first and destroyed
    // last.
    DesignViewState view;
    InfoPalette bar;
};

TEST(InfoBar, FieldsHaveTheirLabelsAndDeltaMarks)
{
    InfoPalette bar;
    // One character per field number, here and in the marks below: field 10 is 'l' with mark 0,
    // field 12 is 'a' with mark 1. A field put in the middle shifts both strings, and with them
    // the numbers used throughout these tests.
    const char* labels = "hvhvxyzxyzlaahvxyzfd";
    const std::string deltas = "00110001110011100000";
    for (int i = 0; i < kInfoFieldCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(bar.Field(i), nullptr);
        EXPECT_EQ(bar.Field(i)->StoredText(), std::string(1, labels[i]));
        EXPECT_EQ(bar.Field(i)->GetDeltaFlag(), deltas[size_t(i)] - '0');
        EXPECT_EQ(bar.Field(i)->GetNumber(), i);
    }
    // Twenty labels make 19 the last field number; the number just past it answers null.
    EXPECT_EQ(bar.Field(20), nullptr);
    EXPECT_EQ(bar.GetUnit(kInfoUnitPercent).code, kUnitCustom);
    EXPECT_EQ(bar.GetUnit(kInfoUnitAngle).code, kUnitDegree);
}

TEST(InfoBar, ReadOutsFollowTheTableOfFields)
{
    struct Case {
        const char* what;
        int orientation, field;
        FixedPoint3 start, current, base;
        double angle;
        const char* shows;
    };
    const FixedPoint3 o{0, 0, 0};
    // Ratios compare distances from the base: start 0, current 2 and base 4 give (2 - 4) / (0 -
    // 4), or 50%. Angles are folded by a full turn, 270 to -90 and 200 to -160, yet 180.5 stays as
    // it is, so the fold does not begin right at 180. Length is the straight distance: 3 and 4
    // give 5.
    const Case cases[] = {
        {"top h", 1, 0, o, {InfoBarF(10), InfoBarF(4), 0}, o, 0, "10"},
        {"top v", 1, 1, o, {InfoBarF(10), InfoBarF(4), 0}, o, 0, "4"},
        // The bottom view's X runs the other way; the read-out turns it back.
        {"bottom h", 2, 0, o, {InfoBarF(10), 0, 0}, o, 0, "10"},
        {"bottom x", 2, 4, o, {InfoBarF(10), 0, 0}, o, 0, "10"},
        {"front v is z", 3, 1, o, {0, 0, InfoBarF(7)}, o, 0, "7"},
        {"top dh", 1, 2, {InfoBarF(3), 0, 0}, {InfoBarF(10), 0, 0}, o, 0, "7"},
        {"top dv", 1, 3, {0, InfoBarF(9), 0}, {0, InfoBarF(4), 0}, o, 0, "-5"},
        {"dx", 1, 7, {InfoBarF(2), 0, 0}, {InfoBarF(10), 0, 0}, o, 0, "8"},
        {"length", 1, 10, o, {InfoBarF(3), InfoBarF(4), 0}, o, 0, "5"},
        {"angle 270", 1, 11, o, o, o, 270, "-90\xB0"},
        {"angle 180.5", 1, 11, o, o, o, 180.5, "180.5\xB0"},
        {"delta angle 200", 1, 12, o, o, o, 200, "-160\xB0"},
        // A resize whose base lies on the start's view X keeps 100%.
        {"ratio fallback", 1, 13, o, {InfoBarF(5), 0, 0}, {0, InfoBarF(3), 0}, 0, "100%"},
        {"ratio half", 1, 14, o, {0, InfoBarF(2), 0}, {0, InfoBarF(4), 0}, 0, "50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so no value or text kept from the case before can decide the
        // result.
        InfoBarRig rig(c.orientation);
        MeasureRecord r;
        r.start = c.start;
        r.current = c.current;
        r.base = c.base;
        // The angle read-outs take their degrees from this slot of the record, in fixed point like
        // the lengths.
        r.extra[2] = InfoBarF(c.angle);
        EXPECT_EQ(rig.Show(c.field, r), c.shows);
    }
}

TEST(InfoBar, HorizontalAndVerticalReadOutsCountFromTheRulersOrigins)
{
    InfoBarRig rig(1);
    rig.bar.SetRulerOrigins(InfoBarF(4), InfoBarF(-2));
    MeasureRecord r;
    r.start = FixedPoint3{InfoBarF(1), InfoBarF(1), 0};
    r.current = FixedPoint3{InfoBarF(10), InfoBarF(1), 0};
    // Each origin is subtracted from the current point: 10 - 4 = 6 across, and 1 - (-2) = 3 down
    // the next line. The difference below is 10 - 1 = 9, untouched by either origin.
    EXPECT_EQ(rig.Show(0, r), "6");
    EXPECT_EQ(rig.Show(1, r), "3");
    // A difference has no origin.
    EXPECT_EQ(rig.Show(2, r), "9");
    // A new unit keeps the origins.
    Unit cm;
    cm.SetCode(kUnitCentimetre);
    cm.SetPromotable(0);
    rig.bar.SetUnits(cm);
    char want[kUnitTextSize];
    // Set only after the bar was handed the unit, so the origin in the bar's text has to be the
    // one SetRulerOrigins gave it.
    cm.origin = InfoBarF(4);
    cm.FormatLength(InfoBarF(10), want);
    EXPECT_EQ(rig.Show(0, r), InfoBarTrim(cm.ShownText(want).c_str()));
}

TEST(InfoBar, ShownFieldsStackDownTheBarAndOnlyChangesAreWrittenUnlessForced)
{
    InfoBarRig rig(1);
    const int16_t six[] = {0, 1, 2, 3, 10, 11};
    rig.bar.ShowFields(6, six);
    ASSERT_EQ(rig.bar.ShownCount(), 6);
    RECT sixth;
    rig.bar.ShownField(5)->GetRect(&sixth);
    EXPECT_EQ(sixth.top, 70);
    EXPECT_EQ(sixth.bottom, 80);
    EXPECT_EQ(sixth.left, 10);
    // More than eight, or numbers out of range, are left out.
    const int16_t many[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 25};
    // Ten of these twelve numbers are valid, so the limit is what cuts the list here, not just the
    // two bad ones.
    rig.bar.ShowFields(12, many);
    EXPECT_EQ(rig.bar.ShownCount(), kInfoShownMax);
    const int16_t bad[] = {-1, 20, 7};
    // The two bad numbers leave no gap: field 7, third in the list, becomes the first one shown.
    rig.bar.ShowFields(3, bad);
    ASSERT_EQ(rig.bar.ShownCount(), 1);
    EXPECT_EQ(rig.bar.ShownField(0)->GetNumber(), 7);

    // A field whose value is the same keeps its text; a forced record writes it again.
    const int16_t one = 0;
    // A list of one entry, and that entry is field number 0.
    rig.bar.ShowFields(1, &one);
    InfoField* f = rig.bar.ShownField(0);
    MeasureRecord r;
    r.current = FixedPoint3{InfoBarF(3), 0, 0};
    rig.bar.UpdateValues(r);
    EXPECT_EQ(InfoBarTrim(f->ValueText()), "3");
    // Text planted behind the bar's back. The value is still 3, so the next update leaves the text
    // alone, which shows that it is the value that gets compared and not the text; the forced
    // update then writes 3 over it.
    f->SetValueText("stale");
    rig.bar.UpdateValues(r);
    EXPECT_EQ(f->ValueText(), "stale");
    r.flags = kMeasureForce;
    rig.bar.UpdateValues(r);
    EXPECT_EQ(InfoBarTrim(f->ValueText()), "3");
}

TEST(InfoBar, DepthReadOutsComeFromTheDocumentsRangeAlongTheDepthAxis)
{
    struct InfoBarSupervisor : Controller {
        Preferences preferences;
        // The pane reaches the preferences through its supervisor, so this stand-alone one answers
        // with its own set and no document is needed.
        Preferences* ForwardQuery() override { return &preferences; }
    } supervisor;
    ViewPane view;
    view.SetKind(kDesignViewKind);
    view.SetSupervisor(&supervisor);
    DefaultPreferences* d = supervisor.preferences.Defaults();
    ASSERT_NE(d, nullptr);
    // The ends are given the wrong way round on purpose: the read-outs must still show the lower
    // end, 2, and the extent, 8 - 2 = 6. The top view looks along z, so fields 6 and 9 (z and its
    // difference) show the same two numbers although the record holds no depth.
    d->from = FixedPoint3{0, 0, InfoBarF(8)};
    d->to = FixedPoint3{0, 0, InfoBarF(2)};
    // Declared after the pane and the supervisor, so the bar is destroyed while both still stand.
    InfoBarRig rig(1);
    rig.bar.SetPane(&view);
    MeasureRecord r;
    EXPECT_EQ(rig.Show(18, r), "2");
    EXPECT_EQ(rig.Show(19, r), "6");
    EXPECT_EQ(rig.Show(6, r), "2");
    EXPECT_EQ(rig.Show(9, r), "6");
}

// ---------------------------------------------------------------------------------------------
// In the running editor

class InfoBarShellTest : public DesignViewShellTest {
protected:
    void Open()
    {
        DesignViewShellTest::Open();
        // An ASSERT in the base class's Open leaves only that function, so without this check a
        // failed start would go on to use a null view.
        if (HasFatalFailure())
            return;
        bar = view->GetInfoBar();
        ASSERT_NE(bar, nullptr);
    }
    std::string Shown(int k) const
    {
        InfoField* f = bar->ShownField(k);
        // The marker tells a place with no field from a field whose text is empty.
        return f != nullptr ? InfoBarTrim(f->ValueText()) : "<none>";
    }
    TestImage WindowPicture()
    {
        Window* tools = child->GetToolWindoid();
        return golden::WindowPicture(
            {child->GetDesignWindow()->GetHWND(), tools ? tools->GetHWND() : nullptr});
    }

    InfoPalette* bar = nullptr;
};

TEST_F(InfoBarShellTest, TheBarStandsUnderTheColourBarInTheToolWindoid)
{
    Open();
    Window* tools = child->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(bar->GetWindow(), tools);
    const RECT c = view->colourBar->FrameRect(), b = bar->FrameRect();
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.right, c.right);
    // The two frames overlap by one pixel row: a colour bar whose bottom is 60 puts the info bar's
    // top at 59.
    EXPECT_EQ(b.top, c.bottom - 1);
    EXPECT_EQ(b.bottom - b.top, kInfoBarHeight);
    RECT client;
    GetClientRect(tools->GetHWND(), &client);
    EXPECT_GE(client.bottom, b.bottom - 1);
    // The pointer's h and v, then the depth range: what a design view shows while nothing drags.
    ASSERT_EQ(bar->ShownCount(), 4);
    EXPECT_EQ(bar->ShownField(0)->GetNumber(), 0);
    EXPECT_EQ(bar->ShownField(1)->GetNumber(), 1);
    EXPECT_EQ(bar->ShownField(2)->GetNumber(), 18);
    EXPECT_EQ(bar->ShownField(3)->GetNumber(), 19);
}

TEST_F(InfoBarShellTest, MovingThePointerShowsItsPlaceInThePreferencesUnit)
{
    Open();
    Preferences* preferences = Model()->GetPreferences();
    ASSERT_NE(preferences, nullptr);
    struct Case {
        int unitIndex;
        const char* symbol;
    };
    // Inch, centimetre, metre and a custom unit.
    const Case units[] = {{1, ""}, {6, "m"}, {7, "m"}, {0, "tk"}};
    const POINT points[] = {{40, 30}, {123, 77}, {200, 150}};
    for (const Case& u : units) {
        SCOPED_TRACE(u.unitIndex);
        preferences->Units()->rulerUnit = int16_t(u.unitIndex);
        std::snprintf(preferences->Units()->customSymbol, sizeof preferences->Units()->customSymbol,
            "%s", "tk");
        // Changing the preferences record is not enough; the view takes up the new unit in this
        // call, so it must come before the ruler's unit is read.
        view->ApplyPreferences(preferences, 1);
        Pump();
        const Unit& rulerUnit = view->GetHorizontalRuler()->GetUnitRecord();
        for (const POINT& p : points) {
            SCOPED_TRACE(p.x);
            MoveTo(canvas, p.x, p.y);
            ASSERT_TRUE(testwait::WaitUntil([&] { return Shown(0) != "" && Shown(0) != "<none>"; }));
            // The read-out is the snapped point, in the rulers' unit, from the rulers' origin.
            Unit h = rulerUnit, v = rulerUnit;
            // The origin is the position of the ruler's marker 2, or 0 when there is none. It goes
            // into copies, so the ruler's own unit is not changed.
            h.origin = view->GetHorizontalRuler()->GetMarker(2) != nullptr
                ? view->GetHorizontalRuler()->GetMarker(2)->position : 0;
            v.origin = view->GetVerticalRuler()->GetMarker(2) != nullptr
                ? view->GetVerticalRuler()->GetMarker(2)->position : 0;
            char wantH[kUnitTextSize], wantV[kUnitTextSize];
            h.FormatLength(canvas->GetLastWorldPoint().x, wantH);
            v.FormatLength(canvas->GetLastWorldPoint().y, wantV);
            // Drawn with the unit's own mark.
            EXPECT_EQ(Shown(0), InfoBarTrim(h.ShownText(wantH).c_str()));
            EXPECT_EQ(Shown(1), InfoBarTrim(v.ShownText(wantV).c_str()));
            EXPECT_NE(Shown(0).find(u.symbol), std::string::npos) << Shown(0);
            EXPECT_EQ(view->GetMeasure().current.x, canvas->GetLastWorldPoint().x);
        }
    }
}

TEST_F(InfoBarShellTest, ADragShowsItsSizeAndLengthAndReleasingGoesBackToThePointersPlace)
{
    Open();
    Model()->GetPreferences()->Units()->rulerUnit = 7;
    view->ApplyPreferences(Model()->GetPreferences(), 1);
    Pump();
    // The list of six fields expected below belongs to this tool; with another one the test would
    // be checking the wrong list.
    ASSERT_EQ(view->GetCurrentTool(), 56);
    const POINT a{60, 50}, b{160, 125};
    POINT p{a.x, a.y};
    ClientToScreen(canvas->GetHWND(), &p);
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y);
    Pump();
    // Copied after the press and before any move; read later, it would equal the end point and
    // every difference would be 0.
    const FixedPoint2 start = canvas->GetLastWorldPoint();
    // A stop halfway, at (110, 87), so that the drag reaches its end in more than one move.
    MoveTo(canvas, (a.x + b.x) / 2, (a.y + b.y) / 2);
    MoveTo(canvas, b.x, b.y);
    const FixedPoint2 end = canvas->GetLastWorldPoint();
    // The Select tool's drag: h, v, their differences, the length and the angle.
    ASSERT_EQ(bar->ShownCount(), 6);
    const int want[] = {0, 1, 2, 3, 10, 11};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(bar->ShownField(k)->GetNumber(), want[k]);
    const Unit& length = bar->GetUnit(kInfoUnitLength);
    // Differences and lengths are measured from nowhere, so a ruler origin must not leak into this
    // unit.
    EXPECT_EQ(length.origin, 0);
    char dh[kUnitTextSize], dv[kUnitTextSize], l[kUnitTextSize];
    length.FormatLength(end.x - start.x, dh);
    length.FormatLength(end.y - start.y, dv);
    // Worked out in doubles because squares of fixed-point values outgrow 32 bits: 100 units is
    // 6553600, whose square is about 4.3e13. The root is rounded to the nearest fixed-point step.
    const double dx = double(end.x - start.x), dy = double(end.y - start.y);
    length.FormatLength(Fixed(std::llround(std::sqrt(dx * dx + dy * dy))), l);
    EXPECT_EQ(Shown(2), InfoBarTrim(length.ShownText(dh).c_str()));
    EXPECT_EQ(Shown(3), InfoBarTrim(length.ShownText(dv).c_str()));
    EXPECT_EQ(Shown(4), InfoBarTrim(length.ShownText(l).c_str()));
    // Down the screen is down the view: the vertical difference is negative.
    EXPECT_EQ(Shown(3).front(), '-');
    p = POINT{b.x, b.y};
    ClientToScreen(canvas->GetHWND(), &p);
    TestMouseUp(p.x, p.y);
    Pump();
    // One more move with the button up, after which the list is back to the four idle fields, with
    // the depth range at place 2 again.
    MoveTo(canvas, b.x + 5, b.y);
    EXPECT_EQ(bar->ShownCount(), 4);
    EXPECT_EQ(bar->ShownField(2)->GetNumber(), 18);
}

TEST_F(InfoBarShellTest, TheBarInTheToolWindoidLooksRight)
{
    Open();
    Model()->GetPreferences()->Units()->rulerUnit = 7;
    view->ApplyPreferences(Model()->GetPreferences(), 1);
    Pump();
    MoveTo(canvas, 123, 77);
    // The metre mark shows that the read-out has been written in the new unit; a picture taken
    // before that could hold the old text.
    ASSERT_TRUE(testwait::WaitUntil([&] { return Shown(0).find('m') != std::string::npos; }));
    golden::Compare(WindowPicture(), "info_bar.png");
}

} // namespace
