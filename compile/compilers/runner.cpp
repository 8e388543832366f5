/*
 * Finds a compiler program and runs it as a child process, handing its output to a callback one
 * line at a time. The program's name comes from the [Compilers] section of the settings file or,
 * failing that, from the kind's default, and a bare name is looked up on PATH. CheckCompiler and
 * RunCompiler both go through FindCompiler, so a check and a run settle on a program by the same
 * rules. A run builds its argument list, forks, reads one pipe for both output streams until it
 * closes, and then collects the exit status.
 */
#include "compile/compilers/runner.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kilnset {
namespace {

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The settings file: the one the front end names, else gui.INI beside this library.
std::string SettingsFile()
{
    // A variable that is set but empty counts as not set.
    if (const char* named = std::getenv("KILNSET_SETTINGS"); named && *named)
        return named;
    // dladdr reports which loaded file holds this function's own address, which gives the
    // library's folder whatever the current directory is.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SettingsFile), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        size_t slash = self.rfind('/');
        return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "gui.INI";
    }
    return "gui.INI";
}

// The first match inside [Compilers] decides, even when its value is empty, and FindCompiler takes
// an empty result as not configured. A settings file that cannot be opened gives the same result,
// since the first getline fails.
std::string ConfiguredProgram(const char* key)
{
    std::ifstream in(SettingsFile());
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // For "[Compilers]" the bracket closes at index 10, so nine characters are taken from
            // index 1. A header without a closing bracket ends the current section and opens none.
            inSection = close != std::string::npos
                && strcasecmp(Trim(line.substr(1, close - 1)).c_str(), "Compilers") == 0;
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        if (strcasecmp(Trim(line.substr(0, eq)).c_str(), key) != 0)
            continue;
        std::string value = Trim(line.substr(eq + 1));
        // The size test keeps a value that is one lone quote from matching as both the opening and
        // the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::string();
}

// The regular-file test matters because folders usually carry the execute bit too and would pass
// access alone.
bool Runnable(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    // With <= a last entry that is empty still ends the loop normally: j becomes the list's size
    // and i then steps past it. Empty entries are skipped and do not stand for the current folder.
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
    // A name with a slash is tested as it stands and PATH is not searched for it.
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
    // snprintf cuts a long reason to fit and still ends it with a zero byte.
    if (text && size > 0)
        std::snprintf(text, size_t(size), "%s", why.c_str());
    return 2;
}

// Blocks until the output has ended and the child is collected. The callback is called from this
// function, between reads, and must not be null.
int RunCompiler(const CompilerKind& kind, const std::vector<std::string>& switches, const char* map,
    CompilerOutputCallback output)
{
    std::string why;
    std::string program = FindCompiler(kind, &why);
    if (program.empty()) {
        output(why.c_str());
        return 2;
    }
    // The compiler runs in the map's folder, so a relative map path is made whole first.
    std::string mapPath = map ? map : "";
    if (!mapPath.empty() && mapPath[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            mapPath = std::string(cwd) + "/" + mapPath;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), switches.begin(), switches.end());
    words.push_back(mapPath);
    // argv points into the strings of words, so words must not change from here until execv.
    // Building it before the fork leaves the child nothing to assemble.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string folder = mapPath;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);

    int fds[2];
    // Close-on-exec drops both pipe ends at execv, while the copies dup2 puts on 1 and 2 stay open
    // in the program.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        output(std::strerror(errno));
        return 2;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        output(std::strerror(errno));
        return 2;
    }
    if (pid == 0) {
        // The compiler dies with the process that runs this library, so a stopped stage leaves
        // nothing running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call. If it died
        // earlier, the child already has another parent and leaves here.
        if (getppid() != parent)
            _exit(127);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        // A program that reads its input gets end of file at once and does not wait on the front
        // end's input.
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        // Reached when execv fails, and the caller then gets 127. _exit skips the exit handlers
        // and buffered output copied from the parent.
        _exit(127);
    }
    // While the parent held its own write end open, read would never report end of file and the
    // loop would hang.
    close(fds[1]);
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));
        size_t start = 0;
        // A read can end in the middle of a line: "ab\ncd" passes on "ab" and keeps "cd" in
        // pending until the rest arrives.
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = pending.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            output(line.c_str());
        }
        pending.erase(0, start);
    }
    // A last line without a line feed is still passed on.
    if (!pending.empty())
        output(pending.c_str());
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program killed by signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 2;
}

} // namespace kilnset
