// Colour environment: turns an editor colour into the pixel words a port's painters write, and
// palette indices into colours and back.
#pragma once
#include <cstdint>

// The editor's colour record: three 16-bit channels (an 8-bit value times 257 or 256).
struct RGB16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

class ColorEnvironment {
public:
    virtual ~ColorEnvironment() = default;
    // Solid word: the pixel value replicated through 32 bits where a pixel is narrower.
    virtual uint32_t ColorToFillWord(const RGB16& colour) const = 0;
    // Pattern word: direct depths give the direct word; palette depths their 2 x 2 dither cell.
    virtual uint32_t ColorToPatternWord(const RGB16& colour) const = 0;
    // Bits per pixel the environment serves; 0 when unknown.
    virtual int GetDepth() const { return 0; }
    // Palette depths: the index of the nearest entry; direct depths answer 0.
    virtual int IndexOf(const RGB16& colour) const { return 0; }
    // The entry's colour with channels = 8-bit value x 256; black outside the palette.
    virtual RGB16 IndexToColor16(int index) const { return RGB16{0, 0, 0}; }
    // Number of palette entries (0 for direct depths).
    virtual int GetEntryCount() const { return 0; }
};

// The environments of the display, built at start-up. Until the full colour matching arrives
// these match by nearest entry (no dither cells): the 8-bit one holds the display's palette on
// palette displays, a colour cube with a grey ramp elsewhere; the 4-bit one the 16 standard
// colours; the direct ones pack 5-5-5, BGR or BGRX pixels.
int InitColorEnvironments();
void ShutdownColorEnvironments();
// The environment of a depth (1, 4, 8, 16, 24, 32); depths 1 and 4 share the 16-colour one.
// Null before start-up or for other depths.
const ColorEnvironment* GetColorEnvironment(int depth);
// The 8-bit environment, the default one.
const ColorEnvironment* GetDefaultColorEnvironment();

// Index in the 8-bit environment (0 without one) and its colour (black without one).
int Color2Index(const RGB16& colour);
RGB16 Index2Color(int index);

// The colour tables given to palettised DIB sections: 0x00RRGGBB entries, 256 or 16 of them.
const uint32_t* GetColorTable256();
const uint32_t* GetColorTable16();

// The 16 standard colours as 0x00RRGGBB.
extern const uint32_t kStandardColors16[16];
