/*
 * Checks the stored form of the preferences, and of observer records, against bytes built by hand.
 * Small helpers spell out big-endian words, fixed-point numbers, colours, texts and padded chunks,
 * and FreshForm joins them into the whole form expected of an untouched Preferences. Most tests
 * either write an object to an in-memory ChunkStream and compare its bytes, or load handmade bytes
 * with LoadInto and look at the fields afterwards. Others go through the real file and the
 * registry, so they clear old state first. Hooks are process-wide and have to be reset before the
 * next test runs.
 */
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <csignal>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/WindowPlacement.h"
#include "FileTestFolder.h"

namespace {

// Big-endian pieces of the stored form, written independently of the code under test.
std::string B(uint8_t v) { return std::string(1, char(v)); }
// Only the low 16 bits are kept, so negative values come out in two's complement: -5 gives FF FB.
std::string W16(int v) { return B(uint8_t(v >> 8)) + B(uint8_t(v)); }
// The 64-bit parameter takes both negative numbers and unsigned values up to 0xFFFFFFFF; the cast
// then keeps the low 32 bits.
std::string W32(int64_t v)
{
    uint32_t u = uint32_t(v);
    return B(uint8_t(u >> 24)) + B(uint8_t(u >> 16)) + B(uint8_t(u >> 8)) + B(uint8_t(u));
}
// 16.16 fixed point, rounded to nearest: 0.5 gives 0x00008000 and -20 gives 0xFFEC0000.
std::string Fix(double v) { return W32(int64_t(std::lround(v * 65536))); }
std::string Triple(double x, double y, double z) { return Fix(x) + Fix(y) + Fix(z); }
// A 16-bit channel keeps only its high byte, so 0x544F, 0xC69C, 0xFFFF is stored as 0x0054C6FF. A
// colour read back therefore has zero low bytes.
std::string Col(int r, int g, int b) { return W32((r >> 8) << 16 | (g >> 8) << 8 | (b >> 8)); }
// The bits are copied into an integer and written high word first, so the result does not depend
// on the byte order of the host.
std::string Dbl(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return W32(int64_t(u >> 32)) + W32(int64_t(u & 0xFFFFFFFF));
}
// A length byte, the characters, and a zero when needed to make the total even. "cu" becomes 02
// 'c' 'u' 00, the empty text two zero bytes, and "Cubit" needs no padding because 1 + 5 is already
// even.
std::string Text(const std::string& t)
{
    return B(uint8_t(t.size())) + t + (t.size() % 2 == 0 ? B(0) : "");
}
// The size counts the body alone. An odd body is followed by a zero byte that the size leaves out,
// so the one-byte CNFG body takes two bytes but has size 1.
std::string Chunk(const std::string& tag, const std::string& body)
{
    return tag + W32(int64_t(body.size())) + body + (body.size() % 2 ? B(0) : "");
}

// Lives outside any function so that the hook, a lambda without captures, can still read it after
// InstallEnvironment has returned.
WindowEnvironment g_environment;

// Gives the window code a fixed 1024 by 768 screen in place of the real one. The PWIN numbers in
// FreshForm are worked out from these values, so a change here needs the same change there.
void InstallEnvironment()
{
    g_environment = WindowEnvironment{};
    g_environment.screenCount = 1;
    g_environment.screens[0] = RECT{0, 0, 1024, 768};
    g_environment.workArea = RECT{0, 0, 1024, 740};
    g_environment.depth = 32;
    g_environment.frameWidth = 4;
    g_environment.frameHeight = 4;
    g_environment.captionHeight = 18;
    g_environment.hasFrame = 1;
    g_environment.content = RECT{0, 40, 1024, 700};
    g_environment.infoLineHeight = 20;
    WindowEnvironmentHook = [](WindowEnvironment* e) { *e = g_environment; };
}

// The form of a fresh object, from the default tables.
std::string FreshForm(bool withConfig)
{
    std::string prnd = W32(1) + W32(4) + W32(7) + B(0) + B(0) + B(1) + B(0);
    std::string pnav = W32(3) + W16(0) + W16(6) + W16(133) + W16(100) + W16(15) + W16(35);
    // Two words, four triples and a colour come before the three texts, then the marker count and
    // the palette count, both zero in a fresh object. The triples and the colour make 4 * 12 + 4 =
    // 52 bytes, the run of zeros used by the damaged PDEF cases.
    std::string pdef = W16(16) + W16(5) + Triple(0, 0, 39) + Triple(0, 0, 0) + Triple(0, 0, 0)
        + Triple(120, 120, 120) + Col(0xFFFF, 0xFFFF, 0xFFFF) + Text("Unnamed") + Text("")
        + Text("Unnamed") + W16(0) + W16(0);
    // Flags, mode, then six colours. The first is the background, the fifth the origin and the
    // sixth the guide.
    std::string pedt = W32(0x67) + W32(2) + Col(0xFFFF, 0xFFFF, 0xFFFF)
        + Col(0x544F, 0xC69C, 0xFFFF) + Col(0, 0, 0) + Col(0xC000, 0xC000, 0xC000)
        + Col(0x6E14, 0x5484, 0xFFFF) + Col(0xB5C3, 0, 0xFFFF);
    std::string punt
        = W16(1) + W16(1) + Dbl(0.0254) + Dbl(1.0) + Dbl(1.0) + Text("Custom Name") + Text("cu");
    std::string trns = W16(15) + Triple(0, 0, 1) + W16(1) + W16(1) + W16(2) + W16(2) + W16(2)
        + W16(1) + W16(24) + W16(5) + W16(0) + W16(0) + W16(800) + W16(600) + W16(32) + B(1) + B(1)
        + W16(0) + W16(1) + W16(2) + W16(0) + W16(10) + W16(0) + W16(1) + W16(1) + W32(655)
        + Text(".jpg") + W16(0);
    // A direction component is held as an integer in 1/256ths, so it is stored as its value times
    // 256: 247 becomes 63232, or 0xF700. A light takes 2 + 12 + 4 + 4 = 22 bytes.
    auto light = [](int version, int x, int y, int z, int c) {
        return W16(version) + Triple(x / 256.0, y / 256.0, z / 256.0) + Col(c, c, c) + Fix(1.0);
    };
    // Two triples and a colour, 28 bytes, come before the light count; the damaged light count
    // case relies on that offset.
    std::string pmod = Triple(0, 0, 0) + Triple(0, 0, 0) + Col(0x4D5F, 0xD83B, 0xFFF6) + W16(4)
        + light(1, 0, 0, 0, 0x6000) + light(2, -34, -57, 247, 0x8000)
        + light(2, 209, 105, 104, 0x7000) + light(2, -5, -226, -119, 0x8000);
    // Content (0, 40, 1024, 700), info line 20: bottom 680, left 258, middle 360.
    auto placement = [](int l, int t, int r, int b, double scale, int kind) {
        return W16(l) + W16(t) + W16(r) + W16(b) + W16(0) + W16(0) + Fix(scale) + W16(kind);
    };
    // With frame 4 and caption 18, the third placement has left 258 + 4 = 262, top 40 + 4 + 18 =
    // 62, right 1024 - 4 = 1020 and bottom 360 - 4 = 356. The fourth starts below the middle, at
    // 360 + 4 + 18 = 382, and ends at 680 - 4 = 676.
    std::string pwin = W16(4) + placement(-68, 55, -14, 229, 1, 8)
        + placement(0, 40, 1024, 700, 1, 12) + placement(262, 62, 1020, 356, 0.5, 1)
        + placement(262, 382, 1020, 676, 1, 7) + W16(1) + W16(0) + W16(0) + W16(1024) + W16(768);
    // The comparison is on the whole string, so the order of the chunks matters as much as their
    // contents. A new field or group has to be added here in its stored place.
    std::string body = std::string("KPRF") + Chunk("VERS", W32(0x01000000)) + Chunk("PRND", prnd)
        + Chunk("PNAV", pnav) + Chunk("PDEF", pdef) + Chunk("PEDT", pedt) + Chunk("PUNT", punt)
        + Chunk("TRNS", trns) + Chunk("PMOD", pmod) + Chunk("PWIN", pwin);
    // TransferForm on a stream writes the CNFG chunk, while the file written by TransferFile
    // leaves it out.
    if (withConfig)
        body += Chunk("CNFG", B(1));
    return Chunk("FORM", body);
}

// Returns a copy of what the stream holds. An empty stream is answered without asking for the
// address of an item that does not exist.
std::string Bytes(ChunkStream& s)
{
    int32_t size = 0;
    s.GetSize(&size);
    return size > 0 ? std::string(static_cast<char*>(s.GetBuffer()->ItemPtr(0)), size_t(size)) : "";
}

// Mode 1 writes and mode 0 reads. The stream is filled in write mode, then switched and rewound;
// without the Seek, reading would start behind the data. The cast is needed because TransferBytes
// takes a pointer it can also read into.
void LoadInto(ChunkStream& s, const std::string& bytes)
{
    s.SetMode(1);
    s.TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size()));
    s.SetMode(0);
    s.Seek(0);
}

// Hands back the result of TransferForm, where 0 means success. The object is the caller's, so
// several forms can be read into it one after another.
int ReadForm(Preferences& p, const std::string& bytes)
{
    ChunkStream s(1);
    LoadInto(s, bytes);
    return p.TransferForm(&s);
}

// A form holding one group chunk.
std::string OneChunk(const std::string& tag, const std::string& body)
{
    return Chunk("FORM", "KPRF" + Chunk("VERS", W32(0x01000000)) + Chunk(tag, body));
}

class PreferencesTest : public FileTestFolder {
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InstallEnvironment();
        RegDeleteValueA(HKEY_CURRENT_USER, "Flash");
    }
    // The hook outlives the test object, so it is cleared here to keep the fake screen out of
    // other tests.
    void TearDown() override
    {
        WindowEnvironmentHook = nullptr;
        FileTestFolder::TearDown();
    }
    // Asks for the Windows directory on each call instead of fixing a path, so tests look where
    // that call currently points.
    std::string PreferencesFile()
    {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof windows);
        return std::string(windows) + "/KELBOR/GridWork.DAT";
    }
};

// Valid group numbers run from 1 to 11; numbers outside give null, except that the high half of
// the argument is dropped first, so 0x10001 means 1.
TEST_F(PreferencesTest, GroupsByNumber)
{
    Preferences p;
    EXPECT_EQ(p.GetGroup(0), nullptr);
    EXPECT_EQ(p.GetGroup(12), nullptr);
    EXPECT_EQ(p.GetGroup(-1), nullptr);
    EXPECT_EQ(p.GetGroup(0x10001), p.GetGroup(1)) << "taken as a 16-bit number";
    auto* g9 = dynamic_cast<PreferenceGroup9*>(p.GetGroup(9));
    ASSERT_NE(g9, nullptr);
    EXPECT_EQ(g9->word, 6);
    for (int i = 1; i <= 11; i++)
        EXPECT_EQ(p.GetGroup(i)->change, -1) << i;
    EXPECT_EQ(p.PageLayout()->unit, 1);
    EXPECT_EQ(p.PageLayout()->fit, 1);
    EXPECT_EQ(p.Export()->extraLimit, 10000);
}

// Pins every default together with its place in the stored form: one changed default, chunk or
// padding byte fails the comparison.
TEST_F(PreferencesTest, FreshFormByteForByte)
{
    Preferences p;
    ChunkStream s(1);
    ASSERT_EQ(p.TransferForm(&s), 0);
    EXPECT_EQ(Bytes(s), FreshForm(true));
}

TEST_F(PreferencesTest, FileFormHasNoConfigAndReplacesTheOldFile)
{
    // Removes the folder as well as the file, so the first save has to create both.
    std::filesystem::remove_all(std::filesystem::path(PreferencesFile()).parent_path());
    Preferences p;
    EXPECT_EQ(p.TransferFile(kFileSave), 0) << "the missing KELBOR folder is created";
    FILE* f = std::fopen(PreferencesFile().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string stored;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        stored.append(buffer, n);
    std::fclose(f);
    EXPECT_EQ(stored, FreshForm(false));
    // No temporary file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::path(PreferencesFile()).parent_path() / "GridWork.TMP"));

    // Changed, saved again over the old file, loaded into a fresh object.
    p.Navigation()->count = 9;
    // The colour's low bytes are zero, so it can be compared exactly even after storage at 8 bits
    // a channel.
    p.Defaults()->AddMarker(RulerMarkerData{kFixedOne * 3, 0, RGB16{0xFF00, 0, 0x1200}, 1, 2});
    PreferenceGroup::SetString(p.Units()->customName, "Cubit");
    p.Units()->size = 2.5;
    p.Model()->ClearLights();
    EXPECT_EQ(p.TransferFile(kFileSave), 0);
    Preferences q;
    EXPECT_EQ(q.TransferFile(kFileOpen), 0);
    EXPECT_EQ(q.Navigation()->count, 9);
    ASSERT_EQ(q.Defaults()->MarkerCount(), 1);
    EXPECT_EQ(q.Defaults()->markers[0].position, kFixedOne * 3);
    EXPECT_EQ(q.Defaults()->markers[0].axis, 2);
    EXPECT_EQ(q.Defaults()->markers[0].colour.red, 0xFF00);
    EXPECT_STREQ(q.Units()->customName, "Cubit");
    // Only size was set before saving. The fixed-point copy is derived on reading: 2.5 * 65536 =
    // 163840.
    EXPECT_EQ(q.Units()->sizeFixed, Fixed(2.5 * 65536));
    // An empty light list is a stored value in its own right and must not bring back the four
    // default lights.
    EXPECT_EQ(q.Model()->LightCount(), 0);
}

TEST_F(PreferencesTest, FailedSaveKeepsTheOldFile)
{
    std::filesystem::remove_all(std::filesystem::path(PreferencesFile()).parent_path());
    Preferences p;
    ASSERT_EQ(p.TransferFile(kFileSave), 0);
    std::uintmax_t size = std::filesystem::file_size(PreferencesFile());
    // The file has to be longer than the limit set below, or the second save would succeed and the
    // test would show nothing.
    ASSERT_GT(size, 64u);

    // Writes past 64 bytes fail, as on a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    p.Navigation()->count = 9;
    int r = p.TransferFile(kFileSave);
    // Put back before the checks, since the limit holds for every file the process writes,
    // including a test log.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(r, 0) << "the failure is reported";
    ASSERT_TRUE(std::filesystem::exists(PreferencesFile()));
    EXPECT_EQ(std::filesystem::file_size(PreferencesFile()), size) << "the old file is untouched";
    Preferences q;
    EXPECT_EQ(q.TransferFile(kFileOpen), 0);
    // 6 is the value from the first save; 9 would mean that the failed save had reached the file.
    EXPECT_EQ(q.Navigation()->count, 6);
}

TEST_F(PreferencesTest, LoadWithoutAFileKeepsTheDefaults)
{
    std::filesystem::remove_all(std::filesystem::path(PreferencesFile()).parent_path());
    Preferences p;
    // 3 differs from the fresh value 6, so the check below shows that a failed load neither resets
    // nor overwrites the object.
    p.Navigation()->count = 3;
    EXPECT_EQ(p.TransferFile(kFileOpen), -1);
    EXPECT_EQ(p.Navigation()->count, 3);
}

TEST_F(PreferencesTest, FlashSwitchGoesThroughTheRegistry)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // A value left by an earlier run would hide a write that did nothing.
    RegDeleteValueA(key, "Flash");
    // Static, so the lambda can set it without a capture. -1 is neither switch value and shows
    // whether the hook was called at all.
    static int handed = -1;
    SetFlashGraphicsHook = [](int on) {
        handed = on;
        return 0;
    };
    Preferences p;
    p.Config()->flash = 0;
    EXPECT_EQ(p.WriteConfigToRegistry(), 0);
    EXPECT_EQ(handed, 0);
    char text[4] = {};
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Flash", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // The stored size counts the terminator: the character '0' and a zero byte.
    EXPECT_EQ(size, 2u);
    EXPECT_STREQ(text, "0");
    Preferences q;
    EXPECT_EQ(q.Config()->flash, 1);
    q.ReadConfigFromRegistry();
    EXPECT_EQ(q.Config()->flash, 0);
    RegSetValueExA(key, "Flash", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 2);
    q.ReadConfigFromRegistry();
    // Any text that gave the raw number would yield 7 here; the switch is brought to 1.
    EXPECT_EQ(q.Config()->flash, 1);
    // Writing left 0 here, so the 1 can only come from reading: that path hands the switch to the
    // graphics hook too.
    EXPECT_EQ(handed, 1);
    RegDeleteValueA(key, "Flash");
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft");
    // A missing key leaves the switch as it was.
    q.Config()->flash = 0;
    q.ReadConfigFromRegistry();
    EXPECT_EQ(q.Config()->flash, 0);
    SetFlashGraphicsHook = nullptr;
}

// Values out of range do not fail the read, and the replacement differs by field: a count of 11
// becomes 0, value9 goes from 30 to 24, value10 from 10 to 0, value17 from 3 to 2 and value18 from
// 3 to 1. Values in range, such as the lens 20, are taken as stored.
TEST_F(PreferencesTest, ReadClamps)
{
    std::string pnav = W32(3) + W16(0) + W16(11) + W16(1) + W16(2) + W16(20) + W16(30);
    std::string punt = W16(13) + W16(1) + Dbl(0.3048) + Dbl(2.0) + Dbl(1.0) + Text("N") + Text("s");
    std::string trns = W16(15) + Triple(0, 0, 1) + W16(1) + W16(1) + W16(2) + W16(2) + W16(2)
        + W16(1) + W16(30) + W16(10) + W16(0) + W16(0) + W16(100) + W16(100) + W16(8) + B(1) + B(1)
        + W16(0) + W16(1) + W16(3) + W16(3) + W16(10) + W16(0) + W16(1) + W16(1) + W32(655)
        + Text(".png") + W16(0);
    Preferences p;
    ASSERT_EQ(ReadForm(p, OneChunk("PNAV", pnav)), 0);
    EXPECT_EQ(p.Navigation()->count, 0);
    EXPECT_EQ(p.Navigation()->lens[0], 20);
    ASSERT_EQ(ReadForm(p, OneChunk("PUNT", punt)), 0);
    EXPECT_EQ(p.Units()->rulerUnit, 0);
    EXPECT_EQ(p.Units()->metresPerUnit, 0.3048);
    EXPECT_EQ(p.Units()->sizeFixed, 2 * kFixedOne);
    ASSERT_EQ(ReadForm(p, OneChunk("TRNS", trns)), 0);
    ExportPreferences* e = p.Export();
    EXPECT_EQ(e->value9, 24);
    EXPECT_EQ(e->value10, 0);
    EXPECT_EQ(e->value17, 2);
    EXPECT_EQ(e->value18, 1);
    EXPECT_STREQ(e->value24, ".png");
    // A short PNAV keeps the lens at (15, 35).
    ASSERT_EQ(ReadForm(p, OneChunk("PNAV", W32(3) + W16(0) + W16(4))), 1);
    EXPECT_EQ(p.Navigation()->lens[0], 15);
    EXPECT_EQ(p.Navigation()->lens[1], 35);
    EXPECT_EQ(p.Navigation()->count, 4);
}

// Sizes and rectangles are stored in 16 bits each; negative ones read back negative, not as
// 65536 minus their magnitude.
TEST_F(PreferencesTest, StoredCoordinatesKeepTheirSign)
{
    std::string pnav = W32(3) + W16(0) + W16(6) + W16(-5) + W16(-300) + W16(15) + W16(35);
    std::string trns = W16(15) + Triple(0, 0, 1) + W16(1) + W16(1) + W16(2) + W16(2) + W16(2)
        + W16(1) + W16(24) + W16(5) + W16(-20) + W16(-300) + W16(500) + W16(-1) + W16(8) + B(1)
        + B(1) + W16(0) + W16(1) + W16(3) + W16(1) + W16(1) + W16(0) + W16(1) + W16(1) + W32(655)
        + Text(".png") + W16(0);
    Preferences p;
    ASSERT_EQ(ReadForm(p, OneChunk("PNAV", pnav)), 0);
    EXPECT_EQ(p.Navigation()->size[0], -5);
    EXPECT_EQ(p.Navigation()->size[1], -300);
    ASSERT_EQ(ReadForm(p, OneChunk("TRNS", trns)), 0);
    // The four words after value9 and value10 fill the rectangle as left, top, right, bottom.
    const RECT& r = p.Export()->value11;
    EXPECT_EQ(r.left, -20);
    EXPECT_EQ(r.top, -300);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, -1);
}

// Each form is well formed up to one bad value, and a refused form must leave the object at its
// defaults. The good values in front of the bad one differ from the defaults, so a partial read
// would show: "x" would replace "Unnamed", and flags 0 would replace 3.
TEST_F(PreferencesTest, DamagedValuesAreRefused)
{
    double nan = std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::string form;
    } cases[] = {
        {"NaN metres",
            OneChunk("PUNT", W16(1) + W16(1) + Dbl(nan) + Dbl(1) + Dbl(1) + Text("a") + Text("b"))},
        {"infinite size",
            OneChunk("PUNT", W16(1) + W16(1) + Dbl(1) + Dbl(inf) + Dbl(1) + Text("a") + Text("b"))},
        {"zero custom size",
            OneChunk("PUNT", W16(1) + W16(1) + Dbl(1) + Dbl(1) + Dbl(0) + Text("a") + Text("b"))},
        {"marker count",
            OneChunk("PDEF",
                W16(16) + W16(5) + std::string(52, '\0') + Text("x") + Text("y") + Text("z")
                    + W16(30000))},
        {"negative markers",
            OneChunk("PDEF",
                W16(16) + W16(5) + std::string(52, '\0') + Text("x") + Text("y") + Text("z")
                    + W16(-2))},
        {"light count", OneChunk("PMOD", std::string(28, '\0') + W16(5000))},
        {"negative palette",
            OneChunk("PDEF",
                W16(16) + W16(5) + std::string(52, '\0') + Text("x") + Text("y") + Text("z")
                    + W16(0) + W16(-1))},
        {"version too new",
            Chunk("FORM", "KPRF" + Chunk("VERS", W32(0x02000000)) + Chunk("PNAV", W32(0)))},
        {"version too old", Chunk("FORM", "KPRF" + Chunk("VERS", W32(0x00FFFFFF)))},
    };
    for (const Case& c : cases) {
        // A new object for each case, so one case cannot hide what another changed.
        Preferences p;
        EXPECT_NE(ReadForm(p, c.form), 0) << c.what;
        EXPECT_EQ(p.Units()->metresPerUnit, 0.0254) << c.what;
        EXPECT_EQ(p.Units()->size, 1.0) << c.what;
        EXPECT_STREQ(p.Defaults()->names[0], "Unnamed") << c.what;
        EXPECT_EQ(p.Model()->LightCount(), 4) << c.what;
        EXPECT_EQ(p.Navigation()->flags, 3) << c.what;
    }
    // Not a preferences form: nothing read, no failure.
    Preferences p;
    // A wrong form type, a wrong outer chunk and an empty stream all count as nothing to read and
    // return 0. The PNAV inside carries flags 9, which must not arrive.
    EXPECT_EQ(ReadForm(p, Chunk("FORM", "XXXX" + Chunk("PNAV", W32(9)))), 0);
    EXPECT_EQ(ReadForm(p, Chunk("CAT ", "abcd")), 0);
    EXPECT_EQ(ReadForm(p, ""), 0);
    EXPECT_EQ(p.Navigation()->flags, 3);
}

TEST_F(PreferencesTest, ShortColourKeepsItsValue)
{
    // The body ends inside the fifth colour (origin): the colours read stay, the rest keep theirs.
    Preferences p;
    // Two words and four whole colours, then two of the four bytes of the fifth. Had those bytes
    // been used, origin would hold parts of 0x7F7F.
    std::string body = W32(0x21) + W32(1) + Col(0x1200, 0x3400, 0x5600) + Col(0, 0, 0)
        + Col(0, 0, 0) + Col(0, 0, 0) + W16(0x7F7F);
    EXPECT_NE(ReadForm(p, OneChunk("PEDT", body)), 0);
    EXPECT_EQ(p.Editor()->background.red, 0x1200);
    // The low byte 0x14 shows that the default was never touched, as a colour read from the form
    // would end in 00.
    EXPECT_EQ(p.Editor()->origin.red, 0x6E14);
    EXPECT_EQ(p.Editor()->origin.blue, 0xFFFF);
    EXPECT_EQ(p.Editor()->guide.red, 0xB5C3);
}

// The stored list may be longer than the 30 entries kept. The surplus must still be consumed, or
// whatever follows in the stream would be read from the wrong place.
TEST_F(PreferencesTest, RecentColourCountsAboveThirtyAreClamped)
{
    std::string colours;
    for (int i = 0; i < 40; i++)
        colours += W32(i << 16);
    DefaultPreferences g;
    g.Reset();
    ChunkStream s(1);
    LoadInto(s, W16(40) + colours + W16(0x7777));
    EXPECT_EQ(g.palette.TransferEntries(&s), 0);
    // Entry i is stored as i << 16, which puts i in the red byte; read back it fills the high
    // byte, so entry 29 has red 0x1D00.
    EXPECT_EQ(g.palette.entries[29].red, 29 << 8);
    int16_t after = 0;
    s.TransferValue(&after, kValueInt16);
    EXPECT_EQ(after, 0x7777) << "the colours beyond 30 are passed over";
    // Writing stops at the first empty entry.
    g.palette.Clear();
    // Entry 0 is black and still counts among the five written, so black is not what marks an
    // entry as empty.
    for (int i = 0; i < 5; i++)
        g.palette.entries[i] = RGB16{uint16_t(i << 8), 0, 0};
    ChunkStream w(1);
    EXPECT_EQ(g.palette.TransferEntries(&w), 0);
    EXPECT_EQ(Bytes(w).substr(0, 2), W16(5));
    // A two-byte count and five colours of four bytes, 22 bytes in all.
    EXPECT_EQ(Bytes(w).size(), 2u + 5 * 4);
}

// These settings have a layout of their own, not the preference chunks. In version 2, the triple
// for to comes first, whereas in PDEF it is the last of four, and the flags word has its own bit
// numbering: editor flags 0x67 are written as 1 | 2 | 4 | 8 = 15.
TEST_F(PreferencesTest, DocumentSettings)
{
    Preferences p;
    p.Export()->value3 = 0;
    ChunkStream s(1);
    ASSERT_EQ(p.TransferDocumentSettings(&s), 0);
    // Flags 0x67: ruler, grid, depth, guides, snap, class; mode 2.
    EXPECT_EQ(Bytes(s),
        W16(2) + Triple(120, 120, 120) + Triple(0, 0, 0) + Col(0xFFFF, 0xFFFF, 0xFFFF)
            + Col(0, 0, 0) + Col(0x544F, 0xC69C, 0xFFFF) + W16(16) + W16(5) + W16(1 | 2 | 4 | 8)
            + W16(2) + W16(0));

    // Flags 0x21: snap on, grid, ruler and depth off, the rest kept, mode 1.
    Preferences q;
    // Grid and ruler start on and snap starts off, so each must change for the check below to
    // hold; origin, guides and class must survive.
    q.Editor()->flags = kShowGrid | kShowOrigin | kShowGuides | kObjectClass | kShowRuler;
    ChunkStream r(1);
    LoadInto(r,
        W16(2) + Triple(1, 2, 3) + Triple(4, 5, 6) + Col(0x1200, 0x3400, 0x5600) + Col(0, 0, 0)
            + Col(0, 0, 0) + W16(7) + W16(8) + W16(0x21) + W16(3) + W16(1) + W32(0x00ABCDEF));
    ASSERT_EQ(q.TransferDocumentSettings(&r), 0);
    EXPECT_EQ(q.Editor()->flags, kSnapToGrid | kShowOrigin | kShowGuides | kObjectClass);
    EXPECT_EQ(q.Editor()->mode, 1);
    EXPECT_EQ(q.Defaults()->sides, 7);
    EXPECT_EQ(q.Defaults()->to.x, 1 * kFixedOne);
    EXPECT_EQ(q.Editor()->background.red, 0x1200);
    EXPECT_EQ(q.Export()->value3, 1);
    EXPECT_EQ(q.Export()->value4, 2);
    // The stored 0x00ABCDEF has red byte 0xAB, which becomes the high byte of the 16-bit channel.
    EXPECT_EQ(q.Defaults()->palette.entries[0].red, 0xAB00);

    // Version 3: only the version and the palette.
    Preferences v;
    ChunkStream t(1);
    LoadInto(t, W16(3) + W16(1) + W32(0x00102030));
    ASSERT_EQ(v.TransferDocumentSettings(&t), 0);
    // Version, count and one colour: 2 + 2 + 4 = 8 bytes, so nothing more was consumed.
    EXPECT_EQ(t.GetPosition(), 8);
    EXPECT_EQ(v.Defaults()->palette.entries[0].green, 0x2000);
    EXPECT_EQ(v.Defaults()->sides, 16);

    // Version 1 has no second flags word.
    Preferences one;
    ChunkStream u(1);
    // The zeros stand for two triples (24 bytes) and three colours (12). Sides, one more word, the
    // flags and a palette count of 0 follow; taking that last word for second flags would leave no
    // count to read.
    LoadInto(u, W16(1) + std::string(24 + 12, '\0') + W16(3) + W16(4) + W16(0) + W16(0));
    ASSERT_EQ(one.TransferDocumentSettings(&u), 0);
    EXPECT_EQ(one.Defaults()->sides, 3);
    EXPECT_EQ(one.Export()->value3, 1);
    EXPECT_EQ(one.Editor()->mode, 2);
}

TEST_F(PreferencesTest, LightsRoundTripThroughTheStoredForm)
{
    ModelPreferences g;
    g.Reset();
    g.lights->GetLight(1)->value = 0x80;
    g.lights->GetLight(1)->color[0] = 0xFFFF;
    ChunkStream s(1);
    ASSERT_EQ(g.Transfer(&s), 0);
    ModelPreferences h;
    h.Reset();
    h.ClearLights();
    // One light is already in the list, so adding to it instead of replacing it would give five.
    h.lights->Append(new Light());
    ChunkStream in(1);
    LoadInto(in, Bytes(s));
    ASSERT_EQ(h.Transfer(&in), 0);
    ASSERT_EQ(h.LightCount(), 4) << "reading replaces the list";
    EXPECT_EQ(h.lights->GetLight(1)->direction[0], -34);
    EXPECT_EQ(h.lights->GetLight(3)->direction[1], -226);
    EXPECT_EQ(h.lights->GetLight(1)->value, 0x80);
    // Colours are stored with 8 bits a channel, so 0xFFFF loses its low byte. The directions
    // return exactly because they are whole 256ths.
    EXPECT_EQ(h.lights->GetLight(1)->color[0], 0xFF00);
    EXPECT_TRUE(h.lights->GetLight(0)->IsAmbient());

    // A list cut short keeps the lights there were.
    std::string bytes = Bytes(s);
    ChunkStream cut(1);
    // A light takes 22 bytes, so cutting 10 ends the data inside the fourth. Three whole lights
    // can still be read, but the list must not shrink to them.
    LoadInto(cut, bytes.substr(0, bytes.size() - 10));
    EXPECT_NE(h.Transfer(&cut), 0);
    EXPECT_EQ(h.LightCount(), 4);
}

TEST_F(PreferencesTest, DefaultsFollowTheUnit)
{
    struct Case {
        int unit;
        int z;
        int a;
    } cases[] = {
        {1, 39, 120},
        {2, 5, 10},
        {3, 5, 10},
        {4, 5, 10},
        {5, 1000, 250},
        {6, 100, 250},
        {7, 5, 10},
        {0, 5, 10},
    };
    // One object serves all the cases, so each call has to overwrite what the previous unit set.
    // Units without a row of their own, 0 included, get 5 and 10.
    DefaultPreferences g;
    for (const Case& c : cases) {
        g.SetForKind(c.unit);
        EXPECT_EQ(g.depth.z, c.z * kFixedOne) << c.unit;
        EXPECT_EQ(g.to.y, c.a * kFixedOne) << c.unit;
        EXPECT_EQ(g.from.x, 0);
    }
}

TEST_F(PreferencesTest, UnitAndOutputTables)
{
    struct Case {
        int unit;
        double metres;
    } cases[] = {
        {0, 1.0},
        {1, 0.0254},
        {2, 0.3048},
        {3, 0.9144},
        {4, 1609.344},
        {5, 0.001},
        {6, 0.01},
        {7, 1.0},
        {8, 1000.0},
        {9, 0.002116667},
        {10, 0.000352778},
        {11, 1e-10},
        {12, 3.084e16},
        {13, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitToMetres(c.unit), c.metres) << c.unit;
    // Code 5 takes the size of this pane: 310 - 10 = 300 by 220 - 20 = 200.
    RECT pane{10, 20, 310, 220};
    struct Size {
        int code;
        int w, h;
    } sizes[] = {
        {0, 1, 2},
        {10, 1, 2},
        {1, 512, 342},
        {2, 512, 384},
        {3, 640, 480},
        {7, 640, 480},
        {4, 1024, 768},
        {5, 300, 200},
        {6, 320, 200},
        {8, 800, 600},
        {9, 1024, 768},
    };
    for (const Size& s : sizes) {
        // Codes 0 and 10 have no preset and still return 0, leaving the pair alone; 1 and 2 are
        // starting values no preset uses.
        int32_t pair[2] = {1, 2};
        EXPECT_EQ(OutputSizePreset(s.code, pair, &pane), 0);
        EXPECT_EQ(pair[0], s.w) << s.code;
        EXPECT_EQ(pair[1], s.h) << s.code;
    }
}

} // namespace

namespace {

// Angles are held in 256ths of a turn in 16.16 fixed point, but stored in radians. The record is a
// version word, position, orientation, lens, film and point count, followed by 24 bytes for each
// path point.
TEST(ObserverRecordTest, StoredInRadiansAndReadBack)
{
    ObserverRecord o;
    o.position = FixedPoint3{10 * kFixedOne, -20 * kFixedOne, 5 * kFixedOne};
    o.orientation = FixedPoint3{0, 64 * kFixedOne, 128 * kFixedOne}; // a quarter and a half turn
    o.lens = 15;
    o.film = 35;
    o.points = new ObserverPathPoint[1];
    o.points[0].position = FixedPoint3{kFixedOne, 2 * kFixedOne, 3 * kFixedOne};
    o.points[0].orientation = FixedPoint3{0, 0, 192 * kFixedOne};
    o.pointCount = 1;
    ChunkStream s(1);
    ASSERT_EQ(o.Transfer(&s), 0);
    std::string bytes = Bytes(s);
    ASSERT_EQ(bytes.size(), 2u + 12 + 12 + 2 + 2 + 2 + 24);
    EXPECT_EQ(bytes.substr(0, 14), W16(1) + Triple(10, -20, 5));
    // Half a turn is pi radians (0x0003243F), a quarter pi / 2, divided with truncation.
    EXPECT_EQ(bytes.substr(14, 12), W32(0) + W32(0x0001921F) + W32(0x0003243F));
    EXPECT_EQ(bytes.substr(26, 6), W16(15) + W16(35) + W16(1));

    ObserverRecord back;
    ChunkStream in(1);
    LoadInto(in, bytes);
    ASSERT_EQ(back.Transfer(&in), 0);
    EXPECT_EQ(back.position.y, -20 * kFixedOne);
    EXPECT_NEAR(back.orientation.z, 128 * kFixedOne, 32);
    EXPECT_NEAR(back.orientation.y, 64 * kFixedOne, 32)
        << "the fixed-point round trip keeps about 1/2000 turn";
    ASSERT_EQ(back.pointCount, 1);
    EXPECT_NEAR(back.points[0].orientation.z, 192 * kFixedOne, 32);
    EXPECT_EQ(back.lens, 15);

    // A count the data cannot hold leaves the record as it was.
    ChunkStream bad(1);
    // The first 30 bytes end just before the point count. 500 points would need 12000 bytes and
    // only 24 follow, so the read fails before anything is changed.
    LoadInto(bad, bytes.substr(0, 30) + W16(500) + std::string(24, '\0'));
    EXPECT_EQ(back.Transfer(&bad), -1);
    EXPECT_EQ(back.pointCount, 1);
    EXPECT_EQ(back.position.y, -20 * kFixedOne);

    // A later version is skipped: placement and path stay.
    ChunkStream later(1);
    // Unlike the bad count, an unknown version returns 0, and even the lens of 1 in the data is
    // ignored.
    LoadInto(later, W16(2) + Triple(1, 1, 1) + std::string(12, '\0') + W16(1) + W16(1) + W16(0));
    EXPECT_EQ(back.Transfer(&later), 0);
    EXPECT_EQ(back.position.y, -20 * kFixedOne);
    EXPECT_EQ(back.pointCount, 1);
    EXPECT_EQ(back.lens, 15);
}

// Angles used to lose a unit on every open, so a document saved again drifted.
TEST(ObserverRecordTest, AnglesSurviveRepeatedSavesAndOpens)
{
    for (Fixed angle : {Fixed(1), Fixed(-1), Fixed(12345), Fixed(-77777), 64 * kFixedOne + 3,
             200 * kFixedOne + 0x8001, -(100 * kFixedOne) - 5}) {
        ObserverRecord o;
        // The negated angle and the third cover both signs and values that do not divide evenly.
        o.orientation = FixedPoint3{angle, -angle, angle / 3};
        ChunkStream first(1);
        ASSERT_EQ(o.Transfer(&first), 0);
        std::string bytes = Bytes(first);
        for (int round = 0; round < 3; round++) {
            ObserverRecord back;
            ChunkStream in(1);
            LoadInto(in, bytes);
            ASSERT_EQ(back.Transfer(&in), 0);
            // A turn is 256 units or 2 pi radians, so one step of the stored value is worth 256 /
            // (2 pi), about 40.7 steps of the angle. Dropping the fraction when storing can cost
            // up to that much once.
            EXPECT_NEAR(back.orientation.x, angle, 41) << angle;
            ChunkStream again(1);
            ASSERT_EQ(back.Transfer(&again), 0);
            // Reading must choose an angle that is stored as the same word again. Since the bytes
            // come out equal, each further save and open starts from the same data and no error
            // builds up.
            EXPECT_EQ(Bytes(again), bytes) << "angle " << angle << ", round " << round;
        }
    }
}

} // namespace
