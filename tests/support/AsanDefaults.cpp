// The address checker's defaults for the test programs (ASAN_OPTIONS still overrides them).
// Large blocks freed and taken again, such as a window's off-screen picture on every redraw,
// had their shadow cleared by remapping it, which flushes every core's address cache on each
// call: a third of a drawing test's time went there. Clearing it in place checks the same.
extern "C" const char* __asan_default_options()
{
    return "clear_shadow_mmap_threshold=1073741824";
}
