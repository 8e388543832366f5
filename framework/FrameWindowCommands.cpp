// A frame's menu bar, the commands that reach it and its page-setup record. A linked frame
// hands each to the frame it is linked to.
#include "framework/Framework.h"
#include "framework/PrintPort.h"

#include "model/DocumentEvents.h"

#include <algorithm>

// Sends a frame's menu refreshes, commands and page-setup requests to whatever should answer them,
// a linked frame passing them on before it touches its own state. RebuildMenuBar refills the
// shared MenuBar list from the frame, the active window and that window's panes, and UpdateMenus
// walks the same list. Commands are tried on the frame first, then on its active window, then on
// its other windows until one takes them.
void FrameWindow::UpdateMenus()
{
    if (link_) {
        link_->UpdateMenus();
        return;
    }
    std::vector<Menu*> bar = MenuBar::Menus();
    for (Menu* menu : bar)
        menu->UpdateAll();
}

void FrameWindow::RebuildMenuBar()
{
    if (link_) {
        link_->RebuildMenuBar();
        return;
    }
    ResetMenuNumbers();
    HMENU old = hwnd_ ? GetMenu(hwnd_) : nullptr;
    // RemoveMenu detaches a popup without destroying it. DestroyMenu works recursively, so popups
    // still attached would go down with the old bar.
    if (old)
        while (GetMenuItemCount(old) > 0)
            RemoveMenu(old, 0, MF_BYPOSITION);
    for (Menu* m : MenuBar::Menus())
        m->TearDown();
    MenuBar::Menus().clear();
    for (Menu* m : menus_)
        MenuBar::Menus().push_back(m);
    if (Window* active = GetActiveWindowObject(GetCurrentFrame())) {
        for (Menu* m : *active->GetMenuList())
            MenuBar::Menus().push_back(m);
        for (Pane* p : active->Panes())
            for (Menu* m : *p->GetMenuList())
                MenuBar::Menus().push_back(m);
    }
    std::vector<Menu*>& barMenus = MenuBar::Menus();
    std::stable_sort(barMenus.begin(), barMenus.end(), MenuBar::CompareMenus);
    HMENU bar = CreateMenu();
    for (Menu* m : MenuBar::Menus()) {
        HMENU popup = m->BuildPopup();
        std::string title = m->GetTitle();
        // The mnemonic is a zero-based position in the title: 0 turns "File" into "&File". A
        // position equal to the length is still a valid place to insert.
        if (m->UsesMnemonics() && m->GetTitleMnemonic() >= 0
            && m->GetTitleMnemonic() <= (int)title.size())
            title.insert((size_t)m->GetTitleMnemonic(), "&");
        AppendMenuA(bar, MF_STRING | MF_POPUP, (UINT_PTR)popup, title.c_str());
    }
    if (mdiClient_) {
        HMENU replaced = (HMENU)SendMessageA(mdiClient_, WM_MDISETMENU, (WPARAM)bar, 0);
        if (replaced && replaced != bar)
            DestroyMenu(replaced);
    } else if (hwnd_) {
        SetMenu(hwnd_, bar);
        if (old)
            DestroyMenu(old);
    } else {
        DestroyMenu(bar);
    }
    if (hwnd_)
        DrawMenuBar(hwnd_);
}

int FrameWindow::DispatchMenuItem(Menu* menu, int item, int modifiers)
{
    Menu* current = menu;
    // Items count from 1 across the chain of continuations: with 10 items in the first menu, item
    // 13 becomes item 3 of the next. An empty continuation counts as handled, a missing one does
    // not.
    while (item > current->ItemCount()) {
        item -= current->ItemCount();
        Menu* next = current->GetContinuation();
        if (next == Menu::kEmptyContinuation)
            return 1;
        if (!next)
            return 0;
        current = next;
    }
    current->DoCommand(item, modifiers);
    return 1;
}

void FrameWindow::DoCommand(int32_t code, int32_t arg)
{
    if (link_) {
        link_->DoCommand(code, arg);
        return;
    }
    if (code == kCommandRebuildMenus) {
        RebuildActiveMenuBar();
        return;
    }
    if (code == kCommandEndModal) {
        PostQuitMessage(kCommandEndModal);
        return;
    }
    if (code == kCommandPageSetup) {
        if (PrintPort* port = GetPrintSettings())
            port->DoPageSetup();
        return;
    }
    Window* active = GetActiveWindowObject(this);
    if (active && active->DoCommand(code, arg))
        return;
    // Works on a copy, because a command may add or remove windows and so invalidate iterators
    // into windows_.
    std::vector<Window*> list = windows_;
    for (Window* w : list)
        if (w != active && w->DoCommand(code, arg))
            return;
}

PrintPort* FrameWindow::GetPrintSettings()
{
    FrameWindow* target = GetTarget();
    // The record is kept on the target, so frames linked to it share one.
    if (!target->printPort_) {
        auto* port = new PrintPort();
        port->Init();
        target->printPort_ = port;
    }
    return target->printPort_;
}
