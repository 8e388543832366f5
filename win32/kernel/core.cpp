// Last error and its texts, the handle table, global memory, clock and small helpers.
#include <sys/sysinfo.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>
#include "win32/kernel/internal.h"
#include "win32/kernel_hooks.h"

namespace kelbor::kernel {

namespace {
// One value per thread, so a failure in one thread never overwrites the code another thread is
// about to read.
thread_local DWORD tLastError = 0;

// Guards both the table and the counter below; hold it for any access to either.
std::mutex g_handleLock;
// Each entry shares ownership of its object, so an open handle alone keeps the object alive.
std::unordered_map<uintptr_t, std::shared_ptr<Object>> g_handles;
uintptr_t g_nextHandle = 0x100;
} // namespace

// A function-local static is built on first use and only once, even with several threads, so code
// running during static initialisation can already lock it. The caller gets the same process-wide
// mutex on each call.
std::mutex& WaitLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& WaitSignal()
{
    static std::condition_variable signal;
    return signal;
}

// Steps the counter before storing, so the first handle out is 0x104 and each later one is 4
// higher. A removed handle's number is not handed out again soon, which lets a stale handle fail
// its lookup instead of reaching a newer object.
HANDLE AddHandle(std::shared_ptr<Object> object)
{
    std::lock_guard<std::mutex> guard(g_handleLock);
    g_nextHandle += 4;
    g_handles[g_nextHandle] = std::move(object);
    return reinterpret_cast<HANDLE>(g_nextHandle);
}

} // namespace kelbor::kernel

// Draws from the same counter as AddHandle but stores nothing, so the number cannot clash with a
// table handle, and GetHandle answers null for it.
uintptr_t kelbor::NewHandleValue()
{
    using namespace kelbor::kernel;
    std::lock_guard<std::mutex> guard(g_handleLock);
    g_nextHandle += 4;
    return g_nextHandle;
}

namespace kelbor::kernel {

// Returns a shared copy made under the lock. The caller can go on using the object after the lock
// is gone, even if another thread removes the handle meanwhile.
std::shared_ptr<Object> GetHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_handles.end() ? nullptr : it->second;
}

std::shared_ptr<Object> RemoveHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_handles.end())
        return nullptr;
    // The object is moved out and returned, so if this was the last owner its destructor runs in
    // the caller, after g_handleLock is released. A destructor that itself touches the handle
    // table therefore does not deadlock.
    auto object = std::move(it->second);
    g_handles.erase(it);
    return object;
}

// Returns two different counts: the length without the terminator when the text fits, or the size
// needed with it when it does not. For "/tmp", a size of 4 writes nothing and returns 5, while a
// size of 5 copies and returns 4.
DWORD CopyOutPath(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer || size <= text.size())
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

// A FILETIME counts 100-nanosecond steps from 1601, and 11644473600 is the number of seconds from
// then to 1970. Unix second 0 becomes 116444736000000000, and 1500 nanoseconds add 15 steps.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds)
{
    unsigned long long t
        = (unsigned long long)(seconds + 11644473600LL) * 10000000ULL + nanoseconds / 100;
    FILETIME ft;
    ft.dwLowDateTime = DWORD(t);
    ft.dwHighDateTime = DWORD(t >> 32);
    return ft;
}

std::string ToUpper(std::string text)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which bytes
    // above 127 have where char is signed.
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    // Compares byte by byte, so differing lengths settle the answer early and the loop can index
    // both strings with one counter.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

} // namespace kelbor::kernel

using namespace kelbor::kernel;

DWORD GetLastError(void) { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

// ---------------------------------------------------------------------------------------------
// System texts

namespace {
struct MessageText {
    DWORD code;
    const char* text;
};
const MessageText kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {14, "Not enough storage is available to complete this operation."},
    {18, "There are no more files."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1460, "This operation returned because the timeout period expired."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
};
} // namespace

// Looks the code up in kMessages and appends a line break. Texts go out as stored, so the %1 in
// message 193 stays in the result. The return value is the length without the terminator, and 0
// means failure with the last error set.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
    DWORD size, void* arguments)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    for (const MessageText& m : kMessages)
        if (m.code == messageId)
            text = m.text;
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::string full = std::string(text) + "\r\n";
    // In this mode buffer is really the address of a char pointer, and size is only a minimum.
    // Message 5 has 17 characters, 19 with the line break, so a size of 0 allocates 20 bytes and a
    // size of 256 allocates 256; both return 19. The caller owns the block and releases it with
    // LocalFree.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        DWORD bytes = DWORD(full.size() + 1);
        if (bytes < size)
            bytes = size;
        char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, full.c_str(), full.size() + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return DWORD(full.size());
    }
    // The terminator needs room too: a 19-character text fails with a size of 19 and fits with 20.
    // Nothing is cut short.
    if (size <= full.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return DWORD(full.size());
}

// ---------------------------------------------------------------------------------------------
// Global memory. A handle is the block's address; blocks are known, so a foreign or freed
// handle fails instead of corrupting the heap.

namespace {
struct Block {
    // The size asked for, which may be 0 although one byte was really allocated.
    SIZE_T size;
    // A count of GlobalLock calls not yet undone; it does not stop a block from being moved or
    // freed.
    int locks;
};
// Guards g_blocks, and is also held across realloc so that the table and the heap change together.
std::mutex g_memoryLock;
std::unordered_map<void*, Block> g_blocks;
} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // A request for 0 bytes still allocates one, so the caller gets a distinct address that can
    // serve as a handle and null is left to mean failure.
    void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1)
                                      : std::malloc(bytes ? bytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_memoryLock);
    g_blocks[p] = Block{bytes, 0};
    return p;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags)
{
    // The lock stays held through realloc. Once realloc gives up the old address, another thread's
    // GlobalAlloc may receive it, and that thread must not register it before the old entry is
    // erased below.
    std::lock_guard<std::mutex> guard(g_memoryLock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Read before the entry goes, because the zero fill needs to know where the old content ended.
    SIZE_T old = it->second.size;
    void* p = std::realloc(mem, bytes ? bytes : 1);
    // A failed realloc leaves the old block intact, so its entry stays and the old handle remains
    // valid.
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Clears only the added part: growing from 10 to 16 bytes zeroes offsets 10 to 15 and keeps
    // the rest.
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    // The lock count moves over to the new entry. The address can change even while the block is
    // locked, so pointers taken earlier have to be fetched again.
    Block b = it->second;
    g_blocks.erase(it);
    b.size = bytes;
    g_blocks[p] = b;
    return p;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    std::lock_guard<std::mutex> guard(g_memoryLock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The handle is already the address, so locking only counts and returns the same value.
    ++it->second.locks;
    return mem;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    std::lock_guard<std::mutex> guard(g_memoryLock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The count stops at zero, so an extra unlock does no harm to later locking.
    if (it->second.locks > 0)
        --it->second.locks;
    // FALSE can mean "now unlocked" or "failed", and the last error tells them apart. After two
    // locks, the first unlock returns TRUE and the second returns FALSE with NO_ERROR.
    SetLastError(NO_ERROR);
    return it->second.locks > 0;
}

// A valid zero-byte block also answers 0, but without setting an error.
SIZE_T GlobalSize(HGLOBAL mem)
{
    std::lock_guard<std::mutex> guard(g_memoryLock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.size;
}

// Null on success, the handle itself on failure. Freeing null counts as success, and an
// outstanding lock does not prevent the release.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(g_memoryLock);
        auto it = g_blocks.find(mem);
        if (it == g_blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
        // The entry must go before the memory does. In the other order another thread could be
        // given the freed address and register it, and this erase would then remove the wrong
        // entry.
        g_blocks.erase(it);
    }
    std::free(mem);
    return nullptr;
}

// The Local calls share the Global table, so a block from one family can be used and freed through
// the other. The flags pass through unchanged and are tested against GMEM_ZEROINIT.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
LPVOID LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
SIZE_T LocalSize(HLOCAL mem) { return GlobalSize(mem); }
HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }

namespace {
std::atomic<bool> g_memoryFixed{false};
std::atomic<unsigned long long> g_fixedTotal{0}, g_fixedAvailable{0};
} // namespace

void kelbor::FixMemoryStatus(unsigned long long total, unsigned long long available)
{
    g_fixedTotal = total;
    // Kept at or below the total, because GlobalMemoryStatus works out the load in unsigned
    // arithmetic and would wrap otherwise.
    g_fixedAvailable = std::min(total, available);
    // Set last, so a reader that sees the flag also sees both numbers.
    g_memoryFixed = true;
}

void kelbor::ReleaseMemoryStatus() { g_memoryFixed = false; }

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    struct sysinfo info {};
    sysinfo(&info);
    // sysinfo counts in units of mem_unit bytes; 0 is treated as plain bytes so the sums below do
    // not collapse to zero.
    unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    unsigned long long total = info.totalram * unit, avail = (info.freeram + info.bufferram) * unit;
    if (g_memoryFixed) {
        total = g_fixedTotal;
        avail = g_fixedAvailable;
        // No swap is added to fixed numbers, so the page file figures come out equal to the fixed
        // total and available memory.
        info.totalswap = info.freeswap = 0;
    } else if (FILE* meminfo = fopen("/proc/meminfo", "r")) {
        // What Windows calls available counts the cache the system gives back on demand: the
        // kernel's own estimate of that, where it has one.
        char line[128];
        unsigned long long kb = 0;
        while (fgets(line, sizeof line, meminfo))
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                // The value is in kilobytes. If no line matches, the estimate from sysinfo above
                // stays in force.
                avail = std::min(total, kb * 1024);
                break;
            }
        fclose(meminfo);
    }
    unsigned long long swapTotal = info.totalswap * unit, swapFree = info.freeswap * unit;
    status->dwLength = sizeof(MEMORYSTATUS);
    // The percentage in use: with 8 GB in total and 2 GB available it is 100 - 25 = 75. A total of
    // zero gives 0 instead of a division by zero.
    status->dwMemoryLoad = total ? DWORD(100 - avail * 100 / total) : 0;
    status->dwTotalPhys = SIZE_T(total);
    status->dwAvailPhys = SIZE_T(avail);
    // Page file figures count physical memory plus swap.
    status->dwTotalPageFile = SIZE_T(total + swapTotal);
    status->dwAvailPageFile = SIZE_T(avail + swapFree);
    status->dwTotalVirtual = SIZE_T(0x7FFE0000);
    status->dwAvailVirtual = SIZE_T(0x7FFE0000);
}

// ---------------------------------------------------------------------------------------------
// Clock

namespace {
// While set, GetTickCount answers g_frozenTick instead of reading the clock.
std::atomic<bool> g_tickFrozen{false};
std::atomic<DWORD> g_frozenTick{0};
} // namespace

void kelbor::FreezeTickCount(DWORD value)
{
    // The value goes in before the flag, so no reader can find the clock frozen at an old value.
    g_frozenTick = value;
    g_tickFrozen = true;
}

// Moves only the frozen value. While the clock runs freely this has no visible effect, and the
// next FreezeTickCount overwrites it.
void kelbor::AdvanceTickCount(DWORD milliseconds) { g_frozenTick += milliseconds; }
void kelbor::ReleaseTickCount() { g_tickFrozen = false; }
bool kelbor::TickCountFrozen() { return g_tickFrozen; }

DWORD GetTickCount(void)
{
    if (g_tickFrozen)
        return g_frozenTick;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds cut to 32 bits: 12 s and 345678901 ns give 12345. The count wraps after
    // about 49.7 days, so callers should compare times by unsigned subtraction.
    return DWORD(
        (unsigned long long)ts.tv_sec * 1000ULL + (unsigned long long)ts.tv_nsec / 1000000ULL);
}

// Counts nanoseconds, which is why QueryPerformanceFrequency must answer 1000000000. Freezing the
// tick count does not stop this counter.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = (LONGLONG)ts.tv_sec * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

namespace {
unsigned long long FileTimeValue(const FILETIME* t)
{
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    return ((unsigned long long)t->dwHighDateTime << 32) | t->dwLowDateTime;
}
void SetFileTimeValue(LPFILETIME t, unsigned long long v)
{
    t->dwLowDateTime = DWORD(v);
    t->dwHighDateTime = DWORD(v >> 32);
}
// Bridges two ways of counting: struct tm has years from 1900 and months from 0, SYSTEMTIME has
// full years and months from 1. A tm_year of 124 becomes 2024. Both count weekdays from Sunday as
// 0.
void TmToSystemTime(const struct tm& tm, long ms, LPSYSTEMTIME st)
{
    st->wYear = WORD(tm.tm_year + 1900);
    st->wMonth = WORD(tm.tm_mon + 1);
    st->wDayOfWeek = WORD(tm.tm_wday);
    st->wDay = WORD(tm.tm_mday);
    st->wHour = WORD(tm.tm_hour);
    st->wMinute = WORD(tm.tm_min);
    st->wSecond = WORD(tm.tm_sec);
    st->wMilliseconds = WORD(ms);
}
} // namespace

// UTC from the wall clock, whatever FreezeTickCount has set. GetLocalTime differs only in
// converting through the local time zone.
void GetSystemTime(LPSYSTEMTIME time)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    gmtime_r(&ts.tv_sec, &tm);
    TmToSystemTime(tm, ts.tv_nsec / 1000000, time);
}

void GetLocalTime(LPSYSTEMTIME time)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm {};
    localtime_r(&ts.tv_sec, &tm);
    TmToSystemTime(tm, ts.tv_nsec / 1000000, time);
}

BOOL FileTimeToSystemTime(const FILETIME* file, LPSYSTEMTIME system)
{
    if (!file || !system) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    unsigned long long v = FileTimeValue(file);
    // The division drops the fraction of a second, which is picked up again below for the
    // milliseconds.
    long long seconds = (long long)(v / 10000000ULL) - 11644473600LL;
    time_t t = time_t(seconds);
    struct tm tm {};
    if (!gmtime_r(&t, &tm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For 116444736001234567 the seconds come to Unix 0, and 11644473600123 % 1000 leaves 123
    // milliseconds.
    TmToSystemTime(tm, long((v / 10000ULL) % 1000ULL), system);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, LPFILETIME file)
{
    if (!system || !file || system->wMonth < 1 || system->wMonth > 12 || system->wDay < 1
        || system->wDay > 31) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct tm tm {};
    tm.tm_year = system->wYear - 1900;
    tm.tm_mon = system->wMonth - 1;
    tm.tm_mday = system->wDay;
    tm.tm_hour = system->wHour;
    tm.tm_min = system->wMinute;
    tm.tm_sec = system->wSecond;
    // timegm reads the fields as UTC, where mktime would apply the local zone. The weekday in the
    // input is not used.
    long long seconds = (long long)timegm(&tm);
    SetFileTimeValue(file,
        (unsigned long long)(seconds + 11644473600LL) * 10000000ULL
            + system->wMilliseconds * 10000ULL);
    return TRUE;
}

namespace {
// Seconds east of UTC at the given moment, daylight saving included: 7200 for a zone two hours
// ahead.
long long LocalOffsetSeconds(long long utcSeconds)
{
    time_t t = time_t(utcSeconds);
    struct tm tm {};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}
} // namespace

// Uses the offset in force at the file's own time, not today's, so a summer timestamp is shifted
// by the summer offset even in winter.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local)
{
    unsigned long long v = FileTimeValue(utc);
    long long offset = LocalOffsetSeconds((long long)(v / 10000000ULL) - 11644473600LL);
    SetFileTimeValue(local, (unsigned long long)((long long)v + offset * 10000000LL));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc)
{
    unsigned long long v = FileTimeValue(local);
    long long offset = LocalOffsetSeconds((long long)(v / 10000000ULL) - 11644473600LL);
    SetFileTimeValue(utc, (unsigned long long)((long long)v - offset * 10000000LL));
    return TRUE;
}

// Compares the joined 64-bit values, so the low halves count only when the high halves are equal.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    unsigned long long x = FileTimeValue(a), y = FileTimeValue(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

UINT GetACP(void) { return CP_UTF8; }

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // The caller must fill in the size field first; it shows there is room for the whole structure
    // before anything is written.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 1381;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

int lstrlenA(LPCSTR s) { return s ? int(std::strlen(s)) : 0; }

// The caller must provide room for the text and its terminator; only null pointers are caught.
LPSTR lstrcpyA(LPSTR to, LPCSTR from)
{
    if (!to || !from)
        return nullptr;
    return std::strcpy(to, from);
}

// max includes the terminator, so "hello" with a max of 4 becomes "hel". The result is terminated
// whenever max is positive; otherwise the target is left untouched.
LPSTR lstrcpynA(LPSTR to, LPCSTR from, int max)
{
    if (!to || !from || max <= 0)
        return to;
    int i = 0;
    for (; i < max - 1 && from[i]; ++i)
        to[i] = from[i];
    to[i] = 0;
    return to;
}

LPSTR lstrcatA(LPSTR to, LPCSTR from)
{
    if (!to || !from)
        return nullptr;
    return std::strcat(to, from);
}

int lstrcmpA(LPCSTR a, LPCSTR b)
{
    // A null counts as an empty string, so it equals "" and sorts before any other text.
    int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpiA(LPCSTR a, LPCSTR b)
{
    int r = strcasecmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Multiplies in 64 bits so the product cannot overflow before the division. Returns -1 for a zero
// denominator or a result beyond int, which a caller cannot tell from a true -1.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long p = (long long)number * numerator;
    long long d = denominator;
    bool negative = (p < 0) != (d < 0);
    unsigned long long ap = (unsigned long long)(p < 0 ? -p : p),
                       ad = (unsigned long long)(d < 0 ? -d : d);
    // Adding half the divisor rounds to nearest. Working on absolute values sends halves away from
    // zero on both sides: 5 * 3 / 2 gives 8, and -5 * 3 / 2 gives -8.
    unsigned long long q = (ap + ad / 2) / ad;
    if (q > 0x7FFFFFFFULL)
        return -1;
    return negative ? -int(q) : int(q);
}
