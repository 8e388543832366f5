// Items dragged out of an object library's window onto a design view: the view asks the library
// window the dragged pane belongs to for its chosen item on the clipboard.
#pragma once

void InstallLibraryDrops();
void RemoveLibraryDrops();
