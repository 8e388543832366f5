/*
 * Encodes rows of blue, green, red bytes as a baseline JPEG stream, in grey or colour, with the
 * colour optionally halved in both directions. Begin writes the headers, WriteRows converts rows
 * into float planes until a band of blocks is full, and Finish pads the last band and ends the
 * stream; they must be called in that order. Each band goes through the transform, quantisation
 * and Huffman coding into out_, which Drain passes to the caller's sink. A refused write sets
 * failed_, which stops all further output. EncodeJpeg and JpegExporter drive the encoder from
 * memory and from an offscreen.
 */
#include "codecs/JpegWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "codecs/ImageCodec.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"

namespace {

// The natural (row by row) index of each coefficient in zig-zag order.
constexpr uint8_t kZigZag[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26,
    33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15,
    23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example tables every decoder's authors tuned against, in natural order.
constexpr uint8_t kLumaQuant[64]
    = {16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69,
        56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81,
        104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaQuant[64]
    = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99,
        99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables: code counts per length 1..16, then the symbols.
constexpr uint8_t kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr uint8_t kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t kAcLumaSymbols[162] = {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31,
    0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42,
    0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18,
    0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8,
    0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6,
    0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2,
    0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr uint8_t kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t kAcChromaSymbols[162] = {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31,
    0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1,
    0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1,
    0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39,
    0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79,
    0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// A Huffman table as codes and lengths by symbol.
struct HuffmanCodes {
    // Each code sits in the low bits, as PutBits expects; a length of 0 marks a symbol that has no
    // code.
    uint16_t code[256] = {};
    uint8_t length[256] = {};
};

// Codes of one length are consecutive numbers, and going to the next length appends a zero bit.
// With kDcLumaBits, symbol 0 gets 00; the next code, 1, doubles to 2, so symbols 1 to 5 get 010 to
// 110; then 7 doubles to 14 and symbol 6 gets 1110.
HuffmanCodes MakeCodes(const uint8_t (&bits)[16], const uint8_t* symbols)
{
    HuffmanCodes h;
    uint16_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < bits[len - 1]; ++i, ++k) {
            h.code[symbols[k]] = code++;
            h.length[symbols[k]] = uint8_t(len);
        }
        code = uint16_t(code << 1);
    }
    return h;
}

// Index 0 is for luminance and 1 for both chroma components, matching the table ids written in the
// headers.
struct HuffmanSet {
    HuffmanCodes dc[2];
    HuffmanCodes ac[2];
    HuffmanSet()
    {
        dc[0] = MakeCodes(kDcLumaBits, kDcSymbols);
        dc[1] = MakeCodes(kDcChromaBits, kDcSymbols);
        ac[0] = MakeCodes(kAcLumaBits, kAcLumaSymbols);
        ac[1] = MakeCodes(kAcChromaBits, kAcChromaSymbols);
    }
};

// Built on the first call and shared by all encoders; the language makes the initialisation of a
// local static thread-safe.
const HuffmanSet& Huffman()
{
    static const HuffmanSet set;
    return set;
}

// cos((2x + 1) u pi / 16) with the transform's scale: F = sum c[u][x] c[v][y] f(x, y).
struct DctTable {
    // The scale makes the transform orthonormal: a flat block of value s has a first coefficient
    // of 8s and zeros elsewhere, apart from rounding.
    float c[8][8];
    DctTable()
    {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                c[u][x] = float(0.5 * (u == 0 ? std::sqrt(0.5) : 1.0)
                    * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16));
    }
};

const DctTable& Dct()
{
    static const DctTable table;
    return table;
}

// The quality's scale of the example tables, as the common encoders read it.
uint8_t ScaledQuant(uint8_t base, int quality)
{
    quality = std::clamp(quality, 1, 100);
    // Quality 50 gives scale 100 and leaves the tables as they are; 75 gives 50, so an entry of 16
    // becomes 8. At 100 the scale is 0, and the clamp raises each entry to 1, since the entries
    // are divisors; the upper limit of 255 keeps them in a byte.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return uint8_t(std::clamp((base * scale + 50) / 100, 1, 255));
}

// The number of bits of |v|: the size category of a coefficient.
int Category(int v)
{
    // 0 gives 0, while 5 and -5 both give 3.
    v = v < 0 ? -v : v;
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// JPEG header fields have the high byte first.
void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

} // namespace

int JpegEncoder::Begin(int width, int height, const JpegOptions& options, Sink sink)
{
    // An encoder makes one picture: begun_ is not cleared again, so a second Begin fails. The size
    // limit comes from the 16-bit height and width fields of the frame header.
    if (begun_ || width < 1 || height < 1 || width > 65535 || height > 65535 || !sink)
        return -1;
    begun_ = true;
    sink_ = std::move(sink);
    options_ = options;
    // With one component there is no colour to halve, so grey keeps bands of 8 rows and sampling 1
    // x 1.
    if (options_.grey)
        options_.subsample = false;
    width_ = width;
    height_ = height;
    bandRows_ = options_.subsample ? 16 : 8;
    // The width is rounded up to whole coding units, 16 pixels when subsampled and otherwise 8: a
    // width of 100 becomes 112 or 104.
    paddedWidth_ = (width + bandRows_ - 1) / bandRows_ * bandRows_;
    const int components = options_.grey ? 1 : 3;
    for (int c = 0; c < components; ++c)
        planes_[c].assign(size_t(paddedWidth_) * bandRows_, 0.0f);
    uint8_t tables[2][64];
    for (int i = 0; i < 64; ++i) {
        tables[0][i] = ScaledQuant(kLumaQuant[i], options_.quality);
        tables[1][i] = ScaledQuant(kChromaQuant[i], options_.quality);
        // The divisors must equal the values written to the file, because the decoder multiplies
        // by those.
        quant_[0][i] = tables[0][i];
        quant_[1][i] = tables[1][i];
    }

    // SOI and the JFIF header: version 1.01, square pixels, no thumbnail.
    const uint8_t start[]
        = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out_.assign(std::begin(start), std::end(start));
    const int tableCount = options_.grey ? 1 : 2;
    for (int t = 0; t < tableCount; ++t) {
        out_.insert(out_.end(), {0xFF, 0xDB});
        // The length counts its own two bytes, the table id and 64 entries.
        Put16(out_, 2 + 65);
        out_.push_back(uint8_t(t));
        // The file holds the entries in zig-zag order, while quant_ stays in natural order for
        // EncodeBlock.
        for (int k = 0; k < 64; ++k)
            out_.push_back(tables[t][kZigZag[k]]);
    }
    // The frame: 8-bit samples; the luminance at 2 x 2 when the colour is subsampled.
    out_.insert(out_.end(), {0xFF, 0xC0});
    Put16(out_, 8 + 3 * components);
    out_.push_back(8);
    Put16(out_, height);
    Put16(out_, width);
    out_.push_back(uint8_t(components));
    for (int c = 0; c < components; ++c) {
        out_.push_back(uint8_t(c + 1));
        out_.push_back(c == 0 && options_.subsample ? 0x22 : 0x11);
        out_.push_back(c == 0 ? 0 : 1);
    }
    // Writes one Huffman table segment; kind is 0 for DC and 1 for AC and goes into the high four
    // bits beside the id. The symbol count is the sum of the code counts, so the 12 DC symbols
    // give a length of 31.
    auto table = [this](int kind, int id, const uint8_t(&bits)[16], const uint8_t* symbols) {
        int count = 0;
        for (uint8_t b : bits)
            count += b;
        out_.insert(out_.end(), {0xFF, 0xC4});
        Put16(out_, 2 + 1 + 16 + count);
        out_.push_back(uint8_t(kind << 4 | id));
        out_.insert(out_.end(), bits, bits + 16);
        out_.insert(out_.end(), symbols, symbols + count);
    };
    table(0, 0, kDcLumaBits, kDcSymbols);
    table(1, 0, kAcLumaBits, kAcLumaSymbols);
    if (!options_.grey) {
        table(0, 1, kDcChromaBits, kDcSymbols);
        table(1, 1, kAcChromaBits, kAcChromaSymbols);
    }
    // The scan header repeats the component ids of the frame and gives each its tables: 0x11 means
    // DC table 1 and AC table 1.
    out_.insert(out_.end(), {0xFF, 0xDA});
    Put16(out_, 6 + 2 * components);
    out_.push_back(uint8_t(components));
    for (int c = 0; c < components; ++c) {
        out_.push_back(uint8_t(c + 1));
        out_.push_back(c == 0 ? 0x00 : 0x11);
    }
    // Coefficients 0 to 63 in a single scan, with no successive approximation; the coded data
    // follows directly.
    out_.insert(out_.end(), {0, 63, 0});
    // Sending the headers now lets Begin itself report a sink that refuses them.
    Drain(true);
    return failed_ ? -1 : 0;
}

// Rows come top first and continue where the last call stopped; those beyond the height are not
// taken. A row whose band the sink refuses is still counted, so such a failure may show up just in
// the next call or in Finish.
int JpegEncoder::WriteRows(const uint8_t* bgr, int count, int stride)
{
    if (!begun_ || failed_ || bgr == nullptr)
        return 0;
    int taken = 0;
    for (; taken < count && rowsIn_ < height_ && !failed_; ++taken, ++rowsIn_) {
        const uint8_t* p = bgr + size_t(taken) * size_t(stride);
        const size_t row = size_t(bandFilled_) * size_t(paddedWidth_);
        for (int x = 0; x < paddedWidth_; ++x) {
            // Past the right edge the last pixel repeats, which costs the fewest bits.
            const uint8_t* q = p + size_t(std::min(x, width_ - 1)) * 3;
            const float b = q[0], g = q[1], r = q[2];
            // Luminance is shifted by 128 to centre it on zero, as the transform expects. The
            // chroma formulas are centred already, so the usual offset of 128 and this shift
            // cancel out: white gives 127 and two chroma values of about 0.
            planes_[0][row + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
            if (!options_.grey) {
                planes_[1][row + x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                planes_[2][row + x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
            }
        }
        if (++bandFilled_ == bandRows_)
            EncodeBand();
    }
    return taken;
}

int JpegEncoder::Finish()
{
    // A picture with rows missing cannot be finished, because the header already states its
    // height.
    if (!begun_ || failed_ || rowsIn_ != height_)
        return -1;
    if (bandFilled_ > 0) {
        // Below the last row it repeats.
        const int components = options_.grey ? 1 : 3;
        for (int c = 0; c < components; ++c) {
            float* plane = planes_[c].data();
            const size_t rowLength = size_t(paddedWidth_);
            // With 100 rows in bands of 16, the last band holds 4, and rows 4 to 15 become copies
            // of row 3.
            for (int y = bandFilled_; y < bandRows_; ++y)
                std::memcpy(plane + size_t(y) * rowLength,
                    plane + size_t(bandFilled_ - 1) * rowLength, rowLength * sizeof(float));
        }
        bandFilled_ = bandRows_;
        EncodeBand();
    }
    // The pending bits must go out before the end marker, which is appended directly because
    // PutBits would put a 0 after its 0xFF.
    FlushBits();
    out_.insert(out_.end(), {0xFF, 0xD9});
    Drain(true);
    return failed_ ? -1 : 0;
}

// Blocks are interleaved by coding unit, left to right. Without subsampling a unit is one block
// per component; with it, a unit covers 16 x 16 pixels as four luminance blocks, upper pair first,
// then one block of each chroma. The decoder relies on this order, since the blocks carry no
// labels.
void JpegEncoder::EncodeBand()
{
    const int stride = paddedWidth_;
    if (!options_.subsample) {
        const int components = options_.grey ? 1 : 3;
        for (int x = 0; x < paddedWidth_; x += 8)
            for (int c = 0; c < components; ++c)
                EncodeBlock(planes_[c].data() + x, c, stride);
    } else {
        float chroma[2][64];
        for (int x = 0; x < paddedWidth_; x += 16) {
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx)
                    EncodeBlock(
                        planes_[0].data() + size_t(by) * 8 * stride + x + bx * 8, 0, stride);
            // Each chroma sample is the mean of its 2 x 2 pixels.
            for (int c = 1; c < 3; ++c) {
                const float* p = planes_[c].data() + x;
                for (int y = 0; y < 8; ++y)
                    for (int i = 0; i < 8; ++i) {
                        const float* s = p + size_t(2 * y) * stride + 2 * i;
                        chroma[c - 1][y * 8 + i]
                            = 0.25f * (s[0] + s[1] + s[stride] + s[stride + 1]);
                    }
                // The averaged block is packed, so its stride is 8 and not that of the plane.
                EncodeBlock(chroma[c - 1], c, 8);
            }
        }
    }
    bandFilled_ = 0;
    // Small output stays in out_ until 64 KB have gathered, so the sink is not called for each
    // band.
    Drain(false);
}

// Transforms, quantises and codes one 8 x 8 block. Splitting the transform into rows and columns
// takes 1024 multiplications in place of 4096. Blocks of a component must arrive in stream order,
// because each first coefficient is coded relative to the one before.
void JpegEncoder::EncodeBlock(const float* samples, int component, int stride)
{
    const DctTable& dct = Dct();
    // Rows first, then columns.
    float rows[64];
    for (int y = 0; y < 8; ++y) {
        const float* s = samples + size_t(y) * stride;
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int x = 0; x < 8; ++x)
                sum += dct.c[u][x] * s[x];
            rows[y * 8 + u] = sum;
        }
    }
    const int table = component == 0 ? 0 : 1;
    int coefficients[64];
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            float sum = 0;
            for (int y = 0; y < 8; ++y)
                sum += dct.c[v][y] * rows[y * 8 + u];
            coefficients[v * 8 + u] = int(std::lround(sum / quant_[table][v * 8 + u]));
        }

    const HuffmanSet& h = Huffman();
    const int dc = coefficients[0];
    // The difference is taken between quantised values, the same ones the decoder adds up, so
    // rounding errors do not accumulate.
    const int diff = dc - previousDc_[component];
    previousDc_[component] = dc;
    int size = Category(diff);
    PutCode(h.dc[table].code, h.dc[table].length, size);
    // A negative value is sent as the low bits of itself minus one: -3 has size 2 and goes out as
    // 00, while 3 goes out as 11. A leading 0 thus tells the decoder that the value is negative. A
    // size of 0 needs no further bits.
    if (size > 0)
        PutBits(uint32_t(diff < 0 ? diff - 1 : diff) & ((1u << size) - 1), size);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int v = coefficients[kZigZag[k]];
        if (v == 0) {
            ++run;
            continue;
        }
        // A symbol has room for a run of at most 15, so 0xF0 stands for 16 zeros. A value of 5
        // after 20 zeros gives 0xF0, then symbol 0x43 for the 4 remaining zeros and size 3, then
        // the bits 101.
        for (; run > 15; run -= 16)
            PutCode(h.ac[table].code, h.ac[table].length, 0xF0);
        size = Category(v);
        PutCode(h.ac[table].code, h.ac[table].length, run << 4 | size);
        PutBits(uint32_t(v < 0 ? v - 1 : v) & ((1u << size) - 1), size);
        run = 0;
    }
    // One end-of-block symbol replaces the trailing zeros, however many; a block whose last
    // coefficient is not zero has none.
    if (run > 0)
        PutCode(h.ac[table].code, h.ac[table].length, 0x00);
}

void JpegEncoder::PutCode(const uint16_t* codes, const uint8_t* lengths, int symbol)
{
    PutBits(codes[symbol], lengths[symbol]);
}

// The first bit to send is the highest of the count given, and bits must hold nothing above it. At
// most 7 bits wait between calls, so even a 16-bit code brings the total to no more than 23. With
// 3 bits waiting, 6 more make 9: one byte goes out and 1 bit waits.
void JpegEncoder::PutBits(uint32_t bits, int count)
{
    bitBuffer_ = bitBuffer_ << count | bits;
    bitCount_ += count;
    while (bitCount_ >= 8) {
        const uint8_t byte = uint8_t(bitBuffer_ >> (bitCount_ - 8));
        out_.push_back(byte);
        // A data byte 0xFF is followed by 0 so that it reads as no marker.
        if (byte == 0xFF)
            out_.push_back(0);
        bitCount_ -= 8;
    }
    bitBuffer_ &= (1u << bitCount_) - 1;
}

void JpegEncoder::FlushBits()
{
    // The last byte is filled with ones.
    if (bitCount_ > 0)
        PutBits((1u << (8 - bitCount_)) - 1, 8 - bitCount_);
}

// Passes the gathered bytes on, with `all` even when they are few. The sink must use or copy them
// during the call, because out_ is cleared afterwards and filled again.
void JpegEncoder::Drain(bool all)
{
    if (out_.empty() || (!all && out_.size() < 65536) || failed_)
        return;
    if (!sink_(out_.data(), out_.size()))
        failed_ = true;
    out_.clear();
}

int EncodeJpeg(const uint8_t* bgr, int width, int height, int stride, const JpegOptions& options,
    std::vector<uint8_t>* out)
{
    if (out == nullptr || bgr == nullptr)
        return -1;
    // The result replaces what the vector held, and any failure leaves it empty.
    out->clear();
    JpegEncoder encoder;
    const auto sink = [out](const uint8_t* bytes, size_t length) {
        out->insert(out->end(), bytes, bytes + length);
        return true;
    };
    if (encoder.Begin(width, height, options, sink) != 0
        || encoder.WriteRows(bgr, height, stride) != height || encoder.Finish() != 0) {
        out->clear();
        return -1;
    }
    return 0;
}

// Depth 8 selects a grey picture just as `grey` does; -1, 24 and 32 give colour unless `grey` is
// set. The compress argument is not used, as the quality comes from quality_. After a failure the
// bytes already sent remain in the stream.
int JpegExporter::Export(int depth, int grey, int)
{
    if (!offscreen_ || !stream_)
        return -1;
    if (depth != -1 && depth != 8 && depth != 24 && depth != 32)
        return -1;
    // The transfer delivers 24-bit rows, top first, as the encoder takes them.
    const std::unique_ptr<RowTransfer, RowTransferDisposer> made(
        offscreen_->NewRowTransfer(0, nullptr, 24, nullptr, kTransferTopFirst));
    if (!made)
        return -1;
    RowTransfer& transfer = *made;
    const RECT r = transfer.GetRect();
    JpegOptions options;
    options.quality = quality_;
    options.grey = grey != 0 || depth == 8;
    ChunkStream* stream = stream_;
    JpegEncoder encoder;
    int result = encoder.Begin(
        r.right - r.left, r.bottom - r.top, options, [stream](const uint8_t* bytes, size_t length) {
            // The stream takes a 32-bit length and a pointer that is not const, hence the limit
            // and the cast; its 0 for success becomes the sink's true.
            return length <= 0x7FFFFFFF
                && stream->TransferBytes(const_cast<uint8_t*>(bytes), int32_t(length)) == 0;
        });
    int32_t rows = transfer.GetRows();
    const int32_t rowBytes = transfer.GetRowBytes();
    // rows starts as the full height and is lowered to what the buffer holds, which then limits
    // each read below.
    uint8_t* buffer = result == 0 ? AllocRowBuffer(rowBytes, &rows) : nullptr;
    if (result == 0 && buffer == nullptr)
        result = -1;
    if (result == 0 && ImageProgressStartHook)
        ImageProgressStartHook(transfer.GetRows());
    for (int first = 0; result == 0 && first < transfer.GetRows();) {
        const int n = transfer.ReadRows(
            buffer, std::min(rows, transfer.GetRows() - first), first, rowBytes);
        // A read that gives nothing has to count as a failure, as the loop would otherwise not
        // advance.
        if (n <= 0 || encoder.WriteRows(buffer, n, rowBytes) != n)
            result = -1;
        first += n;
        // The hook gets the total of rows done after each band, not a call per row.
        if (ImageProgressHook)
            ImageProgressHook(first);
    }
    if (result == 0)
        result = encoder.Finish();
    transfer.Close();
    FreeRowBuffer(buffer);
    return result;
}
