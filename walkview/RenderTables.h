// Module-wide tables of the software renderer: the shade tables (every palette colour at 32
// light levels in every destination pixel form), the scratch ring of reusable vertex lists,
// and the square-root table.
#pragma once

#include <cstdint>

#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "raster/PainterShade.h"

namespace ShadeTables {
// 1 when every table was allocated, else 0 (the levels reached keep their contents).
int Build();
void Free();
// Maps slots 12-15 of the device rows from environment indices to device indices; null map:
// the two are the same.
void Remap(const uint8_t* deviceIndexOf = nullptr, int entryCount = 256);
// The environment's own rows, the source of the remapping; null before Build.
ShadeSlotRow* EnvironmentRows();
} // namespace ShadeTables

namespace ScratchRing {
constexpr int kRingSize = 5;
void Reserve(int32_t n);
// Each advances its ring and returns the element block of the list it now points at.
void* NextPair1();
void* NextTriple1();
void* NextPair2();
void* NextTriple2();
} // namespace ScratchRing

void* GetBigScratch(int32_t n);
void ReserveSplitLists(int32_t n);
// The element blocks of the split lists, republished whenever they grow: one pair list and one
// triple list for each of the two levels of splitting.
extern int32_t* g_splitPairs[2];
extern int32_t* g_splitTriples[2];

void BuildSqrtTable();
Fixed FixSqrt(Fixed x);

// -4 when a list cannot be had (what was made is freed again).
int InitRenderTables();
void FreeRenderTables();
bool RenderTablesReady();
