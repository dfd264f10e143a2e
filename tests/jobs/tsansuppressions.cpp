// Thread-sanitizer builds only: Qt is not built with the sanitizer, so the locks inside its
// thread pool are invisible to it, and the pool's own bookkeeping (memmove from within
// libQt6Core, on the pool's threads) looks like a race. Reports of such library-internal calls
// are dropped; every access made by our code is still checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n";
}
