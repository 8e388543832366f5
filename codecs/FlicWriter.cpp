#include "codecs/FlicWriter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FLIC_AVX2_LOOKUP 1
#endif

#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/Services.h"

namespace {

const char* const kFlicRateText = "Frame rate must be greater than zero";
const char* const kFlicTooManyText
    = "There are too many frames.  Animator files have a maximum of 4000 frames.";
const char* const kFlicMemoryText
    = "There is not enough memory allocated to complete this operation.";
const char* const kFlicDriverText = "Cannot interrogate the driver for bitmap data.  You may need "
                                    "to get newer video drivers, or perhaps run in VGA mode.";

constexpr uint16_t kFrameType = 0xF1FA;
constexpr uint16_t kColour256 = 4;
constexpr uint16_t kWordDelta = 7;
constexpr uint16_t kLineDelta = 12;
constexpr uint16_t kByteRun = 15;
// A packet's count is a signed byte; a column skip an unsigned one, bridged before 255.
constexpr int32_t kPacketMax = 127;
constexpr int32_t kSkipMax = 254;

void FlicPut16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void FlicPut32(uint8_t* p, uint32_t v)
{
    FlicPut16(p, v);
    FlicPut16(p + 2, v >> 16);
}

void Append16(std::vector<uint8_t>* out, uint32_t v)
{
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

// Starts a chunk (size placeholder, type); its start for EndChunk.
size_t BeginChunk(std::vector<uint8_t>* out, uint16_t type)
{
    const size_t at = out->size();
    out->resize(at + 4);
    Append16(out, type);
    return at;
}

// Pads the chunk to even length and stores its size, the pad counted.
void EndChunk(std::vector<uint8_t>* out, size_t at)
{
    if ((out->size() - at) & 1)
        out->push_back(0);
    FlicPut32(out->data() + at, uint32_t(out->size() - at));
}

// Whether the units (one byte or a word) at a and b are equal: compared in place, since a
// library call per unit cost more than the encoding around it. The encoders below are inlined
// into their callers, so that the unit is a constant there.
inline bool SameUnit(const uint8_t* a, const uint8_t* b, int32_t unit)
{
    if (unit == 1)
        return a[0] == b[0];
    if (unit == 2) {
        uint16_t x, y;
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        return x == y;
    }
    return std::memcmp(a, b, size_t(unit)) == 0;
}

// The length of the stretch of changed units (bytes or words) that starts at `start`: it ends
// before two unchanged units in a row, or at the line's end.
[[gnu::always_inline]] inline int32_t ChangedStretch(
    const uint8_t* current, const uint8_t* previous, int32_t start, int32_t units, int32_t unit)
{
    const auto changed = [&](int32_t i) {
        return !SameUnit(current + i * unit, previous + i * unit, unit);
    };
    int32_t end = start + 1;
    for (int32_t j = end; j < units; ++j) {
        if (changed(j))
            end = j + 1;
        else if (!(j + 1 < units && changed(j + 1)))
            break;
    }
    return end - start;
}

// Run and literal packets over `count` units of `unit` bytes each (1: bytes, 2: words), each
// packet after its column-skip byte when skips are written. runSign: the sign of a run's count.
[[gnu::always_inline]] inline int32_t EncodeUnits(const uint8_t* p, int32_t count, int32_t unit, bool skips, int32_t skip,
    int runSign, std::vector<uint8_t>* out)
{
    const auto same = [&](int32_t a, int32_t b) {
        return SameUnit(p + a * unit, p + b * unit, unit);
    };
    int32_t packets = 0;
    int32_t i = 0;
    while (i < count) {
        if (skips)
            out->push_back(uint8_t(packets == 0 ? skip : 0));
        if (i + 1 < count && same(i, i + 1)) {
            int32_t n = 2;
            while (i + n < count && n < kPacketMax && same(i, i + n))
                ++n;
            out->push_back(uint8_t(int8_t(runSign * n)));
            out->insert(out->end(), p + i * unit, p + (i + 1) * unit);
            i += n;
        } else {
            int32_t n = 1;
            while (
                i + n < count && n < kPacketMax && !(i + n + 1 < count && same(i + n, i + n + 1)))
                ++n;
            out->push_back(uint8_t(int8_t(-runSign * n)));
            out->insert(out->end(), p + i * unit, p + (i + n) * unit);
            i += n;
        }
        ++packets;
    }
    return packets;
}

// The changed stretches of one line as skip-led packets over units of `unit` bytes; the
// packet count. literalOnly: one literal stretch from the first change to the last.
[[gnu::always_inline]] inline int32_t EncodeDeltaLine(const uint8_t* current, const uint8_t* previous, int32_t units,
    int32_t unit, int runSign, bool literalOnly, std::vector<uint8_t>* out)
{
    int32_t packets = 0;
    int32_t at = 0; // the unit the decoder stands on
    int32_t i = 0;
    const auto changed = [&](int32_t k) {
        return !SameUnit(current + k * unit, previous + k * unit, unit);
    };
    int32_t last = units - 1;
    while (last >= 0 && !changed(last))
        --last;
    while (i < units) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        const int32_t length
            = literalOnly ? last + 1 - i : ChangedStretch(current, previous, i, units, unit);
        // A skip too long for its byte is bridged by copying one unit unchanged.
        int32_t skipUnits = i - at;
        while (skipUnits * unit > kSkipMax) {
            const int32_t hop = kSkipMax / unit;
            out->push_back(uint8_t(hop * unit));
            out->push_back(uint8_t(int8_t(-runSign)));
            out->insert(out->end(), current + (at + hop) * unit, current + (at + hop + 1) * unit);
            ++packets;
            at += hop + 1;
            skipUnits = i - at;
        }
        if (literalOnly) {
            // Literal packets only: at most (units / 127 + 1) of them.
            int32_t done = 0;
            while (done < length) {
                const int32_t n = std::min(kPacketMax, length - done);
                out->push_back(uint8_t(done == 0 ? skipUnits * unit : 0));
                out->push_back(uint8_t(int8_t(-runSign * n)));
                out->insert(
                    out->end(), current + (i + done) * unit, current + (i + done + n) * unit);
                done += n;
                ++packets;
            }
        } else {
            packets += EncodeUnits(
                current + i * unit, length, unit, true, skipUnits * unit, runSign, out);
        }
        i += length;
        at = i;
    }
    return packets;
}

// The first set bit of `bits` from `from` on, below `limit`; limit when there is none.
inline int32_t NextSetBit(const uint64_t* bits, int32_t from, int32_t limit)
{
    if (from >= limit)
        return limit;
    int32_t w = from >> 6;
    uint64_t word = bits[w] & (~uint64_t(0) << (from & 63));
    while (word == 0) {
        if (++w << 6 >= limit)
            return limit;
        word = bits[w];
    }
    return std::min(limit, (w << 6) + std::countr_zero(word));
}

// The first clear bit of `bits` from `from` on, below `limit`; limit when there is none.
inline int32_t NextClearBit(const uint64_t* bits, int32_t from, int32_t limit)
{
    if (from >= limit)
        return limit;
    int32_t w = from >> 6;
    uint64_t word = ~bits[w] & (~uint64_t(0) << (from & 63));
    while (word == 0) {
        if (++w << 6 >= limit)
            return limit;
        word = ~bits[w];
    }
    return std::min(limit, (w << 6) + std::countr_zero(word));
}

template <int32_t Unit>
inline uint32_t LoadUnit(const uint8_t* p)
{
    if constexpr (Unit == 1) {
        return p[0];
    } else {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
}

// The changed stretches of one line as skip-led packets over units of `Unit` bytes, appended to
// out; the packet count. The line is first described by three sets of bits, so that each
// packet's end is found by a bit scan rather than unit by unit:
//   changed  unit k differs from the line before;
//   stops    units k and k + 1 are both unchanged (past the line counts as unchanged), where a
//            changed stretch ends;
//   same     unit k equals unit k + 1 of this line, where runs are.
template <int32_t Unit>
int32_t EncodeDeltaLineFast(const uint8_t* current, const uint8_t* previous, int32_t units,
    int runSign, std::vector<uint8_t>* out)
{
    const int32_t words = (units + 64) / 64;
    static thread_local std::vector<uint64_t> bits;
    if (bits.size() < size_t(3 * words))
        bits.resize(size_t(3 * words));
    uint64_t* changed = bits.data();
    uint64_t* stops = changed + words;
    uint64_t* same = stops + words;
    for (int32_t w = 0; w < words; ++w) {
        uint64_t c = 0, e = 0;
        const int32_t base = w << 6;
        const int32_t n = std::min<int32_t>(64, units - base);
        int32_t j = 0;
#if defined(__SSE2__)
        // Sixteen units at a time while the unit after them is still on the line.
        for (; j + 16 < n || (j + 16 == n && base + n < units); j += 16) {
            const uint8_t* at = current + size_t(base + j) * Unit;
            const uint8_t* was = previous + size_t(base + j) * Unit;
            uint32_t equal, next;
            if constexpr (Unit == 1) {
                const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                equal = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(was)))));
                next = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
                    now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)))));
            } else {
                const auto load = [](const uint8_t* p) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                };
                const __m128i now0 = load(at), now1 = load(at + 16);
                equal = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(
                    _mm_cmpeq_epi16(now0, load(was)), _mm_cmpeq_epi16(now1, load(was + 16)))));
                next = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(
                    _mm_cmpeq_epi16(now0, load(at + 2)), _mm_cmpeq_epi16(now1, load(at + 18)))));
            }
            c |= uint64_t(~equal & 0xFFFF) << j;
            e |= uint64_t(next) << j;
        }
#endif
        for (; j < n; ++j) {
            const uint8_t* at = current + size_t(base + j) * Unit;
            const uint32_t v = LoadUnit<Unit>(at);
            c |= uint64_t(v != LoadUnit<Unit>(previous + size_t(base + j) * Unit)) << j;
            if (base + j + 1 < units)
                e |= uint64_t(v == LoadUnit<Unit>(at + Unit)) << j;
        }
        changed[w] = c;
        same[w] = e;
    }
    // Units past the line count as unchanged.
    const auto unchanged = [&](int32_t w) {
        const int32_t inside = units - (w << 6);
        const uint64_t past = inside >= 64 ? 0 : ~uint64_t(0) << inside;
        return ~changed[w] | past;
    };
    for (int32_t w = 0; w < words; ++w) {
        const uint64_t u = unchanged(w);
        const uint64_t next = w + 1 < words ? unchanged(w + 1) : ~uint64_t(0);
        stops[w] = u & (u >> 1 | next << 63);
    }

    // Room for the worst case: a packet of one unit per unit, and the bridges of the skips.
    const size_t start = out->size();
    out->resize(start + size_t(units + units / 127 + 4) * (2 + Unit) + 8);
    uint8_t* o = out->data() + start;
    const auto put = [&o](const uint8_t* from, int32_t count) {
        std::memcpy(o, from, size_t(count) * Unit);
        o += size_t(count) * Unit;
    };
    int32_t packets = 0;
    int32_t at = 0; // the unit the decoder stands on
    for (int32_t i = NextSetBit(changed, 0, units); i < units;
         i = NextSetBit(changed, i, units)) {
        const int32_t end = NextSetBit(stops, i, units);
        // A skip too long for its byte is bridged by copying one unit unchanged.
        int32_t skipUnits = i - at;
        while (skipUnits * Unit > kSkipMax) {
            const int32_t hop = kSkipMax / Unit;
            *o++ = uint8_t(hop * Unit);
            *o++ = uint8_t(int8_t(-runSign));
            put(current + size_t(at + hop) * Unit, 1);
            ++packets;
            at += hop + 1;
            skipUnits = i - at;
        }
        for (int32_t k = i; k < end; ++packets) {
            *o++ = uint8_t(k == i ? skipUnits * Unit : 0);
            if (k + 1 < end && (same[k >> 6] >> (k & 63) & 1)) {
                // A run: unit k and the equal units after it.
                const int32_t n = std::min(kPacketMax, NextClearBit(same, k, end - 1) - k + 1);
                *o++ = uint8_t(int8_t(runSign * n));
                put(current + size_t(k) * Unit, 1);
                k += n;
            } else {
                // Literals up to the next run of two.
                const int32_t run = NextSetBit(same, k + 1, end - 1);
                const int32_t n = std::min(kPacketMax, (run < end - 1 ? run : end) - k);
                *o++ = uint8_t(int8_t(-runSign * n));
                put(current + size_t(k) * Unit, n);
                k += n;
            }
        }
        i = end;
        at = i;
    }
    out->resize(size_t(o - out->data()));
    return packets;
}

} // namespace

FlicDriver::~FlicDriver() { Release(); }

void FlicDriver::ReduceAspect(int32_t width, int32_t height, int32_t* x, int32_t* y)
{
    if (width == height || width <= 0 || height <= 0) {
        *x = *y = 1;
        return;
    }
    int32_t larger = std::max(width, height);
    int32_t root = 0;
    while ((root + 1) * (root + 1) <= larger)
        ++root;
    int32_t e = std::min(root, std::min(width, height));
    while (e > 1) {
        if (width % e == 0 && height % e == 0) {
            width /= e;
            height /= e;
            e = std::min(e - 1, std::min(width, height));
        } else {
            --e;
        }
    }
    *x = width;
    *y = height;
}

int32_t FlicDriver::EncodeByteLine(const uint8_t* pixels, int32_t count, int lineCompressed,
    int32_t skip, std::vector<uint8_t>* out)
{
    return EncodeUnits(pixels, count, 1, lineCompressed != 0, skip, lineCompressed ? -1 : 1, out);
}

int32_t FlicDriver::EncodeColourDelta(
    const RGBQUAD* previous, const RGBQUAD* current, int grey, std::vector<uint8_t>* out)
{
    const auto differs = [&](int i) {
        return previous[i].rgbRed != current[i].rgbRed
            || previous[i].rgbGreen != current[i].rgbGreen
            || previous[i].rgbBlue != current[i].rgbBlue;
    };
    int32_t packets = 0;
    int at = 0;
    int i = 0;
    while (i < 256) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < 256 && differs(i + n))
            ++n;
        out->push_back(uint8_t(i - at));
        out->push_back(uint8_t(n == 256 ? 0 : n));
        for (int k = i; k < i + n; ++k) {
            const RGBQUAD& c = current[k];
            if (grey) {
                const uint8_t v = uint8_t((c.rgbRed + c.rgbGreen + c.rgbBlue) / 3);
                out->insert(out->end(), {v, v, v});
            } else {
                out->insert(out->end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
            }
        }
        ++packets;
        i += n;
        at = i;
    }
    return packets;
}

bool FlicDriver::EncodeLcLine(
    const uint8_t* current, const uint8_t* previous, int32_t width, std::vector<uint8_t>* out)
{
    if (std::memcmp(current, previous, size_t(width)) == 0)
        return false;
    const size_t at = out->size();
    out->push_back(0);
    int32_t packets = EncodeDeltaLineFast<1>(current, previous, width, -1, out);
    if (packets > 255) {
        // The count is one byte: a line that needs more goes as literals from first to last change.
        out->resize(at + 1);
        packets = EncodeDeltaLine(current, previous, width, 1, -1, true, out);
    }
    (*out)[at] = uint8_t(packets);
    return true;
}

bool FlicDriver::EncodeSs2Line(const uint8_t* current, const uint8_t* previous, int32_t width,
    int32_t skipped, std::vector<uint8_t>* out)
{
    const int32_t words = width / 2;
    const bool lastChanged = (width & 1) && current[width - 1] != previous[width - 1];
    if (!lastChanged && std::memcmp(current, previous, size_t(words) * 2) == 0)
        return false;
    // A skip word holds at most 16384 lines (its top two bits are the opcode).
    while (skipped > 0) {
        const int32_t n = std::min<int32_t>(skipped, 0x4000);
        Append16(out, uint32_t(-n) & 0xFFFF);
        skipped -= n;
    }
    if (lastChanged)
        Append16(out, 0x8000u | current[width - 1]);
    const size_t at = out->size();
    Append16(out, 0);
    const int32_t packets = EncodeDeltaLineFast<2>(current, previous, words, -1, out);
    FlicPut16(out->data() + at, uint32_t(packets));
    return true;
}

int FlicDriver::Attach(const MovieSettings* settings, ChunkStream* file)
{
    frameRate_ = settings ? settings->frameRate : 0;
    grey_ = settings && !settings->colour;
    if (frameRate_ <= 0) {
        AlertBox(kFlicRateText);
        status_ = -1;
        return status_;
    }
    file_ = file;
    start_ = file ? file->GetPosition() : 0;
    Release();
    std::memset(header_, 0, sizeof header_);
    flags_ = 0;
    frameOffsets_[0] = frameOffsets_[1] = 0;
    status_ = file ? 0 : -1;
    return status_;
}

void FlicDriver::Destroy() { Release(); }

void FlicDriver::Release()
{
    // The pipe's jobs read the bands and write the file: they end first.
    if (pipe_)
        pipe_->Close(true);
    pipe_.reset();
    if (port_)
        port_->Dispose();
    port_ = nullptr;
    for (Band& band : bands_) {
        std::free(band.pixels);
        band = Band{};
    }
    std::free(trueColourRows_);
    trueColourRows_ = nullptr;
    if (cachePalette_)
        DeleteObject(cachePalette_);
    cachePalette_ = nullptr;
    cache_.clear();
    frameBytes_ = std::vector<uint8_t>();
}

void FlicDriver::Fail(const char* text)
{
    AlertBox(text);
    // The caller may still hold the port with the frame last drawn into it (the walk view
    // copies it back once the run ends): it goes with the driver, not with the failure.
    K_Offscreen* drawnInto = port_;
    port_ = nullptr;
    Release();
    port_ = drawnInto;
    status_ = -1;
}

int FlicDriver::MakeBuffers()
{
    port_ = new K_Offscreen;
    if (port_->Init(&rect_, -1, nullptr, 0, 0) != 0)
        return -1;
    stride_ = (width_ + 3) & ~3;
    for (Band& band : bands_) {
        band.pixels = static_cast<uint8_t*>(std::calloc(size_t(stride_) * size_t(height_), 1));
        if (!band.pixels)
            return -1;
    }
    // True-colour frames are read a band of rows at a time.
    bandRows_ = std::clamp<int32_t>(256 * 1024 / (4 * std::max<int32_t>(width_, 1)), 1, height_);
    for (int attempt = 0; attempt < 2 && !trueColourRows_; ++attempt) {
        trueColourRows_
            = static_cast<uint32_t*>(std::calloc(size_t(width_) * size_t(bandRows_), 4));
        if (!trueColourRows_)
            bandRows_ = 1;
    }
    return trueColourRows_ ? 0 : -1;
}

int FlicDriver::Begin(const RECT* rect, int depth, int32_t frames)
{
    if (status_ != 0)
        return status_;
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
        status_ = -1;
        return status_;
    }
    rect_ = *rect;
    depth_ = depth;
    frames_ = frames;
    if (frames > kMaxFrames) {
        AlertBox(kFlicTooManyText);
        status_ = -1;
        return status_;
    }
    if (frames < 1) {
        status_ = -1;
        return status_;
    }
    width_ = rect->right - rect->left;
    height_ = rect->bottom - rect->top;
    // The header's sides are 16 bits.
    if (width_ > 0xFFFF || height_ > 0xFFFF) {
        status_ = -1;
        return status_;
    }
    flc_ = width_ == 320 && height_ == 200 ? 0 : 1;
    if (MakeBuffers() != 0) {
        Fail(kFlicMemoryText);
        return status_;
    }
    current_ = 0;
    BuildHeader();
    if (WriteHeader() != 0)
        status_ = -1;
    return status_;
}

void FlicDriver::BuildHeader()
{
    std::memset(header_, 0, sizeof header_);
    FlicPut16(header_ + 4, flc_ ? 0xAF12 : 0xAF11);
    FlicPut16(header_ + 6, uint32_t(frames_));
    FlicPut16(header_ + 8, uint32_t(flc_ ? width_ : 320));
    FlicPut16(header_ + 10, uint32_t(flc_ ? height_ : 200));
    FlicPut16(header_ + 12, 8);
    FlicPut16(header_ + 14, uint32_t(flags_));
    FlicPut32(header_ + 16, uint32_t(flc_ ? 1000 / frameRate_ : 70 / frameRate_));
    if (flc_) {
        FlicPut32(header_ + 22, 1);
        std::memcpy(header_ + 26, "FLIB", 4);
        int32_t x = 1, y = 1;
        ReduceAspect(width_, height_, &x, &y);
        FlicPut16(header_ + 38, uint32_t(x));
        FlicPut16(header_ + 40, uint32_t(y));
        FlicPut32(header_ + 80, uint32_t(frameOffsets_[0]));
        FlicPut32(header_ + 84, uint32_t(frameOffsets_[1]));
    }
}

int FlicDriver::WriteHeader()
{
    if (!file_ || file_->Seek(start_) != 0)
        return -1;
    return file_->TransferBytes(header_, sizeof header_) == 0 ? 0 : -1;
}

int FlicDriver::WriteBytes(const std::vector<uint8_t>& bytes)
{
    return file_->TransferBytes(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size())) != 0
        ? -1
        : 0;
}

int32_t FlicDriver::ReadBand(Band* band, int32_t y)
{
    // The whole frame, whatever row was asked for.
    (void)y;
    band->count = 0;
    if (!band->port || !band->pixels)
        return 0;
    band->info.header = BITMAPINFOHEADER{};
    band->info.header.biSize = sizeof(BITMAPINFOHEADER);
    HDC dc = band->port->AcquireDC(nullptr);
    if (!dc)
        return 0;
    band->port->BeginDraw();
    // The port's own format first: a palette port is read as it stands, a true-colour one in
    // 32 bits and matched to the colours here, once per colour rather than once per pixel.
    int lines = GetDIBits(dc, band->port->GetDibSection(), 0, 0, nullptr,
        reinterpret_cast<BITMAPINFO*>(&band->info), DIB_RGB_COLORS);
    const bool trueColour = lines > 0 && band->info.header.biBitCount > 8;
    band->info.header = BITMAPINFOHEADER{};
    band->info.header.biSize = sizeof(BITMAPINFOHEADER);
    band->info.header.biWidth = width_;
    // Top-down, so that scan line y is the frame's row y.
    band->info.header.biHeight = -height_;
    band->info.header.biPlanes = 1;
    band->info.header.biBitCount = 8;
    band->info.header.biCompression = BI_RGB;
    const PortWordRows words = trueColour ? WordRowsOf(band->port) : PortWordRows{};
    if (trueColour) {
        // The colours the pixels would index, without the pixels.
        lines = GetDIBits(dc, band->port->GetDibSection(), 0, UINT(height_), nullptr,
            reinterpret_cast<BITMAPINFO*>(&band->info), DIB_RGB_COLORS);
    }
    if (trueColour && lines > 0 && words && words.width == width_ && words.height == height_) {
        // Words read in place.
        if (!PrepareColourCache(band)) {
            lines = 0;
        } else {
            for (int32_t row = 0; row < height_; ++row)
                MapRow(words.Row(row), band->pixels + size_t(row) * size_t(stride_));
            lines = height_;
        }
    } else if (trueColour) {
        for (int32_t at = 0; lines > 0 && at < height_;) {
            const int32_t got
                = ReadTrueColourRows(band, dc, at, std::min(bandRows_, height_ - at));
            if (got < 1) {
                lines = at;
                break;
            }
            at += got;
            lines = at;
        }
    } else {
        lines = GetDIBits(dc, band->port->GetDibSection(), 0, UINT(height_), band->pixels,
            reinterpret_cast<BITMAPINFO*>(&band->info), DIB_RGB_COLORS);
    }
    band->port->EndDraw();
    band->port->ReleaseDC(dc);
    if (lines < 1)
        return 0;
    band->first = 0;
    band->count = std::min<int32_t>(lines, height_);
    return band->count;
}

bool FlicDriver::PrepareColourCache(const Band* band)
{
    if (cachePalette_ && std::memcmp(cachedColours_, band->info.colours, sizeof cachedColours_) == 0)
        return true;
    if (cachePalette_)
        DeleteObject(cachePalette_);
    cachePalette_ = nullptr;
    struct {
        WORD version;
        WORD entries;
        PALETTEENTRY colours[256];
    } logical{0x300, 256, {}};
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = band->info.colours[i];
        logical.colours[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
    }
    cachePalette_ = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
    if (!cachePalette_)
        return false;
    std::memcpy(cachedColours_, band->info.colours, sizeof cachedColours_);
    const UINT black = GetNearestPaletteIndex(cachePalette_, RGB(0, 0, 0));
    cache_.assign(size_t(1) << 16, uint32_t(black == CLR_INVALID ? 0 : black) << 24);
    return true;
}

#if FLIC_AVX2_LOOKUP
namespace {

// Eight pixels a step through the colour cache (65536 entries) while all eight are in it: the
// number of pixels mapped, stopping before the first group with a colour not yet cached.
__attribute__((target("avx2"))) int32_t MapCachedPixelsAvx2(
    const uint32_t* in, uint8_t* out, const uint32_t* cache, int32_t count)
{
    const __m256i low24 = _mm256_set1_epi32(0xFFFFFF);
    const __m256i golden = _mm256_set1_epi32(int32_t(0x9E3779B1u));
    // The top byte of each lane (the palette index) to the low four bytes of its half.
    const __m256i indexes = _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, 3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i rgb = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), low24);
        const __m256i slot = _mm256_srli_epi32(_mm256_mullo_epi32(rgb, golden), 16);
        const __m256i entry
            = _mm256_i32gather_epi32(reinterpret_cast<const int*>(cache), slot, 4);
        const __m256i differ = _mm256_and_si256(_mm256_xor_si256(entry, rgb), low24);
        if (!_mm256_testz_si256(differ, differ))
            break;
        const __m256i packed = _mm256_shuffle_epi8(entry, indexes);
        const uint32_t low = uint32_t(_mm256_cvtsi256_si32(packed));
        const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
        std::memcpy(out + x, &low, 4);
        std::memcpy(out + x + 4, &high, 4);
    }
    return x;
}

const bool kFlicHasAvx2 = __builtin_cpu_supports("avx2");

} // namespace
#endif

void FlicDriver::MapRow(const uint32_t* in, uint8_t* out)
{
    // Every pixel is looked up: a branch on "same colour as the last" mispredicts more than
    // the look-up costs, and a run's pixels share one cache line.
    const uint32_t* cache = cache_.data();
    const int32_t width = width_;
    int32_t x = 0;
    while (x < width) {
#if FLIC_AVX2_LOOKUP
        if (kFlicHasAvx2)
            x += MapCachedPixelsAvx2(in + x, out + x, cache, width - x);
#endif
        // A group with a colour new to the cache (and the row's last few pixels) one by one.
        for (const int32_t end = std::min(width, x + 8); x < end; ++x) {
            const uint32_t rgb = in[x] & 0xFFFFFF;
            const uint32_t entry = cache[(rgb * 0x9E3779B1u) >> 16];
            out[x] = ((entry ^ rgb) & 0xFFFFFF) == 0 ? uint8_t(entry >> 24) : IndexOf(rgb);
        }
    }
}

int32_t FlicDriver::ReadTrueColourRows(Band* band, HDC dc, int32_t first, int32_t n)
{
    if (!PrepareColourCache(band))
        return 0;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[4];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width_;
    info.header.biHeight = -height_;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_RGB;
    const int got = GetDIBits(dc, band->port->GetDibSection(), UINT(first), UINT(n),
        trueColourRows_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    const int32_t rows = std::min<int32_t>(got, n);
    for (int32_t r = 0; r < rows; ++r)
        MapRow(trueColourRows_ + size_t(r) * size_t(width_),
            band->pixels + size_t(first + r) * size_t(stride_));
    return rows;
}

uint8_t FlicDriver::IndexOf(uint32_t rgb)
{
    const size_t slot = (rgb * 0x9E3779B1u) >> 16;
    uint32_t& entry = cache_[slot];
    if (((entry ^ rgb) & 0xFFFFFF) != 0) {
        const UINT index = GetNearestPaletteIndex(
            cachePalette_, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        entry = rgb | uint32_t(index == CLR_INVALID ? 0 : index) << 24;
    }
    return uint8_t(entry >> 24);
}

void FlicDriver::AppendColourMap(const RGBQUAD* colours, std::vector<uint8_t>* out) const
{
    const size_t chunk = BeginChunk(out, kColour256);
    Append16(out, 1);
    out->push_back(0);
    out->push_back(0); // 256 colours
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = colours[i];
        if (grey_) {
            const uint8_t v = uint8_t((c.rgbRed + c.rgbGreen + c.rgbBlue) / 3);
            out->insert(out->end(), {v, v, v});
        } else {
            out->insert(out->end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
        }
    }
    EndChunk(out, chunk);
}

FlicDriver::Band* FlicDriver::TakeFrame(bool first)
{
    if (status_ != 0)
        return nullptr;
    Band* now = &bands_[current_];
    const Band* before = &bands_[(current_ + kBands - 1) % kBands];
    now->port = port_;
    if (!first && before->count == 0) {
        Fail(kFlicMemoryText);
        return nullptr;
    }
    // The encoders take whole frames: a port that gave fewer lines fails as one that gave none.
    if (ReadBand(now, 0) < height_) {
        Fail(first ? kFlicMemoryText : kFlicDriverText);
        return nullptr;
    }
    current_ = (current_ + 1) % kBands;
    return now;
}

int FlicDriver::EncodeFirstFrame(const Band* band)
{
    std::vector<uint8_t>& frame = frameBytes_;
    frame.assign(16, 0);
    FlicPut16(frame.data() + 4, kFrameType);
    AppendColourMap(band->info.colours, &frame);
    const size_t chunk = BeginChunk(&frame, kByteRun);
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = band->pixels + size_t(y) * size_t(stride_);
        const size_t count = frame.size();
        frame.push_back(0);
        // Players take the line's width, not this count, which wraps on very wide lines.
        frame[count] = uint8_t(EncodeByteLine(row, width_, 0, 0, &frame));
    }
    EndChunk(&frame, chunk);
    FlicPut32(frame.data(), uint32_t(frame.size()));
    FlicPut16(frame.data() + 6, 2);
    return WriteBytes(frame);
}

int FlicDriver::EncodeDelta(const Band* now, const Band* before)
{
    std::vector<uint8_t>& frame = frameBytes_;
    frame.assign(16, 0);
    FlicPut16(frame.data() + 4, kFrameType);
    uint16_t chunks = 0;

    const size_t colours = BeginChunk(&frame, kColour256);
    Append16(&frame, 0);
    const int32_t packets
        = EncodeColourDelta(before->info.colours, now->info.colours, grey_, &frame);
    if (packets > 0) {
        FlicPut16(frame.data() + colours + 6, uint32_t(packets));
        EndChunk(&frame, colours);
        ++chunks;
    } else {
        frame.resize(colours);
    }

    const size_t pixels = BeginChunk(&frame, flc_ ? kWordDelta : kLineDelta);
    const size_t counts = frame.size();
    frame.resize(counts + (flc_ ? 2 : 4));
    int32_t firstLine = -1;
    int32_t lines = 0;
    int32_t unchanged = 0; // lines since the last stored one
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* a = now->pixels + size_t(y) * size_t(stride_);
        const uint8_t* b = before->pixels + size_t(y) * size_t(stride_);
        if (flc_) {
            if (EncodeSs2Line(a, b, width_, firstLine < 0 ? y : unchanged, &frame)) {
                firstLine = firstLine < 0 ? y : firstLine;
                ++lines;
                unchanged = 0;
            } else {
                ++unchanged;
            }
            continue;
        }
        const size_t at = frame.size();
        if (!EncodeLcLine(a, b, width_, &frame)) {
            ++unchanged;
            continue;
        }
        if (firstLine < 0) {
            firstLine = y;
        } else if (unchanged > 0) {
            // Unchanged lines between changed ones are stored as empty lines.
            frame.insert(frame.begin() + std::ptrdiff_t(at), size_t(unchanged), uint8_t(0));
            lines += unchanged;
        }
        ++lines;
        unchanged = 0;
    }
    if (firstLine >= 0) {
        if (flc_) {
            FlicPut16(frame.data() + counts, uint32_t(lines));
        } else {
            FlicPut16(frame.data() + counts, uint32_t(firstLine));
            FlicPut16(frame.data() + counts + 2, uint32_t(lines));
        }
        EndChunk(&frame, pixels);
        ++chunks;
    } else {
        frame.resize(pixels);
    }
    FlicPut32(frame.data(), uint32_t(frame.size()));
    FlicPut16(frame.data() + 6, chunks);
    return WriteBytes(frame);
}

int FlicDriver::Settle(int failure)
{
    if (failure != 0 && status_ == 0)
        status_ = failure;
    return status_;
}

int FlicDriver::WriteFirstFrame()
{
    const Band* band = TakeFrame(true);
    if (!band)
        return status_;
    return Settle(EncodeFirstFrame(band));
}

int FlicDriver::WriteFrame()
{
    const Band* before = &bands_[(current_ + kBands - 1) % kBands];
    const Band* now = TakeFrame(false);
    if (!now)
        return status_;
    return Settle(EncodeDelta(now, before));
}

int FlicDriver::Run(const MovieFrameSource& source)
{
    if (status_ != 0)
        return status_;
    const MovieFrameCalls calls{source, status_};
    const auto draw = [&](int32_t point) { return calls.Draw(point, port_); };
    const auto step = [&](int32_t done, int32_t remaining) { calls.Step(done, remaining); };
    frameOffsets_[0] = file_->GetPosition() - start_;
    // Each frame is read here into the next band, then encoded and written by the pipe while
    // the frame after it is drawn. The file is the pipe's until it closes.
    pipe_ = std::make_unique<MoviePipe>();
    const auto hand = [&](bool first) {
        // The band about to be read was last compared by the job two frames back.
        if (Settle(pipe_->WaitFor(kBands - 2)) != 0)
            return;
        const Band* before = &bands_[(current_ + kBands - 1) % kBands];
        const Band* now = TakeFrame(first);
        if (!now)
            return;
        if (first) {
            Settle(pipe_->Post([this, now] {
                const int r = EncodeFirstFrame(now);
                frameOffsets_[1] = file_->GetPosition() - start_;
                return r;
            }));
        } else {
            Settle(pipe_->Post([this, now, before] { return EncodeDelta(now, before); }));
        }
    };
    if (draw(0) == 0)
        hand(true);
    step(1, frames_ - 1);
    for (int32_t i = 1; i < frames_ && status_ == 0; ++i) {
        if (draw(i) == 0)
            hand(false);
        step(i + 1, frames_ - 1 - i);
    }
    if (status_ == 0) {
        // The ring frame: from the last frame back to the first.
        if (draw(0) == 0)
            hand(false);
        step(frames_ + 1, 0);
    }
    // A failure after the pipe failed (its alert given) closed it already.
    if (pipe_)
        Settle(pipe_->Close(status_ != 0));
    pipe_.reset();
    if (flc_ && status_ == 0)
        flags_ = 3;
    return status_;
}

int FlicDriver::Finish()
{
    if (status_ != 0)
        return status_;
    const int32_t end = file_->GetPosition();
    BuildHeader();
    FlicPut32(header_, uint32_t(end - start_));
    if (WriteHeader() != 0 || file_->Seek(end) != 0)
        status_ = -1;
    Release();
    return status_;
}
