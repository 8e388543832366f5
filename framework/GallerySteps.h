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
