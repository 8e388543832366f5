// The span filler table and the module state the fillers share with the scan converter.
#include "raster/SpanFill.h"

#include <utility>

#include "raster/SpanFillKernels.h"

namespace {

template <std::size_t... I>
constexpr std::array<SpanFill, SpanFillCount> MakeSpanFillTable(std::index_sequence<I...>) {
    return {{&SpanFillEntry<int(I % SpanFormatCount), unsigned(I / SpanFormatCount)>...}};
}

const SpanDeviceContexts* DeviceContextSource = nullptr;

} // namespace

constinit const std::array<SpanFill, SpanFillCount> SpanFillTable =
    MakeSpanFillTable(std::make_index_sequence<SpanFillCount>{});

int32_t SpanStartBit = 0;
int32_t SpanDestKind = 0;
const uint32_t* SpanInverseColorTable = nullptr;

void SetSpanDeviceContexts(const SpanDeviceContexts* source) { DeviceContextSource = source; }

const SpanDeviceContexts* GetSpanDeviceContexts() { return DeviceContextSource; }

int SpanFillCanDraw(int entry) {
    if (entry < 0 || entry >= SpanFillCount) return 0;
    switch (entry % SpanFormatCount) {
    case SpanFormat8From16:
        return SpanInverseColorTable != nullptr;
    case SpanFormatDeviceContext:
        return DeviceContextSource != nullptr &&
               DeviceContextSource->ofPort != nullptr && DeviceContextSource->ofTexture != nullptr;
    default:
        return 1;
    }
}
