/*
 * Defines the hook variables without targets; Draw does nothing until PaintHook is set.
 */
#include "low/Hooks.h"
void (*PaintHook)() = nullptr;
ProgressHooks Progress;
ViewCalls ViewTable;
const ViewCalls kFixedCalls{};
Mixed MixedTable;

void Draw()
{
    if (PaintHook)
        PaintHook();
}
