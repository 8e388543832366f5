// Driving a dialog's list boxes, list views and trees by input, and reading their rows back.
#pragma once
#include "win32/testing.h"

#include <cstring>
#include <gtest/gtest.h>
#include <win32/commctrl.h>
#include <win32/windows.h>

#include <string>
#include <vector>

namespace listbox {

// Clicks row `row` of the list box (rows are the list's item height apart from its top), with
// Control held to add to the selection. The click is only queued: a step run inside a dialog's
// loop leaves it to that loop.
inline void QueueRowClick(HWND dialog, int id, int row, bool control = false)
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
}

// The same, and the click handled.
inline void ClickRow(HWND dialog, int id, int row, bool control = false)
{
    QueueRowClick(dialog, id, row, control);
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

namespace listview {

// Each row's first two columns, a space between them.
inline std::vector<std::string> Rows(HWND dialog, int id)
{
    std::vector<std::string> rows;
    HWND list = ::GetDlgItem(dialog, id);
    int n = (int)::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        std::string row;
        for (int sub = 0; sub < 2; ++sub) {
            char text[256] = "";
            LVITEMA it{};
            it.iSubItem = sub;
            it.pszText = text;
            it.cchTextMax = sizeof text;
            ::SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
            row += sub ? std::string(" ") + text : text;
        }
        rows.push_back(row);
    }
    return rows;
}

// Where a click lands on the row's label, in screen coordinates; false when there is no row.
inline bool LabelPoint(HWND dialog, int id, int row, POINT* at)
{
    HWND list = ::GetDlgItem(dialog, id);
    RECT r{};
    r.left = LVIR_LABEL;
    if (!::SendMessageA(list, LVM_GETITEMRECT, (WPARAM)row, (LPARAM)&r))
        return false;
    *at = POINT{r.left + 4, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, at);
    return true;
}

} // namespace listview

namespace treeview {

// Clicks the middle of the item's label.
inline void ClickItem(HWND tree, HTREEITEM item)
{
    RECT r{};
    std::memcpy(&r, &item, sizeof item); // the item goes in the rectangle, as the message wants
    ASSERT_TRUE(::SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(tree, &p);
    TestClick(p.x, p.y);
    TestPump(300);
}

} // namespace treeview
