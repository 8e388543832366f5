// The test script (fixtures/resources_test.rc) compiled by kelbor_rc and linked into this program.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "win32/windows.h"

namespace {

// An independent reader of the classic DLGTEMPLATE layout.
struct Reader {
    // The reader borrows these bytes and never frees or changes them. Positions are kept as an
    // offset from base, not as a moving pointer.
    const BYTE* base;
    size_t size;
    size_t at = 0;
    // Goes false at the first read past the end and is never set back, so callers can read a whole
    // structure and check once afterwards.
    bool ok = true;
    WORD Word()
    {
        // A failed read gives 0 and leaves the position alone. The 0 also ends a string, so Text
        // cannot run on past the data.
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        // Low byte first: the bytes 0x2C 0x01 give 0x012C, which is 300.
        WORD w = WORD(base[at] | (base[at + 1] << 8));
        at += 2;
        return w;
    }
    DWORD Dword()
    {
        // The low word is read in a statement of its own because two Word calls in one expression
        // could run in either order and swap the halves.
        DWORD lo = Word();
        return lo | (DWORD(Word()) << 16);
    }
    std::string Text()
    {
        std::string s;
        // The loop consumes the terminating zero as well, so the next read starts at the following
        // field. Anything outside ASCII becomes '?'.
        for (WORD c = Word(); ok && c; c = Word())
            s += c < 0x80 ? char(c) : '?';
        return s;
    }
    // A name-or-ordinal field: "#n" for an ordinal.
    std::string NameOrOrdinal()
    {
        // The first word decides the form. 0xFFFF means the next word is a number, so 0xFFFF
        // 0x0080 gives "#128". A single zero word is an empty name and gives "".
        WORD first = Word();
        if (first == 0xFFFF) {
            // Appended, not prefixed: GCC 12 misreads the prefix's insert at -O2 as an overflow.
            std::string ordinal = "#";
            ordinal += std::to_string(Word());
            return ordinal;
        }
        // This word is already the first character, or the terminator of an empty name, so it is
        // handed back for Text to read.
        at -= 2;
        return Text();
    }
    // Rounds up to a multiple of 4: 45 becomes 48, and 48 stays. It aligns the offset only, so it
    // matches real DWORD addresses just when base is itself aligned.
    void Align() { at = (at + 3) & ~size_t(3); }
};

// One control of the template. cls and title use the "#n" form when the template holds an ordinal.
struct Item {
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    std::string cls, title;
};

struct Dialog {
    DWORD style;
    short x, y, cx, cy;
    std::string menu, cls, caption, face;
    // points and face keep their empty values when the template carries no font.
    WORD points = 0;
    std::vector<Item> items;
};

bool Parse(const BYTE* data, size_t size, Dialog* d)
{
    // The reads below must stay in the order of the template's fields, since each one moves the
    // position for the next.
    Reader r{data, size};
    d->style = r.Dword();
    // The extended style, read only to step over it.
    r.Dword();
    WORD count = r.Word();
    // Coordinates are signed 16-bit values, so 0xFFFF becomes -1.
    d->x = short(r.Word());
    d->y = short(r.Word());
    d->cx = short(r.Word());
    d->cy = short(r.Word());
    d->menu = r.NameOrOrdinal();
    d->cls = r.NameOrOrdinal();
    d->caption = r.Text();
    // The point size and face are present only with this style bit (kDsSetFont below). Reading
    // them without it would eat the start of the first item.
    if (d->style & 0x40) {
        d->points = r.Word();
        d->face = r.Text();
    }
    // Testing ok here stops a cut-off template from adding empty items up to its stated count.
    for (WORD i = 0; i < count && r.ok; ++i) {
        // Every item starts on a 4-byte boundary, while the strings before it can end on any
        // 2-byte one.
        r.Align();
        Item it;
        it.style = r.Dword();
        // The item's extended style, skipped like the dialog's.
        r.Dword();
        it.x = short(r.Word());
        it.y = short(r.Word());
        it.cx = short(r.Word());
        it.cy = short(r.Word());
        it.id = r.Word();
        it.cls = r.NameOrOrdinal();
        it.title = r.NameOrOrdinal();
        // The byte length of the creation data that follows. The data is skipped so that the next
        // item is read from its true start.
        WORD extra = r.Word();
        r.at += extra;
        d->items.push_back(it);
    }
    // The skip over creation data moves the position without touching ok, so the position is
    // compared with the size as well. Unread bytes at the end are allowed.
    return r.ok && r.at <= size;
}

const DWORD kDsSetFont = 0x40, kWsChild = 0x40000000, kWsVisible = 0x10000000,
            kWsTabStop = 0x00010000, kWsGroup = 0x00020000, kWsBorder = 0x00800000,
            kWsVScroll = 0x00200000, kWsHScroll = 0x00100000, kWsCaption = 0x00C00000;

TEST(Resources, DialogTemplateParsesBackToTheScript)
{
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, MAKEINTRESOURCE(102), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(program, found);
    ASSERT_NE(loaded, nullptr);
    auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    // Align works on offsets, so this is what makes its 4-byte steps hold for the items' addresses
    // in memory.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 4, 0u);
    Dialog d;
    ASSERT_TRUE(Parse(bytes, SizeofResource(program, found), &d));
    EXPECT_EQ(
        d.style, DWORD(0x80 | 0x80000000 | 0x10000000 | kWsCaption | 0x00080000 | kDsSetFont));
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.cx, 352);
    EXPECT_EQ(d.cy, 255);
    EXPECT_EQ(d.menu, "");
    EXPECT_EQ(d.cls, "");
    EXPECT_EQ(d.caption, "ZidiZUR");
    EXPECT_EQ(d.points, 8);
    EXPECT_EQ(d.face, "MS Sans Serif");
    // Fatal on purpose: the loop below indexes the eight expected rows by the number of parsed
    // items.
    ASSERT_EQ(d.items.size(), 8u);

    struct Expected {
        DWORD style;
        short x, y, cx, cy;
        WORD id;
        const char* cls;
        const char* title;
    };
    // Predefined window classes are stored as ordinals and read back as "#128" and the like, while
    // SysTabControl32 stays a name. A title can be an ordinal too: the last row's "#150" is the
    // number of an icon that BitmapCursorAndIconLookups finds. The id 0xFFFF is -1 in 16 bits.
    const Expected expected[] = {
        {kWsChild | kWsVisible | 0x3 | kWsTabStop, 7, 7, 30, 10, 1037, "#128", "Bsp"},
        {kWsChild | kWsVisible | 0x1 | kWsBorder | 0x100 | 0x800 | kWsVScroll | kWsHScroll
                | kWsTabStop,
            7, 120, 250, 80, 1004, "#131", ""},
        {kWsChild | kWsVisible | kWsBorder | kWsTabStop | 0x80, 7, 205, 200, 14, 1014, "#129", ""},
        {kWsChild | kWsVisible, 7, 20, 250, 95, 1000, "SysTabControl32", ""},
        {kWsChild | kWsVisible | 0x1 | kWsTabStop, 270, 7, 75, 14, 1006, "#128", "Start Compiling"},
        {kWsChild | kWsVisible, 270, 25, 75, 14, 2, "#128", "Close"},
        {kWsChild | kWsVisible | kWsGroup, 7, 110, 40, 8, 0xFFFF, "#130", "Output:"},
        {kWsChild | kWsVisible | 0x3, 300, 200, 20, 20, 0xFFFF, "#130", "#150"},
    };
    for (size_t i = 0; i < d.items.size(); ++i) {
        const Item& it = d.items[i];
        const Expected& e = expected[i];
        EXPECT_EQ(it.style, e.style) << i;
        EXPECT_EQ(it.x, e.x) << i;
        EXPECT_EQ(it.y, e.y) << i;
        EXPECT_EQ(it.cx, e.cx) << i;
        EXPECT_EQ(it.cy, e.cy) << i;
        EXPECT_EQ(it.id, e.id) << i;
        EXPECT_EQ(it.cls, e.cls) << i;
        EXPECT_EQ(it.title, e.title) << i;
    }
}

TEST(Resources, DialogExComesOutInTheClassicLayout)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCE(103), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    Dialog d;
    // Parse knows only the classic layout. An extended template begins with a version word and
    // 0xFFFF instead of the style, so its fields would be read from the wrong places and the
    // checks below would fail.
    ASSERT_TRUE(Parse(static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found))),
        SizeofResource(nullptr, found), &d));
    EXPECT_EQ(d.caption, "About Kilnset");
    EXPECT_EQ(d.face, "MS Sans Serif");
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].style, kWsChild | kWsVisible | kWsTabStop | kWsGroup | 0x1);
    EXPECT_EQ(d.items[0].id, 1);
    EXPECT_EQ(d.items[1].cls, "msctls_trackbar32");
    EXPECT_EQ(d.items[1].style, kWsChild | kWsVisible | kWsTabStop | 0x1);
}

TEST(Resources, StringsLoadTruncateAndFail)
{
    char buffer[128];
    // The result counts bytes without the terminator: 5 + 1 + 9 = 15.
    EXPECT_EQ(LoadStringA(nullptr, 111, buffer, sizeof buffer), 15);
    EXPECT_STREQ(buffer, "Start Compiling");
    // The %d marks come back as they stand, since loading a string formats nothing.
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 117, buffer, sizeof buffer), 46);
    EXPECT_STREQ(buffer, "Elapsed Time: %d hours, %d minutes, %d seconds");
    LoadStringA(nullptr, 135, buffer, sizeof buffer);
    EXPECT_STREQ(buffer,
        "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
    LoadStringA(nullptr, 6407, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "data1\\strings.txt");
    EXPECT_EQ(LoadStringA(nullptr, 57344, buffer, sizeof buffer), 8);
    // Five characters but seven bytes, because the two non-ASCII letters take two bytes each in
    // UTF-8.
    EXPECT_EQ(LoadStringA(nullptr, 201, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer,
        "Gr\xc3\xb6\xc3\x9f"
        "e");
    EXPECT_EQ(LoadStringA(nullptr, 200, buffer, sizeof buffer), 6); // \x escapes are Latin-1 bytes
    EXPECT_STREQ(buffer, "Gr\xc3\xbc\xc3\x9f");
    // Truncation keeps the terminator inside the buffer and never splits a character.
    char small[6];
    // The filler makes a write past the stated size visible: the calls below pass at most 5 of the
    // 6 bytes, so the last one must stay 'X'.
    std::memset(small, 'X', sizeof small);
    // Five bytes hold four characters and the terminator, and the result is the cut length, not
    // the full 15.
    EXPECT_EQ(LoadStringA(nullptr, 111, small, 5), 4);
    EXPECT_STREQ(small, "Star");
    EXPECT_EQ(small[5], 'X');
    // Four bytes leave room for three beside the terminator. "Gr" uses two, and the next letter
    // needs two more, so it is dropped whole and the result is 2.
    EXPECT_EQ(LoadStringA(nullptr, 201, small, 4), 2);
    EXPECT_STREQ(small, "Gr");
    // Missing: a string absent from an existing block, and a block that does not exist.
    SetLastError(0);
    // Strings lie in blocks of 16 ids, numbered id / 16 + 1. 112 falls in block 8 together with
    // 117, which exists, so only the string is missing. 6000 falls in block 376.
    EXPECT_EQ(LoadStringA(nullptr, 112, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A failed load also empties the buffer, which still held the text of string 200.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadStringA(nullptr, 6000, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(Resources, BitmapCursorAndIconLookups)
{
    const BYTE* dib = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(KelborFindBitmapResource(nullptr, MAKEINTRESOURCE(300), &dib, &size));
    // A 40-byte header and 16 bytes of pixels: two pixels of 24 bits take 6 bytes, padded to 8 a
    // row, for two rows.
    EXPECT_EQ(size, 40u + 16u);
    EXPECT_EQ(dib[0], 40); // BITMAPINFOHEADER, the file header gone
    EXPECT_EQ(dib[4], 2); // width
    EXPECT_EQ(dib[14], 24); // bit count

    KelborIconImage cursor{};
    ASSERT_TRUE(KelborFindCursorResource(nullptr, MAKEINTRESOURCE(10000), 0, 0, &cursor));
    EXPECT_EQ(cursor.width, 32);
    EXPECT_EQ(cursor.height, 32);
    EXPECT_EQ(cursor.bitCount, 1);
    EXPECT_EQ(cursor.hotspotX, 5);
    EXPECT_EQ(cursor.hotspotY, 7);
    // A 40-byte header, two palette entries of 4 bytes, then the picture and its mask at one bit a
    // pixel: 32 * 32 / 8 = 128 bytes each.
    EXPECT_EQ(cursor.size, 40u + 8u + 128u + 128u);

    KelborIconImage icon{};
    ASSERT_TRUE(KelborFindIconResource(nullptr, MAKEINTRESOURCE(150), 32, 32, &icon));
    EXPECT_EQ(icon.width, 32);
    // "#150" in text names the same resource as the number 150. The requested size now picks the
    // 16-pixel image of that group.
    ASSERT_TRUE(KelborFindIconResource(nullptr, "#150", 16, 16, &icon));
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    EXPECT_EQ(icon.hotspotX, 0);

    SetLastError(0);
    EXPECT_FALSE(KelborFindBitmapResource(nullptr, MAKEINTRESOURCE(301), &dib, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_FALSE(KelborFindCursorResource(nullptr, MAKEINTRESOURCE(128), 0, 0, &cursor));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // No resource has type 99, and that is told apart from a missing name within a known type.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(1), MAKEINTRESOURCE(99)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // A '#' must be followed by a number, so this matches nothing.
    EXPECT_EQ(FindResourceA(nullptr, "#x", RT_DIALOG), nullptr);
}

TEST(Resources, MenuAcceleratorsToolbarAndData)
{
    HRSRC menu = FindResourceA(nullptr, MAKEINTRESOURCE(128), RT_MENU);
    ASSERT_NE(menu, nullptr);
    // Each read below moves the reader on, so the expectations must stay in the order of the
    // menu's bytes. A plain item is flags, id and text.
    Reader r{static_cast<const BYTE*>(LockResource(LoadResource(nullptr, menu))),
        SizeofResource(nullptr, menu)};
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 0);
    // A pop-up has no id word, so its text follows the flags at once.
    EXPECT_EQ(r.Word(), 0x10); // POPUP, not last
    EXPECT_EQ(r.Text(), "&File");
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 32776);
    EXPECT_EQ(r.Text(), "&Open\tEnter");
    EXPECT_EQ(r.Word(), 0); // separator
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Text(), "");
    // The 0x80 flag closes the current level, so the next entry belongs to the menu bar again.
    EXPECT_EQ(r.Word(), 0x80 | 0x1); // last in the pop-up, grayed
    EXPECT_EQ(r.Word(), 57665);
    EXPECT_EQ(r.Text(), "E&xit");
    EXPECT_EQ(r.Word(), 0x80); // last top-level item
    EXPECT_EQ(r.Word(), 57664);
    EXPECT_EQ(r.Text(), "&Help");
    EXPECT_TRUE(r.ok);
    // Nothing may be left over after the last item, not even padding.
    EXPECT_EQ(r.at, r.size);

    HRSRC accel = FindResourceA(nullptr, MAKEINTRESOURCE(128), RT_ACCELERATOR);
    ASSERT_NE(accel, nullptr);
    ASSERT_EQ(SizeofResource(nullptr, accel), 24u);
    Reader a{static_cast<const BYTE*>(LockResource(LoadResource(nullptr, accel))), 24};
    // Four words for each of the three accelerators: flags, key, command and padding, hence the 24
    // bytes. The last one carries 0x80 in its flags.
    const WORD expected[] = {0x03, 0x74, 32805, 0, 0x00, 3, 57634, 0, 0x80 | 0x09, 'X', 57635, 0};
    for (WORD e : expected)
        EXPECT_EQ(a.Word(), e);

    HRSRC toolbar = FindResourceA(nullptr, MAKEINTRESOURCE(128), RT_TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    Reader t{static_cast<const BYTE*>(LockResource(LoadResource(nullptr, toolbar))),
        SizeofResource(nullptr, toolbar)};
    // Version, button width and height, the number of entries, then that many command ids, where 0
    // is a separator.
    const WORD bar[] = {1, 16, 15, 3, 32776, 0, 57664};
    for (WORD e : bar)
        EXPECT_EQ(t.Word(), e);

    HRSRC wave = FindResourceA(nullptr, "hexsound", "wave");
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(SizeofResource(nullptr, wave), 10u);
    // The last of the ten bytes, so the data arrived to its end.
    EXPECT_EQ(static_cast<const BYTE*>(LockResource(LoadResource(nullptr, wave)))[9], 9);

    HRSRC data = FindResourceA(nullptr, MAKEINTRESOURCE(7), RT_RCDATA);
    ASSERT_NE(data, nullptr);
    // These bytes read as a 16-bit 1, a 32-bit 2 and "abc" with its zero, with no padding between
    // them.
    const BYTE raw[] = {1, 0, 2, 0, 0, 0, 'a', 'b', 'c', 0};
    ASSERT_EQ(SizeofResource(nullptr, data), DWORD(sizeof raw));
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, data)), raw, sizeof raw), 0);
}

} // namespace

namespace {

TEST(Resources, IconImagesComeFromTheGroupsOwnTable)
{
    // A second table whose icon image id 1 is also used by the compiled script.
    alignas(4) static const BYTE image[48] = {40, 0, 0, 0, 8, 0, 0, 0, 16, 0, 0, 0, 1, 0, 1, 0};
    // A group header with one entry: 8 by 8, one bit a pixel, 48 bytes, image id 1.
    alignas(4) static const BYTE group[20]
        = {0, 0, 1, 0, 1, 0, 8, 8, 0, 0, 1, 0, 1, 0, 48, 0, 0, 0, 1, 0};
    // Type 3 is an icon image and 14 an icon group. The group refers to its image by id alone, and
    // that id is what clashes.
    static const KelborResourceEntry entries[] = {
        {3, nullptr, 1, nullptr, image, sizeof image},
        {14, nullptr, 151, nullptr, group, sizeof group},
    };
    static const KelborResourceTable table = {entries, 2};
    KelborRegisterResources(nullptr, &table);
    KelborIconImage icon{};
    ASSERT_TRUE(KelborFindIconResource(nullptr, MAKEINTRESOURCE(151), 0, 0, &icon));
    EXPECT_EQ(icon.width, 8);
    EXPECT_EQ(icon.height, 8);
    // Group 150 must still find its own images with the second table registered. A lookup of image
    // ids across tables could return the 8-pixel picture.
    ASSERT_TRUE(KelborFindIconResource(nullptr, MAKEINTRESOURCE(150), 16, 16, &icon));
    EXPECT_EQ(icon.width, 16);
    // Takes the table out again, so that later tests see only the compiled script's resources.
    KelborUnregisterResources(nullptr, &table);
    EXPECT_FALSE(KelborFindIconResource(nullptr, MAKEINTRESOURCE(151), 0, 0, &icon));
}

} // namespace
