// AVIFile on Linux: one video stream written as a standard RIFF AVI file as the frames come
// (headers first with their totals open, then the 'movi' list), closed by the index and the
// totals when the file is released. The compressor manager knows one coder, "DIB ", which
// stores the frames as they are.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "win32/gdi.h"
#include "win32/vfw.h"

// Frames go straight to disk as they arrive, so memory keeps just an index entry for a frame. A
// file is opened, given a stream, told the frame format through AVIStreamSetFormat and then fed by
// AVIStreamWrite, where the first frame to pass the argument checks triggers WriteHeaders. A
// compressed stream is a thin layer that forwards format and frames to the stream it was made
// from. References run from compressed stream to source stream to file, and the file's last
// release writes the index, patches the sizes left open and deletes the stream object. The IC
// functions answer questions about the coder and take no part in writing.
struct AviStreamObject;

// The count starts at one for the opener and gains one for the stream, so the file outlives
// whichever of the two is released first.
struct AviFileObject {
    FILE* out = nullptr;
    ULONG references = 1;
    // Once set, later frames are refused and the release skips the index and answers with an
    // error.
    bool failed = false;
    AviStreamObject* stream = nullptr;
    // Where the open totals live, once the headers are written.
    long riffSizeAt = 0, framesAt = 0, lengthAt = 0, moviSizeAt = 0, moviStart = 0;
    // The two suggested sizes already hold the caller's value and are overwritten when a larger
    // frame turned up.
    long maxBytesAt = 0, suggestedAt = 0, streamSuggestedAt = 0;
    // The end of what was written: frames follow each other there without a seek.
    long end = 0;
    // The offset counts from the 'movi' code, not from the start of the file, and the size leaves
    // out the pad byte.
    struct Entry {
        DWORD flags, offset, size;
    };
    std::vector<Entry> index;
    // Biggest frame so far in bytes; the release derives the peak data rate and the buffer size
    // from it.
    DWORD largest = 0;
};

// Either a stream with `file` set, or a compressed one with `source` set and `file` null. Code
// that needs the real stream tests `source` to find it.
struct AviStreamObject {
    AviFileObject* file = nullptr;
    AviStreamObject* source = nullptr; // for a compressed stream: where its frames go
    ULONG references = 1;
    AVISTREAMINFOA info{};
    // The bitmap header and whatever the caller passed after it; while this is empty, frames are
    // refused.
    std::vector<uint8_t> format;
    bool headersWritten = false;
};

struct IcObject {
    DWORD handler = 0;
    UINT mode = 0;
};

namespace {

const DWORD kFullFrames = mmioFOURCC('D', 'I', 'B', ' ');

// Splitting by shifts makes the file little-endian whatever the host's order: 0x10 becomes 10 00
// 00 00. Write errors are not checked here because the FILE's error flag stays set and is tested
// later.
void Put32(FILE* f, DWORD v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void Put16(FILE* f, WORD v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// The terminator is not written, so a code must have four characters.
void PutCode(FILE* f, const char* code) { std::fwrite(code, 1, 4, f); }

// Leaves the file position just after the patched number, so everything to be appended has to be
// written first.
void Patch32(AviFileObject* a, long at, DWORD v)
{
    if (std::fseek(a->out, at, SEEK_SET) != 0)
        a->failed = true;
    Put32(a->out, v);
}

// The header list, written before the first frame: totals and sizes the release fills in.
void WriteHeaders(AviStreamObject* s)
{
    AviFileObject* a = s->file;
    FILE* f = a->out;
    const AVISTREAMINFOA& i = s->info;
    const LONG width = i.rcFrame.right - i.rcFrame.left;
    const LONG height = i.rcFrame.bottom - i.rcFrame.top;
    const DWORD formatSize = DWORD(s->format.size());
    // List sizes stand before their contents, so they are worked out ahead. A plain 40-byte format
    // gives 4 + 64 + 48 = 116 here and 4 + 64 + 8 + 116 = 192 for the outer list. A field added or
    // removed below must be matched in these sums.
    const DWORD strlSize = 4 + (8 + 56) + (8 + formatSize + (formatSize & 1));
    const DWORD hdrlSize = 4 + (8 + 56) + (8 + strlSize);
    PutCode(f, "RIFF");
    a->riffSizeAt = std::ftell(f);
    Put32(f, 0);
    PutCode(f, "AVI ");
    PutCode(f, "LIST");
    Put32(f, hdrlSize);
    PutCode(f, "hdrl");
    PutCode(f, "avih");
    Put32(f, 56);
    // Microseconds per frame: scale 1 and rate 30 give 33333.3, stored as 33333 after the half
    // added for rounding.
    const double perFrame = i.dwRate ? 1e6 * double(i.dwScale) / double(i.dwRate) : 0;
    Put32(f, DWORD(perFrame + 0.5));
    a->maxBytesAt = std::ftell(f);
    Put32(f, 0); // bytes per second
    Put32(f, 0); // padding granularity
    Put32(f, 0x10); // AVIF_HASINDEX
    a->framesAt = std::ftell(f);
    Put32(f, 0);
    Put32(f, 0); // initial frames
    Put32(f, 1); // streams
    a->suggestedAt = std::ftell(f);
    Put32(f, i.dwSuggestedBufferSize);
    Put32(f, DWORD(width));
    Put32(f, DWORD(height));
    for (int k = 0; k < 4; ++k)
        Put32(f, 0);
    PutCode(f, "LIST");
    Put32(f, strlSize);
    PutCode(f, "strl");
    PutCode(f, "strh");
    Put32(f, 56);
    Put32(f, i.fccType);
    Put32(f, i.fccHandler);
    Put32(f, i.dwFlags);
    Put16(f, i.wPriority);
    Put16(f, i.wLanguage);
    Put32(f, i.dwInitialFrames);
    Put32(f, i.dwScale);
    Put32(f, i.dwRate);
    Put32(f, i.dwStart);
    a->lengthAt = std::ftell(f);
    Put32(f, 0);
    a->streamSuggestedAt = std::ftell(f);
    Put32(f, i.dwSuggestedBufferSize);
    Put32(f, 0xFFFFFFFFu); // quality: the default
    Put32(f, 0); // sample size: frames vary
    Put16(f, WORD(i.rcFrame.left));
    Put16(f, WORD(i.rcFrame.top));
    Put16(f, WORD(i.rcFrame.right));
    Put16(f, WORD(i.rcFrame.bottom));
    PutCode(f, "strf");
    Put32(f, formatSize);
    std::fwrite(s->format.data(), 1, formatSize, f);
    // RIFF chunks are padded to an even length; the pad byte counts in the list's size but not in
    // the chunk's own.
    if (formatSize & 1)
        std::fputc(0, f);
    PutCode(f, "LIST");
    a->moviSizeAt = std::ftell(f);
    Put32(f, 0);
    // Taken before the code is written, because the list size and the index offsets both count
    // from 'movi'. With a 40-byte format this is 220, so the first frame lands at 224 and gets
    // offset 4.
    a->moviStart = std::ftell(f);
    PutCode(f, "movi");
    a->end = std::ftell(f);
    s->headersWritten = true;
}

// The capacity must be at least one, as the closing zero is always stored; longer text is cut.
// Going through uint8_t keeps characters above 127 from being sign-extended.
void StoreWideText(VFW_WCHAR* out, size_t capacity, const char* text)
{
    size_t n = 0;
    for (; text[n] && n + 1 < capacity; ++n)
        out[n] = VFW_WCHAR(uint8_t(text[n]));
    out[n] = 0;
}

void FillFullFramesInfo(ICINFO* info)
{
    std::memset(info, 0, sizeof(ICINFO));
    info->dwSize = sizeof(ICINFO);
    info->fccType = ICTYPE_VIDEO;
    info->fccHandler = kFullFrames;
    info->dwFlags = 0;
    info->dwVersion = 1;
    info->dwVersionICM = 0x0104;
    StoreWideText(info->szName, 16, "DIB");
    StoreWideText(info->szDescription, 128, "Full Frames (Uncompressed)");
    StoreWideText(info->szDriver, 128, "kelbor");
}

bool IsFullFrames(DWORD handler)
{
    return handler == kFullFrames || handler == mmioFOURCC('d', 'i', 'b', ' ');
}

} // namespace

void AVIFileInit() {}

void AVIFileExit() {}

HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, void*)
{
    if (!file)
        return AVIERR_BADPARAM;
    *file = nullptr;
    if (!path || !*path)
        return AVIERR_BADPARAM;
    // Both flags are required, since files are only created here, not read or extended; the fopen
    // below empties one that already exists.
    if (!(mode & OF_WRITE) || !(mode & OF_CREATE))
        return AVIERR_UNSUPPORTED;
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return errno == EACCES || errno == EROFS ? AVIERR_READONLY : AVIERR_FILEOPEN;
    auto* a = new (std::nothrow) AviFileObject;
    if (!a) {
        std::fclose(f);
        return AVIERR_MEMORY;
    }
    a->out = f;
    *file = a;
    return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE a)
{
    if (!a)
        return 0;
    if (--a->references > 0)
        return a->references;
    // Without a frame there are no headers, hence no totals to patch, and the file is closed
    // empty.
    if (a->stream && a->stream->headersWritten && !a->failed) {
        FILE* f = a->out;
        std::fseek(f, 0, SEEK_END);
        // The frames end where the index begins, so this has to be read before the index is
        // written.
        const long moviEnd = std::ftell(f);
        PutCode(f, "idx1");
        Put32(f, DWORD(a->index.size() * 16));
        for (const AviFileObject::Entry& e : a->index) {
            PutCode(f, "00db");
            Put32(f, e.flags);
            Put32(f, e.offset);
            Put32(f, e.size);
        }
        const long end = std::ftell(f);
        const AVISTREAMINFOA& i = a->stream->info;
        // The largest frame at the full frame rate: 1000 bytes at rate 30 and scale 1 give 30000
        // bytes per second.
        const double perSecond
            = i.dwScale ? double(a->largest) * double(i.dwRate) / double(i.dwScale) : 0;
        // A RIFF size leaves out the eight bytes of its own code and size field.
        Patch32(a, a->riffSizeAt, DWORD(end - 8));
        Patch32(a, a->moviSizeAt, DWORD(moviEnd - a->moviStart));
        Patch32(a, a->framesAt, DWORD(a->index.size()));
        Patch32(a, a->lengthAt, DWORD(a->index.size()));
        Patch32(a, a->maxBytesAt, DWORD(perSecond));
        if (a->largest > i.dwSuggestedBufferSize) {
            Patch32(a, a->suggestedAt, a->largest);
            Patch32(a, a->streamSuggestedAt, a->largest);
        }
    }
    // Buffered data can fail as late as this, so the flush, the error flag and the close all
    // count. The flag must be read before fclose, after which the FILE is gone.
    const bool flushed = std::fflush(a->out) == 0 && !std::ferror(a->out);
    const bool closed = std::fclose(a->out) == 0;
    const bool failed = a->failed || !flushed || !closed;
    delete a->stream;
    delete a;
    // Nothing is left to count: the answer says whether the file is whole.
    return failed ? ULONG(AVIERR_FILEWRITE) : 0;
}

HRESULT AVIFileCreateStreamA(PAVIFILE a, PAVISTREAM* stream, AVISTREAMINFOA* info)
{
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!a || !info)
        return AVIERR_BADPARAM;
    // One video stream per file.
    if (a->stream || info->fccType != streamtypeVIDEO || info->dwScale == 0 || info->dwRate == 0)
        return AVIERR_UNSUPPORTED;
    auto* s = new (std::nothrow) AviStreamObject;
    if (!s)
        return AVIERR_MEMORY;
    s->file = a;
    s->info = *info;
    a->stream = s;
    // Given back by AVIStreamRelease. Without it, releasing the file first would close it under a
    // stream still in use.
    ++a->references;
    *stream = s;
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(
    PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void*)
{
    if (!compressed)
        return AVIERR_BADPARAM;
    *compressed = nullptr;
    // A compressed stream cannot be the source of another, so following `source` once is enough to
    // reach the stream that has the file.
    if (!source || !options || source->source)
        return AVIERR_BADPARAM;
    if (options->fccType != streamtypeVIDEO || !IsFullFrames(options->fccHandler))
        return AVIERR_NOCOMPRESSOR;
    auto* s = new (std::nothrow) AviStreamObject;
    if (!s)
        return AVIERR_MEMORY;
    s->source = source;
    ++source->references;
    *compressed = s;
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM s, LONG position, void* format, LONG size)
{
    if (!s || !format || size < LONG(sizeof(BITMAPINFOHEADER)) || position != 0)
        return AVIERR_BADPARAM;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(format);
    // Only frames stored as they are: plain DIBs at a depth the players know.
    if (h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0 || h->biPlanes != 1
        || (h->biBitCount != 8 && h->biBitCount != 16 && h->biBitCount != 24
            && h->biBitCount != 32))
        return AVIERR_BADFORMAT;
    AviStreamObject* target = s->source ? s->source : s;
    // The headers carry the format and its size, so it can be replaced freely until they are on
    // disk and not after.
    if (target->headersWritten)
        return AVIERR_UNSUPPORTED;
    const uint8_t* bytes = static_cast<const uint8_t*>(format);
    // Copies the whole block, so a colour table behind the header goes along when the size covers
    // it.
    target->format.assign(bytes, bytes + size);
    if (s->source)
        s->format = target->format;
    return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM s, LONG start, LONG samples, void* buffer, LONG size, DWORD flags,
    LONG* samplesWritten, LONG* bytesWritten)
{
    if (samplesWritten)
        *samplesWritten = 0;
    if (bytesWritten)
        *bytesWritten = 0;
    // A null stream yields a null target, which the next test catches.
    AviStreamObject* target = s && s->source ? s->source : s;
    if (!target || !buffer || size < 0 || samples != 1)
        return AVIERR_BADPARAM;
    AviFileObject* a = target->file;
    if (!a)
        return AVIERR_BADHANDLE;
    if (target->format.empty())
        return AVIERR_BADFORMAT;
    // Frames follow each other; the start is where the stream has got to.
    if (start != LONG(a->index.size()))
        return AVIERR_BADPARAM;
    if (a->failed)
        return AVIERR_FILEWRITE;
    if (!target->headersWritten)
        WriteHeaders(target);
    FILE* f = a->out;
    const long at = a->end;
    // The RIFF sizes are 32 bits (readers take them as signed): a frame that would carry the
    // file and its index past them is refused rather than wrapped.
    const int64_t after = int64_t(at) + 8 + size + 1 + 16 * (int64_t(a->index.size()) + 1) + 8;
    // The sum takes the chunk header, the data, a pad byte, 16 bytes for each index entry
    // including this one, and the index header: a first frame of 1000 bytes at 224 gives 224 + 8 +
    // 1000 + 1 + 16 + 8 = 1257. A frame refused for its size does not set `failed`, so the release
    // can still finish the file with the frames it has.
    if (at < 0 || after > INT32_MAX)
        return AVIERR_FILEWRITE;
    PutCode(f, "00db");
    Put32(f, DWORD(size));
    std::fwrite(buffer, 1, size_t(size), f);
    if (size & 1)
        std::fputc(0, f);
    // One test covers the writes above and the headers too, since the error flag stays set.
    if (std::ferror(f)) {
        a->failed = true;
        return AVIERR_FILEWRITE;
    }
    // 1001 bytes at 224 move the end to 224 + 8 + 1001 + 1 = 1234.
    a->end = at + 8 + long(size) + long(size & 1);
    a->index.push_back({DWORD(flags & AVIIF_KEYFRAME), DWORD(at - a->moviStart), DWORD(size)});
    if (DWORD(size) > a->largest)
        a->largest = DWORD(size);
    if (samplesWritten)
        *samplesWritten = 1;
    if (bytesWritten)
        *bytesWritten = size;
    return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM s)
{
    if (!s || s->references == 0)
        return 0;
    if (--s->references > 0)
        return s->references;
    if (s->source) {
        AVIStreamRelease(s->source);
        delete s;
    } else if (s->file) {
        // The file keeps the stream's object until it is closed itself: it needs its headers.
        AVIFileRelease(s->file);
    }
    // The stream may already be deleted here, if that was the file's last reference, so it must
    // not be touched.
    return 0;
}

BOOL ICInfo(DWORD type, DWORD index, ICINFO* info)
{
    // Index 0 is the single entry, so a caller counting upwards is told to stop at 1. Type 0 is
    // accepted as well as video.
    if (!info || (type != ICTYPE_VIDEO && type != 0) || index != 0)
        return FALSE;
    FillFullFramesInfo(info);
    return TRUE;
}

HIC ICOpen(DWORD type, DWORD handler, UINT mode)
{
    if ((type != ICTYPE_VIDEO && type != 0) || !IsFullFrames(handler))
        return nullptr;
    auto* ic = new (std::nothrow) IcObject;
    if (ic) {
        // Keeps the upper-case code whichever spelling was asked for.
        ic->handler = kFullFrames;
        ic->mode = mode;
    }
    return ic;
}

LRESULT ICClose(HIC ic)
{
    delete ic;
    return ICERR_OK;
}

LRESULT ICGetInfo(HIC ic, ICINFO* info, DWORD size)
{
    // The answer is the number of bytes filled in, so zero means refused.
    if (!ic || !info || size < sizeof(ICINFO))
        return 0;
    FillFullFramesInfo(info);
    return sizeof(ICINFO);
}

LRESULT ICSendMessage(HIC ic, UINT message, DWORD_PTR p1, DWORD_PTR)
{
    if (!ic)
        return ICERR_BADFORMAT;
    if (message == ICM_COMPRESS_QUERY) {
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p1);
        // A negative height, which marks a top-down bitmap, is accepted; zero is not.
        if (!h || h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0)
            return ICERR_BADFORMAT;
        const WORD d = h->biBitCount;
        return d == 8 || d == 16 || d == 24 || d == 32 ? ICERR_OK : ICERR_BADFORMAT;
    }
    // The full-frame coder has no quality to choose.
    return ICERR_UNSUPPORTED;
}
