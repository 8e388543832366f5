// What the shell needs from the layers that make a document's windows: the design window, the
// windows of a stored layout, the close of a lent window and the windoids shown. The defaults
// make no design window, restore nothing, leave a close alone and see only the Layers windoid.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstdint>

class Document;
class DocumentFrame;
class FrameWindow;
class ViewEntry;
class Window;

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The design window ('M') of the document, or null.
    virtual ViewEntry* NewDesignWindow(Document* document, int32_t kind);
    // Opens the frame's document's windows from their stored layout; 0, or non-zero when none
    // was opened (the frame opens its design window itself).
    virtual int RestoreDocumentWindows(DocumentFrame* frame);
    // Asked first by `Window::Close`: true when the close was taken (a lent window given back).
    virtual bool TakeWindowClose(Window* window);
    // The windoids the frame shows, as the window layout's mask bits; without layers that know
    // them, the Layers windoid's bit alone.
    virtual int32_t VisibleWindoids(FrameWindow* frame);
};

// The installed window services, or the defaults.
WindowServices& Windowing();
// Null puts the defaults back; answers the services installed before.
WindowServices* InstallWindowServices(WindowServices* services);
