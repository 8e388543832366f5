// Autodesk Animator movies (FLI at exactly 320 x 200, FLC at any other size) from frames drawn
// into offscreens: the first frame whole, every later one as its difference from the frame
// before, and a last "ring" frame back to the first so that players can loop.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/MovieOutput.h"
#include "codecs/MoviePipe.h"
#include "win32/windows.h"

class ChunkStream;
class K_Offscreen;

class FlicDriver {
public:
    FlicDriver() = default;
    ~FlicDriver();
    FlicDriver(const FlicDriver&) = delete;
    FlicDriver& operator=(const FlicDriver&) = delete;

    // Takes the frame rate and the colour choice; the file is written from its position.
    int Attach(const MovieSettings* settings, ChunkStream* file);
    // Frees the offscreens and buffers; the driver object stays the caller's.
    void Destroy();
    int Begin(const RECT* rect, int depth, int32_t frames);
    // Draws, encodes and writes every frame; the frames are encoded and written on a thread of
    // their own while the next one is drawn.
    int Run(const MovieFrameSource& source);
    // The port's frame written at once, as the first frame.
    int WriteFirstFrame();
    // The port's frame written at once, as its difference from the frame read before.
    int WriteFrame();
    // Completes the header; the status, which a failed or stopped movie keeps.
    int Finish();

    K_Offscreen* GetCurrentPort() const { return port_; }
    int32_t GetStatus() const { return status_; }
    int IsFlc() const { return flc_; }

    static constexpr int32_t kMaxFrames = 4000;

    static void ReduceAspect(int32_t width, int32_t height, int32_t* x, int32_t* y);
    // The packets of one line appended to out: byte-run form, or (lineCompressed) the form of
    // the line-compressed delta with `skip` before the first packet. The packets written.
    static int32_t EncodeByteLine(const uint8_t* pixels, int32_t count, int lineCompressed,
        int32_t skip, std::vector<uint8_t>* out);
    // The packets of a colour-map chunk with the entries that differ; the packet count.
    static int32_t EncodeColourDelta(
        const RGBQUAD* previous, const RGBQUAD* current, int grey, std::vector<uint8_t>* out);
    // One line of the line-compressed (FLI) delta: packet count byte and packets; false when
    // the line did not change (nothing appended).
    static bool EncodeLcLine(
        const uint8_t* current, const uint8_t* previous, int32_t width, std::vector<uint8_t>* out);
    // One line of the word-oriented (FLC) delta after `skipped` unchanged lines: false when
    // the line did not change (nothing appended).
    static bool EncodeSs2Line(const uint8_t* current, const uint8_t* previous, int32_t width,
        int32_t skipped, std::vector<uint8_t>* out);

private:
    // A frame as palette indexes. Every frame is drawn into the one port and read into the next
    // band of a ring: the frame before is held for the comparison with this one, and the
    // bands of the frames the pipe has not yet encoded are not overwritten.
    struct Band {
        K_Offscreen* port = nullptr;
        uint8_t* pixels = nullptr;
        int32_t first = 0;
        int32_t count = 0;
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
    };

    static constexpr int kBands = 4;

    int MakeBuffers();
    void Release();
    void Fail(const char* text);
    // Reads the port's frame into the next band of the ring; null after the failure's alert.
    Band* TakeFrame(bool first);
    // The frame's bytes written to the file: 0, or -1 when the file did not take them. They
    // touch only the bands given, frameBytes_ and the file, so that the pipe may run them.
    int EncodeFirstFrame(const Band* band);
    int EncodeDelta(const Band* now, const Band* before);
    // Keeps the first failure as the status; the status.
    int Settle(int failure);
    // Reads the whole frame of the band's port: its lines, 0 when it gave none.
    int32_t ReadBand(Band* band, int32_t y);
    // The true-colour rows first..first + n - 1 of the port as indexes into the colours.
    int32_t ReadTrueColourRows(Band* band, HDC dc, int32_t first, int32_t n);
    // Makes the colour cache answer for the band's colours; false when it cannot.
    bool PrepareColourCache(const Band* band);
    // One row of 0x00RRGGBB words as indexes into the cached colours.
    void MapRow(const uint32_t* in, uint8_t* out);
    // The palette index GetDIBits would give the colour 0x00RRGGBB, from a cache of the colours
    // met so far in this movie.
    uint8_t IndexOf(uint32_t rgb);
    void BuildHeader();
    int WriteHeader();
    int WriteBytes(const std::vector<uint8_t>& bytes);
    void AppendColourMap(const RGBQUAD* colours, std::vector<uint8_t>* out) const;

    ChunkStream* file_ = nullptr;
    RECT rect_{};
    int32_t frames_ = 0;
    int32_t frameRate_ = 0;
    int32_t depth_ = 0;
    int32_t status_ = 0;
    int32_t flc_ = 0;
    int32_t grey_ = 0;
    int32_t start_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t stride_ = 0;
    int32_t bandRows_ = 0;
    int32_t flags_ = 0;
    int32_t frameOffsets_[2] = {};
    uint8_t header_[128] = {};
    K_Offscreen* port_ = nullptr;
    int current_ = 0; // the band the next frame is read into
    Band bands_[kBands];
    // The 32-bit rows being converted, and the colour cache for the palette whose colours are
    // cachedColours_: each entry a colour with its index in the top byte. Every entry is
    // true from the start (all hold black), so a look-up is one compare.
    uint32_t* trueColourRows_ = nullptr;
    std::vector<uint32_t> cache_;
    HPALETTE cachePalette_ = nullptr;
    RGBQUAD cachedColours_[256] = {};
    // The frame being encoded, kept from frame to frame so that its memory is reused.
    std::vector<uint8_t> frameBytes_;
    // Encodes and writes the frames Run has read; only while Run runs.
    std::unique_ptr<MoviePipe> pipe_;
};
