/*
 * Splits, joins and compares path and name text; it works on the characters alone and never asks
 * the file system.
 */
#include "workstation/app/PathText.h"

#include <algorithm>
#include <cctype>

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool EndsWithSeparator(const std::string& path)
{
    return !path.empty() && IsPathSeparator(path.back());
}

std::string WithSeparator(std::string path)
{
    if (!EndsWithSeparator(path))
        path += kPathSeparator;
    return path;
}

std::string WithoutSeparator(std::string path)
{
    // Stops at one character, so the root "/" survives, while "a//" becomes "a".
    while (path.size() > 1 && EndsWithSeparator(path))
        path.pop_back();
    return path;
}

std::string LastComponent(const std::string& path)
{
    std::string p = WithoutSeparator(path);
    size_t at = p.find_last_of("/\\");
    // For "/" this is empty, which NameFitsPath refuses.
    return at == std::string::npos ? p : p.substr(at + 1);
}

std::string ParentPart(const std::string& path)
{
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string LowerText(std::string text)
{
    // The cast matters: tolower is undefined for negative char values other than EOF.
    for (char& c : text)
        c = char(std::tolower((unsigned char)c));
    return text;
}

std::string ExtensionOf(const std::string& name)
{
    size_t dot = name.find_last_of('.');
    return LowerText(dot == std::string::npos ? name : name.substr(dot + 1));
}

bool NameFitsPath(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of("/\\*?") == std::string::npos;
}

std::string FormatName(const std::string& name)
{
    // Only the letters a to z count as lower case here: "readme" stays as it is, "PAK0.PAK"
    // becomes "Pak0.pak".
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return name;
    std::string out = LowerText(name);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = char(out[0] - 'a' + 'A');
    return out;
}
