// Object libraries built in code for the library tests: item bodies as the object clipboard
// holds them, chunk bytes for crafted files, and a check that a file and an index agree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/IconCache.h"
#include "library/LibraryIndex.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/PortFixture.h"
#include "support/StreamBytes.h"

namespace libtest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
inline void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline void PutTag(Bytes& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}
// A chunk: tag, length of the data, the data and a pad byte when the length is odd.
inline Bytes Chunk(const char* tag, const Bytes& data)
{
    Bytes b;
    PutTag(b, tag);
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}
inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes TagBytes(const char* tag) { return Bytes(tag, tag + 4); }
inline Bytes NameData(const std::string& name)
{
    Bytes b{uint8_t(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    if ((name.size() & 1) == 0)
        b.push_back(0);
    return b;
}
// A whole library file of the given item chunks.
inline Bytes LibraryBytes(const std::vector<Bytes>& items, const char* type = "KCLP")
{
    Bytes data = TagBytes(type);
    for (const Bytes& i : items)
        data.insert(data.end(), i.begin(), i.end());
    return Chunk("CAT ", data);
}
// An item 'FORM': type, kind word and chunks.
inline Bytes ItemBytes(const char* kind, std::initializer_list<Bytes> chunks, const char* type = "KCLP")
{
    Bytes data = Join({TagBytes(type), TagBytes(kind)});
    for (const Bytes& c : chunks)
        data.insert(data.end(), c.begin(), c.end());
    return Chunk("FORM", data);
}
// The start of a plain 8-bit image record: its size, depth, flags, row bytes and data size.
inline Bytes ImageRecordStart(int width, int height)
{
    Bytes b;
    Put16(b, uint16_t(width));
    Put16(b, uint16_t(height));
    Put16(b, 8);
    Put16(b, 0);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(width * height));
    return b;
}
// An 8-bit image record with no colour table of its own (its item's tables colour it): every
// pixel is the given index.
inline Bytes TablelessImageRecord(int width, int height, uint8_t index)
{
    return Join(
        {ImageRecordStart(width, height), Chunk("DATA", Bytes(size_t(width * height), index))});
}
// An item's 'CGRP' of colour tables: `count` of them, each of the given colours.
inline Bytes ColourTableGroup(int32_t count, std::initializer_list<uint32_t> colours)
{
    Bytes table;
    for (uint32_t c : colours)
        Put32(table, c);
    Bytes group;
    Put32(group, uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
        group = Join({group, Chunk("CMAP", table)});
    return group;
}
// An image record of a plain 8-bit picture whose every pixel is colour index 1 (of a two-entry
// table: black, then the given colour).
inline Bytes IconRecord(int width, int height, uint32_t rgb = 0xFF0000)
{
    Bytes b = ImageRecordStart(width, height);
    const int32_t rowBytes = width;
    Bytes table;
    Put32(table, 0);
    Put32(table, rgb);
    for (int i = 2; i < 256; ++i)
        Put32(table, 0xFFFFFF);
    Bytes pixels(size_t(rowBytes * height), 1);
    b = Join({b, Chunk("CMAP", table), Chunk("DATA", pixels)});
    return b;
}
// A 'KRIF' chunk: five triples, then a 'CGRP' of `count` with the given icon chunks.
inline Bytes IconChunk(int32_t count, std::initializer_list<Bytes> icons)
{
    Bytes data;
    for (int i = 0; i < 15; ++i)
        Put16(data, uint16_t(i + 1));
    Bytes group;
    Put32(group, uint32_t(count));
    for (const Bytes& icon : icons)
        group.insert(group.end(), icon.begin(), icon.end());
    data = Join({data, Chunk("CGRP", group)});
    return Chunk("KRIF", data);
}

// An item body as the object clipboard holds it: kind word, 'VERS', then a model chunk of
// `size` bytes whose bytes count up from `seed`.
inline void MakeBody(ChunkStream& out, const char* kind, int32_t size, uint8_t seed = 1)
{
    out.SetMode(1);
    out.Seek(0);
    int32_t word = int32_t(uint32_t(uint8_t(kind[0])) << 24 | uint32_t(uint8_t(kind[1])) << 16
        | uint32_t(uint8_t(kind[2])) << 8 | uint8_t(kind[3]));
    out.TransferValue(&word, kValueInt32);
    out.BeginChunk(MakeTag("VERS"));
    TransferVersion1(&out);
    out.EndChunk();
    out.BeginChunk(word);
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(seed + i);
    if (size > 0)
        out.TransferBytes(bytes.data(), size);
    out.EndChunk();
}

inline Bytes ReadFileBytes(const std::string& path)
{
    Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return out;
}
inline void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The library's File object, as a window holds it.
inline File* LibraryFileObject(const std::string& path)
{
    auto* file = new File(kFileNamed, MakeTag("AMZ"), MakeTag("ZLM "), nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file->SetPathRecord(&record);
    return file;
}

// The file and the index agree: each item's FORM is where its offset says and as long as its
// length says, the items follow one another, the CAT holds them all, and a fresh read gives the
// same items.
inline void ExpectAgree(const std::string& path, const LibraryIndex& index)
{
    const Bytes b = ReadFileBytes(path);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "CAT ");
    EXPECT_EQ(Get32(b, 4) + 8, b.size()) << "the CAT holds the whole file";
    int64_t at = 12;
    for (int32_t i = 0; i < index.GetCount(); ++i) {
        const LibraryItem* item = index.GetItem(i);
        EXPECT_EQ(item->GetOffset() - 12, at) << "item " << i;
        ASSERT_LE(size_t(at + 8), b.size());
        EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 4), "FORM") << "item " << i;
        EXPECT_EQ(int64_t(Get32(b, size_t(at + 4))), int64_t(item->GetLength()) + 4) << "item " << i;
        at += (int64_t(item->GetLength()) + 13) & ~int64_t(1);
    }
    EXPECT_EQ(at, int64_t(b.size()));
    LibraryIndex again;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &again), 0);
    ASSERT_EQ(again.GetCount(), index.GetCount());
    for (int32_t i = 0; i < index.GetCount(); ++i) {
        const LibraryItem* a = index.GetItem(i);
        const LibraryItem* c = again.GetItem(i);
        EXPECT_EQ(a->GetOffset(), c->GetOffset()) << "item " << i;
        EXPECT_EQ(a->GetLength(), c->GetLength()) << "item " << i;
        EXPECT_EQ(a->GetKind(), c->GetKind()) << "item " << i;
        EXPECT_EQ(a->GetName() != nullptr, c->GetName() != nullptr) << "item " << i;
        if (a->GetName() && c->GetName()) {
            EXPECT_STREQ(a->GetName(), c->GetName()) << "item " << i;
        }
    }
}

} // namespace libtest

// A display for the icons' offscreens and a fresh folder for the library files.
class LibraryTestBase : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        char name[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(temp, "lib", 0, name), 0u);
        DeleteFileA(name);
        ASSERT_TRUE(CreateDirectoryA(name, nullptr));
        folder_ = name;
        SetCurrentIconCaches(nullptr, nullptr);
        LibraryWriteFailHook = nullptr;
    }
    void TearDown() override
    {
        LibraryWriteFailHook = nullptr;
        SetCurrentIconCaches(nullptr, nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        PortFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::string folder_;
};
