/*
 * Runs a string class through slicing, searching, replacing, formatting, trimming and direct
 * buffer access, comparing results with literals.
 */
#include "mfc/CString.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(CString, EditingMembers)
{
    CString s("Maps/Start.BSP");
    EXPECT_EQ(s.GetLength(), 14);
    EXPECT_EQ(s.Left(4), "Maps");
    EXPECT_EQ(s.Mid(5), "Start.BSP");
    EXPECT_EQ(s.Mid(5, 5), "Start");
    EXPECT_EQ(s.Right(3), "BSP");
    // Lengths and starts past the end are clamped to the 14 characters.
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Mid(99), "");
    EXPECT_EQ(s.ReverseFind('.'), 10);
    EXPECT_EQ(s.Find('/'), 4);
    EXPECT_EQ(s.Find("Start"), 5);
    EXPECT_EQ(s.Find('z'), -1);
    s.MakeLower();
    EXPECT_EQ(s, "maps/start.bsp");
    EXPECT_EQ(s.CompareNoCase("MAPS/START.BSP"), 0);
    EXPECT_EQ(s.Replace("s", "S"), 3);
    EXPECT_EQ(s, "mapS/Start.bSp");
    CString f;
    f.Format("Pak%d.pak", 12);
    EXPECT_EQ(f, "Pak12.pak");
    CString t("  x  ");
    t.TrimLeft();
    t.TrimRight();
    EXPECT_EQ(t, "x");
    char* buf = t.GetBuffer(10);
    std::strcpy(buf, "abc");
    // Without an argument the length is measured up to the terminator strcpy wrote, here 3.
    t.ReleaseBuffer();
    EXPECT_EQ(t, "abc");
    EXPECT_EQ(CString("a") + "b" + CString("c") + 'd', "abcd");
}
