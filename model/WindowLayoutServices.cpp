/*
 * Window layout defaults that do nothing, so callers need no null check while no window layer has
 * installed its own services in the shared slot.
 */
#include "model/WindowLayoutServices.h"

void WindowLayoutServices::StoreWindowLayout(Document*, Preferences*) {}

int WindowLayoutServices::WindowLayoutChanged(const Document*) { return 0; }

bool WindowLayoutServices::LendsWindow(const Document*, const ViewEntry*) { return false; }

void WindowLayoutServices::GiveBackBorrowedWindows(Document*, void*) {}

WindowLayoutServices& WindowLayout() { return SlotOf<WindowLayoutServices>().Get(); }

WindowLayoutServices* InstallWindowLayoutServices(WindowLayoutServices* services)
{
    return SlotOf<WindowLayoutServices>().Install(services);
}
