/*
 * Writes a movie of 24-bit frames through the AVIFile calls and asks the installed video
 * compressors what they can do. AviFile opens a temporary file and settles it against the real
 * path on Close. AviDriver is called in the order Attach, Begin, Run, Finish, with the AviFile
 * open before Run and closed after Finish. Run has the caller's source draw each frame into an
 * offscreen, packs it into a DIB block and writes that to a stream. The first failure stays in the
 * driver's status, stops the later steps, and reaches the file through Finish.
 */
#include "codecs/AviWriter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Services.h"

namespace {

const char* const kAviRateText = "Frame rate must be greater than zero";
const char* const kAviOpenText = "An error occurred while opening the file.";
const char* const kAviInterrogateText
    = "Could not interrogate the video driver.  Perhaps you should try a different video mode";

int32_t DibImageSize(int32_t width, int32_t height)
{
    // DIB rows are padded to four bytes. At width 5, (120 + 31) / 32 * 4 gives 16 bytes for 15 of
    // pixels, so three rows take 48.
    return height * ((24 * width + 31) / 32 * 4);
}

} // namespace

AviFile::AviFile(int32_t kind, int32_t type, int32_t creator, const char* filter, const char* title)
    : File(kind, type, creator, filter, title)
{
    result_ = 0;
}

AviFile::~AviFile()
{
    // A file destroyed while still open counts as failed, so a half-written movie does not replace
    // the target.
    if (aviOpen_) {
        SetFailed(-1);
        Close();
    }
}

int AviFile::Open(int32_t mode)
{
    char path[kPathCapacity];
    GetFullPath(path);
    char native[1024];
    ResolveNativePath(path, native, sizeof native);
    target_ = native;
    temporary_ = MovieTemporaryPath(target_);
    // Each AVIFileInit needs one AVIFileExit: the failure path below makes it at once, a
    // successful open leaves it to Close.
    AVIFileInit();
    const HRESULT r = AVIFileOpenA(
        &handle_, temporary_.c_str(), mode == 1 ? UINT(OF_WRITE | OF_CREATE) : 0u, nullptr);
    if (r != AVIERR_OK || !handle_) {
        AlertBox(kAviOpenText);
        handle_ = nullptr;
        AVIFileExit();
        result_ = -1;
        return result_;
    }
    aviOpen_ = 1;
    result_ = 0;
    return 0;
}

void AviFile::SetFailed(int32_t result)
{
    // The first failure is kept; later ones do not overwrite it.
    if (result_ == 0)
        result_ = result;
}

int AviFile::Close()
{
    if (!aviOpen_)
        return result_;
    // Cleared first, so a second Close, or the destructor after a Close, only returns the stored
    // result and does not release the handle twice.
    aviOpen_ = 0;
    const ULONG released = AVIFileRelease(handle_);
    handle_ = nullptr;
    // A nonzero return from the release counts as a failure, unless an earlier one is already
    // recorded.
    if (result_ == 0)
        result_ = int32_t(released);
    AVIFileExit();
    // Runs after the release, when the AVIFile library is done with the temporary file. Its answer
    // replaces the result, so a failure to put the movie in place is reported too.
    result_ = SettleMovieTemporary(temporary_, target_, result_);
    return result_;
}

AviDriver::~AviDriver() { Destroy(); }

const char* AviDriver::ErrorText(HRESULT code, int withCompressor)
{
    if (code == 0)
        return nullptr;
    if (code == AVIERR_MEMORY)
        return withCompressor
            ? "There is not enough memory available.  Try again without compression."
            : "There is not enough memory available.";
    if (code == AVIERR_READONLY)
        return "This file is read-only; you cannot write to it.";
    return "An unexpected error!  Perhaps you should quit and restart?";
}

void AviDriver::ReportError(HRESULT code)
{
    if (const char* text = ErrorText(code, compressor_ != 0))
        AlertBox(text);
}

int AviDriver::Attach(const MovieSettings* settings, AviFile* file)
{
    file_ = file;
    depth_ = 24;
    frameRate_ = settings ? settings->frameRate : 0;
    keyFrameEvery_ = kKeyFrameEvery;
    quality_ = settings ? settings->quality : 5000;
    // Quality runs from 0 to 10000; a value outside falls back to the middle and is not clamped to
    // the nearer end.
    if (quality_ < 0 || quality_ > 10000)
        quality_ = 5000;
    compressor_ = settings ? settings->compressor : 0;
    // Null settings gave a rate of 0 above, so they end here as well, with the same alert.
    if (frameRate_ <= 0) {
        AlertBox(kAviRateText);
        status_ = -1;
        return status_;
    }
    plain_ = compressed_ = stream_ = nullptr;
    imageSize_ = 0;
    frameIndex_ = 0;
    // A missing file fails without an alert. Success resets the status to 0, which Begin, Run and
    // WriteFrame require before they do anything.
    status_ = file ? 0 : -1;
    return status_;
}

void AviDriver::FreeFrame()
{
    if (port_)
        port_->Dispose();
    // Both pointers are cleared because Finish and later the destructor come through here.
    port_ = nullptr;
    std::free(block_);
    block_ = nullptr;
}

void AviDriver::Destroy()
{
    ReleaseStreams();
    FreeFrame();
}

int AviDriver::Begin(const RECT* rect, int, int32_t frames)
{
    if (status_ != 0)
        return status_;
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top || frames < 1) {
        status_ = -1;
        return status_;
    }
    rect_ = *rect;
    frames_ = frames;
    port_ = new K_Offscreen;
    if (port_->Init(&rect_, -1, nullptr, 0, 0) != 0) {
        FreeFrame();
        status_ = -1;
        return status_;
    }
    const int32_t width = port_->GetWidth();
    const int32_t height = port_->GetHeight();
    // Reckoned in 64 bits, since the 40-byte header and the image together must fit an int32_t. A
    // frame of 30000 by 30000 needs 90000 * 30000 = 2,700,000,000 bytes and is refused.
    if (int64_t(height) * ((24 * int64_t(width) + 31) / 32 * 4) > INT32_MAX - 40) {
        FreeFrame();
        status_ = -1;
        return status_;
    }
    imageSize_ = DibImageSize(width, height);
    // One block holds the header and, from byte 40, the pixels; ReadFrame and WriteFrame rely on
    // that offset. The zero fill also sets the header fields not assigned below and the padding at
    // the row ends.
    block_ = static_cast<uint8_t*>(std::calloc(size_t(40) + size_t(imageSize_), 1));
    if (!block_) {
        FreeFrame();
        status_ = -1;
        return status_;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block_);
    header->biSize = 40;
    header->biWidth = width;
    // A positive height declares the rows bottom up, the order in which ReadFrame stores them.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    return 0;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define AVI_SSSE3_PACK 1
// Sixteen pixels a step: each word's three low bytes gathered by a shuffle, the four runs of
// twelve bytes joined into three stores. The pixels packed (a multiple of sixteen).
__attribute__((target("ssse3"))) static int32_t PackPixels24Ssse3(
    const uint32_t* in, int32_t width, uint8_t* out)
{
    // Drops the fourth byte of each word. The -1 entries put zeros in the top four bytes, which
    // lets the neighbouring runs be joined with a plain OR.
    const __m128i low3 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, out += 48) {
        const auto* words = reinterpret_cast<const __m128i*>(in + x);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(words), low3);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(words + 1), low3);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(words + 2), low3);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(words + 3), low3);
        // The 48 bytes are split as 12 of a and 4 of b, then 8 of b and 8 of c, then 4 of c and 12
        // of d.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
            _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
            _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return x;
}

// Asked once at start-up. The function above is compiled for SSSE3 whatever the build's own
// target, so it may run only where the processor reports it.
static const bool kAviHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

// One row of 0x00RRGGBB words as the blue, green and red bytes of a 24-bit DIB row, four
// pixels to three words at a time.
static void PackRow24(const uint32_t* in, int32_t width, uint8_t* out)
{
    // The packing relies on the low byte, blue, coming first in memory: 0x00112233 becomes 33 22
    // 11.
    static_assert(std::endian::native == std::endian::little);
    int32_t x = 0;
#if AVI_SSSE3_PACK
    // The three stages share the row: at width 23 the shuffle packs 16 pixels, the word loop 4 and
    // the byte loop the last 3.
    if (kAviHasSsse3) {
        x = PackPixels24Ssse3(in, width, out);
        out += 3 * size_t(x);
    }
#endif
    for (; x + 4 <= width; x += 4, out += 12) {
        const uint32_t a = in[x], b = in[x + 1], c = in[x + 2], d = in[x + 3];
        // Word by word: one store of the three through a buffer would wait on its forwarding.
        const uint32_t w0 = (a & 0xFFFFFF) | b << 24;
        // The middle word takes green and red of b and blue and green of c. The shifts and masks
        // also drop each pixel's unused top byte, so it need not be zero.
        const uint32_t w1 = (b >> 8 & 0xFFFF) | c << 16;
        const uint32_t w2 = (c >> 16 & 0xFF) | d << 8;
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
        std::memcpy(out + 8, &w2, 4);
    }
    // Writing stops at the last pixel; the padding after it keeps the zeros from Begin's calloc.
    for (; x < width; ++x, out += 3) {
        const uint32_t v = in[x];
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v >> 16);
    }
}

// Reads the offscreen into the frame block: the lines read. A port of 32-bit words is read in
// place; any other is read in 32 bits a band at a time through GetDIBits. Either way the rows
// are packed to 24 here, the bytes GetDIBits gives in 24 bits.
static int ReadFrame(K_Offscreen* port, uint8_t* block)
{
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight;
    if (width <= 0 || height <= 0)
        return 0;
    const size_t stride = (24 * size_t(width) + 31) / 32 * 4;
    // The header stays the plain one.
    header->biSizeImage = 0;
    // The DIB's rows go bottom up.
    const PortWordRows words = WordRowsOf(port);
    // The direct path needs the port's size to match the header exactly, as the rows are addressed
    // by the header's width and height. In a 480-line frame, stored row 0 comes from port row 479.
    if (words && words.width == width && words.height == height) {
        for (int32_t r = 0; r < height; ++r)
            PackRow24(words.Row(height - 1 - r), width, block + 40 + size_t(r) * stride);
        return height;
    }
    // A band holds about 128 KB: 51 rows at width 640. A row wider than 32768 pixels would give 0,
    // which the clamp raises to one row.
    const int32_t bandRows = std::clamp<int32_t>(128 * 1024 / (4 * width), 1, height);
    std::vector<uint32_t> band(size_t(width) * size_t(bandRows));
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[4];
    } info{};
    // The copy keeps the positive height, so GetDIBits also counts lines from the bottom, and line
    // lines + r goes to the same row of the block without a flip.
    info.header = *header;
    info.header.biBitCount = 32;
    HDC dc = port->AcquireDC(nullptr);
    if (!dc)
        return 0;
    port->BeginDraw();
    int lines = 0;
    while (lines < height) {
        const int32_t n = std::min(bandRows, height - lines);
        const int got = GetDIBits(dc, port->GetDibSection(), UINT(lines), UINT(n), band.data(),
            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        for (int32_t r = 0; r < std::min<int32_t>(got, n); ++r)
            PackRow24(band.data() + size_t(r) * size_t(width), width,
                block + 40 + size_t(lines + r) * stride);
        // A band that yields nothing ends the read, as the loop would otherwise not advance; the
        // lines gathered so far are returned.
        if (got < 1)
            break;
        lines += std::min<int32_t>(got, n);
    }
    port->EndDraw();
    port->ReleaseDC(dc);
    return lines;
}

// Makes the plain stream and, if a compressor is chosen, a compressed stream on top of it; stream_
// points to the one that takes the frames. Run calls this after frame 0 is drawn, because the port
// is read here. On failure the streams are released and the status is set to -1.
int AviDriver::SetUpStreams()
{
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block_);
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight;
    AVISTREAMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.fccType = streamtypeVIDEO;
    info.fccHandler = 0;
    // Rate over scale is the frames per second, so stream positions are plain frame numbers.
    info.dwScale = 1;
    info.dwRate = DWORD(frameRate_);
    info.dwSuggestedBufferSize = DWORD((24 * int64_t(width) * height + 7) / 8);
    info.rcFrame = RECT{0, 0, width, height};
    HRESULT r = AVIFileCreateStreamA(file_->GetHandle(), &plain_, &info);
    if (r != AVIERR_OK) {
        plain_ = nullptr;
        ReportError(r);
        status_ = -1;
        return status_;
    }
    stream_ = plain_;
    // A compressor code of 0 means uncompressed frames, written straight to the plain stream.
    if (compressor_ != 0) {
        AVICOMPRESSOPTIONS options;
        std::memset(&options, 0, sizeof options);
        options.fccType = streamtypeVIDEO;
        options.fccHandler = compressor_;
        options.dwKeyFrameEvery = DWORD(keyFrameEvery_);
        options.dwQuality = DWORD(quality_);
        options.dwFlags = AVICOMPRESSF_KEYFRAMES;
        r = AVIMakeCompressedStream(&compressed_, plain_, &options, nullptr);
        if (r != AVIERR_OK) {
            compressed_ = nullptr;
            ReportError(r);
            ReleaseStreams();
            status_ = -1;
            return status_;
        }
        stream_ = compressed_;
    }
    // A trial read: a port that cannot be read fails here, before a format is set or a frame
    // written. WriteFrame reads frame 0 again.
    if (ReadFrame(port_, block_) < 1) {
        AlertBox(kAviInterrogateText);
        ReleaseStreams();
        status_ = -1;
        return status_;
    }
    // Only the 40-byte header is the format; 24-bit frames have no colour table.
    r = AVIStreamSetFormat(stream_, 0, block_, 40);
    if (r != AVIERR_OK) {
        ReportError(r);
        ReleaseStreams();
        status_ = -1;
    }
    return status_;
}

void AviDriver::ReleaseStreams()
{
    // The compressed stream is built on the plain one, so it goes first. stream_ only aliases one
    // of the two and gets no release of its own.
    if (compressed_)
        AVIStreamRelease(compressed_);
    if (plain_)
        AVIStreamRelease(plain_);
    compressed_ = plain_ = stream_ = nullptr;
}

int AviDriver::WriteFrame()
{
    if (status_ != 0)
        return status_;
    // With an interval of 7, frames 0, 7 and 14 are marked as key frames.
    const DWORD flags = frameIndex_ % keyFrameEvery_ == 0 ? AVIIF_KEYFRAME : 0;
    if (ReadFrame(port_, block_) < 1) {
        AlertBox(kAviInterrogateText);
        status_ = -1;
        return status_;
    }
    const HRESULT r
        = AVIStreamWrite(stream_, frameIndex_, 1, block_ + 40, imageSize_, flags, nullptr, nullptr);
    if (r != AVIERR_OK) {
        ReportError(r);
        status_ = -1;
    }
    return status_;
}

int AviDriver::Run(const MovieFrameSource& source)
{
    if (status_ != 0)
        return status_;
    if (!file_ || !file_->GetHandle() || !port_ || !block_) {
        status_ = -1;
        return status_;
    }
    const MovieFrameCalls calls{source, status_};
    const auto draw = [&](int32_t point) { return calls.Draw(point, port_); };
    const auto step = [&](int32_t done, int32_t remaining) { calls.Step(done, remaining); };
    // Frame 0 is drawn before the streams exist, since SetUpStreams reads it. It is then written
    // outside the loop, which starts at frame 1.
    if (draw(0) == 0 && SetUpStreams() == 0) {
        step(0, frames_);
        frameIndex_ = 0;
        WriteFrame();
        for (frameIndex_ = 1; frameIndex_ < frames_ && status_ == 0; ++frameIndex_) {
            if (draw(frameIndex_) == 0)
                WriteFrame();
            // With three frames the source is told (0, 3), (1, 2), (2, 1) and finally (3, 0). That
            // last call is also made when a failure cut the loop short, but not when the first
            // draw or the stream set-up failed.
            step(frameIndex_, frames_ - frameIndex_);
        }
        step(frames_, 0);
    }
    // The streams belong to the open file, so they are released here, ahead of AviFile::Close.
    ReleaseStreams();
    return status_;
}

// Call this before the file's Close, which decides by the recorded result whether the movie takes
// the target's place. The port and block are gone afterwards, so another Run needs a new Begin.
int AviDriver::Finish()
{
    FreeFrame();
    // A movie that failed or was stopped does not replace the file.
    if (status_ != 0 && file_)
        file_->SetFailed(status_);
    return status_;
}

int ListVideoCompressors(std::vector<CompressorRecord>* list, DWORD type)
{
    if (!list)
        return 0;
    list->clear();
    ICINFO found;
    for (DWORD i = 0; ICInfo(type, i, &found); ++i) {
        // ICInfo gives only the basics; the full record, with the description, comes from the
        // opened compressor. One that does not open is left out of the list.
        HIC ic = ICOpen(found.fccType, found.fccHandler, ICMODE_QUERY);
        if (!ic)
            continue;
        CompressorRecord record;
        std::memset(&record, 0, sizeof record);
        ICGetInfo(ic, &record.info, sizeof record.info);
        ICClose(ic);
        // Provisional, until QueryVideoCompressors tests the record against a real frame size.
        record.usable = 1;
        list->push_back(record);
    }
    return int(list->size());
}

int QueryVideoCompressors(std::vector<CompressorRecord>* list, const RECT* rect, int depth)
{
    if (!list || !rect)
        return -1;
    // Room for a palette of four bytes per colour behind the header: 1024 bytes at depth 8, 64 at
    // depth 4, 8 at depth 1. Other depths get none.
    const size_t colours = depth == 1 || depth == 4 || depth == 8 ? size_t(4) << depth : 0;
    auto* header = static_cast<BITMAPINFOHEADER*>(std::calloc(40 + colours, 1));
    if (!header)
        return -1;
    header->biSize = 40;
    header->biWidth = rect->right - rect->left;
    header->biHeight = rect->bottom - rect->top;
    header->biPlanes = 1;
    header->biBitCount = WORD(depth);
    header->biCompression = BI_RGB;
    int changed = 0;
    for (CompressorRecord& record : *list) {
        HIC ic = ICOpen(record.info.fccType, record.info.fccHandler, ICMODE_QUERY);
        if (ic && record.info.fccType == ICTYPE_VIDEO) {
            // A null output format asks whether the compressor accepts this input at all, whatever
            // it would produce.
            const int32_t usable
                = ICSendMessage(ic, ICM_COMPRESS_QUERY, reinterpret_cast<DWORD_PTR>(header), 0)
                    == ICERR_OK
                ? 1
                : 0;
            if (usable != record.usable)
                changed = 1;
            record.usable = usable;
        } else {
            record.usable = 0;
            changed = 1;
        }
        if (ic)
            ICClose(ic);
    }
    std::free(header);
    return changed;
}

int GetCompressorDefaultQuality(const CompressorRecord* record)
{
    if (!record)
        return -1;
    HIC ic = ICOpen(record->info.fccType, record->info.fccHandler, ICMODE_QUERY);
    if (!ic)
        return -1;
    int quality = -1;
    ICINFO info;
    std::memset(&info, 0, sizeof info);
    // The two calls report success differently: ICGetInfo returns the bytes copied, 0 being
    // failure, while ICSendMessage returns ICERR_OK. A compressor without the quality flag is not
    // asked and leaves -1.
    if (record->info.fccType == ICTYPE_VIDEO && ICGetInfo(ic, &info, sizeof info) != 0
        && (info.dwFlags & VIDCF_QUALITY)) {
        DWORD value = 0;
        if (ICSendMessage(ic, ICM_GETDEFAULTQUALITY, reinterpret_cast<DWORD_PTR>(&value), 0)
            == ICERR_OK)
            quality = int(value);
    }
    ICClose(ic);
    return quality;
}

int WideToAnsi(const CompressorRecord* record, char* buffer, int size)
{
    if (!record || !buffer || size <= 0)
        return -1;
    const VFW_WCHAR* text = record->info.szDescription;
    int out = 0;
    // Stops at the terminator or after 128 units, so a description that fills its array is still
    // read within bounds.
    for (int i = 0; i < 128 && text[i]; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < 128 && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The second unit is skipped.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Half a pair on its own has no UTF-8 form, so the whole conversion fails and leaves
            // an empty string.
            buffer[0] = 0;
            return -1;
        }
        char bytes[4];
        int n = 0;
        // Encodes in one to four bytes by size: 0xE9 becomes C3 A9, and 0x1F600 becomes F0 9F 98
        // 80.
        if (c < 0x80) {
            bytes[n++] = char(c);
        } else if (c < 0x800) {
            bytes[n++] = char(0xC0 | (c >> 6));
            bytes[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = char(0xE0 | (c >> 12));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = char(0xF0 | (c >> 18));
            bytes[n++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = char(0x80 | (c & 0x3F));
        }
        // Keeps one byte for the terminator, so a buffer of 4 takes at most three bytes of text.
        // Text that does not fit is an error with an empty result, not a shortened string.
        if (out + n >= size) {
            buffer[0] = 0;
            return -1;
        }
        std::memcpy(buffer + out, bytes, size_t(n));
        out += n;
    }
    buffer[out] = 0;
    return 0;
}
