// The class library's string: a growable 8-bit text with the members the programs call.
#pragma once
#include <win32/types.h>
#include <string>

// Wraps one std::string and accepts null pointers as empty text when constructing, assigning,
// joining and comparing. The one-argument constructors are implicit, so a literal or a single
// character can stand where a CString is expected.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // Takes exactly length characters, NULs included, so text must have that many readable. A
    // length of zero or less gives empty text.
    CString(const char* text, int length)
        : m_text(text ? std::string(text, length > 0 ? size_t(length) : 0) : std::string())
    {}
    CString(const std::string& text) : m_text(text) {}
    CString(char ch, int repeat = 1) : m_text(repeat > 0 ? size_t(repeat) : 0, ch) {}

    // Counts bytes, so a multi-byte character counts more than once.
    int GetLength() const { return int(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // An index outside the text reads as NUL instead of failing, so a loop that runs until '\0'
    // ends at index GetLength().
    char GetAt(int index) const
    {
        return index >= 0 && index < GetLength() ? m_text[size_t(index)] : '\0';
    }
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }
    // The pointer stays owned by this object and is good only until the text changes or the object
    // goes; one taken from a temporary ends with the full expression.
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    CString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        // Appending a null pointer to a std::string is undefined, so null adds nothing.
        if (text)
            m_text += text;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_text += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b)
    {
        return CString(a.m_text + b.m_text);
    }
    friend CString operator+(const CString& a, const char* b)
    {
        return CString(a.m_text + (b ? b : ""));
    }
    friend CString operator+(const char* a, const CString& b)
    {
        return CString((a ? a : "") + b.m_text);
    }
    // Without this overload, adding a character would compete with pointer arithmetic on the const
    // char* conversion.
    friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }
    // Compares the whole length, so texts that differ only after an embedded NUL are unequal here
    // although Compare gives 0.
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    void MakeLower();
    void MakeUpper();
    int Replace(const char* old, const char* with);
    void TrimLeft();
    void TrimRight();
    // printf-style; the result replaces the text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The program's string resource `id`; FALSE (and the text empty) when it has none.
    BOOL LoadString(UINT id);

    // Direct access to a buffer of at least minLength characters; ReleaseBuffer fixes the length.
    char* GetBuffer(int minLength);
    // -1 measures up to the first NUL; pass the length when the data itself may hold NULs. A
    // length beyond the buffer is cut to it.
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_text;
};
