/*
 * Builds small sprites in memory, damages some of them at fixed offsets, and checks what
 * SpriteFile reads, writes or refuses. Frames makes the input; a test typically writes it to a
 * temporary folder, runs edits through SpriteFile and reads the result back through LoadFrame and
 * ReadHeader or as raw bytes. The offsets rest on a 36-byte header followed by frames, each a
 * 20-byte record and its pixels. Several refusal tests compare the raw bytes as well, so an edit
 * that reports failure yet touches the sprite is caught. The file on disk is the state the calls
 * share, so their order within a test matters.
 */
#include "workstation/formats/Pcx.h"
#include "workstation/formats/SpriteFile.h"
#include "formats/TempDir.h"
#include "TestPalettes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// MakeSprite lays down the header and the first frame; later frames are appended by hand and the
// header is written again with the real count. The list must hold at least one size. Frame n is
// filled with the value n, so the pixels tell which frame was loaded. The header keeps the first
// frame's width and height, so the largest frame belongs first.
Bytes Frames(const std::vector<std::pair<int, int>>& sizes)
{
    Bytes pixels(size_t(sizes[0].first) * sizes[0].second, 1);
    Bytes s = MakeSprite(pixels.data(), sizes[0].first, sizes[0].second);
    SpriteHeader h = SpriteHeader::Parse(s.data());
    for (size_t i = 1; i < sizes.size(); ++i) {
        auto [w, hh] = sizes[i];
        PutU32(s, 0);
        // Half the width, negated and stored as a 32-bit two's complement pattern: a width of 4
        // gives -2. Integer division drops the odd pixel, so a width of 5 gives -2 as well.
        PutU32(s, uint32_t(-(w / 2)));
        PutU32(s, uint32_t(hh / 2));
        PutU32(s, uint32_t(w));
        PutU32(s, uint32_t(hh));
        s.insert(s.end(), size_t(w) * hh, uint8_t(i + 1));
    }
    h.numframes = int32_t(sizes.size());
    h.Write(s.data());
    return s;
}

} // namespace

TEST(SpriteFile, MakeSpriteLayout)
{
    Bytes px(32 * 32, 5);
    Bytes s = MakeSprite(px.data(), 32, 32);
    // 36 bytes of header, 20 of frame record and 1024 pixels.
    ASSERT_EQ(s.size(), 1080u);
    SpriteHeader h = SpriteHeader::Parse(s.data());
    EXPECT_EQ(std::string(s.begin(), s.begin() + 4), "IDSP");
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.type, 2);
    // The radius reaches from the centre to a corner: 16 squared plus 16 squared is 512.
    EXPECT_FLOAT_EQ(h.radius, float(std::sqrt(512.0)));
    EXPECT_EQ(h.numframes, 1);
    EXPECT_EQ(h.synctype, 0);
    EXPECT_EQ(GetS32(&s[40]), -16);
    EXPECT_EQ(GetS32(&s[44]), 16);
    // Odd sides are halved as integers before anything else is derived: 33 gives 16 and 17 gives
    // 8, so the radius is the root of 256 + 64 = 320, not one worked out from 16.5 and 8.5.
    Bytes odd(33 * 17, 5);
    Bytes o = MakeSprite(odd.data(), 33, 17);
    EXPECT_EQ(GetS32(&o[40]), -16);
    EXPECT_EQ(GetS32(&o[44]), 8);
    EXPECT_FLOAT_EQ(SpriteHeader::Parse(o.data()).radius, float(std::sqrt(320.0)));
}

TEST(SpriteFile, FramesAddReplaceDelete)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "torch.spr";
    TempDir::Write(path, Frames({{8, 8}, {4, 4}, {6, 6}}));
    EXPECT_TRUE(IsValidSprite(path));
    SpriteFile spr(path);
    SpriteFrame f;
    Bytes px;
    // Frames are numbered from 1, so 3 is the last one here.
    ASSERT_EQ(spr.LoadFrame(3, f, px), 1);
    EXPECT_EQ(f.width, 6u);
    EXPECT_EQ(px, Bytes(36, 3));

    // Add after frame 2 of 3: the new frame is frame 3 of 4; the header grows to the largest.
    Bytes big(10 * 2, 9);
    TempDir::Write(dir / "f.pcx", WritePcx(big.data(), 10, 2, pal.data()));
    ASSERT_EQ(spr.AddFrameFromPcx(2, dir / "f.pcx", pal.data()), 1);
    SpriteHeader h;
    ASSERT_EQ(spr.ReadHeader(h), 1);
    EXPECT_EQ(h.numframes, 4);
    // Width and height grow independently: 10 comes from the added 10 x 2 frame, 8 from the 8 x 8
    // frame already there, and no single frame measures 10 x 8.
    EXPECT_EQ(h.width, 10);
    EXPECT_EQ(h.height, 8);
    ASSERT_EQ(spr.LoadFrame(3, f, px), 1);
    EXPECT_EQ(px, big);
    EXPECT_EQ(f.originX, -5);
    EXPECT_EQ(f.originY, 1);

    // Replacing re-centres the origins even for the same picture.
    ASSERT_EQ(spr.WriteFrameInfo(1, 7, 7), 1);
    ASSERT_EQ(spr.LoadFrame(1, f, px), 1);
    EXPECT_EQ(f.originX, 7);
    Bytes same(64, 1);
    ASSERT_EQ(spr.ReplaceFrame(1, same, 8, 8), 1);
    ASSERT_EQ(spr.LoadFrame(1, f, px), 1);
    EXPECT_EQ(f.originX, -4);
    EXPECT_EQ(f.originY, 4);

    // Deleting every frame leaves a valid 36-byte sprite.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(spr.DeleteFrame(1), 1);
    // Frame 1 can be deleted four times because the frames behind it move down one number after
    // each call. Only the header is left.
    EXPECT_EQ(TempDir::Read(path).size(), 36u);
    ASSERT_EQ(spr.ReadHeader(h), 1);
    EXPECT_EQ(h.numframes, 0);
    // Adding to an empty sprite keeps the stored size.
    Bytes tiny(4, 2);
    ASSERT_EQ(spr.AddFrame(0, tiny, 2, 2), 1);
    ASSERT_EQ(spr.ReadHeader(h), 1);
    EXPECT_EQ(h.numframes, 1);
    // The header still says 10 although the only frame is now 2 x 2: deleting frames did not
    // shrink the stored size, and adding only raises it.
    EXPECT_EQ(h.width, 10);

    // The last argument is the synchronize flag, and false is stored as synctype 1.
    ASSERT_EQ(spr.WriteHeader(9, 1.5f, 2.5f, false), 1);
    ASSERT_EQ(spr.ReadHeader(h), 1);
    EXPECT_EQ(h.type, 2); // out of range: the stored type stays
    EXPECT_EQ(h.synctype, 1);
    EXPECT_FLOAT_EQ(h.beamlength, 2.5f);
}

TEST(SpriteFile, DamagedSpritesAreRefusedUntouched)
{
    TempDir dir;
    std::string path = dir / "bad.spr";
    Bytes good = Frames({{8, 8}, {4, 4}});
    std::vector<std::pair<const char*, Bytes>> cases;
    Bytes b = good;
    SetU32(&b[24], 100000);
    cases.push_back({"frame count past the end", b});
    b = good;
    // The width field lies 12 bytes into the frame record, which starts at 36. A frame of 65536 x
    // 8 would need 524288 bytes, while the whole sprite has 156.
    SetU32(&b[36 + 12], 0x10000);
    cases.push_back({"first frame larger than the file", b});
    b = good;
    SetU32(&b[36], 1);
    cases.push_back({"frame group", b});
    cases.push_back({"cut short", Bytes(good.begin(), good.end() - 3)});
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TempDir::Write(path, bytes);
        FileMessage msg;
        Bytes one(1, 1);
        // The frame goes in after frame 1, yet damage in frame 2 must stop it too, as in the
        // cut-short case: the frames behind the insertion point have to be sound before the file
        // is rewritten.
        EXPECT_EQ(SpriteFile(path).AddFrame(1, one, 1, 1, &msg), 0);
        EXPECT_FALSE(msg.text.empty());
        EXPECT_EQ(TempDir::Read(path), bytes);
    }
    // The cut-short last frame still shows, padded, with its message.
    TempDir::Write(path, Bytes(good.begin(), good.end() - 3));
    SpriteFrame f;
    Bytes px;
    FileMessage msg;
    ASSERT_EQ(SpriteFile(path).LoadFrame(2, f, px, &msg), 1);
    EXPECT_EQ(msg.text, "Didn't read in proper size for sprite.");
    EXPECT_EQ(px.size(), 16u);
    // 13 of the 16 pixels are stored. Stored ones have the value 2, so a 0 at the end can only be
    // padding.
    EXPECT_EQ(px[15], 0);
}

TEST(SpriteFile, FrameCountAlwaysMatchesTheFramesWritten)
{
    TempDir dir;
    std::string path = dir / "s.spr";
    Bytes one(1, 7);
    // Adding "after frame 0" of a sprite that has frames names no frame: refused, nothing written.
    Bytes good = Frames({{8, 8}});
    TempDir::Write(path, good);
    EXPECT_EQ(SpriteFile(path).AddFrame(0, one, 1, 1), 0);
    EXPECT_EQ(TempDir::Read(path), good);
    // An empty sprite: the rebuilt header counts the frame it holds.
    Bytes empty = Frames({{8, 8}});
    empty.resize(kSpriteHeaderSize);
    SetU32(&empty[24], 0);
    TempDir::Write(path, empty);
    ASSERT_EQ(SpriteFile(path).AddFrame(0, one, 1, 1), 1);
    SpriteHeader h;
    ASSERT_EQ(SpriteFile(path).ReadHeader(h), 1);
    EXPECT_EQ(h.numframes, 1);
    // 36 + 20 + 1 = 57 bytes.
    EXPECT_EQ(TempDir::Read(path).size(), kSpriteHeaderSize + kSpriteFrameSize + 1);
}

// A frame count that is negative, or more than the file can hold, is damage: the sprite is
// refused with what is wrong by every reader, the header's too, and no edit writes over it (a
// count of -1 read as no frames let Add rewrite a sprite as the one new frame).
TEST(SpriteFile, ANegativeOrImpossibleFrameCountIsRefusedAndNeverRewritten)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "neg.spr";
    std::string picture = dir / "new.pcx";
    Bytes small(16, 3);
    ASSERT_EQ(SavePcxFile(picture, small.data(), 4, 4, pal.data(), nullptr), 1);
    // One 64 x 64 frame makes 4152 bytes. Behind the header there is room for 205 bare frame
    // records, so a check of the count against the file size alone would let a count of 2 pass;
    // finding "only 1" takes the frame's pixels into account.
    const Bytes good = Frames({{64, 64}});
    const struct {
        int32_t count;
        const char* text;
    } cases[] = {
        {-1, "The sprite file is damaged: its frame count is negative."},
        {INT32_MIN, "The sprite file is damaged: its frame count is negative."},
        {2, "The sprite file is damaged: its header counts 2 frames, but the file holds only 1."},
        {INT32_MAX,
            "The sprite file is damaged: its header counts 2147483647 frames, but the file holds "
            "only 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes b = good;
        SetU32(&b[24], uint32_t(c.count));
        TempDir::Write(path, b);
        const SpriteFile spr(path);
        SpriteHeader h;
        FileMessage msg;
        EXPECT_EQ(spr.ReadHeader(h, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, path);
        // Position 0 is accepted for a sprite without frames and position 1 for one with a single
        // frame. Both are tried, so a damaged count cannot slip through by being taken for either.
        for (int after : {0, 1}) {
            msg = {};
            EXPECT_EQ(spr.AddFrameFromPcx(after, picture, pal.data(), &msg), 0);
            EXPECT_EQ(msg.text, c.text);
        }
        msg = {};
        EXPECT_EQ(spr.DeleteFrame(1, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        msg = {};
        EXPECT_EQ(spr.WriteHeader(1, 5.0f, 0.0f, true, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(TempDir::Read(path), b) << "the sprite is left as it was";
    }
}

TEST(SpriteFile, AnImpossibleCutShortFrameIsNotPadded)
{
    TempDir dir;
    std::string path = dir / "huge.spr";
    Bytes s = Frames({{2, 2}});
    // 65536 x 65536 is 2 to the power of 32, which wraps to 0 in 32-bit arithmetic and would then
    // seem to fit. The frame must be refused before a buffer is sized from it, although a
    // plausible frame cut short is padded.
    SetU32(&s[36 + 12], 0x10000); // the only frame claims 65536 x 65536 pixels
    SetU32(&s[36 + 16], 0x10000);
    TempDir::Write(path, s);
    SpriteFrame f;
    Bytes px;
    FileMessage msg;
    EXPECT_EQ(SpriteFile(path).LoadFrame(1, f, px, &msg), 0);
    EXPECT_EQ(msg.text, "Couldn't open the sprite file!");
    EXPECT_TRUE(px.empty());
}

TEST(SpriteFile, ANegativeFrameCountIsReported)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "neg.spr";
    Bytes b = Frames({{4, 4}});
    SetU32(&b[24], uint32_t(-1));
    TempDir::Write(path, b);
    FileMessage msg;
    EXPECT_EQ(SpriteFile(path).ExportFrame(1, dir / "out.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "The sprite file is damaged: its frame count is negative.");
    EXPECT_EQ(msg.caption, path);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pcx"));
    // A frame the sprite does not have is named.
    TempDir::Write(path, Frames({{4, 4}}));
    // Cleared so that the text of the previous failure cannot satisfy the next check.
    msg = {};
    EXPECT_EQ(SpriteFile(path).ExportFrame(2, dir / "out.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "There is no frame 2 in this sprite.");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pcx"));
}

// A side longer than any sprite file can hold, in the header or in a frame (one of no rows too),
// is damage, refused with what is wrong and never rewritten; a sprite without frames reads with
// a note.
TEST(SpriteFile, SizesNoSpriteFileCanHoldAreRefused)
{
    TempDir dir;
    std::string path = dir / "s.spr";
    const Bytes good = Frames({{4, 4}});
    const struct {
        size_t at;
        uint32_t width, height;
        const char* text;
    } cases[] = {
        {16, 0x7FFFFFFFu, 4,
            "The sprite file is damaged: its header gives a largest frame of 2147483647 x 4, more "
            "than a sprite file can hold."},
        {16, 4, 0x7FFFFFFFu,
            "The sprite file is damaged: its header gives a largest frame of 4 x 2147483647, more "
            "than a sprite file can hold."},
        {16, 0xFFFFFFFFu, 4, "The sprite file is damaged: its header gives a largest frame of -1 x 4."},
        {36 + 12, 0x7FFFFFFFu, 0,
            "The sprite file is damaged: frame 1 is 2147483647 x 0, more than a sprite file can "
            "hold."},
        {36 + 12, 0, 0xFFFFFFFFu,
            "The sprite file is damaged: frame 1 is 0 x 4294967295, more than a sprite file can "
            "hold."},
    };
    // Offset 16 is the header's width and 48 the width of frame 1, each with its height 4 bytes
    // later. The header's sides are signed, so 0xFFFFFFFF is reported as -1, while a frame's are
    // unsigned and give 4294967295. With one side 0 the area is 0 and needs no bytes, so each side
    // has to be checked by itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes b = good;
        SetU32(&b[c.at], c.width);
        SetU32(&b[c.at + 4], c.height);
        TempDir::Write(path, b);
        SpriteHeader h;
        FileMessage msg;
        EXPECT_EQ(SpriteFile(path).ReadHeader(h, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, path);
        msg = {};
        Bytes one(1, 1);
        EXPECT_EQ(SpriteFile(path).AddFrame(1, one, 1, 1, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(TempDir::Read(path), b);
    }
    Bytes empty = good;
    empty.resize(kSpriteHeaderSize);
    SetU32(&empty[24], 0);
    TempDir::Write(path, empty);
    SpriteHeader h;
    FileMessage msg;
    // Success with a text: the message is a note here, so a caller has to go by the result and not
    // by whether the text is empty.
    EXPECT_EQ(SpriteFile(path).ReadHeader(h, &msg), 1);
    EXPECT_EQ(msg.text, "This sprite has no frames: the game cannot show it until one is added.");
}
