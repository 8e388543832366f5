// INI profile files with Win32's semantics. Files are read afresh for every call and rewritten
// through a temporary file beside them, so other lines stay as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>
#include "win32/kernel/internal.h"
#include "win32/kernel/profile.h"
#include "win32/kernel_hooks.h"

using namespace kelbor::kernel;

namespace {

// Reads and edits INI text as a list of classified lines, each keeping its original text so that
// untouched entries and comments survive a rewrite. IniFile parses, searches and saves; ReadValue
// and ApplyWrite put the Win32 lookup and change rules on top. The GetPrivateProfile calls load a
// fresh copy and answer from it, while WritePrivateProfileStringA loads, changes and saves in one
// go. ProfileText offers the same steps separately on text held in memory. This lock covers file
// access within the process; it is not recursive, so code holding it must not call
// ProfileText::Load or Save.
std::mutex g_profileLock;

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

namespace kelbor::kernel {

// Sorts a line by its first non-blank character. "[ Main ] x" gives section "Main", with a missing
// bracket tolerated; "a = b=c" splits at the first equals sign into "a" and "b=c"; a line without
// one is a key with an empty value.
IniFile::Line IniFile::Classify(const std::string& text)
{
    Line line;
    line.text = text;
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') {
        line.kind = Line::Other;
    } else if (t[0] == '[') {
        line.kind = Line::Section;
        size_t close = t.find(']');
        line.name = Trim(close == std::string::npos ? t.substr(1) : t.substr(1, close - 1));
    } else {
        line.kind = Line::Key;
        size_t eq = t.find('=');
        line.name = Trim(eq == std::string::npos ? t : t.substr(0, eq));
        line.value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
    }
    return line;
}

bool IniFile::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Parsing an empty text clears what an earlier load left, so a failed load never shows old
        // lines.
        Parse(std::string());
        return false;
    }
    std::ostringstream whole;
    whole << file.rdbuf();
    Parse(whole.str());
    return true;
}

void IniFile::Parse(const std::string& all)
{
    lines.clear();
    crlf = false;
    bom = false;
    std::istringstream in(all);
    std::string text;
    bool first = true;
    while (std::getline(in, text)) {
        // Without this step the mark would stick to the first line, and a header there would be
        // taken for a key.
        if (first && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            text.erase(0, 3); // a byte-order mark some editors write
            bom = true;
        }
        first = false;
        // A single line ending in CR LF sets crlf for the whole file, and Text then writes that
        // ending on every line.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
            crlf = true;
        }
        lines.push_back(Classify(text));
    }
}

// Each line gets an ending, so a file whose last line had none gains one when saved.
std::string IniFile::Text() const
{
    std::string content = bom ? "\xEF\xBB\xBF" : "";
    for (const Line& l : lines)
        content += l.text + (crlf ? "\r\n" : "\n");
    return content;
}

bool IniFile::Save(const std::string& path) const
{
    const std::string content = Text();
    // The temporary name lies in the same folder because rename replaces a file in one step only
    // within a file system. Readers then see either the old content or the new, not a half-written
    // file.
    std::string temp = path + ".kelbor-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        SetErrorFromErrno(errno, path);
        return false;
    }
    struct stat st {};
    // mkstemp creates the file for its owner alone; the permissions of the file being replaced are
    // carried over, or 0644 is used for a new one.
    fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    size_t done = 0;
    // write may accept part of the data or be interrupted, so the loop goes on from done until
    // everything is out.
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bool ok = done == content.size();
    int err = ok ? 0 : (errno ? errno : ENOSPC);
    // Some write errors appear only at close, so its result decides as well whether the rename may
    // go ahead.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(name.data(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // On failure the temporary file is removed and the original keeps its content. err was saved
    // earlier because unlink may change errno.
    if (!ok) {
        unlink(name.data());
        SetErrorFromErrno(err, path);
    }
    return ok;
}

// The first match wins, so a later section with the same name is not consulted by lookups or
// changes.
int IniFile::FindSection(const std::string& section) const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && EqualsNoCase(lines[i].name, section))
            return int(i);
    return -1;
}

// Returns the index just past the section: the next header, or the line count for the last
// section. Callers make sure first that header is not negative.
int IniFile::SectionEnd(int header) const
{
    size_t i = size_t(header) + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return int(i);
}

int IniFile::FindKey(int header, const std::string& key) const
{
    int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines[size_t(i)].kind == Line::Key && EqualsNoCase(lines[size_t(i)].name, key))
            return i;
    return -1;
}

// A bare name such as "win.ini" belongs to the Windows directory, as in Win32; a name with a slash
// is resolved where it points. If that directory cannot be obtained, the bare name is returned.
std::string ProfilePath(const char* fileName)
{
    std::string native = kelbor::NativePath(fileName);
    if (native.find('/') == std::string::npos) {
        char dir[4096];
        UINT n = GetWindowsDirectoryA(dir, sizeof dir);
        if (n == 0 || n >= sizeof dir)
            return native;
        return kelbor::ResolvePath((std::string(dir) + "/" + native).c_str());
    }
    return kelbor::ResolvePath(fileName);
}

} // namespace kelbor::kernel

namespace {

std::string Unquote(const std::string& v)
{
    // One matching pair is removed: 'a' gives a, while a lone quote or a pair of different quotes
    // stays. The size test keeps a single quote from matching itself.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies a list of zero-terminated texts ending with an extra zero; truncated lists answer
// size - 2 as Win32 does.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD at = 0;
    for (const std::string& item : items) {
        // The 2 stands for the item's own zero and the list's final one. With "ab" and "cd" in 6
        // bytes, "ab" takes 3; then 3 + 2 + 2 exceeds 6, so room is 1, "c" is copied, bytes 4 and
        // 5 become zero and 4 is returned.
        if (at + item.size() + 2 > size) {
            // What fits of this item, then the double terminator.
            size_t room = at + 2 <= size ? size - 2 - at : 0;
            std::memcpy(buffer + at, item.data(), room);
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + at, item.c_str(), item.size() + 1);
        at += DWORD(item.size() + 1);
    }
    buffer[at] = 0;
    // An empty list still needs two zeros, since there is no item whose terminator could be the
    // first.
    if (at == 0 && size > 1)
        buffer[1] = 0;
    return at;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the zero: "hello" with size 4 gives "hel" and returns 3.
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return DWORD(n);
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n"); }

// GetPrivateProfileStringA on a file's lines.
DWORD ReadValue(const IniFile& ini, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
    DWORD size)
{
    // A null section asks for the section names and a null key for the keys of one section, both
    // as lists; repeated names are listed as often as they occur.
    if (!section) {
        std::vector<std::string> names;
        for (const auto& l : ini.lines)
            if (l.kind == IniFile::Line::Section)
                names.push_back(l.name);
        return CopyList(names, buffer, size);
    }
    int header = ini.FindSection(Trim(section));
    if (!key) {
        std::vector<std::string> keys;
        if (header >= 0)
            for (int i = header + 1; i < ini.SectionEnd(header); ++i)
                if (ini.lines[size_t(i)].kind == IniFile::Line::Key)
                    keys.push_back(ini.lines[size_t(i)].name);
        return CopyList(keys, buffer, size);
    }
    int line = header >= 0 ? ini.FindKey(header, Trim(key)) : -1;
    if (line >= 0) {
        SetLastError(NO_ERROR);
        return CopyValue(Unquote(ini.lines[size_t(line)].value), buffer, size);
    }
    // The default loses its trailing blanks, as in Win32.
    std::string d = defaultValue ? defaultValue : "";
    while (!d.empty() && (d.back() == ' ' || d.back() == '\t'))
        d.pop_back();
    // The last error tells a caller that the default was used, even where the file holds the very
    // same text.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(d, buffer, size);
}

// What WritePrivateProfileStringA refuses as an invalid parameter.
bool ValidWrite(LPCSTR section, LPCSTR key, LPCSTR value)
{
    // Refuses what Classify would read back differently: a line break would split the entry, "]"
    // would cut the section name short, "=" would end the key early, and a key starting with "["
    // or ";" would become a header or a comment.
    return section && !HasLineBreak(section) && !std::strchr(section, ']') && !HasLineBreak(key)
        && !HasLineBreak(value)
        && !(key
            && (std::strchr(key, '=') || !*Trim(key).c_str() || Trim(key)[0] == '['
                || Trim(key)[0] == ';'));
}

// WritePrivateProfileStringA's change to a file's lines; false when nothing changes.
bool ApplyWrite(IniFile& ini, LPCSTR section, LPCSTR key, LPCSTR value)
{
    int header = ini.FindSection(Trim(section));
    if (!key) {
        if (header < 0)
            return false;
        // Removes the header and everything up to the next one, comments and blank lines included.
        ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + ini.SectionEnd(header));
    } else if (!value) {
        int line = header >= 0 ? ini.FindKey(header, Trim(key)) : -1;
        if (line < 0)
            return false;
        ini.lines.erase(ini.lines.begin() + line);
    } else {
        std::string k = Trim(key);
        IniFile::Line entry = IniFile::Classify(k + "=" + value);
        int line = header >= 0 ? ini.FindKey(header, k) : -1;
        if (line >= 0) {
            // Replaced in place; the key keeps the spelling it had in the file.
            entry = IniFile::Classify(ini.lines[size_t(line)].name + "=" + value);
            ini.lines[size_t(line)] = entry;
        } else if (header >= 0) {
            // After the section's last non-empty line.
            int at = ini.SectionEnd(header);
            // Steps back over blank lines, not comments. For "[a]", "x=1", "", "[b]" the position
            // goes from 3 to 2, so the new key follows x=1 and the blank line still parts the
            // sections.
            while (at > header + 1 && ini.lines[size_t(at - 1)].kind == IniFile::Line::Other
                && Trim(ini.lines[size_t(at - 1)].text).empty())
                --at;
            ini.lines.insert(ini.lines.begin() + at, entry);
        } else {
            // A new section goes to the end, parted by one blank line unless the file is empty or
            // already ends with one.
            if (!ini.lines.empty() && !Trim(ini.lines.back().text).empty())
                ini.lines.push_back(IniFile::Classify(""));
            ini.lines.push_back(IniFile::Classify("[" + Trim(section) + "]"));
            ini.lines.push_back(entry);
        }
    }
    return true;
}

} // namespace

DWORD GetPrivateProfileStringA(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    kelbor::ProfileText text;
    text.Load(fileName ? fileName : "win.ini");
    return text.Get(section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    // A null here would ask GetPrivateProfileStringA for a list of names, not a value.
    if (!section || !key)
        return UINT(defaultValue);
    char value[256];
    // Passed as the default so that a missing key can be told from one with an empty value: the
    // first gives defaultValue, the second 0.
    const char* marker = "\x01missing";
    GetPrivateProfileStringA(section, key, marker, value, sizeof value, fileName);
    if (std::strcmp(value, marker) == 0)
        return UINT(defaultValue);
    // Leading blanks, an optional sign, then decimal digits (or 0x and hex digits).
    const char* s = value;
    while (*s == ' ' || *s == '\t')
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    unsigned long long n = 0;
    // Digits are read until the first other character, so "12abc" gives 12. The mask keeps the low
    // 32 bits at each step, so 4294967297 wraps to 1.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (s += 2; std::isxdigit((unsigned char)*s); ++s)
            n = (n * 16
                    + unsigned(std::isdigit((unsigned char)*s)
                            ? *s - '0'
                            : (std::tolower((unsigned char)*s) - 'a' + 10)))
                & 0xFFFFFFFFULL;
    } else {
        for (; std::isdigit((unsigned char)*s); ++s)
            n = (n * 10 + unsigned(*s - '0')) & 0xFFFFFFFFULL;
    }
    // The sign is applied in unsigned arithmetic, where wrapping is defined: "-5" gives
    // 0xFFFFFFFB.
    return negative ? UINT(0u - UINT(n)) : UINT(n);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    IniFile ini;
    {
        // Held just for the read; ini is a private copy, so the search below needs no lock.
        std::lock_guard<std::mutex> guard(g_profileLock);
        ini.Load(ProfilePath(fileName));
    }
    std::vector<std::string> entries;
    int header = ini.FindSection(Trim(section));
    if (header >= 0)
        for (int i = header + 1; i < ini.SectionEnd(header); ++i)
            if (ini.lines[size_t(i)].kind == IniFile::Line::Key)
                entries.push_back(Trim(ini.lines[size_t(i)].text));
    return CopyList(entries, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    // The null section makes ReadValue answer with the section names.
    return GetPrivateProfileStringA(
        nullptr, nullptr, nullptr, buffer, size, fileName ? fileName : "win.ini");
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!ValidWrite(section, key, value) || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = ProfilePath(fileName);
    // Held from load to save, so another write in this process cannot slip in between and be lost.
    std::lock_guard<std::mutex> guard(g_profileLock);
    IniFile ini;
    bool existed = ini.Load(path);
    // A failed load leaves ini empty. That is right for a file still to be created, but saving
    // over an existing one would drop all its content.
    if (!existed && access(path.c_str(), F_OK) == 0) {
        // There but unreadable: never replace what cannot be kept.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Deleting something that is not there counts as success and leaves the file untouched.
    if (!ApplyWrite(ini, section, key, value))
        return TRUE;
    return ini.Save(path);
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size)
{
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue)
{
    return GetPrivateProfileIntA(section, key, defaultValue, "win.ini");
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileStringA(section, key, value, "win.ini");
}

namespace kelbor {

ProfileText::ProfileText(const std::string& text) : ini_(std::make_unique<IniFile>())
{
    ini_->Parse(text);
}

// Defined here, where IniFile is a complete type, as unique_ptr needs that to delete it.
ProfileText::~ProfileText() = default;

// Replaces the lines held so far, also when the file cannot be read: they are then empty and the
// result is false.
bool ProfileText::Load(const char* fileName)
{
    const std::string path = ProfilePath(fileName);
    std::lock_guard<std::mutex> guard(g_profileLock);
    return ini_->Load(path);
}

bool ProfileText::Save(const char* fileName) const
{
    const std::string path = ProfilePath(fileName);
    std::lock_guard<std::mutex> guard(g_profileLock);
    return ini_->Save(path);
}

DWORD ProfileText::Get(
    const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size) const
{
    return ReadValue(*ini_, section, key, defaultValue, buffer, size);
}

bool ProfileText::Write(const char* section, const char* key, const char* value)
{
    if (!ValidWrite(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Changes the text in memory only; Save puts it into a file. The result is true even when
    // there was nothing to change, as false stands for refused parameters.
    ApplyWrite(*ini_, section, key, value);
    return true;
}

std::string ProfileText::Text() const { return ini_->Text(); }

} // namespace kelbor
