/*
 * Gives a layer its flags, its stored record and its list row, and looks layers up in the table.
 * Transfer serves reading and writing alike: colour and flags go through temporaries loaded from
 * the fields, and are copied back only after a successful read. StoredFlags and FlagsFromStored
 * translate the flag word on either side of that call, while DrawRow shows the same flags in the
 * swatch.
 */
#include "model/Layer.h"

#include <cstring>

#include "model/PtrAt.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/Stream.h"

void Layer::SetName(const char* text)
{
    owner = nullptr;
    flags = kLayerNewFlags;
    color = ModelColor();
    // strncpy adds no terminator when the text has 255 characters or more, so the last byte is set
    // by hand.
    std::strncpy(name, text != nullptr ? text : "", sizeof name - 1);
    name[sizeof name - 1] = 0;
}

void Layer::SetFlag(uint16_t bits, int on)
{
    if (on != 0)
        flags |= bits;
    else
        flags &= uint16_t(~bits);
}

// Four flags are stored inverted, as a bit that is set when the flag is off; only kLayerFeatures
// is stored straight. A new layer's 0x0C becomes 0x0F. kLayerTrace has no stored bit.
uint16_t Layer::StoredFlags(uint16_t f)
{
    uint16_t s = 0;
    if (!(f & kLayerColored))
        s |= 0x01;
    if (!(f & kLayerLocked))
        s |= 0x02;
    if (!(f & kLayerHidden))
        s |= 0x04;
    if (f & kLayerFeatures)
        s |= 0x08;
    if (!(f & kLayerRendered))
        s |= 0x10;
    return s;
}

// The inverse of StoredFlags: 0x0F gives 0x0C again. Because of the inverted bits, a stored 0
// means coloured, locked, hidden and rendered, not a plain layer.
uint16_t Layer::FlagsFromStored(uint16_t s)
{
    uint16_t f = 0;
    if (!(s & 0x01))
        f |= kLayerColored;
    if (!(s & 0x02))
        f |= kLayerLocked;
    if (!(s & 0x04))
        f |= kLayerHidden;
    if (s & 0x08)
        f |= kLayerFeatures;
    if (!(s & 0x10))
        f |= kLayerRendered;
    return f;
}

int Layer::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return 0;
    // Each field is read on whatever came before; the answer is the first that failed, so a
    // reader can tell a record cut short.
    int r = Stream::TransferText(stream, name, int32_t(sizeof name));
    uint16_t channels[3] = {color.red, color.green, color.blue};
    int got = Stream::TransferByCode(stream, channels, kRecordColour24);
    if (got == 0 && stream->IsWriting() != 1)
        color = {channels[0], channels[1], channels[2]};
    r = r != 0 ? r : got;
    uint16_t stored = StoredFlags(flags);
    got = stream->TransferValue(&stored, kValueInt16);
    if (got == 0 && stream->IsWriting() != 1)
        flags = FlagsFromStored(stored);
    return r != 0 ? r : got;
}

void Layer::GetTextRect(RECT* out) const
{
    // Starts right of the swatch, so SetSelected neither erases nor inverts it; the right edge
    // stays the caller's.
    out->left = 8;
    out->top = rowBottom - GetRowHeight();
    out->bottom = rowBottom;
}

void Layer::DrawRow()
{
    const int top = rowBottom - GetRowHeight();
    RECT swatch{0, top, 8, rowBottom};
    if (GetDisplayBits() >= 4)
        PortSetForeColor(RGB16{color.red, color.green, color.blue});
    else
        PortSetForeColor(RGB16{0, 0, 0});
    PortSetPattern((flags & kLayerLocked) ? 3 : 1);
    if (flags & kLayerHidden)
        PortFrameRect(&swatch);
    else
        PortPaintRect(&swatch);
    // The pattern of a locked layer must not carry over into the box and the text.
    PortSetPattern(1);
    if (!(flags & kLayerRendered)) {
        // In a row 13 high the swatch is 8 by 13 and the box 4 by 9.
        RECT box{swatch.left + 2, swatch.top + 2, swatch.right - 2, swatch.bottom - 2};
        PortSetForeColor(RGB16{0xFFFF, 0xFFFF, 0xFFFF});
        PortPaintRect(&box);
        PortSetForeColor(RGB16{0, 0, 0});
        PortFrameRect(&box);
    }
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetFont(2, 9, 0);
    PortDrawText(name, 0, int(std::strlen(name)), POINT{10, top});
    PortSetFont(0, 12, 0);
}

int32_t LayerTable::Count() const { return layers != nullptr ? layers->GetCount() : 0; }

Layer* LayerTable::At(int32_t index) const { return PtrAt<Layer>(layers, index); }

Layer* LayerTable::Current() const
{
    // An index that finds no layer falls back to the first one.
    if (Layer* l = At(current))
        return l;
    return At(0);
}

int32_t LayerTable::IndexOf(const Layer* layer) const
{
    // The array's elements are pointers, so Find gets the address of one.
    return layers != nullptr && layer != nullptr ? layers->Find(&layer) : -1;
}
