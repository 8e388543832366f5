// The icons of a library's items: each is rendered from the item's objects through the preview's
// observer into two 50 x 50 pictures (colour and monochrome), framed for the preview's camera,
// kept by the item (in the current icon caches when there are some) and written into the
// library so that it is rendered only once.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/Framework.h"
#include "library/IconCache.h"
#include "library/LibraryItemGrid.h"
#include "library/LibraryWindow.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkView.h"

namespace {

constexpr RGB16 kLibraryIconWhite{0xFFFF, 0xFFFF, 0xFFFF};

// A white 50 x 50 picture at the given depth (-1: the screen's); null without memory.
K_Offscreen* NewIconPicture(int depth)
{
    const RECT bounds{0, 0, kLibraryIconSize, kLibraryIconSize};
    auto* picture = new K_Offscreen;
    if (picture->Init(&bounds, depth, &kLibraryIconWhite, 0, 0) != 0) {
        delete picture;
        return nullptr;
    }
    return picture;
}

// The rendered picture into the cache's next slot, else into a picture of the item's own at the
// depth. False when neither could be had.
bool StoreIconPicture(K_Offscreen* rendered, IconCache* cache, int depth, K_Offscreen** picture,
    RECT* rect, IconCache** usedCache)
{
    RECT r{0, 0, kLibraryIconSize, kLibraryIconSize};
    if (cache && cache->GetStrip() && cache->Add(rendered, &r, SRCCOPY) == 0) {
        *picture = cache->GetStrip();
        *rect = r;
        *usedCache = cache;
        return true;
    }
    K_Offscreen* own = NewIconPicture(depth);
    if (!own)
        return false;
    own->BeginDraw();
    own->CopyBitsFromMode(rendered, &r, &r, SRCCOPY);
    own->EndDraw();
    *picture = own;
    *rect = r;
    *usedCache = nullptr;
    return true;
}

LibraryTriple Triple(int16_t x, int16_t y, int16_t z) { return LibraryTriple{x, y, z}; }

} // namespace

void LibraryWindow::RenderScene(K_Offscreen* target, int flagsOn, int flagsOff)
{
    K_Offscreen* savedOffscreen = WindowOffscreen;
    K_Offscreen* savedPort = CurrentPort;
    const HDC savedDC = GetCurrentDC();
    const int flags = observer->GetRenderFlags(0xFFFF);
    observer->SetRenderFlags((flags | flagsOn) & ~flagsOff);
    // Textured faces need the textured painters, on as the walk view has them.
    const int wasFlash = UseConfiguredFlashGraphics(DocumentPreferences());
    WindowOffscreen = target;
    target->BeginDraw();
    observer->Render(0);
    target->EndDraw();
    SetFlashGraphicsEnabled(wasFlash);
    WindowOffscreen = savedOffscreen;
    SetCurrentPort(savedPort);
    SetCurrentDC(savedDC);
    observer->SetRenderFlags(flags);
}

int LibraryWindow::BuildIcon(int item, bool store)
{
    if (!grid || !grid->Cell(item) || ItemIcon(item))
        return 0;
    grid->Cell(item)->iconToSave = true;
    ForgetShownItem();
    ShowItem(item);
    if (!observer)
        return -4;
    K_Offscreen* colour = NewIconPicture(-1);
    K_Offscreen* mono = NewIconPicture(-1);
    if (!colour || !mono) {
        if (colour)
            colour->Dispose();
        if (mono)
            mono->Dispose();
        return -4;
    }
    const int32_t viewWidth = observer->halfWidth, viewHeight = observer->halfHeight;
    observer->SetViewSize(kLibraryIconSize / 2, kLibraryIconSize / 2);

    // The colour pass: a measuring render for the bounds of what is drawn, then the item framed
    // to fill the icon; the preview's camera is the same framing for the preview's size.
    LibraryIcon icon;
    RenderScene(colour, kRenderMeasureBounds, 0);
    icon.centre = Triple(int16_t((observer->drawnMin[0] + observer->drawnMax[0]) >> 1),
        int16_t((observer->drawnMin[1] + observer->drawnMax[1]) >> 1),
        int16_t((observer->drawnMin[2] + observer->drawnMax[2]) >> 1));
    observer->FrameBounds(kLibraryIconSize, kLibraryIconSize);
    RenderScene(colour, 0, kRenderMeasureBounds | kRenderDither);
    observer->FrameBounds(kLibraryWindowWidth, 155);
    icon.cameraPosition = Triple(observer->x, observer->y, observer->z);
    icon.cameraOrientation = Triple(observer->roll, observer->pitch, observer->heading);
    observer->FrameBounds(kLibraryIconSize, kLibraryIconSize);
    // The monochrome pass: white fills with black frames.
    RenderScene(mono, kRenderBlackFrames | kRenderWhite, kRenderDither | kRenderMeasureBounds);
    ++iconsRendered_;

    const bool stored = StoreIconPicture(colour, colourCache, 8, &icon.colourPicture,
                            &icon.colourRect, &icon.colourCache)
        && StoreIconPicture(mono, monochromeCache, 1, &icon.monochromePicture,
            &icon.monochromeRect, &icon.monochromeCache);
    colour->Dispose();
    mono->Dispose();
    observer->SetViewSize(viewWidth, viewHeight);
    if (!stored) {
        if (icon.colourPicture && !icon.colourCache)
            icon.colourPicture->Dispose();
        return -4;
    }
    // The item keeps the icon (and frees the pictures of its own with itself).
    if (auto* iconItem = dynamic_cast<LibraryIconItem*>(index.GetItem(item)))
        iconItem->SetIcon(icon, true);
    int r = 0;
    if (store && file && !file->IsReadOnly()) {
        r = index.WriteIcon(file, item, icon);
        if (r == 0)
            grid->Cell(item)->iconToSave = false;
    }
    // The preview shows the item again from its stored camera.
    ForgetShownItem();
    ShowItem(item);
    return r;
}

void LibraryWindow::BuildMissingIcons()
{
    if (!grid)
        return;
    const int count = grid->CellCount();
    int missing = 0;
    for (int i = 0; i < count; ++i)
        missing += ItemIcon(i) == nullptr;
    if (missing == 0)
        return;
    const int selected = grid->GetSelected();
    OpenProgressWindow("Kelbor Gridwork", "Building icons...", 2 * count, nullptr);
    // After a write that failed (the library said why) the rest are not tried: they are shown
    // and built again the next time the library opens.
    bool store = true;
    for (int i = 0; i < count; ++i) {
        if (ItemIcon(i))
            continue;
        const LibraryGridCell* cell = grid->Cell(i);
        char line[300];
        std::snprintf(line, sizeof line, "Building Item %d: %s", i, cell->name.c_str());
        SetProgressLine(line);
        SetProgressValue(i + 1);
        grid->Select(i);
        if (BuildIcon(i, store) != 0)
            store = false;
        if (grid->Cell(i)->iconToSave) {
            std::snprintf(line, sizeof line, "Saving Item %d: %s", i, cell->name.c_str());
            SetProgressLine(line);
        }
        SetProgressValue(count + i + 1);
    }
    CloseProgressWindow();
    grid->Select(std::max(selected, 0));
    ForgetShownItem();
}

void LibraryWindow::RotateItem(int direction)
{
    if (!grid || !observer || grid->GetSelected() < 0)
        return;
    grid->rotation = (grid->rotation + (direction == 0 ? 4 : -4)) & 255;
    const LibraryIcon* icon = ItemIcon(grid->GetSelected());
    const LibraryTriple from = icon ? icon->cameraPosition : LibraryTriple{observer->x, observer->y, observer->z};
    const LibraryTriple centre = icon ? icon->centre : LibraryTriple{};
    // The stored camera turned about the item's centre around z by the count.
    const double angle = grid->rotation * 360.0 / 256.0 / 57.29577951;
    const double dx = from.x - centre.x, dy = from.y - centre.y;
    const double x = centre.x + dx * std::cos(angle) - dy * std::sin(angle);
    const double y = centre.y + dx * std::sin(angle) + dy * std::cos(angle);
    const int16_t at[3] = {int16_t(std::floor(x + 0.5)), int16_t(std::floor(y + 0.5)), observer->z};
    observer->SetPosition(at);
    observer->SetAngles(observer->roll, observer->pitch,
        int16_t((observer->heading + (direction == 0 ? 4 : -4)) & 255));
    observer->FindContainingSpace();
    if (view && view->IsAttached())
        view->Refresh(kDrawWhole);
}
