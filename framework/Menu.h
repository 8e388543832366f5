// A menu of the editor's shell and the installed menus of the frame, in bar order.
#pragma once
#include "framework/ShellBasics.h"

#include <vector>

// A menu item's key (MenuItem::accelerator): the key's character in the low byte, or one of
// the special keys from bit 8, with the modifiers it needs. The frame's key handler asks for an
// item with the same modifier bits (FindCommandForKey).
enum MenuKey : int {
    kMenuKeyShift = 0x2000,
    kMenuKeyCtrl = 0x4000,
    kMenuKeyAlt = 0x8000,
    // The special keys: Ins, Del, Tab, BkSp and Enter, then F1 to F12.
    kMenuKeyIns = 1 << 8,
    kMenuKeyDel = 2 << 8,
    kMenuKeyTab = 3 << 8,
    kMenuKeyBackspace = 4 << 8,
    kMenuKeyEnter = 5 << 8,
    kMenuKeyF1 = 17 << 8,
    kMenuKeySpecial = 0x1F << 8, // the bits a special key takes
};
// The menu key of function key Fn (1 to 12).
constexpr int MenuKeyF(int n) { return kMenuKeyF1 + ((n - 1) << 8); }

struct MenuItem {
    Menu* submenu = nullptr;
    char text[64] = {};
    int flags = 1; // bit 0 enabled, bit 1 checked
    int mnemonic = 0;
    int letter = 0;
    int accelerator = 0;
    int separator = 0;
};

using MenuList = std::vector<Menu*>;

class Menu {
public:
    static Menu* const kEmptyContinuation;
    Menu(const char* title, FrameWindow* owner);
    virtual ~Menu();

    int AppendItem(const char* text);
    int AppendSeparator();
    int InsertItem(int position, const char* text);
    void DeleteItem(int position);
    void SetItemKey(int n, int word);
    void SetItemMnemonic(int n, int index);
    void SetItemText(int n, const char* text);
    void GetItemText(int n, char* buffer) const;
    void CheckItem(int n, int flag);
    void EnableItem(int n, int flag);
    void SetSubmenu(int n, Menu* submenu);
    MenuItem* Item(int n) const;
    int ItemCount() const { return (int)items_.size(); }

    void SetSortOrder(int order) { sortOrder_ = order; }
    int GetSortOrder() const { return sortOrder_; }
    void SetUseMnemonics(int flag) { useMnemonics_ = flag; }
    int UsesMnemonics() const { return useMnemonics_; }
    void SetTitleMnemonic(int index) { titleMnemonic_ = index; }
    int GetTitleMnemonic() const { return titleMnemonic_; }
    const char* GetTitle() const { return title_; }
    void SetContinuation(Menu* menu);
    Menu* GetContinuation() const { return continuation_; }
    int GetNumber() const { return number_; }
    HMENU GetPopup() const { return popup_; }
    int IsBuilt() const { return built_; }
    FrameWindow* GetOwner() const { return owner_; }

    void ItemText(char* buffer, int n) const;
    int ItemPosition(int n) const;
    int CommandId(int n) const { return kFirstMenuCommand + 64 * number_ + ItemPosition(n); }
    HMENU BuildPopup();
    void TearDown();
    void UpdateAll();
    int FindCommandForKey(int key, int modifiers);
    int PopUpAt(Pane* pane, int x, int y);

    virtual int DoCommand(int item, int modifiers);
    virtual void UpdateItems() {}

private:
    std::vector<MenuItem*> items_;
    int built_ = 0;
    char title_[64] = {};
    int titleMnemonic_ = 0;
    int useMnemonics_ = 1;
    HMENU popup_ = nullptr;
    int number_ = 0;
    int sortOrder_ = 0;
    FrameWindow* owner_ = nullptr;
    Menu* continuation_ = nullptr;
    Menu* continuedFrom_ = nullptr;
};

// The installed menus of the frame, its active window and that window's panes, in bar order.
namespace MenuBar {
std::vector<Menu*>& Menus();
// Every installed menu updates its items first; the first enabled item that answers the key.
int FindCommandForKey(int key, int modifiers);
// Bar order: smaller sort order first; equal ones keep the order they were gathered in.
bool CompareMenus(const Menu* a, const Menu* b);
} // namespace MenuBar
void ResetMenuNumbers();
