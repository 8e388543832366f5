#include "framework/WindowServices.h"

#include "framework/LayersWindoid.h"
#include "framework/Window.h"

namespace {
constexpr int32_t kLayersWindoidBit = 0x80;
} // namespace

ViewEntry* WindowServices::NewDesignWindow(Document*, int32_t) { return nullptr; }

int WindowServices::RestoreDocumentWindows(DocumentFrame*) { return -1; }

bool WindowServices::TakeWindowClose(Window*) { return false; }

int32_t WindowServices::VisibleWindoids(FrameWindow* frame)
{
    Window* layers = FindLayersWindoid(frame);
    return layers && layers->IsVisible() ? kLayersWindoidBit : 0;
}

namespace {

ServiceSlot<WindowServices>& Slot()
{
    static ServiceSlot<WindowServices> slot;
    return slot;
}

} // namespace

WindowServices& Windowing() { return Slot().Get(); }

WindowServices* InstallWindowServices(WindowServices* services) { return Slot().Install(services); }
