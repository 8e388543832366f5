/*
 * Draws a dialog's group box as an etched frame whose top edge runs at half the caption's height,
 * then fills behind the caption so that the line breaks around the text.
 */
#include "editors/dialogs/DialogGroupBox.h"

#include "framework/Framework.h"
#include "platform/PortDrawing.h"

void DialogGroupBox::Draw()
{
    if (!visible_ || !owner_ || !owner_->GetHWND() || !IsWindowVisible(owner_->GetHWND()))
        return;
    HDC dc = GetCurrentDC();
    if (!dc)
        return;
    ApplyFont();
    SIZE extent{0, 0};
    if (!text_.empty())
        GetTextExtentPoint32A(dc, text_.c_str(), int(text_.size()), &extent);
    // Without a caption the height is 12, which puts the frame's top 6 below the rectangle's.
    const int th = extent.cy > 0 ? extent.cy : 12;
    RECT frame{rect_.left, rect_.top + th / 2, rect_.right, rect_.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text_.empty()) {
        RECT caption{rect_.left + 8, rect_.top, rect_.left + 12 + extent.cx, rect_.top + th};
        FillRect(dc, &caption, GetSysColorBrush(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        TextOutA(dc, rect_.left + 10, rect_.top, text_.c_str(), int(text_.size()));
    }
    SelectFont();
}
