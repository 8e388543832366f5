// Dialog layouts read from compiled resources and from bytes built here: items, kinds, pixels,
// fonts, and refusal of damaged layouts without reading past them.
#include "framework/DialogTemplate.h"
#include "framework/Framework.h"

#include "platform/PortDrawing.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how a dialog template is read, both from the program's own resources and from byte arrays
// assembled in the tests. The fixture holds one template, which a test may load several times and
// which is released before the window classes go. Expected pixels for resources come from a real
// dialog made by Windows from the same layout, while the expected pixels for assembled bytes are
// worked out from font metrics. The refusal tests hand over damaged bytes in blocks cut to size
// and then look for an empty template. The table of item kinds needs neither the template nor a
// window.
class DialogTemplateTest : public ::testing::Test {
protected:
    // The window classes the shell registers at start-up, custom controls among them.
    void SetUp() override
    {
        TestResetDesktop(640, 480);
        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_EQ(RegisterWindowClasses(GetModuleHandleA(nullptr)), 1);
    }
    void TearDown() override
    {
        // Must come before the classes are unregistered: the template can own a hidden dialog, and
        // UnregisterClassA fails while a window of the class exists.
        t.Free();
        for (const char* c : {"Kelbor:DocProc", "Kelbor:WindowProc", "Kelbor:WindoidProc",
                 "Kelbor:PaneProc", kCustomControlClass, "KelborVToolTipsWindow"})
            UnregisterClassA(c, GetModuleHandleA(nullptr));
        TestResetDesktop(640, 480);
    }
    DialogItem* Item(int i)
    {
        // Starts as null, so a refused index records a failure and gives null unless GetItem
        // stored something. EXPECT is used because ASSERT cannot leave a function that returns a
        // value.
        DialogItem* item = nullptr;
        EXPECT_EQ(t.GetItem(i, &item), 0);
        return item;
    }
    DialogTemplate t;
};

// Little-endian template bytes, as a resource compiler lays them out.
struct Bytes {
    std::vector<BYTE> b;
    void Word(unsigned v)
    {
        // Low byte first: 400 is 0x190 and goes in as 90 01. Bits above the sixteenth are dropped.
        b.push_back(BYTE(v & 0xFF));
        b.push_back(BYTE(v >> 8));
    }
    void Dword(DWORD v)
    {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Text(const char* s)
    {
        // The cast keeps a character above 0x7F from being sign-extended: 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        for (; *s; s++)
            Word(BYTE(*s));
        Word(0);
    }
    void Align()
    {
        // Counted from the start of the buffer, so this works only while the template begins at
        // byte 0. A size of 22 grows to 24, and 24 stays.
        while (b.size() % 4)
            b.push_back(0);
    }
    void Header(DWORD style, unsigned count, const char* title)
    {
        Dword(style);
        Dword(0);
        // Written as given and never compared with the items added later, which lets a test claim
        // more than it supplies.
        Word(count);
        Word(0), Word(0), Word(40), Word(24);
        Word(0); // menu
        Word(0); // class
        // The title ends what is written here. With DS_SETFONT in the style, the caller must add
        // the point size and face next, before any item.
        Text(title);
    }
    void Item(DWORD style, unsigned id, unsigned atom, const char* text)
    {
        // Each item header has to start on a four-byte boundary, so the padding belongs in front
        // of the item and none follows the last one.
        Align();
        Dword(style);
        Dword(0);
        Word(2), Word(3), Word(20), Word(10);
        Word(id);
        // 0xFFFF says that the class is given by number and not by name; the number follows.
        Word(0xFFFF), Word(atom);
        Text(text);
        // Size of the creation data, zero for none. Two tests below depend on this being the
        // item's last word.
        Word(0);
    }
};

// Windows' own answer for a dialog made from the same resource.
RECT MappedByDialog(int resource, RECT dialogUnits)
{
    HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCE(resource), nullptr,
        [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    EXPECT_NE(d, nullptr);
    RECT r = dialogUnits;
    if (d) {
        MapDialogRect(d, &r);
        DestroyWindow(d);
    }
    // Until here right and bottom held a width and a height, scaled apart from the position.
    // Adding afterwards keeps the separate rounding: at a base width of 6, x 1 and width 1 each
    // become 2, giving an edge of 4, where scaling 2 units at once gives 3.
    r.right += r.left;
    r.bottom += r.top;
    return r;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DialogTemplateTest, ReadsTheCompiledLayoutWithItsCaptionFontAndItems)
{
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7001), nullptr), 0);
    char title[64];
    t.GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Object Properties");
    // The size counts the ending zero, so 7 leaves room for the six letters of "Object".
    t.GetTitle(title, 7);
    EXPECT_STREQ(title, "Object");
    EXPECT_EQ(t.style & DS_MODALFRAME, DWORD(DS_MODALFRAME));
    EXPECT_EQ(t.itemCount, 23);
    EXPECT_EQ(t.ItemCount(), 23);
    // A layout with a font of its own: the controls get font 1 at size 9 with its face, however
    // large the layout's own point size.
    EXPECT_EQ(t.fontPointSize, 12);
    ASSERT_NE(t.fontFace, nullptr);
    EXPECT_STREQ(t.fontFace, "MS Sans Serif");
    EXPECT_EQ(t.font.number, 1);
    EXPECT_EQ(t.font.size, 9);
    EXPECT_STREQ(t.font.name, "MS Sans Serif");
    EXPECT_NE(t.hiddenDialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(t.hiddenDialog));

    // Items are asked for by position from 0, not by id: position 1 holds id 102.
    DialogItem* ok = Item(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->id, 102);
    ASSERT_NE(ok->text, nullptr);
    EXPECT_STREQ(ok->text, "OK");
    DialogItem* edit = Item(5);
    EXPECT_EQ(edit->text, nullptr); // no text field
    EXPECT_EQ(edit->style & WS_DISABLED, DWORD(WS_DISABLED));
    EXPECT_EQ(edit->creationData, nullptr);
}

TEST_F(DialogTemplateTest, ConvertsDialogUnitsAsWindowsDoesForTheDialogsFont)
{
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7001), nullptr), 0);
    // Position and size in dialog units, repeated from the resource; a change to the layout there
    // needs the same change here.
    const RECT dialog = MappedByDialog(7001, RECT{10, 20, 200, 120});
    EXPECT_TRUE(SameRect(t.rect, dialog));
    RECT got;
    t.GetRect(&got);
    EXPECT_TRUE(SameRect(got, dialog));
    EXPECT_TRUE(SameRect(Item(0)->rect, MappedByDialog(7001, RECT{4, 4, 40, 14})));
    EXPECT_TRUE(SameRect(Item(7)->rect, MappedByDialog(7001, RECT{110, 4, 80, 40})));
    // A 12 point layout is larger than one at the editor's small font would be.
    RECT small;
    DialogUnitsToPixels(t.baseUnits, 10, 20, 200, 120, &small);
    EXPECT_GT(t.rect.right - t.rect.left, small.right);

    // The layout without a font converts through the dialog manager's default font.
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7002), nullptr), 0);
    EXPECT_TRUE(SameRect(t.rect, MappedByDialog(7002, RECT{0, 0, 80, 40})));
    EXPECT_TRUE(SameRect(Item(0)->rect, MappedByDialog(7002, RECT{20, 16, 40, 16})));
    EXPECT_EQ(t.font.number, 7);
    EXPECT_EQ(t.font.size, 8);
    EXPECT_EQ(t.font.flags, 3);
    EXPECT_EQ(t.font.name[0], 0);
    // The template was loaded again without a Free between. A null face and 8 points show that the
    // first layout's "MS Sans Serif" at 12 points has not stayed behind.
    EXPECT_EQ(t.fontFace, nullptr);
    EXPECT_EQ(t.fontPointSize, 8);
}

// Without a hidden dialog (an item class nobody registered refuses it), dialog units go through
// the base units of font 7 at size 8: average width + 1 across, height + 1 down.
TEST_F(DialogTemplateTest, WithoutTheHiddenDialogTheBaseUnitsOfTheSmallFontConvert)
{
    Bytes b;
    b.Header(WS_POPUP, 1, "");
    // The predefined class ordinals run from 0x80 to 0x85, so 0x99 makes dialog creation fail
    // while the bytes themselves remain well formed and load.
    b.Item(WS_CHILD, 5, 0x99, "x");
    ASSERT_EQ(t.LoadFromBytes(b.b.data(), b.b.size(), nullptr), 0);
    EXPECT_EQ(t.hiddenDialog, nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetCachedFont(7, 8, 0));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // The font is taken out before the DC is deleted, and is not deleted here because it comes
    // from the font cache.
    SelectObject(dc, old);
    DeleteDC(dc);
    const int h = tm.tmAveCharWidth + 1, v = tm.tmHeight + 1;
    EXPECT_EQ(t.baseUnits[0], h);
    EXPECT_EQ(t.baseUnits[1], v);
    EXPECT_TRUE(SameRect(t.rect, RECT{0, 0, 40 * h / 4, 24 * v / 8}));
    // Position and size are divided separately, each rounding down. With v = 15 the top is 45 / 8
    // = 5 and the height 150 / 8 = 18, so the bottom is 23; 13 units scaled at once would give 24.
    EXPECT_TRUE(SameRect(Item(0)->rect, RECT{2 * h / 4, 3 * v / 8, 2 * h / 4 + 20 * h / 4,
                                            3 * v / 8 + 10 * v / 8}));
    EXPECT_EQ(Item(0)->kind, 0x99);
}

TEST_F(DialogTemplateTest, EveryItemOfTheCompiledLayoutGetsItsKind)
{
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7001), nullptr), 0);
    // Listed in the resource's item order, since the loop compares by position.
    const struct {
        uint16_t id;
        int32_t kind;
    } want[] = {{101, kItemPushButton}, {102, kItemDefaultPushButton}, {103, kItemCheckBox},
        {104, kItemRadioButton}, {105, kItemGroupBox}, {106, kItemEdit}, {107, kItemStatic},
        {108, kItemListBox}, {109, kItemComboBox}, {110, kItemStaticPicture},
        {111, kItemPushButton}, {120, kItemTabPageStrip}, {121, kItemTabPageStrip},
        {122, kItemColorSwatch}, {123, kItemColorSwatch}, {124, kItemRealField},
        {125, kItemIntegerField}, {126, kItemGroupFrame}, {127, kItemDialogButton},
        {128, kItemDialogButton}, {129, kItemCustom}, {130, kItemCustom}, {131, kItemNone}};
    // Has to stop the test on a mismatch: a longer layout would index past the end of the table.
    ASSERT_EQ(t.ItemCount(), int32_t(std::size(want)));
    for (int i = 0; i < t.ItemCount(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Item(i)->id, want[i].id);
        EXPECT_EQ(Item(i)->kind, want[i].kind);
    }
}

TEST(DialogItemKind, ButtonStylesStaticPicturesAndCustomKinds)
{
    // Only the low byte of the style picks a button's kind. 0x23 is therefore a push button,
    // although its low four bits alone would say check box. Likewise 0x10E on a static has low
    // byte 14 and is a picture, and 0x105 with a tab stop has low byte 5 and is a real field. An
    // unlisted ordinal such as 0x84 comes back as its own kind.
    const struct {
        bool atom;
        uint16_t cls;
        bool named;
        DWORD style;
        int32_t kind;
    } cases[] = {
        {true, 0x80, false, 0, kItemPushButton},
        {true, 0x80, false, 1, kItemDefaultPushButton},
        {true, 0x80, false, 2, kItemCheckBox},
        {true, 0x80, false, 3, kItemCheckBox},
        {true, 0x80, false, 4, kItemRadioButton},
        {true, 0x80, false, 5, kItemCheckBox},
        {true, 0x80, false, 6, kItemCheckBox},
        {true, 0x80, false, 7, kItemGroupBox},
        {true, 0x80, false, 8, kItemPushButton},
        {true, 0x80, false, 9, kItemRadioButton},
        {true, 0x80, false, 10, kItemPushButton},
        {true, 0x80, false, 0x23, kItemPushButton}, // the whole low byte decides
        {true, 0x80, false, 0x1FF, kItemPushButton},
        {true, 0x82, false, 14, kItemStaticPicture},
        {true, 0x82, false, 0x10E, kItemStaticPicture},
        {true, 0x82, false, 13, kItemStatic},
        {true, 0x81, false, 14, kItemEdit},
        {true, 0x84, false, 0, 0x84},
        {false, 0, false, WS_TABSTOP | 5, kItemNone}, // no class at all
        {false, 0, true, 5, kItemNone},               // no tab stop: not custom
        {false, 0, true, WS_TABSTOP | 0, kItemCustom},
        {false, 0, true, WS_TABSTOP | 1, kItemTabPageStrip},
        {false, 0, true, WS_TABSTOP | 2, kItemTabPageStrip},
        {false, 0, true, WS_TABSTOP | 3, kItemColorSwatch},
        {false, 0, true, WS_TABSTOP | 4, kItemColorSwatch},
        {false, 0, true, WS_TABSTOP | 5, kItemRealField},
        {false, 0, true, WS_TABSTOP | 6, kItemIntegerField},
        {false, 0, true, WS_TABSTOP | 7, kItemGroupFrame},
        {false, 0, true, WS_TABSTOP | 8, kItemDialogButton},
        {false, 0, true, WS_TABSTOP | 9, kItemDialogButton},
        {false, 0, true, WS_TABSTOP | 10, kItemCustom},
        {false, 0, true, WS_TABSTOP | 0x105, kItemRealField},
    };
    for (const auto& c : cases) {
        // The class prints in decimal and the style in hex, so a button case shows as 128.
        SCOPED_TRACE(testing::Message() << c.cls << " " << std::hex << c.style);
        EXPECT_EQ(DialogItemKind(c.atom, c.cls, c.named, c.style), c.kind);
    }
}

TEST_F(DialogTemplateTest, AMissingResourceLeavesAnEmptyTemplate)
{
    EXPECT_EQ(t.Load(MAKEINTRESOURCE(7999), nullptr), kTemplateMissing);
    EXPECT_EQ(t.ItemCount(), 0);
    EXPECT_EQ(t.title, nullptr);
    EXPECT_TRUE(SameRect(t.rect, RECT{}));
    // Filled beforehand, so an empty result proves that GetTitle wrote to the buffer.
    char title[8] = "junk";
    t.GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "");
    DialogItem other;
    // Points at a real item first, so the null below proves that a refused GetItem clears the
    // caller's pointer.
    DialogItem* item = &other;
    EXPECT_NE(t.GetItem(0, &item), 0);
    EXPECT_EQ(item, nullptr);
}

// Every cut of a good layout is refused whole and leaves nothing behind. Each cut lives in a heap
// block of exactly its size, so a read past it is caught.
TEST_F(DialogTemplateTest, EveryTruncationIsRefusedWithoutReadingPastTheBytes)
{
    Bytes b;
    b.Header(WS_POPUP | DS_SETFONT, 2, "Cut");
    // Point size and face must directly follow the title, because the header's style has
    // DS_SETFONT.
    b.Word(8);
    b.Text("MS Sans Serif");
    b.Item(WS_CHILD | WS_TABSTOP, 1, 0x80, "One");
    b.Item(WS_CHILD, 2, 0x82, "Two");
    // The uncut layout has to load, or the refusals below would prove nothing. It is 124 bytes: 60
    // up to the end of the face name and 32 for each item.
    ASSERT_EQ(t.LoadFromBytes(b.b.data(), b.b.size(), nullptr), 0);
    ASSERT_EQ(t.ItemCount(), 2);
    // The last item's creation-data size is its last word: every shorter cut lacks something.
    for (size_t n = 0; n < b.b.size(); n++) {
        SCOPED_TRACE(n);
        // Length 0 still gets a block of one byte, though the length passed on is 0. That first
        // pass is also the one that finds the good layout loaded and shows a refusal clearing it.
        std::unique_ptr<BYTE[]> cut(new BYTE[n == 0 ? 1 : n]);
        std::memcpy(cut.get(), b.b.data(), n);
        EXPECT_EQ(t.LoadFromBytes(cut.get(), n, nullptr), kTemplateDamaged);
        EXPECT_EQ(t.ItemCount(), 0);
        EXPECT_EQ(t.title, nullptr);
        EXPECT_EQ(t.hiddenDialog, nullptr);
        EXPECT_EQ(t.fontFace, nullptr);
    }
}

TEST_F(DialogTemplateTest, CraftedCountsAndTextsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b; // far more items than bytes
        // The one item present is well formed; the second of the 65535 claimed is already missing.
        // The count must still end at 0, with no partial list kept.
        b.Header(WS_POPUP, 0xFFFF, "");
        b.Item(WS_CHILD, 1, 0x80, "x");
        cases.push_back({"count", b.b});
    }
    {
        Bytes b; // a caption that never ends
        b.Header(WS_POPUP, 0, "");
        // Removes the title's ending zero, so the two letters added next run up to the end of the
        // bytes.
        b.b.resize(b.b.size() - 2);
        b.Word('A'), b.Word('B');
        cases.push_back({"title", b.b});
    }
    {
        Bytes b; // creation data longer than what is left
        b.Header(WS_POPUP, 1, "");
        b.Item(WS_CHILD, 1, 0x80, "x");
        // Replaces the item's zero data size with 400, while only one word follows it.
        b.b.resize(b.b.size() - 2);
        b.Word(400);
        b.Word(0);
        cases.push_back({"data", b.b});
    }
    {
        Bytes b; // an ordinal marker with no ordinal
        b.Header(WS_POPUP, 1, "");
        // Written out by hand because Item would add the ordinal after the marker; here the bytes
        // end at the marker.
        b.Align();
        b.Dword(WS_CHILD), b.Dword(0);
        b.Word(0), b.Word(0), b.Word(1), b.Word(1), b.Word(9);
        b.Word(0xFFFF);
        cases.push_back({"ordinal", b.b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BYTE[]> exact(new BYTE[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(t.LoadFromBytes(exact.get(), c.bytes.size(), nullptr), kTemplateDamaged);
        EXPECT_EQ(t.ItemCount(), 0);
    }
}

TEST_F(DialogTemplateTest, OrdinalsAndAbsentTextsAreKeptApart)
{
    Bytes b;
    // Header is not used, since it writes zero for the extended style, the menu and the class, the
    // fields this test needs filled.
    b.Dword(WS_POPUP);
    b.Dword(WS_EX_TOOLWINDOW);
    b.Word(1);
    b.Word(0), b.Word(0), b.Word(40), b.Word(24);
    b.Word(0xFFFF), b.Word(77); // menu ordinal
    b.Word(0xFFFF), b.Word(0x99); // class ordinal
    b.Text("");
    b.Align();
    b.Dword(WS_CHILD), b.Dword(WS_EX_CLIENTEDGE);
    b.Word(1), b.Word(1), b.Word(8), b.Word(8), b.Word(42);
    b.Word(0xFFFF), b.Word(0x82);
    b.Word(0xFFFF), b.Word(300); // an icon by ordinal: no text
    b.Word(0);
    ASSERT_EQ(t.LoadFromBytes(b.b.data(), b.b.size(), nullptr), 0);
    EXPECT_EQ(t.menuOrdinal, 77);
    EXPECT_EQ(t.classOrdinal, 0x99);
    EXPECT_EQ(t.exStyle, DWORD(WS_EX_TOOLWINDOW));
    EXPECT_EQ(t.title, nullptr);
    EXPECT_EQ(Item(0)->id, 42);
    EXPECT_EQ(Item(0)->text, nullptr);
    EXPECT_EQ(Item(0)->exStyle, DWORD(WS_EX_CLIENTEDGE));
    // The low byte of WS_CHILD is 0, so the item stays a plain static: the style decides the kind,
    // not the ordinal in its text field.
    EXPECT_EQ(Item(0)->kind, kItemStatic);
}

} // namespace
