// Image lists, kept as true-colour pixels with a mask per image and drawn through GDI blits.
#include "win32/imagelist.h"
#include "win32/user.h"
#include "win32/user/icon_internal.h"

#include <algorithm>
#include <mutex>
#include <set>

// Keeps lists of equally sized images in memory and draws them. A handle is the pointer to a
// KelborImageList and counts as valid while it is in the set that Lists returns; one mutex guards
// that set and what the lists hold. Pixel work runs unlocked: adding and replacing cut the bitmap
// first and look the handle up again before storing, and drawing works on copies taken under the
// lock. Masked pixels are kept black throughout, so a transparent draw leaves the destination as
// it was.
struct KelborImageList {
    int cx = 0;
    int cy = 0;
    // The creation flags as given; ILC_MASK is the one read here.
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<user::IconPixels> images;
    // The image index behind each overlay number, -1 for none. Slot 0 stays empty, because overlay
    // number 0 in a draw style means no overlay.
    int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

namespace {

std::mutex& Lock()
{
    // Allocated once and never deleted, so it still works if a list is used while static objects
    // are being destroyed at exit. Lists does the same.
    static std::mutex* m = new std::mutex();
    return *m;
}

std::set<HIMAGELIST>& Lists()
{
    static auto* s = new std::set<HIMAGELIST>();
    return *s;
}

// Checks a handle by looking it up, without reading through it, so a destroyed list is refused
// rather than touched. Call it with the mutex held, and use the result before letting go: another
// thread may destroy the list after that.
KelborImageList* Get(HIMAGELIST list)
{
    if (!list || !Lists().count(list)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return list;
}

bool HasMask(const KelborImageList* l) { return (l->flags & ILC_MASK) != 0; }

// Cuts a bitmap into images of the list's size. Masked pixels are stored black, so drawing
// them transparently leaves the destination as it was.
bool Slice(KelborImageList* l, HBITMAP image, HBITMAP mask, bool useColorKey, COLORREF key,
    std::vector<user::IconPixels>* out)
{
    int w, h;
    std::vector<uint32_t> pixels;
    // The bitmap must hold at least one full image across. A remainder on the right is dropped: 50
    // pixels at 16 per image give 3 images, and the last 2 pixel columns are ignored.
    if (!user::BitmapPixels(image, &w, &h, &pixels) || w < l->cx)
        return false;
    int mw = 0, mh = 0;
    std::vector<uint32_t> maskPixels;
    if (HasMask(l) && mask && !useColorKey && !user::BitmapPixels(mask, &mw, &mh, &maskPixels))
        return false;
    // A COLORREF has red in its low byte while the pixels have it in the high one, so RGB(255,
    // 128, 0), which is 0x0080FF, becomes 0xFF8000 for the comparison.
    uint32_t keyPx = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    for (int n = 0; n < w / l->cx; n++) {
        user::IconPixels px;
        px.width = l->cx;
        px.height = l->cy;
        px.color.assign((size_t)l->cx * l->cy, 0);
        px.mask.assign((size_t)l->cx * l->cy, 0);
        // A bitmap shorter than the list's height leaves the lower rows at their initial value,
        // black and unmasked; a taller one is cut off.
        for (int y = 0; y < std::min(h, l->cy); y++)
            for (int x = 0; x < l->cx; x++) {
                int sx = n * l->cx + x;
                uint32_t c = pixels[(size_t)y * w + sx];
                bool masked = false;
                // A list without ILC_MASK ignores both the colour key and the mask bitmap, so its
                // images are opaque. Pixels beyond the edge of a smaller mask count as unmasked.
                if (HasMask(l) && useColorKey)
                    masked = c == keyPx;
                else if (HasMask(l) && mask)
                    masked = sx < mw && y < mh && maskPixels[(size_t)y * mw + sx] != 0;
                size_t i = (size_t)y * l->cx + x;
                px.mask[i] = masked;
                px.color[i] = masked ? 0 : c;
            }
        out->push_back(std::move(px));
    }
    return true;
}

// Cuts the bitmap into images and appends them in one step at the end, so a failure adds none.
// Returns the index of the first new image, or -1: three images added to a list of five return 5.
int AddImages(HIMAGELIST list, HBITMAP image, HBITMAP mask, bool useColorKey, COLORREF key)
{
    std::vector<user::IconPixels> add;
    {
        std::lock_guard<std::mutex> g(Lock());
        if (!Get(list))
            return -1;
    }
    // Pixels are read without the list lock: GDI takes its own.
    KelborImageList probe;
    {
        std::lock_guard<std::mutex> g(Lock());
        probe.cx = list->cx;
        probe.cy = list->cy;
        probe.flags = list->flags;
    }
    if (!Slice(&probe, image, mask, useColorKey, key, &add) || add.empty())
        return -1;
    std::lock_guard<std::mutex> g(Lock());
    // The lock was released while the pixels were read, so the list may have been destroyed since.
    KelborImageList* l = Get(list);
    if (!l)
        return -1;
    int first = (int)l->images.size();
    for (auto& px : add)
        l->images.push_back(std::move(px));
    return first;
}

uint32_t Px(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Averages each channel by itself, rounding down: 0xFF0000 with 0x0000FF gives 0x7F007F.
uint32_t Blend(uint32_t a, uint32_t b)
{
    uint32_t r = (((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) / 2;
    uint32_t g = (((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) / 2;
    uint32_t bl = ((a & 0xFF) + (b & 0xFF)) / 2;
    return r << 16 | g << 8 | bl;
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || initial < 0 || grow < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* l = new KelborImageList();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    // The initial count merely reserves memory, so it is capped at 1024; the list still starts
    // with no images. grow is checked but not used otherwise.
    l->images.reserve((size_t)std::min(initial, 1024));
    std::lock_guard<std::mutex> g(Lock());
    Lists().insert(l);
    return l;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    std::lock_guard<std::mutex> g(Lock());
    if (!Get(list))
        return FALSE;
    // Out of the set before the memory goes, both under one lock, so a later Get refuses the
    // handle.
    Lists().erase(list);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    // A bad handle also gives 0, like an empty list; ERROR_INVALID_HANDLE is set for the former.
    return l ? (int)l->images.size() : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    if (!l || !cx || !cy)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    return AddImages(list, image, mask, false, 0);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor)
{
    return AddImages(list, image, nullptr, true, maskColor);
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    KelborImageList probe;
    {
        std::lock_guard<std::mutex> g(Lock());
        KelborImageList* l = Get(list);
        if (!l || index < 0 || index >= (int)l->images.size())
            return FALSE;
        probe.cx = l->cx;
        probe.cy = l->cy;
        probe.flags = l->flags;
    }
    std::vector<user::IconPixels> add;
    if (!Slice(&probe, image, mask, false, 0, &add) || add.empty())
        return FALSE;
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    // The index is checked again because images may have been removed while the bitmap was being
    // cut.
    if (!l || index >= (int)l->images.size())
        return FALSE;
    // A bitmap wide enough for several images supplies its first one here; the others are dropped.
    l->images[(size_t)index] = std::move(add[0]);
    return TRUE;
}

// Puts an icon in the place of image index, or appends it for -1, and returns the index it ended
// up at, or -1 on failure. The icon is scaled to the list's size when it differs.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    user::IconPixels px;
    if (!user::GetIconPixels(icon, &px))
        return -1;
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    if (!l || index < -1 || index >= (int)l->images.size())
        return -1;
    if (px.width != l->cx || px.height != l->cy)
        px = user::ResizePixels(px, l->cx, l->cy);
    if (!HasMask(l))
        std::fill(px.mask.begin(), px.mask.end(), 0);
    // Blackens the masked pixels as Slice does. This comes after scaling, so it covers the pixels
    // that are really stored.
    for (size_t i = 0; i < px.color.size(); i++)
        if (px.mask[i])
            px.color[i] = 0;
    if (index == -1) {
        l->images.push_back(std::move(px));
        return (int)l->images.size() - 1;
    }
    l->images[(size_t)index] = std::move(px);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    if (!l || index < -1 || index >= (int)l->images.size())
        return FALSE;
    if (index == -1) {
        l->images.clear();
        std::fill(std::begin(l->overlays), std::end(l->overlays), -1);
        return TRUE;
    }
    l->images.erase(l->images.begin() + index);
    // Overlays name images by index and must follow the shift. Removing image 2 turns overlay
    // entries 1, 2 and 5 into 1, -1 and 4.
    for (int& o : l->overlays)
        if (o == index)
            o = -1;
        else if (o > index)
            o--;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    if (!l)
        return CLR_NONE;
    COLORREF old = l->background;
    l->background = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    return l ? l->background : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay)
{
    std::lock_guard<std::mutex> g(Lock());
    KelborImageList* l = Get(list);
    // Overlay numbers run from 1 to 15, and an image of -1 empties the slot.
    if (!l || overlay < 1 || overlay > 15 || image < -1 || image >= (int)l->images.size())
        return FALSE;
    l->overlays[overlay] = image;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy,
    COLORREF background, COLORREF foreground, UINT style)
{
    user::IconPixels px, overlay;
    bool hasMask, haveOverlay = false;
    {
        std::lock_guard<std::mutex> g(Lock());
        KelborImageList* l = Get(list);
        if (!l || index < 0 || index >= (int)l->images.size() || !dc)
            return FALSE;
        // Copies are taken so that the mutex is not held while drawing.
        px = l->images[(size_t)index];
        hasMask = HasMask(l);
        if (background == CLR_DEFAULT)
            background = l->background;
        // The overlay number sits in bits 8 to 11 of the style, so 0x300 picks slot 3.
        int o = (int)((style & ILD_OVERLAYMASK) >> 8);
        if (o && l->overlays[o] >= 0) {
            overlay = l->images[(size_t)l->overlays[o]];
            haveOverlay = true;
        }
    }
    // dx and dy keep the upper left part of the image; 0 or a value not below the image's size
    // keeps it whole. Rows are packed one after another, so a narrower width means rebuilding
    // them, while a lower height just drops the tail.
    if (dx > 0 && dx < px.width) {
        user::IconPixels cut = px;
        cut.width = dx;
        cut.color.clear();
        cut.mask.clear();
        for (int yy = 0; yy < px.height; yy++)
            for (int xx = 0; xx < dx; xx++) {
                cut.color.push_back(px.color[(size_t)yy * px.width + xx]);
                cut.mask.push_back(px.mask[(size_t)yy * px.width + xx]);
            }
        px = std::move(cut);
    }
    if (dy > 0 && dy < px.height) {
        px.height = dy;
        px.color.resize((size_t)px.width * dy);
        px.mask.resize((size_t)px.width * dy);
    }
    if (style & ILD_MASK)
        return user::DrawPixels(dc, x, y, px, true, true);
    if (style & (ILD_BLEND25 | ILD_BLEND50)) {
        // Without a foreground colour of its own the image is tinted with the system highlight.
        // Masked pixels are left out, since they must stay black for a transparent draw.
        uint32_t with = (foreground == CLR_DEFAULT || foreground == CLR_NONE)
            ? Px(GetSysColor(COLOR_HIGHLIGHT))
            : Px(foreground);
        for (size_t i = 0; i < px.color.size(); i++)
            if (!px.mask[i])
                px.color[i] = Blend(px.color[i], with);
    }
    // A masked list is drawn transparently when asked to, or when there is no background colour to
    // fill with. Otherwise its masked pixels take the background colour and the whole rectangle is
    // drawn.
    bool transparent = hasMask && ((style & ILD_TRANSPARENT) || background == CLR_NONE);
    if (hasMask && !transparent) {
        uint32_t bk = Px(background);
        for (size_t i = 0; i < px.color.size(); i++)
            if (px.mask[i])
                px.color[i] = bk;
    }
    BOOL ok = user::DrawPixels(dc, x, y, px, transparent, false);
    // The overlay goes on last and with its own mask, so the image shows around it even after an
    // opaque draw.
    if (ok && haveOverlay)
        ok = user::DrawPixels(dc, x, y, overlay, true, false);
    return ok;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    user::IconPixels px;
    {
        std::lock_guard<std::mutex> g(Lock());
        KelborImageList* l = Get(list);
        if (!l || index < 0 || index >= (int)l->images.size())
            return nullptr;
        // Copied under the lock, so the icon is built without holding it.
        px = l->images[(size_t)index];
    }
    return user::MakeIcon(px, true, 0, 0);
}
