/*
 * Builds the text operations on std::string: cuts return new objects, while case changes,
 * trimming, replacing and formatting change m_text itself. Cuts clamp their counts and positions
 * into the text, and a search without a result gives -1 where std::string gives npos. A caller
 * that writes through GetBuffer must call ReleaseBuffer before using the length again, because the
 * text keeps its enlarged size until then.
 */
#include "mfc/CString.h"
#include <win32/windows.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_text[size_t(index)] = ch;
}

int CString::Compare(const char* other) const
{
    // A null argument compares as empty text. strcmp stops at the first NUL and promises only a
    // sign, so the result is folded to -1, 0 or 1.
    int c = std::strcmp(m_text.c_str(), other ? other : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CString::CompareNoCase(const char* other) const
{
    int c = strcasecmp(m_text.c_str(), other ? other : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, size_t(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - size_t(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // first must be clamped before this line, because the room left depends on it: Mid(3, 10) on
    // "hello" cuts count to 2 and gives "lo".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(size_t(first), size_t(count)));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t at = m_text.find(ch, size_t(start));
    return at == std::string::npos ? -1 : int(at);
}

int CString::Find(const char* sub, int start) const
{
    // Unlike the character search, start may equal the length, where an empty sub still matches.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, size_t(start));
    return at == std::string::npos ? -1 : int(at);
}

int CString::ReverseFind(char ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : int(at);
}

void CString::MakeLower()
{
    for (char& c : m_text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

void CString::MakeUpper()
{
    for (char& c : m_text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
}

int CString::Replace(const char* old, const char* with)
{
    if (!old || !*old)
        return 0;
    std::string repl = with ? with : "";
    size_t oldLen = std::strlen(old);
    int count = 0;
    // The search resumes behind the inserted text, so a replacement containing old is not replaced
    // again: "aaa" with "a" to "aa" ends as "aaaaaa" with a count of 3.
    for (size_t at = m_text.find(old); at != std::string::npos;
         at = m_text.find(old, at + repl.size())) {
        m_text.replace(at, oldLen, repl);
        ++count;
    }
    return count;
}

void CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[n])))
        ++n;
    m_text.erase(0, n);
}

void CString::TrimRight()
{
    while (!m_text.empty() && std::isspace(static_cast<unsigned char>(m_text.back())))
        m_text.pop_back();
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up its argument list, so it gets a copy and args stays fresh for the
    // real pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_text.clear();
    } else {
        std::string out(size_t(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(size_t(n));
        // m_text changes only after formatting is done, so an argument may point into this
        // object's own text.
        m_text = std::move(out);
    }
    va_end(args);
}

char* CString::GetBuffer(int minLength)
{
    // The text only grows here, filled with NULs; a smaller minLength leaves it whole.
    if (minLength > GetLength())
        m_text.resize(size_t(minLength));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means the caller wrote a terminated string: after GetBuffer(260) and
    // writing "abc", strlen finds 3 and the rest is dropped.
    if (newLength < 0)
        newLength = int(std::strlen(m_text.c_str()));
    m_text.resize(size_t(std::min(newLength, GetLength())));
}

BOOL CString::LoadString(UINT id)
{
    // LoadString cuts at the buffer: grow it until the text fits.
    for (int size = 256; size <= (1 << 16); size *= 4) {
        std::string buffer((size_t)size, '\0');
        int n = LoadStringA(GetModuleHandleA(nullptr), id, buffer.data(), size);
        if (n <= 0) {
            m_text.clear();
            return FALSE;
        }
        // A count of size - 1 may be a cut text, so 255 characters in the first buffer lead to
        // another try with 1024.
        if (n < size - 1) {
            m_text.assign(buffer.data(), (size_t)n);
            return TRUE;
        }
    }
    return FALSE;
}
