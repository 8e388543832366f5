/*
 * Converts between a count of seconds and calendar fields, and turns both times and spans into
 * text. Local calendar fields go through FromLocal and mktime to become a count, while Local and
 * gmtime_r go the other way before Strftime writes the text. Spans have a small formatter of their
 * own, since they are lengths and not dates.
 */
#include "mfc/CTime.h"

namespace {

CString Strftime(const char* format, const struct tm& tm)
{
    // strftime returns 0 for an empty format, which the loop would take for a buffer that is too
    // small.
    if (!format || !*format)
        return CString();
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::string buffer(size, '\0');
        size_t n = strftime(buffer.data(), size, format, &tm);
        // Zero can mean too little room or a truly empty result. The loop retries at 1024, 4096
        // and 16384 bytes, and at the last size it accepts zero as empty.
        if (n > 0 || size > 4096) {
            buffer.resize(n);
            return CString(buffer);
        }
    }
    return CString();
}

time_t FromLocal(int year, int month, int day, int hour, int minute, int second, int isDst)
{
    struct tm tm {};
    // struct tm counts years from 1900 and months from 0. mktime also carries fields that are out
    // of range, so 30 February 2024 becomes 1 March.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = isDst < 0 ? -1 : (isDst > 0);
    return mktime(&tm);
}

} // namespace

CString CTimeSpan::Format(const char* format) const
{
    CString out;
    // A null format ends the loop at once and gives empty text.
    for (const char* p = format; p && *p; ++p) {
        // A lone percent sign at the end has no letter after it and is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        char buffer[32];
        // Steps onto the letter here; the loop's own step then passes it. For 93784 seconds, "%D
        // %H:%M:%S" gives "1 02:03:04".
        switch (*++p) {
        case 'D':
            snprintf(buffer, sizeof buffer, "%lld", (long long)GetDays());
            break;
        case 'H':
            snprintf(buffer, sizeof buffer, "%02ld", (long)GetHours());
            break;
        case 'M':
            snprintf(buffer, sizeof buffer, "%02ld", (long)GetMinutes());
            break;
        case 'S':
            snprintf(buffer, sizeof buffer, "%02ld", (long)GetSeconds());
            break;
        case '%':
            snprintf(buffer, sizeof buffer, "%%");
            break;
        default:
            // An unknown letter is kept together with its percent sign.
            snprintf(buffer, sizeof buffer, "%%%c", *p);
            break;
        }
        out += buffer;
    }
    return out;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int isDst)
    : m_time(FromLocal(year, month, day, hour, minute, second, isDst))
{}

// The weekday and the milliseconds of st are ignored.
CTime::CTime(const SYSTEMTIME& st, int isDst)
    : m_time(FromLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, isDst))
{}

CTime::CTime(const FILETIME& ft, int)
{
    // 100 ns steps since 1601; 11644473600 seconds lie between 1601 and 1970.
    uint64_t ticks = (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
    // The division drops fractions of a second. The quotient is made signed before subtracting, so
    // times before 1970 come out negative instead of wrapping.
    m_time = (time_t)(ticks / 10000000ULL) - (time_t)11644473600LL;
}

CTime CTime::GetCurrentTime() { return CTime(time(nullptr)); }

struct tm CTime::Local() const
{
    struct tm tm {};
    localtime_r(&m_time, &tm);
    return tm;
}

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    return out && localtime_r(&m_time, out) ? out : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    return out && gmtime_r(&m_time, out) ? out : nullptr;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm tm {};
    if (!localtime_r(&m_time, &tm))
        return FALSE;
    // Written only after the conversion succeeded, so st keeps its old content on failure.
    st.wYear = (WORD)(tm.tm_year + 1900);
    st.wMonth = (WORD)(tm.tm_mon + 1);
    st.wDayOfWeek = (WORD)tm.tm_wday;
    st.wDay = (WORD)tm.tm_mday;
    st.wHour = (WORD)tm.tm_hour;
    st.wMinute = (WORD)tm.tm_min;
    st.wSecond = (WORD)tm.tm_sec;
    // The count holds whole seconds, so there is no fraction to report.
    st.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(const char* format) const { return Strftime(format, Local()); }

CString CTime::FormatGmt(const char* format) const
{
    struct tm tm {};
    gmtime_r(&m_time, &tm);
    return Strftime(format, tm);
}
