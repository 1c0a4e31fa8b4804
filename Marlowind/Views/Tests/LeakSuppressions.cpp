// fontconfig keeps its configuration for the life of the process (Qt loads it once for the
// test's QApplication, which lives until exit); nothing else is suppressed.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook name
    return "leak:libfontconfig.so.1\n";
}
