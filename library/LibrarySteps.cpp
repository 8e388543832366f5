#include "library/LibrarySteps.h"

#include "framework/GallerySteps.h"
#include "library/Galleries.h"
#include "library/IconCache.h"

void InstallGallerySteps()
{
    GallerySteps steps;
    steps.initIconCaches = IconCache::Init;
    steps.destroyIconCaches = IconCache::Destroy;
    steps.loadGalleries = LoadGalleries;
    steps.unloadGalleries = UnloadGalleries;
    SetGallerySteps(steps);
}
