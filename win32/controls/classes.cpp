// The standard classes, registered the first time a window is made.
#include "win32/controls/controls_internal.h"

#include <mutex>

namespace ctl {

// Registers the window classes for the controls, dialogs, MDI and menus. EnsureSystemClasses may
// be called repeatedly and from several threads: the once flag runs the list a single time, and
// concurrent callers wait for it to finish. A register function such as RegisterButton comes back
// here with its name and procedure.
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, HCURSOR cursor)
{
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets windows of any module use the class, whatever instance handle they pass.
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

} // namespace ctl

void user::EnsureSystemClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ctl::RegisterButton();
        ctl::RegisterStatic();
        ctl::RegisterEdit();
        ctl::RegisterListBox();
        ctl::RegisterComboBox();
        ctl::RegisterScrollBar();
        ctl::RegisterProgress();
        ctl::RegisterTrackBar();
        ctl::RegisterUpDown();
        ctl::RegisterTabControl();
        ctl::RegisterToolbar();
        ctl::RegisterStatusBar();
        ctl::RegisterToolTip();
        ctl::RegisterTreeView();
        ctl::RegisterHeader();
        ctl::RegisterListView();
        RegisterDialogClass();
        RegisterMdiClass();
        RegisterMenuClass();
    });
}

void InitCommonControls(void) { user::EnsureSystemClasses(); }
