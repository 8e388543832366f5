// A pane as a temporary pop-up, dragging between panes, drawing a pane into another port, and
// the lengths as text.
#include <cstring>

#include "ControlsFixture.h"

#include "platform/K_Offscreen.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

namespace {

// A picker: 100 x 60, white, recording its mouse events.
struct PickerPane : Pane {
    std::vector<int> events; // 1 down, 2 up
    std::vector<int> drawKinds;
    PickerPane() : Pane(0) {}
    void ComputeLayout(RECT* r, POINT*, int mode, int) override
    {
        if (mode == 4) {
            r->right = r->left + 100;
            r->bottom = r->top + 60;
        }
    }
    void Draw(int kind, int, int) override
    {
        drawKinds.push_back(kind);
        if (HDC dc = GetCurrentDC()) {
            RECT v = visibleRect_;
            FillRect(dc, &v, (HBRUSH)GetStockObject(WHITE_BRUSH));
        }
    }
    void MouseDown(int, int, int) override { events.push_back(1); }
    void MouseUp(int, int, int) override { events.push_back(2); }
};

TEST_F(ControlsTest, PopUpEndsOnAClickOutsideOrAReleaseInside)
{
    OpenDialog();
    ShowDialog();
    // (where the person presses and releases, in screen coordinates relative to the pop-up's
    // top-left corner) -> the events the picker saw
    const struct {
        const char* name;
        POINT down, up;
        std::vector<int> events;
    } cases[] = {
        {"ClickOutside", {-30, -30}, {-30, -30}, {}},
        {"PressAndReleaseInside", {20, 20}, {40, 30}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* picker = new PickerPane();
        // Where it will show: beside the point (60, 40) of the dialog's pane.
        POINT origin{60, 40};
        ClientToScreen(pane->GetHWND(), &origin);
        TestMouseDown(origin.x + c.down.x, origin.y + c.down.y);
        TestMouseUp(origin.x + c.up.x, origin.y + c.up.y);
        PopUpPlacement at;
        at.x = 60;
        at.y = 40;
        pane->Focus(); // the caller is the pane drawing when it pops the picker up
        picker->PopUp(&at);
        EXPECT_EQ(picker->events, c.events);
        EXPECT_EQ(picker->PopUpFlags(), 0);
        EXPECT_FALSE(picker->IsAttached());
        EXPECT_FALSE(IsPopUpActive());
        EXPECT_FALSE(IsButtonHeld());
        EXPECT_NE(std::find(picker->drawKinds.begin(), picker->drawKinds.end(), 1),
            picker->drawKinds.end());
        // The caller is focused again, as it was.
        EXPECT_EQ(GetFocusedPane(), pane);
        pane->Unfocus();
        delete picker;
        Pump();
    }
}

// Accepts drops from panes other than itself (or from itself as a palette of kind 2).
struct DropPane : Pane {
    int accepts = 1;
    int overs = 0;
    std::vector<POINT> drops;
    std::vector<Pane*> sources;
    DropPane() : Pane(0) {}
    void ComputeLayout(RECT* r, POINT*, int, int) override
    {
        // Two panes side by side: the left or right half of the window.
        const int half = (r->right - r->left) / 2;
        if (right)
            r->left += half;
        else
            r->right = r->left + half;
    }
    int AcceptsDrop(Pane*) override { return accepts; }
    void DragOver(int, int, void*) override { ++overs; }
    void Drop(int x, int y, Pane* source, int) override
    {
        drops.push_back(POINT{x, y});
        sources.push_back(source);
    }
    void MouseDown(int, int, int) override
    {
        if (dragOnDown)
            DragItem(this, 0);
    }
    int right = 0;
    int dragOnDown = 0;
};

TEST_F(ControlsTest, DragDropsOnAnAcceptingPaneOnly)
{
    // (target accepts, release over: 0 the source, 1 the other pane, 2 outside every pane,
    // source's windoid kind) -> dropped on
    const struct {
        const char* name;
        int accepts, over, kind;
        int dropOnOther, dropOnSelf;
    } cases[] = {
        {"OntoTheOther", 1, 1, 0, 1, 0},
        {"OtherRefuses", 0, 1, 0, 0, 0},
        {"OntoItself", 1, 0, 0, 0, 0},
        {"OntoItselfAsAPalette", 1, 0, 2, 0, 1},
        {"OutsideEveryPane", 1, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!started) {
            ASSERT_EQ(Start(""), 0);
        }
        CloseDialog();
        dialog = new Window();
        RECT r{100, 100, 500, 300};
        dialog->Create(&r, "Drag", 0, 0, 2000, 2000, 0, 0, kWindowCaption | kWindowDialogLike, 2);
        auto* source = new DropPane();
        auto* target = new DropPane();
        target->right = 1;
        target->accepts = c.accepts;
        source->dragOnDown = 1;
        source->SetWindoidKind(c.kind);
        dialog->AddPane(source);
        dialog->AddPane(target);
        ShowWindow(dialog->GetHWND(), SW_SHOW);
        Pump();
        POINT from{20, 20}, onTarget{30, 40}, onSelf{50, 50};
        ClientToScreen(source->GetHWND(), &from);
        ClientToScreen(target->GetHWND(), &onTarget);
        ClientToScreen(source->GetHWND(), &onSelf);
        // Outside every pane: the dialog window's caption.
        RECT outer;
        GetWindowRect(dialog->GetHWND(), &outer);
        const POINT caption{(outer.left + outer.right) / 2, outer.top + 4};
        POINT to = c.over == 1 ? onTarget : c.over == 0 ? onSelf : caption;
        TestMouseDown(from.x, from.y);
        TestMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        TestMouseMove(to.x, to.y);
        TestMouseUp(to.x, to.y);
        Pump();
        EXPECT_EQ((int)target->drops.size(), c.dropOnOther);
        EXPECT_EQ((int)source->drops.size(), c.dropOnSelf);
        if (c.dropOnOther) {
            EXPECT_EQ(target->sources[0], source);
            EXPECT_EQ(target->drops[0].x, 30);
            EXPECT_EQ(target->drops[0].y, 40);
            EXPECT_GT(target->overs, 0);
        }
        if (c.dropOnSelf) {
            EXPECT_EQ(source->drops[0].x, 50);
            EXPECT_EQ(source->drops[0].y, 50);
        }
        // The release ended the drag: no button is held, and the source's drawing is over.
        EXPECT_FALSE(IsButtonHeld());
        EXPECT_EQ(GetFocusedPane(), nullptr);
    }
}

// A picture port: an offscreen that is current while open; its Close answers as told.
struct PicturePort : K_Offscreen {
    int closeResult = 0;
    int openResult = 0;
    int opened = 0;
    int Open() override
    {
        if (openResult)
            return openResult;
        ++opened;
        return BeginDraw();
    }
    int Close() override
    {
        EndDraw();
        return closeResult;
    }
};

// Paints its visible rectangle red, and records what it saw while drawing.
struct PaintPane : Pane {
    int kind = 0;
    RECT seen{};
    int seenDepth = 0;
    PaintPane() : Pane(1) {}
    void GetContentRect(RECT* out) override { *out = RECT{0, 0, 300, 900}; }
    void Draw(int k, int, int) override
    {
        kind = k;
        seen = visibleRect_;
        seenDepth = depth_;
        RECT all = visibleRect_;
        PortSetForeColor(RGB16{0xFFFF, 0, 0});
        PortPaintRect(&all);
    }
    Preferences* prefs = nullptr;
    Preferences* GetPreferences() override { return prefs; }
};

TEST_F(ControlsTest, DrawingIntoAPictureLeavesThePaneAsItWas)
{
    OpenDialog();
    ShowDialog();
    auto* paint = new PaintPane();
    dialog->AddPane(paint);
    paint->SetVScrollValue(40);
    const RECT frame = paint->FrameRect(), visible = paint->VisibleRect();
    const int depth = paint->GetPaneDepth();
    RECT bounds{0, 0, 64, 48};
    auto* port = new PicturePort();
    ASSERT_EQ(port->Init(&bounds, 32, nullptr, 0, 0), 0);
    port->SetKind(kPortPicture);
    EXPECT_EQ(paint->DrawIntoPort(port), 0);
    EXPECT_EQ(paint->kind, 11);
    EXPECT_EQ(paint->seen.right, 64);
    EXPECT_EQ(paint->seen.bottom, 48);
    EXPECT_EQ(paint->seenDepth, port->GetDepth());
    EXPECT_EQ(port->GetPixel(10, 10).red >> 8, 255);
    EXPECT_EQ(port->GetPixel(63, 47).green >> 8, 0);
    // Everything as before.
    EXPECT_TRUE(EqualRect(&paint->FrameRect(), &frame));
    EXPECT_TRUE(EqualRect(&paint->VisibleRect(), &visible));
    EXPECT_EQ(paint->GetPaneDepth(), depth);
    EXPECT_EQ(paint->GetVScrollValue(), 40);
    EXPECT_EQ(paint->GetRedirectPort(), nullptr);
    EXPECT_EQ(GetFocusedPane(), nullptr);
    // Another kind of port gives its own kind number as the redraw kind.
    port->SetKind(kPortOffscreen);
    EXPECT_EQ(paint->DrawIntoPort(port), 0);
    EXPECT_EQ(paint->kind, kPortOffscreen);
    port->Dispose();
}

TEST_F(ControlsTest, APortThatFailsIsReportedAndNothingIsLeftRedirected)
{
    OpenDialog();
    ShowDialog();
    auto* paint = new PaintPane();
    dialog->AddPane(paint);
    RECT bounds{0, 0, 16, 16};
    auto* port = new PicturePort();
    ASSERT_EQ(port->Init(&bounds, 32, nullptr, 0, 0), 0);
    port->SetKind(kPortPicture);
    // Open failing: nothing drawn, its answer returned, nothing reported.
    port->openResult = -7;
    paint->kind = 0;
    EXPECT_EQ(paint->DrawIntoPort(port), -7);
    EXPECT_EQ(paint->kind, 0);
    EXPECT_EQ(GetFocusedPane(), nullptr);
    EXPECT_TRUE(Alerts().empty());
    // Close failing: drawn, answered and reported.
    port->openResult = 0;
    port->closeResult = 12;
    EXPECT_EQ(paint->DrawIntoPort(port), 12);
    EXPECT_EQ(paint->kind, 11);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Error #12");
    EXPECT_EQ(paint->GetRedirectPort(), nullptr);
    EXPECT_EQ(GetFocusedPane(), nullptr);
    port->Dispose();
}

TEST_F(ControlsTest, PrintingFollowsThePageSetup)
{
    OpenDialog();
    ShowDialog();
    auto* paint = new PaintPane();
    dialog->AddPane(paint);
    const RECT visible = paint->VisibleRect();
    Preferences prefs;
    paint->prefs = &prefs;
    RECT page{0, 0, 300, 400};
    auto* port = new PicturePort();
    ASSERT_EQ(port->Init(&page, 32, nullptr, 0, 0), 0);
    port->SetKind(kPortPrintJob);
    // (fit mode, margins right, left, top, bottom in inches) -> the print rectangle; fit 2
    // draws the pane at the print rectangle's size, the others at its own (the screen and the
    // page have the same resolution here)
    const struct {
        int fit;
        float margins[4];
        RECT print;
    } cases[] = {
        {3, {1, 1, 1, 1}, {0, 0, 0, 0}}, {4, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {2, {0.5f, 1, 0.25f, 0}, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}, {0, 0, -1, -1}}, // the whole page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        PreferenceGroup11* g = prefs.PageLayout();
        ASSERT_TRUE(g);
        g->fit = c.fit;
        g->unit = 1;
        std::copy(c.margins, c.margins + 4, g->margins);
        EXPECT_EQ(paint->DrawIntoPort(port), 0);
        EXPECT_EQ(paint->kind, 10);
        RECT printed;
        paint->GetPrintRect(&printed);
        HDC dc = port->AcquireDC(nullptr);
        const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        const int pageW = GetDeviceCaps(dc, HORZRES), pageH = GetDeviceCaps(dc, VERTRES);
        if (c.fit == 2) {
            const RECT expected{
                (LONG)(1 * dpiX), (LONG)(0.25f * dpiY), pageW - (LONG)(0.5f * dpiX), pageH};
            EXPECT_TRUE(EqualRect(&printed, &expected)) << printed.left << "," << printed.top << ","
                                                        << printed.right << "," << printed.bottom;
            EXPECT_EQ(paint->seen.right - paint->seen.left, expected.right - expected.left);
            EXPECT_EQ(paint->seen.bottom - paint->seen.top, expected.bottom - expected.top);
        } else {
            RECT expected = c.print;
            if (expected.right < 0) {
                expected.right = pageW;
                expected.bottom = pageH;
            }
            EXPECT_TRUE(EqualRect(&printed, &expected));
            EXPECT_EQ(paint->seen.right, visible.right);
        }
        EXPECT_TRUE(EqualRect(&paint->VisibleRect(), &visible));
    }
    port->Dispose();
}

// ---------------------------------------------------------------------------------------------
// Lengths and angles as text.

TEST(FeetInches, FormatsEachMode)
{
    const struct {
        int32_t value;
        int mode;
        const char* text;
    } cases[] = {
        {66 << 16, kLengthFeetInches, " 5'6\""}, {60 << 16, kLengthFeetInches, " 5'0\""},
        {(6 << 16) + 0x8000, kLengthFeetInches, " 6 1/2\""},
        {-(18 << 16), kLengthFeetInches, "-1'6\""}, {0, kLengthFeetInches, " 0\""},
        {(3 << 16) + 0x2000, kLengthFeetInches, " 3 1/8\""},
        {(3 << 16) + 0x0400, kLengthFeetInches, " 3.0156\""}, // 1/64 is written in decimals
        {(2 << 16) + 0x8000, kLengthFeetInches | kLengthDecimals, " 2.5000\""},
        {(1 << 16) + 0x10, kLengthFeetInches, " 1 "}, // below 1/32: nothing more, not even the mark
        {(1 << 16) + 0x30, kLengthFeetInches, " 1 "}, // carried, still below 1/32
        {(1 << 16) + 0xFFF8, kLengthFeetInches, " 2\""}, // rounded up to the next inch
        {100 << 16, kLengthMetric, " 2.5405"}, {(1 << 16) + 0x8000, kAngleRadians, " 1.5000r"},
        {5, kLengthMetric | kAngleRadians | kLengthFeetInches, " "}, // no one unit
    };
    for (const auto& c : cases) {
        char buffer[64];
        const int n = FormatFeetInches(buffer, sizeof buffer, c.value, c.mode);
        EXPECT_STREQ(buffer, c.text) << c.value << " mode " << c.mode;
        if ((c.mode & kLengthUnitMask) != (kLengthMetric | kAngleRadians | kLengthFeetInches)) {
            EXPECT_EQ(n, (int)std::strlen(c.text));
        }
    }
    // Degrees end with character 146.
    char degrees[64];
    FormatFeetInches(degrees, sizeof degrees, 0x19220, kAngleDegrees); // about pi / 2
    EXPECT_EQ((unsigned char)degrees[std::strlen(degrees) - 1], 146);
    EXPECT_EQ(std::string(degrees, 4), " 90.");
    // A short buffer is never written past.
    char shortBuffer[8];
    std::memset(shortBuffer, 'Z', sizeof shortBuffer);
    FormatFeetInches(shortBuffer, 4, 66 << 16, kLengthFeetInches);
    EXPECT_STREQ(shortBuffer, " 5'");
    EXPECT_EQ(shortBuffer[4], 'Z');
}

TEST(FeetInches, ParsesEntriesAndRefusesBadOnes)
{
    const struct {
        const char* text;
        int mode;
        int ok;
        int32_t value;
    } cases[] = {
        {"5' 6\"", kLengthFeetInches, 1, 66 << 16},
        {"6\"", kLengthFeetInches, 1, 6 << 16},
        {"1/2\"", kLengthFeetInches, 1, 0x8000},
        {"5'", kLengthFeetInches, 1, 60 << 16},
        {"3'4'", kLengthFeetInches, 0, 0},
        {"2.1", kLengthFeetInches, 1, (int32_t)((2 * 65536 + 6553) * 12)},
        {"-2", kLengthFeetInches, 1, -(24 << 16)},
        {"+1 3", kLengthFeetInches, 1, 15 << 16},
        {"1 -3", kLengthFeetInches, 0, 0},
        {"\"", kLengthFeetInches, 0, 0},
        {"4x", kLengthFeetInches, 0, 0},
        {"3/", kLengthFeetInches, 0, 0},
        {"3/0", kLengthFeetInches, 0, 0},
        {"7", kLengthMetric, 1, 7 << 16},
        {"7'", kLengthMetric, 0, 0},
        {"7\"", kLengthMetric, 0, 0},
        {"40000", kLengthMetric, 0, 0},
        {"30000", kLengthFeetInches, 0, 0}, // 30000 feet is past every 16.16 length
        {"", kLengthFeetInches, 1, 0},
    };
    for (const auto& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(ParseFeetInches(c.text, &v, c.mode), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(ParseFeetInches(nullptr, nullptr, kLengthFeetInches), 0);
}

} // namespace
