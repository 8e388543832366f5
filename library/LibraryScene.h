#pragma once

#include "model/Document.h"

class LibraryWindow;

// The model a library window shows an item in: a world and an observer made anew for each item.
class LibraryScene : public Document {
public:
    // The old world and observer go; a new, empty world with its root and an observer in it.
    // 0, or -4 when they could not be had.
    int ResetScene();
    // The scene's events go to its window too. A scene holds one item at a time: the model's
    // steps for a document read or made anew (units, lights, the observer's place) are the
    // item loader's, so those events go to the window alone.
    void HandleEvent(
        int32_t kind, int32_t event, void* sender = nullptr, int32_t value = 0) override;

    // The window that shows the scene, while there is one.
    LibraryWindow* window = nullptr;
};
