// The INI file model the profile calls and the registry store share.
#pragma once
#include <string>
#include <vector>

namespace kelbor::kernel {

struct IniFile {
    struct Line {
        enum Kind {
            Other,
            Section,
            Key
        } kind = Other;
        std::string text; // as in the file
        std::string name; // section or key name, trimmed
        std::string value; // trimmed, for keys
    };
    std::vector<Line> lines;
    bool crlf = false; // the file's line ends, kept when it is rewritten
    bool bom = false; // a UTF-8 byte-order mark, likewise kept

    static Line Classify(const std::string& text);
    void Parse(const std::string& text);
    std::string Text() const;
    bool Load(const std::string& path); // false when the file cannot be read
    bool Save(const std::string& path) const; // temporary file and rename; sets the last error
    int FindSection(const std::string& section) const; // header line index or -1
    int SectionEnd(int header) const; // index after the section's last line
    int FindKey(int header, const std::string& key) const;
};

// Where a profile file lives: a bare file name in the Windows directory, else the path itself.
std::string ProfilePath(const char* fileName);

} // namespace kelbor::kernel
