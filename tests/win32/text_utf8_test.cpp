// Reading text in the ANSI code page (UTF-8, with lone Windows-1252 bytes from older text): the
// characters, and the boundaries stepping forwards and backwards agree.
#include "win32/internal/utf8.h"
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TextUtf8, CharactersAndTheirBoundaries)
{
    struct Case {
        std::string text;
        std::vector<uint32_t> chars;
    } cases[] = {
        {"aZ", {'a', 'Z'}},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"\xe9t\xe9", {0xE9, 't', 0xE9}}, // Windows-1252 e acute, alone
        {"\x80\x81", {0x20AC, 0xFFFD}}, // the euro byte; a byte the code page leaves out
        {"\xc3\xc3\xa9", {0xC3, 0xE9}}, // a lead byte cut short, then a whole character
        {"\xe2\x82", {0xE2, 0x201A}}, // a sequence cut at the end
        {"\xc0\xaf", {0xC0, 0xAF}}, // an overlong slash is two bytes, not '/'
        {"\xed\xa0\x80", {0xED, 0xA0, 0x20AC}}, // a surrogate is no character
        {"\xf4\x90\x80\x80", {0xF4, 0xFFFD, 0x20AC, 0x20AC}}, // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const char* s = c.text.data();
        size_t n = c.text.size();
        std::vector<uint32_t> got;
        std::vector<size_t> starts;
        for (size_t i = 0; i < n; i = utf8::Next(s, n, i)) {
            int len = 0;
            got.push_back(utf8::Decode(s + i, n - i, &len));
            starts.push_back(i);
            EXPECT_EQ(utf8::Next(s, n, i), i + (size_t)len);
        }
        EXPECT_EQ(got, c.chars);
        EXPECT_EQ(utf8::Count(s, n), c.chars.size());
        // Backwards from the end visits the same starts.
        std::vector<size_t> back;
        for (size_t i = n; i > 0;) {
            i = utf8::Prev(s, n, i);
            back.insert(back.begin(), i);
        }
        EXPECT_EQ(back, starts);
        // Every byte position floors to the start of the character holding it.
        for (size_t k = 0; k < starts.size(); k++) {
            size_t end = k + 1 < starts.size() ? starts[k + 1] : n;
            for (size_t i = starts[k]; i < end; i++)
                EXPECT_EQ(utf8::Floor(s, n, i), starts[k]) << "at " << i;
        }
    }
}

TEST(TextUtf8, EncodingRoundTripsAndTheCodePageIsUtf8)
{
    EXPECT_EQ(GetACP(), (UINT)CP_UTF8);
    for (uint32_t cp : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0x20ACu, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        char b[4];
        int n = utf8::Encode(cp, b);
        int len = 0;
        EXPECT_EQ(utf8::Decode(b, (size_t)n, &len), cp);
        EXPECT_EQ(len, n);
    }
    char b[4];
    int n = utf8::Encode(0xD800, b); // a surrogate is written as the replacement character
    EXPECT_EQ(std::string(b, (size_t)n), "\xef\xbf\xbd");
    for (int c = 0; c < 256; c++) {
        uint32_t u = utf8::FromCp1252((unsigned char)c);
        if (u != 0xFFFD) {
            EXPECT_EQ(utf8::ToCp1252(u), c);
        }
    }
    EXPECT_EQ(utf8::ToCp1252(0x4E2D), -1);
}
