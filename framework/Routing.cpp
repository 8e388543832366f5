// Menu command numbers and command codes on their way to frames, windows and panes.
#include "framework/Framework.h"
#include "framework/PrintPort.h"

#include "model/DocumentEvents.h"
#include "platform/File.h"
#include "platform/Services.h"

#include <cstring>

// Posts instead of sending, so it returns before the command runs; nonzero means only that the
// message was queued, 0 that there was no frame or the post failed.
int PostFrameCommand(int32_t code)
{
    HWND frame = GetFrameHWND();
    if (!frame)
        return 0;
    return PostMessageA(frame, kCommandMessage, 0, (LPARAM)code);
}


int RouteMenuCommand(FrameWindow* frame, int number, int item, int modifiers)
{
    frame = frame->GetTarget();
    if (number == 0 || item == 0)
        return 0;
    std::vector<Menu*> bar = MenuBar::Menus();
    // A match on the bar itself is final, even when its dispatch answers 0, while a submenu that
    // answers 0 lets the search go on. Items count from 1, and submenus are searched one level
    // deep.
    for (Menu* menu : bar) {
        if (menu->GetNumber() == number)
            return frame->DispatchMenuItem(menu, item, modifiers);
        for (int i = 1; i <= menu->ItemCount(); ++i) {
            Menu* sub = menu->Item(i)->submenu;
            if (sub && sub->GetNumber() == number) {
                if (int r = frame->DispatchMenuItem(sub, item, modifiers))
                    return r;
            }
        }
    }
    return 0;
}


int Window::DoCommand(int32_t code, int32_t arg)
{
    if (minimised_)
        return 0;
    // Panes are asked in list order and the first nonzero answer ends the walk, so a pane that
    // wants the others to see the command as well must answer 0.
    for (Pane* pane : panes_)
        if (int r = pane->DoCommand(code, arg))
            return r;
    return 0;
}

void RebuildActiveMenuBar()
{
    SetCursorKind(kCursorArrow);
    Window* active = GetActiveWindowObject(nullptr);
    if (active) {
        FrameWindow* frame = active->Owner();
        if (!frame && !FrameList().empty())
            frame = FrameList().front()->GetTarget();
        if (frame)
            frame->RebuildMenuBar();
        return;
    }
    FrameWindow* front = FrontDocumentWindow();
    if (!front)
        return;
    front->WindowNotify(nullptr, kWindowActivated);
    front->RebuildMenuBar();
}

static void OpenHelpFile(HWND frame)
{
    if (!frame)
        return;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    char* cut = std::strrchr(path, '\\');
    char* slash = std::strrchr(path, '/');
    if (slash > cut)
        cut = slash;
    // Cutting after the last separator of either kind keeps the separator itself, so the help
    // file's name can be appended directly.
    if (cut)
        cut[1] = 0;
    else
        path[0] = 0;
    strncat(path, "GRIDWORK.HLP", sizeof path - strlen(path) - 1);
    WinHelpA(frame, path, HELP_CONTENTS, 0);
}

int TranslateCommandKey(HWND frameWindow, MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return 0;
    int key = (int)msg->wParam;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Without Ctrl only F1, Backspace and Delete get through, so plain typing does not reach the
    // shortcut lookup.
    if (!(key == VK_F1 || key == VK_BACK || key == VK_DELETE || (key > VK_SPACE && ctrl)))
        return 0;
    switch (key) {
    // Delete is folded into Backspace, so one shortcut entry serves both. The OEM codes below
    // become their ASCII characters; letters and digits need no case, since their virtual key
    // codes already equal ASCII.
    case VK_BACK:
    case VK_DELETE:
        key = VK_BACK;
        break;
    case VK_OEM_1:
        key = ';';
        break;
    case VK_OEM_PLUS:
        key = '=';
        break;
    case VK_OEM_COMMA:
        key = ',';
        break;
    case VK_OEM_MINUS:
        key = '-';
        break;
    case VK_OEM_PERIOD:
        key = '.';
        break;
    case VK_OEM_2:
        key = '/';
        break;
    case VK_OEM_4:
        key = '[';
        break;
    case VK_OEM_6:
        key = ']';
        break;
    case VK_F1:
        OpenHelpFile(frameWindow);
        break;
    default:
        break;
    }
    msg->wParam = (WPARAM)key;
    int modifiers = 0;
    if (ctrl)
        modifiers |= kMenuKeyCtrl;
    if (GetKeyState(VK_MENU) < 0)
        modifiers |= kMenuKeyAlt;
    if (GetKeyState(VK_SHIFT) < 0)
        modifiers |= kMenuKeyShift;
    int id = MenuBar::FindCommandForKey(key, modifiers);
    if (!id)
        return 0;
    HMENU bar = frameWindow ? GetMenu(frameWindow) : nullptr;
    // The post below returns at once, so the menu is lit only for a moment around it, not while
    // the command runs.
    if (bar)
        HiliteMenuItem(frameWindow, bar, (UINT)id, MF_BYCOMMAND | MF_HILITE);
    PostMessageA(frameWindow, WM_COMMAND, (WPARAM)(id & 0xFFFF), 0);
    if (bar)
        HiliteMenuItem(frameWindow, bar, (UINT)id, MF_BYCOMMAND | MF_UNHILITE);
    return 1;
}
