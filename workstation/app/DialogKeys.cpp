/*
 * Tells whether a message is an Enter press aimed at one of the listed controls, unless that
 * control asks for the key itself.
 */
#include "workstation/app/DialogKeys.h"

bool IsEnterIn(const CWnd& dialog, const MSG* msg, std::initializer_list<int> ids)
{
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN)
        return false;
    if (::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, (LPARAM)msg) & DLGC_WANTMESSAGE)
        return false;
    for (int id : ids)
        if (msg->hwnd == ::GetDlgItem(dialog.m_hWnd, id))
            return true;
    return false;
}
