/*
 * Builds a program's command line and starts it. TemplateArguments puts a file's path into a
 * command template, and StartProgram joins its word list through QuoteCommandLine, so that the
 * started program can split the line back into the same words.
 */
#include "workstation/views/ProgramStart.h"

#include <win32/kernel_hooks.h>

std::vector<std::string> TemplateArguments(
    const std::string& commandTemplate, const std::string& path)
{
    // The template is split before the path goes in, so a path with spaces stays one word. Only
    // the first %file is replaced.
    std::vector<std::string> words = kelbor::SplitCommandLine(commandTemplate.c_str());
    for (std::string& word : words) {
        size_t at = word.find("%file");
        if (at != std::string::npos) {
            word.replace(at, 5, path);
            return words;
        }
    }
    words.push_back(path);
    return words;
}

std::string QuoteCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        size_t slashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++slashes;
                continue;
            }
            line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
            slashes = 0;
            line += c;
        }
        line.append(slashes * 2, '\\');
        line += '"';
    }
    return line;
}

BOOL StartProgram(
    const std::vector<std::string>& argv, const std::string& directory, HANDLE* process)
{
    if (process)
        *process = nullptr;
    if (argv.empty() || argv[0].empty())
        return FALSE;
    std::string line = QuoteCommandLine(argv);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
            directory.empty() ? nullptr : directory.c_str(), &startup, &info))
        return FALSE;
    if (info.hThread)
        CloseHandle(info.hThread);
    // A caller that asks for the process handle owns it and must close it; otherwise it is closed
    // here.
    if (process)
        *process = info.hProcess;
    else
        CloseHandle(info.hProcess);
    return TRUE;
}
