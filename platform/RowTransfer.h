// Moving rows between an offscreen and the rows of an image codec: 4 or 8-bit indices of a
// palette, 16-bit 5-5-5 words, 24-bit blue-green-red or 32-bit blue-green-red-zero pixels. Every
// converted row passes through a row of blue-green-red bytes; indexed sides are matched in HSV,
// optionally with error diffusion, and writes may apply a gamma. Rows move in loads as large as
// memory allows.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "win32/windows.h"

class DynArray;
class K_Offscreen;

enum : int {
    kTransferTopFirst = 1, // reverses the kind's own row order
    kTransferDiffuse = 4, // error diffusion by halving
    kTransferDiffuse32 = 8, // error diffusion in 32nds (takes precedence)
    kTransferRect = 16,
    kTransferGamma = 0x20,
};

class RowTransfer;

// The operations of a transfer kind, in slot order. The offscreen kind moves its port rows
// through GetDIBits and SetDIBits on the offscreen's DC, bottom row first; the memory kind
// copies them through the offscreen's row table, top row first.
struct RowTransferOps {
    int (RowTransfer::*readRows)(uint8_t* buffer, int count, int rowIndex, int rowBytes);
    int (RowTransfer::*writeRows)(const uint8_t* buffer, int count, int rowIndex, int rowBytes);
    int (RowTransfer::*initRead)(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int (RowTransfer::*initWrite)(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    void (RowTransfer::*destroy)();
    int (RowTransfer::*fillFromPixels)();
    int (RowTransfer::*fetchPortRows)(uint8_t* buffer, int rows);
    int (RowTransfer::*storePortRows)(const uint8_t* buffer, int rows);
    int (RowTransfer::*setup)(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int (RowTransfer::*begin)();
    void (RowTransfer::*end)();
    int (RowTransfer::*buildPortColorList)();
};
extern const RowTransferOps kOffscreenTransferOps;
extern const RowTransferOps kIndexedTransferOps;
extern const RowTransferOps kDirectTransferOps;
// GetDIBits as the offscreen kind calls it; tests replace it to make a fetch fail.
extern int (*RowTransferGetDIBits)(
    HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

class RowTransfer {
public:
    RowTransfer() = default;
    RowTransfer(const RowTransfer&) = delete;
    RowTransfer& operator=(const RowTransfer&) = delete;
    // A transfer still open is ended first: pending rows are written.
    ~RowTransfer();

    // The offscreen chooses its kind's table and init. rect (with kTransferRect) picks the
    // rows; codec depth 4, 8, 24 or 32 (16 too for memory offscreens); colours: the codec's
    // RGB16 list, or null for the offscreen's own. 0, or -1 with nothing held.
    int OpenForRead(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int OpenForWrite(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    // Ends the transfer through its kind (pending rows are written); it may be opened again.
    void Close();
    // The exponent of kTransferGamma.
    void SetGamma(double gamma) { gamma_ = gamma; }

    // ---- The kinds' operations (the tables' entries) ----
    // Rows in the transfer's order: without kTransferTopFirst the offscreen kind's bottom row
    // comes first and the memory kind's top row; the flag reverses both. The row index is not
    // used. Reading answers the rows delivered (fewer when the rows ran out), -1 on an error;
    // writing answers the rows taken, 0 on an error.
    int ReadRows(uint8_t* buffer, int count, int rowIndex, int rowBytes);
    int WriteRows(const uint8_t* buffer, int count, int rowIndex, int rowBytes);
    int InitRead(K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int InitWrite(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    // Ends the transfer and frees it (it was made with new).
    void Destroy();
    // The next rows read pixel by pixel, when the offscreen cannot deliver them whole.
    int FillFromPixels();
    int ReadScanLines(uint8_t* buffer, int rows);
    int WriteScanLines(const uint8_t* buffer, int rows);
    int ReadTableRows(uint8_t* buffer, int rows);
    int WriteTableRows(const uint8_t* buffer, int rows);
    int Setup(K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int Begin();
    void End();
    int BeginMemory();
    void EndMemory();
    int BuildPortColorList();
    // The memory offscreens' own inits: port depth 8 (indexed) or 16 (direct).
    int InitIndexedRead(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int InitIndexedWrite(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int InitDirectRead(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int InitDirectWrite(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);
    int SetupMemory(
        K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours, int flags);

    // Set by the offscreen before its init runs.
    void UseOps(const RowTransferOps& ops) { ops_ = &ops; }
    const RowTransferOps& Ops() const { return *ops_; }

    // The port bounds and their height; the rows and codec row bytes of the transfer (rows
    // of the true pixel width).
    RECT GetRect() const { return bounds_; }
    int GetHeight() const { return bounds_.bottom - bounds_.top; }
    int GetRows() const { return rows_; }
    int GetRowBytes() const;
    int GetDepth() const { return codecDepth_; }
    // The codec's colour list (indexed codec depths), which a codec takes as its palette.
    const DynArray* GetPalette() const { return codecList_; }

    // Port rows per load, whether the last load came pixel by pixel, and whether rows pass
    // through the blue-green-red rows at all.
    int GetLoadRows() const { return loadRows_; }
    bool LoadCameFromPixels() const { return fromPixels_; }
    bool Converts() const { return convert_; }
    // Caps the rows of each load (0: as many as memory allows); before the first row moves.
    void SetLoadLimit(int rows);

    // One 8-bit channel under kTransferGamma: 256 x (value / 256) ^ (1 / gamma).
    static uint8_t GammaValue(uint8_t value, double gamma);

private:
    int Open(K_Offscreen* port, int direction, const RECT* rect, int depth,
        const DynArray* colours, int flags);
    // Shared steps of the two inits and the two set-ups.
    int InitMemory(K_Offscreen* port, int direction, int portDepth, const RECT* rect, int depth,
        const DynArray* colours, int flags);
    int SetupCommon(K_Offscreen* port, const RECT* rect, int depth, const DynArray* colours,
        int flags, bool memory);
    // Whether rows are converted (always, or unless both sides agree), the matcher and the
    // buffers; -1 without memory.
    int PrepareConversion(bool sameSides, bool always);
    // Whether the indexed side being produced takes error diffusion.
    bool Dithers() const;
    // What both ends give back: pending rows written, buffers and lists freed.
    void Finish();
    bool TopFirst() const;
    // The topmost offscreen row of a band of `rows` transfer rows starting at transfer row t.
    int BandTop(int t, int rows) const;
    int FillRgbRows();
    int FlushRgbRows();
    int StoreLoad();
    int ReadUnconverted(uint8_t* buffer, int count, int rowBytes);
    int WriteUnconverted(const uint8_t* buffer, int count, int rowBytes);
    bool EnsureLoad();
    int LoadCapacity() const { return loadLimit_ > 0 ? std::min(loadLimit_, rows_) : rows_; }
    // The blue-green-red rows only pass between a load and the codec: a few rows at a time
    // serve (the port rows still move in loads as large as memory allows).
    int RgbCapacity() const { return std::min(LoadCapacity(), kRgbRows); }
    static constexpr int kRgbRows = 32;
    void DitherRows(uint8_t* rows, int count, const uint32_t* colours, int colourCount);
    void ApplyGamma(uint8_t* rows, int count) const;
    static int ColoursOf(const DynArray* list, uint32_t* out);

    const RowTransferOps* ops_ = &kOffscreenTransferOps;
    bool memory_ = false;
    int direction_ = 0;
    K_Offscreen* port_ = nullptr;
    int codecDepth_ = 0;
    int portDepth_ = 0;
    int portRowBytes_ = 0;
    int flags_ = 0;
    const DynArray* codecList_ = nullptr; // the given list or the port list
    DynArray* portList_ = nullptr; // owned
    ColourMatcher matcher_;
    bool matcherMade_ = false;
    RECT bounds_ = {0, 0, 0, 0};
    RECT rect_ = {0, 0, 0, 0};
    int rows_ = 0; // rows of the transfer rectangle
    double gamma_ = 1.0;
    uint32_t codecColours_[256] = {};
    int codecCount_ = 0;
    uint32_t portColours_[256] = {};
    int portCount_ = 0;
    // The offscreen kind.
    HDC dc_ = nullptr;
    bool drawing_ = false;
    bool locked_ = false;
    bool dibOut_ = false;
    std::vector<uint8_t> header_; // BITMAPINFO with 256 entries
    // Port rows (the read or write buffer) and blue-green-red rows.
    uint8_t* load_ = nullptr;
    int loadRows_ = 0;
    int loadLimit_ = 0;
    uint8_t* rgb_ = nullptr;
    int rgbRows_ = 0;
    int rgbRowBytes_ = 0;
    int rgbPixels_ = 0;
    std::vector<int32_t> error_[2];
    int errorRow_ = 0;
    // Progress, in transfer rows.
    int rgbFilled_ = 0;
    int rgbIndex_ = 0;
    int loadCount_ = 0; // rows of the current load
    int loadIndex_ = 0; // reading: next row of the load
    int loadFilled_ = 0; // writing: rows put into the load
    int currentRow_ = 0; // reading: rows taken from the offscreen
    int scanPosition_ = 0; // writing: rows stored into the offscreen
    int delivered_ = 0; // reading: rows handed to the codec
    int accepted_ = 0; // writing: rows taken from the codec
    bool begun_ = false;
    bool convert_ = false;
    bool failed_ = false;
    bool fromPixels_ = false;
};

// Frees a transfer through its kind's destroy, for owners holding it in a unique_ptr.
struct RowTransferDisposer {
    void operator()(RowTransfer* t) const
    {
        if (t)
            t->Destroy();
    }
};

// Row conversions through blue-green-red bytes; `pixels` pixels each. Indexed rows look their colours up in `colours`
// (0x00RRGGBB, `count` of them; missing entries are black).
void CodecRowToRgb(const uint8_t* row, int depth, int pixels, const uint32_t* colours, int count,
    uint8_t* bgr);
// Indexed depths take the matcher's index of each pixel (0 without a matcher).
void RgbToCodecRow(
    const uint8_t* bgr, int depth, int pixels, ColourMatcher* matcher, uint8_t* row);

// A buffer of `*rows` rows of rowBytes, halving the row count until it can be had; null (and
// *rows 0) when not even one row can.
uint8_t* AllocRowBuffer(int32_t rowBytes, int32_t* rows);
void FreeRowBuffer(uint8_t* buffer);
