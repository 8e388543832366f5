// Another program run for what it writes: started with an argument list (no shell) and read
// from a pipe, for tests that check files with tools installed on the machine.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs argv[0], looked for on PATH, with the arguments: true when it ran and exited with 0, with
// all it wrote to its standard output in `out`.
inline bool ProgramOutput(const std::vector<const char*>& argv, std::string* out)
{
    std::vector<const char*> args = argv;
    args.push_back(nullptr);
    out->clear();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execvp(args[0], const_cast<char* const*>(args.data()));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out->append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
