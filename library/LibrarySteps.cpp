#include "library/LibrarySteps.h"

#include "framework/Framework.h"
#include "framework/GallerySteps.h"
#include "library/Galleries.h"
#include "library/IconCache.h"
#include "library/LibraryIndex.h"

void InstallGallerySteps()
{
    GallerySteps steps;
    steps.initIconCaches = IconCache::Init;
    steps.destroyIconCaches = IconCache::Destroy;
    steps.loadGalleries = LoadGalleries;
    steps.unloadGalleries = UnloadGalleries;
    SetGallerySteps(steps);
    // Reading a library shows the progress window without a button.
    LibraryProgress.open = [](const char* message, const char* line, int32_t total) {
        OpenProgressWindow(message, line, total, nullptr);
    };
    LibraryProgress.step = SetProgressValue;
    LibraryProgress.close = CloseProgressWindow;
}
