// Child processes from an argument vector (posix_spawn, never a shell string), waiting for them
// and their exit codes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "win32/kernel/files.h"
#include "win32/kernel_hooks.h"

// Starts programs through two families of calls, _spawn and _exec with an argument vector and
// CreateProcessA with a command line. Both find the file with FindProgram, shape its argv with
// Prepare and launch it with Start, except that _P_OVERLAY replaces the current program through
// execv. Start gives the child to a detached thread running Reap, which collects the exit status,
// publishes it in the shared ProcessObject under WaitLock and wakes waiters through WaitSignal.
// Exit-code queries, termination and _P_WAIT use that same object under the same lock.
extern char** environ;

using namespace kelbor::kernel;

namespace {

// Shared between the handles and the Reap thread. pid is set before that thread starts and then
// stays fixed; the other fields, with the inherited ended and exitCode, are used under WaitLock
// once the child runs.
struct ProcessObject : Runnable {
    ProcessObject() : Runnable(ObjectKind::Process) {}
    pid_t pid = 0;
    bool terminated = false;
    DWORD terminateCode = 0;
};

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    // The length test must come first: with a name shorter than the suffix, the subtraction would
    // wrap and the pointer would leave the string.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first folder of $PATH (in order, empty entries skipped) where `found` answers a program
// for folder + "/" + name; empty when none does.
template <class Found>
std::string FirstOnPath(const std::string& name, Found found)
{
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/bin:/bin";
    size_t i = 0;
    // With "/a::/b" the passes try "/a/name", skip the empty entry at 3, try "/b/name" and stop
    // with i = 7, one past the length of 6.
    while (i <= list.size()) {
        size_t j = list.find(':', i);
        if (j == std::string::npos)
            j = list.size();
        if (j > i)
            if (std::string p = found(list.substr(i, j - i) + "/" + name); !p.empty())
                return p;
        i = j + 1;
    }
    return std::string();
}

// The program file for a name as the programs give it; empty when there is none.
std::string FindProgram(const std::string& name, bool searchPath)
{
    if (name.empty())
        return std::string();
    auto existing = [](const std::string& n) -> std::string {
        std::string p = kelbor::ResolvePath(n.c_str());
        if (IsRegularFile(p))
            return p;
        // The exact name wins; failing that, "tool.exe" is tried as "tool", since native programs
        // carry no such suffix.
        if (EndsWithNoCase(n, ".exe")) {
            std::string stem = kelbor::ResolvePath(n.substr(0, n.size() - 4).c_str());
            if (IsRegularFile(stem))
                return stem;
        }
        return std::string();
    };
    std::string native = kelbor::NativePath(name.c_str());
    // A name with a slash, or one that must not be searched for, is looked up just where it
    // points. Otherwise the bare name is tried as it stands before $PATH. Execute permission is
    // not tested, so a batch file needs none, while another file without it fails at launch.
    if (native.find('/') != std::string::npos || !searchPath)
        return existing(name);
    if (std::string p = existing(name); !p.empty())
        return p;
    return FirstOnPath(name, existing);
}

struct Launch {
    std::string program; // file to execute
    std::vector<std::string> args; // argv as the child sees it
};

// A batch file runs with /bin/sh, its words as the positional parameters.
Launch Prepare(const std::string& program, const std::vector<std::string>& argv)
{
    Launch l;
    if (EndsWithNoCase(program, ".bat") || EndsWithNoCase(program, ".cmd")) {
        l.program = "/bin/sh";
        l.args.push_back("/bin/sh");
        l.args.push_back(program);
        // Starts at 1 because the shell takes the script path as $0: {"run.bat", "x"} becomes
        // {"/bin/sh", program, "x"}, and the script sees "x" as $1.
        for (size_t i = 1; i < argv.size(); ++i)
            l.args.push_back(argv[i]);
    } else {
        l.program = program;
        l.args = argv;
        if (l.args.empty())
            l.args.push_back(program);
    }
    return l;
}

// Builds the null-terminated array that exec and spawn expect. The pointers lead into the strings
// of words, so words must outlive the result and stay unchanged while it is in use.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> p;
    for (std::string& w : words)
        p.push_back(w.data());
    p.push_back(nullptr);
    return p;
}

// Runs on its own thread, one per child. Holding a shared_ptr keeps the object alive until the
// child is collected, even if its handles are closed earlier.
void Reap(std::shared_ptr<ProcessObject> process)
{
    int status = 0;
    pid_t r;
    // A signal can interrupt the wait before the child has ended, so EINTR means wait again. The
    // blocking call stays outside WaitLock, or other waiters would be held up for the child's
    // whole life.
    do {
        r = waitpid(process->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    std::lock_guard<std::mutex> guard(WaitLock());
    // The code asked for in TerminateProcess comes before the real status, which would be a death
    // by SIGKILL and give 128 + 9 = 137.
    if (process->terminated)
        process->exitCode = process->terminateCode;
    else if (r < 0)
        process->exitCode = DWORD(-1);
    else if (WIFEXITED(status))
        process->exitCode = DWORD(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        process->exitCode = DWORD(128 + WTERMSIG(status));
    // Set after exitCode and under the lock, so whoever sees ended also sees the final code.
    process->ended = true;
    WaitSignal().notify_all();
}

// A value of -1 leaves that stream as the child inherits it from this process.
struct StdHandles {
    int in = -1, out = -1, err = -1;
};

// Starts the program; 0 and the process on success, else an errno value.
int Start(Launch launch, const std::string& folder, char** env, const StdHandles& std,
    std::shared_ptr<ProcessObject>* result)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (std.in >= 0)
        posix_spawn_file_actions_adddup2(&actions, std.in, 0);
    if (std.out >= 0)
        posix_spawn_file_actions_adddup2(&actions, std.out, 1);
    if (std.err >= 0)
        posix_spawn_file_actions_adddup2(&actions, std.err, 2);
    // The folder change takes place in the child, so this process keeps its own current directory.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv = Pointers(launch.args);
    // Writes out buffered output first, so that it comes before anything the child prints to the
    // same place.
    std::fflush(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report through errno, hence r is
    // passed back directly.
    int r = posix_spawn(
        &pid, launch.program.c_str(), &actions, nullptr, argv.data(), env ? env : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0)
        return r;
    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    std::thread(Reap, process).detach();
    *result = process;
    return 0;
}

// Reports a failure in both styles, as Win32 last error and as errno. errno is assigned last so
// that the calls before it cannot overwrite it.
void FailStart(int err, const std::string& program)
{
    SetLastError(err == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(err, program));
    errno = err;
}

intptr_t Spawn(int mode, const char* path, const char* const* argv, bool searchPath)
{
    if (!path || !*path || !argv) {
        FailStart(EINVAL, std::string());
        return -1;
    }
    // The vector must end with a null pointer, which stops this loop. An empty vector is accepted:
    // Prepare then supplies argv[0].
    std::vector<std::string> words;
    for (const char* const* a = argv; *a; ++a)
        words.emplace_back(*a);
    std::string program = FindProgram(path, searchPath);
    if (program.empty()) {
        FailStart(ENOENT, std::string());
        return -1;
    }
    Launch launch = Prepare(program, words);
    if (mode == _P_OVERLAY) {
        std::vector<char*> p = Pointers(launch.args);
        // A successful execv discards this program's memory along with any unwritten stdio
        // buffers, so they are flushed now. The lines after the call are reached only when it
        // fails.
        std::fflush(nullptr);
        execv(launch.program.c_str(), p.data());
        FailStart(errno, program);
        return -1;
    }
    std::shared_ptr<ProcessObject> process;
    if (int err = Start(launch, std::string(), nullptr, StdHandles(), &process)) {
        FailStart(err, program);
        return -1;
    }
    if (mode == _P_WAIT) {
        std::unique_lock<std::mutex> lock(WaitLock());
        // Testing ended under the lock means a child that finished before this point is noticed at
        // once, with no wake-up lost.
        WaitSignal().wait(lock, [&] { return process->ended; });
        return intptr_t(process->exitCode);
    }
    // These modes give the caller no handle; the Reap thread still collects the child.
    if (mode == _P_DETACH || mode == _P_NOWAITO)
        return 0;
    return reinterpret_cast<intptr_t>(AddHandle(process));
}

} // namespace

// Stricter than FindProgram: the file must be executable, there is no ".exe" fallback, and the
// name is not tried outside $PATH.
std::string kelbor::FindProgramOnPath(const char* name)
{
    return FirstOnPath(name, [](const std::string& candidate) {
        return IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0 ? candidate
                                                                                : std::string();
    });
}

intptr_t _spawnv(int mode, const char* path, const char* const* argv)
{
    return Spawn(mode, path, argv, false);
}
intptr_t _spawnvp(int mode, const char* path, const char* const* argv)
{
    return Spawn(mode, path, argv, true);
}
intptr_t _execv(const char* path, const char* const* argv)
{
    return Spawn(_P_OVERLAY, path, argv, false);
}

namespace {
// Gathers the variable arguments up to the null pointer that must end them. The texts are
// borrowed, not copied, so the result is good for use during the calling function only.
std::vector<const char*> ArgumentList(const char* arg0, va_list list)
{
    std::vector<const char*> argv;
    for (const char* a = arg0; a; a = va_arg(list, const char*))
        argv.push_back(a);
    argv.push_back(nullptr);
    return argv;
}
} // namespace

intptr_t _spawnl(int mode, const char* path, const char* arg0, ...)
{
    va_list list;
    va_start(list, arg0);
    std::vector<const char*> argv = ArgumentList(arg0, list);
    va_end(list);
    return Spawn(mode, path, argv.data(), false);
}

intptr_t _execl(const char* path, const char* arg0, ...)
{
    va_list list;
    va_start(list, arg0);
    std::vector<const char*> argv = ArgumentList(arg0, list);
    va_end(list);
    return Spawn(_P_OVERLAY, path, argv.data(), false);
}

// The line is built on the first call and kept, so each call returns the same writable buffer.
LPSTR GetCommandLineA(void)
{
    // The program's own arguments, quoted by the Windows rules so SplitCommandLine gives them back.
    static std::string line = [] {
        std::string text, result;
        if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        size_t i = 0;
        while (i < text.size()) {
            // The arguments in /proc/self/cmdline each end with a zero byte, so the text from i
            // stops at the end of one argument and the next begins one byte later.
            std::string word = text.c_str() + i;
            i += word.size() + 1;
            if (!result.empty())
                result += ' ';
            // An empty argument needs quotes too, or it would vanish from the line.
            if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
                result += word;
                continue;
            }
            result += '"';
            size_t slashes = 0;
            for (char c : word) {
                if (c == '\\') {
                    ++slashes;
                    continue;
                }
                // Backslashes count as escapes only before a quote, so they are held back until
                // the next character is known. Before a quote they double and one more escapes it:
                // a"b becomes "a\"b".
                result.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
                slashes = 0;
                result += c;
            }
            // Trailing backslashes double because the closing quote follows them; otherwise the
            // last one would escape that quote.
            result.append(slashes * 2, '\\');
            result += '"';
        }
        return result;
    }();
    return line.data();
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
    LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation)
{
    if ((!applicationName && !commandLine) || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> words = kelbor::SplitCommandLine(commandLine);
    std::string program;
    // An explicit application name is not searched for on $PATH, and the command line then
    // supplies just the arguments.
    if (applicationName) {
        program = FindProgram(applicationName, false);
        if (words.empty())
            words.push_back(applicationName);
    } else {
        if (words.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        program = FindProgram(words[0], true);
        // An unquoted program path with blanks: the first prefix up to a blank that names a file.
        std::string raw = commandLine;
        size_t start = raw.find_first_not_of(" \t");
        if (program.empty() && start != std::string::npos && raw[start] != '"') {
            // For "/opt/my app/run -x", words[0] is "/opt/my", which names no file. The loop tries
            // "/opt/my", then "/opt/my app/run"; when that one exists it becomes argv[0] and the
            // text from the next blank on is split anew.
            for (size_t i = raw.find_first_of(" \t", start); i != std::string::npos;
                 i = raw.find_first_of(" \t", i + 1)) {
                std::string candidate = FindProgram(raw.substr(start, i - start), true);
                if (!candidate.empty()) {
                    program = candidate;
                    std::vector<std::string> rest = kelbor::SplitCommandLine(raw.c_str() + i);
                    words.assign(1, raw.substr(start, i - start));
                    words.insert(words.end(), rest.begin(), rest.end());
                    break;
                }
            }
            // The loop stops at blanks, so a path that runs to the end of the line has not been
            // tried yet. Trailing blanks are dropped first.
            if (program.empty()) {
                std::string whole = raw.substr(start);
                while (!whole.empty() && (whole.back() == ' ' || whole.back() == '\t'))
                    whole.pop_back();
                program = FindProgram(whole, true);
                if (!program.empty())
                    words.assign(1, whole);
            }
        }
    }
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string folder;
    // Checked beforehand so that a bad folder gives ERROR_DIRECTORY and not an error that seems to
    // concern the program.
    if (currentDirectory) {
        folder = kelbor::ResolvePath(currentDirectory);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    std::vector<std::string> envWords;
    std::vector<char*> envp;
    if (environment) {
        // The block is a run of zero-terminated "NAME=value" texts closed by an empty one.
        // envWords is filled completely before Pointers runs, as growing it later could move the
        // strings.
        for (const char* e = static_cast<const char*>(environment); *e; e += std::strlen(e) + 1)
            envWords.emplace_back(e);
        envp = Pointers(envWords);
    }
    StdHandles std;
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        std.in = FileDescriptor(startupInfo->hStdInput);
        std.out = FileDescriptor(startupInfo->hStdOutput);
        std.err = FileDescriptor(startupInfo->hStdError);
    }
    std::shared_ptr<ProcessObject> process;
    if (int err = Start(
            Prepare(program, words), folder, environment ? envp.data() : nullptr, std, &process)) {
        FailStart(err, program);
        return FALSE;
    }
    // There is no separate thread object: both handles refer to the process, and its pid serves as
    // the thread id as well.
    processInformation->hProcess = AddHandle(process);
    processInformation->hThread = AddHandle(process);
    processInformation->dwProcessId = DWORD(process->pid);
    processInformation->dwThreadId = DWORD(process->pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode)
{
    if (handle == GetCurrentProcess() && exitCode) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = GetHandleAs<ProcessObject>(handle, ObjectKind::Process);
    if (!process || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Until Reap has set ended, the answer is STILL_ACTIVE, even if the child has just exited.
    std::lock_guard<std::mutex> guard(WaitLock());
    *exitCode = process->ended ? process->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exitCode)
{
    if (handle == GetCurrentProcess())
        ExitProcess(exitCode);
    auto process = GetHandleAs<ProcessObject>(handle, ObjectKind::Process);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    if (process->ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The code is recorded before the signal is sent, with the lock held, so Reap cannot publish a
    // result between the two steps.
    process->terminated = true;
    process->terminateCode = exitCode;
    kill(process->pid, SIGKILL);
    return TRUE;
}

void ExitProcess(UINT exitCode)
{
    std::fflush(nullptr);
    // A POSIX exit status keeps eight bits, so 256 ends as 0 and 257 as 1.
    std::exit(int(exitCode & 0xFF));
}
