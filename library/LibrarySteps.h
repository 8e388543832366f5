// Hands the icon caches' and the galleries' start-up and shut-down routines to the editor's
// start-up and shut-down lists, which sit in a layer below this one, and gives library reading
// the editor's progress window.
#pragma once

void InstallGallerySteps();
