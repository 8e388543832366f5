// The tests' own reader of Animator FLI/FLC movies: every frame decoded into palette indices
// and a palette, so that movies the writers made can be checked pixel by pixel.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace flictest {

using FlicBytes = std::vector<uint8_t>;

// A file that cannot be opened comes back as an empty vector, which Read then reports as "past the
// end".
inline FlicBytes FlicReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return FlicBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The test's own FLIC reader: every frame decoded into indices and a palette.
struct FlicImage {
    std::vector<uint8_t> pixels;
    uint8_t palette[256][3] = {};
    // Types in file order for this frame alone, while pixels and palette also carry what earlier
    // frames left.
    std::vector<uint16_t> chunkTypes;
    uint32_t frameSize = 0;
};

// Only an empty error means the whole file was walked; otherwise the last image may be partly
// decoded.
struct FlicMovie {
    uint32_t size = 0;
    uint16_t magic = 0, frames = 0, width = 0, height = 0, depth = 0, flags = 0;
    uint32_t speed = 0, offset1 = 0, offset2 = 0;
    uint16_t aspectX = 0, aspectY = 0;
    std::vector<FlicImage> images;
    std::string error;
};

// Read walks the frames and hands each chunk to its decoder. Errors do not throw: the first is
// kept in movie_.error, and the loops test it to stop. Use a reader for one Read, since movie_
// gathers the images.
class FlicReader {
public:
    explicit FlicReader(const FlicBytes& b) : b_(b) {}
    FlicMovie Read();

private:
    // Past the end this yields 0 and records the error, so the decoders need no length checks of
    // their own.
    uint32_t U8(size_t at) { return at < b_.size() ? b_[at] : (Fail("past the end"), 0); }
    uint32_t U16(size_t at) { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(size_t at) { return U16(at) | U16(at + 2) << 16; }
    void Fail(const std::string& why)
    {
        // The first error is the cause and later ones may only follow from it, so it is never
        // overwritten.
        if (movie_.error.empty())
            movie_.error = why;
    }
    uint8_t& Pixel(FlicImage& im, size_t x, size_t y)
    {
        // A write outside the frame lands here, so callers can assign through the reference
        // without checking.
        static uint8_t sink;
        if (x >= movie_.width || y >= movie_.height) {
            Fail("pixel outside the frame");
            return sink;
        }
        return im.pixels[y * movie_.width + x];
    }
    void Colours(FlicImage& im, size_t at);
    void ByteRun(FlicImage& im, size_t at);
    void LineDelta(FlicImage& im, size_t at);
    void WordDelta(FlicImage& im, size_t at);

    // Held by reference: the bytes must outlive the reader.
    const FlicBytes& b_;
    FlicMovie movie_;
};

inline void FlicReader::Colours(FlicImage& im, size_t at)
{
    const uint32_t packets = U16(at);
    at += 2;
    uint32_t entry = 0;
    for (uint32_t p = 0; p < packets && movie_.error.empty(); ++p) {
        // The skip counts from where the last packet ended: skip 2, count 3 fills entries 2 to 4,
        // and a following skip of 5 starts at 10.
        entry += U8(at);
        uint32_t count = U8(at + 1);
        at += 2;
        // A byte cannot hold 256, so 0 stands for the full palette.
        if (count == 0)
            count = 256;
        for (uint32_t k = 0; k < count; ++k, ++entry, at += 3) {
            if (entry > 255)
                return Fail("colour past 255");
            for (int c = 0; c < 3; ++c)
                im.palette[entry][c] = uint8_t(U8(at + size_t(c)));
        }
    }
}

inline void FlicReader::ByteRun(FlicImage& im, size_t at)
{
    for (size_t y = 0; y < movie_.height && movie_.error.empty(); ++y) {
        ++at; // the packet count, which players do not use
        size_t x = 0;
        // The width ends a line. A positive count repeats one byte and a negative one copies
        // literals, the reverse of the delta chunks: 0xFD is -3, so three bytes follow.
        while (x < movie_.width && movie_.error.empty()) {
            const int count = int8_t(U8(at++));
            if (count > 0) {
                const uint8_t v = uint8_t(U8(at++));
                for (int k = 0; k < count; ++k)
                    Pixel(im, x++, y) = v;
            } else if (count < 0) {
                for (int k = 0; k < -count; ++k)
                    Pixel(im, x++, y) = uint8_t(U8(at++));
            } else {
                Fail("empty byte-run packet");
            }
        }
        if (x != movie_.width)
            Fail("byte-run line overran");
    }
}

// Changes the image left by the frame before: lines and pixels that are skipped keep their values.
// Skip 10, count 0xFE (-2), value 5 sets pixels 10 and 11 to 5.
inline void FlicReader::LineDelta(FlicImage& im, size_t at)
{
    size_t y = U16(at);
    const uint32_t lines = U16(at + 2);
    at += 4;
    for (uint32_t l = 0; l < lines && movie_.error.empty(); ++l, ++y) {
        const uint32_t packets = U8(at++);
        size_t x = 0;
        for (uint32_t p = 0; p < packets && movie_.error.empty(); ++p) {
            x += U8(at++);
            const int count = int8_t(U8(at++));
            if (count > 0) {
                for (int k = 0; k < count; ++k)
                    Pixel(im, x++, y) = uint8_t(U8(at++));
            } else {
                const uint8_t v = uint8_t(U8(at++));
                for (int k = 0; k < -count; ++k)
                    Pixel(im, x++, y) = v;
            }
        }
    }
}

inline void FlicReader::WordDelta(FlicImage& im, size_t at)
{
    uint32_t lines = U16(at);
    at += 2;
    size_t y = 0;
    // Only lines with packets count down; the two opcodes below go round again without using one
    // up.
    while (lines > 0 && movie_.error.empty()) {
        const uint32_t word = U16(at);
        at += 2;
        if ((word & 0xC000) == 0xC000) {
            // The word is a negative line skip: 0xFFFD gives 0x10000 - 0xFFFD = 3 lines.
            y += 0x10000 - word;
            continue;
        }
        if ((word & 0xC000) == 0x8000) {
            // Packets write pixels in pairs, so an odd width needs its last pixel set apart. y
            // stays, because this line's packet count is still to come.
            Pixel(im, movie_.width - 1, y) = uint8_t(word);
            continue;
        }
        if ((word & 0xC000) != 0)
            return Fail("undefined line opcode");
        size_t x = 0;
        for (uint32_t p = 0; p < word && movie_.error.empty(); ++p) {
            x += U8(at++);
            const int count = int8_t(U8(at++));
            if (count > 0) {
                // Counts are in words: 3 copies six bytes, and -3 below repeats a pair over six
                // pixels.
                for (int k = 0; k < 2 * count; ++k)
                    Pixel(im, x++, y) = uint8_t(U8(at++));
            } else {
                const uint8_t a = uint8_t(U8(at)), c = uint8_t(U8(at + 1));
                at += 2;
                for (int k = 0; k < -count; ++k) {
                    Pixel(im, x++, y) = a;
                    Pixel(im, x++, y) = c;
                }
            }
        }
        ++y;
        --lines;
    }
}

inline FlicMovie FlicReader::Read()
{
    movie_.size = U32(0);
    movie_.magic = uint16_t(U16(4));
    movie_.frames = uint16_t(U16(6));
    movie_.width = uint16_t(U16(8));
    movie_.height = uint16_t(U16(10));
    movie_.depth = uint16_t(U16(12));
    movie_.flags = uint16_t(U16(14));
    movie_.speed = U32(16);
    movie_.aspectX = uint16_t(U16(38));
    movie_.aspectY = uint16_t(U16(40));
    movie_.offset1 = U32(80);
    movie_.offset2 = U32(84);
    // One image lives through all frames, because deltas and partial palettes build on the one
    // before; a frame without chunks repeats it.
    FlicImage image;
    image.pixels.assign(size_t(movie_.width) * movie_.height, 0);
    size_t at = 128;
    // Runs to the end of the bytes, not to the header's frame count, so a ring frame after the
    // last is decoded too.
    while (at < b_.size() && movie_.error.empty()) {
        const uint32_t size = U32(at);
        // The comma records the error before movie_ is copied into the result.
        if (U16(at + 4) != 0xF1FA)
            return Fail("not a frame chunk"), movie_;
        // The size includes the 16-byte frame header; the lower bound also keeps a size of 0 from
        // looping forever.
        if (size < 16 || at + size > b_.size())
            return Fail("frame size"), movie_;
        image.frameSize = size;
        image.chunkTypes.clear();
        const uint32_t chunks = U16(at + 6);
        size_t c = at + 16;
        for (uint32_t k = 0; k < chunks && movie_.error.empty(); ++k) {
            const uint32_t chunkSize = U32(c);
            const uint16_t type = uint16_t(U16(c + 4));
            if (chunkSize < 6 || (chunkSize & 1) || c + chunkSize > at + size)
                return Fail("chunk size"), movie_;
            image.chunkTypes.push_back(type);
            if (type == 4)
                Colours(image, c + 6);
            else if (type == 15)
                ByteRun(image, c + 6);
            else if (type == 12)
                LineDelta(image, c + 6);
            else if (type == 7)
                WordDelta(image, c + 6);
            else
                Fail("unknown chunk " + std::to_string(type));
            // Steps by the stated size, not by what the decoder read, so padding at a chunk's end
            // is passed over.
            c += chunkSize;
        }
        // After a decoding error c may stop short, but Fail then keeps the earlier message.
        if (c != at + size)
            Fail("frame holds more than its chunks");
        movie_.images.push_back(image);
        at += size;
    }
    return movie_;
}

} // namespace flictest
