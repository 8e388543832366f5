// The kinds of a document's windows. Each is the letter the kind has always had, since stored
// window layouts and the frames' events carry it.
#pragma once
#include <cstdint>

enum DocumentWindowKind : int32_t {
    // No window of the document: a windoid that is none of its views (a palette), or none at all.
    kNoViewKind = 'K',
    // No document: the start-up frame.
    kNoDocumentKind = 'L',
    kDesignViewKind = 'M',
    kSurfaceEditorKind = 'N',
    kTumbleEditorKind = 'O',
    // The walk window, and a gallery's window.
    kWalkWindowKind = 'P',
    kLightingWindowKind = 'Q',
    // A gallery shown as a panel.
    kGalleryPanelKind = 'S',
};

// The windoid groups the views show and hide as they come and go.
enum WindoidGroupKind : int32_t {
    kTexturesWindoidKind = '=',
    kLayersWindoidKind = 'k',
    kSlicesWindoidKind = 'l',
};
