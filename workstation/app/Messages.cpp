/*
 * Shows message boxes owned by the main window and swaps the mouse pointer for the wait cursor
 * during a scope.
 */
#include "workstation/app/Messages.h"

#include "mfc/CWinApp.h"

namespace {

HWND Owner()
{
    CWinApp* app = AfxGetApp();
    // Before the main window exists, or after it is gone, a box is shown without an owner.
    if (app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd))
        return app->m_pMainWnd->m_hWnd;
    return nullptr;
}

} // namespace

int ShowMessage(const std::string& text, const std::string& caption, UINT type)
{
    if (caption.empty()) {
        CWinApp* app = AfxGetApp();
        const char* title
            = app && app->m_pszAppName && *app->m_pszAppName ? app->m_pszAppName : "Pakbench";
        return MessageBoxA(Owner(), text.c_str(), title, type);
    }
    return MessageBoxA(Owner(), text.c_str(), caption.c_str(), type);
}

int ShowWarning(const std::string& text, const std::string& caption)
{
    return ShowMessage(text, caption, MB_OK | MB_ICONWARNING);
}

// Keeps the cursor it replaced, so nested instances restore theirs in reverse order.
WaitCursor::WaitCursor() : m_previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}

WaitCursor::~WaitCursor() { SetCursor(m_previous); }
