// The editor's byte stream: a direction, IFF-style chunk framing and big-endian typed values.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/Persistent.h"

class DynArray;

// A four-character code, first character in the most significant byte ("GWX" gives a zero low
// byte).
template <size_t N>
constexpr int32_t MakeTag(const char (&text)[N])
{
    static_assert(N == 4 || N == 5, "a tag has three or four characters");
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++)
        v = (v << 8) | uint8_t(i < N - 1 ? text[i] : 0);
    return int32_t(v);
}

// Types of ChunkStream::TransferValue.
enum : int {
    kValueByte = 1, // one byte
    kValueInt16 = 2, // big-endian
    kValueInt32 = 4, // big-endian (also tags and 16.16 numbers)
    kValueDouble = 8, // IEEE 754, big-endian
    kValuePString = 16, // length byte (unsigned) then that many bytes
    kValueRaw2 = 32, // bytes in memory order, for little-endian formats
    kValueRaw4 = 64,
    kValueRaw8 = 128,
};

constexpr int kStreamBadType = -1111;
// Reported by ChunkStream::GetChunkError after a chunk header with an impossible length.
constexpr int kStreamBadChunk = -3;

// Called with the busy cursor kind (128) on every transfer; the window layer installs the
// cursor routine at start-up. Null means no cursor.
extern void (*StreamBusyHook)(int kind);

// Which way a stream transfers: the mode it is made with and set to, and what IsWriting answers.
enum : int32_t {
    kStreamReading = 0,
    kStreamWriting = 1,
};

class ChunkStream : public Persistent {
public:
    explicit ChunkStream(int32_t mode);
    ~ChunkStream() override;

    // Ends a heap stream (the file object's Destroy ends by calling it).
    void Destroy();

    // The stream as a whole is another stream's payload.
    int Transfer(ChunkStream* other) override { return TransferStream(other); }

    virtual int TransferStream(ChunkStream* other);
    // 0 done; 1 reading stopped at the end of the chunk or stream; -1 reading began past it;
    // a growth failure (-4, or -1 for a locked buffer) in writing.
    virtual int TransferBytes(void* address, int32_t n);
    virtual int TransferAt(void* address, int32_t n, int32_t position);
    virtual int Seek(int32_t position);
    virtual int SetMode(int32_t mode);
    virtual int InsertBytes(int32_t position, int32_t n);
    virtual int DeleteBytes(int32_t position, int32_t n);
    virtual int GetSize(int32_t* size);
    virtual int SetSize(int32_t n);
    virtual int Query();
    // 1 memory stream, 2 file.
    virtual int GetKind();

    int EnsureBuffer();
    int32_t IsWriting() const { return mode_; }
    int32_t GetPosition() const { return position_; }
    // Reading a 32-bit big-endian word stored as two 16-bit halves: true when both lay whole in
    // the read window and were taken at once (counted as the two reads they stand for); false,
    // nothing done, when the halves are left to two TransferValue reads.
    bool ReadHalvesFromWindow(int32_t* v)
    {
        if (readBytes_ == nullptr || mode_ != kStreamReading || position_ < 0)
            return false;
        int64_t limit = readSize_;
        if (chunkLength_ >= 0 && int64_t(chunkStart_) + chunkLength_ < limit)
            limit = int64_t(chunkStart_) + chunkLength_;
        if (int64_t(position_) + 4 > limit)
            return false;
        NoteBusyTwice();
        uint32_t word;
        std::memcpy(&word, readBytes_ + position_, 4);
        if constexpr (kValuesSwapped)
            word = __builtin_bswap32(word);
        *v = int32_t(word);
        position_ += 4;
        return true;
    }
    // Inline, so that a caller's constant type leaves only the window read of that width.
    int TransferValue(void* address, int type)
    {
        int read = kWindowPassed;
        switch (type) {
        case kValueByte:
            read = ReadFromWindow<1, false>(address);
            break;
        case kValueInt16:
            read = ReadFromWindow<2, kValuesSwapped>(address);
            break;
        case kValueInt32:
            read = ReadFromWindow<4, kValuesSwapped>(address);
            break;
        case kValueDouble:
            read = ReadFromWindow<8, kValuesSwapped>(address);
            break;
        case kValueRaw2:
            read = ReadFromWindow<2, false>(address);
            break;
        case kValueRaw4:
            read = ReadFromWindow<4, false>(address);
            break;
        case kValueRaw8:
            read = ReadFromWindow<8, false>(address);
            break;
        default:
            break;
        }
        return read != kWindowPassed ? read : TransferValueBytes(address, type);
    }
    int TransferValueAt(void* address, int type, int32_t position);

    // Reading: opens the next chunk and answers its tag, or 0 when there is none.
    int32_t NextChunk();
    // Writing: opens a chunk; answers the result of writing the tag.
    int BeginChunk(int32_t tag);
    void EndChunk();
    // Reading: closes the chunk as EndChunk does; kStreamBadChunk when the pad byte after an odd
    // length is not the zero every writer puts there (a length one short of its data, whose last
    // byte would be lost), else 0.
    int EndChunkChecked();
    // Inline for the shallow depths a document nests to; deeper frames go to the list.
    int PushChunk()
    {
        if (chunkDepth_ < kInlineFrames) {
            inlineFrames_[chunkDepth_] = ChunkFrame{chunkLength_, chunkStart_};
            chunkDepth_++;
            return 0;
        }
        return PushDeepChunk();
    }
    void PopChunk()
    {
        if (chunkDepth_ == 0) {
            chunkLength_ = -1;
            return;
        }
        chunkDepth_--;
        const ChunkFrame frame
            = chunkDepth_ < kInlineFrames ? inlineFrames_[chunkDepth_] : DeepFrame(chunkDepth_);
        chunkLength_ = frame.length;
        chunkStart_ = frame.start;
    }
    int32_t ChunkBytesLeft() const { return chunkLength_ - (position_ - chunkStart_); }
    int32_t GetChunkLength() const { return chunkLength_; }
    int32_t GetChunkStart() const { return chunkStart_; }
    // kStreamBadChunk once NextChunk refused a header whose length does not fit; else 0.
    int GetChunkError() const { return chunkError_; }
    void ClearChunkError() { chunkError_ = 0; }

    int32_t GetVersion() const { return version_; }
    void SetVersion(int32_t version) { version_ = version; }
    int32_t GetCompression() const { return compression_; }
    void SetCompression(int32_t kind) { compression_ = kind; }
    int16_t GetFilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int16_t index) { filterIndex_ = index; }

    // The memory stream's bytes (null until first use); lock it to reach them.
    DynArray* GetBuffer() const { return buffer_; }

protected:
    // Shows the busy cursor's turn on a stream's first transfer and every 64th after: the check
    // reads the clock, and at every one of a large document's values that cost a third of the
    // work of a paste.
    void NoteBusy()
    {
        if ((busyCalls_++ & 63u) == 0 && StreamBusyHook != nullptr)
            StreamBusyHook(128);
    }
    // Two NoteBusy calls in one: at most one of two turns in a row falls on the 64th.
    void NoteBusyTwice()
    {
        const uint32_t n = busyCalls_;
        busyCalls_ += 2;
        if (((n & 63u) == 0 || ((n + 1) & 63u) == 0) && StreamBusyHook != nullptr)
            StreamBusyHook(128);
    }

    // How many of n bytes a read at the position may take from `size` bytes, within the open
    // chunk: 0 all of them, 1 a short read (count the rest), -1 the position is past the limit.
    int ReadableCount(int64_t size, int32_t n, int64_t& count) const
    {
        int64_t limit = size;
        if (chunkLength_ >= 0 && int64_t(chunkStart_) + chunkLength_ < limit)
            limit = int64_t(chunkStart_) + chunkLength_;
        count = n;
        if (position_ + count <= limit)
            return 0;
        count = limit - position_;
        return count < 0 ? -1 : 1;
    }

    // For a reading stream whose TransferBytes reads exactly these bytes as a memory stream does,
    // and which neither moves nor resizes them while it reads (a document read whole): whole
    // values are then taken from them directly, without a call per value. Null turns it off.
    void SetReadWindow(const uint8_t* bytes, int32_t size)
    {
        readBytes_ = bytes;
        readSize_ = bytes != nullptr ? size : 0;
    }

    int32_t mode_ = 0;
    int32_t position_ = 0;
    DynArray* buffer_ = nullptr;
    int32_t chunkLength_ = -1;
    int32_t chunkStart_ = 0;
    struct ChunkFrame {
        int32_t length;
        int32_t start;
    };
    static constexpr int32_t kInlineFrames = 16;
    // The enclosing chunks, chunkDepth_ of them: the first kInlineFrames here, the rest in the
    // list (from its first item), which keeps its deepest count so that a push and a pop touch
    // no allocation.
    ChunkFrame inlineFrames_[kInlineFrames] = {};
    DynArray* chunkStack_ = nullptr;
    int32_t chunkDepth_ = 0;
    int32_t version_ = 0;
    int16_t filterIndex_ = 0;
    int32_t compression_ = 1;
    int chunkError_ = 0;
    uint32_t busyCalls_ = 0;

private:
    // TransferValue through TransferBytes; kept out of line so that the window's reads stay
    // short.
    [[gnu::noinline]] int TransferValueBytes(void* address, int type);
    int PushDeepChunk();
    ChunkFrame DeepFrame(int32_t depth) const;

    // What ReadFromWindow answers when it leaves the value to TransferBytes.
    static constexpr int kWindowPassed = 2;
    // Values on the stream are big-endian.
    static constexpr bool kValuesSwapped = std::endian::native != std::endian::big;

    // A value of Width bytes (1, 2, 4 or 8) read straight from the read window, its bytes
    // reversed when Swap: 0 when read; 1, or -1 past the end, as TransferBytes answers when
    // none of it is left before the chunk's or the bytes' end; kWindowPassed, nothing done, when
    // there is no window, the stream is not reading, or only a part of the value is left.
    template <int Width, bool Swap>
    [[gnu::always_inline]] int ReadFromWindow(void* to)
    {
        if (readBytes_ == nullptr || mode_ != kStreamReading || position_ < 0)
            return kWindowPassed;
        int64_t limit = readSize_;
        if (chunkLength_ >= 0 && int64_t(chunkStart_) + chunkLength_ < limit)
            limit = int64_t(chunkStart_) + chunkLength_;
        if (int64_t(position_) + Width > limit) {
            if (position_ < limit)
                return kWindowPassed;
            NoteBusy();
            return position_ > limit ? -1 : 1;
        }
        NoteBusy();
        const uint8_t* from = readBytes_ + position_;
        if constexpr (Width == 1) {
            *static_cast<uint8_t*>(to) = *from;
        } else {
            using Word = std::conditional_t<Width == 2, uint16_t,
                std::conditional_t<Width == 4, uint32_t, uint64_t>>;
            Word v;
            std::memcpy(&v, from, Width);
            if constexpr (Swap) {
                if constexpr (Width == 2)
                    v = __builtin_bswap16(v);
                else if constexpr (Width == 4)
                    v = __builtin_bswap32(v);
                else
                    v = __builtin_bswap64(v);
            }
            std::memcpy(to, &v, Width);
        }
        position_ += Width;
        return 0;
    }

    const uint8_t* readBytes_ = nullptr;
    int32_t readSize_ = 0;
};

// Bytes a reader may still take: the rest of the open chunk, else of the stream; never negative.
int32_t StreamBytesLeft(ChunkStream* stream);

// The payload of a 'VERS' chunk: writing stores 0x01000000 (or 0x02000000) as the version word
// and writes it; reading reads it into the version word.
int TransferVersion1(ChunkStream* stream);
int TransferVersion2(ChunkStream* stream);

// Writing: writes the value. Reading: 1 when the stored word equals the value, else 0.
int TransferCheckWord(ChunkStream* stream, int32_t value);

// A record's reader met a chunk inside it that it does not take (a tag it does not know, one a
// later version wrote or one damaged, or a chunk it already has): what the chunk held is left
// out, and the reader says so here with the record's tag and the chunk's. A document's reader
// sets the hook while it reads, to name them in its note; null otherwise.
extern void (*UnknownRecordHook)(int32_t record, int32_t tag);
inline void NoteUnknownRecord(int32_t record, int32_t tag)
{
    if (UnknownRecordHook != nullptr)
        UnknownRecordHook(record, tag);
}
// The record tag a picture's reader gives (its chunk is named by whoever holds the picture).
constexpr int32_t kPictureRecord = MakeTag("PICT");
