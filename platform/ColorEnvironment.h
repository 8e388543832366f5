// Colour environment: turns an editor colour into the pixel words a port's painters write, and
// palette indices into colours and back.
#pragma once
#include <cstdint>

#include "win32/windows.h"

class DynArray;

// The editor's colour record: three 16-bit channels (an 8-bit value times 257 or 256).
struct RGB16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// One environment per display depth. Palette depths map a colour through a 16 x 16 x 16 inverse
// table whose words hold the nearest index (byte 3) and a 2 x 2 dither cell (all four bytes);
// direct depths through three channel tables probed from GDI. The virtual operations let the
// painters' test doubles stand in for a real environment.
class ColorEnvironment {
public:
    struct Entry {
        uint16_t red, green, blue; // 8-bit values
        int16_t index; // pixel value
    };

    ColorEnvironment() = default;
    ColorEnvironment(const ColorEnvironment&) = delete;
    ColorEnvironment& operator=(const ColorEnvironment&) = delete;
    virtual ~ColorEnvironment() { Destroy(); }

    // Depth 0 or less means the display's. Answers 1 when the tables were built.
    int Init(int depth);
    void Destroy();

    // The raw table word: the direct pixel word, or the inverse table's cell.
    virtual uint32_t LookupColor(const RGB16& colour) const;
    // Solid word: the pixel value replicated through 32 bits where a pixel is narrower.
    virtual uint32_t ColorToFillWord(const RGB16& colour) const;
    // Pattern word: direct depths give the direct word; palette depths their 2 x 2 dither cell.
    virtual uint32_t ColorToPatternWord(const RGB16& colour) const;
    // Bits per pixel the environment serves; 0 when unknown.
    virtual int GetDepth() const { return depth_; }
    // Palette depths: the index of the nearest entry; direct depths answer 0.
    virtual int IndexOf(const RGB16& colour) const;
    // The entry's colour with channels = 8-bit value x 256; black outside the palette.
    virtual RGB16 IndexToColor16(int index) const;
    // The entry's 8-bit channels in 16-bit slots; black outside the palette.
    RGB16 IndexToColor(int index) const;
    // Number of palette entries (0 for direct depths).
    virtual int GetEntryCount() const { return count_; }

    int IsValid() const { return valid_; }
    int IsDirectMode() const { return directMode_; }
    const Entry* GetEntries() const { return entries_; }
    const uint32_t* GetInverseTable() const { return inverse_; }
    const uint32_t* GetChannelTable(int channel) const { return channels_[channel]; }

    // Builds the inverse table (or accepts probed channel tables); 1 on success.
    int BuildInverseTable();
    // Fills one inverse cell with the dither of four entries for the cell's centre colour.
    void FillInverseCell(int red4, int green4, int blue4);

private:
    int BuildChannelTables();
    void FreeChannelTables();

    uint32_t* inverse_ = nullptr;
    int32_t valid_ = 0;
    Entry* entries_ = nullptr;
    int32_t count_ = 0;
    uint32_t* channels_[3] = {nullptr, nullptr, nullptr};
    int16_t probeWidth_ = 0, probeHeight_ = 0, probeRowBytes_ = 0, probePlanes_ = 0,
            probeBitsPerPixel_ = 0, probeDepth_ = 0;
    uint8_t* probeBits_ = nullptr;
    int32_t layoutKnown_ = 0;
    int32_t directMode_ = 0;
    HGDIOBJ savedBitmap_ = nullptr;
    HPALETTE savedPalette_ = nullptr;
    HPALETTE palette_ = nullptr;
    HBITMAP probe_ = nullptr;
    HDC dc_ = nullptr;
    int depth_ = 0;
};

// Quantises an 8-bit channel to the inverse table's 4 bits.
inline int QuantiseChannel(int v) { return (v - (v >> 4) + 8) >> 4; }

// The colour state of the display, built at start-up: the application palette (8-bit palette
// displays), the DIB colour tables and the environments. Answers 1 when every environment is
// valid. Environments live as long as the program (ports keep pointers to them); a restart
// rebuilds them in place.
int InitColorEnvironments(HINSTANCE instance = nullptr);
void ShutdownColorEnvironments();
// The environment of a depth (1, 4, 8, 16, 24, 32); depths 1 and 4 share the 16-colour one.
// Null before start-up or for other depths.
const ColorEnvironment* GetColorEnvironment(int depth);
// The 8-bit environment, the default one.
const ColorEnvironment* GetDefaultColorEnvironment();

// Index in the 8-bit environment (0 without one) and its colour (black without one).
int Color2Index(const RGB16& colour);
RGB16 Index2Color(int index);

// The 237 application colours (RGB16, channels = 8-bit value x 257), built once.
const DynArray* BuildAppColorTable();
// Builds the colour tables and, on 8-bit palette displays, the application palette; answers the
// number of entries realised.
int BuildAppPalette(HINSTANCE instance);
// Realises the application palette in the window's DC; 0 without one.
int RealizeAppPalette(HWND window);
void FreeAppPalettes();
// The application palette; null except on 8-bit palette displays.
HPALETTE GetAppPalette();

// The colour tables given to palettised DIB sections: 0x00RRGGBB entries, 256 or 16 of them.
const uint32_t* GetColorTable256();
const uint32_t* GetColorTable16();

// The 16 standard colours as 0x00RRGGBB.
extern const uint32_t kStandardColors16[16];

// The layout of a bitmap as the probes read it. Handles and addresses take whole pointers here;
// the record keeps the size word callers check.
struct BitmapRecord {
    int32_t size;
    HDC dc;
    HBITMAP bitmap;
    int32_t width, height, absoluteHeight, rowBytes;
    void* bits;
    void* bitsAgain;
    int32_t planes, bitsPerPixel, depth, reserved, limit, reserved2;
};
enum {
    kBitmapRecordSize = 60
};
// Fills the record; 60, or -3 when recordSize is not 60, -4 when the bitmap cannot be read.
int BitmapInfo(HDC dc, HBITMAP bitmap, int recordSize, BitmapRecord* record);

// Nearest palette entry in HSV space, cached per reduced RGB key.
class ColourMatcher {
public:
    ColourMatcher() = default;
    ColourMatcher(const ColourMatcher&) = delete;
    ColourMatcher& operator=(const ColourMatcher&) = delete;
    ~ColourMatcher() { Destroy(); }

    // colours: a list of RGB16. Bit depths are limited to 1..8. 0, or -1 without memory.
    int Init(const DynArray* colours, int redBits, int greenBits, int blueBits);
    void Destroy();
    int Match(int red, int green, int blue);
    int GetRedBits() const { return redBits_; }
    int GetGreenBits() const { return greenBits_; }
    int GetBlueBits() const { return blueBits_; }
    int GetPaletteSize() const { return paletteSize_; }

private:
    int Nearest(int red, int green, int blue) const;

    int32_t redBits_ = 0, greenBits_ = 0, blueBits_ = 0;
    int32_t paletteSize_ = 0;
    DynArray* hsv_ = nullptr;
    DynArray* cache_ = nullptr;
    int32_t cacheSize_ = 0;
};

// Hue, saturation and value of an 8-bit colour, each 0..255.
void RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value);
