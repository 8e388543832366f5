// The tool palettes' button pictures: a button whose id has a picture shows exactly that picture
// in its glyph colour, centred in its cell; one without keeps its font character.
#include "WhiteCanvas.h"
#include "framework/Palette.h"
#include "framework/ToolGlyphs.h"
#include "platform/PortDrawing.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using ToolGlyphCanvas = WhiteCanvas;

// Each row is a 16-bit word with the leftmost pixel in the top bit: column 0 is read by shifting
// right 15, column 15 by shifting 0.
bool ToolGlyphBit(const ToolGlyph& g, int col, int row)
{
    return (g.rows[row] >> (15 - col)) & 1;
}

// Neither the button nor the port calls take a canvas, so the caller constructs its canvas before
// calling this. The font is set for ids that fall back to a character.
void DrawToolGlyphButton(int id, const RECT& r, int state, bool flat)
{
    ToolButton b;
    b.Init(id);
    b.SetRect(&r);
    b.SetState(state);
    PortSetFont(125, 16, 0);
    if (flat)
        b.DrawFlat();
    else
        b.Draw();
}

} // namespace

// Walks ids 0 to 255 and checks the raw table data without drawing; an id outside that range would
// go unnoticed here.
TEST(ToolGlyphs, EveryPictureFitsItsBoxAndEachIdHasOne)
{
    std::set<int> seen;
    for (int id = 0; id < 256; ++id) {
        const ToolGlyph* g = FindToolGlyph(id);
        if (!g)
            continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(g->id, id);
        EXPECT_TRUE(seen.insert(id).second);
        EXPECT_TRUE(g->width >= 1 && g->width <= 16 && g->height >= 1 && g->height <= 11);
        int set = 0;
        // All 11 stored rows are walked, not just the picture's height, so leftover bits in the
        // unused rows are caught.
        for (int row = 0; row < 11; ++row) {
            if (row >= g->height) {
                EXPECT_EQ(g->rows[row], 0) << "a row below the picture";
            } else {
                // The mask covers the columns right of the picture: a width of 10 gives (1 << 6) -
                // 1 = 0x3F, the six low bits. At width 16 it is 0, as no column is left over.
                EXPECT_EQ(g->rows[row] & ((1u << (16 - g->width)) - 1), 0u) << "bits past the width";
            }
            for (int col = 0; col < 16; ++col)
                set += ToolGlyphBit(*g, col, row);
        }
        EXPECT_GT(set, 5) << "a picture that shows something";
    }
    EXPECT_EQ(FindToolGlyph(kButtonNoGlyph), nullptr);
}

TEST(ToolGlyphs, EveryButtonOfTheDesignPalettesHasAPicture)
{
    // The casts below rely on this order. A static_cast is not checked at run time, so a group
    // added or moved here needs its index changed there too.
    ButtonPalette* groups[] = {new DesignToolGroup(), new SidesToolGroup(), new LockHideToolGroup(),
        new ResizeSkewToolGroup(), new ModifierButtonGroup(), new DesignToolPalette(),
        new ReturnButtonGroup(), new ToggleButtonGroup()};
    static_cast<DesignToolGroup*>(groups[0])->Init();
    static_cast<SidesToolGroup*>(groups[1])->Init();
    static_cast<LockHideToolGroup*>(groups[2])->Init();
    static_cast<ResizeSkewToolGroup*>(groups[3])->Init();
    static_cast<ModifierButtonGroup*>(groups[4])->Init();
    static_cast<DesignToolPalette*>(groups[5])->Init();
    static_cast<ReturnButtonGroup*>(groups[6])->Init();
    static_cast<ToggleButtonGroup*>(groups[7])->Init();
    for (ButtonPalette* p : groups) {
        for (int i = 0; i < p->GetCount(); ++i) {
            const int id = p->GetId(i);
            // Skipping such an entry also skips its sub-palette.
            if (id <= kButtonRowEnd || id == kButtonNoGlyph)
                continue;
            EXPECT_NE(FindToolGlyph(id), nullptr) << "id " << id;
            // Sub-palette ids get no such filter: every button in one must have a picture.
            if (ButtonPalette* sub = p->Button(i)->GetSubPalette()) {
                for (int k = 0; k < sub->GetCount(); ++k) {
                    EXPECT_NE(FindToolGlyph(sub->GetId(k)), nullptr) << "id " << sub->GetId(k);
                }
            }
        }
        p->Destroy();
    }
}

TEST(ToolGlyphs, AButtonDrawsItsPicturesPixelsInTheGlyphColour)
{
    LoadSystemColors();
    struct Case {
        int id;
        RECT rect;
        int state;
        bool flat;
        int shift; // a down 3-D button's picture moves one pixel right and down
    };
    const Case cases[] = {
        {56, {10, 10, 37, 35}, 0, false, 0},  // select, large raised cell
        {180, {10, 10, 37, 35}, 1, false, 1}, // zoom in, pressed
        {73, {10, 10, 37, 28}, 0, false, 0},  // rotate, small cell
        {138, {4, 6, 58, 31}, 1, false, 1},   // lock, a double-width cell
        {139, {10, 10, 37, 28}, 0, true, 0},  // skew, flat look, up
        {57, {10, 10, 37, 35}, 1, true, 0},   // hide (eye), flat look, down
        {102, {10, 10, 37, 35}, 0, false, 0}, // sphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ToolGlyph* g = FindToolGlyph(c.id);
        ASSERT_NE(g, nullptr);
        ToolGlyphCanvas canvas;
        DrawToolGlyphButton(c.id, c.rect, c.state, c.flat);
        COLORREF face, ink;
        // The flat look swaps black and white when down. The 3-D look takes its face from entry 0
        // and its glyph from entry 6 of the state's colour set, except that a pressed glyph is
        // yellow.
        if (c.flat) {
            face = c.state ? 0u : 0xFFFFFFu;
            ink = c.state ? 0xFFFFFFu : 0u;
        } else {
            const RGB16* set = c.state ? PressedButtonColors : RaisedButtonColors;
            face = ColorRefOf(set[0]) & 0xFFFFFF;
            ink = c.state ? RGB(0xFF, 0xFF, 0x40) : ColorRefOf(set[6]) & 0xFFFFFF;
        }
        // With equal colours the pixel comparison below could not tell a picture from a blank
        // face.
        ASSERT_NE(face, ink);
        // The two axes differ: the width leaves out the cell's last column, the height does not.
        // For an 11 x 11 picture in {10, 10, 37, 35}, left is 10 + 15 / 2 = 17 and top is 34 / 2 =
        // 17; both become 18 when shifted.
        const int left = c.rect.left + (c.rect.right - 1 - c.rect.left - g->width) / 2 + c.shift;
        const int top = (c.rect.top + c.rect.bottom - g->height) / 2 + c.shift;
        int wrong = 0;
        for (int row = 0; row < g->height; ++row)
            for (int col = 0; col < g->width; ++col) {
                // Clear bits are checked as well, so a stray mark inside the picture's box fails
                // like a missing pixel.
                const COLORREF want = ToolGlyphBit(*g, col, row) ? ink : face;
                // Every mismatch is counted, but only the first four are printed.
                if (canvas.At(left + col, top + row) != want && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << col << "," << row << " is " << std::hex
                                  << canvas.At(left + col, top + row) << " not " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ToolGlyphs, AnIdWithoutAPictureKeepsItsFontCharacter)
{
    LoadSystemColors();
    const int id = 'B';
    ASSERT_EQ(FindToolGlyph(id), nullptr);
    const RECT r{10, 10, 37, 35};
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        ToolGlyphCanvas drawn;
        DrawToolGlyphButton(id, r, 0, flat);
        const std::vector<COLORREF> button = drawn.All();
        // The same button with no glyph, and the character drawn where the button puts it.
        ToolGlyphCanvas expected;
        DrawToolGlyphButton(kButtonNoGlyph, r, 0, flat);
        const std::vector<COLORREF> bare = expected.All();
        // For this cell x is 10 + (10 >> 1) = 15, or 17 in the flat look, and y is 34 / 2 = 17, so
        // the character is drawn at height 14.
        const int x = r.left + ((r.right - 1 - r.left - 16) >> 1) + (flat ? 2 : 0);
        const int y = (r.top + r.bottom - 11) / 2;
        PortSetFont(125, 16, 0);
        PortSetForeColor(flat ? RGB16{0, 0, 0} : RaisedButtonColors[6]);
        PortSetTextMode(5);
        PortDrawChar(char(id), POINT{x, y - 3});
        EXPECT_NE(button, bare) << "the character shows";
        // The whole canvases are compared, so a difference outside the character fails too.
        EXPECT_EQ(button, expected.All());
    }
}
