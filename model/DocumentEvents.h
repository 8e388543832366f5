// The numbers a document, its views and their panes tell each other: the kind and code of an
// event or notification, the windows a view asks its document for, and the results the model's
// operations answer. The numbers are what the rest of the system and its tests know; the names
// only say which is which.
#pragma once
#include <cstdint>

// What happened: the kind of an event (Document::HandleEvent) or notification (Notify).
enum EventKind : int32_t {
    kEventDone = 1, // finished: read, set up anew, reverted
    kEventAdd = 3, // something was added (a layer, a light)
    kEventRemove = 4, // something goes: a layer, a light, the model before a read
    kEventRedraw = 5, // shown differently: draw again
    kEventEdit = 6, // edited: take the change and pass it on
    kEventUpdate = 7, // changed elsewhere, or a view's state moved on: bring yourself up to date
    kEventRecord = 8, // path recording on (value 1) or off
    kEventPlay = 9, // play the path
    kEventListCommand = 10, // a list's own command (value: the row, or -1)
    kEventTextureApplied = 13, // a texture's options were applied (the texture list's notice)
    kEventTool = 1012, // a tool palette press (code: the tool)
};

// What it happened to: the code of an event or notification.
enum : int32_t {
    kCodeObjectSetting = 1001, // an object's settings
    kCodeObjects = 1002, // the set of objects shown (layer moves, visibility, pastes)
    kCodeLayers = 1003, // the layer list: a new, deleted, renamed or recoloured layer
    kCodeRulerRange = 1004, // a ruler's range marker, or the view's scale
    kCodeInfo = 1005, // the info pane's fields
    kCodeColor = 1006, // the colour bar's colour
    kCodeTexture = 1007, // the current texture
    kCodeTextureList = 1008, // the document's texture list
    kCodeTextureFiles = 1009, // the texture files the document draws on
    kCodeLayerList = 1010, // the layer pop-up's rows
    kCodeObjectAdded = 1011, // an object was added to the model
    kCodeCanvas = 1012, // the canvas (redraw, tool selection reset)
    kCodeGeometry = 1013, // objects' geometry, or a layer's flags or colour
    kCodeApply = 1015, // apply: a layer's render flag, a texture, a working copy
    kDocumentRedraw = 1016, // the observer moved: the views draw again
    kCodeViewTurned = 1017, // a view turned: the orientation cube follows
    kCodePick = 1018, // draw for a pick
    kCodeObjectSelected = 1019, // an object was selected elsewhere
    kCodeOpenSurface = 1020, // open an object's surface in a surface editor
    kCodeTurned = 1021, // turned to a face by the cube; navigation ended
    kCodeLighting = 1022, // edit the lighting; a light list command
    kCodeDepthRuler = 1025, // the depth ruler; a view's state change ended
    kCodeRulerOrigin = 1027, // a ruler's origin marker
    kCodeSlices = 1028, // the slice list
    kDocumentRead = 1029, // kind 4: reading begins; kind 1: read
    kDocumentNew = 1030, // kind 1: a new document, also after a failed read
    kCodePreferences = 1034, // preferences applied again; revert
    kCodeObjectMade = 1035, // an object was made: the rulers and lists follow
    kCodeRulerGuide = 1036, // a ruler's guide marker
    kCodeRulerGuideMoved = 1037, // a guide marker moved on the other ruler
    kCodeAxes = 1038, // the axis toggles
    kCodeLibraryItem = 1039, // a library item was added or renamed
};

// What a window tells its document's frame about itself (WindowNotify); a null window is the
// frame's own.
enum : int32_t {
    kWindowActivated = 1,
    kWindowDeactivated = 2,
    kWindowShowing = 3, // about to be shown
    kWindowHiding = 4, // about to be hidden
    kWindowClosing = 5, // being destroyed
    // The document's design window was destroyed as its last window (never while the document
    // itself takes its windows down).
    kLastChildWindowClosed = 6,
};

// The windows a view asks its document for (by id, not by kind letter).
enum : int32_t {
    kWindowTextures = 1009,
    kWindowTools = 1012,
    kWindowInfo = 1025,
    kWindowSlices = 1028,
    kWindowLayers = 1041,
};

// What the model's operations answer besides 0.
enum : int {
    kResultFailed = -4, // not done: no memory, a damaged or unreadable chunk, a failed write
    kResultStopped = -2, // the user stopped the read or write: nothing to tell them
    // A read that could not be finished: data cut short or damaged, or no memory for what it
    // makes (the frame tells the user there was not enough memory).
    kResultIncomplete = -3,
    kResultNotFound = -43, // a file that must be there is not
    kResultNoMemory = -108, // no memory for an image or its pixels
};
