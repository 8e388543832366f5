// Drawing ports: the base of every drawing target, the screen ports, the one current port whose
// pixel map the software painters read, the painter choice by pixel layout, the "Flash Graphics"
// switches and the copies between ports.
#pragma once
#include <cstdint>

#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"
#include "platform/Persistent.h"
#include "win32/windows.h"

class DynArray;
class K_Offscreen;
struct PainterVertex;
class PainterClip;

enum : int32_t {
    kPortOffscreen = -1,
    kPortWindow = -2,
    kPortPane = -3,
    kPortModalDialog = -4,
    kPortPrintJob = -5,
    kPortPicture = -6,
};

class Port : public Persistent {
public:
    Port() = default;
    ~Port() override = default;

    int Transfer(ChunkStream*) override { return 0; }
    virtual int Open() { return 0; }
    virtual int Close() { return 0; }
    // The display depth measured at start-up.
    virtual int GetDepth();
    virtual void GetBounds(RECT* out) const;
    // The port's DC (null for ports without one), after filling the caller's Rect when given.
    virtual HDC AcquireDC(RECT* bounds) { return nullptr; }
    virtual void ReleaseDC(HDC) {}
    virtual int BeginDraw() { return 0; }
    virtual void EndDraw() {}
    virtual void Notify(int32_t) {}
    virtual void Idle() {}
    virtual int Reserved1(int32_t record[4]);
    virtual int Reserved2(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

    // Offscreens and panes: the bounds, then the own DC.
    HDC AcquireOwnDC(RECT* bounds);

    void SelectDrawingObjects();
    void RestoreDrawingObjects();
    void EndCurrent() {}
    void AttachColorEnvironment();
    uint32_t ColorToPatternWord(const RGB16& colour) const;
    uint32_t ColorToFillWord(const RGB16& colour) const;
    const ColorEnvironment* GetColorEnvironment() const { return colorEnvironment_; }
    void SetColorEnvironment(const ColorEnvironment* env) { colorEnvironment_ = env; }

    // Copies between ports; Rects in each port's own coordinates.
    void CopyBits(Port* destination, const RECT* sourceRect, const RECT* destinationRect);
    void CopyBitsFrom(Port* source, const RECT* sourceRect, const RECT* destinationRect);
    void CopyBitsMode(
        Port* destination, const RECT* sourceRect, const RECT* destinationRect, DWORD rop);
    void CopyBitsFromMode(
        Port* source, const RECT* sourceRect, const RECT* destinationRect, DWORD rop);
    void CopyMask(Port* source, Port* mask, const RECT* sourceRect, const RECT* destinationRect);
    void CopyDeepMask(Port* source, Port* mask, const RECT* sourceRect, const RECT* maskRect,
        const RECT* destinationRect);

    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    int32_t GetReady() const { return ready_; }
    int32_t GetRequestedDepth() const { return requestedDepth_; }
    int32_t GetDepthField() const { return depth_; }
    int32_t GetNestCount() const { return nestCount_; }
    HDC GetDC() const { return dc_; }

protected:
    HDC dc_ = nullptr;
    HGDIOBJ savedBrush_ = nullptr;
    HGDIOBJ savedPen_ = nullptr;
    HDC previousDC_ = nullptr;
    HGDIOBJ savedFont_ = nullptr;
    HGDIOBJ savedBitmap_ = nullptr;
    HPALETTE savedPalette_ = nullptr;
    int32_t kind_ = 0;
    int32_t ready_ = 0;
    int32_t requestedDepth_ = 0;
    int32_t depth_ = 0;
    RECT bounds_ = {0, 0, 0, 0};
    int32_t hRes_ = 0;
    int32_t vRes_ = 0;
    int32_t nestCount_ = 0;
    const ColorEnvironment* colorEnvironment_ = nullptr;
};

// ---- Display facts, measured by MeasureDisplay (InitGraphics calls it) ----
struct DisplayFacts {
    int bitBlt = 0; // RC_BITBLT
    int rasterCaps = 0;
    int palette = 0; // RC_PALETTE
    int bitsPerPixel = 0;
    int planes = 0;
    int depth = 0; // bits x planes
    int numColors = 0;
    int sizePalette = 0;
    int numReserved = 0;
    int colorRes = 0;
};
extern DisplayFacts Display;
void MeasureDisplay();

// ---- Screen device contexts: the application palette stays selected ----
HDC GetScreenDC(HWND window);
HDC CreateMemoryDC(HDC dc);
void ReleaseScreenDC(HWND window, HDC dc);
int GetScreenDepth();
int GetDisplayBits();
int GetScreenDepthFor(const RECT* rect);
// The application palette (only on palette displays; null until the colour matching builds it).
extern HPALETTE AppPalette;

// ---- The current port ----
extern K_Offscreen* CurrentPort;
int SetCurrentPort(K_Offscreen* port);
int SelectFillRoutines(K_Offscreen* port);

// Painter signatures as the software rasteriser defines them.
typedef int (*PortPlainPainter)(Port* port, const PainterVertex* vertices, int count,
    const RGB16* fillColour, const RGB16* frameColour, PainterClip* clip, int flags, int checker);
typedef int (*PortShadedPainter)(Port* port, const PainterVertex* vertices, int count,
    Fixed* shadeLevels, int colourIndex, const RGB16* frameColour, PainterClip* clip, int flags,
    int checker);
extern PortPlainPainter CurrentFillRoutine;
extern PortShadedPainter CurrentTexturedFillRoutine;
// The painters' option that closes frames at the corners their lines leave out
// (kPaintCloseFrames).
constexpr int kPainterCloseFrames = 0x40;

// Destination layouts the painters and span fillers know.
enum PixelLayout : int {
    kLayoutNone = 0,
    kLayoutPlanar4, // four 1-bit planes
    kLayoutPacked4, // one 4-bit plane
    kLayout8,
    kLayout16,
    kLayout24,
    kLayout32,
    kLayoutCount,
};
PixelLayout PixelLayoutOf(int planes, int bitsPerPixel);

// One entry of the painter choice. A pending entry names a layout whose painters are not in
// the rasteriser yet: it is chosen, installs nothing and answers 0, so drawing stays on GDI.
struct PainterPair {
    const char* name;
    PortPlainPainter plain;
    PortShadedPainter shaded;
};
struct PainterTable {
    PainterPair plain[kLayoutCount];
    PainterPair depthBuffered[kLayoutCount];
};
// The rasteriser's table, installed by the layer that links it; null installs nothing.
void SetPainterTable(const PainterTable* table);
// The entry SelectFillRoutines chose last (null when it chose none).
const PainterPair* LastPainterPair();

// Depth-buffer module services: capability AND request; the size change of a port.
extern int (*DepthBufferActiveHook)();
extern void (*DepthBufferResizeHook)(int oldWidth, int oldHeight, int newWidth, int newHeight);

// ---- Services of the 3-D pipeline, installed by the layer that links it ----
// Depth-buffer switches answer the previous setting; the shade tables answer 1 when built.
struct PipelineServices {
    int (*setDepthBufferRequest)(int flag);
    int (*setDepthWriteFullBuffer)(int flag);
    int (*setDepthTestFullBuffer)(int flag);
    void (*resetDepthBuffers)();
    // The depth-only fill: the plain painter's arguments, writes depths and no pixel.
    PortPlainPainter depthOnlyPainter;
    int (*buildShadeTables)();
    void (*freeShadeTables)();
};
// Null removes them: depth writes answer 0 and start-up builds no shade tables.
void SetPipelineServices(const PipelineServices* services);
const PipelineServices* GetPipelineServices();

// ---- "Flash Graphics" ----
int SuspendFlashGraphics(int on);
int SetFlashGraphicsEnabled(int on);
int IsFlashGraphicsEnabled();
int IsFlashGraphicsSuspended();
int IsFlashGraphicsAvailable();
void SetFlashGraphicsAvailable();

// ---- Screen ports and the shared offscreens ----
extern DynArray* ScreenPortList;
extern K_Offscreen* WindowOffscreen;
extern K_Offscreen* PictureOffscreen;
int InitScreenPorts();
void ShutdownScreenPorts();
K_Offscreen* FindLargestScreenPort(RECT* rect);

// ---- Copies ----
void BlitRect(
    HDC source, HDC destination, const RECT* sourceRect, const RECT* destinationRect, DWORD rop);
void MaskedBlit(HDC source, HDC mask, HDC destination, const RECT* sourceRect, const RECT* maskRect,
    const RECT* destinationRect);
void SoftwareCopyScaled(
    K_Offscreen* source, K_Offscreen* destination, const RECT* sourceRect, const RECT* destRect);
void SoftwareCopyFrom(
    K_Offscreen* destination, K_Offscreen* source, const RECT* sourceRect, const RECT* destRect);
// Called after each row of a software copy (the texture store's progress); null does nothing.
extern void (*SoftwareCopyRowHook)(int row, int rows);
