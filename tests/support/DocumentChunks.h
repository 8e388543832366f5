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

// Where the chunks inside a chunk start, for the tags whose body holds chunks (after a prefix of
// that many bytes); -1 for any other tag.
inline int InnerChunksAt(const std::string& tag)
{
    static const std::pair<const char*, int> inner[] = {{"CMPR", 0}, {"ROOT", 0}, {"PRSM", 0},
        {"PGRP", 0}, {"SURF", 2}, {"FEAT", 2}, {"SUTX", 0}, {"SFTX", 0}, {"PLTX", 0}, {"TXTB", 0},
        {"TXTE", 0}, {"CRED", 0}, {"TRAC", 12}, {"PREF", 0}, {"FORM", 4}, {"BMAP", 16},
        {"TXPD", 16}, {"FILE", 0}, {"TXRF", 0}};
    for (const auto& [t, at] : inner)
        if (tag == t)
            return at;
    return -1;
}

// A chunk found by EveryChunk: its header's offset and the tags that lead to it ("ROOT/PRSM").
struct ChunkPlace {
    size_t at;
    std::string path;
};

// Every chunk of the sequence b[from, to), and of the chunks inside each that holds chunks (a
// compressed document's packed body is not one of them), in file order.
inline void EveryChunk(
    const Bytes& b, size_t from, size_t to, const std::string& path, std::vector<ChunkPlace>* out)
{
    for (size_t i = from; i + 8 <= to;) {
        const std::string tag(b.begin() + long(i), b.begin() + long(i) + 4);
        const uint32_t n = GetBe32(b, i + 4);
        if (i + 8 + n > to)
            return;
        const std::string here = path.empty() ? tag : path + "/" + tag;
        out->push_back({i, here});
        const int inner = InnerChunksAt(tag);
        if (inner >= 0 && uint32_t(inner) <= n)
            EveryChunk(b, i + 8 + size_t(inner), i + 8 + n, here, out);
        i += 8 + n + (n & 1);
    }
}

// A damaged copy: what was changed, and the file.
struct DamagedCopy {
    std::string what;
    Bytes bytes;
};

// For each path of tags, its first chunk in the file with its length made `length(old)`: the
// chunks of the outer chunk's own level, and of a compressed document's unpacked body (their
// paths start with "~"). Chunks whose length `skip(path, old)` passes over are left out.
template <typename Length, typename Skip>
std::vector<DamagedCopy> EveryLengthDamaged(
    const Bytes& file, const std::string& name, Length length, Skip skip)
{
    std::vector<DamagedCopy> out;
    std::vector<std::string> seen;
    auto once = [&](const std::string& path) {
        if (std::find(seen.begin(), seen.end(), path) != seen.end())
            return false;
        seen.push_back(path);
        return true;
    };
    std::vector<ChunkPlace> top;
    EveryChunk(file, 12, file.size(), "", &top);
    for (const ChunkPlace& c : top)
        if (once(c.path) && !skip(c.path, GetBe32(file, c.at + 4))) {
            Bytes b = file;
            PutBe32(b, c.at + 4, length(GetBe32(b, c.at + 4)));
            out.push_back({c.path + " length " + name, b});
        }
    const DocumentParts parts = TakeApart(file);
    if (!parts.compressed)
        return out;
    std::vector<ChunkPlace> body;
    EveryChunk(parts.body, 0, parts.body.size(), "~", &body);
    for (const ChunkPlace& c : body)
        if (once(c.path) && !skip(c.path, GetBe32(parts.body, c.at + 4))) {
            DocumentParts p = parts;
            PutBe32(p.body, c.at + 4, length(GetBe32(p.body, c.at + 4)));
            out.push_back({c.path + " length " + name, PutTogether(p)});
        }
    return out;
}

// The file with the first chunk reached by `path` ("ROOT/PRSM/POLY", through the prefixes of
// InnerChunksAt) changed by `edit(bytes, header offset)`: looked for in the unpacked body of a
// compressed document, then on the outer chunk's own level.
template <typename Edit>
Bytes WithChunk(const Bytes& file, const std::string& path, Edit edit)
{
    DocumentParts parts = TakeApart(file);
    std::vector<ChunkPlace> all;
    if (parts.compressed) {
        EveryChunk(parts.body, 0, parts.body.size(), "", &all);
        for (const ChunkPlace& c : all)
            if (c.path == path) {
                edit(parts.body, c.at);
                return PutTogether(parts);
            }
    }
    Bytes b = file;
    all.clear();
    EveryChunk(b, 12, b.size(), "", &all);
    for (const ChunkPlace& c : all)
        if (c.path == path) {
            edit(b, c.at);
            return b;
        }
    ADD_FAILURE() << "no chunk " << path;
    return b;
}

// The file with a value of `bits` bits (16 or 32) `offset` bytes into the body of the chunk
// reached by `path` set to `value`.
inline Bytes WithValueAt(
    const Bytes& file, const std::string& path, size_t offset, int bits, uint32_t value)
{
    return WithChunk(file, path, [&](Bytes& b, size_t at) {
        for (int k = 0; k < bits / 8; ++k)
            b[at + 8 + offset + size_t(k)] = uint8_t(value >> (bits - 8 - 8 * k));
    });
}

// The file with the length of the chunk reached by `path` made `length(old length)`.
template <typename Length>
Bytes WithLengthAt(const Bytes& file, const std::string& path, Length length)
{
    return WithChunk(
        file, path, [&](Bytes& b, size_t at) { PutBe32(b, at + 4, length(GetBe32(b, at + 4))); });
}

// The body of the first chunk reached by `path`, as WithChunk finds it.
inline Bytes ChunkBody(const Bytes& file, const std::string& path)
{
    Bytes body;
    WithChunk(file, path, [&](Bytes& b, size_t at) {
        body.assign(b.begin() + long(at) + 8, b.begin() + long(at + 8 + GetBe32(b, at + 4)));
    });
    return body;
}

} // namespace documentchunks
