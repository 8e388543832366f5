// File handles, pipes, file operations and directory searches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>
#include "win32/kernel/files.h"
#include "win32/kernel_hooks.h"

using namespace kelbor::kernel;

namespace kelbor::kernel {

// Runs when the last owner lets go, so a transfer in another thread that still holds the object
// keeps the descriptor open even after its handle is removed. A negative fd means there is nothing
// to close.
FileObject::~FileObject()
{
    if (fd >= 0)
        close(fd);
}

// Answers -1 for an unknown handle or one of another kind, and sets no last error itself, unlike
// FileFor. The handle keeps ownership, so the caller must not close the descriptor.
int FileDescriptor(HANDLE handle)
{
    auto f = GetHandleAs<FileObject>(handle, ObjectKind::File);
    return f ? f->fd : -1;
}

} // namespace kelbor::kernel

namespace {

// One directory search. FindFirstFileA collects every match up front, so FindNextFileA only walks
// a list and later changes in the folder do not show.
struct FindObject : Object {
    FindObject() : Object(ObjectKind::Find) {}
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry to hand out next; equal to the size once the search is exhausted.
    size_t next = 0;
};

// The shared entry check for calls on file handles: on null the last error is already set, so
// callers just return their failure value.
std::shared_ptr<FileObject> FileFor(HANDLE handle)
{
    auto f = GetHandleAs<FileObject>(handle, ObjectKind::File);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// The file a read or write goes to, with the count it reports set to nothing done yet; null when
// the handle or the buffer is no good.
std::shared_ptr<FileObject> FileToTransfer(
    HANDLE handle, const void* buffer, DWORD count, LPDWORD done)
{
    // Cleared before the handle is checked, so even a call that fails on its handle reports 0
    // bytes.
    if (done)
        *done = 0;
    auto f = FileFor(handle);
    // A null buffer is accepted as long as nothing is to be transferred.
    if (f && !buffer && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return f;
}

// The attributes of an entry from its own status and, for a link, its target's (null when the
// target cannot be read).
DWORD AttributesFrom(const struct stat& own, const struct stat* target, const std::string& name)
{
    DWORD a = 0;
    if (S_ISLNK(own.st_mode)) {
        // A link to a folder carries both the link and the directory flag, so callers can enter it
        // like a folder. A broken link, or one to a plain file, carries the link flag without the
        // directory flag.
        a |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (target && S_ISDIR(target->st_mode))
            a |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISDIR(own.st_mode)) {
        a |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        a |= FILE_ATTRIBUTE_ARCHIVE;
    }
    // Read-only follows the owner's write bit alone. Links are left out because their own mode
    // bits say nothing about access.
    if (!S_ISLNK(own.st_mode) && !(own.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    // Dot files count as hidden, but "." and ".." do not. A plain ".profile" with mode 0444 comes
    // out as archive, read-only and hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

DWORD AttributesOf(const std::string& path, const std::string& name)
{
    struct stat st {};
    // lstat does not follow links, so a broken link still has attributes. On failure errno is left
    // for the caller, which GetFileAttributesA relies on.
    if (lstat(path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    struct stat target {};
    bool linked = S_ISLNK(st.st_mode) && stat(path.c_str(), &target) == 0;
    return AttributesFrom(st, linked ? &target : nullptr, name);
}

std::string LastComponent(const std::string& path)
{
    std::string p = path;
    // Trailing slashes go first, so "/home/a/" gives "a". The root keeps its single slash here and
    // ends up as an empty name.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Follows links, so a link to a folder counts as a folder.
bool IsDir(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WildcardMatch(const char* pattern, const char* name)
{
    // Iterative '*' matching with one back-tracking point, case-insensitive.
    const char* star = nullptr;
    // Where in the name the last '*' stops swallowing; each retry moves this one character on.
    const char* resume = nullptr;
    while (*name) {
        // Tested before the plain comparison, so a '*' in the pattern stays a wildcard even when
        // the name has a '*' at that place.
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?'
            || std::tolower((unsigned char)*pattern) == std::tolower((unsigned char)*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            // Lets the last '*' take one more character and tries again. With "a*c" on "abcc", 'c'
            // fails on 'b', then matches the first 'c' but leaves one over, so the star stretches
            // again and the second 'c' completes the match.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "ab*" accepts "ab". Any other remainder means the
    // name was too short.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// Adds the Windows rules on top of WildcardMatch. For "read*.*" and "readme" the ".*" is dropped
// and "read*" matches; for "*." and "README" the dot is dropped and "*" matches.
bool WindowsMatch(const std::string& pattern, const std::string& name)
{
    // "*.*" means every name, including those without a dot.
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (WildcardMatch(pattern.c_str(), name.c_str()))
        return true;
    // "name.*" also matches "name" and "*." matches names without an extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0
        && name.find('.') == std::string::npos)
        return WildcardMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    if (!pattern.empty() && pattern.back() == '.' && name.find('.') == std::string::npos)
        return WildcardMatch(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    return false;
}

// One status read for a plain entry; a link's times and size are its target's when it has one.
bool FillFindData(const std::string& path, const std::string& name, WIN32_FIND_DATAA* d)
{
    // The name and its terminator must fit the fixed field. FindFirstFileA leaves out entries for
    // which this function answers false.
    if (name.size() >= MAX_PATH)
        return false;
    std::memset(d, 0, sizeof *d);
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0)
        return false;
    struct stat st = own;
    bool targetThere = S_ISLNK(own.st_mode) && stat(path.c_str(), &st) == 0;
    // A failed stat leaves the content of st uncertain, so a broken link falls back to its own
    // status.
    if (S_ISLNK(own.st_mode) && !targetThere)
        st = own;
    d->dwFileAttributes = AttributesFrom(own, targetThere ? &st : nullptr, name);
    // The status-change time stands in as creation time, here and in GetFileTime, so both report
    // the same value for a file.
    d->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    d->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // Directories keep the size 0 from the memset. For a file of 5368709120 bytes the high half is
    // 1 and the low half 1073741824.
    if (!(d->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        unsigned long long size = (unsigned long long)st.st_size;
        d->nFileSizeLow = DWORD(size);
        d->nFileSizeHigh = DWORD(size >> 32);
    }
    std::memcpy(d->cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Copies from the current position to the end of input. On false, errno holds the reason, and the
// output may already contain part of the data.
bool CopyContent(int in, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal interrupted the call before any data moved, so it is simply repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        // write may accept less than it was given, so the rest is offered again until the chunk is
        // out.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
    DWORD disposition, DWORD flags, HANDLE templateFile)
{
    // The dispositions are consecutive values, so a range check covers them all and the switch
    // below needs no default.
    if (!name || !*name || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = kelbor::ResolvePath(name);
    struct stat st {};
    // Remembered from before the open, because afterwards nothing tells whether the file was
    // already there. The last error set on success depends on it.
    bool exists = stat(path.c_str(), &st) == 0;
    // A folder can only be opened when the caller asks for it with the backup flag.
    if (exists && S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Keeps the descriptor from leaking into programs started later through exec.
    int o = O_CLOEXEC;
    bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
    // Asking for neither read nor write still opens for reading, as open has no mode without
    // access.
    o |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        o |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        o |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        o |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        o |= O_TRUNC;
        break;
    }
    // Replaces all flags chosen so far: a folder can only be opened for reading, and creating or
    // truncating makes no sense for it.
    if (exists && S_ISDIR(st.st_mode))
        o = O_RDONLY | O_CLOEXEC | O_DIRECTORY;
    // Truncating through a read-only descriptor is undefined in POSIX, so CREATE_ALWAYS and
    // TRUNCATE_EXISTING are refused here without write access.
    if ((o & O_TRUNC) && !write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path.c_str(), o, 0666);
    if (fd < 0) {
        DWORD e = ErrorFromErrno(errno, path);
        // O_EXCL fails with EEXIST when the file is there; for CREATE_NEW this is reported as
        // ERROR_FILE_EXISTS.
        SetLastError(e == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : e);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->path = path;
    HANDLE h = AddHandle(file);
    // The last error carries news even on success: ERROR_ALREADY_EXISTS says that an existing file
    // was opened or emptied rather than created. It is set last so nothing in between can change
    // it.
    SetLastError((exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS))
            ? ERROR_ALREADY_EXISTS
            : NO_ERROR);
    return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, OVERLAPPED* overlapped)
{
    auto f = FileToTransfer(file, buffer, count, read);
    if (!f)
        return FALSE;
    DWORD done = 0;
    // Repeats short reads until count bytes have arrived or the file ends. Reaching the end is no
    // error: the call returns TRUE with a smaller count, or 0.
    while (done < count) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno(errno);
            // Bytes read before the failure are still reported.
            if (read)
                *read = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += DWORD(n);
        if (f->isPipe)
            break; // a pipe answers what is there
    }
    if (read)
        *read = done;
    // read gives 0 on a pipe only when every write end is closed and the data is used up, so this
    // is the end of the stream. A request for 0 bytes must not be mistaken for that.
    if (f->isPipe && done == 0 && count > 0) {
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED* overlapped)
{
    auto f = FileToTransfer(file, buffer, count, written);
    if (!f)
        return FALSE;
    DWORD done = 0;
    // Goes on until everything is written, so a full pipe blocks the caller until the other side
    // reads.
    while (done < count) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(
                errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno)); // opened for reading
            if (written)
                *written = done;
            return FALSE;
        }
        done += DWORD(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method)
{
    auto f = FileFor(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit number and the low half is taken as
    // unsigned: high 1 and low 0 give 4294967296, high -1 and low -16 give -16. Without it,
    // distance is signed by itself.
    long long offset = distanceHigh
        ? (((long long)*distanceHigh) << 32) | (unsigned long long)(DWORD)distance
        : (long long)distance;
    int whence = method == FILE_BEGIN ? SEEK_SET
        : method == FILE_CURRENT      ? SEEK_CUR
        : method == FILE_END          ? SEEK_END
                                      : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t base = whence == SEEK_SET ? 0 : lseek(f->fd, 0, whence);
    // A base below zero means lseek failed, as it does on a pipe. Otherwise the target is checked
    // before seeking, so base 10 with offset -20 gives ERROR_NEGATIVE_SEEK.
    if (base < 0 || (long long)base + offset < 0) {
        SetLastError(base < 0 ? ErrorFromErrno(errno) : ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t at = lseek(f->fd, off_t(base + offset), SEEK_SET);
    if (at < 0) {
        SetErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG((unsigned long long)at >> 32);
    // A valid position can have a low half equal to INVALID_SET_FILE_POINTER. The cleared last
    // error is how a caller recognises success then.
    SetLastError(NO_ERROR);
    return DWORD(at);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    auto f = FileFor(file);
    if (!f)
        return INVALID_FILE_SIZE;
    struct stat st {};
    if (fstat(f->fd, &st) != 0) {
        SetErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    unsigned long long size = (unsigned long long)st.st_size;
    if (sizeHigh)
        *sizeHigh = DWORD(size >> 32);
    // As in SetFilePointer, a low half of 0xFFFFFFFF can be a real size, and NO_ERROR marks it as
    // one.
    SetLastError(NO_ERROR);
    return DWORD(size);
}

// The current position becomes the file's size: data beyond it is cut off, and a position past the
// end extends the file with zeros. Callers set the position with SetFilePointer first.
BOOL SetEndOfFile(HANDLE file)
{
    auto f = FileFor(file);
    if (!f)
        return FALSE;
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->fd, at) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto f = FileFor(file);
    if (!f)
        return FALSE;
    // fsync does not work on pipes, so for them the call succeeds without doing anything.
    if (!f->isPipe && fsync(f->fd) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// Each of the three pointers may be null, and only the wanted times are written.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write)
{
    auto f = FileFor(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (fstat(f->fd, &st) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    if (creation)
        *creation = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    if (access)
        *access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (write)
        *write = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}

BOOL SetFileTime(
    HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write)
{
    auto f = FileFor(file);
    if (!f)
        return FALSE;
    auto toSpec = [](const FILETIME* t) {
        timespec ts{};
        if (!t) {
            // Tells futimens to leave this time as it is, so a null pointer means "unchanged".
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        unsigned long long v = ((unsigned long long)t->dwHighDateTime << 32) | t->dwLowDateTime;
        ts.tv_sec = time_t((long long)(v / 10000000ULL) - 11644473600LL);
        // What remains below a full second, in nanoseconds: 1234567 steps become 123456700.
        ts.tv_nsec = long(v % 10000000ULL) * 100;
        return ts;
    };
    // futimens expects the access time first and the modification time second.
    timespec times[2] = {toSpec(access), toSpec(write)};
    if (futimens(f->fd, times) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

// The checks are made by hand because unlink looks at the folder's permissions, not the file's
// own. lstat judges a link by itself, so a link can be deleted even when its target is read-only.
// If lstat fails, unlink fails too and supplies the error.
BOOL DeleteFileA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = kelbor::ResolvePath(name);
    struct stat st {};
    // A directory, or a file with the read-only attribute, is not deleted (as in Win32).
    if (lstat(path.c_str(), &st) == 0
        && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetErrorFromErrno(errno, path);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (!from || !to || !*from || !*to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string source = kelbor::ResolvePath(from), target = kelbor::ResolvePath(to);
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) {
        SetErrorFromErrno(errno, source);
        return FALSE;
    }
    struct stat tt {};
    // Same inode on the same device means both names lead to one file, as when only the case
    // changes on a file system that ignores case. Such a move is not refused for an existing
    // target.
    bool sameFile
        = lstat(target.c_str(), &tt) == 0 && tt.st_ino == st.st_ino && tt.st_dev == st.st_dev;
    if (!sameFile && lstat(target.c_str(), &tt) == 0) {
        // A folder is never replaced, even with the replace flag.
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(tt.st_mode)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    // Within one file system the rename happens in one step, so the target is never missing or
    // half written.
    if (rename(source.c_str(), target.c_str()) == 0)
        return TRUE;
    // rename cannot cross file systems. With the caller's consent a file is copied and the source
    // removed only after the copy has succeeded; folders are not moved this way.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
        if (CopyFileA(source.c_str(), target.c_str(), FALSE) && unlink(source.c_str()) == 0)
            return TRUE;
        return FALSE;
    }
    SetErrorFromErrno(errno, target);
    return FALSE;
}

// Can cross file systems, but fails with ERROR_ALREADY_EXISTS when another file holds the target
// name.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

// Writes the copy under a temporary name and puts it in place only once complete, so a failure
// halfway leaves an existing target as it was.
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists)
{
    if (!from || !to || !*from || !*to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string source = kelbor::ResolvePath(from), target = kelbor::ResolvePath(to);
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetErrorFromErrno(errno, source);
        return FALSE;
    }
    struct stat st {};
    fstat(in, &st);
    // Opening a folder for reading succeeds on Linux, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat tt {};
    if (stat(target.c_str(), &tt) == 0) {
        if (failIfExists) {
            close(in);
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        // Source and target are one file, through a link or another spelling of the path.
        if (tt.st_ino == st.st_ino && tt.st_dev == st.st_dev) {
            close(in);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        // The final rename needs rights on the folder only and would replace a read-only file, so
        // the owner's write bit is checked by hand.
        if (S_ISDIR(tt.st_mode) || !(tt.st_mode & S_IWUSR)) {
            close(in);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // The temporary file sits beside the target because rename and link work only within one file
    // system.
    std::string temp = target + ".kelbor-copy-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable, terminated
    // buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int out = mkstemp(name.data());
    if (out < 0) {
        // Saved at once, since close may change errno.
        int e = errno;
        close(in);
        SetErrorFromErrno(e, target);
        return FALSE;
    }
    bool ok = CopyContent(in, out);
    int e = errno;
    close(in);
    // mkstemp creates the file for its owner only, so the source's permission bits are carried
    // over.
    if (ok)
        fchmod(out, st.st_mode & 07777);
    // Some file systems report a failed write only on close, so the copy counts as good only after
    // this succeeds.
    if (close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && failIfExists) {
        // Never replace a file that appeared meanwhile; where the file system has no hard
        // links, a last check before the rename has to do.
        if (link(name.data(), target.c_str()) != 0) {
            e = errno;
            struct stat now {};
            if (e != EEXIST && stat(target.c_str(), &now) != 0
                && rename(name.data(), target.c_str()) == 0)
                return TRUE;
            ok = false;
        }
        // After a successful link the content has two names, and this removes the temporary one.
        // After a failure it removes the leftover copy.
        unlink(name.data());
        if (!ok) {
            SetLastError(e == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(e, target));
            return FALSE;
        }
        return TRUE;
    }
    if (ok && rename(name.data(), target.c_str()) != 0) {
        e = errno;
        ok = false;
    }
    if (!ok) {
        unlink(name.data());
        // The fallback to EIO keeps a failure from being reported with an error code of zero.
        SetErrorFromErrno(e ? e : EIO, target);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string path = kelbor::ResolvePath(name);
    if (mkdir(path.c_str(), 0777) != 0) {
        // mkdir gives ENOENT when a parent folder is missing, so the error is passed on as a path
        // problem rather than a missing file.
        SetErrorFromErrno(errno == ENOENT ? ENOTDIR : errno, path);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string path = kelbor::ResolvePath(name);
    // With a trailing slash lstat would follow a link to its target, and the link check below
    // would miss it.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link counts as a folder only if it leads to one; a broken link or one to a file gives
        // ERROR_DIRECTORY.
        if (!IsDir(path)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        if (unlink(path.c_str()) != 0) { // the link, never what it leads to
            SetErrorFromErrno(errno, path);
            return FALSE;
        }
        return TRUE;
    }
    // If lstat failed, st is still all zero and this test is false, so rmdir goes on to report the
    // real reason.
    if (S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        SetLastError(ERROR_ACCESS_DENIED); // the read-only attribute protects it
        return FALSE;
    }
    if (rmdir(path.c_str()) != 0) {
        if (errno == ENOTDIR) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        // POSIX allows either code for a folder that is not empty, so both are turned into one.
        SetErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno, path);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = kelbor::ResolvePath(name);
    DWORD a = AttributesOf(path, LastComponent(path));
    if (a == INVALID_FILE_ATTRIBUTES)
        SetErrorFromErrno(errno, path);
    return a;
}

// Only the read-only flag has an effect, and links are followed to their target.
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = kelbor::ResolvePath(name);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SetErrorFromErrno(errno, path);
        return FALSE;
    }
    // Setting the flag removes all write bits, while clearing it gives back only the owner's. A
    // file with mode 0666 goes to 0444 and then to 0644.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (chmod(path.c_str(), mode) != 0) {
        SetErrorFromErrno(errno, path);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string native = kelbor::NativePath(pattern);
    size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
    // A pattern ending in a slash names no entry to look for.
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string dir = folder.empty() ? std::string(".") : kelbor::ResolvePath(folder.c_str());
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // Put before each name to read its status. It stays empty for a pattern without a folder, and
    // the root must not get a second slash.
    std::string prefix
        = folder.empty() ? std::string() : (dir == "/" ? std::string("/") : dir + "/");
    DIR* d = opendir(dir.c_str());
    if (!d) {
        SetLastError(errno == ENOTDIR ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    bool wildcard = mask.find_first_of("*?") != std::string::npos;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // The two dot entries appear only in wildcard searches, and never in the root, which has
        // no parent to show.
        if ((n == "." || n == "..") && (dir == "/" || !wildcard))
            continue;
        if (WindowsMatch(mask, n))
            names.push_back(n);
    }
    closedir(d);
    // readdir gives no useful order, so names are sorted: dot entries first, then without regard
    // to case. Names equal but for case are ordered by their bytes, so "A" comes before "a" and
    // the result is the same each time.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool da = a == "." || a == "..", db = b == "." || b == "..";
        if (da != db)
            return da;
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    auto find = std::make_shared<FindObject>();
    find->entries.reserve(names.size());
    for (const std::string& n : names) {
        WIN32_FIND_DATAA entry;
        std::string path = (prefix.empty() ? std::string() : prefix) + n;
        // An entry that vanished since readdir, or whose name is too long, is left out. If none
        // remain, the search fails as if nothing had matched.
        if (FillFindData(path, n, &entry))
            find->entries.push_back(entry);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    // The first entry is handed out by this call, so FindNextFileA starts with the second.
    find->next = 1;
    SetLastError(NO_ERROR);
    return AddHandle(find);
}

// Copies the next stored entry. At the end it fails with ERROR_NO_MORE_FILES, which marks a normal
// finish, and the handle stays open until FindClose.
BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data)
{
    auto find = GetHandleAs<FindObject>(handle, ObjectKind::Find);
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // The kind is checked before removal, so a file handle passed here by mistake is not closed.
    auto find = GetHandleAs<FindObject>(handle, ObjectKind::Find);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    RemoveHandle(handle);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------

BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD size)
{
    if (!readPipe || !writePipe) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    // pipe2 returns the read end first. isPipe makes ReadFile return as soon as some data is
    // there, turns its end of data into ERROR_BROKEN_PIPE, and lets PeekNamedPipe accept the
    // handle.
    auto r = std::make_shared<FileObject>();
    r->fd = fds[0];
    r->isPipe = true;
    auto w = std::make_shared<FileObject>();
    w->fd = fds[1];
    w->isPipe = true;
    *readPipe = AddHandle(r);
    *writePipe = AddHandle(w);
    return TRUE;
}

BOOL PeekNamedPipe(
    HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD left)
{
    auto f = FileFor(pipe);
    if (!f)
        return FALSE;
    // Only the count of waiting bytes can be asked for; a request to copy data without consuming
    // it is refused.
    if (!f->isPipe || (buffer && size)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    int n = 0;
    // Asks how many bytes are waiting without taking them or blocking. An empty pipe succeeds with
    // 0, so a caller can poll here and call ReadFile only when there is something to read.
    if (ioctl(f->fd, FIONREAD, &n) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    if (read)
        *read = 0;
    if (available)
        *available = DWORD(n);
    // The pipe is a plain byte stream without message borders, so nothing is ever left of a
    // message.
    if (left)
        *left = 0;
    return TRUE;
}
