// Rulers in a window of the running editor, driven by the mouse as a person drives them: a guide
// pulled out of the end box, moved, undone; the picture compared with a reviewed PNG beside this
// file (KELBOR_UPDATE_GOLDEN=1 writes a new one instead).
#include "RulerView.h"
#include "framework/EditMenus.h"
#include "ShellFixture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

namespace {

class RulerPaneTest : public ShellTest {
protected:
    // Its presses stay on the real clock that the program's timers run on.
    RulerPaneTest() { pressesApart = false; }
    // A windoid with a horizontal x ruler along its top and a vertical y ruler down its left,
    // in feet at 1:1, with both bands, guides and the origin marker.
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        window = AddWindoid(20, 40, 360, 240, "Rulers");
        ASSERT_NE(window, nullptr);
        Unit feet;
        feet.SetCode(0);
        for (int orientation : {1, 2}) {
            auto* ruler = new Ruler(&view);
            ruler->SetOrientation(orientation);
            ruler->SetAxis(orientation);
            ruler->SetUnitRecord(feet);
            ruler->SetScale(1.0);
            ruler->SetFlags(kRulerTickBand | kRulerMarkerBand | kRulerGuides | kRulerOriginMarker, 1);
            ruler->SetFlags(1, 4);
            view.rulers.push_back(ruler);
            window->AddPane(ruler);
        }
        window->Show();
        Pump();
    }
    // A point of a ruler on the desktop.
    POINT At(Ruler* ruler, int along, int across)
    {
        RECT r;
        GetWindowRect(ruler->GetHWND(), &r);
        return ruler->GetOrientation() == 2 ? POINT{r.left + across, r.top + along}
                                            : POINT{r.left + along, r.top + across};
    }
    void Drag(Ruler* ruler, int from, int to)
    {
        PersonInput::Drag(At(ruler, from, 15), At(ruler, to, 15));
    }
    TestImage WindowPicture() { return golden::WindowPicture(window->GetHWND()); }

    RulerView view;
    Window* window = nullptr;
};

TEST_F(RulerPaneTest, GuidesArePulledFromTheEndBoxMovedAndUndoneByTheMouse)
{
    Open();
    Ruler* h = view.rulers[0];
    Ruler* v = view.rulers[1];
    ASSERT_NE(h->GetHWND(), nullptr);
    // Laid out as an L: the horizontal ruler starts right of the vertical one.
    EXPECT_EQ(h->FrameRect().left, h->Band() + 2);
    EXPECT_EQ(h->FrameRect().bottom - h->FrameRect().top, h->Band() + 2);
    EXPECT_EQ(v->FrameRect().right - v->FrameRect().left, v->Band() + 2);
    const int hEnd = std::min<int>(h->GetLength(), h->Limit());
    const int vEnd = std::min<int>(v->GetLength(), v->Limit());

    Drag(h, hEnd - 7, 121);
    ASSERT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(view.Guide(0)->axis, 1);
    EXPECT_EQ(view.Guide(0)->position, Fixed(120 << 16));
    Drag(v, vEnd - 7, 61); // down the vertical ruler: values fall
    ASSERT_EQ(view.guides->GetCount(), 2);
    EXPECT_EQ(view.Guide(1)->axis, 2);
    EXPECT_EQ(view.Guide(1)->position, Fixed(-60 << 16));
    Drag(h, 121, 181);
    EXPECT_EQ(view.Guide(0)->position, Fixed(180 << 16));
    Drag(h, 10, 10); // a click on nothing
    EXPECT_EQ(view.Guide(0)->position, Fixed(180 << 16));
    golden::Compare(WindowPicture(), "ruler_pane.png");

    EXPECT_EQ(v->DoCommand(kCommandUndo, 0), 0);
    EXPECT_EQ(h->DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(view.Guide(0)->position, Fixed(120 << 16));
    EXPECT_EQ(h->DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(view.Guide(0)->position, Fixed(180 << 16));
    // Dropped back into the box: gone.
    Drag(h, 180, hEnd - 7);
    ASSERT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(view.Guide(0)->axis, 2);
    Undo_Clear();
}

} // namespace
