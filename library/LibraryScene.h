#pragma once

#include "model/Document.h"

// The model a library window shows an item in: a world and an observer made anew for each item.
class LibraryScene : public Document {
public:
    // The old world and observer go; a new, empty world with its root and an observer in it.
    // 0, or -4 when they could not be had.
    int ResetScene();
};
