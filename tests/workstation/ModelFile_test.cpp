#include "workstation/formats/ModelFile.h"
#include "workstation/formats/Pcx.h"
#include "formats/TempDir.h"
#include "TestPalettes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const Bytes kModelRest = {'g', 'e', 'o', 'm', 'e', 't', 'r', 'y'};

Bytes MakeModel(int w, int h, const std::vector<uint8_t>& skinValues, uint32_t version = 6)
{
    Bytes m(kModelHeaderSize, 0);
    std::memcpy(m.data(), "IDPO", 4);
    SetU32(&m[4], version);
    SetU32(&m[48], uint32_t(skinValues.size()));
    SetU32(&m[52], uint32_t(w));
    SetU32(&m[56], uint32_t(h));
    SetU32(&m[76], 8);
    for (uint8_t v : skinValues) {
        PutU32(m, 0);
        m.insert(m.end(), size_t(w) * h, v);
    }
    m.insert(m.end(), kModelRest.begin(), kModelRest.end());
    return m;
}

// The same with skin `group` (1-based) a group of one picture: its type 1, its count 1 and one
// interval before the pixels.
Bytes MakeGrouped(int w, int h, const std::vector<uint8_t>& skinValues, size_t group)
{
    Bytes m = MakeModel(w, h, skinValues);
    const size_t at = kModelHeaderSize + (group - 1) * (4 + size_t(w) * h);
    SetU32(&m[at], 1);
    Bytes inserted(8, 0);
    SetU32(&inserted[0], 1);
    SetF32(&inserted[4], 0.1f);
    m.insert(m.begin() + ptrdiff_t(at + 4), inserted.begin(), inserted.end());
    return m;
}

} // namespace

TEST(ModelFile, CheckOffsetsAndFlags)
{
    TempDir dir;
    TempDir::Write(dir / "a.mdl", MakeModel(2, 2, {1}, 5));
    EXPECT_FALSE(IsValidModel(dir / "a.mdl"));
    TempDir::Write(dir / "a.mdl", MakeModel(2, 2, {1}, 6));
    EXPECT_TRUE(IsValidModel(dir / "a.mdl"));
    TempDir::Write(dir / "a.mdl", MakeModel(2, 2, {1}, 0x80000000u));
    EXPECT_TRUE(IsValidModel(dir / "a.mdl"));
    EXPECT_EQ(ModelSkinOffset(3, 64, 48), 6240u);

    EXPECT_EQ(ModelTrailIndex(8), 7);
    EXPECT_EQ(ModelFlagsFromChoice(8, 4, true), 72u); // fire trail and rotate
    EXPECT_EQ(ModelTrailIndex(2 | 64), 4); // the highest trail bit wins
    EXPECT_EQ(ModelFlagsFromChoice(2 | 64, 4, false), 64u);
    EXPECT_EQ(ModelFlagsFromChoice(0x1000 | 2, 7, false), 0x1000u); // other bits kept
}

TEST(ModelFile, SkinEdits)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "m.mdl";
    TempDir::Write(path, MakeModel(4, 2, {1, 2, 3}));
    ModelFile mdl(path);
    Bytes px;
    ASSERT_EQ(mdl.LoadSkin(3, px), 1);
    EXPECT_EQ(px, Bytes(8, 3));
    Bytes nine(8, 9);
    TempDir::Write(dir / "s.pcx", WritePcx(nine.data(), 4, 2, pal.data()));
    // Add after skin 1 of 3: old 1, new, old 2, old 3, then the rest.
    ASSERT_EQ(mdl.AddSkin(1, dir / "s.pcx", pal.data()), 1);
    Bytes expected = MakeModel(4, 2, {1, 9, 2, 3});
    EXPECT_EQ(TempDir::Read(path), expected);
    // Replace in place: only the pixels change.
    Bytes five(8, 5);
    TempDir::Write(dir / "r.pcx", WritePcx(five.data(), 4, 2, pal.data()));
    ASSERT_EQ(mdl.ImportSkin(2, dir / "r.pcx", pal.data()), 1);
    EXPECT_EQ(TempDir::Read(path), MakeModel(4, 2, {1, 5, 2, 3}));
    // A picture of another size is refused.
    Bytes other(9, 1);
    TempDir::Write(dir / "o.pcx", WritePcx(other.data(), 3, 3, pal.data()));
    FileMessage msg;
    EXPECT_EQ(mdl.ImportSkin(1, dir / "o.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "Pcx file is not of same dimensions as model skin!");
    // Delete keeps the rest and writes the skin types as 0.
    ASSERT_EQ(mdl.DeleteSkin(1), 1);
    EXPECT_EQ(TempDir::Read(path), MakeModel(4, 2, {5, 2, 3}));
    // A model without skins gets the new one as its only skin.
    TempDir::Write(path, MakeModel(4, 2, {}));
    ASSERT_EQ(mdl.AddSkin(0, dir / "s.pcx", pal.data()), 1);
    EXPECT_EQ(TempDir::Read(path), MakeModel(4, 2, {9}));

    ModelHeader h;
    ASSERT_EQ(mdl.ReadHeader(h), 1);
    h.flags = 72;
    h.radius = 3.5f;
    ASSERT_EQ(mdl.WriteHeader(h, false), 1);
    ASSERT_EQ(mdl.ReadHeader(h), 1);
    EXPECT_EQ(h.flags, 72u);
    EXPECT_EQ(h.synctype, 1);
    EXPECT_FLOAT_EQ(h.radius, 3.5f);
}

TEST(ModelFile, SkinGroupsAndDamageAreRefused)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "m.mdl";
    Bytes grouped = MakeGrouped(2, 2, {1, 2}, 1);
    TempDir::Write(path, grouped);
    Bytes px(4, 3);
    TempDir::Write(dir / "s.pcx", WritePcx(px.data(), 2, 2, pal.data()));
    FileMessage msg;
    EXPECT_EQ(ModelFile(path).AddSkin(1, dir / "s.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "This model holds skin groups, which cannot be edited.");
    EXPECT_EQ(ModelFile(path).DeleteSkin(1), 0);
    EXPECT_EQ(TempDir::Read(path), grouped);
    // Export says why it cannot, and writes nothing.
    struct Export {
        int skin;
        const char* text;
    };
    const Export exports[] = {
        {1, "This skin lies in a skin group, which cannot be shown or exported."},
        {3, "There is no skin 3 in this model."},
        {0, "There is no skin 0 in this model."},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.skin);
        msg = {};
        EXPECT_EQ(ModelFile(path).ExportSkin(e.skin, dir / "out.pcx", pal.data(), &msg), 0);
        EXPECT_EQ(msg.text, e.text);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pcx"));
    }
    // A skin in front of the first group still exports.
    Bytes later = MakeGrouped(2, 2, {1, 2}, 2);
    TempDir::Write(path, later);
    EXPECT_EQ(ModelFile(path).ExportSkin(1, dir / "one.pcx", pal.data()), 1);
    msg = {};
    EXPECT_EQ(ModelFile(path).ExportSkin(2, dir / "two.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "This skin lies in a skin group, which cannot be shown or exported.");

    Bytes huge = MakeModel(2, 2, {1});
    SetU32(&huge[52], 0x10000);
    SetU32(&huge[56], 0x10000);
    TempDir::Write(path, huge);
    EXPECT_EQ(ModelFile(path).DeleteSkin(1, &msg), 0);
    EXPECT_EQ(msg.text,
        "The model file is damaged: its header counts 1 skin of 65536 x 65536, but the file "
        "holds only 0.");
    EXPECT_EQ(TempDir::Read(path), huge);
}

// Skins that run past the end of the file are damage, said as such by every reader (never the
// bare "Couldn't open the model file!"), and nothing is written.
TEST(ModelFile, SkinsPastTheEndSayWhatIsWrong)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "m.mdl";
    Bytes px(4, 3);
    TempDir::Write(dir / "s.pcx", WritePcx(px.data(), 2, 2, pal.data()));
    const struct {
        size_t at;
        uint32_t value;
        size_t cut;
        const char* text;
    } cases[] = {
        {48, 1000, kModelRest.size(),
            "The model file is damaged: its header counts 1000 skins of 2 x 2, but the file "
            "holds only 2."},
        {52, 300, 0,
            "The model file is damaged: its header counts 2 skins of 300 x 2, but the file "
            "holds only 0."},
        {48, 2, 4 + kModelRest.size(), // the second skin cut short
            "The model file is damaged: its header counts 2 skins of 2 x 2, but the file holds "
            "only 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes model = MakeModel(2, 2, {1, 2});
        SetU32(&model[c.at], c.value);
        model.resize(model.size() - c.cut);
        TempDir::Write(path, model);
        const ModelFile m(path);
        Bytes pixels;
        FileMessage msg;
        EXPECT_EQ(m.LoadSkin(1, pixels, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, path);
        msg = {};
        EXPECT_EQ(m.AddSkin(1, dir / "s.pcx", pal.data(), &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        msg = {};
        EXPECT_EQ(m.DeleteSkin(1, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        msg = {};
        EXPECT_EQ(m.ImportSkin(1, dir / "s.pcx", pal.data(), &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(TempDir::Read(path), model);
    }
}

// A header with a negative count, or one the file cannot hold, is refused with what is wrong,
// before anything is shown.
TEST(ModelFile, ImpossibleCountsAreRefusedAsDamage)
{
    TempDir dir;
    std::string path = dir / "m.mdl";
    const struct {
        size_t at;
        uint32_t value;
        const char* text;
    } cases[] = {
        {68, 0xFFFFFFFFu, "The model file is damaged: its header counts -1 frames."},
        {60, 0xFFFFFFFFu, "The model file is damaged: its header counts -1 vertices."},
        {64, 0xFFFFFFFFu, "The model file is damaged: its header counts -1 triangles."},
        {48, 0xFFFFFFFFu, "The model file is damaged: its header counts -1 skins."},
        {56, 0xFFFFFFFFu, "The model file is damaged: its header gives a skin size of 2 x -1."},
        // In a file of 116 bytes.
        {48, 0x7FFFFFFFu,
            "The model file is damaged: its header counts 2147483647 skins of 2 x 2, but the "
            "file holds only 2."},
        {68, 0x7FFFFFFFu,
            "The model file is damaged: its header counts 2147483647 frames, more than the file "
            "holds."},
        {60, 0x7FFFFFFFu,
            "The model file is damaged: its header counts 2147483647 vertices, more than the "
            "file holds."},
        {64, 0x7FFFFFFFu,
            "The model file is damaged: its header counts 2147483647 triangles, more than the "
            "file holds."},
        {68, 1, "The model file is damaged: its header counts 1 frame, more than the file holds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes model = MakeModel(2, 2, {1, 2});
        model.resize(116, 0);
        SetU32(&model[c.at], c.value);
        TempDir::Write(path, model);
        ModelHeader header;
        FileMessage msg;
        EXPECT_EQ(ModelFile(path).ReadHeader(header, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, path);
        msg = {};
        EXPECT_EQ(ModelFile(path).DeleteSkin(1, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(TempDir::Read(path), model);
    }
    // Counts the file holds exactly: 1 vertex (12 bytes), 1 triangle (16) and 1 frame of it
    // (28 + 4).
    ModelHeader header;
    Bytes model = MakeModel(2, 2, {1});
    model.resize(model.size() - kModelRest.size());
    for (size_t at : {60, 64, 68})
        SetU32(&model[at], 1);
    model.resize(model.size() + 12 + 16 + 32, 0);
    TempDir::Write(path, model);
    EXPECT_EQ(ModelFile(path).ReadHeader(header), 1);
    model.pop_back();
    TempDir::Write(path, model);
    EXPECT_EQ(ModelFile(path).ReadHeader(header), 0);
}

// Every header field a rewrite does not edit keeps its bytes: odd floats (a signalling NaN, -0, a
// denormal), the geometry counts, a version above 6 and the size word nobody reads.
TEST(ModelFile, HeaderBytesSurviveEveryRewrite)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "m.mdl";
    Bytes model = MakeModel(2, 2, {1, 2});
    const struct {
        size_t at;
        uint32_t value;
    } fields[] = {{4, 0x0000000Fu}, {8, 0x3FC00000u}, {12, 0x80000000u}, {16, 0x7F800001u},
        {20, 0x7FC12345u}, {24, 0x00000001u}, {28, 0xC2F6E979u}, {32, 0xFF800000u},
        {36, 0x41200000u}, {40, 0x807FFFFFu}, {44, 0x7FBFFFFFu}, {60, 0x00000102u},
        {64, 0x00000304u}, {68, 0x00000005u}, {72, 2}, {76, 0x12345678u}, {80, 0xDEADBEEFu}};
    for (const auto& f : fields)
        SetU32(&model[f.at], f.value);
    // Room for the geometry counted: 258 vertices, 772 triangles, 5 frames.
    model.resize(model.size() + 258 * 12 + 772 * 16 + 5 * (28 + 4 * 258), 0x5A);
    TempDir::Write(path, model);
    const ModelFile mdl(path);
    const Bytes header(model.begin(), model.begin() + kModelHeaderSize);

    Bytes written(kModelHeaderSize);
    ModelHeader::Parse(header.data()).Write(written.data());
    EXPECT_EQ(written, header);

    // Exit with the values as read: only the sync type changes (2 is stored back as 1).
    ModelHeader read;
    ASSERT_EQ(mdl.ReadHeader(read), 1);
    ASSERT_EQ(mdl.WriteHeader(read, false), 1);
    Bytes expected = model;
    SetU32(&expected[72], 1);
    EXPECT_EQ(TempDir::Read(path), expected);

    // Adding and deleting a skin change the skin count alone.
    TempDir::Write(dir / "s.pcx", WritePcx(Bytes(4, 9).data(), 2, 2, pal.data()));
    ASSERT_EQ(mdl.AddSkin(2, dir / "s.pcx", pal.data()), 1);
    Bytes grown = TempDir::Read(path);
    ASSERT_GE(grown.size(), kModelHeaderSize);
    Bytes expectedHeader(expected.begin(), expected.begin() + kModelHeaderSize);
    SetU32(&expectedHeader[48], 3);
    EXPECT_EQ(Bytes(grown.begin(), grown.begin() + kModelHeaderSize), expectedHeader);
    ASSERT_EQ(mdl.DeleteSkin(3), 1);
    EXPECT_EQ(TempDir::Read(path), expected);
}
