// A document frame's windows as the rest of the program finds them: the file a frame shows, the
// frame already showing a file, its design window, the document's windows made by kind and put
// back where they were when it opens.
#pragma once
#include <cstdint>

#include "framework/Commands.h"

class Document;
class ViewEntry;
class DocumentFrame;
class File;
class FrameWindow;
class Window;

// Non-zero when the frame's document file is the given one (the same path, or the same file on
// disk under another). An untitled frame shows no file.
int IsShowingFile(const DocumentFrame* frame, const File* file);
// The first open document frame other than `except` that shows the file, or null.
FrameWindow* FindFrameForFile(FrameWindow* except, const File* file);
// The frame's design window ('M'), or null.
Window* GetDesignWindow(FrameWindow* frame);
// Brings the frame's document to the front: its front window, else the frame itself.
void BringFrameToFront(FrameWindow* frame);

// The layers that make a kind of document window ('M' design, 'N' surface, 'O' tumble, 'Q'
// lighting, 'P' walk) register its maker here; a kind with none cannot be made, and asking for
// it gives no window.
using DocumentWindowFactory = ViewEntry* (*)(Document* document, int32_t kind);
void SetDocumentWindowFactory(int32_t kind, DocumentWindowFactory factory);
DocumentWindowFactory GetDocumentWindowFactory(int32_t kind);


// The window placements' view of the current frame (WindowEnvironmentHook); the shell installs it
// at start-up.
void InstallFrameWindowEnvironment();
