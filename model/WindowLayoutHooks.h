// A document's window layout lives in its preferences (group 6), but only the layers with windows
// know where those windows are: they install these.
#pragma once
#include <cstdint>

class Document;
class Preferences;
class ViewEntry;

// Writes where the document's windows are into the preferences' window placements.
extern void (*StoreWindowLayoutHook)(Document* document, Preferences* preferences);
// Non-zero when the windows no longer stand where the preferences' placements put them.
extern int (*WindowLayoutChangedHook)(const Document* document);

// What a document's host hears through ChildWindowNotify when the document's design window was
// destroyed as its last window (never while the document itself takes its windows down).
constexpr int32_t kLastChildWindowClosed = 6;

// Window borrowing (editors/WindowBorrowing.h). Whether the child's window is lent to an editor:
// the window's notices then go to the borrower.
extern bool (*LendsWindowHook)(const Document* document, const ViewEntry* child);
// A window a child lent is going away (or, with null, all of them as the document's windows
// close): each is given back to its lender first, so that what closes is the lender's own view.
extern void (*GiveBackBorrowedWindowsHook)(Document* document, void* window);
