// A document's window layout lives in its preferences (group 6), but only the layers with windows
// know where those windows are: they install these.
#pragma once
#include <cstdint>

class Document;
class Preferences;

// Writes where the document's windows are into the preferences' window placements.
extern void (*StoreWindowLayoutHook)(Document* document, Preferences* preferences);
// Non-zero when the windows no longer stand where the preferences' placements put them.
extern int (*WindowLayoutChangedHook)(const Document* document);
