// Path and name text as the workstation handles it. Directory paths end in a separator; the
// stand-in reads both '/' and '\' as separators, so a name holding '\' (or the wildcards '*' and
// '?', which the shell's file operations expand) cannot be named by a path at all.
#pragma once
#include <string>

constexpr char kPathSeparator = '/';

bool IsPathSeparator(char c);
bool EndsWithSeparator(const std::string& path);
std::string WithSeparator(std::string path);
std::string WithoutSeparator(std::string path);
// The part after the last separator (a trailing separator is dropped first).
std::string LastComponent(const std::string& path);
// The part up to and including the last separator; empty when there is none.
std::string ParentPart(const std::string& path);
std::string LowerText(std::string text);
// The characters after the last '.', lower-cased (the whole text when there is no '.').
std::string ExtensionOf(const std::string& name);
// A name the workstation can put into a path and hand to the shell: not empty, not "." or "..",
// and free of separators and wildcards. Linux allows the others; Windows does not.
bool NameFitsPath(const std::string& name);
// Display form of a directory or file name: a name with no lower-case letter is lower-cased
// and its first letter raised ("ID1" gives "Id1"); any other name stays as it is.
std::string FormatName(const std::string& name);
