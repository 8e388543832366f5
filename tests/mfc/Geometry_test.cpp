/*
 * Checks the rectangle, point, size and time classes against values worked out by hand. The first
 * rectangle checks form a chain on one object, where each call starts from the corners the
 * previous one left, so a changed step shifts the expectations after it. The time checks build a
 * moment from calendar fields, read it back, and convert it through spans, file times and system
 * times.
 */
#include "mfc/CRect.h"
#include "mfc/CTime.h"

#include <gtest/gtest.h>

TEST(CRect, SizesCornersAndChanges)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20))) << "right edge is outside";
    r.TopLeft() = CPoint(0, 0); // the corners are the rectangle's own members
    EXPECT_EQ(r, CRect(0, 0, 110, 70));
    r.BottomRight() += CSize(5, 5);
    EXPECT_EQ(r, CRect(0, 0, 115, 75));
    r.DeflateRect(5, 5);
    EXPECT_EQ(r, CRect(5, 5, 110, 70));
    // The amounts go left, top, right, bottom, each outwards: 5-1=4, 5-2=3, 110+3=113, 70+4=74.
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(4, 3, 113, 74));
    r.OffsetRect(CPoint(-4, -3));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    r.MoveToXY(7, 8);
    EXPECT_EQ(r, CRect(7, 8, 116, 79));

    // Left 50 lies beyond right 10, which counts as empty until the edges are swapped.
    CRect flipped(50, 60, 10, 20);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(10, 20, 50, 60));
    EXPECT_EQ(CRect(0, 0, 10, 10) & CRect(5, 5, 20, 20), CRect(5, 5, 10, 10));
    EXPECT_EQ(CRect(0, 0, 10, 10) | CRect(5, 5, 20, 20), CRect(0, 0, 20, 20));
    // The two share just the line x = 10, so the overlap has no width.
    EXPECT_TRUE((CRect(0, 0, 10, 10) & CRect(10, 0, 20, 10)).IsRectEmpty());
    EXPECT_EQ(CRect(0, 0, 4, 4) + CPoint(1, 2), CRect(1, 2, 5, 6));
    EXPECT_TRUE(CRect().IsRectNull());
    RECT raw = CRect(1, 2, 3, 4);
    EXPECT_EQ(raw.right, 3);
}

TEST(CPoint, ArithmeticAndMessagePacking)
{
    CPoint p(3, 4);
    p += CSize(1, 1);
    EXPECT_EQ(p, CPoint(4, 5));
    EXPECT_EQ(p - CPoint(1, 1), CSize(3, 4));
    EXPECT_EQ(-p, CPoint(-4, -5));
    // The low word holds 0xFFFE and must be sign-extended; read unsigned it would be 65534.
    EXPECT_EQ(CPoint((LPARAM)MAKELPARAM(-2, 7)), CPoint(-2, 7));
    EXPECT_EQ(CSize(2, 3) + CSize(1, 1), CSize(3, 4));
}

TEST(CTime, FieldsFormattingAndSpans)
{
    CTime t(2026, 3, 14, 15, 9, 26);
    ASSERT_NE(t.GetTime(), (time_t)-1);
    EXPECT_EQ(t.GetYear(), 2026);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 14);
    EXPECT_EQ(t.GetHour(), 15);
    EXPECT_EQ(t.GetMinute(), 9);
    EXPECT_EQ(t.GetSecond(), 26);
    EXPECT_EQ(t.GetDayOfWeek(), 7) << "a Saturday";
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), CString("2026-03-14 15:09:26"));
    EXPECT_EQ(t.Format(""), CString(""));

    // 86400 + 7200 + 180 + 4 gives 93784 seconds, and dividing by 60 drops the last 4 to leave
    // 1563 minutes.
    CTime later = t + CTimeSpan(1, 2, 3, 4);
    CTimeSpan d = later - t;
    EXPECT_EQ(d.GetTotalSeconds(), 93784);
    EXPECT_EQ(d.GetDays(), 1);
    EXPECT_EQ(d.GetHours(), 2);
    EXPECT_EQ(d.GetMinutes(), 3);
    EXPECT_EQ(d.GetSeconds(), 4);
    EXPECT_EQ(d.GetTotalMinutes(), 1563);
    EXPECT_EQ(d.Format("%D days %H:%M:%S %%"), CString("1 days 02:03:04 %"));
    EXPECT_TRUE(later > t);

    // A file time is UTC: 1970-01-02 00:00:00 is one day past the start of the epoch.
    uint64_t ticks = (11644473600ULL + 86400ULL) * 10000000ULL;
    FILETIME ft{(DWORD)ticks, (DWORD)(ticks >> 32)};
    EXPECT_EQ(CTime(ft).GetTime(), 86400);
    EXPECT_EQ(CTime(ft).FormatGmt("%Y-%m-%d %H"), CString("1970-01-02 00"));
    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st), t);
    // SYSTEMTIME numbers days from Sunday as 0, while GetDayOfWeek starts at 1.
    EXPECT_EQ(st.wDayOfWeek, 6);
}
