// Damaged copies of levels the editor saved, opened with its reader: every chunk length +1, -1,
// +1,000, 0 and huge, in the file and inside the compressed body; cuts; junk; values inside
// records set to extremes. Each is refused, opened with a note of what was left out, or opened
// whole; none opens without a word with content gone, and none changes its file. The figures are
// printed. Every fifth copy of small levels is opened by default; KELBOR_DAMAGE_SURVEY=full opens
// every copy of larger ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "win32/testing.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/Layer.h"
#include "model/ModelObject.h"
#include "model/PtrAt.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/TextureEntry.h"
#include "model/TraceRecord.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/LightList.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/WindowPlacement.h"
#include "support/DocumentChunks.h"
#include "tests/media/EveryRecordDocument.h"
#include "tests/media/TextureFolderFixture.h"
#include "tests/model/Tetrahedron.h"

namespace survey {

using Bytes = std::vector<uint8_t>;
using namespace documentchunks;
// Turns a number into 16.16 fixed point: F(1.5) is 98304. What lies below 1/65536 is dropped by
// the cast.
constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

// A file that cannot be opened gives an empty result, not an error, so a copy that vanished would
// later compare as changed.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const Bytes& b)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the reader opens it. Opening also empties the old file, so no tail of a longer copy
    // stays behind.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

using Content = std::map<std::string, int64_t>;

// A repeated key sums its amounts. An amount of 0 still makes the key, and Missing reports such a
// key if it is absent later.
void Add(Content& c, const std::string& k, int64_t v = 1) { c[k] += v; }

// Walks an object and its members, and writes down how much there is of each thing under a key
// that tells the place, such as "r/0:s2:f1:points" for feature 1 on surface 2 of the root's first
// member. Amounts are counts and lengths, so a colour or coordinate that damage altered does not
// show as content gone.
void Describe(Content& c, const ModelObject* o, const std::string& path)
{
    // The kind is part of the key, so an object that comes back as another kind counts as missing.
    Add(c, path + ":kind" + std::to_string(o->kind));
    if (o->GetName())
        Add(c, path + ":name", o->GetName()->GetCount());
    if (o->GetData())
        Add(c, path + ":data", o->GetData()->GetCount());
    if (o->GetAttributes()) {
        int32_t n = 0;
        o->GetAttributes()->Count(&n);
        Add(c, path + ":attr", n);
    }
    if (o->lights)
        Add(c, path + ":lights", o->lights->GetCount());
    Add(c, path + ":slices", o->CountSlices());
    if (o->insideTexture)
        Add(c, path + ":texin");
    if (o->outsideTexture)
        Add(c, path + ":texout");
    if (o->outline)
        Add(c, path + ":outline", o->outline->GetCount());
    if (o->meshVertices)
        Add(c, path + ":mesh", o->meshVertices->GetCount());
    if (o->meshFaces)
        Add(c, path + ":meshfaces", o->meshFaces->GetCount());
    for (int32_t i = 0; o->surfaces && i < o->surfaces->GetCount(); ++i) {
        // An empty slot is skipped but keeps its index, so the keys of the surfaces after it do
        // not shift.
        const Surface* s = PtrAt<Surface>(o->surfaces, i);
        if (!s)
            continue;
        const std::string sp = path + ":s" + std::to_string(i);
        Add(c, sp);
        Add(c, sp + ":links", s->CountLinks());
        // Steps over side 1: textures are asked for on sides 0 and 2, while features below are
        // counted on 0, 1 and 2.
        for (int side = 0; side < 3; side += 2)
            if (s->GetOwnTexture(side))
                Add(c, sp + ":tex" + std::to_string(side));
        if (s->HasAnchor())
            Add(c, sp + ":anchor");
        if (s->HasAttributes())
            Add(c, sp + ":attr");
        // One number runs through the features of the three sides. Losing one moves the later ones
        // down, and the last key then goes missing.
        int n = 0;
        for (int side = 0; side < 3; ++side)
            for (int32_t k = 0; k < s->CountFeatures(side); ++k) {
                const SurfaceFeature* f = s->GetFeature(side, k);
                const std::string fp = sp + ":f" + std::to_string(n++);
                Add(c, fp);
                Add(c, fp + ":points", f->CountPoints());
                if (f->GetTexture())
                    Add(c, fp + ":tex");
                if (f->name)
                    Add(c, fp + ":name", f->name->GetCount());
                if (f->HasAttributes())
                    Add(c, fp + ":attr");
            }
    }
    // Members are keyed by position. When one is dropped its followers take lower numbers, so at
    // least the last position shows as gone.
    for (int32_t i = 0; i < o->CountMembers(); ++i)
        Describe(c, o->GetMember(i), path + "/" + std::to_string(i));
}

// Sums up a whole document for Missing to compare. Layers go by name, and two layers of the same
// name add up to 2 under one key.
Content Describe(const DesignDocument* d)
{
    Content c;
    for (int32_t i = 0; i < d->LayerCount(); ++i)
        Add(c, std::string("layer:") + d->LayerAt(i)->name);
    // Textures by their number (a name is a value damage may change), and none may be a
    // placeholder no table entry filled.
    Add(c, "textures", d->textures.GetCount());
    for (int32_t i = 0; i < d->textures.GetCount(); ++i)
        if (std::string(d->textures.Get(i)->name) != "<UNINITIALIZED>")
            Add(c, "named textures");
    Describe(c, d->world->root, "r");
    // The 1 added lets an empty text still weigh something: the 19 letters that Level sets count
    // as 20.
    if (d->hasCreditsText)
        Add(c, "credits text", int64_t(d->creditsText.size()) + 1);
    if (d->creditsPicture)
        Add(c, "credits picture");
    // A record kept as it came holds what the document would have taken from it.
    auto kept = [d](const char* tag) {
        // Packs the four letters with the first in the high byte. The casts to uint8_t keep a char
        // above 127 from spreading its sign over the other bytes.
        const int32_t t = int32_t(uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16
            | uint32_t(uint8_t(tag[2])) << 8 | uint8_t(tag[3]));
        return d->FindKeptChunk(t) != nullptr;
    };
    // A record kept unread cannot be counted, so 1000 stands for it. That is far above the two
    // placements Level records, so Missing sees no fall.
    Add(c, "path", kept("KPRF") ? 1000 : d->observer->PathLength());
    // Traces that were read and those kept as raw chunks go into one sum, so a trace that moves
    // from the first sort to the second is not taken for lost.
    int64_t traces = int64_t(d->traceRecords.size());
    for (const auto& k : d->keptChunks)
        traces += k.tag == MakeTag("TRAC") ? 1 : 0;
    Add(c, "traces", traces);
    Add(c, "viewpoints", kept("VWPT") ? 1 : 0);
    Add(c, "markers", kept("PREF") ? 1000 : d->preferences->Defaults()->markerCount);
    Add(c, "model lights", kept("PREF") ? 1000 : d->preferences->Model()->LightCount());
    return c;
}

// Keys whose amount fell: what is missing.
std::vector<std::string> Missing(const Content& was, const Content& now)
{
    // Compares one way: amounts that grew and keys that are new pass without notice, since junk
    // may add content. A name cut from 5 letters to 3 reads "r/0:name=5->3".
    std::vector<std::string> gone;
    for (const auto& [k, v] : was) {
        auto it = now.find(k);
        if (it == now.end() || it->second < v)
            gone.push_back(k + "=" + std::to_string(v) + "->"
                + (it == now.end() ? std::string("none") : std::to_string(it->second)));
    }
    return gone;
}

// The name carries the base file's label, the place and the kind of damage, which is what a
// failure message has to go by.
struct Damaged {
    std::string name;
    Bytes bytes;
};

// Every damaged copy of one saved file.
std::vector<Damaged> DamagedCopies(const Bytes& good, const std::string& label)
{
    std::vector<Damaged> out;
    const DocumentParts parts = TakeApart(good);
    // Chunks of the file's own level (absolute offsets) and of the unpacked body.
    std::vector<ChunkPlace> top, body;
    EveryChunk(good, 12, good.size(), "", &top);
    if (parts.compressed)
        EveryChunk(parts.body, 0, parts.body.size(), "~", &body);
    // The counts are kept by path across both passes, and lengths and fields are counted apart, so
    // using up one does not stop the other.
    std::map<std::string, int> seenLength, seenField;
    // The sums are unsigned and wrap: "-1" on a length of 0 gives FFFFFFFF. The huge value still
    // fits a signed 32-bit number, so a reader that tests for negative lengths alone would not
    // stop it.
    const std::vector<std::pair<std::string, std::function<uint32_t(uint32_t)>>> lengths = {
        {"+1", [](uint32_t n) { return n + 1; }}, {"-1", [](uint32_t n) { return n - 1; }},
        {"+1000", [](uint32_t n) { return n + 1000; }}, {"0", [](uint32_t) { return 0u; }},
        {"huge", [](uint32_t) { return 0x7ffffff0u; }}};
    struct Field {
        const char* name;
        size_t offset;
        int bits;
        uint32_t value;
    };
    // Name, offset in the record, width in bits, value. As signed 16-bit numbers 7FFF is the
    // largest, 8000 the smallest and FFFF is -1.
    const Field fields[] = {{"i16@0=7FFF", 0, 16, 0x7fff}, {"i16@0=8000", 0, 16, 0x8000},
        {"i16@0=FFFF", 0, 16, 0xffff}, {"i16@0=0", 0, 16, 0}, {"i16@2=7FFF", 2, 16, 0x7fff},
        {"i16@2=8000", 2, 16, 0x8000}, {"i16@2=FFFF", 2, 16, 0xffff},
        {"i32@0=7FFFFFFF", 0, 32, 0x7fffffff}};
    // Makes one copy with one edit. The place c.at counts from the start of the unpacked body or
    // of the file, so the edit must be given the buffer that matches; a body edit is made on
    // unpacked bytes, and PutTogether builds the file from them.
    auto damage = [&](bool inBody, const ChunkPlace& c, auto edit) {
        if (inBody) {
            DocumentParts p = parts;
            edit(p.body, c.at);
            return PutTogether(p);
        }
        Bytes b = good;
        edit(b, c.at);
        return b;
    };
    // Pass 0 damages the file's own chunks, pass 1 those of the body. For a plain file the body
    // list is empty and pass 1 does nothing.
    for (int pass = 0; pass < 2; ++pass) {
        const bool inBody = pass == 1;
        for (const ChunkPlace& c : inBody ? body : top) {
            const std::string where = label + " " + c.path;
            // Each kind of chunk twice at most, so that many objects do not crowd the rest out.
            if (seenLength[c.path]++ < 1)
                for (const auto& [lname, f] : lengths)
                    out.push_back({where + " length " + lname, damage(inBody, c, [&](Bytes& b, size_t at) {
                        // A chunk starts with a four-byte tag, then its length in four bytes, high
                        // byte first; the contents begin at byte 8.
                        PutBe32(b, at + 4, f(GetBe32(b, at + 4)));
                    })});
            // The path ends in the chunk's own four-letter tag, which InnerChunksAt needs to tell
            // where inner chunks begin.
            const std::string tag = c.path.substr(c.path.size() - 4);
            if (seenField[c.path]++ < 1)
                for (const Field& fd : fields)
                    out.push_back({where + " " + fd.name, damage(inBody, c, [&](Bytes& b, size_t at) {
                        const uint32_t n = GetBe32(b, at + 4);
                        // Fields of the record only: the headers of chunks inside are no fields.
                        const int inner = InnerChunksAt(tag);
                        const size_t end = inner >= 0 ? size_t(inner) : n;
                        // The field must lie wholly in the record: a 16-bit value at offset 2
                        // needs 4 bytes, so a record of 2 is left as it is. The test passes over
                        // copies equal to their base.
                        if (fd.offset + size_t(fd.bits / 8) > std::min<size_t>(n, end))
                            return;
                        // Writes the high byte first: 8000 in 16 bits is shifted by 8, then by 0,
                        // and gives the bytes 80 and 00.
                        for (int k = 0; k < fd.bits / 8; ++k)
                            b[at + 8 + fd.offset + size_t(k)] = uint8_t(fd.value >> (fd.bits - 8 - 8 * k));
                    })});
        }
    }
    // Cuts.
    for (int k = 1; k < 20; ++k) {
        // Cuts at 1/20 to 19/20 of the length, so a copy is never the whole file: 1,000 bytes are
        // cut at 50, 100 and so on up to 950.
        const size_t cut = good.size() * size_t(k) / 20;
        out.push_back({label + " cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut))});
    }
    if (parts.compressed)
        for (int k = 1; k < 10; ++k) {
            // Here the unpacked body ends early and the file is put together afterwards, which
            // reaches the record readers in a way that a cut through compressed bytes may not.
            DocumentParts p = parts;
            p.body.resize(parts.body.size() * size_t(k) / 10);
            out.push_back({label + " body cut at " + std::to_string(p.body.size()), PutTogether(p)});
        }
    // Junk: after the file, after the body, between top chunks, and over bytes of the body.
    std::mt19937 rng(5);
    // The generator has a fixed seed, so a run makes the same junk as the last one and a failure
    // can be repeated. Another draw put in anywhere changes all the junk after it.
    for (int k = 0; k < 8; ++k) {
        Bytes junk(size_t(1 + rng() % 40));
        for (auto& x : junk)
            x = uint8_t(rng());
        Bytes after = good;
        after.insert(after.end(), junk.begin(), junk.end());
        out.push_back({label + " junk after the file", after});
        out.push_back({label + " junk after the body", WithBody(good, [&](Bytes& b) {
            b.insert(b.end(), junk.begin(), junk.end());
        })});
        out.push_back({label + " junk between chunks", WithBody(good, [&](Bytes& b) {
            // The list drawn from must not be empty, as its size is the divisor. The min below
            // keeps the insertion point inside the buffer.
            const ChunkPlace& c = (parts.compressed ? body : top)[rng() % (parts.compressed ? body : top).size()];
            b.insert(b.begin() + long(std::min(c.at, b.size())), junk.begin(), junk.end());
        })});
        out.push_back({label + " junk over the body", WithBody(good, [&](Bytes& b) {
            // The body must be longer than the junk, which has at most 40 bytes; otherwise the
            // unsigned difference is 0 or wraps, and the copy would run past the end.
            const size_t at = rng() % (b.size() - junk.size());
            std::copy(junk.begin(), junk.end(), b.begin() + long(at));
        })});
    }
    return out;
}

// Builds the levels that are saved and then damaged, with their texture pictures written as real
// files first.
class DamageSurvey : public TextureFolderFixture {
protected:
    DamageSurvey() : TextureFolderFixture("damage-survey") {}
    void SetUp() override
    {
        TestResetDesktop();
        TextureFolderFixture::SetUp();
    }
    std::string WriteBmp(const std::string& name, int w, int h, uint32_t seed)
    {
        K_Offscreen* o = NewOffscreen(w, h, 24, 1);
        // The seed shifts the colours, so pictures made with different seeds differ: with seed 3,
        // pixel (1, 2) is 34, 34, 21.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                o->SetPixel(x, y, Rgb(uint8_t(x * 31 + seed), uint8_t(y * 17), uint8_t(seed * 7)));
        return WriteBmpFile(name, o);
    }
    ModelObject* NewObject(Document* d)
    {
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        return o;
    }
    // Makes a regular polygon of the given radius and extrudes it from 0 to 4. It takes at least 3
    // sides to enclose an area; 4 sides with radius 4 give corners at about (4, 0), (0, 4), (-4,
    // 0) and (0, -4).
    ModelObject* Extrusion(Document* d, int sides, double radius, int axis, int style)
    {
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (int i = 0; i < sides; ++i) {
            const double a = 2.0 * M_PI * i / sides;
            FixedPoint2 p = {F(radius * std::cos(a)), F(radius * std::sin(a))};
            outline->Append(&p);
        }
        ModelObject* o = NewObject(d);
        o->MakeExtrusion(axis, style, outline, 0, F(4));
        outline->Destroy();
        return o;
    }
    // Builds a level from a seed; the caller deletes it. The random draws follow one another in a
    // single sequence, so adding or moving a pick changes what comes after it.
    DesignDocument* Level(uint32_t seed, int objects)
    {
        auto* d = new DesignDocument;
        EXPECT_EQ(d->Init(), 0);
        std::mt19937 rng(seed);
        // Gives 0 to n - 1; n must not be 0.
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        d->AddLayer("Walls")->SetFlag(kLayerLocked, 1);
        d->AddLayer("Floors")->SetFlag(kLayerHidden, 1);
        std::vector<TextureEntry*> textures;
        for (int i = 0; i < 3; ++i) {
            TextureEntry* e = nullptr;
            const std::string name = "tex" + std::to_string(seed) + std::to_string(i);
            EXPECT_EQ(AddTexture(&d->textures, name.c_str(),
                          WriteBmp(name + ".bmp", 8 + 8 * i, 8, seed + i).c_str(), &e),
                0);
            textures.push_back(e);
        }
        for (int i = 0; i < objects; ++i) {
            ModelObject* o;
            const int what = pick(10);
            // Of ten equal draws, 0 and 1 make a group, 2 and 3 a tetrahedron, and the other six a
            // plain extrusion.
            if (what < 2) {
                o = NewObject(d);
                o->MakeGroup();
                // Between 3 and 6 sides, a radius of 3 to 5, an axis from 1 to 3 and a style from
                // 1 to 5.
                o->AddChild(Extrusion(d, 3 + pick(4), 3 + pick(3), 1 + pick(3), 1 + pick(5)));
                ModelObject* t = NewObject(d);
                MakeTetrahedron(t, {0, 0, 0}, F(8));
                o->AddChild(t);
                o->SetName("group", 5);
            } else if (what < 4) {
                o = NewObject(d);
                MakeTetrahedron(o, {0, 0, 0}, F(8));
            } else
                o = Extrusion(d, 3 + pick(5), 4 + pick(4), 1 + pick(3), 1 + pick(5));
            o->SetTranslation(F(pick(40) * 3), F(pick(20)), 0);
            o->SetColor({uint16_t(pick(16) << 12), 0x4400, 0}, pick(2) ? 0xFF00 : 0x8000, 1);
            // One object in three gets a texture, on side 0 or 2: pick(2) * 2 skips 1.
            if (pick(3) == 0)
                o->SetTexture(textures[size_t(pick(3))], pick(2) * 2);
            // The draw comes after the null test, so an object without a surface 0 uses up no
            // number here.
            if (Surface* s = o->GetSurface(0); s && pick(2) == 0) {
                s->SetColor({0x1100, 0x2200, 0x3300}, 0xFF00, 2);
                if (pick(2))
                    s->SetTexture(textures[size_t(pick(3))], 0);
                DynArray* tri = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
                for (FixedPoint2 p :
                    {FixedPoint2{0, 0}, FixedPoint2{F(1), F(2)}, FixedPoint2{F(2), 0}})
                    tri->Append(&p);
                // The feature is initialised and given its shape before the surface takes it. The
                // corner list stays this function's own and is destroyed afterwards.
                SurfaceFeature* f = s->NewFeature();
                f->Init();
                f->MakePolygon(tri, F(1), 0);
                s->AddFeature(f, pick(3));
                tri->Destroy();
            }
            d->world->root->AddChild(o);
            static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(pick(2)), 1);
        }
        // Comes after the random objects, so its group is the root's last child, and their
        // positions in the keys do not depend on it.
        everyrecord::AddEveryRecord(d, textures[0], WriteBmp("traced.bmp", 4, 4, 1));
        // Recording is on just around the two placements, so that the saved path has something to
        // lose.
        d->SetPathRecording(1);
        d->PlaceObserver(FixedPoint3{F(1), 0, 0}, FixedPoint3{0, 0, 0});
        d->PlaceObserver(FixedPoint3{F(2), F(3), 0}, FixedPoint3{0, 0, 0});
        d->SetPathRecording(0);
        d->hasCreditsText = true;
        const char text[] = "Built by the survey";
        // The size of the array includes the closing zero, which is taken off so that the text
        // holds letters alone.
        d->creditsText.assign(text, text + sizeof text - 1);
        RulerMarkerData marker;
        marker.position = F(12);
        d->preferences->Defaults()->AddMarker(marker);
        return d;
    }
};

// Saves three levels, opens them again to learn what they hold, then sorts the damaged copies into
// refused, noted, whole or lost. A lost copy, which opened silently with less in it, fails the
// test.
TEST_F(DamageSurvey, NoDamagedCopyOpensWithoutAWordWithContentGone)
{
    struct Base {
        std::string label;
        Bytes bytes;
        Content content;
    };
    // Setting the variable is enough; its value is not looked at.
    const bool full = std::getenv("KELBOR_DAMAGE_SURVEY") != nullptr;
    std::vector<Base> bases;
    // The seed also names the saved file and ends the label, so no two rows may share one.
    const struct {
        uint32_t seed;
        int objects;
        int compression;
        int embed;
    } made[] = {{3, full ? 14 : 5, 1, 0}, {4, full ? 8 : 3, 0, 0}, {5, full ? 10 : 4, 1, 1}};
    for (const auto& m : made) {
        DesignDocument* d = Level(m.seed, m.objects);
        d->preferences->Export()->SetSaveFileType(int16_t(m.embed));
        const std::string path = dir_ + "/saved" + std::to_string(m.seed) + ".GWX";
        ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, m.compression), 0);
        delete d;
        DesignDocument* back = nullptr;
        // Alerts gather in a shared list. It is emptied before opening, so that what stands there
        // afterwards comes from this file.
        PortAlerts().clear();
        ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
        // An undamaged file must open without alert or note; if it did not, a note on a damaged
        // copy would say nothing about the damage.
        EXPECT_TRUE(PortAlerts().empty());
        EXPECT_EQ(back->LeftOutNote("saved.GWX"), "");
        const std::string label = std::string(m.compression ? "compressed" : "plain")
            + (m.embed ? " embedded" : "") + " " + std::to_string(m.seed);
        // The content is taken from the reopened document, not from the one that was built, so a
        // difference that saving itself makes is not blamed on the damage.
        bases.push_back({label, ReadAll(path), Describe(back)});
        delete back;
    }
    int tried = 0, refused = 0, noted = 0, whole = 0, lost = 0, touched = 0, copies = 0;
    for (const Base& base : bases) {
        for (const Damaged& c : DamagedCopies(base.bytes, base.label)) {
            // The order of the tests matters: a copy equal to its base is dropped before the
            // counter moves. By default copies 0, 5, 10 and so on are tried, counted on through
            // the three bases.
            if (c.bytes == base.bytes || (!full && copies++ % 5 != 0))
                continue;
            ++tried;
            const std::string path = dir_ + "/bad.GWX";
            WriteAll(path, c.bytes);
            PortAlerts().clear();
            DesignDocument* d = nullptr;
            const int r = OpenDocumentFile(path.c_str(), &d);
            // Checked before the outcome is looked at, so a refused copy too must leave its file
            // as it was. It is counted apart from the four outcomes.
            if (ReadAll(path) != c.bytes) {
                ++touched;
                ADD_FAILURE() << c.name << ": the file was changed";
            }
            if (r != 0) {
                ++refused;
                continue;
            }
            // Either a note or an alert counts as a word to the user, and what is missing is then
            // not examined.
            if (!d->LeftOutNote("bad.GWX").empty() || !PortAlerts().empty()) {
                ++noted;
                delete d;
                continue;
            }
            const std::vector<std::string> gone = Missing(base.content, Describe(d));
            delete d;
            if (gone.empty()) {
                ++whole;
                continue;
            }
            ++lost;
            std::string what;
            // Four keys at most go in the message, since one lost object can take dozens with it.
            for (size_t k = 0; k < gone.size() && k < 4; ++k)
                what += " " + gone[k];
            // This failure does not end the test, so the remaining copies are still tried and the
            // figures printed.
            ADD_FAILURE() << c.name << " opened without a word, with content gone:" << what;
        }
    }
    std::printf("damaged copies tried %d: refused %d, opened with a note %d, opened whole %d, "
                "lost %d; files changed %d\n",
        tried, refused, noted, whole, lost, touched);
    // These floors catch a survey that has gone hollow, such as a generator that makes few copies
    // or a reader that hardly refuses any.
    EXPECT_GT(tried, full ? 3000 : 700);
    EXPECT_GT(refused, tried / 2);
    EXPECT_GT(noted, 0);
    EXPECT_EQ(lost, 0);
    // A tried copy must land in exactly one of the four outcomes; a new branch in the loop needs
    // its count added here.
    EXPECT_EQ(tried, refused + noted + whole + lost);
}

} // namespace survey
