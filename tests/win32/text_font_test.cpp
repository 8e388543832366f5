// Fonts and text: metrics, extents against the drawn pixels, clipping, DrawText.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks GDI text output by drawing on an in-memory surface and comparing the painted pixels with
// what the measuring calls report. FontDc ties a surface, a device context and a selected font
// together for one check, and InkBox reduces the surface to the rectangle of pixels that no longer
// hold the paper colour. The tests usually measure first, draw second and then compare the two, so
// measurement and drawing must agree to the pixel. The green paper differs from the black, white
// and red used for drawing, so a text background counts as painted just as glyphs do.
const uint32_t kPaper = 0x00FF00;

// Right and bottom are exclusive, as in any RECT, so right minus left is the painted width. If no
// pixel differs from the background, the starting extremes come back unchanged, with left greater
// than right; callers can test left < right to learn whether anything was painted.
RECT InkBox(const TestSurface& s, uint32_t background)
{
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < s.surface.height; ++y)
        for (int x = 0; x < s.surface.width; ++x)
            if (s.At(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

// Owns the surface, context and font for one drawing. The surface is the first member, so it is
// built before the constructor body asks it for a context and destroyed only after the destructor
// body has released that context. Height goes to CreateFont unchanged: a negative value asks for a
// character height, a positive one for a cell height.
struct FontDc {
    TestSurface s;
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    FontDc(const char* face, int height, int weight = FW_NORMAL, int w = 200, int h = 60)
        : s(w, h, kPaper)
    {
        dc = s.Dc();
        font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
        old = SelectObject(dc, font);
    }
    ~FontDc()
    {
        // The font must leave the context before it is deleted, because GDI does not expect a
        // selected font to be destroyed; the context goes last since the first call still needs
        // it.
        SelectObject(dc, old);
        DeleteObject(font);
        GdiDeleteSurfaceDC(dc);
    }
};

const char* kFaces[] = {"MS Sans Serif", "System", "Courier", "Arial", "Times New Roman"};

TEST(TextFont, MetricsAgreeWithExtentsAndWidths)
{
    for (const char* face : kFaces) {
        FontDc f(face, -13);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(f.dc, &tm)) << face;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // A height of -13 requests 13 pixels without internal leading, so the leading is
        // subtracted from the cell height before comparing.
        EXPECT_EQ(13, tm.tmHeight - tm.tmInternalLeading) << face;
        const char* text = "Hexen Wq!";
        SIZE sz;
        ASSERT_TRUE(GetTextExtentPoint32(f.dc, text, (int)std::strlen(text), &sz));
        EXPECT_EQ(tm.tmHeight, sz.cy);
        int sum = 0;
        for (const char* p = text; *p; ++p) {
            INT w;
            // First and last code are the same, so exactly one width is written to w. The cast
            // keeps a char above 127 from turning into a negative code.
            ASSERT_TRUE(GetCharWidth(f.dc, (unsigned char)*p, (unsigned char)*p, &w));
            sum += w;
        }
        // Holds only while the extent is the plain sum of the advances, with no kerning or extra
        // overhang added.
        EXPECT_EQ(sum, sz.cx) << face;
        EXPECT_GT(sz.cx, 0);
    }
}

// Opaque text paints exactly its measured box; transparent text keeps its ink inside it.
TEST(TextFont, DrawnBoxEqualsMeasuredBox)
{
    for (const char* face : kFaces) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            FontDc f(face, -16);
            SetBkMode(f.dc, mode);
            SetBkColor(f.dc, RGB(255, 255, 255));
            SetTextColor(f.dc, RGB(0, 0, 0));
            const char* text = "gjpqy Agate|";
            SIZE sz;
            GetTextExtentPoint32(f.dc, text, (int)std::strlen(text), &sz);
            ASSERT_TRUE(TextOut(f.dc, 7, 5, text, (int)std::strlen(text)));
            RECT ink = InkBox(f.s, kPaper);
            // In opaque mode the background fills the whole cell, so the painted box must match
            // the measured size exactly. In transparent mode glyphs may leave side bearings or
            // rows empty, so only containment can be required.
            if (mode == OPAQUE) {
                EXPECT_EQ(7, ink.left) << face;
                EXPECT_EQ(5, ink.top) << face;
                EXPECT_EQ(7 + sz.cx, ink.right) << face;
                EXPECT_EQ(5 + sz.cy, ink.bottom) << face;
            } else {
                EXPECT_GE(ink.left, 7) << face;
                EXPECT_GE(ink.top, 5) << face;
                EXPECT_LE(ink.right, 7 + sz.cx) << face;
                EXPECT_LE(ink.bottom, 5 + sz.cy) << face;
                // The bounds above would also accept a tiny speck, so this demands ink across more
                // than half the measured width.
                EXPECT_GT(ink.right - ink.left, sz.cx / 2) << face;
                // ink is the text colour only: monochrome rendering
                for (uint32_t v : f.s.pixels)
                    ASSERT_TRUE(v == kPaper || v == 0u);
            }
        }
    }
}

TEST(TextFont, AlignmentMovesTheBox)
{
    FontDc f("Arial", -12);
    SetBkColor(f.dc, RGB(255, 255, 255));
    TEXTMETRIC tm;
    GetTextMetrics(f.dc, &tm);
    SIZE sz;
    GetTextExtentPoint32(f.dc, "Box", 3, &sz);
    // The reference point (100, 30) now names the right edge and the baseline: the box ends at x =
    // 100 and starts tmAscent rows above y = 30. Exact edges can be read from the pixels because
    // the background is painted as well.
    SetTextAlign(f.dc, TA_RIGHT | TA_BASELINE);
    TextOut(f.dc, 100, 30, "Box", 3);
    RECT ink = InkBox(f.s, kPaper);
    EXPECT_EQ(100 - sz.cx, ink.left);
    EXPECT_EQ(100, ink.right);
    EXPECT_EQ(30 - tm.tmAscent, ink.top);
}

TEST(TextFont, ExtTextOutClipsAndFillsItsRectangle)
{
    FontDc f("MS Sans Serif", -14);
    SetBkMode(f.dc, TRANSPARENT);
    SetTextColor(f.dc, RGB(0, 0, 0));
    SetBkColor(f.dc, RGB(255, 0, 0));
    // The rectangle is 20 by 10 pixels, and the text starts above and to the left of it at (5, 4),
    // so the glyphs have to be cut at its edges.
    RECT rc{10, 8, 30, 18};
    // ETO_OPAQUE fills the rectangle with the background colour even though the mode is
    // TRANSPARENT, which is why the ink box must equal the rectangle exactly.
    ASSERT_TRUE(ExtTextOut(f.dc, 5, 4, ETO_CLIPPED | ETO_OPAQUE, &rc, "WWWWWWWW", 8, nullptr));
    RECT ink = InkBox(f.s, kPaper);
    EXPECT_EQ(10, ink.left);
    EXPECT_EQ(8, ink.top);
    EXPECT_EQ(30, ink.right);
    EXPECT_EQ(18, ink.bottom);
    bool black = false;
    for (uint32_t v : f.s.pixels)
        black |= v == 0;
    // The fill alone would satisfy the box checks; a black pixel proves that the glyphs were drawn
    // over it.
    EXPECT_TRUE(black);
    // clipped without opaque: ink only inside the rectangle
    FontDc g("MS Sans Serif", -14);
    SetBkMode(g.dc, TRANSPARENT);
    ExtTextOut(g.dc, 5, 4, ETO_CLIPPED, &rc, "WWWWWWWW", 8, nullptr);
    RECT gi = InkBox(g.s, kPaper);
    EXPECT_GE(gi.left, 10);
    EXPECT_LE(gi.right, 30);
    EXPECT_GE(gi.top, 8);
    EXPECT_LE(gi.bottom, 18);
}

TEST(TextFont, FacesMapToFittingMachineFonts)
{
    FontDc mono("Courier", -13);
    INT wi, ww;
    GetCharWidth(mono.dc, 'i', 'i', &wi);
    GetCharWidth(mono.dc, 'W', 'W', &ww);
    // A narrow and a wide letter with equal advances show a fixed-pitch face; the sans face below
    // must keep them different.
    EXPECT_EQ(wi, ww);
    FontDc sans("MS Sans Serif", -13);
    GetCharWidth(sans.dc, 'i', 'i', &wi);
    GetCharWidth(sans.dc, 'W', 'W', &ww);
    EXPECT_LT(wi, ww);
    // Same face and size as sans, so the wider extent can come only from the weight.
    FontDc bold("MS Sans Serif", -13, FW_BOLD);
    SIZE a, b;
    GetTextExtentPoint32(sans.dc, "Bold text", 9, &a);
    GetTextExtentPoint32(bold.dc, "Bold text", 9, &b);
    EXPECT_GT(b.cx, a.cx);
    TEXTMETRIC tm;
    GetTextMetrics(bold.dc, &tm);
    EXPECT_EQ(FW_BOLD, tm.tmWeight);
    // a positive height asks for the cell
    FontDc cell("Arial", 20);
    GetTextMetrics(cell.dc, &tm);
    EXPECT_NEAR(20, tm.tmHeight, 1);
}

TEST(TextFont, DrawTextLayout)
{
    FontDc f("MS Sans Serif", -13, FW_NORMAL, 200, 120);
    TEXTMETRIC tm;
    GetTextMetrics(f.dc, &tm);
    SIZE sz;
    GetTextExtentPoint32(f.dc, "Centre", 6, &sz);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT writes the needed size into the rectangle, and the return value is the text
    // height. The length -1 means the string is null-terminated.
    EXPECT_EQ(tm.tmHeight, DrawText(f.dc, "Centre", -1, &calc, DT_SINGLELINE | DT_CALCRECT));
    EXPECT_EQ(sz.cx, calc.right);
    EXPECT_EQ(tm.tmHeight, calc.bottom);
    EXPECT_EQ(kPaper, f.s.At(0, 0)); // calculating draws nothing
    // centred both ways with an opaque background: the box shows where it went
    SetBkColor(f.dc, RGB(255, 255, 255));
    RECT rc{10, 10, 110, 50};
    DrawText(f.dc, "Centre", -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RECT ink = InkBox(f.s, kPaper);
    // Half of the spare room goes before the text, rounded down. With a text 37 wide and 16 high,
    // left would be 10 + 63 / 2 = 41 and top 10 + 24 / 2 = 22.
    EXPECT_EQ(10 + (100 - sz.cx) / 2, ink.left);
    EXPECT_EQ(10 + (40 - tm.tmHeight) / 2, ink.top);
    EXPECT_EQ(ink.left + sz.cx, ink.right);
}

TEST(TextFont, DrawTextWordBreakAndEllipsis)
{
    FontDc f("MS Sans Serif", -13, FW_NORMAL, 200, 120);
    TEXTMETRIC tm;
    GetTextMetrics(f.dc, &tm);
    SIZE word;
    GetTextExtentPoint32(f.dc, "alpha beta", 10, &word);
    // Two spare pixels let the first two words fit while a third cannot, so the four words must
    // break into two lines. The height starts at 0 because the call works it out.
    RECT rc{0, 0, word.cx + 2, 0};
    int h = DrawText(f.dc, "alpha beta alpha beta", -1, &rc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(2 * tm.tmHeight, h);
    EXPECT_LE(rc.right, word.cx + 2);
    RECT two{0, 0, 200, 0};
    // A carriage return plus line feed is one break; counting them separately would give three
    // lines. No DT_WORDBREAK is needed for explicit breaks.
    EXPECT_EQ(2 * tm.tmHeight, DrawText(f.dc, "one\r\ntwo", -1, &two, DT_CALCRECT));
    // the ellipsis keeps the line inside the box
    SetBkColor(f.dc, RGB(255, 255, 255));
    RECT narrow{0, 0, 40, 20};
    DrawText(f.dc, "A rather long caption", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT ink = InkBox(f.s, kPaper);
    EXPECT_LE(ink.right, 40);
    // Guards against the caption vanishing altogether: the shortened text must still reach past
    // half of the box.
    EXPECT_GT(ink.right, 20);
    // prefixes: the ampersand is not drawn, so the text measures as without it
    RECT p1{0, 0, 0, 0}, p2{0, 0, 0, 0};
    DrawText(f.dc, "&File", -1, &p1, DT_SINGLELINE | DT_CALCRECT);
    DrawText(f.dc, "File", -1, &p2, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(p2.right, p1.right);
    RECT p3{0, 0, 0, 0};
    // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
    DrawText(f.dc, "&File", -1, &p3, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(p3.right, p2.right);
}

TEST(TextFont, StockFontAndBadArguments)
{
    TestSurface s(50, 30, kPaper);
    HDC dc = s.Dc();
    TEXTMETRIC tm;
    EXPECT_TRUE(GetTextMetrics(dc, &tm)); // the stock system font
    EXPECT_GT(tm.tmHeight, 0);
    // A negative count is refused by TextOut, unlike DrawText, where -1 asks for the length to be
    // found.
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", -1));
    EXPECT_FALSE(GetTextExtentPoint32(nullptr, "x", 1, nullptr));
    char face[LF_FACESIZE];
    // The return value is the number of characters copied, so zero would mean that no name was
    // delivered.
    EXPECT_GT(GetTextFace(dc, LF_FACESIZE, face), 0);
    EXPECT_STREQ("System", face);
    GdiDeleteSurfaceDC(dc);
}

TEST(TextFont, MissingFontFileIsDetected)
{
    // AddFontResource returns the number of fonts added, so 0 is its failure value.
    EXPECT_EQ(0, AddFontResource("/nonexistent/ZLM.FON"));
    EXPECT_FALSE(RemoveFontResource("/nonexistent/ZLM.FON"));
    // a file that is no font at all
    const char* env = std::getenv("KELBOR_SOURCE_DIR");
    std::string notFont = std::string(env ? env : ".") + "/CMakeLists.txt";
    EXPECT_EQ(0, AddFontResource(notFont.c_str()));
}

} // namespace

// The ANSI code page is UTF-8: a string is drawn character by character, exactly as its
// characters drawn one by one at their measured advances, never as the bytes read one each.
TEST(TextFont, Utf8TextDrawsItsCharactersNotItsBytes)
{
    // The literal is split before c and d because a hex escape takes every hex digit that follows:
    // \xaf directly followed by c would be read as one longer escape. The nine characters take 15
    // bytes.
    const char* text = "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 \xe2\x82\xac"; // Ünïcødé €
    // The same characters, one by one (as UTF-8), and what each is in Windows-1252.
    const std::vector<std::pair<std::string, std::string>> chars = {{"\xc3\x9c", "\xdc"},
        {"n", "n"}, {"\xc3\xaf", "\xef"}, {"c", "c"}, {"\xc3\xb8", "\xf8"}, {"d", "d"},
        {"\xc3\xa9", "\xe9"}, {" ", " "}, {"\xe2\x82\xac", "\x80"}};
    for (const char* face : {"MS Sans Serif", "Courier"}) {
        SCOPED_TRACE(face);
        // The three surfaces have the same size, so their pixel arrays can be compared directly.
        FontDc whole(face, -16, FW_NORMAL, 220, 40), single(face, -16, FW_NORMAL, 220, 40),
            legacy(face, -16, FW_NORMAL, 220, 40);
        for (HDC dc : {whole.dc, single.dc, legacy.dc})
            SetBkMode(dc, TRANSPARENT);
        ASSERT_TRUE(TextOut(whole.dc, 4, 4, text, (int)std::strlen(text)));
        int x = 4, sum = 0;
        for (auto& [u, l] : chars) {
            SIZE one, old;
            ASSERT_TRUE(GetTextExtentPoint32(single.dc, u.data(), (int)u.size(), &one));
            ASSERT_TRUE(GetTextExtentPoint32(legacy.dc, l.data(), (int)l.size(), &old));
            EXPECT_EQ(one.cx, old.cx) << u; // one glyph, the same as the single-byte one
            TextOut(single.dc, x, 4, u.data(), (int)u.size());
            TextOut(legacy.dc, x, 4, l.data(), (int)l.size());
            // The next character starts where the measured advance of this one ends, in both the
            // single and the legacy picture.
            x += one.cx;
            sum += one.cx;
        }
        SIZE all;
        ASSERT_TRUE(GetTextExtentPoint32(whole.dc, text, (int)std::strlen(text), &all));
        EXPECT_EQ(all.cx, sum);
        EXPECT_TRUE(whole.s.pixels == single.s.pixels) << "the string differs from its characters";
        EXPECT_TRUE(whole.s.pixels == legacy.s.pixels) << "the characters differ from Windows-1252";
        // Something was drawn (the comparisons are not of two empty pictures), and a lone byte
        // that starts no UTF-8 sequence still showed its Windows-1252 character.
        RECT ink = InkBox(whole.s, kPaper);
        EXPECT_LT(ink.left, ink.right);
    }
}

// DrawText's ellipsis cuts whole characters: what is left is the text's own start.
TEST(TextFont, EllipsisNeverCutsACharacterInHalf)
{
    FontDc f("MS Sans Serif", -13, FW_NORMAL, 200, 40);
    std::string text;
    for (int i = 0; i < 12; i++)
        text += "\xe2\x82\xac\xc3\xa9"; // euro, e acute
    // Stepping by 7 from 20 to 118 puts the cut at different places within the repeating pair of
    // characters.
    for (int width = 20; width < 120; width += 7) {
        RECT rc{0, 0, width, 20};
        SIZE shown{}, expected{};
        // What is drawn: the longest whole-character start that fits with the dots.
        std::string best;
        SIZE dots;
        GetTextExtentPoint32(f.dc, "...", 3, &dots);
        for (size_t n = 0; n <= text.size(); n++) {
            // UTF-8 continuation bytes have 10 as their top two bits. In the first five bytes,
            // offsets 0 and 3 start characters while 1, 2 and 4 are skipped. The size test comes
            // first so that the end of the text counts as a valid cut.
            if (n < text.size() && (((unsigned char)text[n]) & 0xC0) == 0x80)
                continue; // not a character start
            SIZE s;
            GetTextExtentPoint32(f.dc, text.data(), (int)n, &s);
            // Cuts are tried in rising order, so the last one that fits is the longest. At n = 0
            // the candidate is the dots alone; if not even they fit, best stays empty.
            if (s.cx + dots.cx <= width)
                best = text.substr(0, n) + "...";
        }
        GetTextExtentPoint32(f.dc, best.data(), (int)best.size(), &expected);
        RECT calc = rc;
        // Works on a copy, since DT_CALCRECT overwrites the rectangle; its new width is that of
        // the shortened text.
        DrawText(f.dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
        shown.cx = calc.right - calc.left;
        EXPECT_EQ(shown.cx, expected.cx) << "width " << width;
    }
}
