// Taking a saved document apart to change one chunk length, and putting it together again:
// the outer chunk's top level, and for a compressed document the unpacked body inside 'CMPD'.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace documentchunks {

using Bytes = std::vector<uint8_t>;

inline uint32_t GetBe32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline void PutBe32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

// The header offset of the first chunk tagged `tag` in the chunk sequence b[from, to).
inline size_t FindChunk(const Bytes& b, size_t from, size_t to, const char* tag)
{
    for (size_t i = from; i + 8 <= to; i += 8 + GetBe32(b, i + 4) + (GetBe32(b, i + 4) & 1))
        if (std::equal(tag, tag + 4, b.begin() + long(i)))
            return i;
    ADD_FAILURE() << "no chunk " << tag;
    return std::string::npos;
}

inline Bytes MakeChunk(const char* tag, const Bytes& body)
{
    Bytes b(tag, tag + 4);
    b.resize(8);
    PutBe32(b, 4, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

struct DocumentParts {
    Bytes top; // what the outer chunk holds after the marker
    Bytes body; // the unpacked body of a compressed document
    bool compressed = false;
};

inline DocumentParts TakeApart(const Bytes& file)
{
    DocumentParts p;
    p.top.assign(file.begin() + 12, file.begin() + long(8 + GetBe32(file, 4)));
    const size_t packed = FindChunk(p.top, 0, p.top.size(), "VERS") + 12;
    if (packed + 4 <= p.top.size()
        && std::equal(p.top.begin() + long(packed), p.top.begin() + long(packed) + 4, "CMPR")) {
        p.compressed = true;
        const size_t data
            = FindChunk(p.top, packed + 8, packed + 8 + GetBe32(p.top, packed + 4), "CMPD");
        uLongf size = 64u << 20;
        p.body.resize(size);
        EXPECT_EQ(
            uncompress(p.body.data(), &size, p.top.data() + data + 8, GetBe32(p.top, data + 4)),
            Z_OK);
        p.body.resize(size);
    }
    return p;
}

// The file again from its parts, the lengths around the changed ones worked out anew.
inline Bytes PutTogether(const DocumentParts& p)
{
    Bytes top = p.top;
    if (p.compressed) {
        const size_t packed = FindChunk(top, 0, top.size(), "VERS") + 12;
        const size_t end = packed + 8 + GetBe32(top, packed + 4);
        uLongf size = compressBound(uLong(p.body.size()));
        Bytes deflated(size);
        EXPECT_EQ(compress2(deflated.data(), &size, p.body.data(), uLong(p.body.size()), 6), Z_OK);
        deflated.resize(size);
        Bytes cmpr = MakeChunk("ZLIB", {});
        const Bytes cmpd = MakeChunk("CMPD", deflated);
        cmpr.insert(cmpr.end(), cmpd.begin(), cmpd.end());
        const Bytes whole = MakeChunk("CMPR", cmpr);
        top.erase(top.begin() + long(packed), top.begin() + long(end));
        top.insert(top.begin() + long(packed), whole.begin(), whole.end());
    }
    Bytes marked = {'K', 'M', 'D', 'L'};
    marked.insert(marked.end(), top.begin(), top.end());
    return MakeChunk("ZLM ", marked);
}

// The file with its inner chunk sequence (the unpacked body, or the top level of a plain
// document) changed by `edit`, the lengths around it worked out anew.
template <typename Edit>
Bytes WithBody(const Bytes& file, Edit edit)
{
    DocumentParts p = TakeApart(file);
    edit(p.compressed ? p.body : p.top);
    return PutTogether(p);
}

// The header offset of the chunk reached through `tags` in the inner chunk sequence: each the
// first of its tag inside the one before.
inline size_t FindNested(const Bytes& b, const std::vector<const char*>& tags)
{
    size_t from = 0, to = b.size(), at = std::string::npos;
    for (const char* tag : tags) {
        at = FindChunk(b, from, to, tag);
        if (at == std::string::npos)
            break;
        from = at + 8;
        to = from + GetBe32(b, at + 4);
    }
    return at;
}

// The file with the length of the chunk reached through `tags` made `length(old length)`.
template <typename Length>
Bytes WithNestedLength(const Bytes& file, const std::vector<const char*>& tags, Length length)
{
    return WithBody(file, [&](Bytes& b) {
        const size_t at = FindNested(b, tags);
        if (at != std::string::npos)
            PutBe32(b, at + 4, length(GetBe32(b, at + 4)));
    });
}

// The file with the length of the first chunk tagged `tag` in the inner chunk sequence set to
// `length`; with `firstMember`, the length of the first chunk inside that one.
inline Bytes WithBodyLength(
    const Bytes& file, const char* tag, uint32_t length, bool firstMember = false)
{
    return WithBody(file, [&](Bytes& b) {
        size_t at = FindChunk(b, 0, b.size(), tag);
        if (firstMember)
            at += 8;
        PutBe32(b, at + 4, length);
    });
}

} // namespace documentchunks
