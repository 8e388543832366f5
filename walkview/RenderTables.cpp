#include "walkview/RenderTables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ColorEnvironment.h"
#include "walkview/ObserverView.h"
#include "walkview/SurfaceOutlineTexture.h"

// ---- Shade tables ----

namespace {

ShadeSlotRow* deviceRows = nullptr;
ShadeSlotRow* environmentRows = nullptr;

size_t SlotBytes(int slot)
{
    if (slot < 16)
        return 256;
    return slot == 19 ? 256 * 2 : 256 * 4;
}

void FreeRows(ShadeSlotRow*& rows)
{
    if (rows == nullptr)
        return;
    for (int level = 0; level < kShadeLevels; level++)
        for (int slot = 0; slot < kShadeSlots; slot++)
            std::free(rows[level][slot]);
    std::free(rows);
    rows = nullptr;
}

uint8_t* SlotData(ShadeSlotRow* rows, int level, int slot)
{
    return static_cast<uint8_t*>(rows[level][slot]);
}

void StoreBoth(int level, int slot, int index, uint8_t v)
{
    SlotData(deviceRows, level, slot)[index] = v;
    SlotData(environmentRows, level, slot)[index] = v;
}

template <typename T>
void StoreBothWide(int level, int slot, int index, T v)
{
    static_cast<T*>(deviceRows[level][slot])[index] = v;
    static_cast<T*>(environmentRows[level][slot])[index] = v;
}

} // namespace

int ShadeTables::Build()
{
    Free();
    deviceRows = static_cast<ShadeSlotRow*>(std::calloc(kShadeLevels, sizeof(ShadeSlotRow)));
    environmentRows = static_cast<ShadeSlotRow*>(std::calloc(kShadeLevels, sizeof(ShadeSlotRow)));
    bool ok = deviceRows != nullptr && environmentRows != nullptr;
    // Every environment that exists gets its slots, whatever the display's depth: offscreens
    // of any depth are drawn through these tables.
    const ColorEnvironment* env4 = GetColorEnvironment(4);
    const ColorEnvironment* env8 = GetColorEnvironment(8);
    const ColorEnvironment* env16 = GetColorEnvironment(16);
    const ColorEnvironment* env24 = GetColorEnvironment(24);
    const ColorEnvironment* env32 = GetColorEnvironment(32);
    for (int level = 0; ok && level < kShadeLevels; level++) {
        for (int slot = 0; slot < kShadeSlots && ok; slot++) {
            deviceRows[level][slot] = std::calloc(1, SlotBytes(slot));
            environmentRows[level][slot] = std::calloc(1, SlotBytes(slot));
            ok = deviceRows[level][slot] != nullptr && environmentRows[level][slot] != nullptr;
        }
        if (!ok)
            break;
        for (int r = 0; r < 256; r++) {
            const RGB16 c = env8 ? env8->IndexToColor16(r) : RGB16{0, 0, 0};
            auto darken = [level](uint16_t channel) {
                const int v = channel >> 8;
                return uint16_t(((v * (31 - level) + 15) / 31) << 8);
            };
            const RGB16 shaded = {darken(c.red), darken(c.green), darken(c.blue)};
            if (env4 != nullptr) {
                const uint32_t word = env4->ColorToPatternWord(shaded);
                for (int k = 0; k < 4; k++) {
                    const uint8_t b = uint8_t(word >> (24 - 8 * k));
                    StoreBoth(level, 8 + k, r, uint8_t(b | (b << 4)));
                }
            }
            if (env8 != nullptr) {
                const uint32_t word = env8->ColorToPatternWord(shaded);
                for (int k = 0; k < 4; k++)
                    StoreBoth(
                        level, 12 + k, r, level == 0 ? uint8_t(r) : uint8_t(word >> (24 - 8 * k)));
            }
            if (env32 != nullptr)
                StoreBothWide<uint32_t>(level, 18, r, env32->ColorToFillWord(shaded));
            if (env24 != nullptr)
                StoreBothWide<uint32_t>(level, 20, r, env24->ColorToFillWord(shaded));
            if (env16 != nullptr)
                StoreBothWide<uint16_t>(level, 19, r, uint16_t(env16->ColorToFillWord(shaded)));
        }
    }
    ShadeDeviceRows = deviceRows;
    Remap();
    return ok ? 1 : 0;
}

void ShadeTables::Free()
{
    if (ShadeDeviceRows == deviceRows)
        ShadeDeviceRows = nullptr;
    FreeRows(deviceRows);
    FreeRows(environmentRows);
}

void ShadeTables::Remap(const uint8_t* deviceIndexOf, int entryCount)
{
    if (deviceRows == nullptr || environmentRows == nullptr)
        return;
    if (entryCount > 256)
        entryCount = 256;
    for (int level = 0; level < kShadeLevels; level++)
        for (int slot = 12; slot < 16; slot++) {
            uint8_t* dev = SlotData(deviceRows, level, slot);
            const uint8_t* env = SlotData(environmentRows, level, slot);
            if (dev == nullptr || env == nullptr)
                continue;
            for (int i = 0; i < entryCount; i++)
                dev[i] = deviceIndexOf ? deviceIndexOf[env[i]] : env[i];
        }
}

ShadeSlotRow* ShadeTables::EnvironmentRows() { return environmentRows; }

// ---- Scratch lists ----

namespace {

enum {
    kPair1,
    kTriple1,
    kPair2,
    kTriple2,
    kRingCount
};

DynArray* rings[kRingCount][ScratchRing::kRingSize] = {};
int cursors[kRingCount] = {-1, -1, -1, -1};
DynArray* bigScratch = nullptr;
DynArray* splitLists[4] = {};

DynArray* MakeLocked(int32_t elementSize)
{
    DynArray* list = DynArray::Create(0, elementSize, 8);
    if (list != nullptr)
        list->Lock();
    return list;
}

void Regrow(DynArray* list, int32_t count)
{
    list->Unlock();
    list->SetCount(count);
    list->Lock();
}

void DestroyLocked(DynArray*& list)
{
    if (list == nullptr)
        return;
    while (list->GetLockCount() > 0)
        list->Unlock();
    list->Destroy();
    list = nullptr;
}

void* Next(int ring)
{
    int& c = cursors[ring];
    c = c == ScratchRing::kRingSize - 1 ? 0 : c + 1;
    DynArray* list = rings[ring][c];
    return list ? list->ItemPtr(0) : nullptr;
}

void PublishSplitLists()
{
    for (int k = 0; k < 2; k++) {
        DynArray* pairs = splitLists[2 * k];
        DynArray* triples = splitLists[2 * k + 1];
        g_splitPairs[k] = pairs ? static_cast<int32_t*>(pairs->ItemPtr(0)) : nullptr;
        g_splitTriples[k] = triples ? static_cast<int32_t*>(triples->ItemPtr(0)) : nullptr;
    }
}

Fixed sqrtTable[192];

} // namespace

int32_t* g_splitPairs[2] = {};
int32_t* g_splitTriples[2] = {};

void ScratchRing::Reserve(int32_t n)
{
    if (rings[kPair1][0] == nullptr || rings[kPair1][0]->GetCount() >= 4 * n)
        return;
    for (auto& ring : rings)
        for (DynArray* list : ring)
            Regrow(list, 4 * n);
}

void* ScratchRing::NextPair1() { return Next(kPair1); }
void* ScratchRing::NextTriple1() { return Next(kTriple1); }
void* ScratchRing::NextPair2() { return Next(kPair2); }
void* ScratchRing::NextTriple2() { return Next(kTriple2); }

void* GetBigScratch(int32_t n)
{
    if (bigScratch == nullptr)
        return nullptr;
    if (bigScratch->GetCount() < n)
        Regrow(bigScratch, n);
    return bigScratch->ItemPtr(0);
}

void ReserveSplitLists(int32_t n)
{
    if (splitLists[0] == nullptr || splitLists[0]->GetCount() >= 2 * n)
        return;
    for (DynArray* list : splitLists)
        Regrow(list, 2 * n);
    PublishSplitLists();
}

void BuildSqrtTable()
{
    for (int i = 64; i < 256; i++)
        sqrtTable[i - 64] = Fixed(65536.0 * std::sqrt(i / 256.0));
}

Fixed FixSqrt(Fixed x)
{
    if (x <= 0)
        return 0;
    int n = 0;
    while (x >= 0x10000) {
        x >>= 2;
        n++;
    }
    while (x < 0x4000) {
        x <<= 2;
        n--;
    }
    const Fixed r = sqrtTable[(x >> 8) - 64];
    return n >= 0 ? Fixed(uint32_t(r) << n) : r >> -n;
}

int InitRenderTables()
{
    BuildSqrtTable();
    bool ok = true;
    for (int pos = 0; pos < ScratchRing::kRingSize; pos++)
        for (int ring = 0; ring < kRingCount; ring++) {
            rings[ring][pos] = MakeLocked(ring == kPair1 || ring == kPair2 ? 8 : 12);
            ok = ok && rings[ring][pos] != nullptr;
        }
    bigScratch = MakeLocked(12);
    for (int k = 0; k < 4; k++)
        splitLists[k] = MakeLocked(k % 2 == 0 ? 8 : 12);
    ok = ok && bigScratch && splitLists[0] && splitLists[1] && splitLists[2] && splitLists[3];
    for (int& c : cursors)
        c = -1;
    if (!ok) {
        FreeRenderTables();
        return kArrayNoMemory;
    }
    PublishSplitLists();
    // Textured faces can be drawn from now on.
    InstallWalkTextureRenderer();
    InstallSurfaceOutlineTexture();
    return 0;
}

bool RenderTablesReady() { return bigScratch != nullptr && rings[kPair1][0] != nullptr; }

void FreeRenderTables()
{
    RemoveWalkTextureRenderer();
    for (auto& ring : rings)
        for (DynArray*& list : ring)
            DestroyLocked(list);
    DestroyLocked(bigScratch);
    for (DynArray*& list : splitLists)
        DestroyLocked(list);
    PublishSplitLists();
}
