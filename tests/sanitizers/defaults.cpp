// Linked into the test programs of a sanitizer build: the first finding ends the test with an
// error, and leaks inside system libraries that keep caches until exit are not reported (our
// own allocations are).
extern "C" const char *__asan_default_options()
{
    return "halt_on_error=1:detect_stack_use_after_return=0";
}

extern "C" const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n";
}
