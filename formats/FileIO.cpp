#include "formats/FileIO.h"

#include "mfc/CFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ToLower(std::string text)
{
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

int ReadWholeFile(const std::string& path, Bytes& out, uint64_t maxSize)
{
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return kFileCannotOpen;
    try {
        uint64_t length = file.GetLength();
        if (length > maxSize)
            return kFileTooLarge;
        Bytes data(static_cast<size_t>(length));
        if (length && file.Read(data.data(), UINT(length)) != length)
            return kFileReadError;
        out = std::move(data);
        return kFileOk;
    } catch (const CFileException&) {
        return kFileReadError;
    }
}

int64_t ReadFileHead(const std::string& path, uint8_t* buffer, size_t count)
{
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return kFileCannotOpen;
    try {
        return int64_t(file.Read(buffer, UINT(count)));
    } catch (const CFileException&) {
        return kFileReadError;
    }
}

int64_t FileLength(const std::string& path)
{
    struct stat st;
    if (::stat(CFile::ResolvePath(path.c_str()), &st) != 0 || !S_ISREG(st.st_mode))
        return kFileCannotOpen;
    return int64_t(st.st_size);
}

namespace {

int WriteReplacingTarget(const std::string& target, const void* data, size_t size, bool sync)
{
    std::string temp = target + ".tmpXXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return kFileCannotCreate;
    // Keep the old file's permission bits where there is one.
    struct stat st;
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
    if (ok && sync && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return ok ? kFileCannotCreate : kFileWriteError;
    }
    return kFileOk;
}

} // namespace

int WriteFileReplacing(const std::string& path, const void* data, size_t size, bool sync)
{
    if (path.empty())
        return kFileCannotCreate;
    return WriteReplacingTarget(CFile::ResolvePath(path.c_str()).str(), data, size, sync);
}

int WriteFileExactName(const std::string& path, const void* data, size_t size, bool sync)
{
    if (path.empty())
        return kFileCannotCreate;
    return WriteReplacingTarget(path, data, size, sync);
}

ReplacingFileWriter::~ReplacingFileWriter() { Abort(); }

int ReplacingFileWriter::Open(const std::string& path, bool exactName)
{
    Abort();
    if (path.empty())
        return kFileCannotCreate;
    m_target = exactName ? path : CFile::ResolvePath(path.c_str()).str();
    m_temp = m_target + ".tmpXXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        return kFileCannotCreate;
    struct stat st;
    mode_t mode = 0644;
    if (::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    ::fchmod(m_fd, mode);
    m_failed = false;
    m_position = 0;
    m_buffer.clear();
    m_buffer.reserve(1 << 20);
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

int ReplacingFileWriter::Flush()
{
    if (!m_buffer.empty() && !m_failed && !WriteAll(m_fd, m_buffer.data(), m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    return m_failed ? kFileWriteError : kFileOk;
}

int ReplacingFileWriter::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return kFileWriteError;
    auto* p = static_cast<const uint8_t*>(data);
    if (m_buffer.size() + size > m_buffer.capacity()) {
        Flush();
        // Large pieces go straight to the file.
        if (size >= m_buffer.capacity()) {
            if (!m_failed && !WriteAll(m_fd, p, size))
                m_failed = true;
            m_position += size;
            return m_failed ? kFileWriteError : kFileOk;
        }
    }
    m_buffer.insert(m_buffer.end(), p, p + size);
    m_position += size;
    return kFileOk;
}

int64_t ReplacingFileWriter::CopyFrom(int fd, uint64_t count)
{
    if (m_fd < 0 || Flush() != kFileOk)
        return kFileWriteError;
    uint64_t done = 0;
    bool kernelCopy = true;
    Bytes buffer;
    while (done < count) {
        size_t chunk = size_t(std::min<uint64_t>(count - done, uint64_t(1) << 30));
        ssize_t n;
        if (kernelCopy) {
            n = ::copy_file_range(fd, nullptr, m_fd, nullptr, chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
                // Not possible between these files (or failed): the plain way tells a read
                // error from a write error.
                kernelCopy = false;
                continue;
            }
            if (n < 0) {
                m_failed = true;
                return kFileWriteError;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1 << 20);
            n = ::read(fd, buffer.data(), std::min(chunk, buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // Take back what was appended of this source, so the caller may leave it out.
                if (::ftruncate(m_fd, off_t(m_position)) != 0
                    || ::lseek(m_fd, off_t(m_position), SEEK_SET) < 0)
                    m_failed = true;
                return m_failed ? kFileWriteError : kFileReadError;
            }
            if (n > 0 && !WriteAll(m_fd, buffer.data(), size_t(n))) {
                m_failed = true;
                return kFileWriteError;
            }
        }
        if (n == 0)
            break; // the source is shorter than it was
        done += uint64_t(n);
    }
    m_position += done;
    return int64_t(done);
}

int ReplacingFileWriter::WriteAt(uint64_t offset, const void* data, size_t size)
{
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
    m_fd = -1;
    if (!ok || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_temp.c_str());
        return ok ? kFileCannotCreate : kFileWriteError;
    }
    return kFileOk;
}

void ReplacingFileWriter::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
        m_fd = -1;
    }
}
