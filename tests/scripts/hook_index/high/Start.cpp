#include "low/Hooks.h"

static void Open(const char*) {}
static void Show() {}

void Paint() {}

void Finish()
{
    Progress = ProgressHooks{};
}

void StartUp()
{
    PaintHook = Paint;
    Progress.open = Open;
    ViewTable.draw = Show;
    MixedTable.run = Show;
    Finish();
}
