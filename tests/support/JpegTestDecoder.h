// A small baseline JPEG reader of the tests' own, written from the format's description and
// sharing nothing with the editor's writer: the tables come from the file. It reads sequential
// Huffman-coded 8-bit pictures of one or three components with any sampling up to 2 x 2
// (chroma is spread to pixels by repetition) and answers RGB pixels, or an error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ProgramOutput.h"

namespace jpegtest {

// The result of one read. Test error before asking for pixels: on failure rgb is empty, while the
// sizes may already be filled in.
struct Picture {
    int width = 0, height = 0, components = 0;
    int sampling = 0; // the first component's factors, 0x11 or 0x22
    std::vector<uint8_t> rgb; // width * height * 3, top row first
    std::string error; // empty when read
    // R, G and B do no bounds check. With width 10, pixel (3, 2) is number 23, so its red byte is
    // at 69, green at 70 and blue at 71.
    uint8_t R(int x, int y) const { return rgb[(size_t(y) * width + x) * 3]; }
    uint8_t G(int x, int y) const { return rgb[(size_t(y) * width + x) * 3 + 1]; }
    uint8_t B(int x, int y) const { return rgb[(size_t(y) * width + x) * 3 + 2]; }
};

// Walks the file in one pass: Run goes from marker to marker and fills the tables, Scan places the
// blocks of a scan, and Block decodes one 8 x 8 block through Decode, Receive and Bit. All of them
// advance the same position at_, so the order of reads matters.
class Reader {
public:
    explicit Reader(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}

    // Call it once per Reader, since the position, tables and flags are not reset between calls.
    Picture Read()
    {
        Picture p;
        p.error = Run(&p);
        // An error can come after a scan has already filled the pixels, for example when the end
        // of image is lacking, so they are dropped here.
        if (!p.error.empty())
            p.rgb.clear();
        return p;
    }

private:
    // A Huffman table indexed by code length 1 to 16: the first and last code of that length, and
    // where its symbols begin in values. A maxCode of -1 marks a length with no codes.
    struct Table {
        int maxCode[18] = {};
        int valPtr[17] = {};
        int minCode[17] = {};
        std::vector<uint8_t> values;
        bool defined = false;
    };
    // One colour component. h and v are its sampling factors, tq, td and ta choose its
    // quantisation, DC and AC tables, and plane holds its samples at its own resolution, padded to
    // whole MCUs.
    struct Component {
        int id = 0, h = 1, v = 1, tq = 0, td = 0, ta = 0;
        int stride = 0, rows = 0;
        int prediction = 0;
        std::vector<uint8_t> plane;
    };

    // Turns a position in the file's zigzag order into a row-major index: position 2 gives 8,
    // which is row 1, column 0.
    static constexpr int kNatural[64]
        = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34,
            27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37,
            44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

    int U8()
    {
        // Reading past the end gives 0 and sets a flag that stays set, so callers can read several
        // values and test short_ once afterwards.
        if (at_ >= b_.size()) {
            short_ = true;
            return 0;
        }
        return b_[at_++];
    }
    int U16()
    {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the two operands of | are evaluated.
        const int hi = U8();
        return hi << 8 | U8();
    }

    std::string Run(Picture* p)
    {
        if (U16() != 0xFFD8)
            return "no start of image";
        bool frame = false;
        for (;;) {
            int m = U8();
            if (short_)
                return "ends before the end of image";
            if (m != 0xFF)
                return "a marker was expected";
            // Any number of 0xFF fill bytes may stand before a marker's code, so they are skipped.
            while ((m = U8()) == 0xFF) {}
            if (short_)
                return "ends in a marker";
            if (m == 0xD9)
                return frame && scanned_ ? "" : "end of image before the picture";
            // The length counts its own two bytes but not the marker, so the end is measured from
            // here. A length of 2 is an empty segment.
            const size_t start = at_;
            const int length = U16();
            if (length < 2 || start + size_t(length) > b_.size())
                return "a segment runs past the end";
            const size_t end = start + size_t(length);
            if (m == 0xDB) {
                // One segment may hold several tables, so reading goes on until its end.
                while (at_ < end) {
                    const int pq = U8();
                    if ((pq & 15) > 3)
                        return "a quantisation table id past 3";
                    // The high half of pq selects 16-bit entries. Values arrive in zigzag order
                    // and are stored row-major, to match the coefficients in Block.
                    for (int k = 0; k < 64; ++k)
                        quant_[pq & 15][kNatural[k]] = (pq >> 4) ? U16() : U8();
                    quantDefined_[pq & 15] = true;
                }
            } else if (m == 0xC4) {
                while (at_ < end) {
                    const int tc = U8();
                    if ((tc >> 4) > 1 || (tc & 15) > 3)
                        return "a Huffman table class or id out of range";
                    Table& t = tables_[tc >> 4][tc & 15];
                    int counts[16];
                    int total = 0;
                    for (int& c : counts) {
                        c = U8();
                        total += c;
                    }
                    // The count may promise more symbols than the file holds, so the copy stops at
                    // the end of the buffer. Decode checks its index against the shorter list.
                    t.values.assign(b_.begin() + long(at_),
                        b_.begin() + long(std::min(at_ + size_t(total), b_.size())));
                    at_ += size_t(total);
                    // Codes of one length are consecutive, and the next length starts at the
                    // following code doubled. With counts 0, 1, 5 for lengths 1 to 3, length 2 has
                    // code 0 alone and length 3 has codes 2 to 6, with symbols from index 1.
                    int code = 0, k = 0;
                    for (int len = 1; len <= 16; ++len) {
                        t.valPtr[len] = k;
                        t.minCode[len] = code;
                        code += counts[len - 1];
                        k += counts[len - 1];
                        t.maxCode[len] = counts[len - 1] ? code - 1 : -1;
                        code <<= 1;
                    }
                    t.defined = true;
                }
            } else if (m == 0xC0) {
                if (U8() != 8)
                    return "not 8-bit samples";
                p->height = U16();
                p->width = U16();
                const int n = U8();
                if (n != 1 && n != 3)
                    return "not one or three components";
                if (p->width == 0 || p->height == 0)
                    return "an empty picture";
                components_.resize(size_t(n));
                for (Component& c : components_) {
                    c.id = U8();
                    const int hv = U8();
                    c.h = hv >> 4;
                    c.v = hv & 15;
                    // The mask keeps the index within the four quantisation tables. Whether that
                    // table was defined is tested in Block, as it may come after the frame.
                    c.tq = U8() & 3;
                    if (c.h < 1 || c.h > 2 || c.v < 1 || c.v > 2)
                        return "sampling past 2 x 2";
                }
                p->components = n;
                p->sampling = components_[0].h << 4 | components_[0].v;
                frame = true;
            } else if (m >= 0xC1 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                return "not a baseline picture";
            } else if (m == 0xDA) {
                if (!frame)
                    return "a scan before the frame";
                const int n = U8();
                // Every component must be in the one scan, because Scan decodes them interleaved
                // and converts to RGB straight away.
                if (n != int(components_.size()))
                    return "a scan of only some components";
                for (int i = 0; i < n; ++i) {
                    const int id = U8();
                    const int t = U8();
                    Component* c = nullptr;
                    for (Component& k : components_)
                        if (k.id == id)
                            c = &k;
                    if (!c)
                        return "a scan names an unknown component";
                    c->td = t >> 4 & 3;
                    c->ta = t & 3;
                }
                if (U8() != 0 || U8() != 63 || U8() != 0)
                    return "not a sequential scan";
                // The coded data starts right after the scan header, and Bit reads on from at_.
                at_ = end;
                const std::string e = Scan(p);
                if (!e.empty())
                    return e;
                scanned_ = true;
                // Scan has left at_ at the next marker. Falling through to the shared at_ = end
                // would go back to the start of the coded data.
                continue;
            } else if (m == 0xDD) {
                // An interval of 0 means no restarts, so it is accepted.
                if (U16() != 0)
                    return "restart intervals are not read here";
            }
            if (short_)
                return "a segment is cut short";
            // Moves past whatever was not read, which is also how segments with unhandled markers
            // are skipped.
            at_ = end;
        }
    }

    int Bit()
    {
        // Bits are taken from the highest down, and a new byte is fetched only when one is needed.
        // Padding after the last block is therefore never read as a sign of missing data.
        if (bits_ == 0) {
            if (marker_) {
                word_ = 0;
            } else {
                word_ = U8();
                if (word_ == 0xFF) {
                    // In coded data 0xFF 0x00 stands for a plain 0xFF byte. Any other follower is
                    // a marker: the position goes back to its 0xFF, further bits read as 0, and
                    // dataRanOut_ makes Block fail.
                    const int next = U8();
                    if (next != 0) {
                        marker_ = true;
                        at_ -= 2;
                        word_ = 0;
                        dataRanOut_ = true;
                    }
                }
            }
            bits_ = 8;
        }
        --bits_;
        return word_ >> bits_ & 1;
    }
    int Receive(int s)
    {
        int v = 0;
        for (int i = 0; i < s; ++i)
            v = v << 1 | Bit();
        return v;
    }
    static int Extend(int v, int s)
    {
        // Values with a leading 0 bit are negative. For s = 3, the bits 101 stay 5, while 010 is 2
        // and becomes 2 - 8 + 1 = -5.
        return s == 0 ? 0 : v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
    }
    int Decode(const Table& t)
    {
        int code = 0;
        for (int len = 1; len <= 16; ++len) {
            // Lengthens the code bit by bit until it lies in the range for its length. With codes
            // 2 to 6 at length 3 and symbols from index 1, code 4 gives symbol 1 + 4 - 2 = 3. The
            // result is -1 when no code matches or the symbol is absent.
            code = code << 1 | Bit();
            if (t.maxCode[len] >= 0 && code <= t.maxCode[len] && code >= t.minCode[len]) {
                const size_t k = size_t(t.valPtr[len] + code - t.minCode[len]);
                return k < t.values.size() ? t.values[k] : -1;
            }
        }
        return -1;
    }

    std::string Block(Component& c, int bx, int by)
    {
        const Table& dc = tables_[0][c.td];
        const Table& ac = tables_[1][c.ta];
        if (!dc.defined || !ac.defined)
            return "a scan uses an undefined Huffman table";
        if (!quantDefined_[c.tq])
            return "a component uses an undefined quantisation table";
        double coef[64] = {};
        const int t = Decode(dc);
        if (t < 0 || t > 11)
            return "a bad DC code";
        // The file holds only the difference from the same component's previous block: differences
        // 5 and then -2 give 5 and then 3.
        c.prediction += Extend(Receive(t), t);
        coef[0] = double(c.prediction) * quant_[c.tq][0];
        for (int k = 1; k < 64;) {
            const int rs = Decode(ac);
            if (rs < 0)
                return "a bad AC code";
            // The high half is a run of zero coefficients and the low half the bit count of the
            // next value. With no bits, a run of 15 skips 16 zeros, and any other run ends the
            // block, leaving the rest 0.
            const int r = rs >> 4, s = rs & 15;
            if (s == 0) {
                if (r != 15)
                    break;
                k += 16;
                continue;
            }
            k += r;
            if (k > 63)
                return "coefficients past the block";
            coef[kNatural[k]] = double(Extend(Receive(s), s)) * quant_[c.tq][kNatural[k]];
            ++k;
        }
        if (dataRanOut_)
            return "the scan's data ends early";
        // The inverse transform, straight from its definition.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                        sum += Basis(u, x) * Basis(v, y) * coef[v * 8 + u];
                // Samples are coded around zero, so 128 is added back. A lone coef[0] of 80 adds
                // 80 / 8 = 10 to each pixel, giving 138.
                const long value = std::lround(sum + 128);
                c.plane[size_t(by * 8 + y) * size_t(c.stride) + size_t(bx * 8 + x)]
                    = uint8_t(value < 0   ? 0
                            : value > 255 ? 255
                                          : value);
            }
        return "";
    }
    static double Basis(int u, int x)
    {
        // The extra factor for u = 0 makes the transform orthonormal.
        return 0.5 * (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16);
    }

    std::string Scan(Picture* p)
    {
        int hMax = 1, vMax = 1;
        for (const Component& c : components_) {
            hMax = std::max(hMax, c.h);
            vMax = std::max(vMax, c.v);
        }
        // Rounds up to whole MCUs: width 17 with hMax 2 needs 2, so a component with h = 2 gets a
        // stride of 32 and one with h = 1 gets 16.
        const int mcuX = (p->width + 8 * hMax - 1) / (8 * hMax);
        const int mcuY = (p->height + 8 * vMax - 1) / (8 * vMax);
        for (Component& c : components_) {
            c.stride = mcuX * c.h * 8;
            c.rows = mcuY * c.v * 8;
            c.plane.assign(size_t(c.stride) * size_t(c.rows), 0);
            c.prediction = 0;
        }
        // One component alone is coded block by block over its own size, not in MCUs.
        if (components_.size() == 1) {
            Component& c = components_[0];
            const int bw = (p->width + 7) / 8, bh = (p->height + 7) / 8;
            for (int by = 0; by < bh; ++by)
                for (int bx = 0; bx < bw; ++bx) {
                    const std::string e = Block(c, bx, by);
                    if (!e.empty())
                        return e;
                }
        } else {
            for (int my = 0; my < mcuY; ++my)
                for (int mx = 0; mx < mcuX; ++mx)
                    for (Component& c : components_)
                        for (int v = 0; v < c.v; ++v)
                            for (int h = 0; h < c.h; ++h) {
                                const std::string e = Block(c, mx * c.h + h, my * c.v + v);
                                if (!e.empty())
                                    return e;
                            }
        }
        // Past the data: the end of image (or another segment) follows.
        bits_ = 0;
        if (!marker_) {
            while (at_ + 1 < b_.size()
                && !(b_[at_] == 0xFF && b_[at_ + 1] != 0 && b_[at_ + 1] != 0xFF))
                ++at_;
        }
        marker_ = false;
        p->rgb.resize(size_t(p->width) * size_t(p->height) * 3);
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) {
                // The chroma defaults are neutral, so a one-component picture comes out with equal
                // red, green and blue.
                double s[3] = {0, 128, 128};
                for (size_t i = 0; i < components_.size(); ++i) {
                    const Component& c = components_[i];
                    // Scales the pixel to the component's resolution: with h = 1 and hMax = 2,
                    // pixels 4 and 5 both take sample 2.
                    const int cx = x * c.h / hMax, cy = y * c.v / vMax;
                    s[i] = c.plane[size_t(cy) * size_t(c.stride) + size_t(cx)];
                }
                const double rgb[3] = {s[0] + 1.402 * (s[2] - 128),
                    s[0] - 0.344136 * (s[1] - 128) - 0.714136 * (s[2] - 128),
                    s[0] + 1.772 * (s[1] - 128)};
                for (int k = 0; k < 3; ++k) {
                    const long v = std::lround(rgb[k]);
                    p->rgb[(size_t(y) * size_t(p->width) + size_t(x)) * 3 + size_t(k)]
                        = uint8_t(v < 0   ? 0
                                : v > 255 ? 255
                                          : v);
                }
            }
        return "";
    }

    std::vector<uint8_t> b_;
    size_t at_ = 0;
    bool short_ = false;
    int quant_[4][64] = {};
    bool quantDefined_[4] = {};
    Table tables_[2][4];
    std::vector<Component> components_;
    bool scanned_ = false;
    int word_ = 0, bits_ = 0;
    bool marker_ = false;
    bool dataRanOut_ = false;
};

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    // An unreadable file gives no bytes, which Decode then reports as having no start of image.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

inline Picture Decode(const std::vector<uint8_t>& bytes) { return Reader(bytes).Read(); }

// Mean absolute difference per channel (0 red, 1 green, 2 blue) between the picture and the
// pixels `expected(x, y)` gives as 0xRRGGBB, over the rectangle [0, w) x [0, h).
template <class F>
double MeanError(const Picture& p, int channel, int w, int h, F expected)
{
    // The rectangle must lie inside a picture that was read without error, as the pixel index is
    // not checked.
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Channel 0 shifts by 16, channel 1 by 8 and channel 2 by 0, matching the byte order
            // in rgb.
            const int want = int(expected(x, y) >> (16 - 8 * channel) & 0xFF);
            const int got = p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3 + size_t(channel)];
            sum += std::abs(want - got);
        }
    return w > 0 && h > 0 ? sum / (double(w) * h) : 0;
}

// ffmpeg (Debian's) where installed: its reading of the file as RGB pixels, started with an
// argument list and read from a pipe.
inline bool FfmpegInstalled()
{
    // Looks only in these three directories, not along PATH.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + "ffmpeg").c_str(), X_OK) == 0)
            return true;
    return false;
}

inline bool FfmpegDecode(const std::string& path, int width, int height, std::vector<uint8_t>* rgb)
{
    std::string out;
    const bool ran = ProgramOutput(
        {"ffmpeg", "-v", "error", "-i", path.c_str(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
        &out);
    rgb->assign(out.begin(), out.end());
    // The size test also refuses output that is cut short or has a different pixel count. The
    // bytes are stored in rgb even when the answer is false.
    return ran && rgb->size() == size_t(width) * size_t(height) * 3;
}

} // namespace jpegtest
