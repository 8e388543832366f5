// Win32 kernel calls of the stand-in: errors, files, paths, profiles, registry, processes,
// threads and synchronisation, dynamic libraries, clock, memory.
//
// Only the ANSI forms exist. Each call is a real function with its "A" name; the plain name is an
// inline alias (no macros, so class members named DeleteFile or GetProfileString stay untouched).
#pragma once
#include "win32/types.h"

// ---------------------------------------------------------------------------------------------
// Errors
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_TIMEOUT 1460L

DWORD GetLastError(void);
void SetLastError(DWORD code);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

// FROM_SYSTEM only: the system's text for a code, ending in CR LF. With ALLOCATE_BUFFER, buffer
// is a LPSTR* that receives a LocalAlloc'ed block (free it with LocalFree). Answers the length.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
    DWORD size, void* arguments);
inline DWORD FormatMessage(DWORD f, LPCVOID s, DWORD id, DWORD l, LPSTR b, DWORD n, void* a)
{
    return FormatMessageA(f, s, id, l, b, n, a);
}

// ---------------------------------------------------------------------------------------------
// Global and local memory
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem); // NULL on success, the handle on failure
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
SIZE_T LocalSize(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile; // physical memory plus swap
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// ---------------------------------------------------------------------------------------------
// Time
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
}; // 100 ns since 1601, UTC
typedef FILETIME* LPFILETIME;
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
DWORD GetTickCount(void); // milliseconds; tests may drive it (win32/kernel_hooks.h)
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
BOOL FileTimeToSystemTime(const FILETIME* file, LPSYSTEMTIME system);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system, LPFILETIME file);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// ---------------------------------------------------------------------------------------------
// Handles, waiting, threads, synchronisation
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 0x00000103L
#define MAXIMUM_WAIT_OBJECTS 64

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
void Sleep(DWORD milliseconds);

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
#define CREATE_SUSPENDED 0x00000004
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Threads are never killed from outside: this fails with ERROR_CALL_NOT_IMPLEMENTED.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
[[noreturn]] void ExitThread(DWORD exitCode);
BOOL SetThreadPriority(HANDLE thread, int priority); // accepted, scheduling is the system's
int GetThreadPriority(HANDLE thread);
HANDLE GetCurrentThread(void); // pseudo-handle
DWORD GetCurrentThreadId(void);
HANDLE GetCurrentProcess(void); // pseudo-handle
DWORD GetCurrentProcessId(void);

struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

HANDLE CreateEventA(
    LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL m, BOOL i, LPCSTR n)
{
    return CreateEventA(a, m, i, n);
}
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL o, LPCSTR n)
{
    return CreateMutexA(a, o, n);
}
BOOL ReleaseMutex(HANDLE mutex);
HANDLE CreateSemaphoreA(
    LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG i, LONG m, LPCSTR n)
{
    return CreateSemaphoreA(a, i, m, n);
}
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

// ---------------------------------------------------------------------------------------------
// Files. Paths may use '\' or '/', a drive prefix is ignored, and a path that does not exist as
// spelled is matched case-insensitively, component by component.
#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002

struct OVERLAPPED;
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
    DWORD disposition, DWORD flags, HANDLE templateFile);
inline HANDLE CreateFile(
    LPCSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t)
{
    return CreateFileA(n, a, s, sa, d, f, t);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, OVERLAPPED* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write);
BOOL SetFileTime(
    HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);

BOOL DeleteFileA(LPCSTR name);
inline BOOL DeleteFile(LPCSTR n) { return DeleteFileA(n); }
BOOL MoveFileA(LPCSTR from, LPCSTR to);
inline BOOL MoveFile(LPCSTR f, LPCSTR t) { return MoveFileA(f, t); }
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
inline BOOL MoveFileEx(LPCSTR f, LPCSTR t, DWORD fl) { return MoveFileExA(f, t, fl); }
// The copy goes to a temporary file beside the target and is renamed over it.
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
inline BOOL CopyFile(LPCSTR f, LPCSTR t, BOOL x) { return CopyFileA(f, t, x); }
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES attributes);
inline BOOL CreateDirectory(LPCSTR n, LPSECURITY_ATTRIBUTES a) { return CreateDirectoryA(n, a); }
BOOL RemoveDirectoryA(LPCSTR name);
inline BOOL RemoveDirectory(LPCSTR n) { return RemoveDirectoryA(n); }
// Attributes: DIRECTORY, READONLY (no owner write permission), HIDDEN (name starts with a dot),
// ARCHIVE for files, REPARSE_POINT for symbolic links (with DIRECTORY when they lead to one).
DWORD GetFileAttributesA(LPCSTR name);
inline DWORD GetFileAttributes(LPCSTR n) { return GetFileAttributesA(n); }
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes); // only READONLY has an effect
inline BOOL SetFileAttributes(LPCSTR n, DWORD a) { return SetFileAttributesA(n, a); }

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATA;
// Wildcards * and ? match case-insensitively; "." and ".." come first where they match; the rest
// in case-insensitive name order.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
inline HANDLE FindFirstFile(LPCSTR p, LPWIN32_FIND_DATAA d) { return FindFirstFileA(p, d); }
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
inline BOOL FindNextFile(HANDLE f, LPWIN32_FIND_DATAA d) { return FindNextFileA(f, d); }
BOOL FindClose(HANDLE find);

// Pipes (for reading a child's output)
BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES attributes, DWORD size);
BOOL PeekNamedPipe(
    HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD left);

// ---------------------------------------------------------------------------------------------
// Paths and folders
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
inline DWORD GetCurrentDirectory(DWORD s, LPSTR b) { return GetCurrentDirectoryA(s, b); }
BOOL SetCurrentDirectoryA(LPCSTR path);
inline BOOL SetCurrentDirectory(LPCSTR p) { return SetCurrentDirectoryA(p); }
// The running program's path (/proc/self/exe) for NULL, else the loaded library's.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
inline DWORD GetModuleFileName(HMODULE m, LPSTR b, DWORD s) { return GetModuleFileNameA(m, b, s); }
HMODULE GetModuleHandleA(LPCSTR name); // NULL name: the program itself
inline HMODULE GetModuleHandle(LPCSTR n) { return GetModuleHandleA(n); }
// The existing file's usable native path (there are no short names); 0 when it does not exist.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
inline DWORD GetShortPathName(LPCSTR l, LPSTR s, DWORD n) { return GetShortPathNameA(l, s, n); }
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size);
inline DWORD GetLongPathName(LPCSTR s, LPSTR l, DWORD n) { return GetLongPathNameA(s, l, n); }
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
inline DWORD GetFullPathName(LPCSTR n, DWORD s, LPSTR b, LPSTR* f)
{
    return GetFullPathNameA(n, s, b, f);
}
// $KELBOR_HOME/windows (else $XDG_CONFIG_HOME/kelbor/windows, else ~/.config/kelbor/windows).
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
inline UINT GetWindowsDirectory(LPSTR b, UINT s) { return GetWindowsDirectoryA(b, s); }
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
inline UINT GetSystemDirectory(LPSTR b, UINT s) { return GetSystemDirectoryA(b, s); }
// The temporary folder under the same home, with a trailing '/'.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
inline DWORD GetTempPath(DWORD s, LPSTR b) { return GetTempPathA(s, b); }
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName);
inline UINT GetTempFileName(LPCSTR p, LPCSTR x, UINT u, LPSTR t)
{
    return GetTempFileNameA(p, x, u, t);
}
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
inline DWORD GetEnvironmentVariable(LPCSTR n, LPSTR b, DWORD s)
{
    return GetEnvironmentVariableA(n, b, s);
}
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
inline BOOL SetEnvironmentVariable(LPCSTR n, LPCSTR v) { return SetEnvironmentVariableA(n, v); }

#define FS_CASE_SENSITIVE 0x00000001
#define FS_CASE_IS_PRESERVED 0x00000002
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
    LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
    DWORD fileSystemNameSize);
inline BOOL GetVolumeInformation(
    LPCSTR r, LPSTR v, DWORD vs, LPDWORD s, LPDWORD m, LPDWORD f, LPSTR n, DWORD ns)
{
    return GetVolumeInformationA(r, v, vs, s, m, f, n, ns);
}

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
typedef OSVERSIONINFOA* LPOSVERSIONINFO;
// The stand-in reports itself as Windows NT 4.0 (the new shell is present).
BOOL GetVersionExA(LPOSVERSIONINFOA info);
inline BOOL GetVersionEx(LPOSVERSIONINFOA i) { return GetVersionExA(i); }
// The ANSI code page is UTF-8 on Linux: file names, drawn text and typed characters are UTF-8.
#define CP_ACP 0
#define CP_UTF8 65001
UINT GetACP(void);

// ---------------------------------------------------------------------------------------------
// INI profiles. A file name without a folder lives in the Windows directory. Sections and keys
// compare without regard to case; values are trimmed and lose one pair of enclosing quotes.
DWORD GetPrivateProfileStringA(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName);
inline DWORD GetPrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n, LPCSTR f)
{
    return GetPrivateProfileStringA(s, k, d, b, n, f);
}
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
inline UINT GetPrivateProfileInt(LPCSTR s, LPCSTR k, INT d, LPCSTR f)
{
    return GetPrivateProfileIntA(s, k, d, f);
}
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
inline DWORD GetPrivateProfileSection(LPCSTR s, LPSTR b, DWORD n, LPCSTR f)
{
    return GetPrivateProfileSectionA(s, b, n, f);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
inline DWORD GetPrivateProfileSectionNames(LPSTR b, DWORD n, LPCSTR f)
{
    return GetPrivateProfileSectionNamesA(b, n, f);
}
// NULL key deletes the section, NULL value deletes the key. A section, key or value holding a
// line break (or a key holding '=') is refused with ERROR_INVALID_PARAMETER.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
inline BOOL WritePrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f)
{
    return WritePrivateProfileStringA(s, k, v, f);
}
// The same on WIN.INI in the Windows directory.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
inline DWORD GetProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n)
{
    return GetProfileStringA(s, k, d, b, n);
}
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
inline UINT GetProfileInt(LPCSTR s, LPCSTR k, INT d) { return GetProfileIntA(s, k, d); }
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
inline BOOL WriteProfileString(LPCSTR s, LPCSTR k, LPCSTR v)
{
    return WriteProfileStringA(s, k, v);
}

// ---------------------------------------------------------------------------------------------
// Registry, kept in $KELBOR_HOME/registry.ini. Results are error codes (ERROR_SUCCESS = 0).
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003)
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
typedef DWORD REGSAM;
typedef LONG LSTATUS;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
inline LONG RegOpenKeyEx(HKEY k, LPCSTR s, DWORD o, REGSAM a, HKEY* r)
{
    return RegOpenKeyExA(k, s, o, a, r);
}
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
    REGSAM access, LPSECURITY_ATTRIBUTES attributes, HKEY* result, LPDWORD disposition);
inline LONG RegCreateKeyEx(HKEY k, LPCSTR s, DWORD r, LPSTR c, DWORD o, REGSAM a,
    LPSECURITY_ATTRIBUTES sa, HKEY* res, LPDWORD d)
{
    return RegCreateKeyExA(k, s, r, c, o, a, sa, res, d);
}
LONG RegQueryValueExA(
    HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
inline LONG RegQueryValueEx(HKEY k, LPCSTR n, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD s)
{
    return RegQueryValueExA(k, n, r, t, d, s);
}
LONG RegSetValueExA(
    HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
inline LONG RegSetValueEx(HKEY k, LPCSTR n, DWORD r, DWORD t, const BYTE* d, DWORD s)
{
    return RegSetValueExA(k, n, r, t, d, s);
}
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
inline LONG RegDeleteValue(HKEY k, LPCSTR n) { return RegDeleteValueA(k, n); }
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey); // only a key without subkeys
inline LONG RegDeleteKey(HKEY k, LPCSTR s) { return RegDeleteKeyA(k, s); }
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
    LPSTR keyClass, LPDWORD classSize, LPFILETIME lastWrite);
inline LONG RegEnumKeyEx(
    HKEY k, DWORD i, LPSTR n, LPDWORD ns, LPDWORD r, LPSTR c, LPDWORD cs, LPFILETIME t)
{
    return RegEnumKeyExA(k, i, n, ns, r, c, cs, t);
}
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
    LPDWORD type, LPBYTE data, LPDWORD dataSize);
inline LONG RegEnumValue(
    HKEY k, DWORD i, LPSTR n, LPDWORD ns, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD ds)
{
    return RegEnumValueA(k, i, n, ns, r, t, d, ds);
}
LONG RegCloseKey(HKEY key);

// ---------------------------------------------------------------------------------------------
// Processes. Programs start from an argument vector, never through a shell string; a .bat or
// .cmd file runs with /bin/sh. POSIX keeps only the low 8 bits of an exit code.
struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFOA;
typedef STARTUPINFOA* LPSTARTUPINFO;
#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define NORMAL_PRIORITY_CLASS 0x00000020

// The command line is split by the Windows rules (blanks, double quotes, backslashes before
// quotes); the first word is the program unless an application name is given. A program name
// without a folder is looked for in the current directory, then on PATH; a missing "x.exe" that
// exists as "x" runs that.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
    BOOL inheritHandles, DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
    LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);
inline BOOL CreateProcess(LPCSTR a, LPSTR c, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta,
    BOOL i, DWORD f, LPVOID e, LPCSTR d, LPSTARTUPINFOA s, LPPROCESS_INFORMATION p)
{
    return CreateProcessA(a, c, pa, ta, i, f, e, d, s, p);
}
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
LPSTR GetCommandLineA(void); // the program's arguments, quoted by the same rules
inline LPSTR GetCommandLine(void) { return GetCommandLineA(); }
BOOL TerminateProcess(HANDLE process, UINT exitCode);
[[noreturn]] void ExitProcess(UINT exitCode);

// ---------------------------------------------------------------------------------------------
// Dynamic libraries: dlopen of the named file. A name without a folder is looked for beside the
// program, then in the current directory, then by the system. Missing library: 126; a file that
// is no library: 193; missing entry point: 127.
typedef INT_PTR(WINAPI* FARPROC)();
HMODULE LoadLibraryA(LPCSTR fileName);
inline HMODULE LoadLibrary(LPCSTR n) { return LoadLibraryA(n); }
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// ---------------------------------------------------------------------------------------------
// Small string helpers of kernel32
int lstrlenA(LPCSTR s);
inline int lstrlen(LPCSTR s) { return lstrlenA(s); }
LPSTR lstrcpyA(LPSTR to, LPCSTR from);
inline LPSTR lstrcpy(LPSTR t, LPCSTR f) { return lstrcpyA(t, f); }
LPSTR lstrcpynA(LPSTR to, LPCSTR from, int max); // copies at most max - 1 characters
inline LPSTR lstrcpyn(LPSTR t, LPCSTR f, int m) { return lstrcpynA(t, f, m); }
LPSTR lstrcatA(LPSTR to, LPCSTR from);
inline LPSTR lstrcat(LPSTR t, LPCSTR f) { return lstrcatA(t, f); }
int lstrcmpA(LPCSTR a, LPCSTR b);
inline int lstrcmp(LPCSTR a, LPCSTR b) { return lstrcmpA(a, b); }
int lstrcmpiA(LPCSTR a, LPCSTR b);
inline int lstrcmpi(LPCSTR a, LPCSTR b) { return lstrcmpiA(a, b); }
int MulDiv(int number, int numerator, int denominator); // rounded; -1 for a zero denominator

#include "win32/crt.h"
#include "win32/resources.h"
