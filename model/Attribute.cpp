/*
 * Holds one tagged record as a type number plus private heap copies of a name and a data block.
 * The constructor either fills every field or leaves them all at their empty defaults, and the
 * getters, setters and the write path test IsValid before they touch a field. Typed getters add a
 * check of the type and of the payload's shape, then hand out pointers into the record's own
 * buffers. Those pointers last until the part is replaced or the record is destroyed.
 */
#include "model/Attribute.h"

#include <cstring>
#include <new>

#include "model/EntityRecord.h"

namespace {

// A '!hx2' payload is a whole entity record or nothing.
bool SizeFits(int32_t type, uint32_t dataLength)
{
    return type != kAttributeHexen || dataLength == EntityRecord::kSize;
}

// Name buffers carry two zero bytes after the name.
uint8_t* CopyName(const void* bytes, uint32_t length)
{
    uint8_t* buffer = new (std::nothrow) uint8_t[size_t(length) + 2]();
    if (buffer != nullptr && length > 0)
        std::memcpy(buffer, bytes, length);
    return buffer;
}

uint8_t* CopyData(const void* bytes, uint32_t length)
{
    // Empty data still gets one byte, so a null result means only that the allocation failed.
    uint8_t* buffer = new (std::nothrow) uint8_t[length == 0 ? 1 : length]();
    if (buffer != nullptr && length > 0)
        std::memcpy(buffer, bytes, length);
    return buffer;
}

bool Terminated(const uint8_t* bytes, uint32_t from, uint32_t length)
{
    // The first test also keeps length - from from wrapping: with from 22, a length of 22 fails at
    // once, while 23 searches exactly one byte.
    return from < length && std::memchr(bytes + from, 0, length - from) != nullptr;
}

} // namespace

Attribute::Attribute(
    int32_t type, const void* name, uint32_t nameLength, const void* data, uint32_t dataLength)
{
    const bool hasName = name != nullptr && nameLength > 0;
    const bool hasData = data != nullptr && dataLength > 0;
    // A null pointer or a zero length counts as absent. A '!hx2' record with a name but no data
    // has size 0 here and is refused.
    if (type == 0 || (!hasName && !hasData) || !SizeFits(type, hasData ? dataLength : 0))
        return;
    if (!hasName)
        nameLength = 0;
    if (!hasData)
        dataLength = 0;
    uint8_t* n = CopyName(name, nameLength);
    uint8_t* d = CopyData(data, dataLength);
    // Either copy may have failed alone; deleting the null one does nothing. The fields are set
    // only after this point, so a half-built record is never seen.
    if (n == nullptr || d == nullptr) {
        delete[] n;
        delete[] d;
        return;
    }
    name_ = n;
    nameLength_ = nameLength;
    data_ = d;
    dataLength_ = dataLength;
    type_ = type;
}

Attribute::~Attribute()
{
    delete[] name_;
    delete[] data_;
}

int Attribute::IsValid() const
{
    if (type_ == 0 || !SizeFits(type_, dataLength_))
        return 0;
    return ((name_ != nullptr && nameLength_ > 0) || (data_ != nullptr && dataLength_ > 0)) ? 1 : 0;
}

int Attribute::GetType(int32_t* type) const
{
    if (!IsValid())
        return 0;
    *type = type_;
    return 1;
}

int Attribute::GetName(const uint8_t** bytes, uint32_t* length) const
{
    if (!IsValid())
        return 0;
    *bytes = name_;
    *length = nameLength_;
    return 1;
}

int Attribute::GetData(const uint8_t** bytes, uint32_t* length) const
{
    if (!IsValid())
        return 0;
    *bytes = data_;
    *length = dataLength_;
    return 1;
}

// Texts are handed out only when they end inside the data, so a reader never runs off it.
int Attribute::GetText(const char** text) const
{
    *text = nullptr;
    // IsValid comes first because an empty record has a null data_, which the search must not be
    // given.
    if (!IsValid() || type_ != kAttributeText || !Terminated(data_, 0, dataLength_))
        return 0;
    *text = reinterpret_cast<const char*>(data_);
    return 1;
}

int Attribute::GetUrl(const char** url) const
{
    *url = nullptr;
    if (!IsValid() || type_ != kAttributeUrl || !Terminated(data_, 0, dataLength_))
        return 0;
    *url = reinterpret_cast<const char*>(data_);
    return 1;
}

// Hands out the whole payload, not the path. The zero is searched for from kSoundPathOffset on, so
// zeros in the bytes before it do not count as the path's end.
int Attribute::GetSound(const uint8_t** payload) const
{
    *payload = nullptr;
    if (!IsValid() || (type_ != kAttributeWave && type_ != kAttributeSound)
        || !Terminated(data_, kSoundPathOffset, dataLength_))
        return 0;
    *payload = data_;
    return 1;
}

int Attribute::GetEntityRecord(EntityRecord* record) const
{
    if (record == nullptr || !IsValid() || type_ != kAttributeHexen)
        return 0;
    return record->FromBytes(data_, dataLength_) == 0 ? 1 : 0;
}

int Attribute::CopyEntityRecord(EntityRecord* destination) const
{
    // Decoding into a local first leaves the destination untouched when the payload is refused.
    EntityRecord stored;
    if (destination == nullptr || GetEntityRecord(&stored) == 0)
        return 0;
    EntityRecord::Copy(destination, stored);
    return 1;
}

void Attribute::StoreEntityRecord(EntityRecord* destination, const EntityRecord& source)
{
    EntityRecord::Copy(destination, source);
}

int Attribute::SetName(const void* bytes, uint32_t length)
{
    if (bytes == nullptr || length == 0 || !IsValid())
        return 0;
    // The copy is made before the old buffer is freed, so a failure keeps the old name and bytes
    // may even point into it. Pointers got earlier from GetName dangle after success.
    uint8_t* n = CopyName(bytes, length);
    if (n == nullptr)
        return 0;
    delete[] name_;
    name_ = n;
    nameLength_ = length;
    return 1;
}

int Attribute::SetData(const void* bytes, uint32_t length)
{
    // The size test keeps a '!hx2' record valid: a replacement of any other length than
    // EntityRecord::kSize is refused and the old data stays.
    if (bytes == nullptr || length == 0 || !IsValid() || !SizeFits(type_, length))
        return 0;
    uint8_t* d = CopyData(bytes, length);
    if (d == nullptr)
        return 0;
    delete[] data_;
    data_ = d;
    dataLength_ = length;
    return 1;
}

int Attribute::Transfer(ChunkStream* stream) const
{
    if (stream == nullptr || stream->IsWriting() != 1 || !IsValid())
        return -1;
    // The stream call takes a pointer it could also fill, so this const method passes locals
    // instead of its fields.
    int32_t type = type_;
    uint32_t nameLength = nameLength_;
    uint32_t dataLength = dataLength_;
    int r = stream->TransferValue(&type, kValueInt32);
    if (r >= 0)
        r = stream->TransferValue(&nameLength, kValueInt32);
    // An empty part is written as its zero length alone. The zero bytes padding a name are not
    // counted in nameLength_ and so never reach the stream.
    if (r >= 0 && nameLength > 0)
        r = stream->TransferBytes(name_, int32_t(nameLength));
    if (r >= 0)
        r = stream->TransferValue(&dataLength, kValueInt32);
    if (r >= 0 && dataLength > 0)
        r = stream->TransferBytes(data_, int32_t(dataLength));
    return r;
}
