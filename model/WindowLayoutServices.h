// A document's window layout lives in its preferences (group 6), but only the layers with windows
// know where those windows are, and which of them an editor has borrowed: they install these.
// The defaults store nothing, see no change and lend nothing.
#pragma once
#include "platform/ServiceSlot.h"

class Document;
class Preferences;
class ViewEntry;

class WindowLayoutServices {
public:
    virtual ~WindowLayoutServices() = default;

    // Writes where the document's windows are into the preferences' window placements.
    virtual void StoreWindowLayout(Document* document, Preferences* preferences);
    // Non-zero when the windows no longer stand where the preferences' placements put them.
    virtual int WindowLayoutChanged(const Document* document);
    // Window borrowing (editors/WindowBorrowing.h). Whether the child's window is lent to an
    // editor: the window's notices then go to the borrower.
    virtual bool LendsWindow(const Document* document, const ViewEntry* child);
    // A window a child lent is going away (or, with null, all of them as the document's windows
    // close): each is given back to its lender first, so that what closes is the lender's own
    // view.
    virtual void GiveBackBorrowedWindows(Document* document, void* window);
};

// The installed window layout services, or the defaults.
WindowLayoutServices& WindowLayout();
// Null puts the defaults back; answers the services installed before.
WindowLayoutServices* InstallWindowLayoutServices(WindowLayoutServices* services);
