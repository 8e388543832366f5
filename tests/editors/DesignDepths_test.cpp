// A design view drawn as the program draws it (the rasteriser's painters installed, as on a
// person's screen) at each desktop depth: objects show their own colours, never black.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignWindow.h"
#include "editors/ViewPane.h"
#include "apps/gridwork/MediaServices.h"
#include "model/Layer.h"
#include "tests/model/ModelTestSupport.h"
#include "win32/golden_util.h"

#include <string>

namespace {

class DesignDepthTest : public DesignWindowShellTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GdiSetDisplayDepth(GetParam()));
        DesignWindowShellTest::SetUp();
        // The painters in place before the editor starts, as the program has them.
        InstallMediaServices();
    }
    void TearDown() override
    {
        DesignWindowShellTest::TearDown();
        RemoveMediaServices();
        GdiSetDisplayDepth(32);
    }
    DesignObject* AddBox(double x, double y, double w, double d, ModelColor colour)
    {
        DesignObject* o = DesignWindowShellTest::AddBox(x, y, w, d, 40);
        o->SetColor(colour, 0xFFFF, 1);
        o->PropagateColor();
        o->Update();
        return o;
    }
    TestImage CanvasPicture()
    {
        canvas->Invalidate();
        Pump();
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT r;
        GetWindowRect(canvas->GetHWND(), &r);
        return golden::Crop(shot, r);
    }
};

// A new document's layer is black: its objects show their own colours (a new object is white,
// one recoloured keeps its colour) with their black frames, at the SDL desktop's 32-bit
// format as at the other depths the desktop can have.
TEST_P(DesignDepthTest, ObjectsShowTheirOwnColoursInANewDocument)
{
    StartUntitled();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Model()->LayerAt(0)->color, ModelColor{});
    AddBox(40, -180, 120, 100, {0xFFFF, 0xFFFF, 0xFFFF});
    AddBox(200, -180, 80, 100, {0x8000, 0x2000, 0xA000});
    Pump();
    const TestImage shot = CanvasPicture();
    // Inside each box, its colour as the depth shows it.
    auto at = [&](double wx, double wy) {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        RECT r;
        GetWindowRect(canvas->GetHWND(), &r);
        return shot.At(s.x - r.left, s.y - r.top);
    };
    HDC screen = GetDC(nullptr);
    auto shown = [&](COLORREF c) {
        const COLORREF n = GetNearestColor(screen, c);
        return uint32_t(GetRValue(n)) << 16 | uint32_t(GetGValue(n)) << 8 | GetBValue(n);
    };
    EXPECT_EQ(at(100, -130), shown(RGB(0xFF, 0xFF, 0xFF)));
    EXPECT_EQ(at(240, -130), shown(RGB(0x80, 0x20, 0xA0)));
    ReleaseDC(nullptr, screen);
    if (GetParam() == 32)
        golden::Compare(shot, "design_depth_new_document.png");
}
INSTANTIATE_TEST_SUITE_P(Depths, DesignDepthTest, ::testing::Values(32, 24, 16, 8));

} // namespace
