#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "compile/RunFinish.h"
#include "compile/CompileRun.h"
#include "kilnset_fixture.h"
#include "support/WaitUntil.h"

using namespace kilnset;
using namespace std::string_literals;

namespace {
// Waits for the started process to end and lets its handles go; its exit code (99 when none).
DWORD ExitCodeOnceEnded(const PROCESS_INFORMATION& info)
{
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    if (info.hThread != info.hProcess)
        CloseHandle(info.hThread);
    return code;
}
} // namespace

TEST_F(KilnsetTest, BaseNameStripsTheRealExtension)
{
    WriteBytes("my.level.bsp2", "");
    WriteBytes("noext", "");
    WriteBytes("dot.d/inner", "");
    struct Case {
        const char* file;
        const char* base;
        const char* name;
    } cases[] = {{"castle.map", "castle.", "castle."}, {"my.level.bsp2", "my.level.", "my.level."},
        {"noext", "noext.", "noext."}, {"dot.d/inner", "dot.d/inner.", "inner."}};
    for (const Case& c : cases) {
        MapFileNames f = MapFiles(Path(c.file));
        EXPECT_EQ(f.shortPath, Path(c.file));
        EXPECT_EQ(f.base, Path(c.base));
        EXPECT_EQ(f.name, c.name);
    }
    EXPECT_TRUE(MapFiles(Path("missing.map")).shortPath.empty());
}

TEST_F(KilnsetTest, CopyStepsAndTheirFailures)
{
    RecordingSink sink;
    // No .bsp: the copy stops at step 2 with its three lines.
    EXPECT_FALSE(CopyFilesToGame(map, sink));
    std::vector<std::string> want = {"BSP copy Failed", Path("castle.bsp"),
        folder + "/game/data1/maps/castle.bsp", "The system cannot find the file specified."};
    EXPECT_EQ(sink.lines, want);

    // An empty .pts that fails to copy is passed over; one with content stops the copy.
    WriteBytes("castle.bsp", LoadableBsp("b"));
    WriteBytes("castle.pts", "");
    std::filesystem::create_directory(Path("game/data1/maps/castle.pts")); // blocks the copy
    sink.lines.clear();
    EXPECT_TRUE(CopyFilesToGame(map, sink));
    EXPECT_EQ(sink.lines.back(), "Files sucessfully copied to Hexen II directory.");
    WriteBytes("castle.pts", "p");
    sink.lines.clear();
    EXPECT_FALSE(CopyFilesToGame(map, sink));
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines[0], "PTS copy Failed");

    // No game directory in the registry: its system text, then no copy at all.
    SetGamePath("");
    sink.lines.clear();
    EXPECT_FALSE(CopyFilesToGame(map, sink));
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_EQ(sink.lines[1], text::kNoGameDirectory);
    // The setting is named with the command that sets it and the file it is kept in.
    EXPECT_NE(sink.lines[2].find("kilnset --set-game-folder FOLDER"), std::string::npos);
    EXPECT_NE(sink.lines[2].find(kelbor::HomeDirectory() + "/registry.ini"), std::string::npos)
        << sink.lines[2];
}

// A version 29 header whose fifteen lumps are all empty, and nothing after it.
std::string HeaderAlone()
{
    std::string bsp(kBspHeaderSize, '\0');
    bsp[0] = char(kBspKnownVersion);
    return bsp;
}

// The loadable map with one lump's length set to 0.
std::string WithEmptyLump(int lump)
{
    std::string bsp = LoadableBsp();
    BspHeader h = BspHeader::Parse(reinterpret_cast<const uint8_t*>(bsp.data()));
    h.lumps[lump].length = 0;
    h.Write(reinterpret_cast<uint8_t*>(bsp.data()));
    return bsp;
}

// A .bsp on disk the game cannot load is not copied, and neither is anything with it: it would
// replace the good map in the game.
TEST_F(KilnsetTest, AMapTheGameCannotLoadIsNotCopied)
{
    WriteBytes("castle.pts", "trail");
    WriteBytes("game/data1/maps/castle.bsp", LoadableBsp("good"));
    struct Case {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"", "it is empty"},
        {LoadableBsp().substr(0, 100), "it is shorter than a map's header (100 bytes)"},
        // A header alone, every lump empty: nothing the game could load.
        {HeaderAlone(), "it holds no entities, planes or models"},
        {WithEmptyLump(kBspModels), "it holds no models"},
        {WithEmptyLump(kBspEntities), "it holds no entities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteBytes("castle.bsp", c.bytes);
        RecordingSink sink;
        EXPECT_FALSE(CopyFilesToGame(map, sink));
        EXPECT_EQ(sink.lines, std::vector<std::string>{"The game cannot load the map "
                                  + Path("castle.bsp") + ": " + c.why + "."});
        EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), LoadableBsp("good"));
        EXPECT_FALSE(Exists("game/data1/maps/castle.pts"));
        EXPECT_FALSE(Exists("game/data1/maps/castle.map"));
    }
}

TEST_F(KilnsetTest, GameDirectoryWrittenTheWindowsWay)
{
    // An installer's value: drive, backslashes and another case than the folders on disk.
    WriteBytes("Hexen2/DATA1/MAPS/.keep", "");
    std::string game = "C:" + folder + "/hexen2\\";
    for (char& c : game)
        if (c == '/')
            c = '\\';
    SetGamePath(game);
    WriteBytes("castle.bsp", LoadableBsp("b"));
    RecordingSink sink;
    EXPECT_TRUE(CopyFilesToGame(map, sink));
    EXPECT_EQ(ReadBytes("Hexen2/DATA1/MAPS/castle.bsp"), LoadableBsp("b"));
    EXPECT_EQ(ReadBytes("Hexen2/DATA1/MAPS/castle.map"), "{\n}\n");
}

TEST_F(KilnsetTest, RemoveTempFilesTakesOnlyTheCompilersFiles)
{
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts", "bsp", "lit"})
        WriteBytes(std::string("castle.") + ext, "x");
    // Hull files kept for a later run, and a leak's point file, stay.
    RemoveTempFiles(map, true, true);
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts"})
        EXPECT_TRUE(Exists(std::string("castle.") + ext)) << ext;
    RemoveTempFiles(map, false, true);
    EXPECT_FALSE(Exists("castle.h3"));
    EXPECT_TRUE(Exists("castle.pts"));
    RemoveTempFiles(map);
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts"})
        EXPECT_FALSE(Exists(std::string("castle.") + ext)) << ext;
    EXPECT_TRUE(Exists("castle.bsp"));
    EXPECT_TRUE(Exists("castle.lit"));
    EXPECT_TRUE(Exists("castle.map"));
}

TEST_F(KilnsetTest, BatchFileWithTheDefaults)
{
    RecordingSink sink;
    CompileSettings s;
    ASSERT_EQ(WriteBatchFile(dir, map, s, sink), 0);
    std::string game = folder + "/game", maps = game + "/data1/maps/";
    std::string pts = ShellQuote(Path("castle.pts")), prt = ShellQuote(Path("castle.prt"));
    std::string bsp = Path("castle.bsp");
    EXPECT_EQ(ReadBytes("comph2.bat"),
        kBatchLoadableFunction + "rm -f -- "s + pts + " " + prt + "\n'qbsp' " + ShellQuote(map)
            + " || exit 1\ntest ! -s " + pts + " || test -e " + prt + " || { echo "
            + ShellQuote("leak: the map is not sealed; the point file " + Path("castle.pts")
                + " traces the leak.")
            + "; exit 1; }\ntest ! -e " + ShellQuote(bsp) + " || loadable " + ShellQuote(bsp)
            + " || { echo "
            + ShellQuote("The game cannot load the map " + bsp
                + ": it is empty, cut short or no Hexen II map.")
            + "; exit 1; }\ntest -d " + ShellQuote(game)
            + " || exit 1\nmkdir -p -- " + ShellQuote(game + "/data1/maps") + " || exit 1\ntest ! -e "
            + pts + " || cp -- " + pts + " " + ShellQuote(maps + "castle.pts") + " || test ! -s "
            + pts + " || exit 1\ncp -- " + ShellQuote(Path("castle.bsp")) + " "
            + ShellQuote(maps + "castle.bsp") + " || exit 1\ncp -- " + ShellQuote(map) + " "
            + ShellQuote(maps + "castle.map") + " || exit 1\n");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "Created batch file: " + Path("comph2.bat"));
    EXPECT_FALSE(Exists("comph2.bat.new"));
}

TEST_F(KilnsetTest, BatchFileRunsTheSameCompilersUnderSh)
{
    std::string bsp = MakeCompiler("q bsp.sh", {"bsp"});
    std::string light = MakeCompiler("light.sh", {});
    std::string vis = MakeCompiler("vis.sh", {});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\nVis=" + vis + "\n");
    CompileSettings s = LoadSettings(dir);
    s.light = s.vis = true;
    s.bspOptions.hullNum = "0; touch pwned";
    s.bspOptions.noClip = true;
    s.distPos = 33;
    s.visOptions.gilMode = false;
    WriteBytes("odd $name.map", "{\n}\n");
    std::string oddMap = Path("odd $name.map");
    RecordingSink sink;
    ASSERT_EQ(WriteBatchFile(dir, oddMap, s, sink), 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string command = "\"" + Path("comph2.bat") + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
        folder.c_str(), &startup, &info));
    EXPECT_EQ(ExitCodeOnceEnded(info), 0u);

    std::vector<std::string> want = {"q bsp.sh -noclip -hullnum 0; touch pwned " + oddMap,
        "light.sh -dist 1.6700 -range .5000 " + oddMap, "vis.sh " + oddMap};
    EXPECT_EQ(Calls(), want);
    EXPECT_FALSE(Exists("pwned"));
    EXPECT_EQ(ReadBytes("game/data1/maps/odd $name.bsp"), LoadableBsp("q bsp.sh\n"));
}

TEST_F(KilnsetTest, BatchFileRefusesQuotesAndLineBreaks)
{
    for (const char* name : {"it's.map", "say \"hi\".map", "two\nlines.map"}) {
        RecordingSink sink;
        EXPECT_EQ(WriteBatchFile(dir, Path(name), CompileSettings{}, sink), -1) << name;
        EXPECT_FALSE(Exists("comph2.bat")) << name;
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0].rfind("No batch file:", 0), 0u);
    }
    // An old batch file stays as it was.
    WriteBytes("comph2.bat", "old\n");
    RecordingSink sink;
    CompileSettings s;
    s.bspProgram = "q'bsp";
    EXPECT_EQ(WriteBatchFile(dir, map, s, sink), -1);
    EXPECT_EQ(ReadBytes("comph2.bat"), "old\n");
}

TEST_F(KilnsetTest, BatchFileWithoutGameDirectoryHasNoCopyLine)
{
    SetGamePath("");
    RecordingSink sink;
    ASSERT_EQ(WriteBatchFile(dir, map, CompileSettings{}, sink), 0);
    std::string batch = ReadBytes("comph2.bat");
    EXPECT_NE(batch.find("\n'qbsp' " + ShellQuote(map) + " || exit 1\n"), std::string::npos);
    EXPECT_EQ(batch.find("cp --"), std::string::npos);
    EXPECT_TRUE(sink.Has(text::kNoGameDirectory));
}

TEST(KilnsetExitCode, CodesAndTheirLowByte)
{
    struct Case {
        bool launch, failed, stopped, notCopied;
        int code;
    } cases[] = {{false, false, false, false, 0}, {true, false, false, false, 666},
        {true, true, false, false, 1}, {false, true, false, false, 1},
        {false, true, true, false, 2}, {true, true, true, false, 2},
        // Compiled, and only the copy into the game failed: neither a failed compile nor done.
        {false, true, false, true, 3}, {true, true, false, true, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ExitCode(c.launch, c.failed, c.stopped, c.notCopied), c.code);
    EXPECT_EQ(kExitLaunch & 0xFF, 154); // what the launcher sees on POSIX
}

TEST(KilnsetElapsed, HoursMinutesSeconds)
{
    EXPECT_EQ(ElapsedText(25), "Elapsed Time: 0 hours, 0 minutes, 25 seconds");
    EXPECT_EQ(ElapsedText(3725), "Elapsed Time: 1 hours, 2 minutes, 5 seconds");
    EXPECT_EQ(ElapsedText(90061), "Elapsed Time: 25 hours, 1 minutes, 1 seconds");
}

TEST(KilnsetQuote, WordsSurviveTheCommandLineSplit)
{
    for (std::string w : {"plain", "", "two words", "quote\"inside", "trail\\", "a\\\"b",
             "tab\there", "back\\\\slash \"x\""}) {
        std::string line = "prog " + QuoteArgument(w) + " end";
        std::vector<std::string> words = kelbor::SplitCommandLine(line.c_str());
        ASSERT_EQ(words.size(), 3u) << w;
        EXPECT_EQ(words[1], w);
    }
}

class KilnsetProgram : public KilnsetTest {
protected:
    // The program with its libraries copied into the test folder, so gui.INI beside it is ours;
    // it compiles without its dialog.
    void Install()
    {
        std::string from = KILNSET_PROGRAM_DIR;
        for (const char* f :
            {"kilnset", "kilnset-stage", "Brushcut.dll", "Lampcast.dll", "Sightmap.dll"})
            std::filesystem::copy_file(from + f, Path(f));
    }
    DWORD Run(const std::string& args)
    {
        std::string command = "\"" + Path("kilnset") + "\" --batch " + args;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        HANDLE null
            = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = null;
        startup.hStdError = null;
        EXPECT_TRUE(CreateProcessA(
            nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info));
        CloseHandle(null);
        return ExitCodeOnceEnded(info);
    }
};

TEST_F(KilnsetProgram, ExitCodesTheLauncherReads)
{
    Install();
    std::string good = MakeCompiler("good.sh", {"bsp"});
    std::string bad = MakeCompiler("bad.sh", {}, 3);
    WriteSettings("[Compilers]\nBsp=" + good + "\n");
    EXPECT_EQ(Run("KILN! \"" + map + "\""), 0u);
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), LoadableBsp("good.sh\n"));
    WriteSettings("[Compilers]\nBsp=" + bad + "\n");
    EXPECT_EQ(Run("KILN! \"" + map + "\""), 1u);
    // A compile that worked with no game folder to copy into: its own code.
    WriteSettings("[Compilers]\nBsp=" + good + "\n");
    SetGamePath("");
    EXPECT_EQ(Run("KILN! \"" + map + "\""), 3u);
    SetGamePath(folder + "/game");
    // Without a command line the map comes from ZLM.INI.
    WriteSettings("[Compilers]\nBsp=" + good + "\n");
    WriteBytes("ZLM.INI", "[QuakeInfo]\nMapName=" + Path("missing.map") + "\n");
    EXPECT_EQ(Run(""), 1u);
    WriteBytes("ZLM.INI", "[QuakeInfo]\nMapName=" + map + "\n");
    EXPECT_EQ(Run(""), 0u);
}

// Into a pipe, each compiler line leaves as it comes: a compiler that prints a line and then
// waits must have that line seen while it still waits.
TEST_F(KilnsetProgram, BatchOutputIntoAPipeArrivesLineByLine)
{
    Install();
    const std::string go = Path("go");
    std::string slow = MakeCompiler("slow.sh", {"bsp"}, 0,
        "echo \"slow.sh waiting\"\nwhile [ ! -e " + ShellQuote(go) + " ]; do sleep 0.05; done\n");
    WriteSettings("[Compilers]\nBsp=" + slow + "\n");
    std::string command = ShellQuote(Path("kilnset")) + " --batch KILN! " + ShellQuote(map) + " 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::mutex m;
    std::vector<std::string> lines;
    std::thread reader([&] {
        char line[4096];
        while (std::fgets(line, sizeof line, out)) {
            std::lock_guard<std::mutex> lock(m);
            lines.emplace_back(line);
        }
    });
    auto seen = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(m);
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    };
    bool early = testwait::WaitUntil([&] { return seen("slow.sh waiting"); });
    bool ended = seen("slow.sh ends");
    WriteBytes("go", "");
    reader.join();
    pclose(out);
    EXPECT_TRUE(early);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(seen("slow.sh ends"));
}

// Without a display and without --batch nobody could close the dialog: the program says so and
// ends with 1 instead of waiting on an invisible desktop.
TEST_F(KilnsetProgram, WithoutADisplayTheDialogIsRefused)
{
    Install();
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u KELBOR_BACKEND "
        + ShellQuote(Path("kilnset")) + " KILN! " + ShellQuote(map) + " >/dev/null 2>"
        + ShellQuote(Path("err.txt"));
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadBytes("err.txt").find("no display found"), std::string::npos);
    EXPECT_FALSE(Exists("gui.INI")); // the dialog never ran
}
