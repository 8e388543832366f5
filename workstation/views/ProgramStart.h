// Starting outside programs: always from a vector of arguments, never through a shell, so a path
// or a typed word can only ever be one argument.
#pragma once
#include <win32/windows.h>

#include <string>
#include <vector>

// The arguments of a per-extension command-line template for `path`: the template split into
// words by the Windows rules, the first "%file" replaced by the path inside its word (a path
// with blanks stays one argument). A template without "%file" gets the path as its last word.
std::vector<std::string> TemplateArguments(
    const std::string& commandTemplate, const std::string& path);

// The words quoted by the Windows rules into one command line that splits back into them.
std::string QuoteCommandLine(const std::vector<std::string>& words);

// Starts argv[0] with the arguments, in `directory` when it is not empty. Answers the process
// handle (the caller closes it) when `process` is given, else closes it. FALSE when the program
// cannot be started.
BOOL StartProgram(const std::vector<std::string>& argv, const std::string& directory = {},
    HANDLE* process = nullptr);
