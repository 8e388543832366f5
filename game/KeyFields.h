// The key field catalogue: the labelled fields the entity dialog builds for a class from its key
// masks (kind, range, choices), the transfer of each field's value text to and from the class's
// EntityRecord, and the names of each class's spawn flag boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class EntityRecord;

enum KeyFieldKind : int32_t {
    kKeyFieldReal = 10,
    kKeyFieldInteger = 11,
    kKeyFieldText = 129,
    kKeyFieldChoice = 133,
};

struct KeyFieldChoice {
    char name[30] = {};
    int32_t value = 0;
};

// One field of the entity dialog's Object page.
struct KeyField {
    // The value text holds a whole record text: 255 characters and the terminator.
    static constexpr size_t kValueSize = 256;

    char label[50] = {};
    int32_t kind = kKeyFieldInteger;
    float minimum = 0.0f;
    float maximum = 999.0f;
    uint64_t keyBit = 0; // the one mask bit this field stands for
    char valueText[kValueSize] = {};
    int32_t maskNumber = 1; // 1 or 2
    std::vector<KeyFieldChoice> choices; // in the order shown
};

class KeyFieldTable {
public:
    virtual ~KeyFieldTable() = default;

    // Leaves out of mask 1 the keys that are no field: classname, origin, the two angle triples,
    // spawn flags and geometry. Answers 1.
    virtual int FilterMasks(uint64_t* mask1, uint64_t* mask2);
    // Appends a choice; the name is cut to fit its 30 bytes.
    virtual void AddChoice(KeyField* field, const char* name, int32_t value);
    // Appends one field per key of the class, mask 1 then mask 2, each from its lowest bit up.
    virtual void BuildFields(int32_t classId, std::vector<KeyField>* fields);
    // direction 1: the field's value text into the record; 0: the record's value into the text.
    // A key with no record field moves nothing.
    virtual void TransferField(EntityRecord* record, KeyField* field, int direction);
    virtual void TransferText(KeyField* field, char* text, size_t size, int direction);
    virtual void TransferReal(KeyField* field, float* value, int direction);
    virtual void TransferInteger(KeyField* field, int32_t* value, int direction);
};

// The name of a class's spawn flag box at position 1..8 (object_flags bit position - 1); "" when
// the class has no box there.
const char* EntitySpawnFlagName(int32_t classId, int position);

// Reading numbers from typed text never fails: optional blanks and a sign, then the digits up to
// the first other character; no digits give 0. Integers beyond 32 bits stop at the limit.
int32_t KeyFieldReadInteger(const char* text);
float KeyFieldReadReal(const char* text);
