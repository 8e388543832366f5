#include "workstation/app/SettingsFile.h"

#include "workstation/app/Messages.h"

#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

const std::string kByteOrderMark = "\xEF\xBB\xBF";

bool StartsWithMark(const std::string& text) { return text.compare(0, 3, kByteOrderMark) == 0; }

// A text settings file has only blank lines, comments, "[section]" headers and "key=value"
// lines, and no control characters but tabs and line ends.
bool IsSettingsLine(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    for (char c : line)
        if ((unsigned char)c < 32 && c != '\t')
            return false;
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';')
        return true;
    if (line[first] == '[')
        return line.find(']', first) != std::string::npos;
    return line.find('=', first) != std::string::npos;
}

// Calls `visit` with each line of the text (without its '\n') and its number from 1. A text's
// last line end closes its last line: no empty line follows it.
template <typename F>
void ForEachLine(const std::string& text, F visit)
{
    size_t at = StartsWithMark(text) ? 3 : 0;
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        visit(text.substr(at, end == std::string::npos ? std::string::npos : end - at), number);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
}

// The first line that is no setting (1-based), or 0.
int FirstBadLine(const std::string& text)
{
    int bad = 0;
    ForEachLine(text, [&](const std::string& line, int number) {
        if (!bad && !IsSettingsLine(line))
            bad = number;
    });
    return bad;
}

// The text without the lines that are no setting. Only a file's first three bytes can be a
// byte-order mark, which the readers pass over; further on the same bytes are text of their line.
// So a kept line that starts with them and comes first once the lines before it are dropped
// gets a mark of the file's own before it, or the readers would take its bytes for the mark.
std::string CleanSettingsText(const std::string& text)
{
    std::string clean;
    ForEachLine(text, [&](const std::string& line, int) {
        if (IsSettingsLine(line))
            clean += line + "\n";
    });
    return StartsWithMark(text) || StartsWithMark(clean) ? kByteOrderMark + clean : clean;
}

bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    *text = buffer.str();
    return true;
}

// The settings version the file holds ([Misc] ThingData), read from its text.
std::string VersionIn(const std::string& path)
{
    char value[256];
    GetPrivateProfileStringA("Misc", "ThingData", "", value, sizeof value, path.c_str());
    return value;
}

// Copies the file to `path` + suffix (numbered when that exists). Answers the copy's path.
std::string KeepCopy(const std::string& path, const std::string& suffix)
{
    for (int n = 1; n < 1000; ++n) {
        std::string copy = path + suffix + (n == 1 ? "" : std::to_string(n));
        if (CopyFileA(path.c_str(), copy.c_str(), TRUE))
            return copy;
        if (GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES)
            break; // not a name clash: the copy cannot be made at all
    }
    return std::string();
}

std::vector<long> VersionNumbers(const std::string& text, bool* ok)
{
    std::vector<long> parts;
    *ok = !text.empty();
    size_t at = 0;
    while (*ok && at <= text.size()) {
        size_t dot = text.find('.', at);
        std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != part.npos)
            *ok = false;
        else
            parts.push_back(std::strtol(part.c_str(), nullptr, 10));
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return parts;
}

} // namespace

bool IsLaterSettingsVersion(const std::string& version)
{
    bool ok = false, mineOk = false;
    std::vector<long> theirs = VersionNumbers(version, &ok);
    std::vector<long> mine = VersionNumbers(kSettingsVersion, &mineOk);
    return ok && mineOk && theirs > mine;
}

int CheckSettingsFile(const std::string& path, std::string* keptAs)
{
    if (keptAs)
        keptAs->clear();
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return kSettingsMissing;
    std::string text;
    if (!ReadText(path, &text)) {
        ShowMessage("The settings file " + path
            + " cannot be read. Pakbench starts with its defaults and leaves the file as it is.");
        return kSettingsUnreadable;
    }
    if (int line = FirstBadLine(text)) {
        std::string copy = KeepCopy(path, ".damaged");
        if (keptAs)
            *keptAs = copy;
        ShowMessage("The settings file " + path + " is damaged (line " + std::to_string(line)
            + " is no setting). "
            + (copy.empty() ? std::string("No copy of it could be made. ")
                            : "It was copied to " + copy + " as it was. ")
            + "Pakbench uses the settings it can read and writes a clean file at exit.");
        return kSettingsDamaged;
    }
    std::string version = VersionIn(path);
    if (IsLaterSettingsVersion(version)) {
        std::string copy = KeepCopy(path, ".v" + version);
        if (keptAs)
            *keptAs = copy;
        ShowMessage("The settings file " + path + " was written by Pakbench " + version
            + ", a later version than this one (" + kSettingsVersion + "). "
            + (copy.empty() ? std::string("No copy of it could be made. ")
                            : "It was copied to " + copy + " as it was. ")
            + "This version uses the settings it knows and writes them back at exit.");
        return kSettingsLater;
    }
    return kSettingsGood;
}

int CheckSettingsFileOnce(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, int> checked;
    std::lock_guard<std::mutex> guard(lock);
    auto it = checked.find(path);
    if (it != checked.end())
        return it->second;
    int state = CheckSettingsFile(path);
    checked[path] = state;
    return state;
}

SettingsProfile::~SettingsProfile() { Abort(); }

std::string SettingsProfile::Read(const char* section, const char* key) const
{
    for (DWORD size = 1024; size <= (1u << 24); size *= 4) {
        std::vector<char> buffer(size, '\0');
        DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), size, Target().c_str());
        if (n < size - 2)
            return std::string(buffer.data(), n);
    }
    return std::string();
}

bool SettingsProfile::Write(const char* section, const char* key, const std::string& value)
{
    if (!WritePrivateProfileStringA(section, key, value.c_str(), Target().c_str())) {
        m_failed = true;
        return false;
    }
    return true;
}

bool SettingsProfile::Begin()
{
    Abort();
    m_failed = false;
    std::string batch = m_path + ".new";
    DeleteFileA(batch.c_str());
    if (GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // The copy leaves out lines that are no setting (a damaged file was kept aside at
        // start-up), so the file written is clean.
        std::string text;
        if (!ReadText(m_path, &text))
            return false; // the writes then go to the file itself, and fail there
        std::string clean = CleanSettingsText(text);
        std::ofstream out(batch, std::ios::binary | std::ios::trunc);
        out.write(clean.data(), std::streamsize(clean.size()));
        out.close();
        if (!out) {
            DeleteFileA(batch.c_str());
            return false;
        }
    }
    m_batch = batch;
    return true;
}

bool SettingsProfile::Commit()
{
    if (m_batch.empty())
        return !m_failed;
    std::string batch = m_batch;
    m_batch.clear();
    if (m_failed || !MoveFileExA(batch.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(batch.c_str());
        m_failed = true;
        return false;
    }
    return true;
}

void SettingsProfile::Abort()
{
    if (!m_batch.empty())
        DeleteFileA(m_batch.c_str());
    m_batch.clear();
}
