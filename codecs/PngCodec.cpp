/*
 * Reads and writes PNG pictures over a ChunkStream, with libpng doing the coding. Decode checks
 * the signature, sets up the conversions and chooses a path: a plain picture comes row by row
 * through ReadRow, an interlaced one all at once in FillReadBuffer. Encode writes the header,
 * WriteRow adds the rows in order and Close ends the file. A fatal libpng error sets failed_,
 * after which the row methods answer -1.
 */
#include "codecs/PngCodec.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/ChunkStream.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"

const char* const PngCodec::kNotPng = "This file is not a png image.";
const char* const PngCodec::kNoMemory
    = "There is not enough memory allocated to complete this operation.";
const char* const PngCodec::kBadPalette = "Png palette is corrupt or missing.";
const char* const PngCodec::kTransparency = "Png images with transparency are not supported.";
const char* const PngCodec::kBadDepth = "Unsupported png image depth.";
const char* const PngCodec::kReadError = "Error reading PNG data.";
const char* const PngCodec::kWriteError = "Error writing PNG data.";

namespace {

// Pictures larger than this in either direction are not read.
constexpr png_uint_32 kPngMaxSide = 8192;

} // namespace

// libpng's fatal errors come back to the setjmp of the call that ran into them; those frames
// hold nothing that needs destroying.
#define PNG_GUARD(failValue)                                                                       \
    if (setjmp(png_jmpbuf(png_))) {                                                                \
        failed_ = 1;                                                                               \
        return failValue;                                                                          \
    }

PngCodec::~PngCodec() { Destroy(); }

// mode_ selects the destroy call, since libpng has separate ones for reading and writing. The
// pointers are cleared because the destructor comes through here again after Close or Abort.
// failed_ is kept, so an owner can still ask Failed() afterwards.
void PngCodec::Destroy()
{
    if (png_) {
        if (mode_ == 1)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
        else
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    png_ = nullptr;
    info_ = nullptr;
    std::free(row_);
    row_ = nullptr;
    std::free(rowPointers_);
    rowPointers_ = nullptr;
    FreeBuffer();
}

void PngCodec::ReadData(png_structp png, png_bytep data, size_t length)
{
    auto* self = static_cast<PngCodec*>(png_get_io_ptr(png));
    if (!self || !self->stream_ || !data) {
        AlertBox(kReadError);
        png_error(png, "read");
    }
    // A stream that ends early is a truncated file.
    if (length > 0x7FFFFFFF || self->stream_->TransferBytes(data, int32_t(length)) != 0)
        png_error(png, "Read Error: file truncated");
}

void PngCodec::WriteData(png_structp png, png_bytep data, size_t length)
{
    auto* self = static_cast<PngCodec*>(png_get_io_ptr(png));
    if (!self || !self->stream_ || !data) {
        AlertBox(kWriteError);
        png_error(png, "write");
    }
    if (length > 0x7FFFFFFF || self->stream_->TransferBytes(data, int32_t(length)) != 0)
        png_error(png, "Write Error");
}

// libpng requires that its error handler does not return. The jump lands in the setjmp armed last,
// and failed_ is set there, not here.
void PngCodec::Error(png_structp png, png_const_charp message)
{
    AlertBox(message ? message : "libpng error");
    png_longjmp(png, 1);
}

void PngCodec::Warning(png_structp, png_const_charp message) { AlertBox(message ? message : ""); }

int PngCodec::Decode(ChunkStream* stream)
{
    mode_ = 0;
    if (!stream)
        return -1;
    stream_ = stream;
    const int32_t start = stream->GetPosition();
    png_byte signature[8] = {};
    const int r = stream->TransferBytes(signature, 8);
    // Goes back to the start because png_read_info reads the signature again itself.
    stream->Seek(start);
    if (r != 0 || png_sig_cmp(signature, 0, 8) != 0) {
        AlertBox(kNotPng);
        return -1;
    }
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, Error, Warning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (!png_ || !info_) {
        AlertBox(kNoMemory);
        Destroy();
        return -1;
    }
    // A setjmp is good only while the function that made it is running, so each method that has
    // libpng read or write arms its own.
    PNG_GUARD(-1);
    png_set_read_fn(png_, this, ReadData);
    // A picture over the limit ends in a fatal error inside png_read_info. This also bounds the
    // sums below: a 24-bit row is at most 8192 * 3 = 24576 bytes.
    png_set_user_limits(png_, kPngMaxSide, kPngMaxSide);
    png_read_info(png_, info_);
    const int type = png_get_color_type(png_, info_);
    const int bits = png_get_bit_depth(png_, info_);
    const png_uint_32 width = png_get_image_width(png_, info_);
    const png_uint_32 height = png_get_image_height(png_, info_);
    // Grey and RGB both become 24-bit rows, while palette pictures keep their indices. Without a
    // palette chunk, the comma expression below sets the refusal and leaves depth_ at 0.
    const char* refusal = nullptr;
    if (type & PNG_COLOR_MASK_ALPHA)
        refusal = kTransparency;
    else if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB)
        depth_ = 24;
    else if (type == PNG_COLOR_TYPE_PALETTE)
        depth_ = png_get_valid(png_, info_, PNG_INFO_PLTE) ? 8 : (refusal = kBadPalette, 0);
    else
        refusal = kBadDepth;
    if (refusal) {
        AlertBox(refusal);
        Destroy();
        return -1;
    }
    left_ = top_ = 0;
    right_ = int32_t(width);
    bottom_ = int32_t(height);
    // Low-depth grey has to be scaled, not just unpacked: a 1-bit sample of 1 must become 255,
    // where packing alone would leave it 1.
    if (type == PNG_COLOR_TYPE_GRAY && bits < 8)
        png_set_expand(png_);
    // A missing or non-positive file gamma becomes 1.0, the same as the screen gamma passed below,
    // so the samples then stay as they are.
    double gamma = 1.0;
    if (!png_get_gAMA(png_, info_, &gamma) || gamma <= 0)
        gamma = 1.0;
    png_set_gamma(png_, 1.0, gamma);
    // Gives each sample a byte of its own: four 2-bit palette indices fill four bytes instead of
    // one, with their values unchanged.
    if (bits < 8)
        png_set_packing(png_);
    if (bits == 16)
        png_set_strip_16(png_);
    if (type == PNG_COLOR_TYPE_RGB)
        png_set_bgr(png_);
    if (type == PNG_COLOR_TYPE_GRAY)
        png_set_gray_to_rgb(png_);
    // Answers 7 for an interlaced picture and 1 otherwise. Like the conversions above, it has to
    // be set before png_read_update_info, which fixes the row layout.
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    // Asked after the update, so it counts converted bytes: ten grey pixels now take 30.
    rowBytes_ = int32_t(png_get_rowbytes(png_, info_));
    rows_ = int32_t(height);
    if (rowBytes_ < int32_t(width) * depth_ / 8) {
        AlertBox(kBadDepth);
        Destroy();
        return -1;
    }
    if (depth_ == 8) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png_, info_, &colours, &count);
        palette_ = DynArray::Create(0, sizeof(RGB16), 16);
        if (!palette_) {
            AlertBox(kNoMemory);
            Destroy();
            return -1;
        }
        // The 8-bit parts go into the high byte of each 16-bit part, 255 becoming 0xFF00; Encode
        // shifts them back down by 8.
        for (int i = 0; i < count; ++i) {
            const RGB16 c{uint16_t(colours[i].red << 8), uint16_t(colours[i].green << 8),
                uint16_t(colours[i].blue << 8)};
            palette_->Append(&c);
        }
    }
    // Interlaced rows are complete only after the last pass, so the whole picture needs memory at
    // once and a buffer for fewer rows is refused.
    if (passes > 1) {
        int32_t want = rows_;
        buffer_ = AllocRowBuffer(rowBytes_, &want);
        rowPointers_ = static_cast<png_bytep*>(std::calloc(size_t(rows_), sizeof(png_bytep)));
        if (!buffer_ || want < rows_ || !rowPointers_) {
            AlertBox(kNoMemory);
            Destroy();
            return -1;
        }
        for (int i = 0; i < rows_; ++i)
            rowPointers_[i] = buffer_ + size_t(i) * size_t(rowBytes_);
        whole_ = 1;
        bufferCapacity_ = rows_;
        bufferStride_ = rowBytes_;
        // No rows are marked as present yet; the decoding waits for FillReadBuffer.
        bufferRows_ = bufferIndex_ = 0;
    } else {
        row_ = static_cast<uint8_t*>(std::malloc(size_t(rowBytes_)));
        if (!row_) {
            AlertBox(kNoMemory);
            Destroy();
            return -1;
        }
    }
    return 0;
}

int PngCodec::FillReadBuffer()
{
    // The first fill of an interlaced picture sets rowsRead_ to rows_, so a second call ends here.
    if (rows_ - rowsRead_ <= 0 || failed_ || !png_)
        return -1;
    if (!whole_)
        return ImageCodec::FillReadBuffer();
    PNG_GUARD(-1);
    png_read_image(png_, rowPointers_);
    rowsRead_ = rows_;
    bufferRows_ = rows_;
    bufferIndex_ = 0;
    return 0;
}

int PngCodec::ReadRow(uint8_t* buffer, int length)
{
    // row_ is null for an interlaced picture, which can only be read through FillReadBuffer.
    if (failed_ || !png_ || !row_ || rowsRead_ >= rows_)
        return -1;
    PNG_GUARD(-1);
    // libpng writes a full row of rowBytes_, so it decodes into row_ and a shorter caller's buffer
    // is not overrun.
    png_read_row(png_, row_, nullptr);
    std::memcpy(buffer, row_, size_t(length < rowBytes_ ? length : rowBytes_));
    ++rowsRead_;
    return 0;
}

int PngCodec::Encode(ChunkStream* stream, int left, int top, int right, int bottom, int depth,
    const DynArray* palette)
{
    mode_ = 1;
    if (!stream || (depth != 8 && depth != 24) || right <= left || bottom <= top)
        return -1;
    if (depth == 8 && (!palette || palette->GetCount() == 0))
        return -1;
    stream_ = stream;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, Error, Warning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (!png_ || !info_) {
        AlertBox(kNoMemory);
        Destroy();
        return -1;
    }
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    depth_ = depth;
    rows_ = bottom - top;
    // Rounded up to whole bytes: ten pixels take 30 bytes at depth 24 and 10 at depth 8.
    rowBytes_ = ((right - left) * depth + 7) / 8;
    row_ = static_cast<uint8_t*>(std::calloc(size_t(rowBytes_), 1));
    if (!row_) {
        Destroy();
        return -1;
    }
    PNG_GUARD(-1);
    png_set_write_fn(png_, this, WriteData, Flush);
    png_set_IHDR(png_, info_, png_uint_32(right - left), png_uint_32(bottom - top), 8,
        depth == 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (depth == 8) {
        png_color colours[256];
        // A PNG palette holds at most 256 entries, so later ones are left out.
        const int n = palette->GetCount() < 256 ? int(palette->GetCount()) : 256;
        for (int i = 0; i < n; ++i) {
            RGB16 c{};
            palette->GetItem(i, &c);
            colours[i]
                = png_color{png_byte(c.red >> 8), png_byte(c.green >> 8), png_byte(c.blue >> 8)};
        }
        png_set_PLTE(png_, info_, colours, n);
    }
    png_write_info(png_, info_);
    // Rows arrive blue first and libpng swaps them as it writes. Palette indices are not affected.
    png_set_bgr(png_);
    rowsRead_ = rowsWritten_ = 0;
    return 0;
}

int PngCodec::WriteRow(const uint8_t* buffer, int length)
{
    if (failed_ || !png_ || !row_ || rowsWritten_ >= rows_)
        return -1;
    // Cleared first, so that a buffer shorter than the row is followed by zeros and not by the
    // previous row's pixels.
    std::memset(row_, 0, size_t(rowBytes_));
    std::memcpy(row_, buffer, size_t(length < rowBytes_ ? length : rowBytes_));
    PNG_GUARD(-1);
    png_write_row(png_, row_);
    ++rowsWritten_;
    return 0;
}

void PngCodec::Close()
{
    // Buffered rows must go out before the test below, which compares the rows written with the
    // picture's height.
    if (mode_ == 1 && png_ && !failed_ && buffer_ && bufferRows_ > 0)
        FlushWriteBuffer();
    if (mode_ == 1 && png_ && !failed_ && rowsWritten_ == rows_) {
        // PNG_GUARD would return at once on an error; this setjmp lets a failed ending still reach
        // Destroy.
        if (setjmp(png_jmpbuf(png_)) == 0)
            png_write_end(png_, info_);
        else
            failed_ = 1;
    }
    Destroy();
}

// Unlike Close, writes neither the buffered rows nor the end of the file.
void PngCodec::Abort() { Destroy(); }
