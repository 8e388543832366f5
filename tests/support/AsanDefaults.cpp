// The address checker's defaults for the test programs (ASAN_OPTIONS still overrides them).
// Large blocks freed and taken again, such as a window's off-screen picture on every redraw,
// had their shadow cleared by remapping it, which flushes every core's address cache on each
// call: a third of a drawing test's time went there. Clearing it in place checks the same.
// Every allocation records where it was made; ten callers say where a bad block came from as
// well as the default thirty did, and recording them cost a fifth of a window test's time.
extern "C" const char* __asan_default_options()
{
    return "clear_shadow_mmap_threshold=1073741824:malloc_context_size=10";
}
