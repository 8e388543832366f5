// WAVE files, PlaySound and MessageBeep on the headless desktop (silent, timed on the test
// clock), and the WinHelp stand-in.
#include "kernel_fixture.h"
#include "win32/testing.h"
#include "win32/media/wave.h"
#include "win32/testing_media.h"

#include <cstring>
#include <string>

namespace {

// Appends the value lowest byte first, as RIFF files store numbers, whatever the byte order of the
// machine: 800 is 0x320 and becomes 20 03 00 00.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s += (char)(v >> (8 * i));
}
// The 16-bit counterpart of Put32, also lowest byte first.
void Put16(std::string& s, uint16_t v)
{
    s += (char)v;
    s += (char)(v >> 8);
}

// Builds a chunk from a four-character id, the body length and the body. An odd body gets a pad
// byte that the length does not count: "abc" has length 3 but the chunk takes 4 + 4 + 3 + 1 = 12
// bytes. id must have at least four characters, as exactly four are copied.
std::string Chunk(const char* id, const std::string& body)
{
    std::string c(id, 4);
    Put32(c, (uint32_t)body.size());
    c += body;
    if (body.size() & 1)
        c += '\0';
    return c;
}

// Makes a 16-byte format body, 24 bytes with its chunk header. A negative align means the matching
// frame size, channels * bits / 8, so 2 channels of 16 bits give 4; any other number is written as
// it is, which lets a test give a wrong one.
std::string Fmt(int tag, int channels, int rate, int bits, int align = -1)
{
    std::string f;
    Put16(f, (uint16_t)tag);
    Put16(f, (uint16_t)channels);
    Put32(f, (uint32_t)rate);
    Put32(f, (uint32_t)(rate * channels * bits / 8));
    Put16(f, (uint16_t)(align < 0 ? channels * bits / 8 : align));
    Put16(f, (uint16_t)bits);
    return Chunk("fmt ", f);
}

// Wraps chunks in the RIFF header. The size counts "WAVE" and the chunks but not the first 8
// bytes; sizeAdjust falsifies only that number and leaves the bytes alone, so the declared end and
// the real end can differ.
std::string Riff(const std::string& chunks, int sizeAdjust = 0)
{
    std::string r = "RIFF";
    Put32(r, (uint32_t)(4 + chunks.size() + sizeAdjust));
    return r + "WAVE" + chunks;
}

// A complete PCM file with the given number of frames, all sample bytes alike. The order of the
// arguments differs from Fmt: the rate comes first here, and the channels come before it there.
std::string Wave(int rate, int channels, int bits, int frames)
{
    return Riff(Fmt(1, channels, rate, bits)
        + Chunk("data", std::string((size_t)frames * channels * bits / 8, '\x40')));
}

} // namespace

// Runs ParseWave over files built by the helpers above, each with one property under test, and
// compares the error and, for playable files, the frame count.
TEST(Wave, AcceptsPlayablePcmAndRefusesTheRest)
{
    std::string data10(10, 'x');
    // Some sizes worth tracing: 9 data bytes at 4 bytes a frame give 2 frames and one byte
    // dropped. With the RIFF size cut by 6, the data starts at byte 44 but the file is declared to
    // end at 48, too early for 10 bytes. The huge chunk claims 0xFFFFFFF0 bytes, which would wrap
    // a 32-bit offset and seem to fit if the reader added before comparing.
    struct Case {
        const char* what;
        std::string bytes;
        media::WaveError want;
        size_t frames;
    } cases[] = {
        {"8-bit mono", Wave(8000, 1, 8, 100), media::WaveError::None, 100},
        {"16-bit stereo", Wave(44100, 2, 16, 7), media::WaveError::None, 7},
        {"odd chunk padded before the data",
            Riff(Fmt(1, 1, 8000, 8) + Chunk("LIST", "abc") + Chunk("data", data10)),
            media::WaveError::None, 10},
        {"a partial frame is dropped", Riff(Fmt(1, 2, 8000, 16) + Chunk("data", std::string(9, 0))),
            media::WaveError::None, 2},
        {"bytes after the RIFF end are ignored", Wave(8000, 1, 8, 4) + "junkjunk",
            media::WaveError::None, 4},
        {"not RIFF", "RIFX" + Wave(8000, 1, 8, 4).substr(4), media::WaveError::NotRiff, 0},
        {"too short", "RIFF", media::WaveError::NotRiff, 0},
        {"data past the end", Wave(8000, 1, 8, 100).substr(0, 100), media::WaveError::Truncated, 0},
        {"RIFF size cuts the data", Riff(Fmt(1, 1, 8000, 8) + Chunk("data", data10), -6),
            media::WaveError::Truncated, 0},
        {"huge chunk", Riff(Fmt(1, 1, 8000, 8) + std::string("data\xF0\xFF\xFF\xFF", 8)),
            media::WaveError::Truncated, 0},
        {"format too short", Riff(Chunk("fmt ", "abcd") + Chunk("data", data10)),
            media::WaveError::Truncated, 0},
        {"data before format", Riff(Chunk("data", data10) + Fmt(1, 1, 8000, 8)),
            media::WaveError::NoFormat, 0},
        {"no data", Riff(Fmt(1, 1, 8000, 8)), media::WaveError::NoData, 0},
        {"float samples", Riff(Fmt(3, 1, 8000, 32) + Chunk("data", data10)),
            media::WaveError::Unsupported, 0},
        {"compressed", Riff(Fmt(2, 1, 8000, 4) + Chunk("data", data10)),
            media::WaveError::Unsupported, 0},
        {"no channels", Riff(Fmt(1, 0, 8000, 8) + Chunk("data", data10)),
            media::WaveError::Unsupported, 0},
        {"rate zero", Riff(Fmt(1, 1, 0, 8) + Chunk("data", data10)), media::WaveError::Unsupported,
            0},
        {"wrong block align", Riff(Fmt(1, 2, 8000, 16, 3) + Chunk("data", data10)),
            media::WaveError::Unsupported, 0},
        // A RIFF size under 4 ends before "WAVE" does: the reader must not count from there.
        {"RIFF size 0", Riff("", -4), media::WaveError::Truncated, 0},
        {"RIFF size 1", Riff("", -3), media::WaveError::Truncated, 0},
        {"RIFF size 2", Riff("", -2), media::WaveError::Truncated, 0},
        {"RIFF size 3", Riff("", -1), media::WaveError::Truncated, 0},
        {"RIFF size 0 before whole chunks",
            Riff(Fmt(1, 1, 8000, 8) + Chunk("data", data10),
                -(int)(4 + Fmt(1, 1, 8000, 8).size() + Chunk("data", data10).size())),
            media::WaveError::Truncated, 0},
        {"RIFF size 4: no chunks", Riff(""), media::WaveError::NoFormat, 0},
        {"chunk header cut by the RIFF size", Riff(Fmt(1, 1, 8000, 8) + "data", -4),
            media::WaveError::NoData, 0},
        {"odd last chunk without its pad byte",
            Riff(Fmt(1, 1, 8000, 8) + Chunk("data", std::string(9, 'x')), -1),
            media::WaveError::None, 9},
    };
    for (const Case& c : cases) {
        // Copied into a vector of exactly the file's length, which must outlive s because the
        // parsed sound points into it.
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        media::WaveSound s;
        EXPECT_EQ(media::ParseWave(bytes.data(), bytes.size(), &s), c.want) << c.what;
        if (c.want == media::WaveError::None) {
            EXPECT_EQ(s.Frames(), c.frames) << c.what;
            // The samples must lie wholly inside the input: the parser hands out a view of the
            // caller's bytes, not a copy.
            EXPECT_GE(s.samples, bytes.data()) << c.what;
            EXPECT_LE(s.samples + s.bytes, bytes.data() + bytes.size()) << c.what;
        }
    }
}

namespace {

// Puts a valid and a malformed sound file on disk and takes over the tick count, so that playing
// time passes only when a test advances the clock.
class SoundTest : public KernelFolder {
protected:
    void SetUp() override
    {
        KernelFolder::SetUp();
        TestClearSoundLog();
        TestSetTickCount(5000);
        WriteBytes("Sounds/Door.wav", Wave(8000, 1, 8, 800)); // 100 ms
        WriteBytes("bad.wav", "RIFF\x10\0\0\0WAVEjunk");
    }
    void TearDown() override
    {
        // Stops whatever still plays while the test clock is in force; the clock is released
        // afterwards, and the folder is left to the base class last.
        PlaySoundA(nullptr, nullptr, SND_PURGE);
        TestClearSoundLog();
        TestReleaseClock();
        KernelFolder::TearDown();
    }
    // Takes a snapshot of the current sound and drops the result of TestCurrentSound; tests that
    // need to know whether there is a sound at all call that function themselves.
    TestSoundInfo Now()
    {
        TestSoundInfo info;
        TestCurrentSound(&info);
        return info;
    }
};

} // namespace

TEST_F(SoundTest, FilesPlayForTheirLengthOnTheClock)
{
    // Spelled as the programs spell it: backslashes and another case.
    std::string spelled = folder + "\\SOUNDS\\door.WAV";
    ASSERT_TRUE(PlaySoundA(spelled.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
    TestSoundInfo info = Now();
    EXPECT_TRUE(info.playing);
    EXPECT_FALSE(info.isDefault);
    EXPECT_EQ(info.rate, 8000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.bits, 8);
    EXPECT_EQ(info.frames, 800u);
    // 800 frames at 8000 a second last 100 ms: the sound still plays at 99 and has ended at
    // exactly 100.
    TestAdvanceClock(99);
    EXPECT_TRUE(Now().playing);
    TestAdvanceClock(1);
    EXPECT_FALSE(Now().playing);
    // Synchronous play returns at once on a desktop without sound output.
    EXPECT_TRUE(PlaySoundA(Path("Sounds/Door.wav").c_str(), nullptr, SND_FILENAME | SND_SYNC));
    // Both plays are logged, the asynchronous one and the synchronous one, though neither made a
    // noise.
    EXPECT_EQ(TestSoundLog().size(), 2u);
}

// SND_NODEFAULT decides what a missing or malformed file does: with it the call fails silently,
// without it the default beep plays and the call succeeds. A known system alias beeps even with
// the flag, while an unknown one fails.
TEST_F(SoundTest, MissingOrMalformedSoundsFailOrBeepAsAskedFor)
{
    struct Case {
        std::string name;
        DWORD flags;
        BOOL result;
        bool beeped;
    } cases[] = {
        {Path("none.wav"), SND_FILENAME | SND_ASYNC | SND_NODEFAULT, FALSE, false},
        {Path("bad.wav"), SND_FILENAME | SND_ASYNC | SND_NODEFAULT, FALSE, false},
        {Path("none.wav"), SND_FILENAME | SND_ASYNC, TRUE, true},
        {Path("bad.wav"), SND_FILENAME | SND_ASYNC, TRUE, true},
        {"SystemAsterisk", SND_ALIAS | SND_ASYNC | SND_NODEFAULT, TRUE, true},
        {"NoSuchAlias", SND_ALIAS | SND_ASYNC | SND_NODEFAULT, FALSE, false},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so its size is 0 or 1 and shows this call alone.
        TestClearSoundLog();
        EXPECT_EQ(PlaySoundA(c.name.c_str(), nullptr, c.flags), c.result) << c.name;
        auto log = TestSoundLog();
        // An assertion rather than an expectation, because log[0] is read next and must exist.
        ASSERT_EQ(log.size(), c.beeped ? 1u : 0u) << c.name;
        if (c.beeped) {
            EXPECT_TRUE(log[0].isDefault) << c.name;
        }
    }
}

TEST_F(SoundTest, LoopsStopAndNoStop)
{
    std::string door = Path("Sounds/Door.wav");
    EXPECT_FALSE(PlaySoundA(door.c_str(), nullptr, SND_FILENAME | SND_LOOP)); // loop needs async
    ASSERT_TRUE(PlaySoundA(door.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
    // A minute is 600 times the length of the sound, so only looping can keep it playing.
    TestAdvanceClock(60000);
    EXPECT_TRUE(Now().playing);
    EXPECT_TRUE(Now().loop);
    // Another sound may not stop it when asked not to; a beep does not stop it either.
    EXPECT_FALSE(PlaySoundA(door.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(Now().loop);
    auto log = TestSoundLog();
    // The looping sound and the beep are the two entries; the calls that were refused leave none.
    ASSERT_EQ(log.size(), 2u);
    // MB_ICONEXCLAMATION is 0x30, which the log spells in decimal as 48.
    EXPECT_EQ(log[1].source, "MessageBeep 48");
    // Stopping: no sound, synchronously.
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, SND_SYNC));
    TestSoundInfo info;
    EXPECT_FALSE(TestCurrentSound(&info));
    // A new sound replaces the looping one.
    ASSERT_TRUE(PlaySoundA(door.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
    ASSERT_TRUE(PlaySoundA(door.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(Now().loop);
    // With SND_PURGE the name is not played: the call only stops the current sound.
    EXPECT_TRUE(PlaySoundA("anything", nullptr, SND_PURGE));
    EXPECT_FALSE(TestCurrentSound(&info));
}

TEST_F(SoundTest, ResourcesAndMemory)
{
    HMODULE self = GetModuleHandleA(nullptr);
    // The wave comes from a resource of the running program itself, and the log source is its
    // resource name.
    ASSERT_TRUE(PlaySoundA("BEEPWAVE", self, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
    EXPECT_EQ(Now().frames, 800u);
    EXPECT_EQ(Now().source, "BEEPWAVE");
    EXPECT_FALSE(PlaySoundA("NOWAVE", self, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT));
    // A number is no file name.
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCE(7), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
    EXPECT_FALSE(PlaySoundA(MAKEINTRESOURCE(7), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT));
    // 11025 frames at 22050 a second last 500 ms. An asynchronous memory sound uses the caller's
    // bytes, so the string has to live until the clock has passed the end.
    std::string bytes = Wave(22050, 2, 16, 11025);
    ASSERT_TRUE(PlaySoundA(bytes.data(), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
    EXPECT_EQ(Now().frames, 11025u);
    EXPECT_EQ(Now().channels, 2);
    TestAdvanceClock(499);
    EXPECT_TRUE(Now().playing);
    TestAdvanceClock(1);
    EXPECT_FALSE(Now().playing);
}

// ---------------------------------------------------------------------------------------------
// WinHelp.

namespace {

// Gives the WinHelp tests a fresh 800 by 600 desktop, an empty message box log and a window class
// for owner windows.
class HelpTest : public KernelFolder {
protected:
    void SetUp() override
    {
        KernelFolder::SetUp();
        TestResetDesktop(800, 600);
        TestClearMessageBoxLog();
        WNDCLASSA wc{};
        // The class may still be registered from an earlier test in the same process, and
        // registering it twice would fail.
        if (!GetClassInfoA(nullptr, "HelpOwner", &wc)) {
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "HelpOwner";
            ASSERT_NE(RegisterClassA(&wc), 0);
        }
    }
    void TearDown() override
    {
        // Closes the help window through the API first, before the desktop under it is reset.
        WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
        TestResetDesktop(800, 600);
        KernelFolder::TearDown();
    }
    HWND Top(const char* title, int x, int y, int w, int h)
    {
        return CreateWindowExA(0, "HelpOwner", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h,
            nullptr, nullptr, nullptr, nullptr);
    }
};

} // namespace

TEST_F(HelpTest, ShowsTheTextBesideTheHelpFileAndQuits)
{
    // Only the text file exists. The call names GRIDWORK.HLP, so the text must be found by
    // swapping the extension and ignoring case.
    WriteBytes("gridwork.txt", "Gridwork Help\n\nPress F1 for this text.\n");
    HWND frame = Top("Frame", 0, 0, 300, 200);
    std::string hlp = folder + "\\GRIDWORK.HLP";
    ASSERT_TRUE(WinHelpA(frame, hlp.c_str(), HELP_CONTENTS, 0));
    auto open = TestHelpWindows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].text, "Gridwork Help\n\nPress F1 for this text.\n");
    EXPECT_TRUE(IsWindowVisible(open[0].hwnd));
    char title[64];
    GetWindowTextA(open[0].hwnd, title, sizeof title);
    EXPECT_STREQ(title, "GRIDWORK.HLP - Help");
    // Gives the window time to paint before its picture is taken.
    TestPump(50);
    TestImage img;
    ASSERT_TRUE(TestCaptureWindow(open[0].hwnd, &img));
    // Counts pure black pixels; more than a handful means that text was drawn, without tying the
    // test to a font.
    int dark = 0;
    for (uint32_t p : img.pixels)
        dark += p == 0;
    EXPECT_GT(dark, 20) << "the text is painted";

    // The arrow keys scroll: a line down, the title line has gone from the top.
    auto darkAtTop = [&] {
        // The picture covers the whole window, so the top of the client area is found by
        // subtracting the window's top from the client origin in screen coordinates. The 16 rows
        // from there are counted over the full width of the picture, side borders included.
        TestImage shot;
        EXPECT_TRUE(TestCaptureWindow(open[0].hwnd, &shot));
        POINT o{0, 0};
        ClientToScreen(open[0].hwnd, &o);
        RECT w{};
        GetWindowRect(open[0].hwnd, &w);
        int count = 0;
        for (int y = o.y - w.top; y < o.y - w.top + 16; y++)
            for (int x = 0; x < shot.width; x++)
                count += shot.At(x, y) == 0;
        return count;
    };
    int before = darkAtTop();
    SendMessageA(open[0].hwnd, WM_KEYDOWN, VK_DOWN, 0);
    TestPump(50);
    // Guards the next check: with nothing black at the top to begin with, a drop would prove
    // nothing.
    EXPECT_GT(before, 0);
    EXPECT_LT(darkAtTop(), before / 2) << "the empty second line is at the top now";
    // Home scrolls back to the start, and the same count as before shows that the first line is
    // repainted in its place.
    SendMessageA(open[0].hwnd, WM_KEYDOWN, VK_HOME, 0);
    TestPump(50);
    EXPECT_EQ(darkAtTop(), before);

    // The finder request comes to the same window; quitting closes it.
    ASSERT_TRUE(WinHelpA(frame, hlp.c_str(), HELP_FINDER, 0));
    EXPECT_EQ(TestHelpWindows().size(), 1u);
    // open is a copy taken earlier, so its handle can still be tested after the window is gone.
    EXPECT_TRUE(WinHelpA(frame, hlp.c_str(), HELP_QUIT, 0));
    EXPECT_TRUE(TestHelpWindows().empty());
    EXPECT_FALSE(IsWindow(open[0].hwnd));
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(HelpTest, AMissingOrBinaryHelpFileIsReported)
{
    HWND frame = Top("Frame", 0, 0, 300, 200);
    // The length is given because the text holds a NUL, at which a plain literal would be cut; no
    // text file lies beside this one.
    WriteBytes("OLD.HLP", std::string("?_\x03\0binary", 10));
    struct Case {
        std::string file;
        UINT command;
        bool box;
    } cases[] = {
        {Path("NONE.HLP"), HELP_CONTENTS, true},
        {Path("OLD.HLP"), HELP_CONTENTS, true},
        {Path("OLD.HLP"), 0x4711, false},
    };
    // Every call fails, but only a request to show help tells the user so; an unknown command
    // fails without a message box.
    for (const Case& c : cases) {
        TestClearMessageBoxLog();
        EXPECT_FALSE(WinHelpA(frame, c.file.c_str(), c.command, 0)) << c.file;
        auto log = TestMessageBoxLog();
        ASSERT_EQ(log.size(), c.box ? 1u : 0u) << c.file;
        if (c.box) {
            // The message must name the help file: the pattern starts with the end of its quoted
            // name.
            EXPECT_NE(log[0].text.find(".HLP\" is not available"), std::string::npos);
        }
    }
    EXPECT_TRUE(TestHelpWindows().empty());
}
