// Menus built in code, gathered into the menu bar, with accelerators kept per item.
#include "framework/Framework.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Keeps a menu as a list of items in memory and mirrors it into a Windows pop-up when one is
// wanted. BuildPopup gives the menu a number, fills the pop-up and goes down into submenus and the
// continuation; TearDown takes the pop-up away while the items stay for the next build. Item
// numbers count from 1, and a command id joins the menu's number with the item's position. Changes
// of text, check or enabled state go to the item first and then to the pop-up if it is built. Key
// lookup walks the same tree of items, not the pop-ups.
Menu* const Menu::kEmptyContinuation = (Menu*)(intptr_t)-1;

namespace {
std::vector<Menu*> g_bar;
// BuildPopup counts this up. After ResetMenuNumbers the same numbers, and so the same command ids,
// are handed out again, so reset it when the earlier pop-ups are gone.
int g_nextNumber = 1;

const char* SpecialKeyName(int special)
{
    switch (special) {
    case kMenuKeyIns:
        return "Ins";
    case kMenuKeyDel:
        return "Del";
    case kMenuKeyTab:
        return "Tab";
    case kMenuKeyBackspace:
        return "BkSp";
    case kMenuKeyEnter:
        return "Enter";
    default:
        break;
    }
    static const char* const f[]
        = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    // F1 is 17 << 8, so F3 (19 << 8) gives 2, the index of "F3". A value below F1 gives a negative
    // n, which is why the return tests special before it indexes.
    const int n = (special - kMenuKeyF1) >> 8;
    return special >= kMenuKeyF1 && n < 12 ? f[n] : "";
}

// The pop-up entry's flags for the item's enabled and checked state.
UINT PopupFlags(const MenuItem& item)
{
    return MF_STRING | ((item.flags & 1) ? MF_ENABLED : MF_GRAYED)
        | ((item.flags & 2) ? MF_CHECKED : MF_UNCHECKED);
}
} // namespace

std::vector<Menu*>& MenuBar::Menus() { return g_bar; }
void ResetMenuNumbers() { g_nextNumber = 1; }

Menu::Menu(const char* title, FrameWindow* owner)
{
    snprintf(title_, sizeof title_, "%s", title ? title : "");
    owner_ = owner;
}

// The menu owns its items and their submenus. The continuation is torn down with it but not
// deleted.
Menu::~Menu()
{
    if (built_) {
        TearDown();
        g_bar.erase(std::remove(g_bar.begin(), g_bar.end(), this), g_bar.end());
    }
    for (MenuItem* item : items_) {
        delete item->submenu;
        delete item;
    }
}

MenuItem* Menu::Item(int n) const
{
    return n >= 1 && n <= (int)items_.size() ? items_[(size_t)n - 1] : nullptr;
}

int Menu::AppendItem(const char* text) { return InsertItem((int)items_.size() + 1, text); }

int Menu::AppendSeparator()
{
    auto* item = new MenuItem;
    item->separator = 1;
    items_.push_back(item);
    return (int)items_.size();
}

// The position is clamped: with 4 items, 9 becomes 5 (append) and 0 becomes 1. Only the list
// changes here; BuildPopup carries it into the pop-up.
int Menu::InsertItem(int position, const char* text)
{
    position = std::clamp(position, 1, (int)items_.size() + 1);
    auto* item = new MenuItem;
    snprintf(item->text, sizeof item->text, "%s", text);
    items_.insert(items_.begin() + (position - 1), item);
    return position;
}

void Menu::DeleteItem(int position)
{
    MenuItem* item = Item(position);
    if (!item)
        return;
    delete item->submenu;
    delete item;
    items_.erase(items_.begin() + (position - 1));
}

void Menu::SetItemKey(int n, int word)
{
    if (MenuItem* item = Item(n))
        item->accelerator = word;
}

void Menu::SetItemMnemonic(int n, int index)
{
    if (MenuItem* item = Item(n))
        item->mnemonic = index;
}

// The item takes ownership: the submenu is deleted with the item or the menu.
void Menu::SetSubmenu(int n, Menu* submenu)
{
    if (MenuItem* item = Item(n))
        item->submenu = submenu;
}

void Menu::SetItemText(int n, const char* text)
{
    MenuItem* item = Item(n);
    if (!item)
        return;
    snprintf(item->text, sizeof item->text, "%s", text);
    if (built_ && popup_) {
        char caption[160];
        ItemText(caption, n);
        // A new caption replaces the whole pop-up entry: it keeps the item's state and submenu.
        const UINT flags = MF_BYPOSITION | PopupFlags(*item) | (item->submenu ? MF_POPUP : 0);
        // With MF_POPUP Windows reads this argument as the submenu's handle, otherwise as the
        // command id.
        const UINT_PTR id
            = item->submenu ? (UINT_PTR)item->submenu->GetPopup() : (UINT_PTR)CommandId(n);
        ModifyMenuA(popup_, (UINT)ItemPosition(n - 1), flags, id, caption);
    }
}

// The buffer needs room for the item's whole text, up to 64 bytes with the terminator.
void Menu::GetItemText(int n, char* buffer) const
{
    MenuItem* item = Item(n);
    strcpy(buffer, item ? item->text : "");
}

void Menu::CheckItem(int n, int flag)
{
    MenuItem* item = Item(n);
    if (!item)
        return;
    item->flags = flag ? (item->flags | 2) : (item->flags & ~2);
    if (built_ && popup_)
        CheckMenuItem(
            popup_, (UINT)ItemPosition(n - 1), MF_BYPOSITION | (flag ? MF_CHECKED : MF_UNCHECKED));
}

void Menu::EnableItem(int n, int flag)
{
    MenuItem* item = Item(n);
    if (!item)
        return;
    item->flags = flag ? (item->flags | 1) : (item->flags & ~1);
    if (built_ && popup_)
        EnableMenuItem(
            popup_, (UINT)ItemPosition(n - 1), MF_BYPOSITION | (flag ? MF_ENABLED : MF_GRAYED));
}

// Links both ways: continuation_ leads building and searching forward, continuedFrom_ lets the
// later menu count the items before it. kEmptyContinuation is a marker, not an object, so it is
// tested for before a continuation is followed.
void Menu::SetContinuation(Menu* menu)
{
    continuation_ = menu;
    if (menu && menu != kEmptyContinuation)
        menu->continuedFrom_ = this;
}

// Writes the caption as the pop-up shows it. The buffer must hold 160 bytes; an unknown n leaves
// it empty.
void Menu::ItemText(char* buffer, int n) const
{
    MenuItem* item = Item(n);
    buffer[0] = 0;
    if (!item)
        return;
    std::string text = item->text;
    // The index counts characters before the underlined one: "Save" with 0 becomes "&Save", with 2
    // "Sa&ve".
    if (useMnemonics_ && item->mnemonic >= 0 && item->mnemonic <= (int)text.size())
        text.insert((size_t)item->mnemonic, "&");
    int a = item->accelerator;
    if (a) {
        text += '\t';
        int key = a & 0xFF;
        if (a & kMenuKeyAlt)
            text += "Alt+";
        // A character key implies Ctrl even without its bit: 'S' alone reads "Ctrl+S", and F5
        // alone reads just "F5".
        if ((a & kMenuKeyCtrl) || key)
            text += "Ctrl+";
        if (a & kMenuKeyShift)
            text += "Shift+";
        if (key)
            text += (char)key;
        else
            text += SpecialKeyName(a & kMenuKeySpecial);
    }
    snprintf(buffer, 160, "%s", text.c_str());
}

// A continuation shares its predecessor's pop-up, so the items before it count too: after a menu
// of 5 items, item 2 has position 7. Windows positions start at 0, hence the n - 1 of the callers.
int Menu::ItemPosition(int n) const
{
    int position = n;
    for (const Menu* m = continuedFrom_; m; m = m->continuedFrom_)
        position += m->ItemCount();
    return position;
}

// Takes the predecessor's pop-up and number when this menu continues another, so the predecessor
// must be built first.
HMENU Menu::BuildPopup()
{
    built_ = 1;
    if (continuedFrom_) {
        popup_ = continuedFrom_->popup_;
        number_ = continuedFrom_->number_;
    } else {
        // Numbers set the ids of different pop-ups 64 apart: item 3 of number 2 gets
        // kFirstMenuCommand + 131.
        number_ = g_nextNumber++;
        popup_ = CreatePopupMenu();
    }
    for (int i = 1; i <= ItemCount(); ++i) {
        MenuItem* item = Item(i);
        if (item->separator) {
            // A separator has no command but still takes a position, which keeps the pop-up in
            // step with the item list.
            AppendMenuA(popup_, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        char caption[160];
        ItemText(caption, i);
        const UINT flags = PopupFlags(*item);
        if (item->submenu)
            AppendMenuA(popup_, flags | MF_POPUP, (UINT_PTR)item->submenu->BuildPopup(), caption);
        else
            AppendMenuA(popup_, flags, (UINT_PTR)CommandId(i), caption);
    }
    // Built after this menu's own entries, so that its entries follow them as ItemPosition
    // assumes.
    if (continuation_ && continuation_ != kEmptyContinuation)
        continuation_->BuildPopup();
    return popup_;
}

void Menu::TearDown()
{
    if (!built_)
        return;
    built_ = 0;
    if (popup_ && !continuedFrom_) {
        // DestroyMenu would destroy attached submenus as well. RemoveMenu only detaches them,
        // leaving each submenu to destroy its own handle below.
        while (GetMenuItemCount(popup_) > 0)
            RemoveMenu(popup_, 0, MF_BYPOSITION);
    }
    for (MenuItem* item : items_)
        if (item->submenu)
            item->submenu->TearDown();
    if (!continuedFrom_ && popup_)
        DestroyMenu(popup_);
    popup_ = nullptr;
    if (continuation_ && continuation_ != kEmptyContinuation)
        continuation_->TearDown();
}

void Menu::UpdateAll()
{
    for (MenuItem* item : items_)
        if (item->submenu)
            item->submenu->UpdateAll();
    UpdateItems();
    if (continuation_ && continuation_ != kEmptyContinuation)
        continuation_->UpdateAll();
}

// Returns the command id of the first match, or 0. A disabled item is passed over together with
// its submenu. Among the special keys only Del is answered, and only for an item whose key has no
// modifier bits.
int Menu::FindCommandForKey(int key, int modifiers)
{
    for (int i = 1; i <= ItemCount(); ++i) {
        MenuItem* item = Item(i);
        if (item->separator || !(item->flags & 1))
            continue;
        int a = item->accelerator;
        int c = a & 0xFF;
        // Ctrl is taken as read: every item with a character is a Ctrl key.
        const int others = kMenuKeyShift | kMenuKeyAlt;
        bool match = c
            ? (c == key && (a & others) == (modifiers & others) && (modifiers & kMenuKeyCtrl))
            : (a == kMenuKeyDel && key == kMenuKeyDel);
        if (match)
            return CommandId(i);
        if (item->submenu)
            if (int id = item->submenu->FindCommandForKey(key, modifiers))
                return id;
    }
    if (continuation_ && continuation_ != kEmptyContinuation)
        return continuation_->FindCommandForKey(key, modifiers);
    return 0;
}

int Menu::DoCommand(int, int) { return 0; }

// Builds the pop-up for this one use, waits for the choice and returns the chosen item's position,
// or 0 when nothing was chosen.
int Menu::PopUpAt(Pane* pane, int x, int y)
{
    HMENU popup = BuildPopup();
    POINT p{x, y};
    ClientToScreen(pane->GetHWND(), &p);
    FrameWindow* front = FrontDocumentWindow();
    HWND owner = front ? front->GetHWND() : nullptr;
    RECT keep{p.x - 20, p.y - 10, p.x + 10, p.y + 10};
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command.
    int id = (int)TrackPopupMenu(popup, TPM_LEFTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, owner, &keep);
    PostMessageA(pane->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    TearDown();
    return id > 0 ? (id - 20) % 64 : 0;
}

bool MenuBar::CompareMenus(const Menu* a, const Menu* b)
{
    return a->GetSortOrder() < b->GetSortOrder();
}

int MenuBar::FindCommandForKey(int key, int modifiers)
{
    // A copy, so that an UpdateItems that changes the bar does not disturb the loop.
    std::vector<Menu*> bar = g_bar;
    for (Menu* menu : bar) {
        menu->UpdateAll();
        if (int id = menu->FindCommandForKey(key, modifiers))
            return id;
    }
    return 0;
}



