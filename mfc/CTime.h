// The class library's time: seconds since 1970 (UTC), shown in local time, and spans of time.
#pragma once
#include "mfc/CString.h"
#include <win32/windows.h>

#include <ctime>

// A signed number of seconds. The GetTotal methods give the whole span in one unit, while
// GetHours, GetMinutes and GetSeconds give what remains after the next larger unit.
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t seconds) : m_span(seconds) {}
    // days is widened to time_t before multiplying, so a large count does not overflow a 32-bit
    // LONG. Parts may exceed their usual range: 90 minutes simply add 5400 seconds.
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((time_t)days * 24 + hours) * 3600 + (time_t)minutes * 60 + seconds)
    {}
    // Division rounds toward zero, so a span of -90000 seconds has -1 day and -1 hour.
    LONGLONG GetDays() const { return m_span / 86400; }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    // With 93784 seconds this is 26 - 24 = 2; the result lies between -23 and 23.
    LONG GetHours() const { return (LONG)(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONG GetMinutes() const { return (LONG)(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_span; }
    LONG GetSeconds() const { return (LONG)(m_span - GetTotalMinutes() * 60); }
    time_t GetTimeSpan() const { return m_span; }
    // %D days, %H hours, %M minutes, %S seconds (two digits but for days), %% a percent sign.
    CString Format(const char* format) const;

    CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_span + s.m_span); }
    CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_span - s.m_span); }
    CTimeSpan& operator+=(CTimeSpan s)
    {
        m_span += s.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan s)
    {
        m_span -= s.m_span;
        return *this;
    }
    bool operator==(CTimeSpan s) const { return m_span == s.m_span; }
    bool operator!=(CTimeSpan s) const { return m_span != s.m_span; }
    bool operator<(CTimeSpan s) const { return m_span < s.m_span; }
    bool operator>(CTimeSpan s) const { return m_span > s.m_span; }
    bool operator<=(CTimeSpan s) const { return m_span <= s.m_span; }
    bool operator>=(CTimeSpan s) const { return m_span >= s.m_span; }

private:
    time_t m_span = 0;
};

// A moment as a UTC count, so comparing and subtracting do not depend on the time zone. Only the
// calendar getters and the conversions to and from fields apply local time.
class CTime {
public:
    CTime() = default;
    CTime(time_t t) : m_time(t) {}
    // Local time; isDst -1 lets the system decide. A date mktime cannot place gives -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int isDst = -1);
    CTime(const SYSTEMTIME& st, int isDst = -1);
    CTime(const FILETIME& ft, int isDst = -1); // a UTC file time

    static CTime GetCurrentTime();

    time_t GetTime() const { return m_time; }
    // The calendar getters each run a full conversion; to read several fields, one GetLocalTm call
    // does the work once.
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    // tm_wday starts at 0, hence the added 1.
    int GetDayOfWeek() const { return Local().tm_wday + 1; } // 1 is Sunday
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    // strftime's conversions, in local time and in UTC.
    CString Format(const char* format) const;
    CString FormatGmt(const char* format) const;

    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    // A bare integer converts to CTime as well as CTimeSpan, so t - 60 is ambiguous; write t -
    // CTimeSpan(60).
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    // Adds elapsed seconds, not calendar days: one day added across a daylight saving change lands
    // on a different clock hour.
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime t) const { return m_time == t.m_time; }
    bool operator!=(CTime t) const { return m_time != t.m_time; }
    bool operator<(CTime t) const { return m_time < t.m_time; }
    bool operator>(CTime t) const { return m_time > t.m_time; }
    bool operator<=(CTime t) const { return m_time <= t.m_time; }
    bool operator>=(CTime t) const { return m_time >= t.m_time; }

private:
    // Returned by value, so callers share no static buffer.
    struct tm Local() const;
    // 0 is the start of 1970 in UTC. The -1 of a failed construction is also a real moment, one
    // second earlier.
    time_t m_time = 0;
};
