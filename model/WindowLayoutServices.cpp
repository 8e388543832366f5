#include "model/WindowLayoutServices.h"

void WindowLayoutServices::StoreWindowLayout(Document*, Preferences*) {}

int WindowLayoutServices::WindowLayoutChanged(const Document*) { return 0; }

bool WindowLayoutServices::LendsWindow(const Document*, const ViewEntry*) { return false; }

void WindowLayoutServices::GiveBackBorrowedWindows(Document*, void*) {}

namespace {

ServiceSlot<WindowLayoutServices>& Slot()
{
    static ServiceSlot<WindowLayoutServices> slot;
    return slot;
}

} // namespace

WindowLayoutServices& WindowLayout() { return Slot().Get(); }

WindowLayoutServices* InstallWindowLayoutServices(WindowLayoutServices* services)
{
    return Slot().Install(services);
}
