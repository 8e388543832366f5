// The editor's private font file: its four faces, their glyphs, and damaged or missing files.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Loads a private font file and checks its faces pixel by pixel, then checks what happens once the
// file is removed or cut short. The PrivateFont fixture registers the file before each of its
// tests and unregisters it afterwards, while the PrivateFontFile tests manage registration
// themselves. Drawn selects one face on a small white surface, so it has to be created while the
// file is in the state under test.
const uint32_t kPaper = 0xFFFFFF;

// The 5x7 shapes the font generator draws, for two characters.
const uint8_t kShapeX[7] = {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11};
// One byte per row, top row first, with 0x10 as the leftmost of five columns: 0x0C sets columns 1
// and 2.
const uint8_t kShape1[7] = {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E};

struct PrivateFont : ::testing::Test {
    // The return value counts the fonts added, so one file must supply four. A mismatch here keeps
    // the test body from running.
    void SetUp() override { ASSERT_EQ(4, AddFontResource(KELBOR_PRIVATE_FONT)); }
    void TearDown() override { EXPECT_TRUE(RemoveFontResource(KELBOR_PRIVATE_FONT)); }
};

// Black text in transparent mode leaves everything but the glyphs white, so Ink can take black
// alone as drawn. The size is negated to request a character height. As the surface is a member,
// it outlives the context released in the destructor.
struct Drawn {
    TestSurface s{40, 24, kPaper};
    HDC dc;
    HFONT font;
    HGDIOBJ old;
    Drawn(const char* face, int size)
    {
        dc = s.Dc();
        font = CreateFont(-size, 0, 0, 0, FW_DONTCARE, 0, 0, 0, OEM_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
        old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    ~Drawn()
    {
        SelectObject(dc, old);
        DeleteObject(font);
        GdiDeleteSurfaceDC(dc);
    }
    bool Ink(int x, int y) const { return s.At(x, y) == 0; }
};

TEST_F(PrivateFont, FacesHaveTheirCellsAndPitch)
{
    struct Case {
        const char* face;
        int size;
        int height;
        bool fixed;
    };
    const Case cases[] = {{"KMonaco", 9, 9, true}, {"KTimes", 9, 9, false},
        {"BtnFnt", 16, 16, true}, {"VertFnt", 6, 6, true}};
    for (const Case& c : cases) {
        Drawn d(c.face, c.size);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(d.dc, &tm));
        EXPECT_EQ(c.height, tm.tmHeight) << c.face;
        EXPECT_EQ(0, tm.tmPitchAndFamily & TMPF_VECTOR) << c.face; // a bitmap face, not a stand-in
        INT wi, ww;
        GetCharWidth(d.dc, 'i', 'i', &wi);
        GetCharWidth(d.dc, 'W', 'W', &ww);
        // Equal advances for i and W must occur exactly when the case says fixed; KTimes is the
        // one expected to differ.
        EXPECT_EQ(c.fixed, wi == ww) << c.face;
    }
}

TEST_F(PrivateFont, MonacoDrawsItsDesignedShape)
{
    Drawn d("KMonaco", 9);
    TextOut(d.dc, 3, 2, "X", 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x) {
            // The range tests come first, which keeps the table index valid and also requires
            // column 5 and rows 7 and 8 to stay blank. For y = 2, x = 1, 0x0A & 0x08 is set, so
            // the pixel at (4, 4) must be inked.
            bool want = y < 7 && x < 5 && (kShapeX[y] & (0x10 >> x));
            ASSERT_EQ(want, d.Ink(3 + x, 2 + y)) << x << "," << y;
        }
}

// Text in the single-byte code page (a lone byte, as the unit read-outs write it) draws its
// Windows-1252 character: the degree of an angle, the micro of a prefix; and the same character
// given as UTF-8 draws alike.
TEST_F(PrivateFont, CodePageCharactersDrawTheirOwnShape)
{
    struct Case {
        const char* text;
        uint8_t rows[7];
    };
    const Case cases[] = {
        {"\xB0", {0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00}},
        {"\xC2\xB0", {0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00}},
        {"\xB1", {0x04, 0x04, 0x1F, 0x04, 0x04, 0x00, 0x1F}},
        {"\xB5", {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x1D}},
    };
    for (const Case& c : cases) {
        Drawn d("KMonaco", 9);
        TextOut(d.dc, 3, 2, c.text, (int)strlen(c.text));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 6; ++x) {
                // Column 5 has to be blank, being the gap before the next character.
                const bool want = x < 5 && (c.rows[y] & (0x10 >> x));
                ASSERT_EQ(want, d.Ink(3 + x, 2 + y)) << int(uint8_t(c.text[0])) << " " << x << "," << y;
            }
    }
}

// Vertical ruler labels: the character turned a quarter to the left reads upwards.
TEST_F(PrivateFont, VerticalFaceReadsUpwards)
{
    Drawn d("VertFnt", 6);
    TextOut(d.dc, 2, 3, "1", 1);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c) {
            bool want = kShape1[r] & (0x10 >> c);
            // Rows become x and columns run up y, so the shape's right side ends up on top. Row 0
            // has its bit at c = 2, which lands at (2 + 0, 3 + 4 - 2) = (2, 5).
            ASSERT_EQ(want, d.Ink(2 + r, 3 + 4 - c)) << c << "," << r;
        }
}

TEST_F(PrivateFont, ButtonFaceHasAnIconForEveryCode)
{
    Drawn d("BtnFnt", 16);
    INT w[256];
    // Both ends of the range are included, so 256 widths are written and the array needs exactly
    // that many entries.
    ASSERT_TRUE(GetCharWidth(d.dc, 0, 255, w));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(16, w[i]) << i;
    char code = (char)200;
    // The count of 1 lets a single char be drawn without a terminator.
    TextOut(d.dc, 0, 0, &code, 1);
    int ink = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ink += d.Ink(x, y);
    EXPECT_GT(ink, 40);
}

TEST(PrivateFontFile, RemovedFacesFallBackToMachineFonts)
{
    ASSERT_EQ(4, AddFontResource(KELBOR_PRIVATE_FONT));
    ASSERT_TRUE(RemoveFontResource(KELBOR_PRIVATE_FONT));
    // Created only after the removal, so the name KMonaco can no longer match the file's face and
    // a vector font has to take its place.
    Drawn d("KMonaco", 9);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(d.dc, &tm));
    EXPECT_NE(0, tm.tmPitchAndFamily & TMPF_VECTOR);
}

TEST(PrivateFontFile, DamagedFileIsRefused)
{
    std::ifstream in(KELBOR_PRIVATE_FONT, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ensures that there are 300 bytes to write below and that writing only those really shortens
    // the file.
    ASSERT_GT(bytes.size(), 400u);
    const char* home = std::getenv("KELBOR_HOME");
    std::string dir = home ? home : "/tmp";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/truncated.fon";
    {
        // The inner scope closes the stream, so the bytes are flushed to disk before the font
        // loader opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), 300); // the resource table survives, the fonts do not
    }
    EXPECT_EQ(0, AddFontResource(path.c_str()));
    std::remove(path.c_str());
}

} // namespace
