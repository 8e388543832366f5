/*
 * Turns rows of blue-green-red pixels into an EPS file held in a byte vector. Export maps its
 * arguments to options and gives ExportEncodedPicture a callback to EncodeEps, which builds the
 * whole PostScript text first. Without a preview that text is the file; with one, a TIFF of the
 * same pixels is encoded and both go behind a binary header, whose offsets and lengths need both
 * sizes.
 */
#include "codecs/EpsWriter.h"

#include <string>

#include "codecs/TiffWriter.h"
#include "platform/ChunkStream.h"

// The extern declaration in the header must be seen first, or this const would be local to this
// file and not link elsewhere.
const char* const kEpsCreator = "Gridwork";

namespace {

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::string EpsProgram(
    const uint8_t* bgr, int width, int height, int stride, const EpsOptions& options)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    const int samples = options.grey ? 1 : 3;
    std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n";
    s += "%%Creator: " + std::string(kEpsCreator) + "\n";
    s += "%%Title: (picture)\n";
    s += "%%BoundingBox: 0 0 " + w + " " + h + "\n";
    if (options.illustrator)
        s += "%%AI5_FileFormat 3.0\n";
    s += "%%LanguageLevel: 1\n";
    s += "%%Pages: 1\n";
    s += "%%EndComments\n";
    s += "%%BeginProlog\n%%EndProlog\n";
    s += "%%Page: 1 1\n";
    s += "gsave\n";
    // picstr holds one row, so each call of the reading procedure supplies exactly one: 100 colour
    // pixels need 300 bytes.
    s += "/picstr " + std::to_string(width * samples) + " string def\n";
    s += w + " " + h + " scale\n";
    // Rows come top first.
    s += w + " " + h + " 8 [" + w + " 0 0 -" + h + " 0 " + h + "]\n";
    s += "{currentfile picstr readhexstring pop}\n";
    s += options.grey ? "image\n" : "false 3 colorimage\n";
    static const char kHex[] = "0123456789ABCDEF";
    int column = 0;
    auto put = [&](uint8_t v) {
        s += kHex[v >> 4];
        s += kHex[v & 15];
        column += 2;
        if (column >= kEpsHexLine) {
            s += '\n';
            column = 0;
        }
    };
    // A newline after every 128 digits adds 1/128, so the factor 65/64 leaves room to spare and
    // the text need not regrow.
    s.reserve(s.size() + size_t(width) * size_t(height) * size_t(samples) * 2 * 65 / 64 + 256);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += 3) {
            if (options.grey) {
                put(TiffGreyOf(p[0], p[1], p[2]));
            } else {
                // colorimage takes red, green, blue, the reverse of the input order.
                put(p[2]);
                put(p[1]);
                put(p[0]);
            }
        }
    }
    if (column != 0)
        s += '\n';
    s += "grestore\n";
    s += "showpage\n";
    s += "%%Trailer\n%%EOF\n";
    return s;
}

} // namespace

// Bad arguments return -1 with out untouched; a later failure leaves it empty, since it is cleared
// before encoding starts.
int EncodeEps(const uint8_t* bgr, int width, int height, int stride, const EpsOptions& options,
    std::vector<uint8_t>* out)
{
    if (out == nullptr || bgr == nullptr || width < 1 || height < 1 || stride < 3 * width)
        return -1;
    out->clear();
    const std::string program = EpsProgram(bgr, width, height, stride, options);
    if (!options.preview) {
        out->assign(program.begin(), program.end());
        return 0;
    }
    std::vector<uint8_t> preview;
    TiffOptions tiff;
    tiff.colour = options.grey ? TiffColour::grey : TiffColour::rgb;
    tiff.compression = TiffCompression::packBits;
    if (EncodeTiff(bgr, width, height, stride, tiff, &preview) != 0)
        return -1;
    if (program.size() + preview.size() + kEpsDosHeaderBytes > 0xFFFFFFFFu)
        return -1;
    // Mark, PostScript at and length, no metafile, the TIFF at and length, no checksum.
    PutLe32(*out, kEpsDosMark);
    PutLe32(*out, uint32_t(kEpsDosHeaderBytes));
    PutLe32(*out, uint32_t(program.size()));
    PutLe32(*out, 0);
    PutLe32(*out, 0);
    // With a program of 1000 bytes the text is at 30 and the TIFF at 1030. Seven 4-byte fields and
    // the two 0xFF bytes make up the 30.
    PutLe32(*out, uint32_t(kEpsDosHeaderBytes + program.size()));
    PutLe32(*out, uint32_t(preview.size()));
    out->push_back(0xFF);
    out->push_back(0xFF);
    out->insert(out->end(), program.begin(), program.end());
    out->insert(out->end(), preview.begin(), preview.end());
    return 0;
}

int EpsExporter::Export(int depth, int grey, int compress)
{
    EpsOptions options;
    options.grey = grey != 0 || (depth > 0 && depth <= 8);
    options.preview = compress != 0;
    options.illustrator = illustrator_;
    return ExportEncodedPicture(this,
        [&](const uint8_t* bgr, int width, int height, int stride, std::vector<uint8_t>* file) {
            return EncodeEps(bgr, width, height, stride, options, file);
        });
}
