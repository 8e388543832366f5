/*
 * Keeps a file's bytes in one memory block with separate capacity, length and position. Write and
 * SetLength call GrowTo first, and it throws before anything is changed, so a failed call leaves
 * contents and position as they were. Seek only moves the position, even past the end; the next
 * Write zeroes the gap. A flag tells whether the block is the file's own or a caller's, and only
 * its own is grown or freed.
 */
#include "mfc/CMemFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) { Attach(buffer, size, growBytes); }

CMemFile::~CMemFile() { Close(); }

BOOL CMemFile::Open(const char*, UINT, CFileException* error)
{
    // A memory file has no path to open.
    if (error)
        *error = CFileException(CFileException::genericException, EINVAL, nullptr);
    return FALSE;
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes)
{
    Close();
    m_buffer = buffer;
    m_bufferSize = size;
    // With a growth step the block counts as empty space to write into; without one all size bytes
    // are readable at once.
    m_fileSize = growBytes == 0 ? size : 0;
    m_growBytes = growBytes;
    m_position = 0;
    m_autoDelete = false;
}

BYTE* CMemFile::Detach()
{
    BYTE* block = m_buffer;
    m_buffer = nullptr;
    m_bufferSize = m_fileSize = m_position = 0;
    m_autoDelete = true;
    if (m_growBytes == 0)
        m_growBytes = 1024;
    return block;
}

void CMemFile::Close()
{
    if (m_autoDelete)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_bufferSize = m_fileSize = m_position = 0;
    m_autoDelete = true;
}

void CMemFile::GrowTo(size_t size)
{
    if (size <= m_bufferSize)
        return;
    // A caller's block must never reach realloc, so it stays at its size even with a growth step.
    if (m_growBytes == 0 || !m_autoDelete)
        CFileException::Throw(CFileException::diskFull, ENOSPC, nullptr);
    size_t rounded = size;
    // Step 1024 and size 1500 leave a rest of 476, so 548 is added and 2048 results.
    if (size_t rest = size % m_growBytes)
        rounded += m_growBytes - rest;
    if (rounded < size)
        CFileException::Throw(CFileException::diskFull, ENOMEM, nullptr);
    // Grow geometrically beyond the step so long writes stay linear.
    rounded = std::max(rounded, m_bufferSize + m_bufferSize / 2);
    auto* block = static_cast<BYTE*>(std::realloc(m_buffer, rounded));
    // realloc leaves the old block valid when it fails, so m_buffer must not be overwritten before
    // this test.
    if (!block)
        CFileException::Throw(CFileException::diskFull, ENOMEM, nullptr);
    m_buffer = block;
    m_bufferSize = rounded;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (m_position >= m_fileSize || count == 0)
        return 0;
    size_t n = std::min<size_t>(count, m_fileSize - m_position);
    std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    return UINT(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    size_t endAt = m_position + count;
    GrowTo(endAt);
    if (m_position > m_fileSize)
        std::memset(m_buffer + m_fileSize, 0, m_position - m_fileSize);
    std::memcpy(m_buffer + m_position, buffer, count);
    m_position = endAt;
    m_fileSize = std::max(m_fileSize, endAt);
}

LONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == current ? LONGLONG(m_position) : from == end ? LONGLONG(m_fileSize) : 0;
    if ((offset > 0 && base > std::numeric_limits<LONGLONG>::max() - offset) || base + offset < 0)
        CFileException::Throw(CFileException::badSeek, EINVAL, nullptr);
    m_position = size_t(base + offset);
    return LONGLONG(m_position);
}

void CMemFile::SetLength(ULONGLONG length)
{
    GrowTo(size_t(length));
    // Shrinking keeps old bytes in the block, so they are cleared when the length grows over them
    // again.
    if (length > m_fileSize)
        std::memset(m_buffer + m_fileSize, 0, size_t(length) - m_fileSize);
    m_fileSize = size_t(length);
    if (m_position > m_fileSize)
        m_position = m_fileSize;
}
