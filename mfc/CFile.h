// The class library's disk file on a POSIX descriptor. Open answers FALSE (filling the optional
// exception record); Read, Write, Seek and the rest throw CFileException, as the class library
// does, for callers that rely on catching it.
#pragma once
#include "mfc/CFileException.h"
#include "mfc/CString.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition {
        begin = 0,
        current = 1,
        end = 2
    };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens at once; throws CFileException on failure, as the class library's constructor does.
    CFile(const char* path, UINT openFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(const char* path, UINT openFlags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual LONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return ULONGLONG(Seek(0, end)); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();
    virtual void Close();
    // Closes without throwing, whatever state the file is in.
    virtual void Abort();

    CString GetFilePath() const { return m_path; }
    CString GetFileName() const;
    BOOL IsOpen() const { return m_hFile != hFileNull; }

    static void Rename(const char* oldName, const char* newName);
    static void Remove(const char* name);

    // The native path for a path as the programs spell it: "\" separates like "/", a drive
    // prefix ("C:") is dropped, and a component that does not exist as spelled is matched
    // ignoring letter case (game data is often upper-case).
    static CString ResolvePath(const char* path);

    int m_hFile = hFileNull;

protected:
    CString m_path;
};
