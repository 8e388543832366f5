/*
 * Tests a list of typed records, each with an optional name and optional data, from adding and
 * editing them to writing and reading them as bytes. The helpers turn a record's pointer and
 * length pairs into strings that can be compared. The stream tests write a list or load hand-made
 * bytes, then read them into a new list; a written stream is first switched to reading and set
 * back to its start. Reading a wave record also reports a sound to an installed service, which one
 * test replaces with a counter held in file-level variables.
 */
#include "model/AttributeList.h"
#include "model/SoundServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ChunkStream.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;
using streambytes::Contents;
using streambytes::Load;

// Builds the string from pointer and length, so the bytes need no terminator and zeros inside them
// are kept.
std::string NameOf(const Attribute* a)
{
    const uint8_t* b = nullptr;
    uint32_t n = 0;
    a->GetName(&b, &n);
    return std::string(reinterpret_cast<const char*>(b), n);
}

std::string DataOf(const Attribute* a)
{
    const uint8_t* b = nullptr;
    uint32_t n = 0;
    a->GetData(&b, &n);
    return std::string(reinterpret_cast<const char*>(b), n);
}

// Starts at -1, so a Count that wrote nothing could not pass for an empty list.
int32_t CountOf(const AttributeList& l)
{
    int32_t c = -1;
    l.Count(&c);
    return c;
}

TEST(AttributeTest, AddAcceptsNameOrDataOnly)
{
    // A record needs a name or data. Null pointers with length 4 count as neither, and type 0 is
    // refused although both are given.
    struct Case {
        int32_t type;
        const char* name;
        uint32_t nameLength;
        const char* data;
        uint32_t dataLength;
        int expected;
    } cases[] = {
        {kAttributeText, "", 0, "", 0, 0},
        {kAttributeText, nullptr, 4, nullptr, 4, 0},
        {0, "label", 5, "x", 1, 0},
        {kAttributeText, "label", 5, nullptr, 0, 1},
        {kAttributeUrl, nullptr, 0, "http://a\0", 9, 1},
        {kAttributeText, "label", 5, "text\0\0", 6, 1},
    };
    for (const Case& c : cases) {
        AttributeList list;
        EXPECT_EQ(list.Add(c.type, c.name, c.nameLength, c.data, c.dataLength), c.expected)
            << c.name;
        EXPECT_EQ(CountOf(list), c.expected);
    }
}

TEST(AttributeTest, EmptyDataIsAnEmptyBufferAndNoTextData)
{
    AttributeList list;
    ASSERT_EQ(list.Add(kAttributeText, "label", 5, nullptr, 0), 1);
    Attribute* a = nullptr;
    ASSERT_EQ(list.Item(0, &a), 1);
    const uint8_t* data = nullptr;
    // Set to 99 so that the 0 expected below must have been written by GetData.
    uint32_t length = 99;
    ASSERT_EQ(a->GetData(&data, &length), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(list.HasTextData(), 0);
    char label[16];
    ASSERT_EQ(list.GetTextLabel(label, sizeof label), 1);
    EXPECT_STREQ(label, "label");
    ASSERT_EQ(list.GetTextLabel(label, 3), 1); // cut to the caller's buffer
    EXPECT_STREQ(label, "la");
    ASSERT_EQ(list.Add(kAttributeWave, "bell", 4, "x", 1), 1);
    EXPECT_EQ(list.HasTextData(), 1);
}

TEST(AttributeTest, TypedGettersNeedTheirTypeAndATerminator)
{
    AttributeList list;
    list.Add(kAttributeText, "L", 1, "body\0\0", 6);
    list.Add(kAttributeUrl, nullptr, 0, "http://x", 8); // no terminator inside the data
    Attribute* text = nullptr;
    Attribute* url = nullptr;
    list.Item(0, &text);
    list.Item(1, &url);
    const char* p = nullptr;
    EXPECT_EQ(text->GetText(&p), 1);
    EXPECT_STREQ(p, "body");
    EXPECT_EQ(text->GetUrl(&p), 0);
    // p still held the text from the call above, so a getter of the wrong type must clear it, not
    // leave it.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(url->GetUrl(&p), 0);
    const uint8_t* sound = nullptr;
    EXPECT_EQ(text->GetSound(&sound), 0);
}

TEST(AttributeListTest, FindRemoveItemAndEdits)
{
    AttributeList list;
    list.Add(kAttributeText, "first", 5, "1", 1);
    list.Add(kAttributeText, "second", 6, "2", 1);
    Attribute* found = nullptr;
    ASSERT_EQ(list.FindByType(kAttributeText, &found), 1);
    EXPECT_EQ(NameOf(found), "first");
    Attribute* none = nullptr;
    EXPECT_EQ(list.Item(2, &none), 0);
    EXPECT_EQ(none, nullptr);
    // Remove takes the pointer's address because it sets the caller's pointer to null; the next
    // lookup then finds the second record.
    ASSERT_EQ(list.Remove(&found), 1);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(list.FindByType(kAttributeText, &found), 1);
    EXPECT_EQ(NameOf(found), "second");
    EXPECT_EQ(list.SetData(found, "new", 3), 1);
    EXPECT_EQ(DataOf(found), "new");
    EXPECT_EQ(list.SetName(found, nullptr, 3), 0);
    // A valid record that was never added: the list must refuse to edit or remove what it does not
    // hold.
    Attribute stranger(kAttributeText, "s", 1, nullptr, 0);
    EXPECT_EQ(list.SetName(&stranger, "x", 1), 0);
    Attribute* strangerPtr = &stranger;
    EXPECT_EQ(list.Remove(&strangerPtr), 0);
}

TEST(AttributeListTest, CopyTakesEveryRecord)
{
    AttributeList list("objects");
    list.Add(kAttributeText, "a", 1, "x\0\0", 3);
    list.Add(kAttributeUrl, nullptr, 0, "u\0", 2);
    AttributeList copy(list);
    ASSERT_EQ(copy.IsValid(), 1);
    EXPECT_STREQ(copy.GetListName(), "objects");
    ASSERT_EQ(CountOf(copy), 2);
    Attribute* a = nullptr;
    Attribute* b = nullptr;
    list.Item(1, &a);
    copy.Item(1, &b);
    // Equal data at different addresses shows that the copy has records of its own.
    EXPECT_NE(a, b);
    EXPECT_EQ(DataOf(a), DataOf(b));
}

TEST(AttributeListTest, BodyBytesAndRoundTrip)
{
    AttributeList list("L");
    const uint8_t payload[] = {1, 0, 0, 0, 0x34, 0x12, 0, 0xFF};
    list.Add(kAttributeText, "ab", 2, "t\0\0", 3);
    list.Add(kAttributeUrl, nullptr, 0, payload, sizeof payload);
    ChunkStream s(1);
    ASSERT_GE(list.Transfer(&s), 0);
    // Numbers are stored high byte first. The list name's length takes two bytes, the record count
    // four; each record is then a four-byte tag, a four-byte name length, the name, a four-byte
    // data length and the data. The nameless second record has a zero name length and goes
    // straight on to the length of its 8 data bytes.
    const Bytes expected
        = {0, 1, 'L', 0, 0, 0, 2, '!', 't', 'x', 't', 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 3, 't', 0, 0,
            '!', 'u', 'r', 'l', 0, 0, 0, 0, 0, 0, 0, 8, 1, 0, 0, 0, 0x34, 0x12, 0, 0xFF};
    EXPECT_EQ(Contents(s), expected);

    s.SetMode(0);
    s.Seek(0);
    AttributeList back;
    // Reading adds to what the list holds: one record kept plus two read makes three, with the
    // read ones at 1 and 2.
    back.Add(kAttributeText, "kept", 4, nullptr, 0);
    ASSERT_EQ(back.Transfer(&s), 0);
    EXPECT_STREQ(back.GetListName(), "L");
    ASSERT_EQ(CountOf(back), 3);
    Attribute* r = nullptr;
    back.Item(1, &r);
    EXPECT_EQ(NameOf(r), "ab");
    back.Item(2, &r);
    EXPECT_EQ(DataOf(r), std::string(reinterpret_cast<const char*>(payload), sizeof payload));
}

TEST(AttributeListTest, ThroughAChunk)
{
    AttributeList list;
    list.Add(kAttributeText, "label", 5, "text\0\0", 6);
    ChunkStream s(1);
    s.BeginChunk(MakeTag("TDAT"));
    ASSERT_GE(list.Transfer(&s), 0);
    s.EndChunk();
    s.SetMode(0);
    s.Seek(0);
    ASSERT_EQ(s.NextChunk(), MakeTag("TDAT"));
    AttributeList back;
    ASSERT_EQ(back.Transfer(&s), 0);
    s.PopChunk();
    ASSERT_EQ(CountOf(back), 1);
    char label[8];
    back.GetTextLabel(label, sizeof label);
    EXPECT_STREQ(label, "label");
}

int soundCalls = 0;
std::string soundName, soundPath;
void CountSound(const char* name, const char* path)
{
    soundCalls++;
    soundName = name;
    soundPath = path;
}

TEST(AttributeListTest, ReadingRegistersSoundsOnce)
{
    // The path starts at offset 22 and takes five bytes, 22 to 26; the zeros left at 27 and 28 end
    // the string.
    Bytes payload(25 + 4, 0);
    payload[16] = 127;
    payload[18] = 1;
    std::memcpy(payload.data() + 22, "a.wav", 5);
    AttributeList list;
    list.Add(kAttributeWave, "bell", 4, payload.data(), uint32_t(payload.size()));
    ChunkStream s(1);
    list.Transfer(&s);
    s.SetMode(0);
    s.Seek(0);
    soundCalls = 0;
    class : public SoundServices {
    public:
        void SoundRead(const char* name, const char* path) override { CountSound(name, path); }
    } counter;
    AttributeList back;
    {
        // The inner block ends the installer's life while counter, which it points to, still
        // exists.
        ScopedService<SoundServices> installed(InstallSoundServices, &counter);
        EXPECT_EQ(back.Transfer(&s), 0);
    }
    EXPECT_EQ(soundCalls, 1);
    EXPECT_EQ(soundName, "bell");
    EXPECT_EQ(soundPath, "a.wav");
}

// Bad bodies: each ends with an error, keeps the records read before it and reads nothing past
// the data it was given.
TEST(AttributeListTest, BadBodiesAreRefused)
{
    // An empty list name, a count of 2 and one complete record named a. The tail of each case is
    // therefore read as the promised second record.
    const Bytes good = {0, 0, 0, 0, 0, 2, '!', 't', 'x', 't', 0, 0, 0, 1, 'a', 0, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes tail;
        int32_t kept;
    } cases[] = {
        {"type 0", {0, 0, 0, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0}, 1},
        {"name longer than the body", {'!', 't', 'x', 't', 0x7F, 0xFF, 0xFF, 0xFF, 'b'}, 1},
        {"data longer than the body",
            {'!', 't', 'x', 't', 0, 0, 0, 1, 'b', 0xFF, 0xFF, 0xFF, 0xF0, 1}, 1},
        {"cut inside a length", {'!', 't', 'x', 't', 0, 0}, 1},
        {"hexen record of 4 bytes", {'!', 'h', 'x', '2', 0, 0, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4}, 1},
    };
    // Lengths near the top of 32 bits matter here: added to a position in 32-bit arithmetic,
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 and would seem to fit.
    for (const Case& c : cases) {
        Bytes body = good;
        body.insert(body.end(), c.tail.begin(), c.tail.end());
        ChunkStream s(1);
        Load(s, body);
        AttributeList back;
        EXPECT_LT(back.Transfer(&s), 0) << c.what;
        EXPECT_EQ(CountOf(back), c.kept) << c.what;
    }
    // A list name longer than the body.
    ChunkStream s(1);
    Load(s, Bytes{0xFF, 0xFF, 'a'});
    AttributeList back;
    EXPECT_LT(back.Transfer(&s), 0);
}

TEST(AttributeListTest, WritingRefusesInvalidRecordsAndStreams)
{
    Attribute empty(kAttributeText, nullptr, 0, nullptr, 0);
    ChunkStream w(1);
    EXPECT_EQ(empty.IsValid(), 0);
    EXPECT_EQ(empty.Transfer(&w), -1);
    Attribute ok(kAttributeText, "a", 1, nullptr, 0);
    // Mode 0 is the reading mode, so even a valid record cannot be written to this stream.
    ChunkStream r(0);
    EXPECT_EQ(ok.Transfer(&r), -1);
    AttributeList list;
    EXPECT_EQ(list.Transfer(nullptr), -1);
}

} // namespace
