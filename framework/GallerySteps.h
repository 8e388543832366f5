// The icon caches and the galleries live in a layer above the application shell: the program
// hands their start-up and shut-down routines over before it starts (`InstallGallerySteps`,
// library/). Steps left null do nothing.
#pragma once

struct GallerySteps {
    void (*initIconCaches)() = nullptr;
    void (*destroyIconCaches)() = nullptr;
    void (*loadGalleries)() = nullptr;
    void (*unloadGalleries)() = nullptr;
};
void SetGallerySteps(const GallerySteps& steps);

class File;
// A library file chosen in File > Open or named on the command line opens in its library
// window, which lives in the layer above too; the hook takes the file. 0 when it opened.
extern int (*OpenLibraryFileHook)(File* file);
