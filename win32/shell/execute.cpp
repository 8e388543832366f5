// ShellExecute: programs start from an argument vector (CreateProcess splits the parameters by
// the Windows rules; no shell ever sees them), everything else goes to the desktop's opener.
#include "win32/kernel_hooks.h"
#include "win32/shell.h"
#include "win32/testing_media.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// An override with an empty program is a valid state: it stands for a desktop with no opener.
struct Opener {
    std::mutex lock;
    bool overridden = false;
    std::string program;
};

Opener& O()
{
    static Opener* o = new Opener();
    return *o;
}

std::string OpenerProgram()
{
    std::lock_guard<std::mutex> g(O().lock);
    if (O().overridden)
        return O().program;
    return kelbor::FindProgramOnPath("xdg-open");
}

// One word as CreateProcess's splitting gives it back.
std::string Quote(const std::string& word)
{
    // An empty word must still be quoted, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : word) {
        if (c == '\\') {
            // Backslashes are counted, not written, because how many are needed depends on the
            // character after them.
            slashes++;
            continue;
        }
        // Before a quote, the backslashes are doubled and one more escapes the quote: a\"b is
        // written as a\\\"b. Before other characters they stay as they are.
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

// Needs a scheme of at least two characters before the colon: "http:" and "mailto:" qualify,
// "C:\x" stops at one and is a path.
bool IsUrl(const char* s)
{
    size_t i = 0;
    if (!isalpha((unsigned char)s[0]))
        return false;
    while (isalnum((unsigned char)s[i]) || s[i] == '+' || s[i] == '.' || s[i] == '-')
        i++;
    return i >= 2 && s[i] == ':'; // one letter is a drive
}

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// Starts a program and turns the outcome into a ShellExecute code, where values above 32 mean
// success and the rest are errors.
HINSTANCE Run(const std::string& program, const std::string& commandLine, const std::string& folder)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA takes a writable command line, hence the copy.
    std::string line = commandLine;
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
            folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
            return Result((INT_PTR)e);
        if (e == ERROR_ACCESS_DENIED)
            return Result(SE_ERR_ACCESSDENIED);
        if (e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY)
            return Result(SE_ERR_OOM);
        return Result(ERROR_BAD_FORMAT);
    }
    // Closing the handles doesn't end the process; it runs on and nobody here waits for it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return Result(42);
}

// Hands the target to the opener as one quoted word, so spaces in a path don't split it.
HINSTANCE Open(const std::string& target, const std::string& folder)
{
    std::string opener = OpenerProgram();
    if (opener.empty()) {
        SetLastError(ERROR_NO_ASSOCIATION_FOR_FILE);
        return Result(SE_ERR_NOASSOC);
    }
    return Run(opener, Quote(opener) + " " + Quote(target), folder);
}

} // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT)
{
    bool explore = verb && strcasecmp(verb, "explore") == 0;
    if (verb && *verb && strcasecmp(verb, "open") != 0 && !explore) {
        SetLastError(ERROR_NO_ASSOCIATION_FOR_FILE);
        return Result(SE_ERR_NOASSOC);
    }
    if (!file || !*file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Result(SE_ERR_FNF);
    }
    std::string folder;
    if (directory && *directory) {
        // A bad working folder fails the call before anything is started, even for a URL.
        folder = kelbor::ResolvePath(directory);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return Result(SE_ERR_PNF);
        }
    }
    // Tested before path resolution, so the URL reaches the opener exactly as given. "explore"
    // skips this because it accepts only folders.
    if (IsUrl(file) && !explore)
        return Open(file, folder);
    std::string path = kelbor::ResolvePath(file);
    // A path that is still relative after resolving is taken from the given working folder, not
    // from the current directory.
    if (path.front() != '/' && !folder.empty())
        path = kelbor::ResolvePath((folder + "/" + path).c_str());
    struct stat st {};
    // "game.exe" falls back to "game" in the same place, but only if that is a regular file with
    // execute permission.
    if (stat(path.c_str(), &st) != 0 && EndsWithNoCase(path, ".exe")) {
        // A program named as on Windows may be here without the extension.
        std::string stem = kelbor::ResolvePath(path.substr(0, path.size() - 4).c_str());
        struct stat ss {};
        if (stat(stem.c_str(), &ss) == 0 && S_ISREG(ss.st_mode)
            && access(stem.c_str(), X_OK) == 0) {
            path = stem;
            st = ss;
        }
    }
    if (stat(path.c_str(), &st) != 0) {
        // The parent folder decides the error: if it exists only the file is missing, otherwise
        // the path is.
        size_t slash = path.find_last_of('/');
        std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        struct stat pt {};
        bool parentThere = stat(parent.c_str(), &pt) == 0 && S_ISDIR(pt.st_mode);
        SetLastError(parentThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return Result(parentThere ? SE_ERR_FNF : SE_ERR_PNF);
    }
    if (S_ISDIR(st.st_mode) || explore) {
        if (!S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_NO_ASSOCIATION_FOR_FILE);
            return Result(SE_ERR_NOASSOC);
        }
        return Open(path, folder);
    }
    bool batch = EndsWithNoCase(path, ".bat") || EndsWithNoCase(path, ".cmd");
    // Batch files go to CreateProcess even without execute permission; other files need it.
    if (S_ISREG(st.st_mode) && (batch || access(path.c_str(), X_OK) == 0)) {
        // Only the program path is quoted. The parameters are already command-line text, and
        // quoting them would merge them into one argument.
        std::string line = Quote(path);
        if (parameters && *parameters)
            line += std::string(" ") + parameters;
        return Run(path, line, folder);
    }
    // Reached only without execute permission. Failing here keeps Windows programs from being
    // passed to the desktop's opener like documents.
    if (EndsWithNoCase(path, ".exe") || EndsWithNoCase(path, ".com")
        || EndsWithNoCase(path, ".pif")) {
        SetLastError(ERROR_BAD_FORMAT);
        return Result(ERROR_BAD_FORMAT); // a program this system cannot run
    }
    return Open(path, folder);
}

// Null or "" makes each open fail with SE_ERR_NOASSOC until TestResetShellOpener restores the
// search for xdg-open.
void TestSetShellOpener(const char* program)
{
    std::lock_guard<std::mutex> g(O().lock);
    O().overridden = true;
    O().program = program ? program : "";
}

void TestResetShellOpener(void)
{
    std::lock_guard<std::mutex> g(O().lock);
    O().overridden = false;
    O().program.clear();
}
