// The common-control wrappers inside a window with a message map: a track bar's moves reach
// OnHScroll with the control's object, the up-down's steps reach its buddy, the progress bar
// keeps its position in range, and DDX_Slider carries a position both ways.
#include "mfc/CCommonCtrls.h"
#include "mfc/CDialog.h"
#include "win32/ui_helpers.h"

namespace {

// Parent window for the four controls. Its message map sends WM_HSCROLL to OnHScroll, which stores
// the code and sender of each notification for the test to check afterwards.
class Panel : public CWnd {
public:
    CSliderCtrl slider;
    CSpinButtonCtrl spin;
    CProgressCtrl progress;
    CWnd edit;
    std::vector<std::pair<UINT, CWnd*>> scrolls;
    int sliderValue = 0;

    // The 1 is the control id the slider is created with below; the two must stay equal for the
    // exchange to find it.
    void DoDataExchange(CDataExchange* dx) override { DDX_Slider(dx, 1, sliderValue); }

protected:
    // The sender is really the slider, so the CScrollBar pointer is cast to CWnd and only
    // compared, not used as a scroll bar.
    void OnHScroll(UINT code, UINT, CScrollBar* bar) { scrolls.emplace_back(code, (CWnd*)bar); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Panel, CWnd)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

TEST_F(UserTest, CommonControlWrappersWorkInsideAMessageMap)
{
    InitCommonControls();
    Panel panel;
    ASSERT_TRUE(panel.CreateEx(
        0, nullptr, "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    ASSERT_TRUE(panel.slider.Create(TBS_AUTOTICKS | WS_VISIBLE, CRect(10, 10, 210, 40), &panel, 1));
    ASSERT_TRUE(panel.edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 50, 60,
        20, panel.m_hWnd, (HMENU)2));
    ASSERT_TRUE(panel.spin.Create(
        UDS_SETBUDDYINT | UDS_ALIGNRIGHT | WS_VISIBLE, CRect(0, 0, 16, 20), &panel, 3));
    ASSERT_TRUE(panel.progress.Create(WS_VISIBLE, CRect(10, 80, 210, 96), &panel, 4));
    Pump();

    panel.slider.SetRange(0, 8, TRUE);
    panel.slider.SetPos(3);
    EXPECT_EQ(panel.slider.GetPos(), 3);
    panel.slider.SetFocus();
    Press(VK_RIGHT);
    // One key press gives two notifications, the line-down first. The count also shows that SetPos
    // above sent none.
    ASSERT_EQ(panel.scrolls.size(), 2u);
    EXPECT_EQ(panel.scrolls[0].first, (UINT)TB_LINEDOWN);
    EXPECT_EQ(panel.scrolls[0].second, &panel.slider);
    EXPECT_TRUE(panel.UpdateData(TRUE));
    // Right moved the slider one step, from 3 to 4.
    EXPECT_EQ(panel.sliderValue, 4);
    panel.sliderValue = 99;
    EXPECT_TRUE(panel.UpdateData(FALSE));
    // 99 lies outside the range 0 to 8, so the slider stops at 8.
    EXPECT_EQ(panel.slider.GetPos(), 8);

    // SetBuddy returns the previous buddy, and there was none yet.
    EXPECT_EQ(panel.spin.SetBuddy(&panel.edit), nullptr);
    EXPECT_EQ(panel.spin.GetBuddy(), &panel.edit);
    panel.spin.SetRange32(-5, 5);
    int lower = 0, upper = 0;
    panel.spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, -5);
    EXPECT_EQ(upper, 5);
    // -9 is below the range and becomes -5; UDS_SETBUDDYINT then writes that number into the edit
    // control.
    panel.spin.SetPos(-9);
    CString text;
    panel.edit.GetWindowText(text);
    EXPECT_EQ(text, CString("-5"));
    EXPECT_EQ(panel.spin.GetPos32(), -5);

    panel.progress.SetRange32(0, 10);
    panel.progress.SetStep(4);
    // StepIt and OffsetPos return the position before the move: 0 then 4. The offset would reach
    // 104 and is held at 10.
    EXPECT_EQ(panel.progress.StepIt(), 0);
    EXPECT_EQ(panel.progress.OffsetPos(100), 4);
    EXPECT_EQ(panel.progress.GetPos(), 10);
    int low = -1, high = -1;
    panel.progress.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
}

} // namespace
