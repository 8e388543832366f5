/*
 * Turns POSIX error numbers into the class library's causes and the causes into report text.
 * ThrowOsError derives the cause from the number, while Throw takes a cause the caller has already
 * chosen; both keep the raw number in the exception. The buffer form of GetErrorMessage copies
 * what the CString form builds.
 */
#include "mfc/CFileException.h"

#include <cerrno>
#include <cstring>

int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
    // EINVAL is reported as a seek error whichever call raised it; m_lOsError still holds the
    // number itself.
    case EINVAL:
        return badSeek;
    case EIO:
        return hardIO;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return diskFull;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, const char* fileName)
{
    throw CFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::Throw(int cause, LONG osError, const char* fileName)
{
    throw CFileException(cause, osError, fileName);
}

CString CFileException::GetErrorMessage() const
{
    const char* name
        = m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<const char*>(m_strFileName);
    CString text;
    switch (m_cause) {
    case none:
        text = "No error occurred.";
        break;
    case fileNotFound:
        text.Format("%s was not found.", name);
        break;
    case badPath:
        text.Format("%s contains an invalid path.", name);
        break;
    case tooManyOpenFiles:
        text.Format("%s could not be opened because there are too many open files.", name);
        break;
    case accessDenied:
        text.Format("Access to %s was denied.", name);
        break;
    case invalidFile:
        text.Format("An invalid file handle was associated with %s.", name);
        break;
    case badSeek:
        text.Format("An error occurred while seeking in %s.", name);
        break;
    case hardIO:
        text.Format("A hardware I/O error was reported while accessing %s.", name);
        break;
    case diskFull:
        text.Format("There is not enough space on the disk to write %s.", name);
        break;
    case endOfFile:
        text.Format("An attempt was made to access %s past its end.", name);
        break;
    // Causes without a text of their own, such as sharingViolation and lockViolation, end here
    // with genericException.
    default:
        text.Format("An unexpected error occurred while accessing %s.", name);
        break;
    }
    return text;
}

BOOL CFileException::GetErrorMessage(char* buffer, UINT size, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || size == 0)
        return FALSE;
    CString text = GetErrorMessage();
    // One byte is kept for the zero. With size 8, "No error occurred." is cut to "No erro", and
    // the result is still TRUE.
    size_t n = std::min<size_t>(size - 1, size_t(text.GetLength()));
    std::memcpy(buffer, static_cast<const char*>(text), n);
    buffer[n] = '\0';
    return TRUE;
}
