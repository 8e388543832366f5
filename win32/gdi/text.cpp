// Fonts through FreeType and fontconfig; text output, measurement and DrawText.
#include "win32/gdi/gdi_internal.h"
#include "win32/internal/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace gdi {
namespace {

// Turns a LOGFONT into one-bit glyphs and uses them to measure, draw and lay out text. A request
// is resolved to a face, first among the fonts added by the program and then through fontconfig,
// and the result is cached together with the glyphs rendered so far. Measuring and drawing take
// their advances from the same cached glyphs, so extents agree with what appears on screen. All
// caches sit in one shared state, which the public text calls use under the global lock. Adding or
// removing a font drops the resolved fonts, since they hold borrowed pointers to faces.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0; // bitmap origin from the pen position and the baseline
    int w = 0, h = 0;
    std::vector<uint8_t> bits; // one byte per pixel
};

// A font request resolved to a face at one size and style, with the metrics in pixels.
struct Realized {
    // Borrowed from FontState::faces and possibly shared with other sizes, so its current size
    // cannot be relied on.
    FT_Face face = nullptr;
    int em = 0;
    int ascent = 0, descent = 0, extLeading = 0;
    int avgWidth = 0, maxWidth = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    // Set when bold was asked for but the chosen added face is not bold; GetGlyph then thickens
    // the glyphs itself.
    bool fakeBold = false;
    // Index into the face's fixed sizes, used when the face is not scalable.
    int strikeIndex = 0;
    bool fixedPitch = false, scalable = false;
    std::string family;
    // Keyed by decoded character. A map keeps its elements in place as it grows, so references
    // from GetGlyph survive later insertions.
    std::map<unsigned, Glyph> glyphs;
};

// Names one face; a font file can hold several, told apart by index. The ordering exists for use
// as a map key.
struct FaceFile {
    std::string path;
    long index;
    bool operator<(const FaceFile& o) const
    {
        return path != o.path ? path < o.path : index < o.index;
    }
};

struct PrivateFace {
    std::string family; // lower case
    std::string path;
    long index;
    bool bold, italic;
};

struct FontState {
    FT_Library lib = nullptr;
    FcConfig* fc = nullptr;
    // Owns the open faces; RemoveFontResource closes those of the file it removes.
    std::map<FaceFile, FT_Face> faces;
    std::map<std::string, FaceFile> matches; // fontconfig answers by request
    // Owns the Realized objects, which ReleaseFontCaches deletes.
    std::map<std::string, Realized*> realized; // by LOGFONT key
    std::vector<PrivateFace> privateFaces;
};

// Lives for the whole process: faces and glyphs stay cached until exit.
FontState& Fonts()
{
    // Allocated and not destroyed, so that the exit handler registered in MatchSystemFont can
    // still reach it.
    static FontState* s = new FontState;
    return *s;
}

std::string Lower(const char* s)
{
    std::string r(s ? s : "");
    for (char& c : r)
        c = (char)std::tolower((unsigned char)c);
    return r;
}

FT_Library Lib()
{
    FontState& f = Fonts();
    // A failed start leaves the pointer null, so the next call tries again.
    if (!f.lib && FT_Init_FreeType(&f.lib) != 0)
        f.lib = nullptr;
    return f.lib;
}

// The cache keeps ownership of the face, so callers must not close it. Failures are not
// remembered, and a later call tries the file anew.
FT_Face OpenFace(const std::string& path, long index)
{
    FontState& f = Fonts();
    FaceFile key{path, index};
    auto it = f.faces.find(key);
    if (it != f.faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (!Lib() || FT_New_Face(Lib(), path.c_str(), index, &face) != 0)
        face = nullptr;
    if (face)
        f.faces[key] = face;
    return face;
}

enum class Family {
    Sans,
    Mono,
    Serif
};

// The standard Windows faces, by the kind of machine font that stands in for them.
Family Classify(const std::string& face, BYTE pitchAndFamily)
{
    // Compared with the lowered name as a whole, so entries here must be lower case.
    static const char* mono[] = {"courier", "courier new", "terminal", "fixedsys", "kmonaco",
        "lucida console", "monaco", "oem fixed", "system fixed"};
    static const char* serif[] = {"times new roman", "times", "ktimes", "tms rmn", "roman",
        "georgia", "ms serif", "new york"};
    for (const char* m : mono)
        if (face == m)
            return Family::Mono;
    for (const char* s : serif)
        if (face == s)
            return Family::Serif;
    // Pitch and family bits count only when no name was given; an unlisted name ends up as Sans
    // even with FIXED_PITCH. The low two bits carry the pitch, the high four the family.
    if (face.empty()) {
        if ((pitchAndFamily & 3) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
            return Family::Mono;
        if ((pitchAndFamily & 0xF0) == FF_ROMAN)
            return Family::Serif;
    }
    return Family::Sans;
}

bool MatchSystemFont(Family fam, bool bold, bool italic, FaceFile* out)
{
    FontState& f = Fonts();
    // Family, weight and slant are all that enters the pattern below, so they suffice as the key;
    // bold Mono is "1b". Size plays no part in the choice of file.
    std::string key = std::to_string((int)fam) + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = f.matches.find(key);
    if (it != f.matches.end()) {
        *out = it->second;
        return true;
    }
    if (!f.fc) {
        f.fc = FcInitLoadConfigAndFonts();
        if (!f.fc)
            return false;
        // fontconfig keeps internal state that only FcFini gives back
        std::atexit([] {
            // The configuration was loaded for this code alone and is not fontconfig's current
            // one, so it is destroyed separately, before FcFini.
            FcConfigDestroy(Fonts().fc);
            FcFini();
        });
    }
    // Names in order of preference, ending in a generic one that fontconfig maps to whatever is
    // installed. The loop below expects three in each list.
    static const char* sans[] = {"Liberation Sans", "DejaVu Sans", "sans-serif"};
    static const char* mono[] = {"Liberation Mono", "DejaVu Sans Mono", "monospace"};
    static const char* serif[] = {"Liberation Serif", "DejaVu Serif", "serif"};
    const char** names = fam == Family::Mono ? mono : fam == Family::Serif ? serif : sans;
    FcPattern* pat = FcPatternCreate();
    for (int i = 0; i < 3; ++i)
        FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)names[i]);
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before the match, as FcFontMatch expects a completed pattern.
    FcConfigSubstitute(f.fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(f.fc, pat, &res);
    FcPatternDestroy(pat);
    if (!m)
        return false;
    FcChar8* file = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    // If the pattern has no index, it stays 0, the first face of the file.
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    if (ok) {
        // The string belongs to the pattern m, so it is copied before m is destroyed below.
        out->path = (const char*)file;
        out->index = index;
        f.matches[key] = *out;
    }
    FcPatternDestroy(m);
    return ok;
}

// A face with a Unicode map finds any character; one without (a bitmap face of our own) is
// indexed by the Windows-1252 byte.
unsigned GlyphIndex(FT_Face face, uint32_t cp)
{
    // Index 0 is the missing glyph, which makes GetGlyph try its replacement.
    if (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE)
        return cp ? FT_Get_Char_Index(face, cp) : 0;
    int c = utf8::ToCp1252(cp);
    return c > 0 ? FT_Get_Char_Index(face, (FT_ULong)c) : 0;
}

// Returns the glyph for character c, rendering it on first use. The reference stays valid until
// ReleaseFontCaches deletes r.
const Glyph& GetGlyph(Realized* r, uint32_t c)
{
    auto it = r->glyphs.find(c);
    if (it != r->glyphs.end())
        return it->second;
    // Inserted before loading, so a glyph that fails to load stays cached as a blank with no
    // advance and is not tried again.
    Glyph& g = r->glyphs[c];
    FT_Face face = r->face;
    // realisations share the face: set this one's size first
    if (r->scalable)
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)r->em);
    else
        FT_Select_Size(face, r->strikeIndex);
    unsigned gi = GlyphIndex(face, c);
    // A character the face lacks shows as a question mark. Space is exempt, or a face without one
    // would print marks between words.
    if (!gi && c != ' ')
        gi = GlyphIndex(face, '?');
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return g;
    FT_GlyphSlot s = face->glyph;
    // FreeType gives the advance in 64ths of a pixel; adding 32 rounds to the nearest. 8.5 pixels
    // is 544, and 576 >> 6 gives 9.
    g.advance = (int)((s->advance.x + 32) >> 6);
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.w = (int)s->bitmap.width;
    g.h = (int)s->bitmap.rows;
    g.bits.assign((size_t)g.w * g.h, 0);
    for (int y = 0; y < g.h; ++y) {
        // Rows are stepped by pitch, which includes padding and may be negative, hence the signed
        // arithmetic.
        const uint8_t* row = s->bitmap.buffer + (ptrdiff_t)y * s->bitmap.pitch;
        for (int x = 0; x < g.w; ++x) {
            // Monochrome rows pack eight pixels to a byte with the leftmost in the high bit: x =
            // 10 is bit 5 of byte 1. Other bitmaps have a byte per pixel and are cut at half
            // intensity.
            bool on = s->bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                ? (row[x >> 3] >> (7 - (x & 7))) & 1
                : row[x] >= 128;
            g.bits[(size_t)y * g.w + x] = on;
        }
    }
    if (r->fakeBold && g.w > 0) {
        // bitmap faces have no bold cut: smear one pixel to the right
        std::vector<uint8_t> b((size_t)(g.w + 1) * g.h, 0);
        // The new rows are one pixel wider, so source and target use different strides. A row 1 0
        // 0 1 becomes 1 1 0 1 1.
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                if (g.bits[(size_t)y * g.w + x]) {
                    b[(size_t)y * (g.w + 1) + x] = 1;
                    b[(size_t)y * (g.w + 1) + x + 1] = 1;
                }
        g.bits.swap(b);
        ++g.w;
    }
    // Blank glyphs such as the space widen too, which keeps a fixed pitch font even.
    if (r->fakeBold)
        ++g.advance;
    return g;
}

// Finds or builds the resolved font for a request. It returns null if no face can be opened, and
// does not cache that, so the next call searches again.
Realized* Realize(const LOGFONT& lf)
{
    FontState& fs = Fonts();
    std::string face = Lower(lf.lfFaceName);
    bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
    // Must contain each request field that influences the result, or two different fonts would
    // share one entry. Courier at height -12, bold, with pitch and family 49 gives
    // "courier|-12|b49".
    std::string key = face + "|" + std::to_string(lf.lfHeight) + "|" + (bold ? "b" : "")
        + (italic ? "i" : "") + (lf.lfUnderline ? "u" : "") + (lf.lfStrikeOut ? "s" : "")
        + std::to_string(lf.lfPitchAndFamily);
    auto it = fs.realized.find(key);
    if (it != fs.realized.end())
        return it->second;

    FT_Face ftFace = nullptr;
    bool fakeBold = false;
    // faces added with AddFontResource come first, best style match
    const PrivateFace* best = nullptr;
    for (const PrivateFace& p : fs.privateFaces)
        if (p.family == face) {
            // Scores 0 to 2 for matching weight and slant, and a tie keeps the face added first.
            // For a bold upright request, a regular face and a bold italic one both score 1.
            if (!best
                || ((p.bold == bold) + (p.italic == italic)
                    > (best->bold == bold) + (best->italic == italic)))
                best = &p;
        }
    if (best) {
        ftFace = OpenFace(best->path, best->index);
        fakeBold = ftFace && bold && !best->bold;
    }
    // Reached when no added face has this name, or when its file would not open.
    if (!ftFace) {
        FaceFile ff;
        if (MatchSystemFont(Classify(face, lf.lfPitchAndFamily), bold, italic, &ff))
            ftFace = OpenFace(ff.path, ff.index);
    }
    if (!ftFace)
        return nullptr;

    auto* r = new Realized;
    r->face = ftFace;
    r->bold = bold;
    r->italic = italic;
    r->underline = lf.lfUnderline != 0;
    r->strike = lf.lfStrikeOut != 0;
    r->fakeBold = fakeBold;
    r->scalable = FT_IS_SCALABLE(ftFace);
    r->fixedPitch = FT_IS_FIXED_WIDTH(ftFace);
    r->family = ftFace->family_name ? ftFace->family_name : "";
    if (best)
        r->family = lf.lfFaceName;
    // A Unicode map is preferred. A face without one uses its first map, and GlyphIndex then looks
    // characters up by their Windows-1252 byte.
    if (FT_Select_Charmap(ftFace, FT_ENCODING_UNICODE) != 0 && ftFace->num_charmaps > 0)
        FT_Set_Charmap(ftFace, ftFace->charmaps[0]);
    if (r->scalable) {
        int em;
        // A negative height is the em size itself, without the cell conversion below.
        if (lf.lfHeight < 0)
            em = -lf.lfHeight;
        else {
            // a positive height is the cell: ascent plus descent
            int cell = lf.lfHeight ? lf.lfHeight : 16;
            // The descender is negative in FreeType, so the subtraction adds the two parts.
            int units = ftFace->ascender - ftFace->descender;
            // Scales the cell down to the em: for cell 16, ascender 1900, descender -500 and 2000
            // units per em, 16 * 2000 / 2400 gives 13. The product is formed in 64 bits so large
            // heights do not overflow it.
            em = units > 0 ? (int)((int64_t)cell * ftFace->units_per_EM / units) : cell;
        }
        r->em = std::max(1, em);
        FT_Set_Pixel_Sizes(ftFace, 0, (FT_UInt)r->em);
        // Metrics are in 64ths too; adding 63 rounds up, so a partly covered row still counts as
        // part of the cell.
        r->ascent = (int)((ftFace->size->metrics.ascender + 63) >> 6);
        r->descent = (int)((-ftFace->size->metrics.descender + 63) >> 6);
        int line = (int)((ftFace->size->metrics.height + 63) >> 6);
        // Clamped because the ascent and descent were rounded up separately and can together
        // exceed the line height.
        r->extLeading = std::max(0, line - r->ascent - r->descent);
    } else {
        // bitmap strikes: the nearest size
        int want = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight ? lf.lfHeight : 16;
        int bestI = 0, bestD = 1 << 30;
        for (int i = 0; i < ftFace->num_fixed_sizes; ++i) {
            // The strike's y_ppem is in 64ths of a pixel while its height is in whole pixels, so
            // just the first is shifted.
            int hgt = lf.lfHeight < 0 ? (int)(ftFace->available_sizes[i].y_ppem >> 6)
                                      : ftFace->available_sizes[i].height;
            int d = std::abs(hgt - want);
            // The strict comparison keeps the earlier of two equally near sizes: wanting 14 with
            // strikes 12 and 16 takes 12 if it is listed first.
            if (d < bestD) {
                bestD = d;
                bestI = i;
            }
        }
        FT_Select_Size(ftFace, bestI);
        r->strikeIndex = bestI;
        r->em = (int)(ftFace->size->metrics.y_ppem);
        r->ascent = (int)((ftFace->size->metrics.ascender + 63) >> 6);
        r->descent = (int)((-ftFace->size->metrics.descender + 63) >> 6);
        // Some bitmap faces carry no ascent or descent; the whole strike height then stands above
        // the baseline.
        if (r->ascent + r->descent <= 0) {
            r->ascent = ftFace->available_sizes[bestI].height;
            r->descent = 0;
        }
    }
    fs.realized[key] = r;
    int maxW = 0;
    // Also fills the glyph cache for printable ASCII. The maximum width covers just this range,
    // and the average is simply the advance of 'x'.
    for (uint32_t c = 32; c < 127; ++c)
        maxW = std::max(maxW, GetGlyph(r, c).advance);
    r->maxWidth = maxW;
    r->avgWidth = GetGlyph(r, 'x').advance;
    return r;
}

// A DC without a selected font uses the stock system font. The result can be null, which callers
// have to check.
Realized* DcFont(DcObj* dc)
{
    FontObj* f = dc->st.font;
    if (!f)
        f = static_cast<FontObj*>(Stock(SYSTEM_FONT));
    return Realize(f->lf);
}

// Text is in the ANSI code page, UTF-8: each character is measured and drawn whole.
int Measure(Realized* r, const char* s, int n)
{
    int w = 0;
    // Decode reports through len how many bytes it used, so the loop steps by whole characters and
    // the decoder sees no more than the n - i bytes left. No kerning is added, so the width is the
    // plain sum of advances.
    for (int i = 0, len = 1; i < n; i += len)
        w += GetGlyph(r, utf8::Decode(s + i, (size_t)(n - i), &len)).advance;
    return w;
}

// Fills the part of rc inside clip; both are in target pixels, and value is already in the
// target's pixel format.
void FillTargetRect(DcObj* dc, const Region& clip, RECT rc, uint32_t value)
{
    Target t = dc->target();
    Region r = Intersect(clip, rc);
    for (const Band& b : r.bands)
        for (int y = b.y1; y < b.y2; ++y)
            for (const Span& s : b.spans)
                for (int x = s.x1; x < s.x2; ++x)
                    t.Put(x, y, value);
}

// Draws a run of text with its box's top-left at target (x, y); clip is in target pixels. The
// spacing `dx` and the underlined range count bytes; a character takes the spacing of its bytes.
void DrawRun(DcObj* dc, Realized* r, int x, int y, const char* s, int n, const INT* dx,
    const Region& clip, int underlineFrom = -1, int underlineTo = -1)
{
    Target t = dc->target();
    if (!t.bits)
        return;
    uint32_t fg = dc->PixelFor(dc->st.textColor);
    int height = r->ascent + r->descent;
    int pen = x;
    int baseline = y + r->ascent;
    for (int i = 0, len = 1; i < n; i += len) {
        const Glyph& g = GetGlyph(r, utf8::Decode(s + i, (size_t)(n - i), &len));
        int adv = g.advance;
        // The caller's spacing replaces the glyph's advance. For a two-byte character with entries
        // 5 and 3 the pen moves by 8.
        if (dx) {
            adv = 0;
            for (int k = i; k < i + len; ++k)
                adv += dx[k];
        }
        // Each character is confined to its own cell, so ink that reaches beyond the advance or
        // the line height is cut off.
        RECT cell{pen, y, pen + adv, y + height};
        Region cc = Intersect(clip, cell);
        // A character outside the clip skips the drawing, but the pen still moves past it below.
        if (!cc.Empty()) {
            for (int gy = 0; gy < g.h; ++gy) {
                // top counts upwards from the baseline while target rows count downwards, hence
                // the subtraction.
                int py = baseline - g.top + gy;
                for (int gx = 0; gx < g.w; ++gx) {
                    if (!g.bits[(size_t)gy * g.w + gx])
                        continue;
                    int px = pen + g.left + gx;
                    if (cc.Contains(px, py))
                        t.Put(px, py, fg);
                }
            }
            // i is the character's first byte, so a range covering that byte underlines the whole
            // character. The default range from -1 to -1 matches nothing.
            if (r->underline || (i >= underlineFrom && i < underlineTo)) {
                // One pixel below the baseline, or the last row of the cell when the descent
                // leaves no room; the cell clip would swallow it otherwise.
                int uy = std::min(baseline + 1, y + height - 1);
                FillTargetRect(dc, cc, RECT{pen, uy, pen + adv, uy + 1}, fg);
            }
            if (r->strike) {
                int sy = baseline - r->ascent / 3;
                FillTargetRect(dc, cc, RECT{pen, sy, pen + adv, sy + 1}, fg);
            }
        }
        pen += adv;
    }
}

} // namespace

// Invalidates all Realized pointers and glyph references, so none may be kept across this call.
// The faces themselves stay open.
void ReleaseFontCaches()
{
    FontState& fs = Fonts();
    for (auto& kv : fs.realized)
        delete kv.second;
    fs.realized.clear();
}

} // namespace gdi

using namespace gdi;

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf)
        return nullptr;
    auto* f = new FontObj;
    f->lf = *lf;
    // Forces a terminator, as the name is later read as a C string by Realize and GetTextFace.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    Register(f);
    return HandleAs<HFONT>(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
    DWORD quality, DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = (BYTE)(italic != 0);
    lf.lfUnderline = (BYTE)(underline != 0);
    lf.lfStrikeOut = (BYTE)(strikeOut != 0);
    lf.lfCharSet = (BYTE)charSet;
    lf.lfOutPrecision = (BYTE)outPrecision;
    lf.lfClipPrecision = (BYTE)clipPrecision;
    lf.lfQuality = (BYTE)quality;
    lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
    // The structure starts zeroed and one byte is held back, so a long name is cut but still
    // terminated. With no name, Classify decides by pitch and family.
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int AddFontResource(LPCSTR path)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!path || !*path || !Lib())
        return 0;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    FT_Face first = nullptr;
    // Index -1 asks FreeType just for the number of faces in the file; this probe is closed and
    // the faces are opened through the cache.
    if (FT_New_Face(Lib(), path, -1, &first) != 0)
        return 0;
    long count = first->num_faces;
    FT_Done_Face(first);
    int added = 0;
    FontState& fs = Fonts();
    for (long i = 0; i < count; ++i) {
        FT_Face f = OpenFace(path, i);
        // Without a family name a face could not be asked for, so it is not counted.
        if (!f || !f->family_name)
            continue;
        fs.privateFaces.push_back(
            {Lower(f->family_name), path, i, (f->style_flags & FT_STYLE_FLAG_BOLD) != 0,
                (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
        ++added;
    }
    // Requests resolved earlier may now match one of the new faces, so they have to be resolved
    // again.
    if (added)
        ReleaseFontCaches();
    return added;
}

BOOL RemoveFontResource(LPCSTR path)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!path)
        return FALSE;
    FontState& fs = Fonts();
    size_t before = fs.privateFaces.size();
    // Compares the path as text, so it must be spelled as it was in AddFontResource. All faces of
    // the file go at once.
    fs.privateFaces.erase(std::remove_if(fs.privateFaces.begin(), fs.privateFaces.end(),
                              [&](const PrivateFace& p) { return p.path == path; }),
        fs.privateFaces.end());
    if (fs.privateFaces.size() == before)
        return FALSE;
    // Has to come before the faces are closed, because the resolved fonts still point to them.
    ReleaseFontCaches();
    for (auto it = fs.faces.begin(); it != fs.faces.end();) {
        if (it->first.path == path) {
            FT_Done_Face(it->second);
            it = fs.faces.erase(it);
        } else {
            ++it;
        }
    }
    return TRUE;
}

int GetTextFace(HDC h, int count, LPSTR out)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !dc->st.font)
        return 0;
    // Reports the name that was requested, not the family of the face that was found for it.
    const char* face = dc->st.font->lf.lfFaceName;
    int len = (int)std::strlen(face);
    // Without a buffer the result includes the terminator; with one, it is the number of
    // characters copied. "Courier" into 5 bytes gives "Cour" and 4.
    if (!out)
        return len + 1;
    if (count <= 0)
        return 0;
    int n = std::min(len, count - 1);
    std::memcpy(out, face, n);
    out[n] = 0;
    return n;
}

BOOL GetTextMetrics(HDC h, TEXTMETRIC* tm)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !tm)
        return FALSE;
    Realized* r = DcFont(dc);
    if (!r)
        return FALSE;
    *tm = TEXTMETRIC{};
    tm->tmAscent = r->ascent;
    tm->tmDescent = r->descent;
    tm->tmHeight = r->ascent + r->descent;
    // The part of the cell that exceeds the em size, not below zero.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - r->em);
    tm->tmExternalLeading = r->extLeading;
    tm->tmAveCharWidth = r->avgWidth;
    tm->tmMaxCharWidth = r->maxWidth;
    tm->tmWeight = r->bold ? FW_BOLD : FW_NORMAL;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = r->italic;
    tm->tmUnderlined = r->underline;
    tm->tmStruckOut = r->strike;
    // as in Win32, the low bit set means a variable pitch
    tm->tmPitchAndFamily = (BYTE)((r->fixedPitch ? 0 : TMPF_FIXED_PITCH)
        | (r->scalable ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
    tm->tmCharSet = dc->st.font ? dc->st.font->lf.lfCharSet : ANSI_CHARSET;
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC h, LPCSTR text, int count, SIZE* size)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !size || count < 0 || (!text && count > 0))
        return FALSE;
    Realized* r = DcFont(dc);
    if (!r)
        return FALSE;
    size->cx = Measure(r, text, count);
    size->cy = r->ascent + r->descent;
    return TRUE;
}

BOOL GetTextExtentPoint(HDC h, LPCSTR text, int count, SIZE* size)
{
    return GetTextExtentPoint32(h, text, count, size);
}

BOOL GetCharWidth(HDC h, UINT first, UINT last, INT* widths)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    // Codes are single Windows-1252 bytes, hence the limit of 255. widths must have room for last
    // - first + 1 entries.
    if (!dc || !widths || first > last || last > 255)
        return FALSE;
    Realized* r = DcFont(dc);
    if (!r)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = GetGlyph(r, utf8::FromCp1252((unsigned char)c)).advance;
    return TRUE;
}

BOOL ExtTextOut(
    HDC h, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || (count > 0 && !text))
        return FALSE;
    Realized* r = DcFont(dc);
    if (!r)
        return FALSE;
    int n = (int)count;
    int width = 0;
    // dx has one entry per byte of text, as in DrawRun, so the background width and the pen
    // movement agree.
    if (dx) {
        for (int i = 0; i < n; ++i)
            width += dx[i];
    } else {
        width = Measure(r, text, n);
    }
    int height = r->ascent + r->descent;
    UINT align = dc->st.textAlign;
    // The current position replaces the x and y arguments and is moved on after the alignment is
    // known.
    if (align & TA_UPDATECP) {
        x = dc->st.cur.x;
        y = dc->st.cur.y;
    }
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the wider
    // value must be compared in full and first.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - r->ascent;
    else if (align & TA_BOTTOM)
        top = y - height;
    if (align & TA_UPDATECP) {
        // Centred text leaves the current position alone; right-aligned text moves it to the left
        // end, other text to the right end.
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT)
            dc->st.cur.x = left;
        else
            dc->st.cur.x = left + width;
    }
    POINT o = dc->ToTarget(left, top);
    Region clip = dc->EffectiveClip();
    RECT trc{};
    if (rc) {
        POINT a = dc->ToTarget(rc->left, rc->top), b = dc->ToTarget(rc->right, rc->bottom);
        // Sorted after mapping, since Intersect treats a rectangle with swapped corners as empty.
        trc = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (options & ETO_OPAQUE)
            FillTargetRect(dc, clip, trc, dc->PixelFor(dc->st.bkColor));
        if (options & ETO_CLIPPED)
            clip = Intersect(clip, trc);
    }
    // Skipped when ETO_OPAQUE has already painted the caller's rectangle. The background has to
    // precede the glyphs, which set just their own pixels.
    if (dc->st.bkMode == OPAQUE && !(rc && (options & ETO_OPAQUE)))
        FillTargetRect(
            dc, clip, RECT{o.x, o.y, o.x + width, o.y + height}, dc->PixelFor(dc->st.bkColor));
    DrawRun(dc, r, o.x, o.y, text, n, dx, clip);
    return TRUE;
}

BOOL TextOut(HDC h, int x, int y, LPCSTR text, int count)
{
    // Converted to unsigned, a negative count would become a huge length.
    if (count < 0)
        return FALSE;
    return ExtTextOut(h, x, y, 0, nullptr, text, (UINT)count, nullptr);
}

namespace {

struct Line {
    std::string text;
    int underline = -1; // index of the prefixed character
    int width = 0;
};

// Removes the '&' prefixes, remembering the character to underline.
Line StripPrefix(const std::string& s, bool prefixes)
{
    Line l;
    if (!prefixes) {
        l.text = s;
        return l;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        // "&File" becomes "File" with index 0 underlined, and "&&" leaves one literal ampersand.
        // With several prefixes the last one wins; an ampersand at the very end is dropped.
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&')
                l.underline = (int)l.text.size();
        } else if (s[i] == '&') {
            continue;
        }
        l.text += s[i];
    }
    return l;
}

} // namespace

// Splits the text into lines, shortens them if asked, then either measures or draws them. It
// returns the total height in both cases, or 0 when it cannot start.
int DrawText(HDC h, LPCSTR text, int count, RECT* rc, UINT format)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !text || !rc)
        return 0;
    Realized* r = DcFont(dc);
    if (!r)
        return 0;
    std::string s(text, count < 0 ? std::strlen(text) : (size_t)count);
    bool prefixes = !(format & DT_NOPREFIX);
    int lineH = r->ascent + r->descent + ((format & DT_EXTERNALLEADING) ? r->extLeading : 0);
    int boxW = rc->right - rc->left;
    if (format & DT_EXPANDTABS) {
        std::string e;
        for (char c : s) {
            // A tab becomes eight spaces wherever it stands; it does not align to columns.
            if (c == '\t')
                e.append(8, ' ');
            else
                e += c;
        }
        s.swap(e);
    }
    // paragraphs, then word-wrapped lines
    std::vector<std::string> paras;
    if (format & DT_SINGLELINE) {
        std::string one;
        // Line breaks are removed rather than replaced, so "a\nb" becomes "ab".
        for (char c : s)
            if (c != '\r' && c != '\n')
                one += c;
        paras.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r' || s[i] == '\n') {
                paras.push_back(cur);
                cur.clear();
                // A carriage return followed by a line feed is a single break.
                if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                    ++i;
            } else {
                cur += s[i];
            }
        }
        // Added even when empty, so there is at least one line and a trailing break yields a blank
        // one.
        paras.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::string& p : paras) {
        Line full = StripPrefix(p, prefixes);
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            full.width = Measure(r, full.text.data(), (int)full.text.size());
            lines.push_back(full);
            continue;
        }
        // greedy breaks at spaces; a word longer than the box stands alone
        const std::string& t = full.text;
        size_t start = 0;
        while (true) {
            // end is where the search for the next space begins, lastFit the end of the last word
            // accepted. In a box seven equal characters wide, "one two three" accepts "one" and
            // "one two", rejects the third word, and starts the next line at index 8.
            size_t end = start, lastFit = std::string::npos;
            while (end <= t.size()) {
                size_t sp = t.find(' ', end);
                size_t wordEnd = sp == std::string::npos ? t.size() : sp;
                int w = Measure(r, t.data() + start, (int)(wordEnd - start));
                // The first word is accepted whatever its width; without that exception a narrow
                // box would leave no line to emit.
                if (w > boxW && lastFit != std::string::npos)
                    break;
                lastFit = wordEnd;
                if (sp == std::string::npos)
                    break;
                end = sp + 1;
                if (w > boxW)
                    break;
            }
            Line l;
            l.text = t.substr(start, lastFit - start);
            // Moves the underline index from the paragraph to the wrapped line, if the character
            // falls on it.
            if (full.underline >= (int)start && full.underline < (int)lastFit)
                l.underline = full.underline - (int)start;
            l.width = Measure(r, l.text.data(), (int)l.text.size());
            lines.push_back(l);
            size_t next = lastFit;
            // The spaces at a break belong to neither line, and trailing ones do not produce an
            // extra line.
            while (next < t.size() && t[next] == ' ')
                ++next;
            if (next >= t.size())
                break;
            start = next;
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (Line& l : lines) {
            if (l.width <= boxW)
                continue;
            int dots = Measure(r, "...", 3);
            // Cuts whole characters from the end, as dropping single bytes could split a UTF-8
            // sequence.
            while (!l.text.empty() && Measure(r, l.text.data(), (int)l.text.size()) + dots > boxW)
                l.text.resize(utf8::Prev(l.text.data(), l.text.size(), l.text.size()));
            // Must happen before the dots are added, or an index just past the kept text would
            // underline a dot.
            if (l.underline >= (int)l.text.size())
                l.underline = -1;
            l.text += "...";
            l.width = Measure(r, l.text.data(), (int)l.text.size());
        }
    }
    int total = lineH * (int)lines.size();
    // Only adjusts the right and bottom edges and draws nothing. It comes after wrapping and
    // shortening, so the size matches the lines as they would be drawn.
    if (format & DT_CALCRECT) {
        int maxW = 0;
        for (const Line& l : lines)
            maxW = std::max(maxW, l.width);
        rc->right = rc->left + maxW;
        rc->bottom = rc->top + total;
        return total;
    }
    int y = rc->top;
    // Vertical alignment applies to single-line text; several lines start at the top of the box.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rc->top + ((rc->bottom - rc->top) - lineH) / 2;
        else if (format & DT_BOTTOM)
            y = rc->bottom - lineH;
    }
    Region clip = dc->EffectiveClip();
    if (!(format & DT_NOCLIP)) {
        POINT a = dc->ToTarget(rc->left, rc->top), b = dc->ToTarget(rc->right, rc->bottom);
        clip = Intersect(clip, RECT{a.x, a.y, b.x, b.y});
    }
    for (const Line& l : lines) {
        int x = rc->left;
        if (format & DT_CENTER)
            x = rc->left + (boxW - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - l.width;
        POINT o = dc->ToTarget(x, y);
        int n = (int)l.text.size();
        if (dc->st.bkMode == OPAQUE)
            FillTargetRect(
                dc, clip, RECT{o.x, o.y, o.x + l.width, o.y + lineH}, dc->PixelFor(dc->st.bkColor));
        // A line without a prefix passes the range from -1 to 0, which no byte index falls into.
        DrawRun(dc, r, o.x, o.y, l.text.data(), n, nullptr, clip, l.underline, l.underline + 1);
        y += lineH;
    }
    return total;
}
