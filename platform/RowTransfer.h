// Moving rows between an offscreen and the rows of an image codec: 4 or 8-bit indices of a
// palette, 16-bit 5-5-5 words, 24-bit blue-green-red or 32-bit blue-green-red-zero pixels. Every
// converted row passes through a row of blue-green-red bytes; indexed sides are matched in HSV,
// optionally with error diffusion, and writes may apply a gamma.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "win32/windows.h"

class DynArray;
class K_Offscreen;

enum : int {
    kTransferTopFirst = 1,
    kTransferDiffuse = 4, // error diffusion by halving
    kTransferDiffuse32 = 8, // error diffusion in 32nds (takes precedence)
    kTransferRect = 16,
    kTransferGamma = 0x20,
};

class RowTransfer;

// The operations of a transfer kind, in slot order: the offscreen kind moves its rows through
// GetDIBits and SetDIBits on the offscreen's DC in loads; the memory kind copies them through
// the row table.
struct RowTransferOps {
    int (*readRows)(RowTransfer* t, uint8_t* buffer, int count, int firstRow, int rowBytes);
    int (*writeRows)(RowTransfer* t, const uint8_t* buffer, int count, int firstRow, int rowBytes);
    int (*initRead)(RowTransfer* t, K_Offscreen* offscreen, const RECT* rect, int depth, int flags);
    int (*initWrite)(RowTransfer* t, K_Offscreen* offscreen, const RECT* rect, int depth,
        const DynArray* palette, int flags);
    void (*destroy)(RowTransfer* t);
    // The next load's rows read pixel by pixel, when the DC cannot deliver them.
    int (*fillFromPixels)(RowTransfer* t, int rows);
    // The next load of port rows in, or the filled load out; the rows moved, 0 on failure.
    int (*fetchPortRows)(RowTransfer* t, int rows);
    int (*storePortRows)(RowTransfer* t, int rows);
    int (*setup)(RowTransfer* t);
    int (*begin)(RowTransfer* t);
    void (*end)(RowTransfer* t);
    int (*buildPortColorList)(RowTransfer* t);
};
extern const RowTransferOps kOffscreenTransferOps;
extern const RowTransferOps kMemoryTransferOps;
// GetDIBits as the offscreen kind calls it; tests replace it to make a fetch fail.
extern int (*RowTransferGetDIBits)(
    HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

class RowTransfer {
public:
    RowTransfer() = default;
    ~RowTransfer();

    // rect (with kTransferRect) or the offscreen's bounds; depth 4, 8, 24 or 32 (16 too for
    // memory offscreens); palette: RGB16 list (indexed depths, writing), or null.
    int OpenForRead(K_Offscreen* offscreen, const RECT* rect, int depth, int flags);
    int OpenForWrite(
        K_Offscreen* offscreen, const RECT* rect, int depth, const DynArray* palette, int flags);
    // Rows first .. first + count - 1 of the transfer's order (bottom row first, top row first
    // with kTransferTopFirst); answers the rows moved. Transfers through the DC move their rows
    // in sequence and take firstRow to be the next row.
    int ReadRows(uint8_t* buffer, int count, int firstRow, int rowBytes);
    int WriteRows(const uint8_t* buffer, int count, int firstRow, int rowBytes);
    void Close();
    // The exponent of kTransferGamma.
    void SetGamma(double gamma) { gamma_ = gamma; }

    const RECT& GetRect() const { return rect_; }
    int GetRows() const { return rect_.bottom - rect_.top; }
    int GetRowBytes() const { return rowBytes_; }
    int GetDepth() const { return depth_; }
    // Reading at 8 bits: the colours the indices stand for (RGB16 entries).
    DynArray* GetPalette() const { return palette_; }

    // The kind's operations; the offscreen kind's while rows move through the DC.
    const RowTransferOps& Ops() const { return *ops_; }
    // Port rows per load (offscreen kind), and whether the last load came pixel by pixel.
    int GetLoadRows() const { return loadRows_; }
    bool LoadCameFromPixels() const { return fromPixels_; }
    // Caps the rows of a load (0: as many as memory allows); before the first row moves.
    void SetLoadLimit(int rows) { loadLimit_ = rows; }

private:
    friend struct RowTransferKinds;
    int Open(K_Offscreen* offscreen, const RECT* rect, int depth, int flags);
    // The offscreen kind: direct-colour offscreens whose DIB section can leave their DC, and
    // whole rows.
    int BeginOffscreen();
    void EndOffscreen();
    int FetchLoad();
    // The load buffer (taken on first use) set to start at the current row with up to `left`
    // rows; false, marking the transfer failed, when no buffer can be had.
    bool StartLoad(int left);
    int FillLoadFromPixels(int rows);
    int StoreLoad();
    // Scan line (bottom row 0) of the first buffer row of a load of `rows` from transfer row
    // `first`, and the buffer row of transfer row t in it.
    int LoadScan(int first, int rows) const;
    int LoadSlot(int t) const;
    int ReadRowsDc(uint8_t* buffer, int count, int rowBytes);
    // The offscreen's own colours (indexed layouts): their count, -1 for a direct layout.
    int BuildPortColours();
    int WriteRowsDc(const uint8_t* buffer, int count, int rowBytes);
    int OffscreenRow(int row) const;
    // Matching into `list`: an exact entry first, else the HSV matcher.
    int MatchIndex(int red, int green, int blue);
    int PrepareMatching(const uint32_t* list, int count);
    // Diffuses the error of matching each pixel of the row; leaves list colours in the row and
    // their indices in indices_.
    void DitherRow(uint8_t* bgr, int width);
    void MatchRow(const uint8_t* bgr, int width);

    K_Offscreen* offscreen_ = nullptr;
    RECT rect_ = {0, 0, 0, 0};
    int depth_ = 0;
    int flags_ = 0;
    int rowBytes_ = 0;
    DynArray* palette_ = nullptr;
    uint32_t colours_[256] = {};
    int colourCount_ = 0;
    bool indexedSource_ = false;
    bool indexedPort_ = false;
    bool copyIndices_ = false;
    double gamma_ = 1.0;
    // Matching state.
    const uint32_t* matchList_ = nullptr;
    int matchCount_ = 0;
    ColourMatcher matcher_;
    std::vector<uint64_t> exact_; // rgb << 8 | index, sorted
    std::vector<int32_t> error_[2];
    int errorRow_ = 0;
    std::vector<uint8_t> rgb_;
    std::vector<int> indices_;
    uint32_t portColours_[256] = {};
    // The offscreen kind.
    const RowTransferOps* ops_ = &kMemoryTransferOps;
    HDC dc_ = nullptr;
    HBITMAP placeholder_ = nullptr;
    bool dibOut_ = false;
    int portDepth_ = 0;
    int portStride_ = 0;
    std::vector<uint8_t> header_; // BITMAPINFO with 256 entries
    uint8_t* load_ = nullptr;
    int loadRows_ = 0;
    int loadLimit_ = 0;
    int loadFirst_ = 0; // transfer row of the load's first row in transfer order
    int loadCount_ = 0; // rows in the load (reading: fetched; writing: its size)
    int loadFilled_ = 0;
    int position_ = 0; // transfer rows moved
    bool fromPixels_ = false;
    bool failed_ = false;
    bool reading_ = false;
};

// Row conversions through blue-green-red bytes; `pixels` pixels each. Indexed rows look their
// colours up in `colours` (0x00RRGGBB, `count` of them; missing entries are black).
void CodecRowToRgb(
    const uint8_t* row, int depth, int pixels, const uint32_t* colours, int count, uint8_t* bgr);
// Indexed depths take their indices from `indices`.
void RgbToCodecRow(const uint8_t* bgr, int depth, int pixels, const int* indices, uint8_t* row);

// A buffer of `*rows` rows of rowBytes, halving the row count until it can be had; null (and
// *rows 0) when not even one row can.
uint8_t* AllocRowBuffer(int32_t rowBytes, int32_t* rows);
void FreeRowBuffer(uint8_t* buffer);
