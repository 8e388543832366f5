/*
 * Supplies the fallback answers for window services and the slot access through which another
 * implementation replaces them.
 */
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
    // With no Layers windoid, or a hidden one, the mask is 0; otherwise it is 0x80.
    return layers && layers->IsVisible() ? kLayersWindoidBit : 0;
}

WindowServices& Windowing() { return SlotOf<WindowServices>().Get(); }

WindowServices* InstallWindowServices(WindowServices* services)
{
    return SlotOf<WindowServices>().Install(services);
}
