// What the Textures windoid's grid, cells and swatch draw alike: the button face, bevels, lines
// and thumbnails in the system's colours, and the swatch's height the grid leaves free.
#pragma once
#include "framework/Pane.h"
#include "model/TextureEntry.h"
#include "platform/ColorEnvironment.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"

constexpr int kSwatchHeight = 155;

inline RGB16 TextureSysColor(int index)
{
    const COLORREF c = GetSysColor(index);
    return RGB16{
        uint16_t(GetRValue(c) * 257), uint16_t(GetGValue(c) * 257), uint16_t(GetBValue(c) * 257)};
}

inline void TextureFace(const RECT& r)
{
    if (GetDisplayBits() > 3) {
        PortSetForeColor(TextureSysColor(COLOR_BTNFACE));
        PortPaintRect(&r);
    } else {
        PortEraseRect(&r);
    }
}

inline void TextureLine(int x0, int y0, int x1, int y1)
{
    PortMoveTo(x0, y0);
    PortLineTo(x1, y1);
}

// A bevel round the rectangle, just outside it: `light` on the left and top, `dark` on the
// right and bottom.
inline void TextureBevel(const RECT& r, const RGB16& light, const RGB16& dark)
{
    PortSetForeColor(light);
    TextureLine(r.left - 1, r.bottom, r.left - 1, r.top - 1);
    TextureLine(r.left - 1, r.top - 1, r.right + 1, r.top - 1);
    PortSetForeColor(dark);
    TextureLine(r.right, r.top - 1, r.right, r.bottom + 1);
    TextureLine(r.left - 1, r.bottom, r.right + 1, r.bottom);
}

inline const RGB16 kTextureWhite{0xFFFF, 0xFFFF, 0xFFFF};
inline const RGB16 kTextureBlack{0, 0, 0};

// The thumbnail of the texture copied into the rectangle of the pane being drawn.
inline void DrawThumbnail(Pane* pane, TextureEntry* texture, const RECT& at)
{
    K_Offscreen* thumb = texture ? texture->GetThumbnail() : nullptr;
    if (!thumb || Pane::BufferOwner() != pane)
        return;
    RECT source{0, 0, 32, 32};
    thumb->CopyBits(Pane::Buffer(), &source, &at);
}
