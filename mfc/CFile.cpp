/*
 * Performs file access through one POSIX descriptor held in m_hFile, where hFileNull means closed.
 * Open turns the class library's flag word into open flags and, on success, stores the descriptor
 * and the resolved path; reads, writes and seeks then share the kernel's file offset. On a closed
 * object they throw invalidFile, as do the length calls, while Flush, Close and Abort do nothing.
 * The path outlives Close, so later errors can still quote it.
 */
#include "mfc/CFile.h"

#include "win32/kernel_hooks.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

CFile::CFile(const char* path, UINT openFlags)
{
    CFileException error;
    if (!Open(path, openFlags, &error))
        throw error;
}

// Abort rather than Close, because Close can throw and an exception leaving a destructor ends the
// program.
CFile::~CFile() { Abort(); }

BOOL CFile::Open(const char* path, UINT openFlags, CFileException* error)
{
    if (IsOpen())
        Abort();
    if (!path || !*path) {
        if (error)
            *error = CFileException(CFileException::badPath, ENOENT, path);
        return FALSE;
    }
    // The sharing, inheritance and text bits are not looked at. modeReadWrite | modeCreate
    // (0x1002) gives O_RDWR | O_CREAT | O_TRUNC; adding modeNoTruncate leaves out O_TRUNC and
    // keeps existing contents.
    int flags = O_CLOEXEC;
    switch (openFlags & 3) {
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    CString native = ResolvePath(path);
    int fd = ::open(native, flags, 0666);
    if (fd < 0) {
        if (error)
            *error = CFileException(CFileException::OsErrorToException(errno), errno, path);
        return FALSE;
    }
    // A directory opens on POSIX; the class library refuses it.
    struct stat st;
    // Opening a directory for writing already fails with EISDIR, so this test matters for
    // read-only opens.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, EISDIR, path);
        return FALSE;
    }
    m_hFile = fd;
    m_path = native;
    if (error)
        *error = CFileException();
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (!IsOpen())
        CFileException::Throw(CFileException::invalidFile, EBADF, m_path);
    UINT done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(m_hFile, p + done, count - done);
        if (n < 0) {
            // A signal arrived before data moved, so the same request is made again.
            if (errno == EINTR)
                continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        // End of file: the caller learns of it from a count smaller than asked, not from an
        // exception.
        if (n == 0)
            break;
        done += UINT(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (!IsOpen())
        CFileException::Throw(CFileException::invalidFile, EBADF, m_path);
    UINT done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(m_hFile, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        // Treated as a full disk, since repeating a write that makes no progress could loop for
        // ever.
        if (n == 0)
            CFileException::Throw(CFileException::diskFull, ENOSPC, m_path);
        done += UINT(n);
    }
}

LONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (!IsOpen())
        CFileException::Throw(CFileException::invalidFile, EBADF, m_path);
    // A value other than current or end counts from the beginning.
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t at = ::lseek(m_hFile, off_t(offset), whence);
    if (at < 0)
        CFileException::Throw(CFileException::badSeek, errno, m_path);
    return LONGLONG(at);
}

ULONGLONG CFile::GetPosition() const
{
    if (!IsOpen())
        CFileException::Throw(CFileException::invalidFile, EBADF, m_path);
    off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
    if (at < 0)
        CFileException::Throw(CFileException::badSeek, errno, m_path);
    return ULONGLONG(at);
}

ULONGLONG CFile::GetLength() const
{
    if (!IsOpen())
        CFileException::Throw(CFileException::invalidFile, EBADF, m_path);
    struct stat st;
    // fstat leaves the file offset alone, which seeking to the end would not.
    if (::fstat(m_hFile, &st) != 0)
        CFileException::ThrowOsError(errno, m_path);
    return ULONGLONG(st.st_size);
}

void CFile::SetLength(ULONGLONG length)
{
    if (!IsOpen())
        CFileException::Throw(CFileException::invalidFile, EBADF, m_path);
    if (::ftruncate(m_hFile, off_t(length)) != 0)
        CFileException::ThrowOsError(errno, m_path);
}

void CFile::Flush()
{
    // EINVAL and EROFS mean that the descriptor's target cannot be synchronised, such as a pipe,
    // and are not reported.
    if (IsOpen() && ::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        CFileException::ThrowOsError(errno, m_path);
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    int fd = m_hFile;
    // Cleared before closing, so that a throw leaves the object closed and the destructor cannot
    // close a number that another file may have taken since.
    m_hFile = hFileNull;
    if (::close(fd) != 0 && errno != EINTR)
        CFileException::ThrowOsError(errno, m_path);
}

void CFile::Abort()
{
    if (IsOpen()) {
        ::close(m_hFile);
        m_hFile = hFileNull;
    }
}

CString CFile::GetFileName() const
{
    int slash = m_path.ReverseFind('/');
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}

void CFile::Rename(const char* oldName, const char* newName)
{
    if (::rename(ResolvePath(oldName), ResolvePath(newName)) != 0)
        CFileException::ThrowOsError(errno, oldName);
}

void CFile::Remove(const char* name)
{
    if (::unlink(ResolvePath(name)) != 0)
        CFileException::ThrowOsError(errno, name);
}

CString CFile::ResolvePath(const char* path)
{
    // The kernel's own rule, so a file class and a kernel call find the same file.
    return path ? CString(kelbor::ResolvePath(path)) : CString();
}
