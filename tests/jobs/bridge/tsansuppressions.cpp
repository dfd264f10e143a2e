// Thread-sanitizer builds only: Qt is not built with the sanitizer, so the locks inside its
// thread pool, its event queue and QtTest's watchdog thread are invisible to it and their own
// bookkeeping looks like a race. Reports of such library-internal calls are dropped; every
// access made by our code is still checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Test.so.6\n";
}
