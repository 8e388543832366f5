// A view pane without a window: what the preferences set on its rulers and canvas, where its
// origin and depth-range markers are kept, and the zoom its tool commands give.
#include <gtest/gtest.h>

#include "editors/DesignViewState.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <utility>
#include <vector>

namespace {

// Scales by 65536 to give 16.16 fixed point: 30 becomes 1966080 and -12 becomes -786432.
constexpr Fixed PrefsF(double v) { return Fixed(v * 65536.0); }

// The document side: its preferences and the notes the view sends up.
struct PrefsSupervisor : Controller {
    Preferences preferences;
    // Kept in order of arrival as (what, code), with the sender and the last argument dropped, so
    // back() is the latest note.
    std::vector<std::pair<int32_t, int32_t>> notes;
    PrefsSupervisor()
    {
        // GetGroup may return null for an id, so each result is checked before Reset. This runs
        // before a view exists to read the values.
        for (int g = 1; g <= 11; g++)
            if (PreferenceGroup* group = preferences.GetGroup(g))
                group->Reset();
    }
    // Hands out the member itself, so what a test writes into preferences is what a caller of this
    // query reads.
    Preferences* ForwardQuery() override { return &preferences; }
    void Notify(void*, int32_t what, int32_t code, int32_t) override
    {
        notes.emplace_back(what, code);
    }
};

struct PrefsView {
    // Declared before the view so that it is built first. The destructor body destroys the view
    // before this member goes, so the supervisor outlives the view that points to it.
    PrefsSupervisor document;
    ViewPane* view = new ViewPane();
    PrefsView()
    {
        view->SetKind(kDesignViewKind);
        view->SetSupervisor(&document);
        view->Init(nullptr);
        view->SetOrientation(1);
    }
    ~PrefsView() { view->Destroy(); }
};

TEST(ViewPanePreferencesTest, EditorFlagsBecomeRulerAndCanvasFlags)
{
    // Rows 0x67 and 0x19 share bit 0x01, and both expect the tick band, marker band and live guide
    // line; 0x82 lacks that bit and expects no ruler flags. Bit 0x02 is in 0x67 and 0x82, the two
    // rows that expect canvas bit 1.
    struct Case {
        int32_t flags;
        int ruler;
        int guides;
        int snap;
    };
    const Case cases[] = {
        {0x67, kRulerTickBand | kRulerRangeMarker | kRulerMarkerBand | kRulerLiveGuideLine, 1 | 8, 1},
        {0x19,
            kRulerTickBand | kRulerOriginMarker | kRulerGuides | kRulerMarkerBand
                | kRulerLiveGuideLine,
            2 | 4, 0},
        {0x00, 0, 0, 0},
        {0x82, 0, 1 | 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // A new view for each row, so flags left by one row cannot satisfy the next.
        PrefsView v;
        v.document.preferences.Editor()->flags = c.flags;
        // The final 1 forces the group through, so the result does not depend on its change field.
        v.view->ApplyPreferences(&v.document.preferences, 1);
        for (Ruler* r : {v.view->GetHorizontalRuler(), v.view->GetVerticalRuler()}) {
            EXPECT_EQ(r->GetFlags(1), c.ruler);
            EXPECT_EQ(r->GetFlags(4), c.snap);
        }
        EXPECT_EQ(v.view->GetCanvas()->GetGuideFlags(), c.guides);
    }
}

TEST(ViewPanePreferencesTest, ColoursModeAndUnitsReachTheRulersAndCanvas)
{
    PrefsView v;
    EditorPreferences* e = v.document.preferences.Editor();
    e->background = RGB16{0x1000, 0x2000, 0x3000};
    e->guide = RGB16{0xAA00, 0, 0};
    e->mode = 1;
    struct Case {
        int16_t index;
        int32_t code;
    };
    // The preference holds a table index, not the unit code: index 3 gives code 2 and index 12
    // gives code 9.
    for (const Case c : {Case{1, 0}, Case{3, 2}, Case{7, 7}, Case{12, 9}, Case{0, 12}}) {
        SCOPED_TRACE(c.index);
        v.document.preferences.Units()->rulerUnit = c.index;
        v.view->ApplyPreferences(&v.document.preferences, 1);
        EXPECT_EQ(v.view->GetHorizontalRuler()->GetUnitRecord().code, c.code);
        EXPECT_EQ(v.view->GetVerticalRuler()->GetUnitRecord().code, c.code);
    }
    // Reads what the loop's last row left behind, index 0 with code 12, so reordering the rows
    // would break this line.
    EXPECT_STREQ(v.view->GetHorizontalRuler()->GetUnitRecord().symbol, "cu");
    EXPECT_EQ(v.view->GetCanvas()->fillColour.green, 0x2000);
    EXPECT_EQ(v.view->GetCanvas()->GetGuideColor().red, 0xAA00);
    EXPECT_EQ(v.view->GetCanvas()->GetCoordinateMode(), 1);
    EXPECT_EQ(v.view->GuideColor().red, 0xAA00);
    // A group the dialog left unchanged is not applied without force.
    e->background = RGB16{0, 0, 0};
    // With change cleared and no force the new black must be skipped; had it been applied, green
    // would read 0 below instead of 0x2000.
    e->change = 0;
    v.view->ApplyPreferences(&v.document.preferences, 0);
    EXPECT_EQ(v.view->GetCanvas()->fillColour.green, 0x2000);
    // An index past the table gives the default unit, inches, rather than reading beyond it.
    v.document.preferences.Units()->rulerUnit = 400;
    v.view->ApplyPreferences(&v.document.preferences, 1);
    EXPECT_EQ(v.view->GetHorizontalRuler()->GetUnitRecord().code, kUnitInch);
}

TEST(ViewPanePreferencesTest, OriginAndDepthRangeMarkersAreKeptInTheDocument)
{
    PrefsView v;
    Ruler* h = v.view->GetHorizontalRuler();
    RulerMarker* origin = h->GetMarker(2);
    ASSERT_NE(origin, nullptr);
    origin->position = PrefsF(30);
    // Setting position only alters the marker; this call is what carries it into the document's
    // defaults and sends the note.
    v.view->RulerMarkerChanged(RulerMarker::kOrigin, origin);
    EXPECT_EQ(v.document.preferences.Defaults()->origin.x, PrefsF(30));
    // Stops the test here if no note came, since back() on an empty vector is undefined.
    ASSERT_FALSE(v.document.notes.empty());
    EXPECT_EQ(v.document.notes.back(), std::make_pair(int32_t(6), int32_t(1027)));
    // In the front view the vertical ruler measures z: its origin goes to z.
    v.view->SetOrientation(3);
    EXPECT_EQ(v.view->GetVerticalRuler()->GetAxis(), 3);
    RulerMarker* z = v.view->GetVerticalRuler()->GetMarker(2);
    z->position = PrefsF(-12);
    v.view->RulerMarkerChanged(RulerMarker::kOrigin, z);
    EXPECT_EQ(v.document.preferences.Defaults()->origin.z, PrefsF(-12));
    // The x stored from the top view must survive the change to z, as the marker's axis picks the
    // one coordinate written.
    EXPECT_EQ(v.document.preferences.Defaults()->origin.x, PrefsF(30));

    // This marker belongs to no ruler, so kind and axis are filled in by hand; axis 3 sends the
    // range to from.z and to.z.
    RulerMarker range;
    range.Init();
    range.kind = RulerMarker::kRange;
    range.axis = 3;
    // The ends are given in reverse, 50 then 10. The call swaps them in the caller's marker as
    // well as storing 10 as from and 50 as to.
    range.position = PrefsF(50);
    range.secondPosition = PrefsF(10);
    v.view->RulerMarkerChanged(RulerMarker::kRange, &range);
    EXPECT_EQ(range.position, PrefsF(10));
    EXPECT_EQ(range.secondPosition, PrefsF(50));
    EXPECT_EQ(v.document.preferences.Defaults()->from.z, PrefsF(10));
    EXPECT_EQ(v.document.preferences.Defaults()->to.z, PrefsF(50));
    EXPECT_EQ(v.document.notes.back(), std::make_pair(int32_t(6), int32_t(1004)));
}

TEST(ViewPanePreferencesTest, ZoomCommandsHalveAndDoubleAndTheRulersShareOneScale)
{
    PrefsView v;
    const double start = v.view->GetZoom();
    v.view->DoToolCommand(kZoomInStep, 0, 1);
    EXPECT_DOUBLE_EQ(v.view->GetZoom(), start * 2);
    EXPECT_EQ(v.document.notes.back(), std::make_pair(int32_t(5), int32_t(1012)));
    // Two steps out from start * 2 pass through start and end at start / 2.
    v.view->DoToolCommand(kZoomOutStep, 0, 1);
    v.view->DoToolCommand(kZoomOutStep, 0, 1);
    EXPECT_DOUBLE_EQ(v.view->GetZoom(), start / 2);
    EXPECT_EQ(v.view->GetVerticalRuler()->GetScale(), v.view->GetZoom());
    // The canvas holds the zoom in fixed point while the view and rulers use a double, hence the
    // conversion before comparing.
    EXPECT_EQ(v.view->GetCanvas()->GetZoom(), PrefsF(v.view->GetZoom()));
    // A zoom tool is chosen by a click and zooms on a double click.
    v.view->DoToolCommand(kToolZoomIn, 0, 1);
    EXPECT_EQ(v.view->GetCurrentTool(), 180);
    EXPECT_DOUBLE_EQ(v.view->GetZoom(), start / 2);
    // The last argument is the click count: 1 above only selected the tool, while 2 doubles the
    // zoom from start / 2 back to start.
    v.view->DoToolCommand(kToolZoomIn, 0, 2);
    EXPECT_DOUBLE_EQ(v.view->GetZoom(), start);
    // Rescaling the model by 2 halves the zoom, so the picture stays as it was.
    v.view->ScaleBy(PrefsF(2));
    EXPECT_DOUBLE_EQ(v.view->GetZoom(), start / 2);
}

} // namespace
