// List panes in a windoid of the running editor, driven by the mouse and keys as a person drives
// them: selection, scrolling by rows, dragging a row to another place, and the windoid list's
// commands and right click.
#include "tests/support/WaitUntil.h"
#include "ShellFixture.h"
#include "framework/ListPane.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A row that shows its number and counts its activations.
struct ListTestRow : ListItem {
    int number = 0;
    int* activations = nullptr;
    void Draw() override
    {
        char text[16];
        std::snprintf(text, sizeof text, "Row %d", number);
        PortDrawText(text, 0, int(std::strlen(text)), POINT{4, rowBottom - kListRowHeight});
    }
    void Activate(int, int, int) override
    {
        if (activations)
            ++*activations;
    }
};

// A windoid list that records what it tells its owner and where a right click landed.
struct ListTestOwner : ListOwner {
    std::vector<std::vector<int>> notes;
    void Notify(Pane*, int kind, int code, int value) override
    {
        notes.push_back({kind, code, value});
    }
};
struct ListTestWindoidPane : WindoidListPane {
    std::vector<POINT> rightClicks;
    void RightClick(int x, int y, int) override { rightClicks.push_back(POINT{x, y}); }
};

class ListPaneTest : public ShellTest {
protected:
    // A windoid whose pane is `height` pixels high, holding `rows` numbered rows.
    void Open(ListPane* list, int rows, int height = 130)
    {
        pane = list;
        ASSERT_EQ(Start(""), 0);
        window = AddWindoid(20, 40, 220, 40 + height, "List");
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < rows; i++) {
            auto* row = new ListTestRow();
            row->number = i;
            row->activations = &activations;
            ListItem* item = row;
            pane->Items()->Append(&item);
        }
        if (rows > 0)
            pane->SelectItem(0);
        window->AddPane(pane);
        window->Show();
        Pump();
    }
    // A point of a shown row (0 the top one), on the desktop.
    POINT RowPoint(int shownRow, int x = 30)
    {
        POINT p{x, shownRow * kListRowHeight + 6};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }
    void CtrlKey(int vk, bool shift = false)
    {
        SetFocus(pane->GetHWND());
        TestKeyDown(VK_CONTROL);
        if (shift)
            TestKeyDown(VK_SHIFT);
        TestKeyPress(vk);
        if (shift)
            TestKeyUp(VK_SHIFT);
        TestKeyUp(VK_CONTROL);
        Pump();
    }
    int Number(int index)
    {
        auto* row = static_cast<ListTestRow*>(pane->ItemAt(index));
        return row ? row->number : -1;
    }

    ListPane* pane = nullptr;
    Window* window = nullptr;
    int activations = 0;
};

TEST_F(ListPaneTest, RowsAreSelectedByTheMouseAndByCtrlArrows)
{
    Open(new ListPane(), 20);
    // 20 rows of 13 pixels in 130: ten rows fit, so the list scrolls by ten.
    int min = -1, max = -1;
    pane->GetVScrollRange(&min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 10);
    EXPECT_EQ(pane->FirstRow(), 0);

    Click(RowPoint(3));
    EXPECT_EQ(pane->GetSelectedIndex(), 3);
    EXPECT_EQ(pane->ItemAt(3)->selected, 1);
    EXPECT_EQ(pane->ItemAt(0)->selected, 0);
    EXPECT_EQ(activations, 0);

    struct Step {
        const char* name;
        int vk;
        bool shift;
        int selected;
        int activations;
    };
    const Step steps[] = {
        {"Ctrl+Down: the next", VK_DOWN, false, 4, 1},
        {"Ctrl+Shift+Down: the last", VK_DOWN, true, 19, 2},
        {"Ctrl+Down on the last: nothing", VK_DOWN, false, 19, 2},
        {"Ctrl+Up: the previous", VK_UP, false, 18, 3},
        {"Ctrl+Shift+Up: the first", VK_UP, true, 0, 4},
        {"Ctrl+Up on the first: nothing", VK_UP, false, 0, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        CtrlKey(s.vk, s.shift);
        EXPECT_EQ(pane->GetSelectedIndex(), s.selected);
        EXPECT_EQ(pane->GetSelectedItem()->selected, 1);
        EXPECT_EQ(activations, s.activations);
    }
    // Arrows without Ctrl, and the ends of the list, are not the list's keys.
    EXPECT_EQ(pane->KeyDown(VK_DOWN, 0), 0);
    EXPECT_EQ(pane->KeyDown(VK_UP, kModifierControl), 0);
    EXPECT_EQ(pane->KeyDown('A', kModifierControl), 0);
    EXPECT_EQ(pane->GetSelectedIndex(), 0);

    // A double click activates the row it selects.
    TestAdvanceClock(2000);
    const POINT p = RowPoint(5);
    TestMouseMove(p.x, p.y);
    TestClick(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ(pane->GetSelectedIndex(), 5);
    EXPECT_EQ(activations, 5);
}

TEST_F(ListPaneTest, HoldingTheButtonBelowTheListScrollsItARowAtATime)
{
    Open(new ListPane(), 20);
    const POINT p = RowPoint(2);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y);
    Pump();
    EXPECT_EQ(pane->GetSelectedIndex(), 2);
    // Below the pane: each repeat scrolls a row and selects the last row shown, up to the end.
    const POINT below = RowPoint(12);
    TestMouseMove(below.x, below.y);
    testwait::WaitUntil([&] {
        Pump(20);
        return pane->GetVScrollValue() == 10;
    });
    Pump(60);
    EXPECT_EQ(pane->GetVScrollValue(), 10);
    EXPECT_EQ(pane->FirstRow(), 10);
    EXPECT_EQ(pane->LastRow(), 19);
    EXPECT_EQ(pane->GetSelectedIndex(), 19);
    // Above it: back up to the top, the first row selected.
    const POINT above{p.x, RowPoint(0).y - 20};
    TestMouseMove(above.x, above.y);
    testwait::WaitUntil([&] {
        Pump(20);
        return pane->GetVScrollValue() == 0;
    });
    Pump(60);
    EXPECT_EQ(pane->FirstRow(), 0);
    EXPECT_EQ(pane->GetSelectedIndex(), 0);
    TestMouseUp(above.x, above.y);
    Pump();
    // Only one row carries the selection.
    int marked = 0;
    for (int i = 0; i < 20; i++)
        marked += pane->ItemAt(i)->selected;
    EXPECT_EQ(marked, 1);
}

TEST_F(ListPaneTest, TheScrollBarMovesTheRowsAndAShortenedListStartsAtItsTop)
{
    Open(new ListPane(), 20);
    RECT r;
    GetWindowRect(pane->GetHWND(), &r);
    // Page down on the bar (below its thumb): five rows.
    SendMessageA(pane->GetHWND(), WM_VSCROLL, SB_PAGEDOWN, 0);
    Pump();
    EXPECT_EQ(pane->GetVScrollValue(), 5);
    EXPECT_EQ(pane->FirstRow(), 5);
    Click(RowPoint(0));
    EXPECT_EQ(pane->GetSelectedIndex(), 5);
    SendMessageA(pane->GetHWND(), WM_VSCROLL, SB_BOTTOM, 0);
    Pump();
    EXPECT_EQ(pane->FirstRow(), 10);
    Click(RowPoint(9));
    EXPECT_EQ(pane->GetSelectedIndex(), 19);
    // Rows deleted from the end until fewer than a paneful are left: laid out from the top.
    while (pane->GetRowCount() > 3) {
        pane->SelectItem(pane->GetRowCount() - 1);
        ASSERT_EQ(pane->DeleteSelected(), 1);
    }
    pane->AdjustToWindow();
    pane->Refresh(kDrawWhole);
    EXPECT_EQ(pane->FirstRow(), 0);
    EXPECT_EQ(pane->LastRow(), 2);
    int min = -1, max = -1;
    pane->GetVScrollRange(&min, &max);
    EXPECT_EQ(max, 0);
    // Deleting the first row leaves none selected.
    pane->SelectItem(0);
    EXPECT_EQ(pane->DeleteSelected(), 1);
    EXPECT_EQ(pane->GetSelectedIndex(), -1);
    EXPECT_EQ(pane->GetSelectedItem(), nullptr);
    EXPECT_EQ(pane->DeleteSelected(), 0);
}

TEST_F(ListPaneTest, AnEmptyListIgnoresTheMouseAndHasOneRowOfContent)
{
    Open(new DragListPane(), 0);
    Click(RowPoint(1));
    EXPECT_EQ(pane->GetSelectedItem(), nullptr);
    EXPECT_EQ(pane->GetRowCount(), 0);
    RECT content;
    pane->GetContentRect(&content);
    EXPECT_EQ(content.bottom, 1);
    EXPECT_EQ(pane->SelectItem(3), -1);
    EXPECT_EQ(pane->KeyDown(VK_DOWN, kModifierControl), 0);
}

TEST_F(ListPaneTest, ARowDraggedToAnotherPlaceMovesThere)
{
    auto* drag = new DragListPane();
    drag->SetDragEnabled(1);
    Open(drag, 8);
    // A press and release without moving selects and moves nothing.
    Click(RowPoint(2));
    EXPECT_EQ(pane->GetSelectedIndex(), 2);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Number(i), i);

    const POINT from = RowPoint(1), to = RowPoint(5);
    TestAdvanceClock(2000);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y);
    Pump();
    TestMouseMove(from.x, from.y + 20);
    Pump(20);
    EXPECT_EQ(drag->IsDragging(), 1);
    TestMouseMove(to.x, to.y);
    Pump(20);
    TestMouseUp(to.x, to.y);
    Pump();
    EXPECT_EQ(drag->IsDragging(), 0);
    const int expected[] = {0, 2, 3, 4, 5, 1, 6, 7};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Number(i), expected[i]) << "row " << i;
    // The selection went with the dragged row.
    EXPECT_EQ(pane->GetSelectedIndex(), 5);
    EXPECT_EQ(Number(pane->GetSelectedIndex()), 1);

    // With dragging off the same drag only selects.
    drag->SetDragEnabled(0);
    TestAdvanceClock(2000);
    TestMouseMove(to.x, to.y);
    TestMouseDown(to.x, to.y);
    Pump();
    TestMouseMove(from.x, from.y);
    Pump(20);
    TestMouseUp(from.x, from.y);
    Pump();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Number(i), expected[i]) << "row " << i;
}

TEST_F(ListPaneTest, TheWindoidListTellsItsOwnerAndDeletesItsSelectedRow)
{
    auto* windoid = new ListTestWindoidPane();
    ListTestOwner owner;
    windoid->SetOwner(&owner);
    Open(windoid, 3);
    EXPECT_EQ(windoid->DoCommand(kCommandNewLayer, 0), 1);
    EXPECT_EQ(windoid->DoCommand(kCommandDeleteLayer, 0), 1);
    EXPECT_EQ(windoid->DoCommand(FourCC('N', 'L', 'A', 'X'), 0), 0);
    ASSERT_EQ(owner.notes.size(), 2u);
    EXPECT_EQ(owner.notes[0], (std::vector<int>{3, 1003, 0}));
    EXPECT_EQ(owner.notes[1], (std::vector<int>{4, 1003, 0}));

    // A right click reaches the right-click operation 5 pixels right of the pointer.
    const POINT p = RowPoint(1, 40);
    TestAdvanceClock(2000);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y, 1);
    Pump();
    TestMouseUp(p.x, p.y, 1);
    Pump();
    ASSERT_EQ(windoid->rightClicks.size(), 1u);
    EXPECT_EQ(windoid->rightClicks[0].x, 45);
    EXPECT_EQ(windoid->rightClicks[0].y, p.y - RowPoint(0, 40).y + 6);

    // Deleting the last of three selects the new last; the only one leaves nothing selected.
    windoid->SelectItem(2);
    EXPECT_EQ(windoid->DeleteSelected(), 1);
    EXPECT_EQ(windoid->GetRowCount(), 2);
    EXPECT_EQ(windoid->GetSelectedIndex(), 1);
    EXPECT_EQ(windoid->GetSelectedItem()->selected, 1);
    windoid->SelectItem(0);
    EXPECT_EQ(windoid->DeleteSelected(), 1);
    EXPECT_EQ(windoid->GetSelectedIndex(), 0);
    EXPECT_EQ(Number(0), 1);
    EXPECT_EQ(windoid->DeleteSelected(), 1);
    EXPECT_EQ(windoid->GetRowCount(), 0);
    EXPECT_EQ(windoid->GetSelectedIndex(), -1);
    EXPECT_EQ(windoid->DeleteSelected(), 1);
}

} // namespace
