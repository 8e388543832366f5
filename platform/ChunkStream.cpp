#include "platform/ChunkStream.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/DynArray.h"

void (*StreamBusyHook)(int kind) = nullptr;
void (*UnknownRecordHook)(int32_t record, int32_t tag) = nullptr;

namespace {

constexpr int32_t kBufferStep = 4096;
// Values on the stream are big-endian.
constexpr bool kSwapToNative = std::endian::native != std::endian::big;

// Most of what a document writes is single values of 1, 2, 4 or 8 bytes: those are copied
// without a call to the library. Each value is loaded whole before it is stored, and longer
// runs use memmove, since a stream may be handed its own bytes (TransferStream to itself).
inline void CopyIn(void* to, const void* from, int32_t n)
{
    switch (n) {
    case 1:
        *static_cast<uint8_t*>(to) = *static_cast<const uint8_t*>(from);
        return;
    case 2: {
        uint16_t v;
        std::memcpy(&v, from, 2);
        std::memcpy(to, &v, 2);
        return;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, from, 4);
        std::memcpy(to, &v, 4);
        return;
    }
    case 8: {
        uint64_t v;
        std::memcpy(&v, from, 8);
        std::memcpy(to, &v, 8);
        return;
    }
    default:
        std::memmove(to, from, size_t(n));
    }
}

uint16_t ToBigEndian(uint16_t v)
{
    return std::endian::native == std::endian::big ? v : __builtin_bswap16(v);
}
uint32_t ToBigEndian(uint32_t v)
{
    return std::endian::native == std::endian::big ? v : __builtin_bswap32(v);
}
uint64_t ToBigEndian(uint64_t v)
{
    return std::endian::native == std::endian::big ? v : __builtin_bswap64(v);
}

int32_t ClampPosition(int64_t p)
{
    return p > INT32_MAX ? INT32_MAX : (p < INT32_MIN ? INT32_MIN : int32_t(p));
}

} // namespace

ChunkStream::ChunkStream(int32_t mode) : mode_(mode) {}

ChunkStream::~ChunkStream()
{
    if (buffer_ != nullptr)
        buffer_->Destroy();
    if (chunkStack_ != nullptr)
        chunkStack_->Destroy();
}

void ChunkStream::Destroy() { delete this; }

int ChunkStream::EnsureBuffer()
{
    if (buffer_ == nullptr)
        buffer_ = DynArray::Create(0, 1, kBufferStep);
    return buffer_ != nullptr ? 0 : -4;
}

int ChunkStream::TransferStream(ChunkStream* other)
{
    if (int r = EnsureBuffer(); r != 0)
        return r;
    void* bytes = buffer_->Lock();
    int result = other->TransferBytes(bytes, buffer_->GetCount());
    buffer_->Unlock();
    return result;
}

int ChunkStream::TransferBytes(void* address, int32_t n)
{
    NoteBusy();
    if (int r = EnsureBuffer(); r != 0)
        return r;
    if (mode_ != 0 && mode_ != 1)
        return 0;
    // A position or count from a damaged file must never reach outside the buffer.
    if (n < 0 || position_ < 0)
        return -1;
    if (mode_ == 1) {
        int64_t end = int64_t(position_) + n;
        if (end > INT32_MAX)
            return -4;
        if (buffer_->GetCount() < end) {
            // A long write grows the buffer by half again rather than by one step, so that its
            // bytes are not copied over and over; the count is then cut back to the end.
            const int64_t room = int64_t(buffer_->GetCapacity()) * 3 / 2;
            if (end > buffer_->GetCapacity() && room > end && room <= INT32_MAX)
                buffer_->SetCount(int32_t(room));
            if (int r = buffer_->SetCount(int32_t(end)); r != 0)
                return r;
        }
        if (n > 0)
            CopyIn(buffer_->ItemPtr(position_), address, n);
        position_ = int32_t(end);
        return 0;
    }
    int64_t count = 0;
    const int result = ReadableCount(buffer_->GetCount(), n, count);
    if (result < 0)
        return -1;
    if (count > 0) {
        std::memmove(address, buffer_->ItemPtr(position_), size_t(count));
        position_ += int32_t(count);
    }
    return result;
}

int32_t StreamBytesLeft(ChunkStream* s)
{
    if (s->GetChunkLength() >= 0)
        return s->ChunkBytesLeft() > 0 ? s->ChunkBytesLeft() : 0;
    int32_t size = 0;
    if (s->GetSize(&size) != 0)
        return 0;
    return size > s->GetPosition() ? size - s->GetPosition() : 0;
}

int ChunkStream::TransferAt(void* address, int32_t n, int32_t position)
{
    if (int r = Seek(position); r != 0)
        return r;
    return TransferBytes(address, n);
}

int ChunkStream::Seek(int32_t position)
{
    position_ = position;
    return 0;
}

int ChunkStream::SetMode(int32_t mode)
{
    mode_ = mode;
    return 0;
}

int ChunkStream::InsertBytes(int32_t position, int32_t n)
{
    if (int r = EnsureBuffer(); r != 0)
        return r;
    if (position < 0 || n < 0)
        return -1;
    int32_t size = buffer_->GetCount();
    if (int64_t(size) + n > INT32_MAX)
        return -4;
    if (int r = SetSize(size + n); r != 0)
        return r;
    if (position < size) {
        uint8_t* bytes = static_cast<uint8_t*>(buffer_->ItemPtr(0));
        std::memmove(bytes + position + n, bytes + position, size_t(size - position));
    }
    return 0;
}

int ChunkStream::DeleteBytes(int32_t position, int32_t n)
{
    if (int r = EnsureBuffer(); r != 0)
        return r;
    if (position < 0 || n < 0)
        return -1;
    int32_t size = buffer_->GetCount();
    if (position >= size || n == 0)
        return 0;
    if (n > size - position)
        n = size - position;
    if (buffer_->GetLockCount() > 0)
        return -1;
    uint8_t* bytes = static_cast<uint8_t*>(buffer_->ItemPtr(0));
    std::memmove(bytes + position, bytes + position + n, size_t(size - position - n));
    return SetSize(size - n);
}

int ChunkStream::GetSize(int32_t* size)
{
    *size = buffer_ != nullptr ? buffer_->GetCount() : 0;
    return 0;
}

int ChunkStream::SetSize(int32_t n)
{
    if (int r = EnsureBuffer(); r != 0)
        return r;
    return buffer_->SetCount(n);
}

int ChunkStream::Query() { return 0; }

int ChunkStream::GetKind() { return 1; }

int ChunkStream::TransferValueBytes(void* address, int type)
{
    uint8_t* value = static_cast<uint8_t*>(address);
    int width = 0;
    switch (type) {
    case kValueByte:
        return TransferBytes(address, 1);
    case kValueRaw2:
        return TransferBytes(address, 2);
    case kValueRaw4:
        return TransferBytes(address, 4);
    case kValueRaw8:
        return TransferBytes(address, 8);
    case kValuePString: {
        // The length byte is unsigned: 0 to 255 bytes follow it.
        int r = TransferBytes(address, 1);
        if (r != 0)
            return r;
        return TransferBytes(value + 1, value[0]);
    }
    case kValueInt16:
        width = 2;
        break;
    case kValueInt32:
        width = 4;
        break;
    case kValueDouble:
        width = 8;
        break;
    default:
        return kStreamBadType;
    }
    if (mode_ == 1) {
        // Big-endian on the stream whatever the processor's order.
        switch (width) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, value, 2);
            v = ToBigEndian(v);
            return TransferBytes(&v, 2);
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, value, 4);
            v = ToBigEndian(v);
            return TransferBytes(&v, 4);
        }
        default: {
            uint64_t v;
            std::memcpy(&v, value, 8);
            v = ToBigEndian(v);
            return TransferBytes(&v, 8);
        }
        }
    }
    uint8_t swapped[8] = {};
    int r = TransferBytes(swapped, width);
    // A value cut short by the chunk end leaves the destination as it was.
    if (r == 0 && mode_ == 0)
        for (int i = 0; i < width; i++)
            value[i] = swapped[width - 1 - i];
    return r;
}

int ChunkStream::TransferValueAt(void* address, int type, int32_t position)
{
    if (int r = Seek(position); r != 0)
        return r;
    return TransferValue(address, type);
}

int ChunkStream::PushDeepChunk()
{
    if (chunkStack_ == nullptr)
        chunkStack_ = DynArray::Create(0, sizeof(ChunkFrame), 4);
    if (chunkStack_ == nullptr)
        return -4;
    const int32_t at = chunkDepth_ - kInlineFrames;
    if (at == chunkStack_->GetCount())
        if (int r = chunkStack_->SetCount(at + 1); r != 0)
            return r;
    *static_cast<ChunkFrame*>(chunkStack_->ItemPtr(at)) = ChunkFrame{chunkLength_, chunkStart_};
    chunkDepth_++;
    return 0;
}

ChunkStream::ChunkFrame ChunkStream::DeepFrame(int32_t depth) const
{
    return *static_cast<const ChunkFrame*>(chunkStack_->ItemPtr(depth - kInlineFrames));
}

int32_t ChunkStream::NextChunk()
{
    // A document read whole has some sixty chunks per object: one whose header and body lie
    // whole in the read window, inside the enclosing chunk, is opened here directly, and so is
    // the end of a chunk read to its last byte told.
    if (readBytes_ != nullptr && mode_ == kStreamReading && position_ >= 0) {
        int64_t end = readSize_;
        if (chunkLength_ >= 0 && int64_t(chunkStart_) + chunkLength_ < end)
            end = int64_t(chunkStart_) + chunkLength_;
        if (chunkLength_ >= 0 && position_ == end) {
            // The tag's read stops at the end, as the general path's does.
            NoteBusy();
            return 0;
        }
        if (int64_t(position_) + 8 <= end) {
            uint32_t header[2];
            std::memcpy(header, readBytes_ + position_, sizeof header);
            if constexpr (kSwapToNative) {
                header[0] = __builtin_bswap32(header[0]);
                header[1] = __builtin_bswap32(header[1]);
            }
            const auto tag = int32_t(header[0]), length = int32_t(header[1]);
            if (tag != 0 && length >= 0 && int64_t(position_) + 8 + length <= end) {
                if (chunkLength_ >= 0 && PushChunk() != 0)
                    return 0;
                // Two values read, as the general path counts them for the busy cursor.
                NoteBusyTwice();
                position_ += 8;
                chunkLength_ = length;
                chunkStart_ = position_;
                return tag;
            }
        }
    }
    int32_t size = readBytes_ != nullptr ? readSize_ : 0;
    if (readBytes_ == nullptr)
        GetSize(&size);
    int64_t enclosingEnd = size;
    if (chunkLength_ >= 0 && int64_t(chunkStart_) + chunkLength_ < enclosingEnd)
        enclosingEnd = int64_t(chunkStart_) + chunkLength_;
    int32_t header = position_;
    bool pushed = false;
    if (chunkLength_ >= 0) {
        // Without room for the enclosing chunk the nesting would be lost; refuse the chunk.
        if (PushChunk() != 0)
            return 0;
        pushed = true;
    }
    int32_t tag = 0;
    int32_t length = 0;
    // Every chunk header is read here: straight from the read window when it lies whole there.
    auto word = [this](int32_t* v) {
        const int r = ReadFromWindow<4, kSwapToNative>(v);
        return r != kWindowPassed ? r : TransferValue(v, kValueInt32);
    };
    int r = word(&tag);
    if (r == 0)
        r = word(&length);
    chunkLength_ = length;
    chunkStart_ = position_;
    // Answering 0 tells the caller that no chunk was opened, so a zero tag opens none.
    if (r == 0 && tag == 0) {
        Seek(header);
        r = 1;
    }
    if (r == 0 && (length < 0 || int64_t(chunkStart_) + length > enclosingEnd)) {
        // A length past the stream or the enclosing chunk: the data is damaged.
        chunkError_ = kStreamBadChunk;
        Seek(header);
        r = kStreamBadChunk;
    }
    if (r != 0) {
        if (pushed)
            PopChunk();
        else
            chunkLength_ = -1;
        return 0;
    }
    return tag;
}

int ChunkStream::BeginChunk(int32_t tag)
{
    if (chunkLength_ >= 0)
        if (int r = PushChunk(); r != 0)
            return r;
    chunkLength_ = 0;
    // The tag and a zero length, patched by EndChunk, in one transfer.
    int r = 0;
    if (mode_ == 1) {
        const uint32_t big = ToBigEndian(uint32_t(tag));
        uint8_t bytes[8] = {};
        std::memcpy(bytes, &big, 4);
        r = TransferBytes(bytes, 8);
    } else {
        r = TransferValue(&tag, kValueInt32);
        if (r == 0) {
            int32_t placeholder = 0;
            TransferValue(&placeholder, kValueInt32);
        }
    }
    chunkStart_ = position_;
    if (r != 0)
        PopChunk();
    return r;
}

void ChunkStream::EndChunk()
{
    if (mode_ == 1) {
        int32_t end = position_;
        int32_t length = end - chunkStart_;
        TransferValueAt(&length, kValueInt32, chunkStart_ - 4);
        Seek(end);
        if (length & 1) {
            uint8_t pad = 0;
            TransferBytes(&pad, 1);
        }
    } else {
        int64_t end = int64_t(chunkStart_) + ((int64_t(chunkLength_) + 1) & ~int64_t(1));
        Seek(ClampPosition(end));
    }
    PopChunk();
}

int ChunkStream::EndChunkChecked()
{
    const int64_t padAt = int64_t(chunkStart_) + chunkLength_;
    const bool padded = mode_ != 1 && chunkLength_ > 0 && (chunkLength_ & 1) != 0;
    EndChunk();
    const int32_t back = position_;
    if (!padded || back != padAt + 1 || Seek(back - 1) != 0)
        return 0;
    uint8_t pad = 0;
    const int r = TransferValue(&pad, kValueByte);
    Seek(back);
    return r == 0 && pad != 0 ? kStreamBadChunk : 0;
}

namespace {

int TransferVersionWord(ChunkStream* stream, int32_t word)
{
    if (stream->IsWriting() == 1) {
        stream->SetVersion(word);
        return stream->TransferValue(&word, kValueInt32);
    }
    int32_t stored = 0;
    int r = stream->TransferValue(&stored, kValueInt32);
    if (r == 0)
        stream->SetVersion(stored);
    return r;
}

} // namespace

int TransferVersion1(ChunkStream* stream) { return TransferVersionWord(stream, 0x01000000); }

int TransferVersion2(ChunkStream* stream) { return TransferVersionWord(stream, 0x02000000); }

int TransferCheckWord(ChunkStream* stream, int32_t value)
{
    if (stream->IsWriting() == 1)
        return stream->TransferValue(&value, kValueInt32);
    int32_t stored = 0;
    int r = stream->TransferValue(&stored, kValueInt32);
    return r == 0 && stored == value ? 1 : 0;
}
