// Writes the editor's private font file: a Windows font library (an NE module holding FNT 2.0
// raster fonts) with the faces KMonaco, KTimes, BtnFnt and VertFnt, all drawn from the 5x7 glyph
// shapes below.
//
//   fontgen <output path>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Printable ASCII 32..126: seven rows from the top (five bits, left pixel = 0x10), then the two
// descender rows when the glyph has them.
const char* const kGlyphs[95] = {"00000000000000", "04040404040004", "0A0A0000000000",
    "0A0A1F0A1F0A0A", "040F140E051E04", "18190204081303", "0C12140815120D", "04040000000000",
    "02040808080402", "08040202020408", "0004150E150400", "0004041F040400", "00000000000C0408",
    "0000001F000000", "00000000000C0C", "00010204081000", "0E111315191 10E", "040C040404040E",
    "0E11010204081F", "1F020402011 10E", "02060A121F0202", "1F101E0101110E", "0608101E11110E",
    "1F010204080808", "0E11110E11110E", "0E11110F01020C", "000C0C000C0C00", "000C0C000C0408",
    "02040810080402", "00001F001F0000", "08040201020408", "0E110102040004", "0E11010D15150E",
    "0E1111111F1111", "1E11111E11111E", "0E11101010110E", "1C121111111 21C", "1F10101E10101F",
    "1F10101E101010", "0E111017111 10F", "1111111F111111", "0E04040404040E", "0702020202120C",
    "11121418141211", "1010101010101F", "111B1515111111", "11111915131111", "0E11111111110E",
    "1E11111E101010", "0E11111115120D", "1E11111E141211", "0F10100E01011E", "1F040404040404",
    "1111111111110E", "1111111111 0A04", "111111151515 0A", "11110A040A1111", "1111110A040404",
    "1F01020408101F", "0E08080808080E", "00100804020100", "0E02020202020E", "040A1100000000",
    "00000000000000 1F", "08040200000000", "00000E010F110F", "1010161911111E", "00000E1010110E",
    "01010D1311110F", "00000E111F100E", "0609081C080808", "00000F1111110F010E", "10101619111111",
    "04000C0404040E", "0200060202020212 0C", "10101214181412", "0C04040404040E", "00001A15151111",
    "00001619111111", "00000E1111110E", "00001E1111111E1010", "00000F1111110F0101",
    "00001619101010", "00000F100E011E", "08081C08080906", "0000111111130D", "0000111111 0A04",
    "0000111115150A", "0000110A040A11", "00001111111 10F010E", "00001F0204081F", "02040408040402",
    "04040404040404", "08040402040408", "00000815020000"};

struct Bitmap {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // one byte per pixel
    Bitmap(int width, int height) : w(width), h(height), px((size_t)width * height, 0) {}
    void Set(int x, int y)
    {
        if (x >= 0 && x < w && y >= 0 && y < h)
            px[(size_t)y * w + x] = 1;
    }
    bool At(int x, int y) const { return px[(size_t)y * w + x] != 0; }
};

// Windows-1252 characters above ASCII that the programs' own texts use, in the same rows.
struct ExtraGlyph {
    int code;
    const char* rows;
};
const ExtraGlyph kExtraGlyphs[] = {
    {0xB0, "0C12120C000000"}, // degree
    {0xB1, "04041F0404001F"}, // plus-minus
    {0xB5, "0000111111131D1010"}, // micro
    {0xD7, "00110A040A1100"}, // multiplication
};

const char* GlyphRows(int c)
{
    if (c >= 32 && c <= 126)
        return kGlyphs[c - 32];
    for (const ExtraGlyph& g : kExtraGlyphs)
        if (g.code == c)
            return g.rows;
    // The other characters of the code page show as the face's default, as before.
    return c > 126 ? kGlyphs['?' - 32] : nullptr;
}

// The 5x9 shape of a character of the Windows-1252 code page.
Bitmap Shape(int c)
{
    Bitmap b(5, 9);
    const char* rows = GlyphRows(c);
    if (rows == nullptr)
        return b;
    std::string hex;
    for (const char* p = rows; *p; ++p)
        if (*p != ' ')
            hex += *p;
    for (size_t row = 0; row * 2 + 1 < hex.size() && row < 9; ++row) {
        int v = std::stoi(hex.substr(row * 2, 2), nullptr, 16);
        for (int x = 0; x < 5; ++x)
            if (v & (0x10 >> x))
                b.Set(x, (int)row);
    }
    return b;
}

struct Face {
    std::string name;
    int height = 0, ascent = 0;
    int first = 32, last = 126;
    int weight = 400;
    bool fixed = true;
    std::vector<Bitmap> glyphs; // first..last
};

// Monospaced: each shape in a 6-pixel cell.
Face MakeMonaco()
{
    Face f;
    f.name = "KMonaco";
    f.height = 9;
    f.ascent = 7;
    f.last = 255;
    for (int c = f.first; c <= f.last; ++c) {
        Bitmap s = Shape(c), g(6, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x)
                if (s.At(x, y))
                    g.Set(x, y);
        f.glyphs.push_back(g);
    }
    return f;
}

// Proportional: each shape trimmed to its ink, one pixel apart.
Face MakeTimes()
{
    Face f;
    f.name = "KTimes";
    f.height = 9;
    f.ascent = 7;
    f.last = 255;
    f.fixed = false;
    for (int c = f.first; c <= f.last; ++c) {
        Bitmap s = Shape(c);
        int lo = 5, hi = -1;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 5; ++x)
                if (s.At(x, y)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        if (hi < 0) {
            f.glyphs.push_back(Bitmap(3, 9)); // the space
            continue;
        }
        Bitmap g(hi - lo + 2, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = lo; x <= hi; ++x)
                if (s.At(x, y))
                    g.Set(x - lo, y);
        f.glyphs.push_back(g);
    }
    return f;
}

// Characters that read upwards: each shape turned a quarter to the left, 6 pixels per character.
Face MakeVertical()
{
    Face f;
    f.name = "VertFnt";
    f.height = 6;
    f.ascent = 6;
    f.last = 255;
    for (int c = f.first; c <= f.last; ++c) {
        Bitmap s = Shape(c), g(8, 6);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (s.At(x, y))
                    g.Set(y, 4 - x);
        f.glyphs.push_back(g);
    }
    return f;
}

// Button icons, 16x16: printable codes show their character at double size; every other code
// shows its number in small digits inside a frame.
Face MakeButtons()
{
    // digits three pixels wide and five high
    static const uint8_t small[10][5]
        = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
            {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    Face f;
    f.name = "BtnFnt";
    f.height = 16;
    f.ascent = 14;
    f.first = 0;
    f.last = 255;
    for (int c = f.first; c <= f.last; ++c) {
        Bitmap g(16, 16);
        if (c >= 33 && c <= 126) {
            Bitmap s = Shape(c);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 5; ++x)
                    if (s.At(x, y))
                        for (int d = 0; d < 4; ++d)
                            g.Set(3 + 2 * x + (d & 1), 1 + 2 * y + (d >> 1));
        } else if (c != 32) {
            for (int i = 1; i < 15; ++i) {
                g.Set(i, 1);
                g.Set(i, 14);
                g.Set(1, i);
                g.Set(14, i);
            }
            std::string n = std::to_string(c);
            int x0 = 8 - ((int)n.size() * 4 - 1) / 2;
            for (size_t k = 0; k < n.size(); ++k)
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 3; ++x)
                        if (small[n[k] - '0'][y] & (4 >> x))
                            g.Set(x0 + (int)k * 4 + x, 5 + y);
        }
        f.glyphs.push_back(g);
    }
    return f;
}

void Put16(std::vector<uint8_t>& o, size_t at, int v)
{
    o[at] = (uint8_t)v;
    o[at + 1] = (uint8_t)(v >> 8);
}

void Put32(std::vector<uint8_t>& o, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o[at + i] = (uint8_t)(v >> (8 * i));
}

// One FNT 2.0 raster font: header, character table, column-major bitmaps, face name.
std::vector<uint8_t> WriteFnt(const Face& f)
{
    const int kHeader = 118;
    int count = f.last - f.first + 1;
    size_t table = kHeader, bitsAt = table + (size_t)(count + 1) * 4;
    std::vector<uint8_t> bits;
    std::vector<std::pair<int, size_t>> entries;
    int maxW = 0, sumW = 0, widthBytes = 0;
    for (const Bitmap& g : f.glyphs) {
        entries.push_back({g.w, bitsAt + bits.size()});
        maxW = std::max(maxW, g.w);
        sumW += g.w;
        int cols = (g.w + 7) / 8;
        widthBytes += cols;
        for (int c = 0; c < cols; ++c)
            for (int y = 0; y < f.height; ++y) {
                uint8_t b = 0;
                for (int x = 0; x < 8; ++x)
                    if (c * 8 + x < g.w && g.At(c * 8 + x, y))
                        b |= (uint8_t)(0x80 >> x);
                bits.push_back(b);
            }
    }
    // the sentinel entry after the last character
    entries.push_back({0, bitsAt + bits.size()});
    size_t faceAt = bitsAt + bits.size();
    std::vector<uint8_t> o(faceAt + f.name.size() + 1, 0);
    const int avgW = f.fixed ? maxW : std::max(1, sumW / count);
    Put16(o, 0, 0x0200);
    Put32(o, 2, (uint32_t)o.size());
    const char copyright[] = "Kelbor private font";
    for (size_t i = 0; i < sizeof copyright - 1; ++i)
        o[6 + i] = (uint8_t)copyright[i];
    Put16(o, 66, 0); // raster
    Put16(o, 68, f.height * 72 / 96); // points at 96 dpi
    Put16(o, 70, 96);
    Put16(o, 72, 96);
    Put16(o, 74, f.ascent);
    Put16(o, 76, 0); // internal leading
    Put16(o, 78, 0); // external leading
    o[80] = 0; // italic
    o[81] = 0; // underline
    o[82] = 0; // strike-out
    Put16(o, 83, f.weight);
    o[85] = 255; // OEM character set
    Put16(o, 86, f.fixed ? maxW : 0);
    Put16(o, 88, f.height);
    o[90] = (uint8_t)(f.fixed ? 0x30 : 0x11); // the low bit marks a variable pitch
    Put16(o, 91, avgW);
    Put16(o, 93, maxW);
    o[95] = (uint8_t)f.first;
    o[96] = (uint8_t)f.last;
    o[97] = (uint8_t)('?' - f.first);
    o[98] = (uint8_t)(' ' - f.first);
    Put16(o, 99, (widthBytes + 1) & ~1);
    Put32(o, 101, 0); // no device name
    Put32(o, 105, (uint32_t)faceAt);
    Put32(o, 109, 0);
    Put32(o, 113, (uint32_t)bitsAt);
    o[117] = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        Put16(o, table + i * 4, entries[i].first);
        Put16(o, table + i * 4 + 2, (int)entries[i].second);
    }
    std::copy(bits.begin(), bits.end(), o.begin() + (long)bitsAt);
    std::copy(f.name.begin(), f.name.end(), o.begin() + (long)faceAt);
    return o;
}

// A font library: a DOS header pointing at an NE header whose resource table lists the fonts.
std::vector<uint8_t> WriteLibrary(const std::vector<std::vector<uint8_t>>& fonts)
{
    const int kShift = 4; // resources on 16-byte boundaries
    const size_t ne = 0x80;
    const size_t resTable = 0x40; // after the NE header, relative to it
    size_t resTableSize = 2 + 8 + fonts.size() * 12 + 2 + 1;
    size_t residentNames = resTable + resTableSize;
    const std::string module = "ZLM";
    size_t residentSize = 1 + module.size() + 2 + 1;
    size_t after = ne + residentNames + residentSize;
    std::vector<uint8_t> o(after, 0);
    o[0] = 'M';
    o[1] = 'Z';
    Put16(o, 8, 4); // header paragraphs
    Put16(o, 0x18, 0x40);
    Put32(o, 0x3C, (uint32_t)ne);
    o[ne] = 'N';
    o[ne + 1] = 'E';
    o[ne + 2] = 5; // linker version
    Put16(o, ne + 0x04, (int)(residentNames + residentSize)); // entry table (empty)
    Put16(o, ne + 0x06, 0);
    Put16(o, ne + 0x0C, 0x8000); // a library module
    Put16(o, ne + 0x22, 0x40); // segment table (empty)
    Put16(o, ne + 0x24, (int)resTable);
    Put16(o, ne + 0x26, (int)residentNames);
    Put16(o, ne + 0x28, (int)(residentNames + residentSize));
    Put16(o, ne + 0x2A, (int)(residentNames + residentSize));
    Put32(o, ne + 0x2C, (uint32_t)after);
    Put16(o, ne + 0x32, kShift);
    o[ne + 0x36] = 2; // Windows
    // resources follow, aligned
    std::vector<size_t> offsets;
    size_t pos = (after + 15) & ~(size_t)15;
    for (const auto& f : fonts) {
        offsets.push_back(pos);
        pos = (pos + f.size() + 15) & ~(size_t)15;
    }
    size_t r = ne + resTable;
    Put16(o, r, kShift);
    r += 2;
    Put16(o, r, 0x8008); // fonts
    Put16(o, r + 2, (int)fonts.size());
    r += 8;
    for (size_t i = 0; i < fonts.size(); ++i) {
        Put16(o, r, (int)(offsets[i] >> kShift));
        Put16(o, r + 2, (int)((fonts[i].size() + 15) >> kShift));
        Put16(o, r + 4, 0x1C30); // movable, shareable, discardable
        Put16(o, r + 6, 0x8001 + (int)i);
        r += 12;
    }
    Put16(o, r, 0); // end of types
    size_t rn = ne + residentNames;
    o[rn] = (uint8_t)module.size();
    std::copy(module.begin(), module.end(), o.begin() + (long)rn + 1);
    o.resize(pos, 0);
    for (size_t i = 0; i < fonts.size(); ++i)
        std::copy(fonts[i].begin(), fonts[i].end(), o.begin() + (long)offsets[i]);
    return o;
}

} // namespace

// Every shape has seven rows, or nine with descenders (an eighth alone for the underscore).
bool ShapesWellFormed()
{
    for (int i = 0; i < 95; ++i) {
        std::string hex;
        for (const char* p = kGlyphs[i]; *p; ++p) {
            if (*p == ' ')
                continue;
            if (!std::isxdigit((unsigned char)*p))
                return false;
            hex += *p;
        }
        if (hex.size() != 14 && hex.size() != 16 && hex.size() != 18) {
            std::fprintf(
                stderr, "fontgen: shape of character %d has %zu digits\n", i + 32, hex.size());
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv)
{
    if (!ShapesWellFormed())
        return 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontgen <output.fon>\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> fonts = {WriteFnt(MakeMonaco()), WriteFnt(MakeTimes()),
        WriteFnt(MakeButtons()), WriteFnt(MakeVertical())};
    for (const auto& f : fonts)
        if (f.size() > 0xFFFF) {
            std::fprintf(stderr, "fontgen: a font outgrew the 2.0 format\n");
            return 1;
        }
    std::vector<uint8_t> lib = WriteLibrary(fonts);
    // written beside the target and renamed over it, so a failed run leaves no half file
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* fp = std::fopen(tmp.c_str(), "wb");
    if (!fp) {
        std::perror(tmp.c_str());
        return 1;
    }
    bool ok = std::fwrite(lib.data(), 1, lib.size(), fp) == lib.size();
    ok = std::fclose(fp) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
