#include "library/LibraryPreviewPane.h"

#include "library/LibraryWindow.h"

void LibraryPreviewPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (auto* owner = dynamic_cast<LibraryWindow*>(controller))
        owner->LayoutPane(kLibraryPanePreview, rect);
}

void LibraryPreviewPane::MouseMoved(int x, int y, int)
{
    // Only the help: the preview has no mouse navigation.
    ShowInfoText(x, y, 0, "The preview window displays the curently selected gallery item.");
}
