// What a drop-down list shows a person: its chosen item and its items, read from its window.
#pragma once

#include "win32/windows.h"

#include <string>
#include <vector>

// The text of the chosen item; empty when none is chosen.
inline std::string ComboText(HWND combo)
{
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR)
        return "";
    char text[512] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    return text;
}

// Every item's text, in the list's order.
inline std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        char text[512] = {};
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        items.push_back(text);
    }
    return items;
}
