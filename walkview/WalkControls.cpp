/*
 * Hosts the walk window's button palette as a pane: it creates and connects the palette, divides
 * the width among its buttons and draws a line along the top.
 */
#include "walkview/WalkControls.h"

#include "platform/PortDrawing.h"
#include "walkview/WalkControlPalette.h"
#include "walkview/WalkWindow.h"

void WalkControls::Init(int) { SetWindoidKind(8); }

void WalkControls::Attach(WalkWindow* window, PathObserver* pathObserver)
{
    walkWindow = window;
    palette = new WalkControlPalette();
    SetPalette(palette);
    palette->Build();
    palette->SetTarget(window, pathObserver);
    mode = 0;
}

void WalkControls::ComputeLayout(RECT* rect, POINT*, int, int flag)
{
    // Runs first because the width below is read from the same rectangle the window was given to
    // lay out.
    if (walkWindow)
        walkWindow->Layout(rect, flag, kWalkPaneControls);
    if (!palette)
        return;
    const int width = rect->right - rect->left;
    const int count = palette->GetCount();
    // Whole-pixel cells: 300 pixels over 14 buttons gives 21 each, with 6 left over. An empty
    // palette gets 18 instead of a division by zero.
    palette->SetCellWidth(count > 0 ? width / count : 18);
    RECT inside{0, 0, width, rect->bottom - rect->top};
    palette->Layout(&inside, nullptr);
}

void WalkControls::Draw(int kind, int hScroll, int vScroll)
{
    ToolPalettePane::Draw(kind, hScroll, vScroll);
    // Drawn last so the palette's own painting does not cover it.
    DrawStripRule(visibleRect_);
}

void DrawStripRule(const RECT& visible)
{
    if (!GetCurrentDC())
        return;
    PortSetForeColor(RGB16{0, 0, 0});
    PortMoveTo(visible.left, visible.top);
    PortLineTo(visible.right, visible.top);
}
