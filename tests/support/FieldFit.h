// How a window's text fits it: the text's size in the window's own font against its client
// area, for checks that a field shows its whole text, not cut at an edge.
#pragma once

#include "win32/windows.h"

#include <string>

struct FieldFit {
    std::string text;
    int textWidth = 0, textHeight = 0, clientWidth = 0, clientHeight = 0;
};

inline FieldFit MeasureFieldFit(HWND w)
{
    FieldFit fit;
    if (!w)
        return fit;
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    fit.text = text;
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(w, WM_GETFONT, 0, 0));
    SIZE size{};
    GetTextExtentPoint32A(dc, fit.text.c_str(), int(fit.text.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    RECT client{};
    GetClientRect(w, &client);
    fit.textWidth = int(size.cx);
    fit.textHeight = int(metrics.tmHeight);
    fit.clientWidth = int(client.right);
    fit.clientHeight = int(client.bottom);
    return fit;
}
