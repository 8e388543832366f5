// Win32 user calls of the stand-in: menus and menu bars, pop-up menus, accelerator tables and
// the multiple-document interface (MDI client, frame and child procedures).
#pragma once
#include "win32/types.h"
#include "win32/user.h"

// Menu item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState).
#define MF_INSERT 0x00000000L
// Several values below are reused: 0x80 is also MF_HILITE and MF_END, 0x100 also MF_OWNERDRAW,
// 0x200 also MF_USECHECKBITMAPS, 0x1000 also MF_DEFAULT. A bit can be read only knowing which
// call, template or state it came from.
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// Zero, so testing for it with & never succeeds; an item number is a command id whenever
// MF_BYPOSITION is absent.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L
#define MFT_RADIOCHECK 0x00000200L
#define MFS_CHECKED MF_CHECKED
// MF_GRAYED | MF_DISABLED. An & test is also nonzero when just one of the two is set, so compare
// the masked value with 3 to require both.
#define MFS_GRAYED 0x00000003L

// TrackPopupMenu flags.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

// Menu messages and system commands.
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
// WM_MENUCHAR answers (high word; the low word is an item's position).
#define MNC_IGNORE 0
// Being 0, this is also what a window procedure answers by returning plain 0. To run the item at
// position 3, the answer is (MNC_EXECUTE << 16) | 3 = 0x00020003.
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
#define WM_CONTEXTMENU 0x007B
// WM_SYSCOMMAND uses the low four bits of wParam internally, so mask it with 0xFFF0 before
// comparing with these codes.
#define SC_KEYMENU 0xF100
#define SC_MOUSEMENU 0xF090
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050

// Accelerator entries, as the resource compiler writes them (8 bytes each).
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
// With natural alignment this takes 6 bytes (fields at 0, 2 and 4), while a resource entry takes
// 8. Entry 2 starts at byte 16 in the resource but at byte 12 in an array of these, so resource
// bytes must be converted entry by entry, not cast.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, id carries the submenu's HMENU, which is why it is pointer-sized rather than a
// UINT.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Detaches a submenu without destroying it, leaving its handle to the caller; DeleteMenu destroys
// the submenu too.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
// Answers the previous state (MF_CHECKED / MF_GRAYED...) or -1 when the item does not exist.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
#define GetMenuString GetMenuStringA
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU LoadMenuIndirectA(const void* tmpl);
#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA
// Runs the menu modally; with TPM_RETURNCMD answers the chosen command (0 when none), otherwise
// posts WM_COMMAND to the owner and answers TRUE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rc);
BOOL EndMenu(void);

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
#define LoadAccelerators LoadAcceleratorsA
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
#define CreateAcceleratorTable CreateAcceleratorTableA
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count);
#define CopyAcceleratorTable CopyAcceleratorTableA
// Belongs before TranslateMessage and DispatchMessage in the message loop; a nonzero answer means
// the key was consumed, and dispatching it as well would handle it twice.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
#define TranslateAccelerator TranslateAcceleratorA

// MDI.
#define WM_CHILDACTIVATE 0x0022
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDIREFRESHMENU 0x0234
#define WS_EX_MDICHILD 0x00000040L
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDIS_ALLCHILDSTYLES 0x0001

struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu;
    // Children are numbered upwards from here for the window menu: with 50000, the third child
    // gets 50002. Keep the range clear of the frame's own command ids.
    UINT idFirstChild;
};
struct MDICREATESTRUCTA {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};
typedef MDICREATESTRUCTA MDICREATESTRUCT;
typedef MDICREATESTRUCTA* LPMDICREATESTRUCT;

// Takes the place of DefWindowProc in a frame. WM_COMMAND ids the frame does not know must still
// reach it, or picking a child from the window menu does nothing.
LRESULT DefFrameProcA(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
#define DefFrameProc DefFrameProcA
#define DefMDIChildProc DefMDIChildProcA
BOOL TranslateMDISysAccel(HWND client, LPMSG msg);
HWND CreateMDIWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
    int height, HWND client, HINSTANCE instance, LPARAM lParam);
#define CreateMDIWindow CreateMDIWindowA
WORD CascadeWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* kids);
WORD TileWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* kids);
UINT ArrangeIconicWindows(HWND hwnd);
