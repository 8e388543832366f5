// Path rules (separators, drive prefixes, case-insensitive look-up), the stand-in's home folders,
// current directory, module path and the folder calls of the C runtime.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "win32/kernel/internal.h"
#include "win32/kernel_hooks.h"

using namespace kelbor::kernel;

namespace {

// Turns Windows-style paths into native ones and builds the directory, temporary file,
// environment, volume and C runtime folder calls on them. Path arguments go through ResolvePath,
// which converts the spelling with NativePath and then matches components against the disk
// ignoring case, before a POSIX call sees them. Failures in the Windows calls become last-error
// codes, many by way of ErrorFromErrno, while the C runtime calls report through errno. The
// Windows, system and temp folders lie under HomeDirectory and are created when asked for.
bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as existing and keeps its spelling in
    // ResolvePath.
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone: "/a/b/" gives "/a", "/b" gives "/" and "b" gives ".". The parent of "/"
// or "." is itself, which is what stops the recursion in MakeFolders.
std::string ParentOf(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

// Creates the folder and its missing parents.
bool MakeFolders(const std::string& path)
{
    if (path.empty() || IsDirectory(path))
        return true;
    std::string parent = ParentOf(path);
    if (parent != path && !MakeFolders(parent))
        return false;
    // EEXIST counts as success because another process may have made the folder since the check
    // above.
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

} // namespace

namespace kelbor {

// Drops a drive prefix and turns backslashes round: "C:\Data\x.txt" becomes "/Data/x.txt", and
// "C:x" becomes "x", relative to the current directory. Null gives an empty string.
std::string NativePath(const char* path)
{
    if (!path)
        return std::string();
    std::string p(path);
    // isalpha is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    if (p.size() >= 2 && std::isalpha((unsigned char)p[0]) && p[1] == ':')
        p.erase(0, 2);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The result starts with '/' whatever comes in, so a relative path must be joined to its folder
// first. "/a/./b/../c" gives "/a/c", and ".." at the root is dropped. A trailing slash is lost;
// GetFullPathNameA puts it back.
std::string FoldDotComponents(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    // i may equal the size, where substr gives an empty part that is skipped; the next step goes
    // past the end and stops the loop.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (auto& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// An exact match wins; otherwise each component is looked up ignoring case. With "/Data" on disk,
// "/data/new/a.txt" gives "/Data/new/a.txt" when "new" matches nothing. A path that does not exist
// is still returned, so callers can use it to create something.
std::string ResolvePath(const char* path)
{
    std::string p = NativePath(path);
    if (p.empty() || Exists(p))
        return p;
    bool absolute = p[0] == '/';
    bool trailing = p.back() == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        if (j > i)
            parts.push_back(p.substr(i, j - i));
        i = j + 1;
    }
    std::string result = absolute ? "/" : "";
    bool lost = false; // once a component matches nothing, the rest stays as spelled
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        std::string candidate = result + part;
        if (!lost && part != "." && part != ".." && !Exists(candidate)) {
            // An empty result means the first component of a relative path, which is looked for in
            // the current directory.
            std::string folder = result.empty() ? "." : result;
            std::vector<std::string> matches;
            if (DIR* dir = opendir(folder.c_str())) {
                while (dirent* e = readdir(dir))
                    if (strcasecmp(e->d_name, part.c_str()) == 0)
                        matches.push_back(e->d_name);
                closedir(dir);
            }
            if (matches.empty()) {
                lost = true;
            } else {
                // readdir has no fixed order; sorting makes the choice repeatable when several
                // names differ only in case, with "README" before "Readme".
                std::sort(matches.begin(), matches.end());
                candidate = result + matches.front();
            }
        }
        result = candidate;
        if (k + 1 < parts.size())
            result += '/';
    }
    // Splitting dropped the final slash, so it is restored for callers that tell "dir/" from
    // "dir".
    if (trailing && (result.empty() || result.back() != '/'))
        result += '/';
    return result;
}

// Takes KELBOR_HOME, then XDG_CONFIG_HOME, then HOME, then the user database and last "/tmp"; a
// variable set to nothing counts as unset. The environment is read on each call, so a change takes
// effect at the next one.
std::string HomeDirectory()
{
    std::string home;
    if (const char* k = std::getenv("KELBOR_HOME"); k && *k) {
        home = k;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        home = std::string(x) + "/kelbor";
    } else {
        const char* h = std::getenv("HOME");
        if (!h || !*h) {
            passwd* pw = getpwuid(getuid());
            h = pw ? pw->pw_dir : "/tmp";
        }
        home = std::string(h) + "/.config/kelbor";
    }
    // Callers append "/windows" or "/temp", so trailing slashes go; a lone "/" is kept.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    MakeFolders(home);
    return home;
}

// Splits at blanks outside quotes. Backslashes are special only before a quote, so C:\dir\x passes
// unchanged. A pair of quotes with nothing between them still gives an empty word, and an unclosed
// quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> words;
    if (!commandLine)
        return words;
    const char* s = commandLine;
    for (;;) {
        while (*s == ' ' || *s == '\t')
            ++s;
        if (!*s)
            break;
        std::string word;
        bool quoted = false;
        while (*s && (quoted || (*s != ' ' && *s != '\t'))) {
            if (*s == '\\') {
                size_t n = 0;
                while (*s == '\\') {
                    ++n;
                    ++s;
                }
                if (*s == '"') {
                    // Each pair of backslashes before a quote gives one backslash, and an odd one
                    // left over makes the quote literal. Three and a quote give a backslash and a
                    // quote character; two and a quote give one backslash, and the quote is left
                    // for the next turn to open or close quoting.
                    word.append(n / 2, '\\');
                    if (n % 2) {
                        word += '"';
                        ++s;
                    }
                } else {
                    word.append(n, '\\');
                }
            } else if (*s == '"') {
                // Inside quotes, a doubled quote stands for one quote character and quoting goes
                // on.
                if (quoted && s[1] == '"') {
                    word += '"';
                    s += 2;
                } else {
                    quoted = !quoted;
                    ++s;
                }
            } else {
                word += *s++;
            }
        }
        words.push_back(word);
    }
    return words;
}

} // namespace kelbor

namespace kelbor::kernel {

DWORD ErrorFromErrno(int err, const std::string& path)
{
    switch (err) {
    case 0:
        return NO_ERROR;
    case ENOENT:
        // This check calls stat, which may overwrite errno; the code being mapped is unaffected
        // because it came in by value.
        if (!path.empty() && !IsDirectory(ParentOf(path)))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    // Codes not listed all become this one error, so a caller cannot tell them apart.
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

void SetErrorFromErrno(int err, const std::string& path)
{
    SetLastError(ErrorFromErrno(err, path));
}

std::string ProgramPath()
{
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return std::string();
    // readlink writes no terminator, so the string is built from the length it returned.
    return std::string(buffer, size_t(n));
}

std::string ProgramDirectory()
{
    std::string p = ProgramPath();
    size_t slash = p.rfind('/');
    // Keeps the slash so that a file name can be appended directly. If the program's path is
    // unknown the result is empty, and an appended name is then relative to the current directory.
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

} // namespace kelbor::kernel

// ---------------------------------------------------------------------------------------------

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char cwd[PATH_MAX + 1];
    if (!getcwd(cwd, sizeof cwd)) {
        SetErrorFromErrno(errno);
        return 0;
    }
    return CopyOutPath(cwd, buffer, size);
}

// The current directory belongs to the whole process, so this changes how relative paths resolve
// on every thread.
BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string p = kelbor::ResolvePath(path);
    if (chdir(p.c_str()) != 0) {
        SetErrorFromErrno(errno, p);
        return FALSE;
    }
    return TRUE;
}

// No separate short names are made: the answer is the path as spelled on disk, and it has to
// exist. GetLongPathNameA relies on the same behaviour.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size)
{
    if (!longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string p = kelbor::ResolvePath(longPath);
    struct stat st {};
    if (p.empty() || stat(p.c_str(), &st) != 0) {
        // An empty path never reached stat, so errno would be left from some earlier call; ENOENT
        // is given instead.
        SetErrorFromErrno(p.empty() ? ENOENT : errno, p);
        return 0;
    }
    return CopyOutPath(p, shortPath, size);
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size)
{
    return GetShortPathNameA(shortPath, longPath, size);
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string p = kelbor::ResolvePath(name);
    // A relative name is joined to the current directory. In "/home/u", "..\x.txt" becomes
    // "/home/u/../x.txt" and folds to "/home/x.txt". The comparison with "/" avoids a double slash
    // at the root.
    if (p.empty() || p[0] != '/') {
        char cwd[PATH_MAX + 1];
        if (!getcwd(cwd, sizeof cwd)) {
            SetErrorFromErrno(errno);
            return 0;
        }
        p = std::string(cwd) + (std::strcmp(cwd, "/") ? "/" : "") + p;
    }
    // Fold "." and ".." components as Windows does, without touching the disk.
    std::string full = kelbor::FoldDotComponents(p);
    if (p.size() > 1 && p.back() == '/' && full.back() != '/')
        full += '/';
    DWORD r = CopyOutPath(full, buffer, size);
    // r below size means the text was copied, so a pointer into the buffer is valid. Otherwise
    // *filePart is left untouched; for a path ending in '/' it is set to null.
    if (filePart && buffer && r < size) {
        size_t slash = full.rfind('/');
        *filePart = (slash + 1 < full.size()) ? buffer + slash + 1 : nullptr;
    }
    return r;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// (defined with the libraries, which know the paths of loaded modules)

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    std::string dir = kelbor::HomeDirectory() + "/windows";
    MakeFolders(dir);
    return CopyOutPath(dir, buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    std::string dir = kelbor::HomeDirectory() + "/windows/system";
    MakeFolders(dir);
    return CopyOutPath(dir, buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    std::string dir = kelbor::HomeDirectory() + "/temp";
    MakeFolders(dir);
    // The trailing slash is part of the answer, and of its length, so a caller can append a file
    // name directly.
    return CopyOutPath(dir + "/", buffer, size);
}

// With a nonzero number this only composes a name and neither creates nor checks a file. With zero
// it tries numbers until it has created an empty file. tempFileName must have room for MAX_PATH
// characters, as its size is not passed.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (!path || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = kelbor::ResolvePath(path);
    if (dir.empty())
        dir = ".";
    if (!IsDirectory(dir)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    if (dir.back() != '/')
        dir += '/';
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    // Uses up to three characters of the prefix and the low 16 bits in hexadecimal: "report" and
    // 0x12345 in "/t/" give "/t/rep2345.TMP".
    auto nameFor = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
        return dir + pre + hex + ".TMP";
    };
    if (unique != 0) {
        std::string name = nameFor(unique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        std::strcpy(tempFileName, name.c_str());
        return unique & 0xFFFF;
    }
    // Mixing clock and process id spreads the starting points, so that calls seldom try the same
    // run of taken names.
    UINT start = UINT(GetTickCount() ^ (UINT)getpid()) & 0xFFFF;
    for (UINT k = 0; k < 0x10000; ++k) {
        UINT n = (start + k) & 0xFFFF;
        // Zero is the failure result, so it cannot serve as a file's number.
        if (n == 0)
            continue;
        std::string name = nameFor(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        // O_EXCL makes the check and the creation one step, so two processes cannot both get the
        // same name. The empty file stays behind to reserve it.
        int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
        if (fd >= 0) {
            close(fd);
            std::strcpy(tempFileName, name.c_str());
            return n;
        }
        // Only a taken name is worth another number; an error such as a read-only folder would
        // come back for each one.
        if (errno != EEXIST) {
            SetErrorFromErrno(errno, name);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v) {
        SetLastError(203); // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    return CopyOutPath(v, buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null value removes the variable, whereas an empty string keeps it defined with no text.
    int r = value ? setenv(name, value, 1) : unsetenv(name);
    if (r != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
    LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
    DWORD fileSystemNameSize)
{
    std::string r = root ? kelbor::ResolvePath(root) : std::string("/");
    if (r.empty())
        r = "/";
    // Asking for the name limit also tests the root: a folder that cannot be queried fails the
    // call before any output is written.
    long max = pathconf(r.c_str(), _PC_NAME_MAX);
    if (max < 0) {
        SetErrorFromErrno(errno, r);
        return FALSE;
    }
    if (volumeName && volumeNameSize)
        volumeName[0] = 0;
    if (serial)
        *serial = 0;
    if (maxComponentLength)
        *maxComponentLength = DWORD(max);
    // These flags and the "POSIX" name are fixed answers, not read from the file system under the
    // root.
    if (fileSystemFlags)
        *fileSystemFlags = FS_CASE_SENSITIVE | FS_CASE_IS_PRESERVED;
    if (fileSystemName && fileSystemNameSize) {
        const char* n = "POSIX";
        // The size includes the terminator, so a buffer of 4 receives "POS".
        lstrcpynA(fileSystemName, n, int(fileSystemNameSize));
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// C runtime folders

int _chdir(const char* path)
{
    if (!SetCurrentDirectoryA(path)) {
        // Each failure gives ENOENT here; the more exact reason remains in the last error.
        errno = ENOENT;
        return -1;
    }
    return 0;
}

char* _getcwd(char* buffer, int size)
{
    // Null is refused because glibc's getcwd would allocate a buffer for it, which the caller
    // would then have to free.
    if (!buffer || size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    return getcwd(buffer, size_t(size));
}

// Existing parents are matched ignoring case, so "DATA\new" is made inside "Data". Missing parents
// are not created, unlike in MakeFolders.
int _mkdir(const char* path)
{
    std::string p = kelbor::ResolvePath(path);
    return mkdir(p.c_str(), 0777);
}

int _rmdir(const char* path)
{
    std::string p = kelbor::ResolvePath(path);
    return rmdir(p.c_str());
}

// Drives count from 1 for A, so this is always C.
int _getdrive(void) { return 3; }

// Accepts the numbers for A to Z but switches nothing, since NativePath drops drive letters;
// _getdrive goes on answering 3.
int _chdrive(int drive)
{
    if (drive < 1 || drive > 26) {
        errno = EACCES;
        return -1;
    }
    return 0;
}
