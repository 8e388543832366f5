/*
 * Reads files whole or in part, and replaces files so that the target's name leads to the old
 * content or the complete new one. New bytes go to a locked temporary in the target's folder,
 * which is renamed over the target at the end. WriteReplacingTarget does this for one block of
 * memory; ReplacingFileWriter does it for data that comes in pieces, from Open to Commit or Abort.
 * The lock shows ClearLeftTemporaries which temporaries still have a writer.
 */
#include "formats/FileIO.h"

#include "win32/kernel_hooks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ToLower(std::string text)
{
    // The cast matters: std::tolower is undefined for the negative values a plain char can have.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string LowerExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    return ToLower(path.substr(dot + 1));
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool InputFile::Open(const std::string& path)
{
    if (fd_ >= 0)
        ::close(fd_);
    length_ = 0;
    fd_ = ::open(kelbor::ResolvePath(path.c_str()).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Opening a folder for reading succeeds on Linux, so folders are turned away here.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        return false;
    length_ = uint64_t(st.st_size);
    return true;
}

// All or nothing: reaching the end of the file before count bytes is a failure. pread leaves the
// file position alone, so calls do not affect one another.
bool InputFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, p + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Unlike ReadAt, a file shorter than count is no error; the answer is the number of bytes it had.
int64_t InputFile::ReadHead(void* buffer, size_t count) const
{
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, p + done, count - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

int ReadWholeFile(const std::string& path, Bytes& out, uint64_t maxSize)
{
    InputFile file;
    if (!file.Open(path))
        return kFileCannotOpen;
    const uint64_t length = file.Length();
    if (length > maxSize)
        return kFileTooLarge;
    // The length was checked against maxSize before this memory is taken. The caller's block is
    // replaced only after a full read, so any failure leaves it as it was.
    Bytes data(static_cast<size_t>(length));
    if (!file.ReadAt(0, data.data(), data.size()))
        return kFileReadError;
    out = std::move(data);
    return kFileOk;
}

int64_t ReadFileHead(const std::string& path, uint8_t* buffer, size_t count)
{
    InputFile file;
    if (!file.Open(path))
        return kFileCannotOpen;
    const int64_t n = file.ReadHead(buffer, count);
    return n < 0 ? int64_t(kFileReadError) : n;
}

int64_t FileLength(const std::string& path)
{
    struct stat st;
    if (::stat(kelbor::ResolvePath(path.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return kFileCannotOpen;
    return int64_t(st.st_size);
}

namespace {

constexpr const char kTempMark[] = ".tmp";
constexpr size_t kTempMarkSize = sizeof kTempMark - 1;
constexpr size_t kTempUnique = 6; // the letters and digits mkstemp puts in

// "." + a target's name + ".tmp" + six letters or digits: a temporary of ours, and nothing else.
bool IsTemporaryName(const char* name)
{
    size_t n = std::strlen(name);
    // The shortest name that passes has 12 characters: the dot, one letter, ".tmp" and six more.
    // In ".e1m1.bsp.tmpa1B2c3", 19 long, the mark is looked for at 19 - 6 - 4 = 9.
    if (n < 1 + 1 + kTempMarkSize + kTempUnique || name[0] != '.')
        return false;
    const char* mark = name + n - kTempUnique - kTempMarkSize;
    if (std::memcmp(mark, kTempMark, kTempMarkSize) != 0)
        return false;
    for (size_t i = n - kTempUnique; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Temporaries that a killed write left in the folder, cleared once per folder per run. A live
// writer holds a lock on its temporary, so only the dead ones can be locked here.
void ClearLeftTemporaries(const std::string& folder)
{
    static std::mutex guard;
    static std::set<std::string> cleared;
    {
        // The mutex covers the set only, not the walk through the folder. The folder is entered
        // before it is cleared, so a second caller goes on without waiting.
        std::lock_guard<std::mutex> lock(guard);
        if (!cleared.insert(folder).second)
            return;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTemporaryName(e->d_name))
            continue;
        std::string path = folder + e->d_name;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a pipe
        // that bears such a name.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Between the open and the lock the name may have passed to another file. It is removed
        // only if it still leads to the device and inode that were locked.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// A locked temporary beside the target, hidden by its leading dot: `fd` to write through, and
// `lockFd` holding the lock until the temporary has been renamed or removed.
int MakeTemporary(const std::string& target, std::string* temp, int* lockFd)
{
    size_t slash = target.rfind('/');
    // The temporary must share the target's folder, because rename cannot cross file systems. A
    // bare file name gives an empty folder, which means the current one.
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    ClearLeftTemporaries(folder);
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temp = folder + "." + target.substr(folder.size()) + kTempMark + "XXXXXX";
        // mkostemp writes the chosen letters over the X's, so the caller gets the real name back
        // in temp.
        int fd = ::mkostemp(temp->data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        // Another run's clearing may take the file between its making and its lock: make another.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            *lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            // An flock lock belongs to the open file description, which the duplicate shares. The
            // writer can thus close fd and see its errors while lockFd still holds the lock
            // through the rename.
            if (*lockFd >= 0)
                return fd;
            ::unlink(temp->c_str());
        }
        ::close(fd);
    }
    return -1;
}

void CloseLock(int* lockFd)
{
    if (*lockFd >= 0)
        ::close(*lockFd);
    *lockFd = -1;
}

int WriteReplacingTarget(const std::string& target, const void* data, size_t size, bool sync)
{
    std::string temp;
    int lockFd = -1;
    int fd = MakeTemporary(target, &temp, &lockFd);
    if (fd < 0)
        return kFileCannotCreate;
    // Keep the old file's permission bits where there is one.
    struct stat st;
    // mkostemp makes a file only its owner can read and write, so a new target has to be given its
    // usual bits explicitly.
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    ::fchmod(fd, mode);
    auto* p = static_cast<const char*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // EINVAL and EROFS mean that this file cannot be synced at all, not that data was lost, so
    // they do not fail the write.
    if (ok && sync && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ok = false;
    // Some file systems report a failed write only at close, so the result must be known before
    // the rename.
    if (::close(fd) != 0)
        ok = false;
    // On failure the target is untouched. The temporary is removed while its lock is still held.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        CloseLock(&lockFd);
        return ok ? kFileCannotCreate : kFileWriteError;
    }
    CloseLock(&lockFd);
    return kFileOk;
}

} // namespace

int WriteFileReplacing(const std::string& path, const void* data, size_t size, bool sync)
{
    if (path.empty())
        return kFileCannotCreate;
    return WriteReplacingTarget(kelbor::ResolvePath(path.c_str()), data, size, sync);
}

int WriteFileExactName(const std::string& path, const void* data, size_t size, bool sync)
{
    if (path.empty())
        return kFileCannotCreate;
    return WriteReplacingTarget(path, data, size, sync);
}

int RewriteFilePart(
    const std::string& path, Bytes& data, uint64_t offset, const void* part, size_t size)
{
    // data is the file's content in memory, and the part must lie inside it: this changes bytes
    // but never the length.
    if (!RangeInside(offset, size, data.size()))
        return kFileWriteError;
    uint8_t* at = data.data() + offset;
    // A part that is already the same costs no write. Otherwise the whole file is replaced, not
    // just these bytes.
    if (size == 0 || std::memcmp(at, part, size) == 0)
        return kFileOk;
    std::memcpy(at, part, size);
    return WriteFileReplacing(path, data);
}

// A writer that goes away without Commit removes its temporary and leaves the target as it was.
ReplacingFileWriter::~ReplacingFileWriter() { Abort(); }

int ReplacingFileWriter::Open(const std::string& path, bool exactName)
{
    // A write still under way is dropped first, so one writer can serve several files in turn.
    Abort();
    if (path.empty())
        return kFileCannotCreate;
    m_target = exactName ? path : kelbor::ResolvePath(path.c_str());
    m_fd = MakeTemporary(m_target, &m_temp, &m_lockFd);
    if (m_fd < 0)
        return kFileCannotCreate;
    struct stat st;
    mode_t mode = 0644;
    if (::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    ::fchmod(m_fd, mode);
    m_failed = false;
    m_position = 0;
    m_buffered = 0;
    if (!m_buffer)
        m_buffer.reset(new uint8_t[kBufferSize]);
    return kFileOk;
}

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t size)
{
    while (size) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

// A failure sticks: the buffered bytes are dropped and later writes are refused until Open starts
// anew.
int ReplacingFileWriter::Flush()
{
    if (m_buffered && !m_failed && !WriteAll(m_fd, m_buffer.get(), m_buffered))
        m_failed = true;
    m_buffered = 0;
    return m_failed ? kFileWriteError : kFileOk;
}

int ReplacingFileWriter::Write(const void* data, size_t size)
{
    // m_position counts everything accepted so far: the bytes in the file plus the m_buffered
    // ones. TakeBack relies on that.
    if (m_fd < 0 || m_failed)
        return kFileWriteError;
    auto* p = static_cast<const uint8_t*>(data);
    if (m_buffered + size > kBufferSize) {
        Flush();
        // Large pieces go straight to the file.
        if (size >= kBufferSize) {
            if (!m_failed && !WriteAll(m_fd, p, size))
                m_failed = true;
            m_position += size;
            return m_failed ? kFileWriteError : kFileOk;
        }
    }
    if (size)
        std::memcpy(m_buffer.get() + m_buffered, p, size);
    // The piece is only buffered here. An error in the flush above shows at a later call, at the
    // latest in Commit.
    m_buffered += size;
    m_position += size;
    return kFileOk;
}

// A negative offset reads from the descriptor's own position and moves it; any other offset leaves
// that position alone. The answer may be less than count when the source ends early.
int64_t ReplacingFileWriter::CopyFrom(int fd, uint64_t count, int64_t offset)
{
    if (m_fd < 0 || m_failed)
        return kFileWriteError;
    const uint64_t start = m_position;
    uint64_t done = 0;
    while (done < count) {
        if (m_buffered == kBufferSize && Flush() != kFileOk)
            return kFileWriteError;
        // Reads straight into the free part of the buffer, but never past the count asked for.
        size_t room = size_t(std::min<uint64_t>(kBufferSize - m_buffered, count - done));
        ssize_t n = offset < 0
            ? ::read(fd, m_buffer.get() + m_buffered, room)
            : ::pread(fd, m_buffer.get() + m_buffered, room, off_t(uint64_t(offset) + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) // what was appended of this source is taken back, so it may be left out
            return TakeBack(start) == kFileOk ? kFileReadError : kFileWriteError;
        if (n == 0)
            break; // the source is shorter than it was
        m_buffered += size_t(n);
        m_position += uint64_t(n);
        done += uint64_t(n);
    }
    return int64_t(done);
}

int ReplacingFileWriter::TakeBack(uint64_t position)
{
    if (m_fd < 0 || m_failed || position > m_position)
        return kFileWriteError;
    // With 1000 bytes accepted and 300 of them buffered, 700 are in the file. Going back to 800
    // just keeps 100 in the buffer; going back to 500 empties it and cuts the file.
    uint64_t inFile = m_position - m_buffered;
    if (position >= inFile) {
        m_buffered = size_t(position - inFile);
    } else {
        m_buffered = 0;
        // ftruncate does not move the file position; without the seek the next write would leave a
        // gap of zeros.
        if (::ftruncate(m_fd, off_t(position)) != 0 || ::lseek(m_fd, off_t(position), SEEK_SET) < 0)
            m_failed = true;
    }
    m_position = position;
    return m_failed ? kFileWriteError : kFileOk;
}

int ReplacingFileWriter::WriteAt(uint64_t offset, const void* data, size_t size)
{
    // Flushing first puts the bytes to be overwritten into the file. pwrite does not move the
    // position, so later appends still go to the end; m_position stays too, so the range must lie
    // within what was already written.
    if (m_fd < 0 || Flush() != kFileOk)
        return kFileWriteError;
    auto* p = static_cast<const uint8_t*>(data);
    while (size) {
        ssize_t n = ::pwrite(m_fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return kFileWriteError;
        }
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return kFileOk;
}

int ReplacingFileWriter::Commit(bool sync)
{
    if (m_fd < 0)
        return kFileCannotCreate;
    bool ok = Flush() == kFileOk;
    if (ok && sync && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ok = false;
    if (::close(m_fd) != 0)
        ok = false;
    // Whatever the outcome, the writer is closed from here on, so a later Abort does nothing and
    // more writing needs Open.
    m_fd = -1;
    if (!ok || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_temp.c_str());
        CloseLock(&m_lockFd);
        return ok ? kFileCannotCreate : kFileWriteError;
    }
    CloseLock(&m_lockFd);
    return kFileOk;
}

void ReplacingFileWriter::Abort()
{
    // An open descriptor means the temporary still exists, so repeated calls are harmless.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
        m_fd = -1;
        CloseLock(&m_lockFd);
    }
}
