#include "workstation/app/SettingsFile.h"

#include "workstation/app/Messages.h"

#include <win32/windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// A text settings file has only blank lines, comments, "[section]" headers and "key=value"
// lines, and no control characters but tabs and line ends. Answers the first bad line (1-based)
// or 0.
int FirstBadLine(const std::string& text)
{
    int line = 1;
    size_t at = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string l = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        for (char c : l)
            if ((unsigned char)c < 32 && c != '\t')
                return line;
        size_t first = l.find_first_not_of(" \t");
        if (first != std::string::npos) {
            char c = l[first];
            if (c == '[') {
                if (l.find(']', first) == std::string::npos)
                    return line;
            } else if (c != ';' && l.find('=', first) == std::string::npos) {
                return line;
            }
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
        ++line;
    }
    return 0;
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
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad()) {
        ShowMessage("The settings file " + path
            + " cannot be read. Pakbench starts with its defaults and leaves the file as it is.");
        return kSettingsUnreadable;
    }
    if (int line = FirstBadLine(text.str())) {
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
    if (GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES
        && !CopyFileA(m_path.c_str(), batch.c_str(), FALSE))
        return false; // the writes then go to the file itself, one by one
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
