// A temporary folder with a game tree, the game's registry path and shell stand-ins for the
// compilers, plus a sink that records what a run shows.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compile/CompileRun.h"
#include "compile/OutputSink.h"
#include "formats/BspHeader.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"
#include "win32/kernel_hooks.h"
#include "win32/windows.h"

// A process that is gone or only a zombie no longer runs.
inline bool Alive(pid_t pid)
{
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') == std::string::npos && line.find('X') == std::string::npos;
    return false;
}

// Polls the run until it ends; false only at the shared deadline.
inline bool Finished(kilnset::CompileRun& run)
{
    return testwait::WaitUntil([&] { return !run.Running(); }, [&] { run.Poll(20); });
}

// A map the game can load, as far as its header tells: version 29, an entities lump "{ }\n",
// one plane and one model (zeros), the other lumps empty; then `tail`.
inline std::string LoadableBsp(const std::string& tail = "")
{
    BspHeader h;
    h.version = kBspKnownVersion;
    h.lumps[kBspEntities] = {uint32_t(kBspHeaderSize), 4};
    h.lumps[kBspPlanes] = {uint32_t(kBspHeaderSize) + 4, 20};
    h.lumps[kBspModels] = {uint32_t(kBspHeaderSize) + 24, 64};
    std::string bsp(kBspHeaderSize, '\0');
    h.Write(reinterpret_cast<uint8_t*>(bsp.data()));
    return bsp + "{ }\n" + std::string(84, '\0') + tail;
}

// Shell text that prints LoadableBsp with the words given as its tail line (none: no tail).
inline const char* kLoadableBspShell
    = "bsp() { printf '\\035\\000\\000\\000\\174\\000\\000\\000\\004\\000\\000\\000"
      "\\200\\000\\000\\000\\024\\000\\000\\000'; head -c 96 /dev/zero; "
      "printf '\\224\\000\\000\\000\\100\\000\\000\\000{ }\\n'; head -c 84 /dev/zero; "
      "[ $# -eq 0 ] || echo \"$*\"; }\n";

struct RecordingSink : kilnset::OutputSink {
    std::vector<std::string> lines, alerts, elapsed;
    std::vector<int> progress;
    int finished = 0;
    bool failed = false;
    void AddOutputLine(const std::string& line) override { lines.push_back(line); }
    void ShowElapsed(const std::string& text) override { elapsed.push_back(text); }
    void SetProgress(int position) override { progress.push_back(position); }
    void Alert(const std::string& text) override { alerts.push_back(text); }
    void RunFinished(bool f) override
    {
        ++finished;
        failed = f;
    }
    bool Has(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

class KilnsetTest : public TempFolderTest {
protected:
    KilnsetTest() : TempFolderTest("ks") {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        dir = folder + "/";
        WriteBytes("game/data1/maps/.keep", "");
        SetGamePath(folder + "/game");
        WriteBytes("castle.map", "{\n}\n");
        map = Path("castle.map");
    }
    void TearDown() override
    {
        kelbor::ReleaseTickCount();
        TempFolderTest::TearDown();
    }

    static void SetGamePath(const std::string& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe", 0,
                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        if (path.empty())
            RegDeleteValueA(key, "Path");
        else
            RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                DWORD(path.size() + 1));
        RegCloseKey(key);
    }

    // A compiler stand-in: logs its arguments to calls.log, prints two lines, writes files with
    // the given extensions beside the map (each holding its name, the .bsp a map the game can
    // load with its name after the header) and exits with the code. `extra` runs before the exit.
    std::string MakeCompiler(const std::string& name, const std::vector<std::string>& outputs,
        int exitCode = 0, const std::string& extra = "")
    {
        std::ostringstream s;
        s << "#!/bin/sh\n"
          << "echo \"" << name << " $*\" >> '" << Path("calls.log") << "'\n"
          << "for a; do m=$a; done\n"
          << "b=${m%.*}\n"
          << kLoadableBspShell
          << "echo \"" << name << " starts\"\n";
        for (const std::string& ext : outputs)
            s << (ext == "bsp" ? "bsp " : "echo ") << name << " > \"$b." << ext << "\"\n";
        s << extra << "echo \"" << name << " ends\"\n"
          << "exit " << exitCode << "\n";
        WriteBytes(name, s.str());
        chmod(Path(name).c_str(), 0755);
        return Path(name);
    }
    // A compiler that behaves as the real ones do: it refuses a switch it does not know, and
    // keeps its output until it ends when that does not go to a terminal. It logs its arguments
    // to calls.log; `body` is shell text run with $b set to the map's path without extension,
    // `say` to print a line the compiler's way and `bsp` to print a map the game can load.
    std::string MakeRealCompiler(
        const std::string& name, const std::string& switches, const std::string& body)
    {
        std::ostringstream s;
        s << "#!/bin/sh\n"
          << "echo \"" << name << " $*\" >> '" << Path("calls.log") << "'\n"
          << "for a; do case \"$a\" in -*) case ' " << switches << " ' in *\" $a \"*) ;;\n"
          << "  *) echo \"" << name << ": unknown switch $a\"; exit 1;; esac;; esac; done\n"
          << "for a; do m=$a; done\n"
          << "b=${m%.*}\n"
          << "if [ -t 1 ]; then say() { echo \"$*\"; }\n"
          << "else kept=''; say() { kept=\"$kept$*\n\"; }; trap 'printf \"$kept\"' EXIT; fi\n"
          << kLoadableBspShell << body << "\n";
        WriteBytes(name, s.str());
        chmod(Path(name).c_str(), 0755);
        return Path(name);
    }
    // Starts the run on the map and polls it to its end; false only at the shared deadline.
    bool RunsToItsEnd(kilnset::CompileRun& run, const kilnset::CompileSettings& s)
    {
        run.Start(s, map);
        return Finished(run);
    }
    void WriteSettings(const std::string& text) { WriteBytes("gui.INI", text); }
    bool Exists(const std::string& name) const
    {
        return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        std::istringstream in(ReadBytes("calls.log"));
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }

    std::string dir, map;
};
