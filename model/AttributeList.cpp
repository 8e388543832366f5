/*
 * Keeps an ordered array of pointers to attribute records that the list owns, along with a list
 * name. A new list starts on a shared empty name and a shared empty array; Add and Read swap in an
 * own array through OwnRecords just before the first append, and the destructor must tell shared
 * from own. Lookups return pointers to the stored records, and edits go through IndexOf so that
 * only a record of this list is changed. Transfer writes or reads the whole list by the stream's
 * mode, and the functions at the end handle labels and the anchor URL on top of these calls.
 */
#include "model/AttributeList.h"
#include "model/SoundServices.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/DynArray.h"


namespace {

char* CopyListName(const char* name, size_t length)
{
    // Zero-filled with two bytes to spare, so the copy is terminated without a separate step.
    char* buffer = new (std::nothrow) char[length + 2]();
    if (buffer != nullptr && length > 0)
        std::memcpy(buffer, name, length);
    return buffer;
}

DynArray* NewRecordArray()
{
    DynArray* array = new (std::nothrow) DynArray();
    if (array != nullptr && array->Init(0, int32_t(sizeof(Attribute*)), 4) != 0) {
        delete array;
        return nullptr;
    }
    return array;
}

// Most lists stay empty and unnamed (two on every surface): until a list gets a name or a record
// it shares these, and allocates nothing of its own.
char kNoName[2] = {0, 0};

DynArray* NoRecords()
{
    // Built on the first call and kept from then on. If that one attempt fails the pointer stays
    // null, and lists made by the name constructor are invalid.
    static DynArray* const none = NewRecordArray();
    return none;
}

// The list's own array in place of the shared empty one; false when none can be had.
bool OwnRecords(DynArray** records)
{
    // Must run before any append: a record put in the shared array would show up in every list
    // still using it.
    if (*records != NoRecords())
        return true;
    DynArray* own = NewRecordArray();
    if (own == nullptr)
        return false;
    *records = own;
    return true;
}

void FreeName(char* name)
{
    // kNoName is static storage and must not reach delete[]; a null name is harmless here.
    if (name != kNoName)
        delete[] name;
}

// A read that stopped at the end of the data is a cut-off body.
int Checked(int r) { return r > 0 ? -1 : r; }

} // namespace

AttributeList::AttributeList(const char* name)
{
    if (name == nullptr)
        name = "";
    // An empty name costs no allocation. If a real name cannot be copied, records_ stays null too
    // and the list is invalid.
    name_ = *name == 0 ? kNoName : CopyListName(name, std::strlen(name));
    if (name_ == nullptr)
        return;
    records_ = NoRecords();
}

AttributeList::AttributeList(const AttributeList& source)
{
    const char* name = source.name_ != nullptr ? source.name_ : "";
    name_ = CopyListName(name, std::strlen(name));
    if (name_ == nullptr)
        return;
    // Unlike the name constructor, a copy gets its own array and name buffer at once, even when
    // the source is empty.
    records_ = NewRecordArray();
    if (records_ == nullptr)
        return;
    int32_t count = 0;
    source.Count(&count);
    for (int32_t i = 0; i < count; i++) {
        Attribute* record = nullptr;
        int32_t type = 0;
        const uint8_t* n = nullptr;
        const uint8_t* d = nullptr;
        uint32_t nl = 0, dl = 0;
        // Only records whose getters all succeed are copied. Add then duplicates the bytes, so the
        // two lists share no record.
        if (source.Item(i, &record) == 0 || record->GetType(&type) == 0
            || record->GetName(&n, &nl) == 0 || record->GetData(&d, &dl) == 0)
            continue;
        // One failed copy undoes the whole list: the records made so far are deleted, and the null
        // records_ makes IsValid return 0 and keeps the destructor from freeing them again.
        if (Add(type, n, nl, d, dl) == 0) {
            for (int32_t k = 0; k < records_->GetCount(); k++) {
                Attribute* copied = nullptr;
                records_->GetItem(k, &copied);
                delete copied;
            }
            records_->Destroy();
            records_ = nullptr;
            return;
        }
    }
}

AttributeList::~AttributeList()
{
    // The shared array outlives each list that uses it, so only an own array is emptied and
    // destroyed.
    if (records_ != nullptr && records_ != NoRecords()) {
        for (int32_t i = 0; i < records_->GetCount(); i++) {
            Attribute* record = nullptr;
            records_->GetItem(i, &record);
            delete record;
        }
        records_->Destroy();
    }
    FreeName(name_);
}

int AttributeList::IsValid() const { return name_ != nullptr && records_ != nullptr ? 1 : 0; }

int AttributeList::Count(int32_t* count) const
{
    // On an invalid list the count is not written, so callers set it beforehand, as the copy
    // constructor does.
    if (!IsValid())
        return 0;
    *count = records_->GetCount();
    return 1;
}

int AttributeList::Item(int32_t index, Attribute** record) const
{
    *record = nullptr;
    if (!IsValid() || index < 0 || index >= records_->GetCount())
        return 0;
    records_->GetItem(index, record);
    return *record != nullptr ? 1 : 0;
}

// Gives the first match in list order; later records of the same type are reached only through
// Item.
int AttributeList::FindByType(int32_t type, Attribute** record) const
{
    *record = nullptr;
    if (!IsValid())
        return 0;
    for (int32_t i = 0; i < records_->GetCount(); i++) {
        Attribute* candidate = nullptr;
        int32_t t = 0;
        records_->GetItem(i, &candidate);
        if (candidate != nullptr && candidate->GetType(&t) == 1 && t == type) {
            *record = candidate;
            return 1;
        }
    }
    return 0;
}

int AttributeList::IndexOf(const Attribute* record) const
{
    if (!IsValid() || record == nullptr)
        return -1;
    for (int32_t i = 0; i < records_->GetCount(); i++) {
        Attribute* candidate = nullptr;
        records_->GetItem(i, &candidate);
        // Compares addresses and does not look inside the given record, so a pointer that is not
        // in the list simply yields -1.
        if (candidate == record)
            return i;
    }
    return -1;
}

int AttributeList::Add(
    int32_t type, const void* name, uint32_t nameLength, const void* data, uint32_t dataLength)
{
    const bool hasName = name != nullptr && nameLength > 0;
    const bool hasData = data != nullptr && dataLength > 0;
    if (type == 0 || (!hasName && !hasData) || !IsValid())
        return 0;
    Attribute* record = new (std::nothrow) Attribute(type, name, nameLength, data, dataLength);
    if (record == nullptr)
        return 0;
    // The constructor applies rules the test above lacks: a '!hx2' record with 100 data bytes gets
    // this far but is invalid. Validity is tested before OwnRecords so that a refused record does
    // not cost the list an array. Until Append succeeds, the record belongs to this method and is
    // deleted here.
    if (!record->IsValid() || !OwnRecords(&records_) || records_->Append(&record) < 0) {
        delete record;
        return 0;
    }
    return 1;
}

int AttributeList::SetName(Attribute* record, const void* bytes, uint32_t length)
{
    // Membership is checked before the record is used, so a null pointer or another list's record
    // is refused.
    if (bytes == nullptr || length == 0 || IndexOf(record) < 0)
        return 0;
    return record->SetName(bytes, length);
}

int AttributeList::SetData(Attribute* record, const void* bytes, uint32_t length)
{
    if (bytes == nullptr || length == 0 || IndexOf(record) < 0)
        return 0;
    return record->SetData(bytes, length);
}

int AttributeList::Remove(Attribute** record)
{
    if (record == nullptr)
        return 0;
    int index = IndexOf(*record);
    // The entry leaves the array before the record is deleted, so the list never holds a dangling
    // pointer. The caller's pointer is then cleared, but other copies of it are left stale.
    if (index < 0 || records_->RemoveAt(index) != 0)
        return 0;
    delete *record;
    *record = nullptr;
    return 1;
}

int AttributeList::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    return stream->IsWriting() == 1 ? Write(stream) : Read(stream);
}

int AttributeList::Write(ChunkStream* stream)
{
    if (!IsValid())
        return -1;
    size_t length = std::strlen(name_);
    // The length field has 16 bits, so 65535 is the longest name that fits. A longer one is
    // refused before anything is written.
    if (length > 0xFFFF)
        return -1;
    uint16_t nameLength = uint16_t(length);
    int r = stream->TransferValue(&nameLength, kValueInt16);
    if (r >= 0 && nameLength > 0)
        r = stream->TransferBytes(name_, nameLength);
    int32_t count = records_->GetCount();
    if (r >= 0)
        r = stream->TransferValue(&count, kValueInt32);
    // A negative result from any step skips the remaining ones and is returned, though what was
    // already written stays in the stream.
    for (int32_t i = 0; r >= 0 && i < count; i++) {
        Attribute* record = nullptr;
        records_->GetItem(i, &record);
        if (record == nullptr)
            return -1;
        r = record->Transfer(stream);
    }
    return r;
}

// Reads the fields in the order Write and Attribute::Transfer put them. On failure, records
// already appended stay in the list.
int AttributeList::Read(ChunkStream* stream)
{
    if (!IsValid())
        return -1;
    uint16_t nameLength = 0;
    int r = Checked(stream->TransferValue(&nameLength, kValueInt16));
    if (r < 0)
        return r;
    // Checked before the old name is released, so a length larger than the rest of the body leaves
    // the list as it was.
    if (int64_t(nameLength) > StreamBytesLeft(stream))
        return -1;
    char* name = new (std::nothrow) char[size_t(nameLength) + 2]();
    if (name == nullptr)
        return -1;
    FreeName(name_);
    name_ = name;
    if (nameLength > 0 && (r = Checked(stream->TransferBytes(name_, nameLength))) < 0)
        return r;
    // The name may hold zero bytes of its own; it is a string up to the first of them.
    uint32_t count = 0;
    if ((r = Checked(stream->TransferValue(&count, kValueInt32))) < 0)
        return r;
    // The count itself is not checked in advance; if it promises more records than the body holds,
    // the first read past the end turns negative and stops the loop.
    for (uint32_t i = 0; i < count; i++) {
        int32_t type = 0;
        uint32_t recordNameLength = 0, dataLength = 0;
        if ((r = Checked(stream->TransferValue(&type, kValueInt32))) < 0
            || (r = Checked(stream->TransferValue(&recordNameLength, kValueInt32))) < 0)
            return r;
        // Lengths come from the file: nothing is allocated beyond what the body still holds.
        if (int64_t(recordNameLength) > StreamBytesLeft(stream))
            return -1;
        uint8_t* recordName = new (std::nothrow) uint8_t[size_t(recordNameLength) + 2]();
        if (recordName == nullptr)
            return -1;
        if (recordNameLength > 0)
            r = Checked(stream->TransferBytes(recordName, int32_t(recordNameLength)));
        if (r >= 0)
            r = Checked(stream->TransferValue(&dataLength, kValueInt32));
        if (r >= 0 && int64_t(dataLength) > StreamBytesLeft(stream))
            r = -1;
        uint8_t* data = nullptr;
        if (r >= 0) {
            data = new (std::nothrow) uint8_t[dataLength == 0 ? 1 : size_t(dataLength)]();
            if (data == nullptr)
                r = -1;
        }
        if (r >= 0 && dataLength > 0)
            r = Checked(stream->TransferBytes(data, int32_t(dataLength)));
        // Failures after recordName is allocated meet here, so both temporary buffers are freed in
        // one place; data may still be null.
        if (r < 0) {
            delete[] recordName;
            delete[] data;
            return r;
        }
        Attribute* record
            = new (std::nothrow) Attribute(type, recordName, recordNameLength, data, dataLength);
        // The record has made its own copies, so the temporaries can go whether or not it was
        // created.
        delete[] recordName;
        delete[] data;
        if (record == nullptr)
            continue;
        // Stricter than the copy constructor: a stored record with type 0, with neither name nor
        // data, or with a wrong '!hx2' size fails the whole read.
        if (!record->IsValid() || !OwnRecords(&records_) || records_->Append(&record) < 0) {
            delete record;
            return -1;
        }
        const uint8_t* payload = nullptr;
        // GetSound succeeds only for a sound type whose path is terminated, so the path can be
        // passed on as a string. The name can be too, since its buffer ends in zero bytes even
        // when the name is empty.
        if (record->GetSound(&payload) == 1) {
            const uint8_t* soundName = nullptr;
            uint32_t soundNameLength = 0;
            record->GetName(&soundName, &soundNameLength);
            SoundService().SoundRead(reinterpret_cast<const char*>(soundName),
                reinterpret_cast<const char*>(payload + kSoundPathOffset));
        }
        r = 0;
    }
    return r;
}

int AttributeList::GetTextLabel(char* buffer, uint32_t capacity) const
{
    Attribute* record = nullptr;
    const uint8_t* name = nullptr;
    uint32_t length = 0;
    if (buffer == nullptr || capacity == 0 || FindByType(kAttributeText, &record) == 0
        || record->GetName(&name, &length) == 0 || length == 0)
        return 0;
    // One byte is kept for the terminator: with capacity 8, a 10-byte name gives n = 7 and the
    // zero goes in buffer[7], while a 3-byte name is copied whole. Capacity 1 gives an empty
    // string and still returns 1.
    uint32_t n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
    return 1;
}

int AttributeList::HasTextData() const
{
    // Looks at data, not names, and only at the first record of each type.
    for (int32_t type : {kAttributeText, kAttributeSound, kAttributeWave}) {
        Attribute* record = nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (FindByType(type, &record) == 1 && record->GetData(&data, &length) == 1 && length > 0)
            return 1;
    }
    return 0;
}

// The result points into the record, so it is good only until that record's data is replaced or
// the record is removed.
const char* UrlOf(const AttributeList* list)
{
    Attribute* record = nullptr;
    const char* url = nullptr;
    if (list == nullptr || list->FindByType(kAttributeUrl, &record) != 1
        || record->GetUrl(&url) != 1)
        return nullptr;
    return url;
}

void SetUrlIn(AttributeList* list, const char* text)
{
    if (list == nullptr)
        return;
    Attribute* record = nullptr;
    // The result can be ignored because FindByType sets record to null when nothing matches.
    list->FindByType(kAttributeUrl, &record);
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0) {
        if (record != nullptr)
            list->Remove(&record);
        return;
    }
    // The terminator is stored with the text because GetUrl refuses data without one: "abc" is
    // kept as 4 bytes. Replacing the data leaves the record's name and its place in the list
    // alone.
    if (record != nullptr)
        list->SetData(record, text, uint32_t(length + 1));
    else
        list->Add(kAttributeUrl, nullptr, 0, text, uint32_t(length + 1));
}
