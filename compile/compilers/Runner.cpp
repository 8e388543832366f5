/*
 * Finds a compiler program and runs it as a child process, handing its output to a callback line
 * by line. FindCompiler takes the name from the settings file or the kind's default and resolves
 * it to a runnable file; CheckCompiler reports that result as text, and RunCompiler repeats the
 * search before it starts anything. RunCompiler then opens a terminal or a pipe, forks, reads
 * until the far side is closed and only then collects the exit status.
 */
#include "compile/compilers/Runner.h"

#include "compile/compilers/OutputLines.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kilnset {

std::string SettingsFile()
{
    // A variable that is set but empty counts as not set.
    if (const char* named = std::getenv("KILNSET_SETTINGS"); named && *named)
        return named;
    Dl_info info{};
    // dladdr names the loaded module that holds this very function, not the program that loaded
    // it. The slash is kept, so /opt/k/libx.so gives /opt/k/gui.INI.
    if (dladdr(reinterpret_cast<void*>(&SettingsFile), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        size_t slash = self.rfind('/');
        return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "gui.INI";
    }
    return "gui.INI";
}

std::string WholeMapPath(const char* map)
{
    std::string mapPath = map ? map : "";
    if (!mapPath.empty() && mapPath[0] != '/') {
        char cwd[4096];
        // When the working folder cannot be read, the path stays relative.
        if (getcwd(cwd, sizeof cwd))
            mapPath = std::string(cwd) + "/" + mapPath;
    }
    return mapPath;
}

std::string MapSibling(const std::string& mapPath, const char* extension)
{
    size_t slash = mapPath.rfind('/');
    size_t dot = mapPath.rfind('.');
    // A dot counts only after the last slash: /maps.v2/castle has no extension and becomes
    // /maps.v2/castle.pts, not /maps.pts.
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
        ? mapPath.substr(0, dot)
        : mapPath;
    return base + "." + extension;
}

namespace {

std::string ConfiguredProgram(const char* key)
{
    std::string value;
    ReadIniValue(SettingsFile(), "Compilers", key, &value);
    return value;
}

bool Runnable(const std::string& path)
{
    struct stat st {};
    // Folders usually carry the execute permission too, so access alone would accept one; the
    // regular file test rules that out.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    // The last entry ends at the list's size, and i then becomes size + 1, which ends the loop.
    // Empty entries are skipped, not read as the working folder.
    while (i <= list.size()) {
        size_t j = list.find(':', i);
        if (j == std::string::npos)
            j = list.size();
        std::string folder = list.substr(i, j - i);
        if (!folder.empty() && Runnable(folder + "/" + name))
            return folder + "/" + name;
        i = j + 1;
    }
    return std::string();
}

} // namespace

std::string FindCompiler(const CompilerKind& kind, std::string* why)
{
    std::string configured = ConfiguredProgram(kind.key);
    std::string name = configured.empty() ? kind.defaultProgram : configured;
    // A name with a slash is taken as a path and never looked up on PATH.
    std::string found
        = name.find('/') != std::string::npos ? (Runnable(name) ? name : "") : OnPath(name);
    if (found.empty() && why) {
        if (configured.empty())
            *why = std::string("The ") + kind.description + " \"" + name
                + "\" was not found on PATH; name it as " + kind.key
                + "= in the [Compilers] section of gui.INI.";
        else
            *why = std::string("The ") + kind.description + " \"" + name + "\" named by " + kind.key
                + "= in the [Compilers] section of gui.INI cannot be run.";
    }
    return found;
}

int CheckCompiler(const CompilerKind& kind, char* text, int size)
{
    std::string why;
    if (!FindCompiler(kind, &why).empty())
        return 0;
    // snprintf cuts a long reason to size - 1 characters and still ends it with a zero byte.
    if (text && size > 0)
        std::snprintf(text, size_t(size), "%s", why.c_str());
    return 2;
}

namespace {

// A pseudo-terminal whose far side the compiler writes to: compilers buffer their output when it
// goes to a pipe, and show it line by line on a terminal. Raw, so lines arrive as written.
bool OpenTerminal(int* master, int* slave)
{
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0)
        return false;
    const char* name = grantpt(m) == 0 && unlockpt(m) == 0 ? ptsname(m) : nullptr;
    int s = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (s < 0) {
        close(m);
        return false;
    }
    termios mode{};
    if (tcgetattr(s, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(s, TCSANOW, &mode);
    }
    // A new pseudo-terminal reports zero rows and columns, so it is given a fixed size.
    winsize size{};
    size.ws_col = 132;
    size.ws_row = 50;
    ioctl(s, TIOCSWINSZ, &size);
    *master = m;
    *slave = s;
    return true;
}

std::string SignalText(int sig)
{
    // The abbreviation comes without its prefix: signal 9 gives "KILL", and the text becomes
    // "SIGKILL (Killed)". A number without an abbreviation is written as "signal N".
    const char* abbrev = sigabbrev_np(sig);
    const char* description = strsignal(sig);
    std::string text = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
    if (description && *description)
        text += std::string(" (") + description + ")";
    return text;
}

} // namespace

int RunCompiler(const CompilerKind& kind, const std::vector<std::string>& switches,
    const std::vector<std::string>& notes, const char* map, CompilerOutputCallback output)
{
    std::string why;
    std::string program = FindCompiler(kind, &why);
    if (program.empty()) {
        output(why.c_str());
        return 2;
    }
    for (const std::string& note : notes)
        output(note.c_str());
    // The compiler runs in the map's folder, so a relative map path is made whole first.
    std::string mapPath = WholeMapPath(map);
    // argv points into these strings, so words must not change or go away between filling argv and
    // execv.
    std::vector<std::string> words{program};
    words.insert(words.end(), switches.begin(), switches.end());
    words.push_back(mapPath);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string folder = mapPath;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);

    int fds[2];
    // Either way fds[0] is the reading end and fds[1] the writing end, so the code below need not
    // know which one it got.
    if (!OpenTerminal(&fds[0], &fds[1]) && pipe2(fds, O_CLOEXEC) != 0) {
        output(std::strerror(errno));
        return 2;
    }
    // Taken before the fork: if the parent dies before the child's prctl call takes effect, no
    // signal comes, and the changed parent id is the only sign of it.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        output(std::strerror(errno));
        return 2;
    }
    if (pid == 0) {
        // The compiler stays in the stage's process group, so Stop ends it and whatever it
        // starts; it also dies with the process that runs this library.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // The copies made by dup2 do not carry close-on-exec, so they survive execv while the
        // original descriptors close.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        // execv returns only on failure; the child then leaves through _exit, without running the
        // parent's exit handlers, and the parent reports exit status 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent's own copy of the writing end has to go, or the read loop would never see the end
    // of the output.
    close(fds[1]);
    OutputLines lines(output);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A terminal answers EIO once its last writer has gone.
        if (n <= 0)
            break;
        lines.Add(buffer, size_t(n));
    }
    lines.Finish();
    close(fds[0]);
    int status = 0;
    // Waiting comes after the reading: a compiler blocked on a full terminal or pipe would never
    // exit if nobody emptied it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::string name = program.substr(program.rfind('/') + 1);
    if (WIFEXITED(status)) {
        // Without this line a failed stage leaves only the compiler's own words.
        if (WEXITSTATUS(status) != 0) {
            std::string line = "The " + std::string(kind.description) + " " + name
                + " failed with exit status " + std::to_string(WEXITSTATUS(status)) + ".";
            output(line.c_str());
        }
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        std::string line = "The " + std::string(kind.description) + " " + name
            + " was killed by " + SignalText(WTERMSIG(status)) + ".";
        output(line.c_str());
        // Follows the shell's convention: signal 9 gives 137, and signal 11 gives 139.
        return 128 + WTERMSIG(status);
    }
    return 2;
}

} // namespace kilnset
