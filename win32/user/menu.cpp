// Menus: the menu objects, menu templates, the menu bar in the frame, pop-up windows, system
// menus and the modal loop that tracks them with the mouse and the keyboard.
#include "win32/user/menu_internal.h"
#include "win32/user/ui_hooks.h"
#include "win32/controls/draw.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace user {

namespace {

// One row of a menu or bar. A non-null `sub` makes it open a pop-up rather than carry a command,
// and a non-zero `glyph` makes the bar draw a small button in place of text. Rows are plain
// values, so Snapshot can copy them out for layout and tracking.
struct Item {
    UINT flags = 0;
    UINT_PTR id = 0;
    // A handle, not a pointer: it is looked up again through M at each use, so a pop-up destroyed
    // elsewhere shows up as a failed lookup and not as a dangling pointer.
    HMENU sub = nullptr;
    // Kept raw, with the '&' before the mnemonic and a tab before the accelerator text. Visible
    // strips the '&' for measuring, and the pop-up code splits at the tab.
    std::string text;
    MenuGlyph glyph = GlyphNone;
    HWND target = nullptr; // WM_SYSCOMMAND goes there when set
    // LayoutBar pushes the first such item, and whatever follows it, to the right end of the bar.
    bool right = false;
    ULONG_PTR data = 0; // an owner-drawn item's value for its owner
};

struct Menu {
    std::vector<Item> items;
    bool popup = false;
    // When set, a command picked in this menu goes to this window as WM_SYSCOMMAND instead of to
    // the owner as WM_COMMAND.
    HWND sysTarget = nullptr;
};

// Guards the three maps below, the menus in them and the handle counter. M, Locate, ItemOf, Fill
// and DestroyLocked take no lock themselves, so the caller must hold it for the call and for as
// long as it uses a pointer they return.
std::recursive_mutex menuLock;
std::map<HMENU, std::unique_ptr<Menu>>& Menus()
{
    // Allocated once and not freed, so the map still exists if a window or menu is torn down while
    // static objects are being destroyed at exit. The two maps below do the same.
    static auto* m = new std::map<HMENU, std::unique_ptr<Menu>>();
    return *m;
}
// The menu bar of each window that has one. DestroyLocked drops entries that name a dying menu,
// and BarOf still checks the handle before handing it out.
std::map<HWND, HMENU>& WindowMenus()
{
    static auto* m = new std::map<HWND, HMENU>();
    return *m;
}
// System menus, filled on demand: a window gets an entry at its first GetSystemMenu call and loses
// it on revert or at WM_NCDESTROY.
std::map<HWND, HMENU>& SystemMenus()
{
    static auto* m = new std::map<HWND, HMENU>();
    return *m;
}
// The counter is raised before use, so the first handle is 0x30004 and the next 0x30008. Handles
// are not recycled, which lets a stale one fail in M instead of naming a newer menu.
uintptr_t nextMenu = 0x30000;

// Null for an unknown or destroyed handle. The pointer lasts until that menu is destroyed, so it
// must not be kept after the lock is let go.
Menu* M(HMENU h)
{
    auto it = Menus().find(h);
    return it == Menus().end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    HMENU h = (HMENU)(nextMenu += 4);
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    Menus()[h] = std::move(m);
    return h;
}

// Finds an item by command (searching pop-ups too) or by position.
bool Locate(HMENU h, UINT item, UINT flags, HMENU* owner, int* index, int depth = 0)
{
    Menu* m = M(h);
    // The depth limit stops the search when a pop-up has been inserted into itself or into one of
    // its own descendants, which would otherwise recurse without end.
    if (!m || depth > 16)
        return false;
    // A position counts only within this menu; pop-ups are not entered, so `owner` is then the
    // menu that was asked.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return false;
        *owner = h;
        *index = (int)item;
        return true;
    }
    // Depth first, in item order: a command inside an earlier pop-up is found before the same
    // command further along this level. The first match wins when an identifier occurs twice.
    for (size_t i = 0; i < m->items.size(); i++) {
        const Item& it = m->items[i];
        // Separators are passed over because they commonly carry identifier 0 and would answer a
        // search for command 0.
        if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == item) {
            *owner = h;
            *index = (int)i;
            return true;
        }
        if (it.sub && Locate(it.sub, item, flags, owner, index, depth + 1))
            return true;
    }
    // A pop-up can be named by its handle as a command.
    for (size_t i = 0; i < m->items.size(); i++)
        if (m->items[i].sub && (UINT_PTR)m->items[i].sub == item) {
            *owner = h;
            *index = (int)i;
            return true;
        }
    return false;
}

// The result points into the menu's item vector, so an insertion or removal in that menu, or
// releasing the lock, makes it invalid.
Item* ItemOf(HMENU h, UINT item, UINT flags)
{
    HMENU owner;
    int index;
    if (!Locate(h, item, flags, &owner, &index))
        return nullptr;
    return &M(owner)->items[(size_t)index];
}

// Turns the arguments of the insert and modify calls into an Item. It returns false when MF_POPUP
// comes with a handle that is no menu, and by then `it` is partly written, so callers fill a
// scratch item and store it only on success.
bool Fill(Item& it, UINT flags, UINT_PTR id, LPCSTR text)
{
    // MF_BYPOSITION says how the caller names a place and is no property of the item. MF_POPUP is
    // put back below once the handle has proved to be a menu.
    it.flags = flags & ~(MF_BYPOSITION | MF_POPUP);
    it.sub = nullptr;
    it.id = id;
    if (flags & MF_POPUP) {
        if (!M((HMENU)id))
            return false;
        it.sub = (HMENU)id;
        it.flags |= MF_POPUP;
    }
    // For an owner-drawn item the text argument is not a string but a value for the owner,
    // returned to it as itemData when the item is measured and drawn.
    it.data = (flags & MF_OWNERDRAW) ? (ULONG_PTR)text : 0;
    // With these flags the argument must not be read as characters. Otherwise a null pointer or a
    // small integer in place of a pointer gives an empty text.
    if (flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR))
        it.text.clear();
    else
        it.text = text && !IS_INTRESOURCE(text) ? text : "";
    return true;
}

// Destroys a menu with the pop-ups below it and makes the windows that used it forget it. An
// unknown handle is ignored, which covers a pop-up that was already destroyed but is still named
// by an item.
void DestroyLocked(HMENU h, int depth)
{
    auto it = Menus().find(h);
    if (it == Menus().end() || depth > 32)
        return;
    // The menu leaves the map before its items are visited, so a menu reachable from itself is not
    // found a second time and the recursion ends.
    std::unique_ptr<Menu> m = std::move(it->second);
    Menus().erase(it);
    // An item with a target only borrows its pop-up: InsertGlyphItem can show a menu that belongs
    // to another window, and that menu must outlive the bar it appears in.
    for (auto& item : m->items)
        if (item.sub && !item.target)
            DestroyLocked(item.sub, depth + 1);
    // Both maps are swept, since the same handle may serve several windows. erase returns the next
    // iterator, so the walk goes on after a removal.
    for (auto* map : {&WindowMenus(), &SystemMenus()})
        for (auto w = map->begin(); w != map->end();)
            w = w->second == h ? map->erase(w) : std::next(w);
}

// Converts little-endian UTF-16 up to a zero unit or the end of the bytes. `*used` receives the
// bytes consumed, terminator included, so the caller can step to the next field; an empty string
// of two zero bytes gives 2.
std::string Utf16ToUtf8(const BYTE* p, size_t n, size_t* used)
{
    std::string out;
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
        unsigned c = p[i] | (p[i + 1] << 8);
        if (c == 0) {
            i += 2;
            break;
        }
        // A high surrogate joins with the low one after it. D83D DE00 becomes 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, written below as F0 9F 98 80. A surrogate without its partner is
        // encoded by itself in three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
            unsigned d = p[i + 2] | (p[i + 3] << 8);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    *used = std::min(i, n);
    return out;
}

// Parses one level of a classic menu template; false when the bytes run out.
bool ParseLevel(HMENU menu, const BYTE* p, size_t n, size_t* at, int depth)
{
    // Nesting comes from the template's bytes, so a limit keeps a long chain of pop-ups from
    // exhausting the stack.
    if (depth > 16)
        return false;
    for (;;) {
        if (*at + 2 > n)
            return false;
        WORD flags = (WORD)(p[*at] | (p[*at + 1] << 8));
        *at += 2;
        WORD id = 0;
        // A pop-up entry has no identifier word: its text follows the flags at once, and the items
        // of its own level follow the text.
        if (!(flags & MF_POPUP)) {
            if (*at + 2 > n)
                return false;
            id = (WORD)(p[*at] | (p[*at + 1] << 8));
            *at += 2;
        }
        size_t used = 0;
        std::string text = Utf16ToUtf8(p + *at, n - *at, &used);
        // Nothing is left where the text should begin, so the template is cut short.
        if (used == 0 && *at >= n)
            return false;
        *at += used;
        // MF_END and MF_POPUP describe the template's structure. MF_END in particular must not
        // reach the stored item, where the same bit means MF_HILITE.
        UINT itemFlags = flags & ~(MF_END | MF_POPUP);
        if (flags & MF_POPUP) {
            // The pop-up is filled before it is attached. If its level fails it has no parent yet
            // and has to be destroyed here, while pop-ups attached earlier go when the caller
            // destroys `menu`.
            HMENU sub = CreatePopupMenu();
            if (!ParseLevel(sub, p, n, at, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            // `*at` was moved by the nested call past the whole sub-level, so the next turn of the
            // loop reads the item after this pop-up.
            AppendMenuA(menu, itemFlags | MF_POPUP, (UINT_PTR)sub, text.c_str());
        } else if (flags == 0 && id == 0 && text.empty()) {
            // An entry with no flags, no identifier and no text is how a template writes a
            // separator.
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(menu, itemFlags, id, text.c_str());
        }
        // The test uses this entry's own flags, so a pop-up marked MF_END closes the level it
        // stands in after its children have been read.
        if (flags & MF_END)
            return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing.

HFONT MenuFont() { return DialogFont(); }

// The text as it appears on screen, for measuring: "E&xit" gives "Exit", "A&&B" gives "A&B", and a
// lone '&' at the very end is dropped.
std::string Visible(const std::string& text)
{
    std::string s;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&' && i + 1 < text.size()) {
            i++;
            s += text[i];
        } else if (text[i] != '&') {
            s += text[i];
        }
    }
    return s;
}

struct BarItem {
    RECT rect; // relative to the bar's top-left
};

// Copies the items so that layout, painting and the menu loop can work, and send messages, without
// holding the lock. Changes made to the menu afterwards do not show in the copy. An unknown handle
// gives an empty list.
std::vector<Item> Snapshot(HMENU h)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(h);
    return m ? m->items : std::vector<Item>();
}

// The window's bar, or null when it has none or when its entry names a menu that is gone.
HMENU BarOf(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    auto it = WindowMenus().find(hwnd);
    return it == WindowMenus().end() || !M(it->second) ? nullptr : it->second;
}

// Gives each item a rectangle relative to the bar's top-left and counts the rows. Height, painting
// and hit testing all go through here, so a title is hit where it is drawn. With a width of 150
// and three 60-pixel titles, the third would end at 180 and starts a second row.
std::vector<RECT> LayoutBar(const std::vector<Item>& items, int width, int* rows)
{
    std::vector<RECT> out(items.size());
    int h = GetSystemMetrics(SM_CYMENU);
    int x = 0, y = 0;
    *rows = 1;
    // The first item marked right or MF_HELP splits the list; all items from there on are set
    // against the right edge, whatever their own flags.
    size_t firstRight = items.size();
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].right || (items[i].flags & MF_HELP)) {
            firstRight = i;
            break;
        }
    for (size_t i = 0; i < firstRight; i++) {
        int w = items[i].glyph ? h : ctl::TextWidth(MenuFont(), Visible(items[i].text)) + 16;
        // The x > 0 test keeps a title wider than the whole bar on the row it starts, instead of
        // leaving an empty row above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h;
            (*rows)++;
        }
        out[i] = RECT{x, y, x + w, y + h};
        x += w;
    }
    int rx = width;
    // Walks backwards so the last item touches the right edge. With a width of 300 and two
    // 16-pixel buttons, the last gets 284 to 300 and the one before it 268 to 284. They share the
    // last row the left-hand items reached.
    for (size_t i = items.size(); i-- > firstRight;) {
        int w = items[i].glyph ? h - 2 : ctl::TextWidth(MenuFont(), Visible(items[i].text)) + 16;
        out[i] = RECT{rx - w, y, rx, y + h};
        rx -= w;
    }
    return out;
}

void DrawGlyph(HDC dc, RECT r, MenuGlyph g, bool pressed)
{
    if (g == GlyphSystem) {
        InflateRect(&r, -2, -2);
        ctl::FillSys(dc, r, COLOR_ACTIVECAPTION);
        ctl::Edge(dc, r, EDGE_RAISED);
        return;
    }
    InflateRect(&r, -1, -2);
    ctl::FillSys(dc, r, COLOR_3DFACE);
    if (pressed)
        ctl::Frame(dc, r, COLOR_3DSHADOW);
    else
        ctl::Edge(dc, r, EDGE_RAISED);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (g) {
    case GlyphMinimize:
        ctl::FillSys(dc, RECT{cx - 3, cy + 2, cx + 3, cy + 4}, COLOR_BTNTEXT);
        break;
    case GlyphRestore:
        // The rear window is outlined first; the front one is then filled with the face colour,
        // which hides the part of the rear outline behind it.
        ctl::Frame(dc, RECT{cx - 1, cy - 4, cx + 5, cy + 1}, COLOR_BTNTEXT);
        ctl::FillSys(dc, RECT{cx - 4, cy - 1, cx + 2, cy + 4}, COLOR_3DFACE);
        ctl::Frame(dc, RECT{cx - 4, cy - 1, cx + 2, cy + 4}, COLOR_BTNTEXT);
        break;
    case GlyphClose:
        // Each row draws two 2-pixel runs, one moving right and one moving left. They coincide in
        // the row with i = 2 and so form a cross.
        for (int i = 0; i < 6; i++) {
            ctl::FillSys(dc, RECT{cx - 3 + i, cy - 3 + i, cx - 1 + i, cy - 2 + i}, COLOR_BTNTEXT);
            ctl::FillSys(dc, RECT{cx + 1 - i, cy - 3 + i, cx + 3 - i, cy - 2 + i}, COLOR_BTNTEXT);
        }
        break;
    default:
        break;
    }
}

bool Enabled(const Item& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// The bar's highlighted item while the menu loop runs (window, index).
struct BarHilite {
    // Shared between the menu loop and PaintMenuBar: RepaintBar and HiliteMenuItem write it, the
    // painter compares it with the window being drawn, and Run resets it when the menu closes.
    HWND hwnd = nullptr;
    int index = -1;
    // A title with its pop-up open is drawn sunken with its label moved by one pixel; otherwise
    // the lit title has a raised edge.
    bool open = false;
};
BarHilite barHilite;

// ---------------------------------------------------------------------------------------------
// Pop-up windows.

const char kPopupClass[] = "#32768";

// One open pop-up. Its window keeps a raw pointer to this object in GWL_USERDATA, so the object
// must stay at one address while the window exists and is therefore held by unique_ptr.
struct Level {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    HWND owner = nullptr; // measures and draws the owner-drawn items
    // Index into `items`, or -1 when nothing is selected.
    int sel = -1;
    // Copied when the pop-up opens, after the owner was told of it. `rects` runs parallel to it,
    // one rectangle for each item.
    std::vector<Item> items;
    std::vector<RECT> rects; // client coordinates
    std::vector<int> barLines; // x of the lines between columns (MF_MENUBARBREAK)
    // Hit testing uses this rectangle, since during tracking the mouse messages go to the loop and
    // not to the pop-up's window.
    RECT screen{};
};

int ItemHeight(const Item& it)
{
    if (it.flags & MF_SEPARATOR)
        return 8;
    return std::max(ctl::TextHeight(MenuFont()) + 5, 17);
}

// Items stack in columns; MF_MENUBREAK starts a new column, MF_MENUBARBREAK one with a line
// before it. Owner-drawn items take the size their owner gives in WM_MEASUREITEM.
SIZE LayoutPopup(Level* L)
{
    // Items `first` up to but not including `end`, with the widest text, accelerator and
    // owner-drawn item found among them.
    struct Column {
        size_t first = 0, end = 0;
        int textW = 0, accelW = 0, ownerW = 0;
    };
    std::vector<Column> cols;
    // Three pixels on every side are left for the raised edge that PaintPopup draws.
    int y = 3, bottom = 3;
    L->rects.clear();
    L->barLines.clear();
    for (size_t i = 0; i < L->items.size(); i++) {
        const Item& it = L->items[i];
        // The first item opens a column even without a break flag, so cols.back() is valid for
        // every item.
        if (i == 0 || (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
            cols.push_back(Column{i, i});
            y = 3;
        }
        Column& c = cols.back();
        c.end = i + 1;
        int h;
        if (it.flags & MF_OWNERDRAW) {
            // The height is filled in beforehand, so an owner that does not answer leaves the item
            // at its normal height; the width then counts as 0.
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, (UINT)it.id, 0, (UINT)ItemHeight(it), it.data};
            if (L->owner && IsWindow(L->owner))
                SendMessageA(L->owner, WM_MEASUREITEM, 0, (LPARAM)&mi);
            // Capped while still unsigned, since a very large value would turn negative as an int
            // and spoil the sums below.
            h = (int)std::min<UINT>(mi.itemHeight, 4096);
            c.ownerW = std::max(c.ownerW, (int)std::min<UINT>(mi.itemWidth, 4096));
        } else {
            std::string t = Visible(it.text);
            size_t tab = t.find('\t');
            // Without a tab, `tab` is npos and substr takes the whole text, so the left part is
            // measured in either case.
            c.textW = std::max(c.textW, ctl::TextWidth(MenuFont(), t.substr(0, tab)));
            if (tab != std::string::npos)
                c.accelW = std::max(c.accelW, ctl::TextWidth(MenuFont(), t.substr(tab + 1)));
            h = ItemHeight(it);
        }
        // Left and right stay 0 until the widths of all columns are known; the second pass fills
        // them in.
        L->rects.push_back(RECT{0, y, 0, y + h});
        y += h;
        bottom = std::max(bottom, y);
    }
    int x = 3;
    for (size_t k = 0; k < cols.size(); k++) {
        Column& c = cols[k];
        if (k > 0 && (L->items[c.first].flags & MF_MENUBARBREAK)) {
            L->barLines.push_back(x + 1);
            x += 4;
        }
        // 18 pixels on the left hold the check mark, 18 on the right the pop-up arrow, and 16 part
        // text from accelerator. Text of 80 and accelerator of 40 give 18 + 80 + 16 + 40 + 18 =
        // 172. PaintPopup uses the same 18-pixel insets.
        int w = std::max(18 + c.textW + (c.accelW ? 16 + c.accelW : 0) + 18, c.ownerW);
        // The last column takes up any slack, so the highlight reaches the edge of a pop-up held
        // at the 60-pixel minimum: a single column starting at 3 gets at least 54.
        if (k + 1 == cols.size())
            w = std::max(w, 60 - 3 - x);
        for (size_t i = c.first; i < c.end; i++) {
            L->rects[i].left = x;
            L->rects[i].right = x + w;
        }
        x += w;
    }
    return SIZE{std::max(x + 3, 60), bottom + 3};
}

void PaintPopup(HWND hwnd, Level* L)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        EndPaint(hwnd, &ps);
        return;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    ctl::FillSys(dc, rc, COLOR_MENU);
    ctl::Edge(dc, rc, EDGE_RAISED);
    for (int x : L->barLines) {
        ctl::FillSys(dc, RECT{x, 3, x + 1, rc.bottom - 3}, COLOR_3DSHADOW);
        ctl::FillSys(dc, RECT{x + 1, 3, x + 2, rc.bottom - 3}, COLOR_3DHILIGHT);
    }
    for (size_t i = 0; i < L->items.size() && i < L->rects.size(); i++) {
        const Item& it = L->items[i];
        RECT r = L->rects[i];
        bool sel = (int)i == L->sel;
        bool enabled = Enabled(it);
        // Tested before the separator flag, so a separator that is also owner-drawn is left to its
        // owner.
        if (it.flags & MF_OWNERDRAW) {
            UINT state = (sel ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0)
                | ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0)
                | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0);
            // For menus the window field of this structure carries the menu handle, which is why
            // it is cast.
            DRAWITEMSTRUCT di{
                ODT_MENU, 0, (UINT)it.id, ODA_DRAWENTIRE, state, (HWND)L->menu, dc, r, it.data};
            // Whatever fonts, colours or clipping the owner selects while drawing are undone here,
            // so they do not carry over to the next item.
            int saved = SaveDC(dc);
            if (L->owner && IsWindow(L->owner))
                SendMessageA(L->owner, WM_DRAWITEM, 0, (LPARAM)&di);
            RestoreDC(dc, saved);
            continue;
        }
        if (it.flags & MF_SEPARATOR) {
            int y = (r.top + r.bottom) / 2 - 1;
            ctl::FillSys(dc, RECT{r.left + 1, y, r.right - 1, y + 1}, COLOR_3DSHADOW);
            ctl::FillSys(dc, RECT{r.left + 1, y + 1, r.right - 1, y + 2}, COLOR_3DHILIGHT);
            continue;
        }
        if (sel)
            ctl::FillSys(dc, r, COLOR_HIGHLIGHT);
        COLORREF color = GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        std::string t = it.text;
        size_t tab = t.find('\t');
        RECT tr{r.left + 18, r.top, r.right - 18, r.bottom};
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
        // A disabled item that is selected is drawn in plain gray text on the highlight.
        // Unselected, it goes to Label as disabled, in the normal menu colour.
        if (enabled || sel) {
            ctl::Label(dc, MenuFont(), tr, t.substr(0, tab), fmt | DT_LEFT, true,
                enabled ? color : GetSysColor(COLOR_GRAYTEXT));
            if (tab != std::string::npos)
                ctl::Label(dc, MenuFont(), tr, t.substr(tab + 1), fmt | DT_RIGHT, true,
                    enabled ? color : GetSysColor(COLOR_GRAYTEXT));
        } else {
            ctl::Label(dc, MenuFont(), tr, t.substr(0, tab), fmt | DT_LEFT, false, color);
            if (tab != std::string::npos)
                ctl::Label(dc, MenuFont(), tr, t.substr(tab + 1), fmt | DT_RIGHT, false, color);
        }
        int markColor = sel ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT;
        int cx = r.left + 9, cy = (r.top + r.bottom) / 2;
        if (it.flags & MF_CHECKED) {
            // Two overlapping rectangles, 4 by 6 and 6 by 4, give a dot with its corners cut off.
            if (it.flags & MFT_RADIOCHECK) {
                ctl::FillSys(dc, RECT{cx - 2, cy - 3, cx + 2, cy + 3}, markColor);
                ctl::FillSys(dc, RECT{cx - 3, cy - 2, cx + 3, cy + 2}, markColor);
            } else {
                // The check mark is seven columns, each 3 pixels tall. Offsets 2, 3, 4 make the
                // short downward stroke and 3, 2, 1, 0 the long upward one.
                static const int rise[7] = {2, 3, 4, 3, 2, 1, 0};
                for (int k = 0; k < 7; k++)
                    ctl::FillSys(dc, RECT{cx - 3 + k, cy - 3 + rise[k], cx - 2 + k, cy + rise[k]},
                        markColor);
            }
        }
        if (it.sub) {
            RECT ar{r.right - 14, r.top, r.right - 4, r.bottom};
            int ax = (ar.left + ar.right) / 2, ay = (ar.top + ar.bottom) / 2;
            // Columns of 7, 5, 3 and 1 pixels make a triangle that points right.
            for (int k = 0; k < 4; k++)
                ctl::FillSys(dc, RECT{ax - 2 + k, ay - 3 + k, ax - 1 + k, ay + 4 - k}, markColor);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null while the window is being created and again once CloseFrom has cleared it, so messages
    // at either end of its life fall through to the default handling.
    auto* L = (Level*)GetWindowLongA(hwnd, GWL_USERDATA);
    switch (msg) {
    // Activation stays with the owner, whose title bar would otherwise turn inactive when a pop-up
    // is clicked.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // Reports the background as erased because PaintPopup fills the whole client area itself,
    // which avoids a flash before each repaint.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (L) {
            PaintPopup(hwnd, L);
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// The menu loop.

struct Loop {
    // Receives the notifications, holds the mouse capture and gets the command. If this window
    // goes away, the loop ends.
    HWND owner = nullptr;
    // Null when TrackPopupMenu runs the loop; the bar fields that follow then stay empty.
    HMENU bar = nullptr;
    HWND barWindow = nullptr;
    int barSel = -1;
    std::vector<Item> barItems;
    std::vector<RECT> barRects; // screen coordinates
    // The outermost pop-up is first and the deepest last. Keys act on the last one, while the
    // mouse can reach any of them.
    std::vector<std::unique_ptr<Level>> levels;
    // Setting this is how the loop is ended, whether by a pick, Esc, a press outside or EndMenu
    // called from a message handler.
    bool done = false;
    bool chosen = false;
    // A pick is only recorded here; Deliver posts it after the pop-ups have closed and the capture
    // is released.
    UINT_PTR command = 0;
    HWND commandTarget = nullptr; // set for WM_SYSCOMMAND picks
    bool popupOnly = false;
    // The button went down on the bar and has not come up since, so dragging along the bar opens
    // each title it passes.
    bool pressedOnBar = false;
    // False under TPM_NONOTIFY, which keeps the select, pop-up and idle notifications from the
    // owner.
    bool notify = true;
    // Entered by a press on the bar: Esc on the bar's pop-up leaves the menu, as the mouse
    // user expects, where a keyboard entry keeps the bar selected.
    bool enteredByMouse = false;
    // A press outside ended the loop while no pop-up was open: it goes on to its window.
    bool passPress = false;
};

// Set while Run is working. MenuBarLoop and TrackPopupMenu refuse to start while it is set, and
// EndMenu reaches the loop through it.
Loop* activeLoop = nullptr;

void SendSelect(Loop& L, HMENU menu, const Item* it, int index, bool mouse)
{
    if (!L.notify || !IsWindow(L.owner))
        return;
    // A null item stands for a closed menu, which the owner is told with flags 0xFFFF and a null
    // menu handle.
    if (!it) {
        SendMessageA(L.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        return;
    }
    UINT flags = (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR)) | MF_HILITE
        | (mouse ? MF_MOUSESELECT : 0) | (it->sub ? MF_POPUP : 0);
    // An item that opens a pop-up is reported by its position, any other by its command
    // identifier. MF_POPUP in the flags tells the owner which of the two it got.
    UINT id = it->sub ? (UINT)index : (UINT)it->id;
    bool sys = false;
    {
        // The lock covers the lookup only. It is released before the message goes out, so the
        // owner's handler does not run under it.
        std::lock_guard<std::recursive_mutex> g(menuLock);
        Menu* m = M(menu);
        sys = m && m->sysTarget;
    }
    if (sys)
        flags |= MF_SYSMENU;
    SendMessageA(L.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), (LPARAM)menu);
}

void RepaintBar(Loop& L)
{
    if (!L.barWindow)
        return;
    // PaintMenuBar takes its highlight from this shared record, so it must be brought up to date
    // before the frame is painted.
    barHilite.hwnd = L.barWindow;
    barHilite.index = L.barSel;
    barHilite.open = !L.levels.empty();
    PaintFrame(L.barWindow);
}

void Repaint(Level* lv)
{
    if (lv && IsWindow(lv->wnd)) {
        InvalidateRect(lv->wnd, nullptr, FALSE);
        UpdateWindow(lv->wnd);
    }
}

// Closes pop-ups from the deepest up until `depth` of them are left: with three open, a depth of 1
// closes two and 0 closes all.
void CloseFrom(Loop& L, size_t depth)
{
    while (L.levels.size() > depth) {
        std::unique_ptr<Level> lv = std::move(L.levels.back());
        L.levels.pop_back();
        if (IsWindow(lv->wnd)) {
            // The level leaves the list and its window loses the pointer before DestroyWindow, so
            // messages sent during destruction find neither a half-closed level nor a stale
            // pointer.
            SetWindowLongA(lv->wnd, GWL_USERDATA, 0);
            DestroyWindow(lv->wnd);
        }
    }
}

// Opens `menu` as a pop-up with its top-left at the screen point (moved to stay on screen).
void OpenPopup(Loop& L, HMENU menu, int index, POINT at, const RECT* avoid, bool system)
{
    // Sent before the items are copied, because owners use this message to fill the pop-up or to
    // gray and check its items.
    if (L.notify && IsWindow(L.owner))
        SendMessageA(L.owner, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(index, system ? 1 : 0));
    auto lv = std::make_unique<Level>();
    lv->menu = menu;
    lv->owner = L.owner;
    lv->items = Snapshot(menu);
    // An empty menu opens no window and adds no level. Callers find out by looking at the size of
    // `levels`.
    if (lv->items.empty())
        return;
    SIZE sz = LayoutPopup(lv.get());
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Too far right, the pop-up goes to the left of `avoid`, or slides back when there is none. On
    // a 640-pixel screen, a 100-pixel pop-up at 600 goes to 200 if `avoid` starts at 300, and to
    // 540 without it.
    if (at.x + sz.cx > sw)
        at.x = avoid ? avoid->left - sz.cx : sw - sz.cx;
    if (at.y + sz.cy > sh)
        at.y = std::max<LONG>(avoid ? avoid->top - sz.cy : sh - sz.cy, 0);
    // Applied last, so a pop-up wider than the room on its left still shows its left edge, where
    // the text begins.
    at.x = std::max<LONG>(at.x, 0);
    lv->screen = RECT{at.x, at.y, at.x + sz.cx, at.y + sz.cy};
    lv->wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, at.x,
        at.y, sz.cx, sz.cy, L.owner, nullptr, nullptr, nullptr);
    if (!lv->wnd)
        return;
    // Set before the window is shown, because the first paint needs the level.
    SetWindowLongA(lv->wnd, GWL_USERDATA, (LONG_PTR)lv.get());
    Level* raw = lv.get();
    L.levels.push_back(std::move(lv));
    ShowWindow(raw->wnd, SW_SHOWNOACTIVATE);
    Repaint(raw);
}

// Grayed items count as selectable: they can be highlighted and reported, and Choose is what
// refuses to carry them out.
bool Selectable(const Item& it) { return !(it.flags & MF_SEPARATOR); }

void SelectInLevel(Loop& L, size_t depth, int index, bool mouse)
{
    Level* lv = L.levels[depth].get();
    // Mouse moves within one item end here, so it is neither repainted nor reported again and its
    // open pop-up stays.
    if (lv->sel == index)
        return;
    // Pop-ups below belong to the item selected before, so they close first. An index of -1 clears
    // the selection without telling the owner.
    CloseFrom(L, depth + 1);
    lv->sel = index;
    Repaint(lv);
    if (index >= 0)
        SendSelect(L, lv->menu, &lv->items[(size_t)index], index, mouse);
}

void OpenSelected(Loop& L, size_t depth, bool selectFirst)
{
    Level* lv = L.levels[depth].get();
    // A deeper level already open means the selected item's pop-up is showing, since changing the
    // selection closes it.
    if (lv->sel < 0 || L.levels.size() > depth + 1)
        return;
    const Item& it = lv->items[(size_t)lv->sel];
    if (!it.sub || !Enabled(it))
        return;
    RECT r = lv->rects[(size_t)lv->sel];
    OffsetRect(&r, lv->screen.left, lv->screen.top);
    // The item's rectangle is turned into screen coordinates, and the new pop-up overlaps this one
    // by 3 pixels. This level's rectangle is passed as the one to avoid, so near the screen's edge
    // the new pop-up flips to its left side.
    OpenPopup(L, it.sub, lv->sel, POINT{lv->screen.right - 3, r.top - 3}, &lv->screen, false);
    // The level count is checked again because OpenPopup may have opened nothing.
    if (selectFirst && L.levels.size() > depth + 1) {
        Level* sub = L.levels.back().get();
        for (size_t i = 0; i < sub->items.size(); i++)
            if (Selectable(sub->items[i])) {
                SelectInLevel(L, L.levels.size() - 1, (int)i, false);
                break;
            }
    }
}

// Records the pick and ends the loop. A pop-up, a disabled item or a separator is ignored and the
// menu stays open.
void Choose(Loop& L, const Item& it)
{
    if (it.sub || !Enabled(it) || (it.flags & MF_SEPARATOR))
        return;
    L.chosen = true;
    L.command = it.id;
    L.commandTarget = it.target;
    L.done = true;
}

void ChooseIn(Loop& L, HMENU menu, const Item& it)
{
    Choose(L, it);
    // An item's own target takes precedence; only without one does the menu's system target decide
    // where the command goes.
    if (L.chosen && !L.commandTarget) {
        std::lock_guard<std::recursive_mutex> g(menuLock);
        Menu* m = M(menu);
        if (m && m->sysTarget)
            L.commandTarget = m->sysTarget;
    }
}

void SelectBar(Loop& L, int index, bool open, bool mouse)
{
    if (index < 0 || index >= (int)L.barItems.size())
        return;
    bool same = index == L.barSel;
    // Pop-ups close when the title changes or when the caller wants none open. Asking to open the
    // title already open leaves its pop-up alone.
    if (!same || !open)
        CloseFrom(L, 0);
    L.barSel = index;
    const Item& it = L.barItems[(size_t)index];
    if (!same)
        SendSelect(L, L.bar, &it, index, mouse);
    if (open && it.sub && Enabled(it) && L.levels.empty()) {
        RECT r = L.barRects[(size_t)index];
        // A system glyph on the bar opens a window's system menu, which the owner is told in the
        // high word of WM_INITMENUPOPUP's lParam.
        bool sys = it.glyph == GlyphSystem;
        OpenPopup(L, it.sub, index, POINT{r.left, r.bottom}, nullptr, sys);
        // From the keyboard the first item that is no separator is selected at once; with the
        // mouse nothing is, until the pointer is over an item.
        if (!mouse && !L.levels.empty()) {
            Level* lv = L.levels.back().get();
            for (size_t i = 0; i < lv->items.size(); i++)
                if (Selectable(lv->items[i])) {
                    SelectInLevel(L, 0, (int)i, false);
                    break;
                }
        }
    }
    RepaintBar(L);
}

int BarAt(const Loop& L, POINT p)
{
    for (size_t i = 0; i < L.barRects.size(); i++)
        if (PtInRect(&L.barRects[i], p))
            return (int)i;
    return -1;
}

// The deepest level containing the point, or -1.
int LevelAt(const Loop& L, POINT p)
{
    // Walks from the deepest level up because neighbouring pop-ups overlap and the deeper one lies
    // on top. The `d-- > 0` form lets an unsigned counter stop at 0.
    for (size_t d = L.levels.size(); d-- > 0;)
        if (PtInRect(&L.levels[d]->screen, p))
            return (int)d;
    return -1;
}

int ItemAtLevel(const Level* lv, POINT screen)
{
    POINT c{screen.x - lv->screen.left, screen.y - lv->screen.top};
    for (size_t i = 0; i < lv->rects.size(); i++)
        if (PtInRect(&lv->rects[i], c))
            return (int)i;
    return -1;
}

// Takes screen coordinates. Pop-ups are tested before the bar, since one may cover it, and a point
// in neither counts only for a button going down or up.
void Mouse(Loop& L, UINT kind, POINT p)
{
    bool down = kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN || kind == WM_NCLBUTTONDOWN
        || kind == WM_NCRBUTTONDOWN || kind == WM_LBUTTONDBLCLK || kind == WM_NCLBUTTONDBLCLK;
    bool up = kind == WM_LBUTTONUP || kind == WM_RBUTTONUP || kind == WM_NCLBUTTONUP
        || kind == WM_NCRBUTTONUP;
    int d = LevelAt(L, p);
    if (d >= 0) {
        Level* lv = L.levels[(size_t)d].get();
        int i = ItemAtLevel(lv, p);
        if (i >= 0 && !Selectable(lv->items[(size_t)i]))
            i = -1;
        // Moving over a separator or the border keeps the current selection; pressing there clears
        // it and closes the deeper pop-ups.
        if (i >= 0 || down)
            SelectInLevel(L, (size_t)d, i, true);
        // A pop-up opens as soon as the pointer is on its item, with no delay and no press needed.
        if (i >= 0 && lv->items[(size_t)i].sub)
            OpenSelected(L, (size_t)d, false);
        // Commands fire on release, so one can press on the bar, drag to an item and let go. On an
        // item with a pop-up the release does nothing, as Choose rejects it.
        if (up && i >= 0)
            ChooseIn(L, lv->menu, lv->items[(size_t)i]);
        return;
    }
    int b = BarAt(L, p);
    if (b >= 0) {
        if (down) {
            // A press on the title whose pop-up is open closes it and leaves the title selected.
            bool toggle = b == L.barSel && !L.levels.empty();
            if (toggle)
                CloseFrom(L, 0), RepaintBar(L);
            else
                SelectBar(L, b, true, true);
            L.pressedOnBar = true;
        } else if (kind == WM_MOUSEMOVE || kind == WM_NCMOUSEMOVE) {
            // Plain movement over the bar changes nothing until a pop-up is open or the button is
            // held.
            if (b != L.barSel && (!L.levels.empty() || L.pressedOnBar))
                SelectBar(L, b, true, true);
        } else if (up) {
            const Item& it = L.barItems[(size_t)b];
            // A bar item without a pop-up acts like a button: it fires only if released on the
            // selected item after a press on the bar.
            if (!it.sub && L.pressedOnBar && b == L.barSel)
                Choose(L, it);
            L.pressedOnBar = false;
        }
        return;
    }
    if (down) { // a press outside every menu ends the loop
        L.done = true;
        L.passPress = L.levels.empty() && L.bar && !L.popupOnly;
        return;
    }
    if (up)
        L.pressedOnBar = false;
}

// A key that matches no mnemonic goes to the owner (owner-drawn items have no text to match);
// its answer closes the menu, picks or selects an item, or ignores the key. Answers the item
// to take (-1 none) and whether to carry it out.
int AskOwnerForChar(Loop& L, WPARAM ch, bool* execute)
{
    *execute = false;
    HMENU menu = L.levels.empty() ? L.bar : L.levels.back()->menu;
    size_t count = L.levels.empty() ? L.barItems.size() : L.levels.back()->items.size();
    UINT flags = L.levels.empty() ? 0 : MF_POPUP;
    {
        std::lock_guard<std::recursive_mutex> g(menuLock);
        Menu* m = M(menu);
        if (m && m->sysTarget)
            flags |= MF_SYSMENU;
    }
    // Remembered because the owner's handler can run arbitrary code, after which the level that
    // was asked about may no longer be there.
    size_t depth = L.levels.size();
    LRESULT r = IsWindow(L.owner)
        ? SendMessageA(L.owner, WM_MENUCHAR, MAKEWPARAM((WORD)ch, flags), (LPARAM)menu)
        : 0;
    if (L.done || L.levels.size() != depth) // the owner ended or changed the menu meanwhile
        return -1;
    // The answer packs the item's position in the low word and the action in the high word. A
    // position past the end falls through to the beep, as if the owner had not answered.
    int index = (int)LOWORD(r);
    switch (HIWORD(r)) {
    case MNC_CLOSE:
        L.done = true;
        return -1;
    case MNC_EXECUTE:
    case MNC_SELECT:
        if (index < (int)count) {
            *execute = HIWORD(r) == MNC_EXECUTE;
            return index;
        }
        break;
    }
    MessageBeep(0);
    return -1;
}

// Left and right move between the columns of a pop-up: to the item beside the selected one.
bool MoveAcrossColumns(Loop& L, int dir)
{
    // At least one pop-up must be open, since the index is the level count less one.
    size_t d = L.levels.size() - 1;
    Level* lv = L.levels[d].get();
    if (lv->sel < 0)
        return false;
    const RECT& at = lv->rects[(size_t)lv->sel];
    int column = -1, best = -1;
    // LayoutPopup gives all items of a column the same left edge, so comparing `left` is enough to
    // tell columns apart.
    for (size_t i = 0; i < lv->rects.size(); i++) {
        const RECT& r = lv->rects[i];
        bool beyond = dir > 0 ? r.left > at.left : r.left < at.left;
        if (!beyond || !Selectable(lv->items[i]))
            continue;
        // The nearest column that way, then the item level with the selected one.
        bool nearer = column < 0 || (dir > 0 ? r.left < column : r.left > column);
        // With columns at 3, 90 and 180 and the selection in the first, moving right settles on
        // 90. Within that column the item whose top is closest wins, and the earlier one on a tie.
        if (nearer) {
            column = r.left;
            best = (int)i;
        } else if (r.left == column
            && std::abs(r.top - at.top) < std::abs(lv->rects[(size_t)best].top - at.top)) {
            best = (int)i;
        }
    }
    if (best < 0)
        return false;
    SelectInLevel(L, d, best, false);
    return true;
}

void Keys(Loop& L, UINT message, WPARAM vk)
{
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        int ch = toupper((int)(unsigned char)vk);
        // Enter, Esc and the like also arrive as characters after their key-down was dealt with,
        // so control codes are dropped here to keep them from acting twice.
        if (ch < 32)
            return;
        const std::vector<Item>* items = L.levels.empty() ? &L.barItems : &L.levels.back()->items;
        int found = -1, count = 0;
        for (size_t i = 0; i < items->size(); i++)
            if (ctl::Mnemonic((*items)[i].text) == ch) {
                // Counting the matches decides what happens in a pop-up: a single match is carried
                // out, while a mnemonic shared by several items only selects the first of them.
                if (found < 0)
                    found = (int)i;
                count++;
            }
        if (found < 0) {
            bool execute;
            found = AskOwnerForChar(L, vk, &execute);
            if (found < 0)
                return;
            // The owner's answer is mapped onto the same count: 1 for an item to carry out, 2 for
            // one to select only.
            count = execute ? 1 : 2;
            // Fetched again after the owner's handler has run, rather than relying on the pointer
            // from before the message.
            items = L.levels.empty() ? &L.barItems : &L.levels.back()->items;
            if (!Selectable((*items)[(size_t)found]))
                return;
        }
        if (L.levels.empty()) {
            const Item it = L.barItems[(size_t)found];
            SelectBar(L, found, true, false);
            if (!it.sub)
                Choose(L, it);
            return;
        }
        size_t d = L.levels.size() - 1;
        SelectInLevel(L, d, found, false);
        Level* lv = L.levels[d].get();
        const Item& it = lv->items[(size_t)found];
        if (count == 1) {
            if (it.sub)
                OpenSelected(L, d, true);
            else
                ChooseIn(L, lv->menu, it);
        }
        return;
    }
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
        return;
    // Finds the next item that is no separator, wrapping at both ends. With 5 items and nothing
    // selected, down gives (-1 + 1 + 20) % 5 = 0 and up gives (0 - 1 + 20) % 5 = 4. Adding n * 4
    // keeps the left side of % from going negative. If nothing qualifies, `from` comes back.
    auto step = [](const std::vector<Item>& items, int from, int dir) {
        int n = (int)items.size();
        for (int k = 1; k <= n; k++) {
            int i = ((from < 0 ? (dir > 0 ? -1 : 0) : from) + dir * k + n * 4) % n;
            if (Selectable(items[(size_t)i]))
                return i;
        }
        return from;
    };
    switch (vk) {
    case VK_ESCAPE:
        // Esc backs out one pop-up at a time. The last one closes onto the bar only if the bar was
        // entered by keyboard; otherwise Esc ends the whole menu.
        if (L.levels.size() > 1
            || (!L.levels.empty() && L.bar && !L.popupOnly && !L.enteredByMouse)) {
            CloseFrom(L, L.levels.size() - 1);
            RepaintBar(L);
        } else {
            L.done = true;
        }
        break;
    case VK_MENU:
    case (VK_F1 + 9):
        L.done = true;
        break;
    case VK_UP:
    case VK_DOWN:
        // With the bar selected but nothing open, up and down both open the selected title.
        if (L.levels.empty()) {
            if (L.barSel >= 0)
                SelectBar(L, L.barSel, true, false);
        } else {
            size_t d = L.levels.size() - 1;
            Level* lv = L.levels[d].get();
            SelectInLevel(L, d, step(lv->items, lv->sel, vk == VK_DOWN ? 1 : -1), false);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT: {
        // Right tries in turn: open the selected item's pop-up, move to the next column, go to the
        // next title. On a disabled pop-up item it stops at the first step and nothing moves.
        if (vk == VK_RIGHT && !L.levels.empty()) {
            size_t d = L.levels.size() - 1;
            Level* lv = L.levels[d].get();
            if (lv->sel >= 0 && lv->items[(size_t)lv->sel].sub) {
                OpenSelected(L, d, true);
                break;
            }
        }
        if (!L.levels.empty() && MoveAcrossColumns(L, vk == VK_RIGHT ? 1 : -1))
            break;
        // Left in a nested pop-up closes just that one and returns to its parent; only from the
        // first level does it go on to the bar.
        if (vk == VK_LEFT && L.levels.size() > 1) {
            CloseFrom(L, L.levels.size() - 1);
            break;
        }
        if (L.bar && !L.popupOnly && !L.barItems.empty()) {
            // Whether a pop-up was open is noted before the move, so walking along the bar keeps
            // opening pop-ups or keeps showing titles only.
            bool open = !L.levels.empty();
            int next = step(L.barItems, L.barSel, vk == VK_RIGHT ? 1 : -1);
            SelectBar(L, next, open, false);
        }
        break;
    }
    case VK_RETURN:
        if (L.levels.empty()) {
            if (L.barSel >= 0) {
                const Item it = L.barItems[(size_t)L.barSel];
                if (it.sub)
                    SelectBar(L, L.barSel, true, false);
                else
                    Choose(L, it);
            }
        } else {
            size_t d = L.levels.size() - 1;
            Level* lv = L.levels[d].get();
            if (lv->sel >= 0) {
                if (lv->items[(size_t)lv->sel].sub)
                    OpenSelected(L, d, true);
                else
                    ChooseIn(L, lv->menu, lv->items[(size_t)lv->sel]);
            }
        }
        break;
    }
}

// Tracks the menu until it is done, then undoes everything it changed: pop-ups, capture and
// highlight. Messages it takes here are handled by Mouse and Keys and are not dispatched to the
// windows they were meant for.
void Run(Loop& L)
{
    Loop* outer = activeLoop;
    activeLoop = &L;
    HWND oldCapture = GetCapture();
    // Capture brings the mouse messages here even when the pointer is over other windows of the
    // program, which is how a press outside the menu is noticed.
    SetCapture(L.owner);
    MSG m;
    MSG pass{};
    while (!L.done) {
        if (!IsWindow(L.owner))
            break;
        // The owner hears when the menu waits for input, with the pop-up that waits.
        auto idle = [&L] {
            if (L.notify && IsWindow(L.owner)) {
                HWND shown = L.levels.empty() ? nullptr : L.levels.back()->wnd;
                SendMessageA(L.owner, WM_ENTERIDLE, MSGF_MENU, (LPARAM)shown);
            }
            // The owner's handler may have called EndMenu or destroyed its window, so both are
            // checked again before waiting any longer.
            return L.done || !IsWindow(L.owner);
        };
        if (!ctl::NextInput(&m, idle))
            break;
        // A message handler may have taken or released the capture since the last turn; without
        // it, presses outside would be missed.
        if (GetCapture() != L.owner)
            SetCapture(L.owner);
        UINT k = m.message;
        // Client and non-client messages are treated alike, because m.pt is in screen coordinates
        // for both and matches the screen rectangles of the bar and the pop-ups.
        if ((k >= WM_MOUSEFIRST && k <= WM_MOUSELAST) || (k >= WM_NCMOUSEMOVE && k <= 0x00A9)) {
            Mouse(L, k, m.pt);
            // The message that ended the loop is kept so that it can be put back after the
            // clean-up.
            if (L.passPress)
                pass = m;
        } else {
            TranslateMessage(&m);
            if (k == WM_SYSKEYUP && (m.wParam == VK_MENU || m.wParam == (VK_F1 + 9)))
                continue;
            // The key itself is handled first. If it ends the menu, its characters are not
            // collected below and stay in the queue.
            Keys(L, k, m.wParam);
            // The characters TranslateMessage made come next from the queue.
            MSG c;
            while (!L.done && PeekMessageA(&c, nullptr, WM_CHAR, WM_SYSCHAR, PM_REMOVE))
                if (c.message == WM_CHAR || c.message == WM_SYSCHAR)
                    Keys(L, c.message, c.wParam);
        }
        // Without a bar there is nothing left to track once the last pop-up is gone.
        if (L.popupOnly && L.levels.empty())
            L.done = true;
    }
    CloseFrom(L, 0);
    // Released only if still held by the owner, so a capture that someone else took meanwhile is
    // left alone.
    if (GetCapture() == L.owner)
        ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture) && oldCapture != L.owner)
        SetCapture(oldCapture);
    activeLoop = outer;
    // Cleared before the frame is painted, otherwise the title would stay lit.
    barHilite = BarHilite{};
    if (L.barWindow && IsWindow(L.barWindow))
        PaintFrame(L.barWindow);
    SendSelect(L, nullptr, nullptr, 0, false);
    // Put back last, when the pop-ups are closed and the capture released, so the press is no
    // longer drawn to the menu's owner.
    if (L.passPress)
        RequeueMousePress(pass);
}

// Posts the command instead of sending it, so it runs after the menu call has returned.
// TPM_RETURNCMD holds back only WM_COMMAND; a pick with a system target is still posted.
void Deliver(const Loop& L, UINT flags)
{
    if (!L.chosen || !IsWindow(L.owner))
        return;
    if (L.commandTarget)
        PostMessageA(L.commandTarget, WM_SYSCOMMAND, L.command, 0);
    else if (!(flags & TPM_RETURNCMD))
        PostMessageA(L.owner, WM_COMMAND, MAKEWPARAM((WORD)L.command, 0), 0);
}

// Where the bar begins on screen and how wide it is. A window at 100, 50 and 300 wide, with a
// 4-pixel frame and a 19-pixel caption, gives 104, 73 and a width of 292. For an unknown window
// `*width` is left alone, so callers set it to 0 first.
RECT BarScreenOrigin(HWND hwnd, int* width)
{
    RECT win{}, client{};
    DWORD style = 0, ex = 0;
    {
        // The window pointer is used only under this lock; rectangles and styles are copied out
        // for the arithmetic below.
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return RECT{};
        win = ScreenRect(w);
        client = ScreenClientRect(w);
        style = w->style;
        ex = w->exStyle;
    }
    int f, fy;
    FrameSize(style, ex, &f, &fy);
    int top = win.top + fy + CaptionHeight(style, ex);
    *width = win.right - win.left - 2 * f;
    return RECT{win.left + f, top, win.right - f, client.top};
}

void MenuBarLoop(HWND hwnd, int startItem, bool mouse, bool open)
{
    HMENU bar = BarOf(hwnd);
    if (!bar || activeLoop)
        return;
    Loop L;
    L.owner = hwnd;
    L.bar = bar;
    L.barWindow = hwnd;
    SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    // Sent before the bar is copied and laid out, since the owner may change the menu in reply.
    SendMessageA(hwnd, WM_INITMENU, (WPARAM)bar, 0);
    L.barItems = Snapshot(bar);
    // The handlers just called may have emptied the bar or destroyed the window.
    if (L.barItems.empty() || !IsWindow(hwnd))
        return;
    int width = 0, rows = 0;
    RECT origin = BarScreenOrigin(hwnd, &width);
    L.barRects = LayoutBar(L.barItems, width, &rows);
    // LayoutBar works from the bar's corner, while the loop compares with screen points.
    for (auto& r : L.barRects)
        OffsetRect(&r, origin.left, origin.top);
    // A mouse entry begins with the button already down on the bar, and that press was used up in
    // getting here.
    L.pressedOnBar = mouse;
    L.enteredByMouse = mouse;
    // The start index was found before WM_INITMENU, so it is held within the items that exist now.
    SelectBar(L, std::clamp(startItem, 0, (int)L.barItems.size() - 1), open, mouse);
    Run(L);
    SendMessageA(hwnd, WM_EXITMENULOOP, FALSE, 0);
    Deliver(L, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hooks for the window manager.

int MenuBarHeight(HWND hwnd, int width)
{
    // A window without a bar gets 0, while a bar without items still takes one row.
    HMENU bar = BarOf(hwnd);
    if (!bar)
        return 0;
    auto items = Snapshot(bar);
    int rows = 1;
    LayoutBar(items, width, &rows);
    return rows * GetSystemMetrics(SM_CYMENU);
}

bool HasMenuBar(HWND hwnd) { return BarOf(hwnd) != nullptr; }

void AttachMenuOnCreate(HWND hwnd, HMENU menu)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    // A handle that names no menu is ignored, and unlike SetMenu this does not have the frame
    // measured again.
    if (M(menu))
        WindowMenus()[hwnd] = menu;
}

void PaintMenuBar(HWND hwnd, HDC dc, int left, int top, int right)
{
    HMENU bar = BarOf(hwnd);
    if (!bar)
        return;
    auto items = Snapshot(bar);
    int rows = 1;
    auto rects = LayoutBar(items, right - left, &rows);
    int h = rows * GetSystemMetrics(SM_CYMENU);
    ctl::FillSys(dc, RECT{left, top, right, top + h}, COLOR_MENU);
    // Copied once, so all titles are drawn from the same highlight state.
    BarHilite hl = barHilite;
    for (size_t i = 0; i < items.size(); i++) {
        RECT r = rects[i];
        OffsetRect(&r, left, top);
        bool lit = hl.hwnd == hwnd && hl.index == (int)i;
        if (items[i].glyph) {
            DrawGlyph(dc, r, items[i].glyph, false);
            continue;
        }
        if (lit)
            ctl::Edge(dc, r, hl.open ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
        RECT t = r;
        // The label moves one pixel down and right to match the sunken edge.
        if (lit && hl.open)
            OffsetRect(&t, 1, 1);
        ctl::Label(dc, MenuFont(), t, items[i].text, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
            Enabled(items[i]), GetSysColor(COLOR_MENUTEXT));
    }
}

// The window in which Alt was the last key to go down. Any other key clears it, so Alt+X does not
// enter the menu when Alt comes up.
static HWND altAlone = nullptr;

// Default handling for menu, scroll bar, context menu and control colour messages. `*handled` is
// false when the caller should go on with its own default processing, which some cases want even
// after doing work here.
LRESULT DefUiProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = true;
    switch (message) {
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU) {
            // The hit-test code travels in the low four bits of the command: 0xF090 + 5 is 0xF095.
            // The WM_SYSCOMMAND case below masks them off to recognise the command and reads them
            // to tell bar from system menu.
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
            return 0;
        }
        if (wParam == HTSYSMENU) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
            return 0;
        }
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            ctl::TrackWindowScrollBar(
                hwnd, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_NCLBUTTONDBLCLK:
        // The second of two quick clicks on a scroll bar steps it again.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            ctl::TrackWindowScrollBar(
                hwnd, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if ((wParam & 0x000F) == HTSYSMENU) {
                HMENU sys = GetSystemMenu(hwnd, FALSE);
                RECT r;
                GetWindowRect(hwnd, &r);
                int f = GetSystemMetrics(SM_CXFRAME);
                int cap = GetSystemMetrics(SM_CYCAPTION);
                TrackPopupMenu(
                    sys, TPM_LEFTALIGN, r.left + f, r.top + f + cap - 1, 0, hwnd, nullptr);
                return 0;
            }
            int width = 0;
            RECT origin = BarScreenOrigin(hwnd, &width);
            // A window without a bar gives an empty list, so no title is hit and the command does
            // nothing.
            auto items = Snapshot(BarOf(hwnd));
            int rows = 0;
            auto rects = LayoutBar(items, width, &rows);
            int index = -1;
            for (size_t i = 0; i < rects.size(); i++) {
                OffsetRect(&rects[i], origin.left, origin.top);
                if (PtInRect(&rects[i], p))
                    index = (int)i;
            }
            if (index >= 0)
                MenuBarLoop(hwnd, index, true, true);
            return 0;
        }
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            HWND top = hwnd;
            // Child windows have no menu bar, so Alt keys pressed in a control climb to the first
            // ancestor that is no child.
            while ((GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && GetParent(top))
                top = GetParent(top);
            int ch = toupper((int)(lParam & 0xFF));
            // Alt+Space opens the system menu below the caption instead of looking for a title.
            if (ch == ' ') {
                HMENU sys = GetSystemMenu(top, FALSE);
                RECT r;
                GetWindowRect(top, &r);
                TrackPopupMenu(sys, TPM_LEFTALIGN, r.left + 4,
                    r.top + 4 + GetSystemMetrics(SM_CYCAPTION), 0, top, nullptr);
                return 0;
            }
            HMENU bar = BarOf(top);
            if (!bar)
                return 0;
            // No character means Alt or F10 alone: the first title is selected with nothing open.
            if (ch == 0) {
                MenuBarLoop(top, 0, false, false);
                return 0;
            }
            auto items = Snapshot(bar);
            for (size_t i = 0; i < items.size(); i++)
                if (ctl::Mnemonic(items[i].text) == ch) {
                    if (items[i].sub) {
                        MenuBarLoop(top, (int)i, false, true);
                    } else if (Enabled(items[i])) {
                        // A title that is itself a command is posted without entering the loop,
                        // but the owner still gets WM_INITMENU first.
                        SendMessageA(top, WM_INITMENU, (WPARAM)bar, 0);
                        PostMessageA(top, WM_COMMAND, items[i].id, 0);
                    }
                    return 0;
                }
            MessageBeep(0);
            return 0;
        }
        break;
    case WM_SYSCHAR:
        // Bit 29 is set when Alt was down as the character was typed. Alt+Enter is left to the
        // caller.
        if (wParam != VK_RETURN && (lParam & (1 << 29))) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Only noted, not consumed: the key still needs its normal default processing.
        altAlone = wParam == VK_MENU ? hwnd : nullptr;
        *handled = false;
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        // Alt pressed and released with no key between, or F10, enters the menu bar.
        bool enter = (wParam == VK_MENU && altAlone == hwnd)
            || (wParam == (VK_F1 + 9) && message == WM_SYSKEYUP);
        // Cleared on any key release, so one press of Alt cannot enter the menu twice.
        altAlone = nullptr;
        if (enter) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        }
        break;
    }
    case WM_RBUTTONUP: {
        // A right click asks for a context menu, in screen coordinates.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU: {
        // Unanswered, it goes up to the parent.
        HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
        if (parent)
            SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    }
    case WM_NCDESTROY: {
        ctl::ForgetScrollBars(hwnd);
        HMENU bar = nullptr, sys = nullptr;
        bool child = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0;
        {
            // The entries are taken out under the lock and the menus destroyed after it. A child
            // window's bar entry is dropped but its menu is left alive.
            std::lock_guard<std::recursive_mutex> g(menuLock);
            auto it = WindowMenus().find(hwnd);
            if (it != WindowMenus().end()) {
                if (!child)
                    bar = it->second;
                WindowMenus().erase(it);
            }
            auto s = SystemMenus().find(hwnd);
            if (s != SystemMenus().end()) {
                sys = s->second;
                SystemMenus().erase(s);
            }
        }
        if (bar)
            DestroyMenu(bar);
        if (sys)
            DestroyMenu(sys);
        *handled = false;
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return (LRESULT)ctl::DefaultColor((HDC)wParam, message);
    }
    *handled = false;
    return 0;
}

void RegisterMenuClass()
{
    // OpenPopup creates its windows from this class, so it must be registered before any menu
    // opens.
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClassA(&wc);
}

// Puts a small button into a bar. For the system glyph `idOrSub` is a pop-up handle, otherwise a
// command. With a target set, the pop-up stays the property of whoever made it and the command
// goes to that window.
BOOL InsertGlyphItem(
    HMENU menu, int position, MenuGlyph glyph, UINT_PTR idOrSub, HWND target, bool right)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(menu);
    if (!m)
        return FALSE;
    Item it;
    it.glyph = glyph;
    it.target = target;
    it.right = right;
    it.flags = MF_BITMAP;
    if (glyph == GlyphSystem) {
        it.sub = (HMENU)idOrSub;
        it.flags |= MF_POPUP;
    } else {
        it.id = idOrSub;
    }
    // A negative position, or one past the end, appends.
    if (position < 0 || position > (int)m->items.size())
        position = (int)m->items.size();
    m->items.insert(m->items.begin() + position, it);
    return TRUE;
}

// Takes out the glyph items that belong to `target` and returns how many there were. Their pop-ups
// are left alive, since the bar only borrowed them.
int RemoveGlyphItems(HMENU menu, HWND target)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(menu);
    if (!m)
        return 0;
    size_t before = m->items.size();
    m->items.erase(std::remove_if(m->items.begin(), m->items.end(),
                       [&](const Item& it) { return it.glyph && it.target == target; }),
        m->items.end());
    return (int)(before - m->items.size());
}

void SetMenuSystemTarget(HMENU menu, HWND target)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    if (Menu* m = M(menu))
        m->sysTarget = target;
}

} // namespace user

using namespace user;

// ---------------------------------------------------------------------------------------------
// Public calls.

HMENU CreateMenu(void) { return NewMenu(false); }
HMENU CreatePopupMenu(void) { return NewMenu(true); }

BOOL IsMenu(HMENU menu)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    return M(menu) != nullptr;
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    // Checked here because DestroyLocked silently ignores an unknown handle, while the caller
    // should get an error.
    if (!M(menu)) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    DestroyLocked(menu, 0);
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(menu);
    if (!m) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Built completely before anything is inserted, so a bad pop-up handle leaves the menu
    // unchanged.
    Item it;
    if (!Fill(it, flags, id, text)) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    size_t at = m->items.size();
    // By position, -1 or a place past the end appends.
    if (flags & MF_BYPOSITION) {
        if (position != (UINT)-1 && position < m->items.size())
            at = position;
    } else {
        HMENU owner;
        int index;
        // By command, the new item goes before the one found, which may be inside a nested pop-up,
        // so the insertion is made in that item's own menu. If the command is not found, the item
        // is appended to `menu`.
        if (Locate(menu, position, flags, &owner, &index)) {
            Menu* om = M(owner);
            om->items.insert(om->items.begin() + index, it);
            return TRUE;
        }
    }
    m->items.insert(m->items.begin() + (long)at, it);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    return InsertMenuA(menu, (UINT)-1, flags | MF_BYPOSITION, id, text);
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Item* it = ItemOf(menu, position, flags);
    if (!it) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    HMENU oldSub = it->sub;
    // Filled apart from the old item, so a failure leaves the menu as it was.
    Item next;
    if (!Fill(next, flags, id, text))
        return FALSE;
    *it = next;
    // The replaced pop-up goes with its item, unless the caller passed the same handle again to
    // change only the text or flags.
    if (oldSub && oldSub != next.sub)
        DestroyLocked(oldSub, 0);
    return TRUE;
}

// Shared by DeleteMenu and RemoveMenu, which differ only in whether the item's pop-up is destroyed
// too. After RemoveMenu the caller still owns the pop-up and can insert it elsewhere.
static BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    HMENU owner;
    int index;
    if (!Locate(menu, position, flags, &owner, &index)) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Menu* m = M(owner);
    // Read before the erase, which makes references to the item invalid.
    HMENU sub = m->items[(size_t)index].sub;
    bool glyph = m->items[(size_t)index].glyph != GlyphNone;
    m->items.erase(m->items.begin() + index);
    if (destroy && sub && !glyph)
        DestroyLocked(sub, 0);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    return Remove(menu, position, flags, true);
}
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    return Remove(menu, position, flags, false);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Item* it = ItemOf(menu, item, flags);
    if (!it)
        return (DWORD)-1;
    // Returns the previous state, so a caller can restore it. Only the check bit is taken from
    // `flags`; the rest of them say how `item` is to be read.
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Item* it = ItemOf(menu, item, flags);
    if (!it)
        return -1;
    // The old enable bits are the result: 0 for an enabled item, -1 for one that was not found.
    BOOL old = (BOOL)(it->flags & (MF_GRAYED | MF_DISABLED));
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    HMENU owner;
    int a, b, c;
    if (!Locate(menu, first, flags, &owner, &a))
        return FALSE;
    HMENU o2, o3;
    // All three items must lie in the same menu, as the loop below walks that one menu by index.
    if (!Locate(menu, last, flags, &o2, &b) || !Locate(menu, check, flags, &o3, &c) || o2 != owner
        || o3 != owner)
        return FALSE;
    if (a > b)
        std::swap(a, b);
    Menu* m = M(owner);
    for (int i = a; i <= b; i++) {
        Item& it = m->items[(size_t)i];
        if (i == c)
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
        else
            it.flags &= ~MF_CHECKED;
    }
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Item* it = ItemOf(menu, item, flags);
    if (!it)
        return (UINT)-1;
    UINT state = it->flags
        & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK
            | MF_MENUBARBREAK | MF_BITMAP | MF_OWNERDRAW | MF_HELP | MFT_RADIOCHECK);
    if (it->sub) {
        Menu* sub = M(it->sub);
        // For a pop-up item the low byte holds the flags and the bits above it the number of
        // items. A grayed pop-up with 3 items gives 0x11 | 3 << 8 = 0x311.
        state = (state & 0xFF) | ((UINT)(sub ? sub->items.size() : 0) << 8);
    }
    return state;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(menu);
    if (!m) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return (int)m->items.size();
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(menu);
    if (!m || position < 0 || position >= (int)m->items.size())
        return (UINT)-1;
    const Item& it = m->items[(size_t)position];
    // An item that opens a pop-up has no command, and -1 says so. The same value reports a bad
    // menu or position.
    return it.sub ? (UINT)-1 : (UINT)it.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Menu* m = M(menu);
    if (!m || position < 0 || position >= (int)m->items.size())
        return nullptr;
    return m->items[(size_t)position].sub;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    std::lock_guard<std::recursive_mutex> g(menuLock);
    Item* it = ItemOf(menu, item, flags);
    if (!it)
        return 0;
    // Without a buffer the answer is the length, not counting the terminator, so a caller can size
    // one.
    if (!buffer || size <= 0)
        return (int)it->text.size();
    // One place is kept for the terminator: a 10-character text in a buffer of 5 gives 4
    // characters and a zero, and returns 4.
    int n = std::min((int)it->text.size(), size - 1);
    memcpy(buffer, it->text.data(), (size_t)n);
    buffer[n] = 0;
    return n;
}

HMENU GetMenu(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return nullptr;
    return BarOf(hwnd);
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (!IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Child windows cannot have a bar.
    if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> g(menuLock);
        if (menu && !M(menu)) {
            UserSetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // Null takes the bar away. The menu that was there before is not destroyed and stays with
        // the caller.
        if (menu)
            WindowMenus()[hwnd] = menu;
        else
            WindowMenus().erase(hwnd);
    }
    // A bar gained or lost changes the height of the client area, so the frame has to be worked
    // out again even though the window neither moves nor changes size.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
        SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // The bar may need another row: the frame is measured again.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
        SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PaintFrame(hwnd);
    return TRUE;
}

// Returns the window's system menu, building it at the first request. With `revert` the present
// one is destroyed and null is returned; the next plain call builds a fresh standard menu.
HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return nullptr;
    HMENU old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(menuLock);
        auto it = SystemMenus().find(hwnd);
        if (it != SystemMenus().end() && M(it->second)) {
            if (!revert)
                return it->second;
            // Taken out of the map under the lock and destroyed after it.
            old = it->second;
            SystemMenus().erase(it);
        }
    }
    if (old) {
        DestroyMenu(old);
        return nullptr;
    }
    if (revert)
        return nullptr;
    HMENU sys = CreatePopupMenu();
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    bool child = (style & WS_CHILD) != 0;
    AppendMenuA(sys, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(sys, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(sys, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(sys, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(sys, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
    // The part after the tab is only shown, right-aligned in the pop-up; it does not make the key
    // work.
    AppendMenuA(sys, MF_STRING, SC_CLOSE, child ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    if (child) {
        AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(sys, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    }
    bool zoomed = (style & WS_MAXIMIZE) != 0, iconic = (style & WS_MINIMIZE) != 0;
    // The gray states follow from the style the window has now: a plain window cannot be restored,
    // and a maximized one cannot be moved, sized or maximized again.
    if (!zoomed && !iconic)
        EnableMenuItem(sys, SC_RESTORE, MF_GRAYED);
    if (zoomed || !(style & WS_MAXIMIZEBOX))
        EnableMenuItem(sys, SC_MAXIMIZE, MF_GRAYED);
    if (iconic || !(style & WS_MINIMIZEBOX))
        EnableMenuItem(sys, SC_MINIMIZE, MF_GRAYED);
    if (!(style & WS_THICKFRAME) || zoomed)
        EnableMenuItem(sys, SC_SIZE, MF_GRAYED);
    if (zoomed)
        EnableMenuItem(sys, SC_MOVE, MF_GRAYED);
    // Makes picks from this menu reach the window as WM_SYSCOMMAND, including when the menu is
    // opened through TrackPopupMenu.
    SetMenuSystemTarget(sys, hwnd);
    std::lock_guard<std::recursive_mutex> g(menuLock);
    SystemMenus()[hwnd] = sys;
    return sys;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags)
{
    HMENU owner;
    int index;
    {
        std::lock_guard<std::recursive_mutex> g(menuLock);
        if (!Locate(menu, item, flags, &owner, &index))
            return FALSE;
    }
    // Without MF_HILITE the record is cleared rather than pointed at another item, so nothing is
    // lit after the repaint.
    barHilite.hwnd = (flags & MF_HILITE) ? hwnd : nullptr;
    barHilite.index = (flags & MF_HILITE) ? index : -1;
    PaintFrame(hwnd);
    return TRUE;
}

static HMENU ParseMenu(const BYTE* p, size_t n)
{
    if (!p || n < 4)
        return nullptr;
    // The header is two little-endian words, a version and the number of extra bytes before the
    // first item. With an offset of 0 the items start at byte 4.
    WORD version = (WORD)(p[0] | (p[1] << 8)), offset = (WORD)(p[2] | (p[3] << 8));
    if (version != 0 || 4 + (size_t)offset > n)
        return nullptr;
    size_t at = 4 + offset;
    HMENU menu = CreateMenu();
    // A header with nothing after it is accepted and gives an empty menu.
    if (at >= n)
        return menu;
    if (!ParseLevel(menu, p, n, &at, 0)) {
        // Also frees the pop-ups already attached to the half-built menu.
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuIndirectA(const void* tmpl)
{
    // Nothing says how long the template is: the parser stops at its last item.
    HMENU m = ParseMenu((const BYTE*)tmpl, tmpl ? 1u << 20 : 0);
    if (!m)
        UserSetLastError(ERROR_INVALID_PARAMETER);
    return m;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name)
{
    HRSRC r = FindResourceA(instance, name, RT_MENU);
    if (!r)
        return nullptr;
    HGLOBAL g = LoadResource(instance, r);
    const BYTE* p = (const BYTE*)LockResource(g);
    // The resource's size limits the parser, so a truncated template fails instead of being read
    // past its end.
    HMENU m = ParseMenu(p, SizeofResource(instance, r));
    if (!m)
        UserSetLastError(ERROR_INVALID_PARAMETER);
    return m;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu)) {
        UserSetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (activeLoop)
        return FALSE; // one menu at a time, as Win32 has it
    Loop L;
    L.owner = owner;
    L.popupOnly = true;
    L.notify = !(flags & TPM_NONOTIFY);
    bool sys;
    {
        std::lock_guard<std::recursive_mutex> g(menuLock);
        sys = M(menu)->sysTarget != nullptr;
    }
    // Both are sent before the menu is measured or opened, so the owner can still change its
    // items.
    if (L.notify) {
        SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(owner, WM_INITMENU, (WPARAM)menu, 0);
    }
    SIZE sz{};
    // Aligning to anything but the top-left needs the size in advance, so a throwaway level is
    // laid out. Owner-drawn items are therefore measured here and again in OpenPopup.
    // Right-aligned at x = 300, a 120-pixel pop-up starts at 180.
    if (flags & (TPM_RIGHTALIGN | TPM_CENTERALIGN | TPM_BOTTOMALIGN | TPM_VCENTERALIGN)) {
        Level probe;
        probe.owner = owner;
        probe.items = Snapshot(menu);
        sz = LayoutPopup(&probe);
    }
    if (flags & TPM_RIGHTALIGN)
        x -= sz.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= sz.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= sz.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= sz.cy / 2;
    OpenPopup(L, menu, 0, POINT{x, y}, nullptr, sys);
    // Nothing opened, for example because the menu is empty. The owner has already heard that the
    // loop began, so it is told of the end as well.
    if (L.levels.empty()) {
        if (L.notify && IsWindow(owner))
            SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
        return FALSE;
    }
    Run(L);
    if (L.notify && IsWindow(owner))
        SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    Deliver(L, flags);
    // 0 stands for no pick, and also for a pick that Deliver has posted as WM_SYSCOMMAND. Without
    // TPM_RETURNCMD the result is TRUE even if the user cancelled.
    if (flags & TPM_RETURNCMD)
        return L.chosen && !L.commandTarget ? (BOOL)L.command : 0;
    return TRUE;
}

BOOL EndMenu(void)
{
    if (!activeLoop)
        return FALSE;
    // Only raises the flag; Run notices it at its next check and does the closing itself, so this
    // can be called from a handler of a message the menu sent.
    activeLoop->done = true;
    return TRUE;
}
