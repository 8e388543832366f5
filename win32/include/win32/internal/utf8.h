// The ANSI code page of the stand-in is UTF-8 (GetACP answers CP_UTF8): what the programs draw,
// type and name files with is UTF-8. Text from older files may still hold single Windows-1252
// bytes; a byte that does not start a well-formed UTF-8 sequence stands alone for its
// Windows-1252 character, so such text still shows as it did. Not part of the Win32 surface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace utf8 {

// The Unicode character of a Windows-1252 byte (U+FFFD for the five the code page leaves out).
inline uint32_t FromCp1252(unsigned char c)
{
    static const uint16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
        0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    if (c < 0x80 || c >= 0xA0)
        return c;
    return high[c - 0x80] ? high[c - 0x80] : 0xFFFD;
}

// The Windows-1252 byte of a Unicode character, or -1 when the code page has none.
inline int ToCp1252(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return (int)cp;
    for (int c = 0x80; c < 0xA0; c++)
        if (FromCp1252((unsigned char)c) == cp && cp != 0xFFFD)
            return c;
    return -1;
}

// The length of the well-formed UTF-8 sequence at s (at most n bytes), or 0 when there is none
// (an ASCII byte answers 1).
inline int SequenceLength(const char* s, size_t n)
{
    if (!n)
        return 0;
    auto b = [&](size_t i) { return (unsigned char)s[i]; };
    unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    int len;
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else
        return 0;
    if (n < (size_t)len || b(1) < lo || b(1) > hi)
        return 0;
    for (int i = 2; i < len; i++)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return len;
}

// The character at s (at most n bytes, n > 0) and the bytes it takes in *len.
inline uint32_t Decode(const char* s, size_t n, int* len)
{
    int l = SequenceLength(s, n);
    auto b = [&](int i) { return (uint32_t)(unsigned char)s[i]; };
    uint32_t cp;
    switch (l) {
    case 1:
        cp = b(0);
        break;
    case 2:
        cp = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        break;
    case 3:
        cp = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        break;
    case 4:
        cp = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
        break;
    default:
        l = 1;
        cp = FromCp1252((unsigned char)s[0]);
        break;
    }
    if (len)
        *len = l;
    return cp;
}

// Writes the UTF-8 bytes of a character (no terminator) and answers how many.
inline int Encode(uint32_t cp, char out[4])
{
    if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (char)(0xC0 | cp >> 6);
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (char)(0xE0 | cp >> 12);
        out[1] = (char)(0x80 | (cp >> 6 & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp > 0x10FFFF)
        return Encode(0xFFFD, out);
    out[0] = (char)(0xF0 | cp >> 18);
    out[1] = (char)(0x80 | (cp >> 12 & 0x3F));
    out[2] = (char)(0x80 | (cp >> 6 & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

// The start of the character after the one at i in s[0, n).
inline size_t Next(const char* s, size_t n, size_t i)
{
    if (i >= n)
        return n;
    int l = SequenceLength(s + i, n - i);
    return i + (l ? (size_t)l : 1);
}

// The start of the character that ends at i in s[0, n): never inside a sequence.
inline size_t Prev(const char* s, size_t n, size_t i)
{
    if (i == 0)
        return 0;
    if (i > n)
        return n;
    // A sequence's continuation bytes cannot start one, so the longest sequence ending at i that
    // starts well-formed is the one the forward reading makes too.
    for (size_t k = 4; k >= 2; k--)
        if (i >= k && SequenceLength(s + i - k, n - (i - k)) == (int)k)
            return i - k;
    return i - 1;
}

// The nearest character start at or before i.
inline size_t Floor(const char* s, size_t n, size_t i)
{
    if (i >= n)
        return n;
    // i is inside a character only when a sequence that starts before it covers it (a lead byte
    // is never part of another sequence).
    for (size_t k = 1; k <= 3 && k <= i; k++)
        if (SequenceLength(s + i - k, n - (i - k)) > (int)k)
            return i - k;
    return i;
}

// The number of characters in s[0, n).
inline size_t Count(const char* s, size_t n)
{
    size_t c = 0;
    for (size_t i = 0; i < n; i = Next(s, n, i))
        c++;
    return c;
}

} // namespace utf8
