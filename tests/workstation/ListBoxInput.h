// Driving a dialog's list box by input, and reading its rows back.
#pragma once
#include "win32/testing.h"

#include <win32/windows.h>

#include <string>
#include <vector>

namespace listbox {

// Clicks row `row` of the list box (rows are the list's item height apart from its top), with
// Control held to add to the selection.
inline void ClickRow(HWND dialog, int id, int row, bool control = false)
{
    HWND list = ::GetDlgItem(dialog, id);
    int height = (int)::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    POINT p{5, row * height + height / 2};
    ::ClientToScreen(list, &p);
    if (control)
        TestKeyDown(VK_CONTROL);
    TestClick(p.x, p.y);
    if (control)
        TestKeyUp(VK_CONTROL);
    TestPump(300);
}

inline std::vector<std::string> Rows(HWND dialog, int id)
{
    std::vector<std::string> rows;
    HWND list = ::GetDlgItem(dialog, id);
    int n = (int)::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char text[512] = "";
        ::SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

} // namespace listbox
