// The stage process: loads one compiler library, calls its entry point and sends what it writes
// back to the front end, so that stopping a stage only ends this process.
//
// kilnset-stage LIBRARY bsp|light|vis SETTINGS MAP OPTIONS...
// kilnset-stage LIBRARY check-bsp|check-light|check-vis SETTINGS
//   only checks that the library loads, has its entry point and finds its compiler.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compile/compilers/StageProtocol.h"
#include "compile/compilers/Switches.h"
#include "win32/windows.h"

using namespace kilnset;

namespace {

int g_out = -1;

void Send(char tag, const std::string& payload)
{
    std::string bytes = StageRecordBytes(tag, payload);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(g_out, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3); // the front end has gone
        done += size_t(n);
    }
}

// The text is the library's: copy it first, then keep its first line (leading line feeds stay).
int OutputLine(const char* text)
{
    std::string line = text ? text : "";
    size_t i = 0;
    while (i < line.size() && line[i] == '\n')
        ++i;
    size_t cut = line.find('\n', i);
    if (cut != std::string::npos)
        line.resize(cut);
    Send(kStageLine, line);
    return 1;
}

std::string SystemText(DWORD err)
{
    char* text = nullptr;
    std::string s;
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text),
            0, nullptr)
        && text) {
        s = text;
        LocalFree(text);
    }
    return s;
}

// Entry points come back as the generic FARPROC; the library's real type is the one we call.
template <typename T>
T EntryAs(FARPROC p)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(p));
}

int Usage()
{
    std::fprintf(stderr,
        "usage: kilnset-stage LIBRARY bsp|light|vis SETTINGS MAP OPTIONS...\n"
        "       kilnset-stage LIBRARY check-bsp|check-light|check-vis SETTINGS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The stage leads a process group of its own, which the compiler and whatever it starts
    // join: Stop ends the whole group.
    setpgid(0, 0);
    // The records own standard output; whatever a library prints goes to standard error.
    g_out = dup(1);
    if (g_out < 0)
        return 2;
    fcntl(g_out, F_SETFD, FD_CLOEXEC);
    dup2(2, 1);
    if (argc < 4)
        return Usage();
    std::string stage = argv[2];
    bool checkOnly = stage.rfind("check-", 0) == 0;
    if (checkOnly)
        stage = stage.substr(6);
    else if (argc < 5)
        return Usage();
    int options = argc - 5;
    const char* entryName = stage == "bsp" ? "BrushcutEntry"
        : stage == "light"                 ? "LampcastEntry"
        : stage == "vis"                   ? "SightmapEntry"
                                           : nullptr;
    if (!entryName
        || (!checkOnly && options != (stage == "bsp" ? 8 : stage == "light" ? 3 : 4)))
        return Usage();
    if (*argv[3])
        setenv("KILNSET_SETTINGS", argv[3], 1);

    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) {
        DWORD err = GetLastError();
        Send(kStageLoadFailed, std::to_string(err) + "\n" + SystemText(err));
        return 0;
    }
    if (auto check = EntryAs<CompilerCheckProc>(GetProcAddress(library, "CompilerCheck"))) {
        char why[1024] = "";
        if (int err = check(why, sizeof why)) {
            Send(kStageCompilerMissing, std::to_string(err) + "\n" + why + "\r\n");
            FreeLibrary(library);
            return 0;
        }
    }
    FARPROC entry = GetProcAddress(library, entryName);
    if (!entry) {
        DWORD err = GetLastError();
        Send(kStageAddressFailed, std::to_string(err) + "\n" + SystemText(err));
        FreeLibrary(library);
        return 0;
    }
    if (checkOnly) {
        FreeLibrary(library);
        Send(kStageResult, "0");
        return 0;
    }
    const char* map = argv[4];
    char** o = argv + 5;
    auto flag = [](const char* s) { return std::atoi(s); };
    int result;
    if (stage == "bsp") {
        char hull[260];
        std::snprintf(hull, sizeof hull, "%s", o[6]);
        result = EntryAs<BrushcutEntryProc>(entry)(map, OutputLine, flag(o[0]), flag(o[1]),
            flag(o[2]), flag(o[3]), flag(o[4]), flag(o[5]), hull, flag(o[7]));
    } else if (stage == "light") {
        char extra[260];
        std::snprintf(extra, sizeof extra, "%s", o[0]);
        result = EntryAs<LampcastEntryProc>(entry)(
            map, OutputLine, extra, std::strtof(o[1], nullptr), std::strtof(o[2], nullptr));
    } else {
        char level[260];
        std::snprintf(level, sizeof level, "%s", o[2]);
        result = EntryAs<SightmapEntryProc>(entry)(
            map, OutputLine, flag(o[0]), flag(o[1]), level, flag(o[3]));
    }
    FreeLibrary(library);
    Send(kStageResult, std::to_string(result));
    return 0;
}
