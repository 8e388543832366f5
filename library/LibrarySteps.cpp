#include "library/LibrarySteps.h"

#include "framework/Framework.h"
#include "framework/GallerySteps.h"
#include "library/Galleries.h"
#include "library/GalleryWindows.h"
#include "library/IconCache.h"
#include "library/LibraryDocument.h"
#include "library/LibraryIndex.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"

void InstallGallerySteps()
{
    GallerySteps steps;
    steps.initIconCaches = IconCache::Init;
    steps.destroyIconCaches = IconCache::Destroy;
    steps.loadGalleries = LoadGalleries;
    // Library windows close before the galleries and icon caches they draw from.
    steps.unloadGalleries = [] {
        CloseLibraries();
        UnloadGalleries();
    };
    SetGallerySteps(steps);
    // File > Open of a library shows it when it is one of the galleries.
    OpenLibraryFileHook = OpenGalleryLibraryFile;
    // The Window menu's galleries and the frame's gallery commands.
    GalleryCommandHook = DoGalleryCommand;
    GalleryEditStatesHook = LibraryEditStates;
    // New document frames take the galleries over; the start-up frame takes them back.
    LinkGalleryFramesHook = LinkGalleryFrames;
    // An object chosen in the walk view brings the object gallery in front of the textures.
    WalkObjectChosenHook = [] {
        if (GalleryKindInFront() != 3)
            ToggleMode();
    };
    // Reading a library shows the progress window without a button.
    LibraryProgress.open = [](const char* message, const char* line, int32_t total) {
        OpenProgressWindow(message, line, total, nullptr);
    };
    LibraryProgress.step = SetProgressValue;
    LibraryProgress.close = CloseProgressWindow;
}
