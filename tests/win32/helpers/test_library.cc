// A library for the LoadLibrary tests.
extern "C" __attribute__((visibility("default"))) int KelborTestEntry(int value)
{
    return value * 2 + 1;
}
