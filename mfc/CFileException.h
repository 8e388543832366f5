// The class library's file error, thrown by CFile's reads, writes and seeks as that library does.
#pragma once
#include "mfc/CString.h"

class CFileException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {}

    // Maps a POSIX errno to a cause.
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, const char* fileName = nullptr);
    [[noreturn]] static void Throw(int cause, LONG osError = -1, const char* fileName = nullptr);

    // The class library's standard report text for this error.
    BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;
    CString GetErrorMessage() const;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};
