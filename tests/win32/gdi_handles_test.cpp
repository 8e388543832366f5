// GDI handles are never reused: a deleted object's handle stays invalid whatever is created next.
#include "win32/windows.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

TEST(GdiHandles, ADeletedHandleNeverComesBack)
{
    std::set<HGDIOBJ> gone;
    for (int i = 0; i < 200; ++i) {
        HGDIOBJ objects[] = {CreateSolidBrush(RGB(i, 0, 0)), CreatePen(PS_SOLID, 1, RGB(0, i, 0)),
            CreateRectRgn(0, 0, i + 1, i + 1), CreateCompatibleDC(nullptr)};
        for (HGDIOBJ o : objects) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(gone.count(o), 0u) << "a deleted handle named a new object";
        }
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(DeleteObject(objects[k]));
        ASSERT_TRUE(DeleteDC((HDC)objects[3]));
        gone.insert(std::begin(objects), std::end(objects));
    }
    // Every old handle still fails, and deleting one again harms nothing that lives now.
    HBRUSH live = CreateSolidBrush(RGB(1, 2, 3));
    for (HGDIOBJ o : gone) {
        EXPECT_EQ(GetObjectType(o), 0u);
        EXPECT_FALSE(DeleteObject(o));
    }
    LOGBRUSH lb{};
    EXPECT_EQ(GetObject(live, sizeof lb, &lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    DeleteObject(live);
}

TEST(GdiHandles, SelectAnswersHandlesThatStayValid)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), (HGDIOBJ)pen);
    // Deleted while selected: the DC keeps drawing with it, the handle is already gone.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    HGDIOBJ back = SelectObject(dc, old);
    EXPECT_EQ(GetObjectType(back), 0u) << "the deleted pen's handle stays invalid";
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), old);
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), (DWORD)OBJ_BRUSH);
    DeleteDC(dc);
}
