/*
 * Moves rows of pixels between a caller's row format, the codec side, and an offscreen, the port
 * side, converting depth and colours on the way. Open picks a table of member functions by the
 * offscreen's kind and starts the transfer; ReadRows or WriteRows then run until the rows are used
 * up, and Close ends it. Converted rows pass through two buffers: load_ holds rows in port format,
 * rgb_ holds them as 24-bit blue, green, red. Writing may leave rows in both, and these reach the
 * offscreen only when the transfer is closed.
 */
#include "platform/RowTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/BlockAlloc.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/PixelRows.h"
#include "platform/Services.h"

// Scan lines are read through this pointer, so another function with the same signature can take
// its place; a short answer from it sends a converted read to FillFromPixels.
int (*RowTransferGetDIBits)(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT) = GetDIBits;

namespace {
// Row buffers never ask for more than this at once.
constexpr int64_t kMaxRowBuffer = int64_t(64) << 20;

// Keeps the high byte of each 16-bit channel, packed as 0x00RRGGBB: red 0xFFFF, green 0x8000 and
// blue 0 give 0xFF8000.
uint32_t ColourOf(const RGB16& c)
{
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

bool SameColours(const uint32_t* a, int na, const uint32_t* b, int nb)
{
    return na == nb && std::equal(a, a + na, b);
}
} // namespace

// Halves the row count until the buffer fits the cap and the allocation succeeds, then reports the
// count through rows. At 4,000,000 bytes a row, 100 rows go to 50, 25 and then 12, which is
// 48,000,000 bytes and under the cap of 67,108,864. Callers have to work with the returned count,
// not the one they asked for; on failure it is 0 and the answer is null.
uint8_t* AllocRowBuffer(int32_t rowBytes, int32_t* rows)
{
    if (!rows || rowBytes <= 0 || *rows <= 0) {
        if (rows)
            *rows = 0;
        return nullptr;
    }
    int64_t n = *rows;
    while (n > 0) {
        if (n * rowBytes <= kMaxRowBuffer) {
            if (auto* p = static_cast<uint8_t*>(BlockAlloc(size_t(n) * size_t(rowBytes)))) {
                *rows = int32_t(n);
                return p;
            }
        }
        n /= 2;
    }
    *rows = 0;
    return nullptr;
}

void FreeRowBuffer(uint8_t* buffer) { BlockFree(buffer); }

// Expands one row to three bytes a pixel, blue first. An index at or past count, or a null table,
// gives black, and so does an unknown depth.
void CodecRowToRgb(
    const uint8_t* row, int depth, int pixels, const uint32_t* colours, int count, uint8_t* bgr)
{
    auto put = [bgr](int x, uint32_t rgb) {
        bgr[3 * x] = uint8_t(rgb);
        bgr[3 * x + 1] = uint8_t(rgb >> 8);
        bgr[3 * x + 2] = uint8_t(rgb >> 16);
    };
    auto lookup = [colours, count](int i) { return i < count && colours ? colours[i] : 0u; };
    switch (depth) {
    case 4:
        // The even pixel is the high half of the byte: 0x2F holds index 2, then 15.
        for (int x = 0; x < pixels; ++x)
            put(x, lookup(x & 1 ? row[x / 2] & 0xF : row[x / 2] >> 4));
        break;
    case 8:
        for (int x = 0; x < pixels; ++x)
            put(x, lookup(row[x]));
        break;
    case 16:
        for (int x = 0; x < pixels; ++x) {
            const uint32_t w = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            // Five bits a channel move to the top of each byte and the low three bits stay zero,
            // so a full 31 becomes 248, not 255.
            put(x, (w >> 10 & 31) << 19 | (w >> 5 & 31) << 11 | (w & 31) << 3);
        }
        break;
    case 24:
        std::memcpy(bgr, row, size_t(pixels) * 3);
        break;
    case 32:
        for (int x = 0; x < pixels; ++x) {
            bgr[3 * x] = row[4 * x];
            bgr[3 * x + 1] = row[4 * x + 1];
            bgr[3 * x + 2] = row[4 * x + 2];
        }
        break;
    default:
        std::memset(bgr, 0, size_t(pixels) * 3);
        break;
    }
}

// The reverse of CodecRowToRgb. Indexed depths ask the matcher for an index and use 0 without one;
// an unknown depth leaves the row as it was.
void RgbToCodecRow(const uint8_t* bgr, int depth, int pixels, ColourMatcher* matcher, uint8_t* row)
{
    auto index = [bgr, matcher](int x) {
        return matcher ? matcher->Match(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]) : 0;
    };
    switch (depth) {
    case 4:
        // Each pixel is ORed into half a byte, so the row has to start at zero; 5 pixels take (5 +
        // 1) / 2 = 3 bytes.
        std::memset(row, 0, size_t(pixels + 1) / 2);
        for (int x = 0; x < pixels; ++x) {
            const int i = index(x) & 0xF;
            row[x / 2] |= uint8_t(x & 1 ? i : i << 4);
        }
        break;
    case 8:
        for (int x = 0; x < pixels; ++x)
            row[x] = uint8_t(index(x));
        break;
    case 16:
        for (int x = 0; x < pixels; ++x) {
            const uint32_t w = uint32_t(bgr[3 * x + 2] >> 3) << 10
                | uint32_t(bgr[3 * x + 1] >> 3) << 5 | uint32_t(bgr[3 * x] >> 3);
            row[2 * x] = uint8_t(w);
            row[2 * x + 1] = uint8_t(w >> 8);
        }
        break;
    case 24:
        std::memcpy(row, bgr, size_t(pixels) * 3);
        break;
    case 32:
        for (int x = 0; x < pixels; ++x) {
            row[4 * x] = bgr[3 * x];
            row[4 * x + 1] = bgr[3 * x + 1];
            row[4 * x + 2] = bgr[3 * x + 2];
            row[4 * x + 3] = 0;
        }
        break;
    default:
        break;
    }
}

// ---- Opening and closing ----

RowTransfer::~RowTransfer() { Close(); }

// A non-null port_ marks an open transfer, so a second call, or the destructor's call after
// Destroy, does nothing. The end function still uses port_, which is why it is cleared afterwards.
void RowTransfer::Close()
{
    if (!port_)
        return;
    (this->*ops_->end)();
    port_ = nullptr;
}

void RowTransfer::Destroy()
{
    Close();
    delete this;
}

// Ends a transfer still running, chooses the table for the offscreen's kind and starts in the
// asked direction, 0 for reading and anything else for writing. After a nonzero answer the object
// is closed and can be opened again.
int RowTransfer::Open(K_Offscreen* port, int direction, const RECT* rect, int depth,
    const DynArray* colours, int flags)
{
    Close();
    if (!port)
        return -1;
    UseOps(port->RowTransferKind());
    int r;
    if (ops_ == &kOffscreenTransferOps)
        r = (this->*(direction == 0 ? ops_->initRead : ops_->initWrite))(
            port, rect, depth, colours, flags);
    else if (ops_ == &kDirectTransferOps)
        r = direction == 0 ? InitDirectRead(port, rect, depth, colours, flags)
                           : InitDirectWrite(port, rect, depth, colours, flags);
    else
        r = direction == 0 ? InitIndexedRead(port, rect, depth, colours, flags)
                           : InitIndexedWrite(port, rect, depth, colours, flags);
    // A failed setup has already run the end function; dropping port_ keeps Close from running it
    // a second time.
    if (r != 0)
        port_ = nullptr;
    return r;
}

int RowTransfer::OpenForRead(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    return Open(port, 0, rect, depth, colours, flags);
}

int RowTransfer::OpenForWrite(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    return Open(port, 1, rect, depth, colours, flags);
}

int RowTransfer::InitRead(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    direction_ = 0;
    port_ = port;
    // Rows are fetched at 24 bits whatever the offscreen holds.
    portDepth_ = 24;
    portRowBytes_ = port->GetPixelMap().width * 3;
    return (this->*ops_->setup)(port, rect, depth, colours, flags);
}

int RowTransfer::InitWrite(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    direction_ = 1;
    port_ = port;
    // The depth the offscreen's pixels really have: an offscreen asked for at 8 bits on a
    // true-colour display keeps the colours it is given.
    const PixelMap& m = port->GetPixelMap();
    portDepth_ = m.planes * m.bitsPerPixel;
    portRowBytes_ = (m.width * portDepth_ + 7) / 8;
    return (this->*ops_->setup)(port, rect, depth, colours, flags);
}

int RowTransfer::InitMemory(K_Offscreen* port, int direction, int portDepth, const RECT* rect,
    int depth, const DynArray* colours, int flags)
{
    direction_ = direction;
    port_ = port;
    portDepth_ = portDepth;
    portRowBytes_ = port->GetRowBytes();
    return SetupMemory(port, rect, depth, colours, flags);
}

// The depth counts every plane: four planes of one bit hold 4-bit indices, and planar rows are
// repacked at that depth.
int RowTransfer::InitIndexedRead(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    const PixelMap& m = port->GetPixelMap();
    return InitMemory(port, 0, m.planes * m.bitsPerPixel, rect, depth, colours, flags);
}

int RowTransfer::InitIndexedWrite(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    const PixelMap& m = port->GetPixelMap();
    return InitMemory(port, 1, m.planes * m.bitsPerPixel, rect, depth, colours, flags);
}

int RowTransfer::InitDirectRead(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    return InitMemory(port, 0, 16, rect, depth, colours, flags);
}

int RowTransfer::InitDirectWrite(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    return InitMemory(port, 1, 16, rect, depth, colours, flags);
}

int RowTransfer::Setup(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    return SetupCommon(port, rect, depth, colours, flags, false);
}

int RowTransfer::SetupMemory(
    K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    return SetupCommon(port, rect, depth, colours, flags, true);
}

// Setup shared by every kind. Errors gather in r instead of returning at once, so that failures
// leave through the one place that runs the end function. The colours list is borrowed and never
// destroyed here; without it the offscreen's own list stands in.
int RowTransfer::SetupCommon(K_Offscreen* port, const RECT* rect, int depth,
    const DynArray* colours, int flags, bool memory)
{
    memory_ = memory;
    codecDepth_ = depth;
    flags_ = flags;
    codecList_ = colours;
    failed_ = fromPixels_ = false;
    int r = 0;
    // The memory kind always knows its own colours; the offscreen kind when the codec needs a
    // palette and brought none.
    if (memory || (!colours && depth < 24)) {
        r = (this->*ops_->buildPortColorList)();
        if (r == 0 && !colours)
            codecList_ = portList_;
    }
    port->GetBounds(&bounds_);
    if (flags & kTransferRect) {
        if (!rect)
            r = -1;
        else
            rect_ = *rect;
    } else {
        rect_ = bounds_;
    }
    rows_ = rect_.bottom - rect_.top;
    // The rows must be the offscreen's own: nothing is read or written outside it.
    if (rows_ < 1 || rect_.top < bounds_.top || rect_.bottom > bounds_.bottom)
        r = -1;
    const int listCount = codecList_ ? codecList_->GetCount() : 0;
    // A 4-bit codec can have at most 16 colours and an 8-bit one 256. Of the deeper formats, 24
    // and 32 work with every kind, 16 only with the memory kinds.
    if (depth == 4 ? listCount > 16
            : depth == 8 ? listCount > 256
                         : !(depth == 24 || depth == 32 || (memory && depth == 16)))
        r = -1;
    if (!(portDepth_ == 4 || portDepth_ == 8 || portDepth_ == 16 || portDepth_ == 24
            || portDepth_ == 32))
        r = -1;
    // Filled before begin runs, because begin compares these colours with the port's to see if
    // conversion can be left out.
    codecCount_ = depth <= 8 ? ColoursOf(codecList_, codecColours_) : 0;
    rgbPixels_ = bounds_.right - bounds_.left;
    rgbRowBytes_ = rgbPixels_ * 3;
    if (r == 0)
        r = (this->*ops_->begin)();
    if (r != 0) {
        // What Begin took is given back as End gives it back.
        (this->*ops_->end)();
        return -1;
    }
    return 0;
}

int RowTransfer::ColoursOf(const DynArray* list, uint32_t* out)
{
    if (!list)
        return 0;
    const int n = std::min<int32_t>(list->GetCount(), 256);
    for (int i = 0; i < n; ++i) {
        RGB16 c{};
        list->GetItem(i, &c);
        out[i] = ColourOf(c);
    }
    return n;
}

// Makes portList_, which this object owns, from the offscreen's colour environment or, when that
// has no entries, from the default one. The new list is complete before the old one is let go, so
// a failure leaves the old list in place.
int RowTransfer::BuildPortColorList()
{
    const ColorEnvironment* env = port_->GetColorEnvironment();
    if (!env || env->GetEntryCount() <= 0 || !env->GetEntries())
        env = GetDefaultColorEnvironment();
    if (!env || env->GetEntryCount() <= 0 || !env->GetEntries())
        return -1;
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    for (int i = 0; list && i < env->GetEntryCount(); ++i) {
        const ColorEnvironment::Entry& e = env->GetEntries()[i];
        // Each byte goes to the high half of its channel, where ColourOf takes it back unchanged:
        // 0xAB, 0xAB00, 0xAB.
        const RGB16 c{uint16_t(e.red << 8), uint16_t(e.green << 8), uint16_t(e.blue << 8)};
        if (list->Append(&c) < 0) {
            list->Destroy();
            list = nullptr;
        }
    }
    if (!list) {
        AlertBox(kNoMemoryText);
        return -1;
    }
    // codecList_ may be the same list, so it moves to the new one before the old is destroyed;
    // otherwise it would be left dangling.
    if (codecList_ == portList_)
        codecList_ = list;
    if (portList_)
        portList_->Destroy();
    portList_ = list;
    portCount_ = ColoursOf(list, portColours_);
    return 0;
}

// Rounds up to whole bytes: 5 pixels at 4 bits are 20 bits, and (20 + 7) / 8 gives 3.
int RowTransfer::GetRowBytes() const
{
    return int((int64_t(rect_.right - rect_.left) * codecDepth_ + 7) / 8);
}

// ---- Begin and End ----

int RowTransfer::Begin()
{
    // Each step taken is marked by its own flag, drawing_ or dibOut_, so that End undoes just what
    // was done when a later step fails.
    const PixelMap& m = port_->GetPixelMap();
    HDC dc = port_->GetDC();
    HBITMAP dib = port_->GetDibSection();
    if (!dc || !dib || !m.hasPixels)
        return -1;
    bool sameSides = false;
    if (direction_ == 0) {
        // A DIB section that holds the codec's own indices gives them as they are.
        int n = 0;
        const uint32_t* table = port_->GetColourTable(&n);
        // Needs an equal depth and an equal colour table; otherwise the rows stay at the 24 bits
        // InitRead chose and get converted.
        if (codecDepth_ <= 8 && m.planes * m.bitsPerPixel == codecDepth_ && table
            && SameColours(codecColours_, codecCount_, table, std::min(n, 256))) {
            portDepth_ = codecDepth_;
            portRowBytes_ = (m.width * portDepth_ + 7) / 8;
            sameSides = true;
        }
    } else {
        // Setup makes no port list when the codec brought its own colours, yet an indexed
        // offscreen needs one to match pixels against.
        if (portDepth_ <= 8 && !portList_ && (this->*ops_->buildPortColorList)() != 0)
            return -1;
        sameSides = codecDepth_ == portDepth_
            && (codecDepth_ > 8 || SameColours(codecColours_, codecCount_, portColours_, portCount_));
    }
    // Room for 256 colours is kept at every depth, since GetDIBits may write a colour table behind
    // the header.
    header_.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header_.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = m.width;
    h->biHeight = m.height; // bottom-up: scan line 0 is the bottom row
    h->biPlanes = 1;
    h->biBitCount = WORD(portDepth_);
    h->biCompression = BI_RGB;
    if (portDepth_ <= 8 && portList_) {
        auto* table = reinterpret_cast<RGBQUAD*>(header_.data() + sizeof(BITMAPINFOHEADER));
        const int n = std::min(portCount_, 1 << portDepth_);
        for (int i = 0; i < n; ++i)
            table[i] = RGBQUAD{BYTE(portColours_[i]), BYTE(portColours_[i] >> 8),
                BYTE(portColours_[i] >> 16), 0};
        h->biClrUsed = DWORD(n);
    }
    port_->BeginDraw();
    drawing_ = true;
    dc_ = dc;
    // GetDIBits and SetDIBits need a bitmap that is not selected into a DC, so the DIB section is
    // swapped out for the transfer. If something else was selected, it is put back and the start
    // fails.
    HGDIOBJ out = SelectObject(dc, port_->GetSavedBitmap());
    if (out != dib) {
        if (out)
            SelectObject(dc, out);
        return -1;
    }
    dibOut_ = true;
    // Rows read at 24 bits are always converted.
    return PrepareConversion(sameSides, direction_ == 0 && !sameSides);
}

// Reaches pixels through the row table, with the pixels locked until EndMemory. Equal depths above
// 8 bits pass without a colour check, as such pixels carry their colour themselves.
int RowTransfer::BeginMemory()
{
    const PixelMap& m = port_->GetPixelMap();
    if (!m.hasPixels || !m.rowTable)
        return -1;
    port_->BeginDraw();
    drawing_ = true;
    if (port_->LockPixels() != 0)
        return -1;
    locked_ = true;
    const bool sameSides = codecDepth_ == portDepth_
        && (codecDepth_ > 8 || SameColours(codecColours_, codecCount_, portColours_, portCount_));
    return PrepareConversion(sameSides, false);
}

// Decides if rows are converted and only then takes the matcher and both buffers. begun_ is set
// last, so Finish does not flush a transfer whose buffers were never complete.
int RowTransfer::PrepareConversion(bool sameSides, bool always)
{
    // The order and rectangle flags change no colour; indices of the offscreen's own colours
    // pass as they are.
    convert_ = always || !sameSides
        || (flags_ & (kTransferDiffuse | kTransferDiffuse32 | kTransferGamma)) != 0;
    rgbFilled_ = rgbIndex_ = loadCount_ = loadIndex_ = loadFilled_ = 0;
    currentRow_ = scanPosition_ = delivered_ = accepted_ = 0;
    errorRow_ = 0;
    if (convert_) {
        // The matcher of the indexed side being produced.
        const bool matchPort = direction_ == 1 && portDepth_ <= 8;
        const bool matchCodec = direction_ == 0 && codecDepth_ <= 8;
        if (matchPort || matchCodec) {
            if (matcher_.Init(matchPort ? portList_ : codecList_, 4, 4, 4) != 0)
                return -1;
            matcherMade_ = true;
        }
        loadRows_ = LoadCapacity();
        load_ = AllocRowBuffer(portRowBytes_, &loadRows_);
        rgbRows_ = RgbCapacity();
        rgb_ = AllocRowBuffer(rgbRowBytes_, &rgbRows_);
        if (!load_ || !rgb_)
            return -1;
        if (Dithers()) {
            for (auto& e : error_)
                e.assign(size_t(rgbPixels_) * 3, 0);
        }
    }
    begun_ = true;
    return 0;
}

// Only the side being produced matters, the port when writing and the codec when reading; from 16
// bits up there is no diffusion.
bool RowTransfer::Dithers() const
{
    const int indexedSide = direction_ == 1 ? portDepth_ : codecDepth_;
    return (flags_ & (kTransferDiffuse | kTransferDiffuse32)) && indexedSide < 16;
}

// Stores the rows still buffered, then frees the buffers, the port list and the matcher. RGB rows
// go first, since flushing them adds rows to load_. After a failed write nothing more is stored.
// The fields return to zero or null, so a second call finds nothing to do.
void RowTransfer::Finish()
{
    if (begun_ && direction_ == 1 && !failed_) {
        if (convert_ && rgbFilled_ > 0 && FlushRgbRows() != 0)
            failed_ = true;
        if (!failed_ && loadFilled_ > 0 && StoreLoad() != 0)
            failed_ = true;
    }
    begun_ = false;
    FreeRowBuffer(load_);
    load_ = nullptr;
    loadRows_ = loadCount_ = loadIndex_ = loadFilled_ = 0;
    FreeRowBuffer(rgb_);
    rgb_ = nullptr;
    rgbRows_ = rgbFilled_ = rgbIndex_ = 0;
    for (auto& e : error_)
        e.clear();
    header_.clear();
    // Dropped before the list is destroyed, as both may be the same pointer.
    if (codecList_ == portList_)
        codecList_ = nullptr;
    if (portList_)
        portList_->Destroy();
    portList_ = nullptr;
    portCount_ = 0;
    if (matcherMade_)
        matcher_.Destroy();
    matcherMade_ = false;
}

// Undoes Begin in reverse: rows are flushed while the DIB section is still out of the DC, then it
// is selected back and drawing ends.
void RowTransfer::End()
{
    Finish();
    if (dibOut_)
        SelectObject(dc_, port_->GetDibSection());
    dibOut_ = false;
    if (drawing_)
        port_->EndDraw();
    drawing_ = false;
    dc_ = nullptr;
}

// The pixels stay locked until Finish has stored its last rows.
void RowTransfer::EndMemory()
{
    Finish();
    if (locked_)
        port_->UnlockPixels();
    locked_ = false;
    if (drawing_)
        port_->EndDraw();
    drawing_ = false;
}

// ---- Port rows ----

bool RowTransfer::TopFirst() const
{
    // The flag flips the kind's natural order: DIB rows go from the bottom up by default, memory
    // rows from the top down.
    const bool reversed = (flags_ & kTransferTopFirst) != 0;
    return memory_ ? !reversed : reversed;
}

// Answers the offscreen row at the top of a band that starts t rows into the transfer. For a
// rectangle from 0 to 100, t = 10 and 20 rows, top-first gives 10 and bottom-first 100 - 10 - 20 =
// 70.
int RowTransfer::BandTop(int t, int rows) const
{
    return TopFirst() ? rect_.top + t : rect_.bottom - t - rows;
}

// Fetches the next band, lowest row first. currentRow_ moves on only when every row arrived, so
// that after a short fetch FillFromPixels can start from the same row.
int RowTransfer::ReadScanLines(uint8_t* buffer, int rows)
{
    const int scan = port_->GetPixelMap().height - BandTop(currentRow_, rows) - rows;
    const int got = RowTransferGetDIBits(dc_, port_->GetDibSection(), UINT(scan), UINT(rows),
        buffer, reinterpret_cast<BITMAPINFO*>(header_.data()), DIB_RGB_COLORS);
    // A load comes whole or not at all.
    if (got != rows)
        return got > 0 ? got : -1;
    currentRow_ += rows;
    return rows;
}

int RowTransfer::WriteScanLines(const uint8_t* buffer, int rows)
{
    const int scan = port_->GetPixelMap().height - BandTop(scanPosition_, rows) - rows;
    const int got = SetDIBits(dc_, port_->GetDibSection(), UINT(scan), UINT(rows), buffer,
        reinterpret_cast<const BITMAPINFO*>(header_.data()), DIB_RGB_COLORS);
    if (got != rows)
        return got > 0 ? got : -1;
    scanPosition_ += rows;
    return rows;
}

// Copies the next band from the row table, topmost row first whatever the transfer order; callers
// turn the order round within the load.
int RowTransfer::ReadTableRows(uint8_t* buffer, int rows)
{
    const PixelMap& m = port_->GetPixelMap();
    const PixelFormat f = port_->GetPixelFormat();
    const int top = BandTop(currentRow_, rows);
    for (int k = 0; k < rows; ++k) {
        const uint8_t* in = m.rowTable[top + k];
        uint8_t* out = buffer + size_t(k) * size_t(portRowBytes_);
        if (f.planes > 1) {
            // Planar rows travel as packed rows of the same indices.
            PixelFormat packed;
            packed.bitsPerPixel = portDepth_;
            std::memset(out, 0, size_t(portRowBytes_));
            for (int x = 0; x < m.width; ++x)
                WritePixelValue(packed, out, x, ReadPixelValue(f, in, x));
        } else {
            std::memcpy(out, in, size_t(portRowBytes_));
        }
    }
    currentRow_ += rows;
    return rows;
}

// Planar rows are written pixel by pixel, so that each packed index is spread over the planes
// again.
int RowTransfer::WriteTableRows(const uint8_t* buffer, int rows)
{
    const PixelMap& m = port_->GetPixelMap();
    const PixelFormat f = port_->GetPixelFormat();
    const int top = BandTop(scanPosition_, rows);
    for (int k = 0; k < rows; ++k) {
        uint8_t* out = m.rowTable[top + k];
        const uint8_t* in = buffer + size_t(k) * size_t(portRowBytes_);
        if (f.planes > 1) {
            PixelFormat packed;
            packed.bitsPerPixel = portDepth_;
            for (int x = 0; x < m.width; ++x)
                WritePixelValue(f, out, x, ReadPixelValue(packed, in, x));
        } else {
            std::memcpy(out, in, size_t(portRowBytes_));
        }
    }
    scanPosition_ += rows;
    return rows;
}

// Takes over when a fetch comes short: fills the rest of rgb_ from GetPixel, already in transfer
// order, so load_ is not used. The DIB section is back in the DC while the pixels are read and
// goes out again for the next fetch. Answers the rows added, or -1 without an RGB buffer.
int RowTransfer::FillFromPixels()
{
    if (!rgb_)
        return -1;
    if (dibOut_)
        SelectObject(dc_, port_->GetDibSection());
    const int rows = std::min(rgbRows_ - rgbFilled_, rows_ - currentRow_);
    for (int k = 0; k < rows; ++k) {
        const int t = currentRow_ + k;
        const int y = TopFirst() ? rect_.top + t : rect_.bottom - 1 - t;
        uint8_t* row = rgb_ + size_t(rgbFilled_ + k) * size_t(rgbRowBytes_);
        for (int x = 0; x < rgbPixels_; ++x) {
            const RGB16 c = port_->GetPixel(x, y);
            row[3 * x] = uint8_t(c.blue >> 8);
            row[3 * x + 1] = uint8_t(c.green >> 8);
            row[3 * x + 2] = uint8_t(c.red >> 8);
        }
    }
    currentRow_ += rows;
    rgbFilled_ += rows;
    if (dibOut_)
        SelectObject(dc_, port_->GetSavedBitmap());
    fromPixels_ = true;
    return rows;
}

// Caps the rows buffered at once. The buffers change only in a begun transfer that has moved no
// row yet, because later they may hold rows; otherwise the limit is just kept. Without conversion
// load_ is only freed here, and EnsureLoad makes it again when needed.
void RowTransfer::SetLoadLimit(int rows)
{
    loadLimit_ = std::max(rows, 0);
    // Buffers already no larger than the cap stay.
    if (!begun_ || currentRow_ || scanPosition_ || delivered_ || accepted_
        || (loadRows_ <= LoadCapacity() && rgbRows_ <= RgbCapacity()))
        return;
    FreeRowBuffer(load_);
    load_ = nullptr;
    loadRows_ = 0;
    if (!convert_)
        return;
    FreeRowBuffer(rgb_);
    loadRows_ = LoadCapacity();
    rgbRows_ = RgbCapacity();
    load_ = AllocRowBuffer(portRowBytes_, &loadRows_);
    rgb_ = AllocRowBuffer(rgbRowBytes_, &rgbRows_);
    if (!load_ || !rgb_)
        failed_ = true;
}

bool RowTransfer::EnsureLoad()
{
    if (!load_) {
        loadRows_ = LoadCapacity();
        load_ = AllocRowBuffer(portRowBytes_, &loadRows_);
    }
    return load_ != nullptr;
}

// ---- Reading ----

int RowTransfer::ReadRows(uint8_t* buffer, int count, int, int rowBytes)
{
    // Misuse, such as reading a transfer opened for writing, answers 0, and an earlier failure
    // answers -1. Otherwise the answer is the number of rows delivered, which can be less than
    // count near the end.
    if (!begun_ || direction_ != 0 || !buffer || count <= 0 || rowBytes <= 0)
        return 0;
    if (failed_)
        return -1;
    const int n = std::min(count, rows_ - delivered_);
    if (n <= 0)
        return 0;
    if (!convert_)
        return ReadUnconverted(buffer, n, rowBytes);
    // No more pixels than the caller's row can hold: 10 bytes at 24 bits are 80 / 24 = 3 pixels.
    // The bytes left over are zero.
    const int pixels = int(std::min<int64_t>(rgbPixels_, int64_t(rowBytes) * 8 / codecDepth_));
    for (int i = 0; i < n; ++i) {
        if (rgbIndex_ >= rgbFilled_) {
            if (currentRow_ >= rows_ && loadIndex_ >= loadCount_)
                return i;
            if (FillRgbRows() != 0) {
                failed_ = true;
                return -1;
            }
            if (rgbFilled_ == 0)
                return i;
        }
        uint8_t* out = buffer + size_t(i) * size_t(rowBytes);
        std::memset(out, 0, size_t(rowBytes));
        RgbToCodecRow(rgb_ + size_t(rgbIndex_++) * size_t(rgbRowBytes_), codecDepth_, pixels,
            matcherMade_ ? &matcher_ : nullptr, out);
        ++delivered_;
    }
    return n;
}

// Refills rgb_ in transfer order, using up load_ first and fetching another load when it is empty.
// Answers 0 with rgbFilled_ at 0 when no rows are left, and -1 when rows are left but could not be
// had.
int RowTransfer::FillRgbRows()
{
    rgbFilled_ = rgbIndex_ = 0;
    const bool reversed = (flags_ & kTransferTopFirst) != 0;
    while (rgbFilled_ < rgbRows_) {
        if (loadIndex_ >= loadCount_) {
            const int left = rows_ - currentRow_;
            if (left <= 0)
                break;
            const int m = std::min(loadRows_, left);
            if (m < 1)
                return -1;
            loadCount_ = loadIndex_ = 0;
            fromPixels_ = false;
            if ((this->*ops_->fetchPortRows)(load_, m) != m) {
                // The rest of the RGB rows come from the pixels one by one.
                if ((this->*ops_->fillFromPixels)() < 1)
                    return -1;
                break;
            }
            loadCount_ = m;
        }
        const int k = loadIndex_++;
        // With kTransferTopFirst a load lies in the opposite order to the transfer, so it is read
        // from its end: in a load of 8, the first row comes from slot 7.
        const int slot = reversed ? loadCount_ - 1 - k : k;
        CodecRowToRgb(load_ + size_t(slot) * size_t(portRowBytes_), portDepth_, rgbPixels_,
            portColours_, portCount_, rgb_ + size_t(rgbFilled_) * size_t(rgbRowBytes_));
        ++rgbFilled_;
    }
    if (Dithers())
        DitherRows(rgb_, rgbFilled_, codecColours_, codecCount_);
    return 0;
}

int RowTransfer::ReadUnconverted(uint8_t* buffer, int count, int rowBytes)
{
    const bool reversed = (flags_ & kTransferTopFirst) != 0;
    // The direct path needs the same row length and order, and an empty load, since rows still in
    // load_ come before anything fetched now.
    if (!reversed && rowBytes == portRowBytes_ && loadIndex_ >= loadCount_) {
        // Straight into the caller's rows.
        if ((this->*ops_->fetchPortRows)(buffer, count) != count) {
            failed_ = true;
            return 0;
        }
        delivered_ += count;
        return count;
    }
    if (!EnsureLoad()) {
        failed_ = true;
        return 0;
    }
    // A longer caller row is padded with zeros; a shorter one loses the end of the port row.
    const size_t copy = size_t(std::min(rowBytes, portRowBytes_));
    for (int i = 0; i < count; ++i) {
        if (loadIndex_ >= loadCount_) {
            const int m = std::min(loadRows_, rows_ - currentRow_);
            loadCount_ = loadIndex_ = 0;
            if (m < 1 || (this->*ops_->fetchPortRows)(load_, m) != m) {
                failed_ = true;
                return i;
            }
            loadCount_ = m;
        }
        const int k = loadIndex_++;
        const int slot = reversed ? loadCount_ - 1 - k : k;
        uint8_t* out = buffer + size_t(i) * size_t(rowBytes);
        std::memcpy(out, load_ + size_t(slot) * size_t(portRowBytes_), copy);
        std::memset(out + copy, 0, size_t(rowBytes) - copy);
        ++delivered_;
    }
    return count;
}

// ---- Writing ----

int RowTransfer::WriteRows(const uint8_t* buffer, int count, int, int rowBytes)
{
    // After a failure no more rows are taken. accepted_ counts rows taken from the caller and
    // scanPosition_ those stored; the difference waits in rgb_ and load_.
    if (!begun_ || direction_ != 1 || failed_ || !buffer || count <= 0 || rowBytes <= 0)
        return 0;
    const int n = std::min(count, rows_ - accepted_);
    if (n <= 0)
        return 0;
    if (!convert_)
        return WriteUnconverted(buffer, n, rowBytes);
    const int pixels = int(std::min<int64_t>(rgbPixels_, int64_t(rowBytes) * 8 / codecDepth_));
    for (int i = 0; i < n; ++i) {
        uint8_t* rgb = rgb_ + size_t(rgbFilled_) * size_t(rgbRowBytes_);
        // A short caller row fills only its first pixels, and the rest has to come out black.
        std::memset(rgb, 0, size_t(rgbRowBytes_));
        CodecRowToRgb(buffer + size_t(i) * size_t(rowBytes), codecDepth_, pixels, codecColours_,
            codecCount_, rgb);
        ++rgbFilled_;
        ++accepted_;
        if (rgbFilled_ == rgbRows_ && FlushRgbRows() != 0) {
            failed_ = true;
            return 0;
        }
    }
    return n;
}

// Turns the buffered RGB rows into port rows and stores each load as it fills. Gamma comes before
// diffusion, so that the error is measured against the corrected colour.
int RowTransfer::FlushRgbRows()
{
    if (flags_ & kTransferGamma)
        ApplyGamma(rgb_, rgbFilled_);
    if (Dithers())
        DitherRows(rgb_, rgbFilled_, portColours_, portCount_);
    const bool reversed = (flags_ & kTransferTopFirst) != 0;
    const int filled = rgbFilled_;
    rgbFilled_ = 0;
    for (int k = 0; k < filled; ++k) {
        // A load's size is fixed when its first row goes in, since reversed slots are counted from
        // the end; near the end it shrinks to the rows left.
        if (loadFilled_ == 0)
            loadCount_ = std::min(loadRows_, rows_ - scanPosition_);
        if (loadCount_ < 1)
            return -1;
        const int slot = reversed ? loadCount_ - 1 - loadFilled_ : loadFilled_;
        uint8_t* port = load_ + size_t(slot) * size_t(portRowBytes_);
        std::memset(port, 0, size_t(portRowBytes_));
        RgbToCodecRow(rgb_ + size_t(k) * size_t(rgbRowBytes_), portDepth_, rgbPixels_,
            matcherMade_ ? &matcher_ : nullptr, port);
        if (++loadFilled_ == loadCount_ && StoreLoad() != 0)
            return -1;
    }
    return 0;
}

// Stores a full load, or part of one at the close. The counters are zeroed first, so the next row
// starts a new load.
int RowTransfer::StoreLoad()
{
    const bool reversed = (flags_ & kTransferTopFirst) != 0;
    const int filled = loadFilled_;
    // With the order reversed the filled rows are the end of the load.
    const int start = reversed ? loadCount_ - filled : 0;
    const int m = std::min(filled, rows_ - scanPosition_);
    loadFilled_ = loadCount_ = 0;
    if (m < 1)
        return -1;
    return (this->*ops_->storePortRows)(load_ + size_t(start) * size_t(portRowBytes_), m) == m
        ? 0
        : -1;
}

int RowTransfer::WriteUnconverted(const uint8_t* buffer, int count, int rowBytes)
{
    const bool reversed = (flags_ & kTransferTopFirst) != 0;
    // Rows may bypass load_ only while it is empty, or they would overtake the rows waiting in it.
    if (!reversed && rowBytes == portRowBytes_ && loadFilled_ == 0) {
        if ((this->*ops_->storePortRows)(buffer, count) != count) {
            failed_ = true;
            return 0;
        }
        accepted_ += count;
        return count;
    }
    if (!EnsureLoad()) {
        failed_ = true;
        return 0;
    }
    const size_t copy = size_t(std::min(rowBytes, portRowBytes_));
    for (int i = 0; i < count; ++i) {
        if (loadFilled_ == 0)
            loadCount_ = std::min(loadRows_, rows_ - scanPosition_);
        const int slot = reversed ? loadCount_ - 1 - loadFilled_ : loadFilled_;
        uint8_t* port = load_ + size_t(slot) * size_t(portRowBytes_);
        std::memcpy(port, buffer + size_t(i) * size_t(rowBytes), copy);
        std::memset(port + copy, 0, size_t(portRowBytes_) - copy);
        ++accepted_;
        if (++loadFilled_ == loadCount_ && StoreLoad() != 0) {
            failed_ = true;
            return 0;
        }
    }
    return count;
}

// ---- Colours ----

void RowTransfer::ApplyGamma(uint8_t* rows, int count) const
{
    // With the table, pow runs once for each of the 256 values and not for each byte.
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = GammaValue(uint8_t(v), gamma_);
    for (int k = 0; k < count; ++k) {
        uint8_t* row = rows + size_t(k) * size_t(rgbRowBytes_);
        for (int i = 0; i < 3 * rgbPixels_; ++i)
            row[i] = table[row[i]];
    }
}

// A gamma above 1 brightens: 64 at gamma 2 gives 256 * 0.5 = 128. There 255 gives about 255.5 and
// is held to 255 to fit a byte.
uint8_t RowTransfer::GammaValue(uint8_t value, double gamma)
{
    // The nudge keeps results that are whole numbers in exact arithmetic (4 under a gamma of
    // 1.5 gives 16) from falling to the integer below.
    const double v = 256.0 * std::pow(value / 256.0, 1.0 / gamma) + 1e-9;
    return uint8_t(std::min(255.0, v));
}

// Replaces each pixel by its matched colour and passes the difference to pixels not yet done, so
// that areas come out nearer the wanted colour on average. The rows then hold colours of the list,
// which the later conversion to indices matches again.
void RowTransfer::DitherRows(uint8_t* rows, int count, const uint32_t* colours, int colourCount)
{
    if (!matcherMade_ || error_[0].empty())
        return;
    const bool fine = (flags_ & kTransferDiffuse32) != 0;
    const int width = rgbPixels_;
    for (int k = 0; k < count; ++k) {
        uint8_t* bgr = rows + size_t(k) * size_t(rgbRowBytes_);
        int32_t* cur = error_[errorRow_].data();
        int32_t* next = error_[1 - errorRow_].data();
        for (int x = 0; x < width; ++x) {
            int wanted[3];
            for (int c = 0; c < 3; ++c)
                wanted[c] = std::clamp(int(bgr[3 * x + c]) + cur[3 * x + c], 0, 255);
            const int index = matcher_.Match(wanted[2], wanted[1], wanted[0]);
            const uint32_t v = index < colourCount ? colours[index] : 0;
            const int got[3] = {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)};
            const bool hasNext = x + 1 < width;
            for (int c = 0; c < 3; ++c) {
                bgr[3 * x + c] = uint8_t(got[c]);
                const int e = wanted[c] - got[c];
                // For an error of 64, the fine weights send 14 to the right, 10 below right and 6
                // straight below; the other weights send 32, 16 and 8.
                if (fine) {
                    if (hasNext) {
                        cur[3 * (x + 1) + c] += (7 * e) >> 5;
                        next[3 * (x + 1) + c] += (5 * e) >> 5;
                    }
                    next[3 * x + c] += (3 * e) >> 5;
                    if (x > 0)
                        next[3 * (x - 1) + c] = e >> 5;
                } else {
                    if (hasNext) {
                        cur[3 * (x + 1) + c] += e >> 1;
                        next[3 * (x + 1) + c] += e >> 2;
                    }
                    next[3 * x + c] += e >> 3;
                    if (x > 0)
                        next[3 * (x - 1) + c] = e >> 3;
                }
            }
        }
        // The finished error row is zeroed and serves as the row below on the next turn. errorRow_
        // and the errors outlive the call, so diffusion carries on into the next batch.
        std::fill(cur, cur + 3 * width, 0);
        errorRow_ = 1 - errorRow_;
    }
}

// ---- The kinds ----

const RowTransferOps kOffscreenTransferOps = {&RowTransfer::ReadRows, &RowTransfer::WriteRows,
    &RowTransfer::InitRead, &RowTransfer::InitWrite, &RowTransfer::Destroy,
    &RowTransfer::FillFromPixels, &RowTransfer::ReadScanLines, &RowTransfer::WriteScanLines,
    &RowTransfer::Setup, &RowTransfer::Begin, &RowTransfer::End, &RowTransfer::BuildPortColorList};
// The memory kinds differ from the offscreen table in how rows are fetched and stored and in how a
// transfer begins and ends.
const RowTransferOps kIndexedTransferOps = {&RowTransfer::ReadRows, &RowTransfer::WriteRows,
    &RowTransfer::InitRead, &RowTransfer::InitWrite, &RowTransfer::Destroy,
    &RowTransfer::FillFromPixels, &RowTransfer::ReadTableRows, &RowTransfer::WriteTableRows,
    &RowTransfer::Setup, &RowTransfer::BeginMemory, &RowTransfer::EndMemory,
    &RowTransfer::BuildPortColorList};
// Holds the same functions as the indexed table. Open tells the two apart by address and gives the
// direct kind 16-bit port rows.
const RowTransferOps kDirectTransferOps = kIndexedTransferOps;
