// A BSP library whose output callback texts hold several lines, and whose result is the hull
// number it is given.
#include <cstdlib>

typedef int (*Output)(const char*);

extern "C" __attribute__((visibility("default"))) int BrushcutEntry(
    const char* map, Output output, int, int, int, int, int, int, const char* hullNum, int)
{
    char text[] = "first line\nsecond line\n";
    output(text);
    char leading[] = "\n\nafter two line feeds\nnot shown";
    output(leading);
    return std::atoi(hullNum);
}
