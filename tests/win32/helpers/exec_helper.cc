// Child program for the exec test: replaces itself with the program in its first argument,
// passing the rest; ends with 100 when that could not start.
#include "win32/windows.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 101;
    _execv(argv[1], const_cast<const char* const*>(argv + 1));
    return 100;
}
