/*
 * Points the hooks declared in low/Hooks.h at this layer's functions; StartUp ends in Finish,
 * which resets only Progress and the draw service.
 */
#include "low/Hooks.h"

static void Open(const char*) {}
static void Show() {}
static DrawServices g_drawing;

void Paint() {}

void Finish()
{
    Progress = ProgressHooks{};
    // Taking a service back installs nothing.
    InstallDrawServices(nullptr);
}

void StartUp()
{
    PaintHook = Paint;
    Progress.open = Open;
    ViewTable.draw = Show;
    MixedTable.run = Show;
    InstallDrawServices(&g_drawing);
    Finish();
}
