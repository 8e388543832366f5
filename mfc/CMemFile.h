// The class library's memory file: a growable block behind the CFile interface.
#pragma once
#include "mfc/CFile.h"

class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024) : m_growBytes(growBytes ? growBytes : 1024) {}
    // Works on a caller's block; growBytes 0 keeps it fixed in size.
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
    ~CMemFile() override;

    BOOL Open(const char*, UINT, CFileException* error = nullptr) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    LONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_fileSize; }
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
    // Hands the block (allocated with malloc) to the caller, who frees it; the file is empty after.
    BYTE* Detach();
    const BYTE* GetBufferPtr() const { return m_buffer; }

private:
    void GrowTo(size_t size);

    UINT m_growBytes = 1024;
    BYTE* m_buffer = nullptr;
    size_t m_bufferSize = 0;
    size_t m_fileSize = 0;
    size_t m_position = 0;
    bool m_autoDelete = true;
};
