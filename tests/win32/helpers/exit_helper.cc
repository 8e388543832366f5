// Child program for the process tests: prints its arguments one per line, then ends with the
// exit code given as its first argument (default 0).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    std::fflush(stdout);
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
