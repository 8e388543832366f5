// kelbor_rc: compiles a resource script (.rc) into a C++ source holding a resource table in the
// Win32 resource layouts, which registers itself with the program at start-up.
//
//   kelbor_rc [-I dir]... [--depfile file] -o out.cpp script.rc
//
// Supported: #include/#define/#undef/#ifdef/#ifndef/#if/#elif/#else/#endif, DIALOG and DIALOGEX
// (emitted as classic DLGTEMPLATE), STRINGTABLE, MENU, ACCELERATORS, TOOLBAR, BITMAP, ICON,
// CURSOR, RCDATA (file or inline) and any named type from a file. VERSIONINFO, DLGINIT,
// TEXTINCLUDE and DESIGNINFO blocks are skipped.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "symbols.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reports the first error and stops: a script with a fault must not produce a table.
[[noreturn]] void Fail(const std::string& where, const std::string& message)
{
    std::fprintf(stderr, "%s: error: %s\n", where.c_str(), message.c_str());
    std::exit(1);
}

bool ReadFile(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

std::string DirOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// ---------------------------------------------------------------------------------------------
// Tokens

struct Token {
    enum Kind {
        End,
        Name,
        Number,
        String,
        Punct
    } kind = End;
    std::string text; // name, punctuation or the string's bytes (UTF-8)
    long value = 0;
    bool wide = false; // L"..."
    bool isLong = false; // 12L
    std::string where;
};

bool IsNameStart(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// ---------------------------------------------------------------------------------------------
// Preprocessor: produces logical lines with their origin, expands object-like macros in the
// tokenizer.

struct SourceLine {
    std::string text;
    std::string where;
};

class Preprocessor {
public:
    std::vector<std::string> includeDirs;
    std::map<std::string, std::string> macros;
    std::set<std::string> dependencies;
    std::vector<SourceLine> lines;

    void Run(const std::string& path, bool header, int depth)
    {
        if (depth > 32)
            Fail(path, "includes nested too deeply");
        std::string text;
        if (!ReadFile(path, &text))
            Fail(path, "cannot read the file");
        dependencies.insert(path);
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        text = StripComments(text, path);
        std::vector<bool> active{true};
        std::vector<bool> taken{true};
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            while (!line.empty() && line.back() == '\\') { // continued lines
                line.pop_back();
                std::string next;
                if (!std::getline(in, next))
                    break;
                ++number;
                if (!next.empty() && next.back() == '\r')
                    next.pop_back();
                line += next;
            }
            std::string where = path + ":" + std::to_string(number);
            size_t b = line.find_first_not_of(" \t");
            if (b != std::string::npos && line[b] == '#') {
                Directive(line.substr(b + 1), where, path, active, taken, depth);
                continue;
            }
            if (!active.back() || header)
                continue;
            lines.push_back(SourceLine{line, where});
        }
        if (active.size() != 1)
            Fail(path, "#if without #endif");
    }

private:
    static std::string StripComments(const std::string& s, const std::string& path)
    {
        std::string out;
        size_t i = 0;
        bool inString = false;
        while (i < s.size()) {
            if (inString) {
                if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                    out += "\"\"";
                    i += 2;
                    continue;
                }
                if (s[i] == '\\' && i + 1 < s.size()) {
                    out += s.substr(i, 2);
                    i += 2;
                    continue;
                }
                if (s[i] == '"' || s[i] == '\n')
                    inString = false;
                out += s[i++];
            } else if (s[i] == '"') {
                inString = true;
                out += s[i++];
            } else if (s.compare(i, 2, "//") == 0) {
                while (i < s.size() && s[i] != '\n')
                    ++i;
            } else if (s.compare(i, 2, "/*") == 0) {
                size_t e = s.find("*/", i + 2);
                if (e == std::string::npos)
                    Fail(path, "comment without end");
                for (size_t k = i; k < e; ++k)
                    if (s[k] == '\n')
                        out += '\n';
                out += ' ';
                i = e + 2;
            } else {
                out += s[i++];
            }
        }
        return out;
    }

    long Evaluate(const std::string& expression, const std::string& where);

    void Directive(const std::string& text, const std::string& where, const std::string& path,
        std::vector<bool>& active, std::vector<bool>& taken, int depth)
    {
        std::istringstream s(text);
        std::string word;
        s >> word;
        std::string rest;
        std::getline(s, rest);
        size_t b = rest.find_first_not_of(" \t");
        rest = b == std::string::npos ? std::string() : rest.substr(b);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
            rest.pop_back();
        bool on = active.back();
        if (word == "ifdef" || word == "ifndef") {
            bool defined = macros.count(rest) > 0 || (word == "ifdef" && IsBuiltIn(rest));
            bool cond = word == "ifdef" ? defined : !defined;
            active.push_back(on && cond);
            taken.push_back(cond);
        } else if (word == "if") {
            bool cond = on && Evaluate(rest, where) != 0;
            active.push_back(on && cond);
            taken.push_back(cond);
        } else if (word == "elif") {
            if (active.size() < 2)
                Fail(where, "#elif without #if");
            bool parent = active[active.size() - 2];
            bool cond = !taken.back() && parent && Evaluate(rest, where) != 0;
            active.back() = parent && cond;
            taken.back() = taken.back() || cond;
        } else if (word == "else") {
            if (active.size() < 2)
                Fail(where, "#else without #if");
            active.back() = active[active.size() - 2] && !taken.back();
            taken.back() = true;
        } else if (word == "endif") {
            if (active.size() < 2)
                Fail(where, "#endif without #if");
            active.pop_back();
            taken.pop_back();
        } else if (!on) {
            return;
        } else if (word == "include") {
            if (rest.size() < 2)
                Fail(where, "#include needs a file");
            std::string name = rest.substr(1, rest.size() - 2);
            std::string found;
            std::vector<std::string> dirs{DirOf(path)};
            dirs.insert(dirs.end(), includeDirs.begin(), includeDirs.end());
            for (const std::string& d : dirs) {
                std::string candidate = d + "/" + name;
                if (std::ifstream(candidate).good()) {
                    found = candidate;
                    break;
                }
            }
            if (found.empty()) {
                if (rc::IsKnownSystemHeader(name))
                    return;
                Fail(where, "cannot find include file " + name);
            }
            size_t dot = found.rfind('.');
            std::string ext = dot == std::string::npos ? std::string() : Upper(found.substr(dot));
            Run(found, ext == ".H" || ext == ".HH" || ext == ".HPP", depth + 1);
        } else if (word == "define") {
            size_t i = 0;
            while (i < rest.size() && IsNameChar(rest[i]))
                ++i;
            if (i == 0)
                Fail(where, "#define needs a name");
            if (i < rest.size() && rest[i] == '(')
                return; // function-like macros are of no use in scripts
            std::string value = rest.substr(i);
            size_t v = value.find_first_not_of(" \t");
            macros[rest.substr(0, i)] = v == std::string::npos ? std::string() : value.substr(v);
        } else if (word == "undef") {
            macros.erase(rest);
        } else if (word == "error") {
            Fail(where, "#error " + rest);
        }
        // #pragma, #line and others are ignored.
    }

    static bool IsBuiltIn(const std::string& name)
    {
        long v;
        return rc::LookupSymbol(name, &v) || name == "RC_INVOKED";
    }
};

// ---------------------------------------------------------------------------------------------
// Lexer over the preprocessed lines

class Lexer {
public:
    Lexer(const std::vector<SourceLine>& lines, const std::map<std::string, std::string>& macros)
        : macros_(macros)
    {
        for (const SourceLine& l : lines)
            Scan(l.text, l.where, 0);
        Token end;
        end.where = lines.empty() ? std::string("script") : lines.back().where;
        tokens_.push_back(end);
    }

    const Token& Peek(size_t ahead = 0) const
    {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    Token Next()
    {
        Token t = Peek();
        if (pos_ < tokens_.size() - 1)
            ++pos_;
        return t;
    }
    bool IsName(const char* upper, size_t ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.kind == Token::Name && Upper(t.text) == upper;
    }
    bool IsPunct(const char* p, size_t ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.kind == Token::Punct && t.text == p;
    }
    bool Accept(const char* p)
    {
        if (IsPunct(p)) {
            Next();
            return true;
        }
        return false;
    }
    void Expect(const char* p)
    {
        if (!Accept(p))
            Fail(Peek().where, std::string("expected '") + p + "'");
    }
    bool AtLineStart(size_t ahead = 0) const
    {
        return lineStart_.count(std::min(pos_ + ahead, tokens_.size() - 1)) > 0;
    }

private:
    void Scan(const std::string& s, const std::string& where, int depth)
    {
        if (depth > 16)
            Fail(where, "macro expansion too deep");
        bool first = true;
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
                ++i;
                continue;
            }
            Token t;
            t.where = where;
            if ((c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"') {
                t.wide = true;
                ++i;
                c = '"';
            }
            if (c == '"') {
                t.kind = Token::String;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    char d = s[i++];
                    if (d == '"') {
                        if (i < s.size() && s[i] == '"') {
                            t.text += '"';
                            ++i;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (d == '\\' && i < s.size()) {
                        char e = s[i++];
                        switch (e) {
                        case 'n':
                            t.text += '\n';
                            break;
                        case 'r':
                            t.text += '\r';
                            break;
                        case 't':
                            t.text += '\t';
                            break;
                        case 'a':
                            t.text += '\b';
                            break; // RC's \a is the right-align tab mark
                        case '0':
                            t.text += '\0';
                            break;
                        case '\\':
                            t.text += '\\';
                            break;
                        case '"':
                            t.text += '"';
                            break;
                        case 'x':
                        case 'X': {
                            int v = 0, n = 0;
                            while (n < 2 && i < s.size() && std::isxdigit((unsigned char)s[i])) {
                                char h = s[i++];
                                v = v * 16
                                    + (std::isdigit((unsigned char)h)
                                            ? h - '0'
                                            : (std::tolower((unsigned char)h) - 'a' + 10));
                                ++n;
                            }
                            if (n == 0)
                                Fail(where, "\\x needs hex digits");
                            t.text += char(v);
                            break;
                        }
                        default:
                            t.text += '\\';
                            t.text += e;
                            break;
                        }
                        continue;
                    }
                    t.text += d;
                }
                if (!closed)
                    Fail(where, "string without closing quote");
            } else if (std::isdigit((unsigned char)c)) {
                t.kind = Token::Number;
                size_t j = i;
                char* end = nullptr;
                unsigned long v = std::strtoul(s.c_str() + i, &end, 0);
                j = size_t(end - s.c_str());
                t.value = long(int32_t(uint32_t(v)));
                while (j < s.size() && (s[j] == 'L' || s[j] == 'l' || s[j] == 'U' || s[j] == 'u')) {
                    if (s[j] == 'L' || s[j] == 'l')
                        t.isLong = true;
                    ++j;
                }
                if (j < s.size() && IsNameChar(s[j]))
                    Fail(where, "bad number");
                t.text = s.substr(i, j - i);
                i = j;
            } else if (IsNameStart(c)) {
                size_t j = i;
                while (j < s.size() && (IsNameChar(s[j]) || s[j] == '.'))
                    ++j;
                std::string name = s.substr(i, j - i);
                i = j;
                auto m = macros_.find(name);
                if (m != macros_.end() && expanding_.count(name) == 0) {
                    expanding_.insert(name);
                    size_t before = tokens_.size();
                    Scan(m->second, where, depth + 1);
                    expanding_.erase(name);
                    if (first && tokens_.size() > before)
                        lineStart_.insert(before);
                    first = false;
                    continue;
                }
                t.kind = Token::Name;
                t.text = name;
            } else {
                t.kind = Token::Punct;
                t.text = std::string(1, c);
                ++i;
            }
            if (first && depth == 0)
                lineStart_.insert(tokens_.size());
            first = false;
            tokens_.push_back(t);
        }
    }

    const std::map<std::string, std::string>& macros_;
    std::set<std::string> expanding_;
    std::vector<Token> tokens_;
    std::set<size_t> lineStart_;
    size_t pos_ = 0;
};

long Preprocessor::Evaluate(const std::string& expression, const std::string& where)
{
    // defined(X) / defined X first, then a plain integer expression.
    std::string e;
    for (size_t i = 0; i < expression.size();) {
        if (expression.compare(i, 7, "defined") == 0
            && (i + 7 >= expression.size() || !IsNameChar(expression[i + 7]))) {
            size_t j = i + 7;
            while (j < expression.size() && (expression[j] == ' ' || expression[j] == '('))
                ++j;
            size_t k = j;
            while (k < expression.size() && IsNameChar(expression[k]))
                ++k;
            std::string name = expression.substr(j, k - j);
            while (k < expression.size() && (expression[k] == ' ' || expression[k] == ')'))
                ++k;
            e += (macros.count(name) || IsBuiltIn(name)) ? " 1 " : " 0 ";
            i = k;
        } else {
            e += expression[i++];
        }
    }
    Lexer lex({SourceLine{e, where}}, macros);
    // Tiny evaluator: ||, &&, ==, !=, <, >, +, -, |, &, !, unary -, parentheses, numbers;
    // unknown names are 0.
    struct Eval {
        Lexer& l;
        long Primary()
        {
            Token t = l.Next();
            if (t.kind == Token::Number)
                return t.value;
            if (t.kind == Token::Name) {
                long v = 0;
                rc::LookupSymbol(t.text, &v);
                return v;
            }
            if (t.kind == Token::Punct && t.text == "(") {
                long v = Or();
                l.Accept(")");
                return v;
            }
            if (t.kind == Token::Punct && t.text == "!")
                return !Primary();
            if (t.kind == Token::Punct && t.text == "-")
                return -Primary();
            return 0;
        }
        long Sum()
        {
            long v = Primary();
            for (;;) {
                if (l.Accept("+"))
                    v += Primary();
                else if (l.IsPunct("-"))
                    (l.Next(), v -= Primary());
                else
                    return v;
            }
        }
        long Compare()
        {
            long v = Sum();
            for (;;) {
                if (l.IsPunct("=") && l.IsPunct("=", 1)) {
                    l.Next();
                    l.Next();
                    v = v == Sum();
                } else if (l.IsPunct("!") && l.IsPunct("=", 1)) {
                    l.Next();
                    l.Next();
                    v = v != Sum();
                } else if (l.Accept("<")) {
                    v = v < Sum();
                } else if (l.Accept(">")) {
                    v = v > Sum();
                } else {
                    return v;
                }
            }
        }
        long And()
        {
            long v = Compare();
            while (l.IsPunct("&") && l.IsPunct("&", 1)) {
                l.Next();
                l.Next();
                long w = Compare();
                v = v && w;
            }
            return v;
        }
        long Or()
        {
            long v = And();
            while (l.IsPunct("|") && l.IsPunct("|", 1)) {
                l.Next();
                l.Next();
                long w = And();
                v = v || w;
            }
            return v;
        }
    } eval{lex};
    return eval.Or();
}

// ---------------------------------------------------------------------------------------------
// Byte building

void PutWord(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutDword(Bytes& b, uint32_t v)
{
    PutWord(b, v & 0xFFFF);
    PutWord(b, v >> 16);
}
void Align4(Bytes& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// UTF-8 to UTF-16; bytes that are no valid UTF-8 count as Latin-1.
std::vector<uint16_t> Utf16(const std::string& s)
{
    std::vector<uint16_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp = c;
        size_t n = 0;
        if (c >= 0xF0 && c < 0xF8)
            n = 3, cp = c & 7;
        else if (c >= 0xE0)
            n = 2, cp = c & 15;
        else if (c >= 0xC2 && c < 0xE0)
            n = 1, cp = c & 31;
        bool ok = n > 0 && i + n < s.size();
        if (ok)
            for (size_t k = 1; k <= n; ++k)
                if (i + k >= s.size() || ((unsigned char)s[i + k] & 0xC0) != 0x80)
                    ok = false;
        if (n > 0 && ok) {
            for (size_t k = 1; k <= n; ++k)
                cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
            i += n + 1;
        } else {
            cp = c;
            ++i;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(uint16_t(0xD800 + (cp >> 10)));
            out.push_back(uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(uint16_t(cp));
        }
    }
    return out;
}

void PutString(Bytes& b, const std::string& s)
{
    for (uint16_t c : Utf16(s))
        PutWord(b, c);
    PutWord(b, 0);
}

// ---------------------------------------------------------------------------------------------
// Resources

struct NameOrId {
    uint16_t id = 0;
    std::string name; // upper case
};

struct Resource {
    NameOrId type;
    NameOrId name;
    Bytes data;
};

constexpr uint16_t kCursor = 1, kBitmap = 2, kIcon = 3, kMenu = 4, kDialog = 5, kString = 6,
                   kAccelerator = 9, kRcData = 10, kGroupCursor = 12, kGroupIcon = 14,
                   kToolbar = 241;

const uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
               WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
               WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000, DS_SETFONT = 0x40;

class Compiler {
public:
    Compiler(Lexer& lex, const std::string& scriptDir) : l_(lex), dir_(scriptDir) {}
    // Where a resource file not beside the script is looked for, in order.
    std::vector<std::string> searchDirs;

    std::vector<Resource> resources;
    std::set<std::string> files;

    void Run()
    {
        while (l_.Peek().kind != Token::End)
            Statement();
        for (auto& block : strings_) {
            Resource r;
            r.type.id = kString;
            r.name.id = uint16_t(block.first + 1);
            for (int i = 0; i < 16; ++i) {
                auto it = block.second.find(i);
                std::vector<uint16_t> text
                    = it == block.second.end() ? std::vector<uint16_t>() : Utf16(it->second);
                PutWord(r.data, uint32_t(text.size()));
                for (uint16_t c : text)
                    PutWord(r.data, c);
            }
            Add(std::move(r));
        }
    }

private:
    Lexer& l_;
    std::string dir_;
    std::map<int, std::map<int, std::string>> strings_;
    uint16_t nextIcon_ = 1, nextCursor_ = 1;

    void Add(Resource r)
    {
        for (const Resource& e : resources)
            if (e.type.id == r.type.id && e.type.name == r.type.name && e.name.id == r.name.id
                && e.name.name == r.name.name)
                Fail(l_.Peek().where,
                    "resource defined twice: "
                        + (r.name.id ? std::to_string(r.name.id) : r.name.name));
        resources.push_back(std::move(r));
    }

    // Expressions: | + - & * / ~ NOT, parentheses, names of macros or built-in symbols.
    long Primary()
    {
        Token t = l_.Next();
        if (t.kind == Token::Number)
            return t.value;
        if (t.kind == Token::Name) {
            if (Upper(t.text) == "NOT")
                return ~Primary();
            long v = 0;
            if (rc::LookupSymbol(t.text, &v))
                return v;
            Fail(t.where, "unknown name " + t.text);
        }
        if (t.kind == Token::Punct) {
            if (t.text == "(") {
                long v = Expression();
                l_.Expect(")");
                return v;
            }
            if (t.text == "-")
                return -Primary();
            if (t.text == "~")
                return ~Primary();
            if (t.text == "+")
                return Primary();
        }
        Fail(t.where, "expected a number");
    }
    long Product()
    {
        long v = Primary();
        for (;;) {
            if (l_.Accept("*")) {
                v *= Primary();
            } else if (l_.IsPunct("/")) {
                l_.Next();
                long d = Primary();
                if (d == 0)
                    Fail(l_.Peek().where, "division by zero");
                v /= d;
            } else {
                return v;
            }
        }
    }
    long Sum()
    {
        long v = Product();
        for (;;) {
            if (l_.Accept("+"))
                v += Product();
            else if (l_.Accept("-"))
                v -= Product();
            else
                return v;
        }
    }
    long Expression()
    {
        long v = Sum();
        for (;;) {
            if (l_.Accept("|"))
                v |= Sum();
            else if (l_.Accept("&"))
                v &= Sum();
            else
                return v;
        }
    }

    // A style: terms joined by |, where "NOT x" clears x from the defaults and the rest.
    uint32_t Style(uint32_t defaults)
    {
        uint32_t set = 0, clear = 0;
        do {
            if (l_.IsName("NOT")) {
                l_.Next();
                clear |= uint32_t(Sum());
            } else {
                set |= uint32_t(Sum());
            }
        } while (l_.Accept("|"));
        return ((defaults | set) & ~clear);
    }

    bool IsNumberStart() const
    {
        const Token& t = l_.Peek();
        if (t.kind == Token::Number)
            return true;
        if (t.kind == Token::Punct)
            return t.text == "(" || t.text == "-" || t.text == "~";
        long v;
        return t.kind == Token::Name && (rc::LookupSymbol(t.text, &v) || Upper(t.text) == "NOT");
    }

    NameOrId ResourceName()
    {
        NameOrId n;
        const Token& t = l_.Peek();
        if (t.kind == Token::String) {
            n.name = Upper(l_.Next().text);
        } else if (IsNumberStart()) {
            long v = Expression();
            if (v <= 0 || v > 0xFFFF)
                Fail(t.where, "resource id out of range");
            n.id = uint16_t(v);
        } else if (t.kind == Token::Name) {
            n.name = Upper(l_.Next().text);
        } else {
            Fail(t.where, "expected a resource name");
        }
        return n;
    }

    std::string FileArgument()
    {
        Token t = l_.Next();
        if (t.kind != Token::String && t.kind != Token::Name)
            Fail(t.where, "expected a file name");
        std::string name = t.text;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        std::string path = (!name.empty() && name[0] == '/') ? name : dir_ + "/" + name;
        // A file made at build time lies in an include folder rather than beside the script.
        if (name.empty() || name[0] != '/')
            for (const std::string& dir : searchDirs) {
                if (std::ifstream(path).good())
                    break;
                path = dir + "/" + name;
            }
        if (!std::ifstream(path).good())
            path = (!name.empty() && name[0] == '/') ? name : dir_ + "/" + name;
        files.insert(path);
        return path;
    }

    Bytes LoadFile(const std::string& path, const std::string& where)
    {
        std::string text;
        if (!ReadFile(path, &text))
            Fail(where, "cannot read " + path);
        return Bytes(text.begin(), text.end());
    }

    void SkipMemoryOptions()
    {
        static const char* options[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
            "PURE", "IMPURE", "SHARED", "NONSHARED"};
        for (;;) {
            bool any = false;
            for (const char* o : options)
                if (l_.IsName(o)) {
                    l_.Next();
                    any = true;
                }
            if (!any)
                return;
        }
    }

    bool AtBegin() const { return l_.IsName("BEGIN") || l_.IsPunct("{"); }
    bool AtEnd() const { return l_.IsName("END") || l_.IsPunct("}"); }
    void ExpectBegin()
    {
        if (!AtBegin())
            Fail(l_.Peek().where, "expected BEGIN");
        l_.Next();
    }
    void SkipBlock()
    {
        // Skips what precedes the block on its line, then a balanced BEGIN ... END.
        while (!AtBegin()) {
            if (l_.Peek().kind == Token::End)
                Fail(l_.Peek().where, "block without BEGIN");
            l_.Next();
        }
        int depth = 0;
        do {
            if (AtBegin())
                ++depth;
            else if (AtEnd())
                --depth;
            else if (l_.Peek().kind == Token::End)
                Fail(l_.Peek().where, "block without END");
            l_.Next();
        } while (depth > 0);
    }

    // Skips optional statements between a resource's header and its BEGIN.
    void SkipOptionLines()
    {
        while (l_.IsName("LANGUAGE") || l_.IsName("CHARACTERISTICS") || l_.IsName("VERSION")) {
            l_.Next();
            Expression();
            if (l_.Accept(","))
                Expression();
        }
    }

    void Statement()
    {
        if (l_.IsName("LANGUAGE")) {
            l_.Next();
            Expression();
            l_.Expect(",");
            Expression();
            return;
        }
        if (l_.IsName("STRINGTABLE")) {
            l_.Next();
            StringTable();
            return;
        }
        Token head = l_.Peek();
        NameOrId name = ResourceName();
        Token type = l_.Next();
        if (type.kind != Token::Name && type.kind != Token::Number && type.kind != Token::String)
            Fail(type.where, "expected a resource type");
        std::string t = type.kind == Token::Name ? Upper(type.text) : std::string();
        SkipMemoryOptions();
        if (t == "DIALOG" || t == "DIALOGEX")
            Dialog(name, t == "DIALOGEX");
        else if (t == "MENU" || t == "MENUEX")
            Menu(name, t == "MENUEX");
        else if (t == "ACCELERATORS")
            Accelerators(name);
        else if (t == "TOOLBAR")
            Toolbar(name);
        else if (t == "BITMAP")
            Bitmap(name);
        else if (t == "ICON" || t == "CURSOR")
            IconGroup(name, t == "CURSOR");
        else if (t == "VERSIONINFO" || t == "DLGINIT" || t == "TEXTINCLUDE" || t == "DESIGNINFO"
            || t == "GUIDELINES" || t == "AFX_DIALOG_LAYOUT")
            SkipBlock();
        else
            Data(name, type, t);
    }

    void StringTable()
    {
        SkipMemoryOptions();
        SkipOptionLines();
        ExpectBegin();
        while (!AtEnd()) {
            if (l_.Peek().kind == Token::End)
                Fail(l_.Peek().where, "STRINGTABLE without END");
            const std::string where = l_.Peek().where;
            long id = Expression();
            l_.Accept(",");
            Token s = l_.Next();
            if (s.kind != Token::String)
                Fail(s.where, "expected a string");
            std::string text = s.text;
            while (l_.Peek().kind == Token::String && !l_.AtLineStart())
                text += l_.Next().text; // adjacent strings join
            if (id < 0 || id > 0xFFFF)
                Fail(where, "string id out of range");
            auto& block = strings_[int(id >> 4)];
            if (block.count(int(id & 15)))
                Fail(where, "string " + std::to_string(id) + " defined twice");
            if (text.size() > 4097)
                Fail(where, "string too long");
            block[int(id & 15)] = text;
        }
        l_.Next();
    }

    struct Control {
        uint32_t style = 0, exStyle = 0;
        int16_t x = 0, y = 0, cx = 0, cy = 0;
        uint16_t id = 0;
        uint16_t classAtom = 0;
        std::string className;
        bool titleIsId = false;
        uint16_t titleId = 0;
        std::string title;
    };

    int16_t Coordinate()
    {
        const std::string where = l_.Peek().where;
        long v = Expression();
        if (v < -32768 || v > 32767)
            Fail(where, "coordinate out of range");
        return int16_t(v);
    }

    void ControlText(Control& c)
    {
        if (l_.Peek().kind == Token::String) {
            c.title = l_.Next().text;
        } else {
            long v = Expression();
            c.titleIsId = true;
            c.titleId = uint16_t(v);
        }
    }

    static uint16_t AtomOf(const std::string& cls)
    {
        std::string u = Upper(cls);
        if (u == "BUTTON")
            return 0x80;
        if (u == "EDIT")
            return 0x81;
        if (u == "STATIC")
            return 0x82;
        if (u == "LISTBOX")
            return 0x83;
        if (u == "SCROLLBAR")
            return 0x84;
        if (u == "COMBOBOX")
            return 0x85;
        return 0;
    }

    void ControlTail(Control& c, uint32_t defaults, bool ex)
    {
        // [, style [, exstyle [, helpid]]]
        c.style = defaults;
        if (l_.Accept(",")) {
            c.style = Style(defaults);
            if (l_.Accept(",")) {
                c.exStyle = uint32_t(Expression());
                if (ex && l_.Accept(","))
                    Expression();
            }
        }
    }

    // text, id
    void CaptionAndId(Control& c)
    {
        ControlText(c);
        l_.Expect(",");
        c.id = uint16_t(Expression());
    }

    Control ParseControl(bool ex)
    {
        Token kind = l_.Next();
        std::string k = Upper(kind.text);
        Control c;
        const uint32_t base = WS_CHILD | WS_VISIBLE;
        struct Kind {
            const char* name;
            uint16_t atom;
            uint32_t style;
            bool text; // a caption before the id
        };
        static const Kind kinds[] = {
            {"LTEXT", 0x82, 0x0 | WS_GROUP, true},
            {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
            {"CTEXT", 0x82, 0x1 | WS_GROUP, true},
            {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true},
            {"PUSHBOX", 0x80, 0xA | WS_TABSTOP, true},
            {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},
            {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true},
            {"RADIOBUTTON", 0x80, 0x4 | WS_TABSTOP, true},
            {"AUTORADIOBUTTON", 0x80, 0x9 | WS_TABSTOP, true},
            {"STATE3", 0x80, 0x5 | WS_TABSTOP, true},
            {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, true},
            {"GROUPBOX", 0x80, 0x7, true},
            {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, false},
            {"LISTBOX", 0x83, 0x1 | WS_BORDER, false},
            {"COMBOBOX", 0x85, 0x1 | WS_TABSTOP, false},
            {"SCROLLBAR", 0x84, 0x0, false},
        };
        for (const Kind& t : kinds)
            if (k == t.name) {
                if (t.text)
                    CaptionAndId(c);
                else
                    c.id = uint16_t(Expression());
                l_.Expect(",");
                Box(c);
                c.classAtom = t.atom;
                ControlTail(c, base | t.style, ex);
                return c;
            }
        if (k == "ICON") {
            CaptionAndId(c);
            l_.Expect(",");
            c.x = Coordinate();
            l_.Expect(",");
            c.y = Coordinate();
            c.classAtom = 0x82;
            c.style = base | 0x3;
            if (l_.Accept(",")) {
                c.cx = Coordinate();
                l_.Expect(",");
                c.cy = Coordinate();
                ControlTail(c, base | 0x3, ex);
            }
            return c;
        }
        if (k == "CONTROL") {
            CaptionAndId(c);
            l_.Expect(",");
            Token cls = l_.Next();
            if (cls.kind != Token::String && cls.kind != Token::Name)
                Fail(cls.where, "expected a control class");
            c.classAtom = AtomOf(cls.text);
            if (!c.classAtom)
                c.className = cls.text;
            l_.Expect(",");
            c.style = Style(base);
            l_.Expect(",");
            Box(c);
            if (l_.Accept(",")) {
                c.exStyle = uint32_t(Expression());
                if (ex && l_.Accept(","))
                    Expression();
            }
            return c;
        }
        Fail(kind.where, "unknown control " + kind.text);
    }

    void Box(Control& c)
    {
        c.x = Coordinate();
        l_.Expect(",");
        c.y = Coordinate();
        l_.Expect(",");
        c.cx = Coordinate();
        l_.Expect(",");
        c.cy = Coordinate();
    }

    void Dialog(const NameOrId& name, bool ex)
    {
        int16_t x = Coordinate();
        l_.Expect(",");
        int16_t y = Coordinate();
        l_.Expect(",");
        int16_t cx = Coordinate();
        l_.Expect(",");
        int16_t cy = Coordinate();
        if (ex && l_.Accept(","))
            Expression(); // help id
        bool haveStyle = false, haveCaption = false, haveFont = false;
        uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
        std::string caption, face;
        uint16_t pointSize = 0;
        NameOrId menu, cls;
        bool haveMenu = false, haveClass = false;
        while (!AtBegin()) {
            Token t = l_.Next();
            std::string k = Upper(t.text);
            if (t.kind != Token::Name)
                Fail(t.where, "unexpected " + t.text + " before BEGIN");
            if (k == "STYLE") {
                style = Style(0);
                haveStyle = true;
            } else if (k == "EXSTYLE") {
                exStyle = uint32_t(Expression());
            } else if (k == "CAPTION") {
                Token s = l_.Next();
                if (s.kind != Token::String)
                    Fail(s.where, "CAPTION needs a string");
                caption = s.text;
                haveCaption = true;
            } else if (k == "FONT") {
                long size = Expression();
                l_.Expect(",");
                Token s = l_.Next();
                if (s.kind != Token::String)
                    Fail(s.where, "FONT needs a face name");
                pointSize = uint16_t(size);
                face = s.text;
                haveFont = true;
                while (l_.Accept(
                    ",")) // weight, italic, charset of DIALOGEX: not in the classic layout
                    Expression();
            } else if (k == "MENU") {
                menu = ResourceName();
                haveMenu = true;
            } else if (k == "CLASS") {
                cls = ResourceName();
                haveClass = true;
            } else if (k == "LANGUAGE" || k == "CHARACTERISTICS" || k == "VERSION") {
                Expression();
                if (l_.Accept(","))
                    Expression();
            } else {
                Fail(t.where, "unknown dialog statement " + t.text);
            }
        }
        (void)haveStyle;
        if (haveCaption)
            style |= WS_CAPTION;
        if (haveFont)
            style |= DS_SETFONT;
        else
            style &= ~DS_SETFONT;
        ExpectBegin();
        std::vector<Control> controls;
        while (!AtEnd()) {
            if (l_.Peek().kind == Token::End)
                Fail(l_.Peek().where, "DIALOG without END");
            controls.push_back(ParseControl(ex));
            if (AtBegin())
                SkipBlock(); // control data of DIALOGEX
        }
        l_.Next();
        if (controls.size() > 0xFFFF)
            Fail(l_.Peek().where, "too many controls");

        Resource r;
        r.type.id = kDialog;
        r.name = name;
        Bytes& b = r.data;
        PutDword(b, style);
        PutDword(b, exStyle);
        PutWord(b, uint32_t(controls.size()));
        PutWord(b, uint16_t(x));
        PutWord(b, uint16_t(y));
        PutWord(b, uint16_t(cx));
        PutWord(b, uint16_t(cy));
        auto nameOrOrdinal = [&b](bool present, const NameOrId& n) {
            if (!present) {
                PutWord(b, 0);
            } else if (n.id) {
                PutWord(b, 0xFFFF);
                PutWord(b, n.id);
            } else {
                PutString(b, n.name);
            }
        };
        nameOrOrdinal(haveMenu, menu);
        nameOrOrdinal(haveClass, cls);
        PutString(b, caption);
        if (haveFont) {
            PutWord(b, pointSize);
            PutString(b, face);
        }
        for (const Control& c : controls) {
            Align4(b);
            PutDword(b, c.style);
            PutDword(b, c.exStyle);
            PutWord(b, uint16_t(c.x));
            PutWord(b, uint16_t(c.y));
            PutWord(b, uint16_t(c.cx));
            PutWord(b, uint16_t(c.cy));
            PutWord(b, c.id);
            if (c.classAtom) {
                PutWord(b, 0xFFFF);
                PutWord(b, c.classAtom);
            } else {
                PutString(b, c.className);
            }
            if (c.titleIsId) {
                PutWord(b, 0xFFFF);
                PutWord(b, c.titleId);
            } else {
                PutString(b, c.title);
            }
            PutWord(b, 0); // no creation data
        }
        Add(std::move(r));
    }

    void MenuItems(Bytes& b, int depth)
    {
        if (depth > 16)
            Fail(l_.Peek().where, "menus nested too deeply");
        ExpectBegin();
        struct Item {
            bool popup;
            uint16_t flags;
            uint16_t id;
            std::string text;
            Bytes children;
        };
        std::vector<Item> items;
        while (!AtEnd()) {
            Token kind = l_.Next();
            std::string k = Upper(kind.text);
            Item item{false, 0, 0, std::string(), Bytes()};
            if (k == "POPUP") {
                Token s = l_.Next();
                if (s.kind != Token::String)
                    Fail(s.where, "POPUP needs a string");
                item.popup = true;
                item.text = s.text;
                item.flags = uint16_t(0x10 | MenuOptions());
                MenuItems(item.children, depth + 1);
            } else if (k == "MENUITEM") {
                if (l_.IsName("SEPARATOR")) {
                    l_.Next();
                } else {
                    Token s = l_.Next();
                    if (s.kind != Token::String)
                        Fail(s.where, "MENUITEM needs a string");
                    item.text = s.text;
                    l_.Expect(",");
                    item.id = uint16_t(Expression());
                    item.flags = uint16_t(MenuOptions());
                }
            } else {
                Fail(kind.where, "unknown menu statement " + kind.text);
            }
            items.push_back(std::move(item));
        }
        l_.Next();
        for (size_t i = 0; i < items.size(); ++i) {
            Item& it = items[i];
            uint16_t flags = uint16_t(it.flags | (i + 1 == items.size() ? 0x80 : 0));
            PutWord(b, flags);
            if (!it.popup)
                PutWord(b, it.id);
            PutString(b, it.text);
            b.insert(b.end(), it.children.begin(), it.children.end());
        }
    }

    uint32_t MenuOptions()
    {
        uint32_t flags = 0;
        for (;;) {
            l_.Accept(",");
            if (l_.IsName("CHECKED"))
                flags |= 0x8;
            else if (l_.IsName("GRAYED"))
                flags |= 0x1;
            else if (l_.IsName("INACTIVE"))
                flags |= 0x2;
            else if (l_.IsName("MENUBARBREAK"))
                flags |= 0x20;
            else if (l_.IsName("MENUBREAK"))
                flags |= 0x40;
            else if (l_.IsName("HELP"))
                flags |= 0x4000;
            else
                return flags;
            l_.Next();
        }
    }

    void Menu(const NameOrId& name, bool ex)
    {
        if (ex)
            Fail(l_.Peek().where, "MENUEX is not supported; use MENU");
        SkipOptionLines();
        Resource r;
        r.type.id = kMenu;
        r.name = name;
        PutWord(r.data, 0);
        PutWord(r.data, 0);
        MenuItems(r.data, 0);
        Add(std::move(r));
    }

    void Accelerators(const NameOrId& name)
    {
        SkipOptionLines();
        ExpectBegin();
        Resource r;
        r.type.id = kAccelerator;
        r.name = name;
        std::vector<std::array<uint16_t, 3>> entries;
        while (!AtEnd()) {
            const std::string where = l_.Peek().where;
            uint16_t key = 0;
            bool ascii = false;
            if (l_.Peek().kind == Token::String) {
                std::string s = l_.Next().text;
                if (s.size() == 2 && s[0] == '^' && std::isalpha((unsigned char)s[1]))
                    key = uint16_t(std::toupper((unsigned char)s[1]) - '@');
                else if (s.size() == 1)
                    key = uint16_t((unsigned char)s[0]);
                else
                    Fail(where, "bad accelerator key");
                ascii = true;
            } else {
                key = uint16_t(Expression());
            }
            l_.Expect(",");
            uint16_t id = uint16_t(Expression());
            uint16_t flags = 0;
            while (l_.Accept(",")) {
                Token o = l_.Next();
                std::string u = Upper(o.text);
                if (u == "VIRTKEY")
                    flags |= 0x01;
                else if (u == "NOINVERT")
                    flags |= 0x02;
                else if (u == "SHIFT")
                    flags |= 0x04;
                else if (u == "CONTROL")
                    flags |= 0x08;
                else if (u == "ALT")
                    flags |= 0x10;
                else if (u != "ASCII")
                    Fail(o.where, "unknown accelerator option " + o.text);
            }
            if (ascii && (flags & 0x01) && key >= 'a' && key <= 'z')
                key = uint16_t(key - 'a' + 'A');
            entries.push_back({flags, key, id});
        }
        l_.Next();
        for (size_t i = 0; i < entries.size(); ++i) {
            PutWord(r.data, entries[i][0] | (i + 1 == entries.size() ? 0x80 : 0));
            PutWord(r.data, entries[i][1]);
            PutWord(r.data, entries[i][2]);
            PutWord(r.data, 0);
        }
        Add(std::move(r));
    }

    void Toolbar(const NameOrId& name)
    {
        long w = Expression();
        l_.Expect(",");
        long h = Expression();
        SkipOptionLines();
        ExpectBegin();
        std::vector<uint16_t> items;
        while (!AtEnd()) {
            Token t = l_.Next();
            std::string u = Upper(t.text);
            if (u == "BUTTON")
                items.push_back(uint16_t(Expression()));
            else if (u == "SEPARATOR")
                items.push_back(0);
            else
                Fail(t.where, "unknown toolbar statement " + t.text);
        }
        l_.Next();
        Resource r;
        r.type.id = kToolbar;
        r.name = name;
        PutWord(r.data, 1);
        PutWord(r.data, uint32_t(w));
        PutWord(r.data, uint32_t(h));
        PutWord(r.data, uint32_t(items.size()));
        for (uint16_t i : items)
            PutWord(r.data, i);
        Add(std::move(r));
    }

    static uint32_t Le32(const Bytes& b, size_t at)
    {
        return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
    }
    static uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

    void Bitmap(const NameOrId& name)
    {
        const std::string where = l_.Peek().where;
        Bytes file = LoadFile(FileArgument(), where);
        if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M')
            Fail(where, "not a BMP file");
        uint32_t header = Le32(file, 14);
        if (header < 12 || 14 + uint64_t(header) > file.size())
            Fail(where, "BMP header does not fit the file");
        Resource r;
        r.type.id = kBitmap;
        r.name = name;
        r.data.assign(file.begin() + 14, file.end());
        Add(std::move(r));
    }

    void IconGroup(const NameOrId& name, bool cursor)
    {
        const std::string where = l_.Peek().where;
        Bytes file = LoadFile(FileArgument(), where);
        if (file.size() < 6 || Le16(file, 0) != 0 || Le16(file, 2) != (cursor ? 2 : 1))
            Fail(where, cursor ? "not a cursor file" : "not an icon file");
        uint16_t count = Le16(file, 4);
        if (count == 0 || file.size() < 6 + 16ull * count)
            Fail(where, "icon directory does not fit the file");
        Resource group;
        group.type.id = cursor ? kGroupCursor : kGroupIcon;
        group.name = name;
        PutWord(group.data, 0);
        PutWord(group.data, cursor ? 2 : 1);
        PutWord(group.data, count);
        for (uint16_t i = 0; i < count; ++i) {
            size_t e = 6 + 16u * i;
            uint32_t size = Le32(file, e + 8), offset = Le32(file, e + 12);
            if (size < 40 || uint64_t(offset) + size > file.size())
                Fail(where, "icon image does not fit the file");
            Bytes image(file.begin() + offset, file.begin() + offset + size);
            if (Le32(image, 0) != 40 && Le32(image, 0) != 108 && Le32(image, 0) != 124)
                Fail(where, "icon images must be DIBs");
            uint16_t planes = Le16(image, 12), bits = Le16(image, 14);
            uint16_t id = cursor ? nextCursor_++ : nextIcon_++;
            Resource img;
            img.type.id = cursor ? kCursor : kIcon;
            img.name.id = id;
            if (cursor) {
                PutWord(img.data, Le16(file, e + 4)); // hot spot x
                PutWord(img.data, Le16(file, e + 6)); // hot spot y
            }
            img.data.insert(img.data.end(), image.begin(), image.end());
            if (cursor) {
                PutWord(group.data, Le32(image, 4));
                PutWord(group.data, Le32(image, 8)); // twice the height, as in the DIB
                PutWord(group.data, planes);
                PutWord(group.data, bits);
                PutDword(group.data, uint32_t(img.data.size()));
            } else {
                group.data.push_back(file[e]);
                group.data.push_back(file[e + 1]);
                group.data.push_back(file[e + 2]);
                group.data.push_back(0);
                PutWord(group.data, planes);
                PutWord(group.data, bits);
                PutDword(group.data, uint32_t(img.data.size()));
            }
            PutWord(group.data, id);
            Add(std::move(img));
        }
        Add(std::move(group));
    }

    void Data(const NameOrId& name, const Token& type, const std::string& upper)
    {
        Resource r;
        r.name = name;
        if (type.kind == Token::Number)
            r.type.id = uint16_t(type.value);
        else if (upper == "RCDATA")
            r.type.id = kRcData;
        else
            r.type.name = type.kind == Token::String ? Upper(type.text) : upper;
        if (r.type.id == 0 && r.type.name.empty())
            Fail(type.where, "bad resource type");
        SkipOptionLines();
        if (AtBegin()) {
            l_.Next();
            while (!AtEnd()) {
                Token t = l_.Peek();
                if (t.kind == Token::End)
                    Fail(t.where, "data block without END");
                if (t.kind == Token::String) {
                    l_.Next();
                    if (t.wide) {
                        for (uint16_t c : Utf16(t.text))
                            PutWord(r.data, c);
                    } else {
                        r.data.insert(r.data.end(), t.text.begin(), t.text.end());
                    }
                } else {
                    bool isLong = t.kind == Token::Number && t.isLong;
                    long v = Expression();
                    if (isLong)
                        PutDword(r.data, uint32_t(v));
                    else
                        PutWord(r.data, uint32_t(v));
                }
                l_.Accept(",");
            }
            l_.Next();
        } else {
            const std::string where = l_.Peek().where;
            r.data = LoadFile(FileArgument(), where);
        }
        Add(std::move(r));
    }
};

// ---------------------------------------------------------------------------------------------
// Output

std::string CString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\%03o", (unsigned char)c);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Emit(const std::vector<Resource>& resources, const std::string& script)
{
    std::string out;
    out += "// Generated by kelbor_rc from " + script + ". Do not edit.\n";
    out += "#include \"win32/resources.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        const Bytes& d = resources[i].data;
        if (d.empty())
            continue;
        out += "alignas(4) const BYTE kData" + std::to_string(i) + "[] = {";
        for (size_t k = 0; k < d.size(); ++k) {
            if (k % 24 == 0)
                out += "\n    ";
            out += std::to_string(d[k]) + ",";
        }
        out += "\n};\n";
    }
    out += "\nconst KelborResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        out += "    {" + std::to_string(r.type.id) + ", "
            + (r.type.name.empty() ? "nullptr" : CString(r.type.name)) + ", "
            + std::to_string(r.name.id) + ", "
            + (r.name.name.empty() ? "nullptr" : CString(r.name.name)) + ", "
            + (r.data.empty() ? "nullptr" : "kData" + std::to_string(i)) + ", "
            + std::to_string(r.data.size()) + "},\n";
    }
    if (resources.empty())
        out += "    {0, nullptr, 0, nullptr, nullptr, 0},\n";
    out += "};\n\nconst KelborResourceTable kTable = {kEntries, " + std::to_string(resources.size())
        + "};\n\n";
    out += "struct Registrar {\n    Registrar() { KelborRegisterResources(nullptr, &kTable); }\n} "
           "registrar;\n\n";
    out += "} // namespace\n";
    return out;
}

bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::string old;
    if (ReadFile(path, &old) && old == text)
        return true;
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out.good())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output, depfile, script;
    std::vector<std::string> includes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (a == "-I" && i + 1 < argc)
            includes.push_back(argv[++i]);
        else if (a.compare(0, 2, "-I") == 0 && a.size() > 2)
            includes.push_back(a.substr(2));
        else if (a == "--depfile" && i + 1 < argc)
            depfile = argv[++i];
        else if (!a.empty() && a[0] != '-' && script.empty())
            script = a;
        else {
            std::fprintf(
                stderr, "usage: kelbor_rc [-I dir]... [--depfile file] -o out.cpp script.rc\n");
            return 2;
        }
    }
    if (output.empty() || script.empty()) {
        std::fprintf(
            stderr, "usage: kelbor_rc [-I dir]... [--depfile file] -o out.cpp script.rc\n");
        return 2;
    }
    Preprocessor pre;
    pre.includeDirs = includes;
    pre.Run(script, false, 0);
    Lexer lex(pre.lines, pre.macros);
    Compiler compiler(lex, DirOf(script));
    compiler.searchDirs = includes;
    compiler.Run();
    if (!WriteIfChanged(output, Emit(compiler.resources, script))) {
        std::fprintf(stderr, "%s: error: cannot write\n", output.c_str());
        return 1;
    }
    if (!depfile.empty()) {
        std::string deps = output + ":";
        for (const std::string& d : pre.dependencies)
            deps += " " + d;
        for (const std::string& f : compiler.files)
            deps += " " + f;
        std::ofstream(depfile) << deps << "\n";
    }
    return 0;
}
