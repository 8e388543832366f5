// Registration of the standard control classes and what the controls share with the dialog
// manager.
#pragma once
#include "win32/controls/draw.h"

namespace ctl {

// Registers a global class with the arrow cursor (no background brush: controls erase
// themselves with their parent's colour).
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, HCURSOR cursor);
void RegisterButton();
void RegisterStatic();
void RegisterEdit();
void RegisterListBox();
void RegisterComboBox();
void RegisterScrollBar();
void RegisterProgress();
void RegisterTrackBar();
void RegisterUpDown();
void RegisterTabControl();
void RegisterToolbar();
void RegisterStatusBar();
void RegisterToolTip();
void RegisterTreeView();
void RegisterHeader();
void RegisterListView();

// Shared list box behaviour the combo box drives directly.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace ctl

namespace user {
// Registers the standard classes once (the control classes, the dialog class, MDICLIENT and the
// pop-up menu class).
void EnsureSystemClasses();
void RegisterDialogClass();
void RegisterMdiClass();
void RegisterMenuClass();
} // namespace user

namespace ctl {
// Private messages between a combo box and its list.
#define KELBOR_LB_SETCOMBO (WM_USER + 0x3F0) // wParam: the combo box that owns the list
#define KELBOR_CB_LISTUP (WM_USER + 0x3F1) // the list took a click: the combo closes it
#define KELBOR_CB_LISTKEY (WM_USER + 0x3F2) // a key the open drop-down hands to the combo
} // namespace ctl
