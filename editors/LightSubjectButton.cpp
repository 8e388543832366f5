#include "editors/LightSubjectButton.h"

#include <cstring>

#include "editors/LightingWindow.h"
#include "model/DocumentEvents.h"
#include "platform/PortDrawing.h"

void SubjectButtonPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (owner_ != nullptr)
        owner_->GetControlRect(kId, rect);
}

void SubjectButtonPane::Draw(int, int, int)
{
    if (GetHWND() == nullptr || BeginDraw() != 0)
        return;
    const RECT& all = VisibleRect();
    PortSetPattern(1);
    PortSetPenMode(7);
    // Pressed, the face lights up (white where there are too few colours for the yellow).
    RGB16 face{0xC000, 0xC000, 0xC000};
    if (pressed_)
        face = GetPaneDepth() < 3 ? RGB16{0xFFFF, 0xFFFF, 0xFFFF} : RGB16{0xFFFF, 0xFFFF, 0x4000};
    PortSetForeColor(face);
    RECT button{all.left + 2, all.top + 1, all.right - 2, all.bottom - 1};
    PortPaintRect(&button);
    PortSetForeColor(RGB16{0, 0, 0});
    PortFrameRect(&button);
    if (!pressed_) {
        // Raised: a shadow along the bottom and the right.
        PortMoveTo(button.left + 1, button.bottom);
        PortLineTo(button.right, button.bottom);
        PortLineTo(button.right, button.top + 1);
    }
    static const char kText[] = "Subject";
    PortSetFont(1, 9, 0);
    // Over the face, whatever mode the last pane left the shared buffer in.
    PortSetTextMode(5);
    PortDrawText(kText, 0, int(std::strlen(kText)), POINT{button.left + 5, button.top + 2});
    PortSetFont(0, 12, 0);
    EndDraw();
    CopyFromOffscreen(&all);
}

void SubjectButtonPane::MouseDown(int, int, int)
{
    MessageBeep(0);
    if (owner_ != nullptr)
        owner_->Notify(this, kEventListCommand, -1, 0);
}

void SubjectButtonPane::SetPressed(int flag)
{
    flag = flag ? 1 : 0;
    if (flag == pressed_)
        return;
    pressed_ = flag;
    if (IsAttached())
        Refresh(kDrawWhole);
}
