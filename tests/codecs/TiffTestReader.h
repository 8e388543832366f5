// A small reader of the baseline TIFFs the picture writers make (little-endian, strips,
// uncompressed, PackBits or LZW), for the tests to check a file against the pixels.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tifftest {

// Integer weights adding up to 1000, with 500 added to round to nearest. Blue-green-red 30, 200,
// 90 gives (26910 + 117400 + 3420 + 500) / 1000 = 148, and white gives exactly 255, so the cast
// never wraps.
inline uint8_t TiffEpsGrey(const uint8_t* bgr)
{
    return uint8_t((299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0] + 500) / 1000);
}

// A baseline TIFF as the test reads it: little-endian, strips, none/PackBits/LZW.
struct TiffEpsPicture {
    // Empty after a good read. Otherwise it names the first check that failed, and the other
    // fields may be only partly filled.
    std::string error;
    int width = 0, height = 0, samples = 0, bits = 0, photometric = 0, compression = 0;
    int strips = 0;
    std::vector<uint8_t> rows; // unpacked sample bytes, rows packed to whole bytes
};

// Goes from the highest byte down, so bytes 2A 00 give 42. Reading through at() makes an offset
// past the end throw, which TiffEpsRead turns into an error.
inline uint32_t TiffEpsLe(const std::vector<uint8_t>& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | b.at(at + size_t(i));
    return v;
}

// A control byte of 0 to 127 copies the next c + 1 bytes, and -1 to -127 repeats one byte 1 - c
// times, so 0x81 (-127) means 128 copies. -128 is skipped. Output is appended to `out`, and false
// means a packet was cut short.
inline bool TiffEpsUnpackBits(const uint8_t* p, size_t n, std::vector<uint8_t>* out)
{
    for (size_t i = 0; i < n;) {
        const int8_t c = int8_t(p[i++]);
        if (c >= 0) {
            if (i + size_t(c) + 1 > n)
                return false;
            out->insert(out->end(), p + i, p + i + c + 1);
            i += size_t(c) + 1;
        } else if (c != -128) {
            if (i >= n)
                return false;
            out->insert(out->end(), size_t(1 - c), p[i++]);
        }
    }
    return true;
}

// TIFF's LZW as the readers know it: codes widen when the next entry reaches 511, 1023, 2047.
inline bool TiffEpsUnLzw(const uint8_t* p, size_t n, std::vector<uint8_t>* out)
{
    std::vector<std::vector<uint8_t>> table;
    auto reset = [&] {
        // Slots 256 (clear) and 257 (end) stay empty, so the first learned string lands at 258.
        table.assign(258, {});
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = {uint8_t(i)};
    };
    reset();
    size_t bitPos = 0;
    int width = 9;
    int previous = -1;
    bool sawClear = false;
    for (;;) {
        if (bitPos + size_t(width) > n * 8)
            return false; // no EOI
        uint32_t code = 0;
        // Codes are packed from the highest bit of each byte down and may cross byte edges.
        for (int i = 0; i < width; ++i, ++bitPos)
            code = code << 1 | ((p[bitPos / 8] >> (7 - bitPos % 8)) & 1);
        // The end code counts as success only if a clear code came before it.
        if (code == 257)
            return sawClear;
        if (code == 256) {
            sawClear = true;
            reset();
            width = 9;
            // The first code after a clear has no predecessor, so it adds no entry.
            previous = -1;
            continue;
        }
        std::vector<uint8_t> entry;
        if (code < table.size() && (code < 256 || code >= 258)) {
            entry = table[code];
            if (previous >= 0) {
                // The new entry is the previous string plus the first byte of this one.
                std::vector<uint8_t> added = table[size_t(previous)];
                added.push_back(entry[0]);
                table.push_back(added);
            }
        } else if (code == table.size() && previous >= 0) {
            // The code names the entry about to be made, so its last byte must equal its first.
            // After a clear, codes 9 and 258 give 9, then 9 9.
            entry = table[size_t(previous)];
            entry.push_back(entry[0]);
            table.push_back(entry);
        } else {
            return false;
        }
        out->insert(out->end(), entry.begin(), entry.end());
        previous = int(code);
        // At 511 entries the next code is already read with 10 bits. The table here runs one entry
        // behind the writer's, hence the + 1.
        if (table.size() + 1 >= (1u << width) && width < 12)
            ++width;
        // Twelve bits reach only entry 4095, so the stream has to clear before the table outgrows
        // that.
        if (table.size() > 4096)
            return false;
    }
}

// Checks the header, gathers the directory into a map of tag to values, then unpacks the strips in
// order, stopping at the first failure. A missing tag and a read past the end both throw
// out_of_range, caught at the bottom.
inline TiffEpsPicture TiffEpsRead(const std::vector<uint8_t>& b)
{
    TiffEpsPicture t;
    try {
        if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || TiffEpsLe(b, 2, 2) != 42) {
            t.error = "not a little-endian TIFF";
            return t;
        }
        const size_t ifd = TiffEpsLe(b, 4, 4);
        if (ifd % 2 != 0) {
            t.error = "directory off a word";
            return t;
        }
        const int count = int(TiffEpsLe(b, ifd, 2));
        std::map<int, std::vector<uint32_t>> tags;
        int lastTag = 0;
        for (int i = 0; i < count; ++i) {
            const size_t e = ifd + 2 + size_t(i) * 12;
            const int tag = int(TiffEpsLe(b, e, 2)), type = int(TiffEpsLe(b, e + 2, 2));
            const uint32_t n = TiffEpsLe(b, e + 4, 4);
            // Also rejects a repeated tag.
            if (tag <= lastTag) {
                t.error = "tags out of order";
                return t;
            }
            lastTag = tag;
            const int size = type == 3 ? 2 : type == 4 ? 4 : 8;
            // Values of four bytes or less sit in the entry itself. Three 16-bit sample depths
            // take six, so the entry holds their offset instead.
            const size_t at = size_t(size) * n <= 4 ? e + 8 : TiffEpsLe(b, e + 8, 4);
            for (uint32_t k = 0; k < n; ++k)
                tags[tag].push_back(type == 5 ? TiffEpsLe(b, at + 8 * k, 4) / TiffEpsLe(b, at + 8 * k + 4, 4)
                                              : TiffEpsLe(b, at + size_t(size) * k, size));
        }
        t.width = int(tags.at(256)[0]);
        t.height = int(tags.at(257)[0]);
        t.bits = int(tags.at(258)[0]);
        t.compression = int(tags.at(259)[0]);
        t.photometric = int(tags.at(262)[0]);
        t.samples = int(tags.at(277)[0]);
        if (tags.at(258).size() != size_t(t.samples) || tags.at(282)[0] != 72
            || tags.at(296)[0] != 2) {
            t.error = "bits or resolution";
            return t;
        }
        const int rowsPerStrip = int(tags.at(278)[0]);
        const auto& offsets = tags.at(273);
        const auto& counts = tags.at(279);
        t.strips = int(offsets.size());
        // Rows are padded to whole bytes: 203 one-bit pixels take 26.
        const size_t rowBytes = (size_t(t.width) * size_t(t.samples) * size_t(t.bits) + 7) / 8;
        // The strip count is the height divided by rows per strip, rounded up. The size limit
        // allows one row over 8 KiB: at 609 bytes a row, 14 rows (8526) pass and 15 (9135) don't.
        if (counts.size() != offsets.size()
            || offsets.size() != size_t((t.height + rowsPerStrip - 1) / rowsPerStrip)
            || rowBytes * size_t(rowsPerStrip) > 8192 + rowBytes) {
            t.error = "strips";
            return t;
        }
        for (size_t s = 0; s < offsets.size(); ++s) {
            // The decoders take raw pointers, so the range must be checked before one is formed.
            if (size_t(offsets[s]) + counts[s] > b.size()) {
                t.error = "strip past the end";
                return t;
            }
            const uint8_t* p = b.data() + offsets[s];
            std::vector<uint8_t> strip;
            bool ok = true;
            if (t.compression == 1)
                strip.assign(p, p + counts[s]);
            else if (t.compression == 32773)
                ok = TiffEpsUnpackBits(p, counts[s], &strip);
            else if (t.compression == 5)
                ok = TiffEpsUnLzw(p, counts[s], &strip);
            else
                ok = false;
            // The last strip may be shorter: 157 rows in strips of 14 leave 3.
            const int rows = std::min(rowsPerStrip, t.height - int(s) * rowsPerStrip);
            if (!ok || strip.size() != rowBytes * size_t(rows)) {
                t.error = "strip " + std::to_string(s) + " does not decode";
                return t;
            }
            t.rows.insert(t.rows.end(), strip.begin(), strip.end());
        }
    } catch (const std::out_of_range&) {
        t.error = "a tag or offset is missing or past the end";
    }
    return t;
}

} // namespace tifftest
