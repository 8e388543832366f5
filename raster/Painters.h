// The polygon painters, their span routines and line drawers, one set per destination layout.
// Painters draw into the current port (the current-port cache) and return the contract's
// results: 1 drew or had nothing to draw, 0 asked for nothing or the polygon covers no row.
#pragma once
#include "raster/PainterMasks.h"
#include "raster/PainterTypes.h"

// Plain and shaded painters with their depth-buffered twins.
int FillPolygon16(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygon16(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygonZ16(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygonZ16(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygon24(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygon24(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygonZ24(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygonZ24(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygon32(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygon32(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygonZ32(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygonZ32(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygon8(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygon8(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);

// Line drawers: end points in 16.16, already clipped; the far end is never drawn.
void DrawLine16(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawLineZ16(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawLine24(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawLineZ24(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawLine32(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawLineZ32(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void PlotLine8(Port* port, Fixed x0, Fixed y0, Fixed x1, Fixed y1, const RGB16* colour);

// Line set-up: integer device end points (low 16 bits count), clipped, then drawn.
void DrawClippedLine16(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawClippedLineZ16(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawClippedLine24(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawClippedLineZ24(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawClippedLine32(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawClippedLineZ32(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawSegmentInClip8(Port* port, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    const RGB16* colour, PainterClip* clip);

// Span routines. words: colour word of even rows, then of odd rows.
void SolidSpan16(SpanTarget t, int row, int width, const uint32_t words[2]);
void CheckerSpan16(SpanTarget t, int row, int width, const uint32_t words[2]);
void SolidSpan24(SpanTarget t, int row, int width, const uint32_t words[2]);
void CheckerSpan24(SpanTarget t, int row, int width, const uint32_t words[2]);
void SolidSpan32(SpanTarget t, int row, int width, const uint32_t words[2]);
void CheckerSpan32(SpanTarget t, int row, int width, const uint32_t words[2]);
// The solid spans of the packed layouts store their whole words VectorBytes at a time: 16 for
// every caller; the painters' own walks take 32 or 64 where the processor has AVX2 or AVX-512.
// They are inlined into those walks, which are compiled for that instruction set: a caller
// includes their definitions (raster/PainterPacked.h).
template <int VectorBytes = 16>
[[gnu::always_inline]] inline void FillSpan8(
    SpanTarget t, int rowParity, int width, const uint32_t words[2]);
void FillCheckerSpan8(SpanTarget t, int rowParity, int width, const uint32_t words[2]);

// Shaded and depth-tested spans. The depth-tested ones take the target's DepthRows, filled by
// SetupDepthRows for the span's first pixel.
void ShadedSpan16(SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp);
void ShadedCheckerSpan16(
    SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp);
void SolidSpanZ16(SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void CheckerSpanZ16(
    SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void ShadedSpanZ16(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* ramp);
void ShadedCheckerSpanZ16(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* ramp);
// The ramp of a palette colour from the shade tables; 0 while there are none.
int BuildShadeRamp16(int colourIndex, ShadeRamp* ramp);
void ShadedSpan24(SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp);
void ShadedCheckerSpan24(
    SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp);
void SolidSpanZ24(SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void CheckerSpanZ24(
    SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void ShadedSpanZ24(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* ramp);
void ShadedCheckerSpanZ24(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* ramp);
// The ramp of a palette colour from the shade tables; 0 while there are none.
int BuildShadeRamp24(int colourIndex, ShadeRamp* ramp);
void ShadedSpan32(SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp);
void ShadedCheckerSpan32(
    SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp);
void SolidSpanZ32(SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void CheckerSpanZ32(
    SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void ShadedSpanZ32(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* ramp);
void ShadedCheckerSpanZ32(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* ramp);
// The ramp of a palette colour from the shade tables; 0 while there are none.
int BuildShadeRamp32(int colourIndex, ShadeRamp* ramp);
void FillShadedSpan8(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t* stepRow);
void FillShadedCheckerSpan8(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow);
// The four ramps of shade table slots 12, 13, 14 and 15; 0 while there are no tables.
int BuildShadeRamps8(int colourIndex, ShadeRamp ramps[4]);

// Where a span of the current port starts: column xs of polygon row y.
SpanTarget SpanTarget16(int xs, int y);
SpanTarget SpanTarget24(int xs, int y);
SpanTarget SpanTarget32(int xs, int y);
SpanTarget SpanTarget8(int xs, int y);

// The 8-bit depth-buffered twins, their spans and lines. The depth-tested spans take the
// target's DepthRows, filled by SetupDepthRows for the span's first pixel.
int FillPolygonZ8(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygonZ8(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
void PlotLineZ8(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawSegmentInClipZ8(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void FillSpanZ8(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void FillCheckerSpanZ8(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void FillShadedSpanZ8(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow,
    const int32_t* stepRow);
void FillShadedCheckerSpanZ8(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow);

// 4-bit packed destinations: eight indices to a word, the even column in the high nibble.
// Colour words: even rows, then odd rows. The shaded spans take the ramps of cells c3 and c2
// (odd rows, checkerboard) or c1 and c0 (even rows) as odd-pixel and even-pixel ramps.
int FillPolygon4(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygon4(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygonZ4(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker);
int FillShadedPolygonZ4(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
void DrawLine4(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void PlotLineZ4(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawClippedLine4(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawSegmentInClipZ4(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
template <int VectorBytes = 16>
[[gnu::always_inline]] inline void SolidSpan4(
    SpanTarget t, int rowParity, int width, const uint32_t words[2]);
void CheckerSpan4(SpanTarget t, int rowParity, int width, const uint32_t words[2]);
void FillSpanZ4(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void FillCheckerSpanZ4(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2]);
void ShadedSpan4(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t* stepRow);
void ShadedCheckerSpan4(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow);
void FillShadedSpanZ4(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow,
    const int32_t* stepRow);
void FillShadedCheckerSpanZ4(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow);
SpanTarget SpanTarget4(int xs, int y);
// The four ramps of shade table slots 8 to 11 (cells c3, c2, c1, c0); 0 while there are none.
int BuildShadeRamps4(int colourIndex, ShadeRamp ramps[4]);

// Four-plane destinations: the same colours and cells as 4-bit packed, one bit per plane.
// Plane words: 2k + row parity (lines: 2k + colour toggle) for plane k.
int FillPolygonPlanar(Port* port, const PainterVertex* v, int n, const RGB16* fill,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillShadedPolygonPlanar(Port* port, const PainterVertex* v, int n, Fixed* levels,
    int colourIndex, const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillPolygonZPlanar(Port* port, const PainterVertex* v, int n, const RGB16* fill,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
int FillShadedPolygonZPlanar(Port* port, const PainterVertex* v, int n, Fixed* levels,
    int colourIndex, const RGB16* frame, PainterClip* clip, int flags, int checker);
void DrawLinePlanar(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawLineZPlanar(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,
    const RGB16* colour);
void DrawClippedLinePlanar(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
void DrawClippedLineZPlanar(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip);
// The eight plane words of a pair of colour words.
void PlaneWordsOf(const uint32_t words[2], uint32_t planeWords[8]);
template <int VectorBytes = 16>
[[gnu::always_inline]] inline void SolidSpanPlanar(
    SpanTarget t, int rowParity, int width, const uint32_t planeWords[8]);
void CheckerSpanPlanar(SpanTarget t, int rowParity, int width, const uint32_t planeWords[8]);
void SolidSpanZPlanar(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t planeWords[8]);
void CheckerSpanZPlanar(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t planeWords[8]);
void ShadedSpanPlanar(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t* stepRow);
void ShadedCheckerSpanPlanar(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow);
void ShadedSpanZPlanar(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow,
    const int32_t* stepRow);
void ShadedCheckerSpanZPlanar(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow);
// Word of column xs in plane 0, its index 0..31; rowBytes is one plane row.
SpanTarget SpanTargetPlanar(int xs, int y);
int BuildShadeRampsPlanar(int colourIndex, ShadeRamp ramps[4]);

// The depth-only fill: the plain painter's arguments and results (colours and checkerboard
// unused), depths written where the test passes, no pixel touched.
int FillPolygonDepthOnly(Port* port, const PainterVertex* v, int n, const RGB16* fill,
    const RGB16* frame, PainterClip* clip, int flags, int checker);
// Depth z, then z + step, ... into the cells of length pixels that pass, modulo 2^32.
void FillDepthSpan(const DepthRows& rows, uint32_t z, Fixed step, int length);
void PlotLineDepth(Port* port, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1);
void DrawSegmentInClipDepth(Port* port, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, PainterClip* clip);
