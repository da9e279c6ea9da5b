// The sanitizers' options, compiled into every program of a sanitizer build
// (the top CMakeLists.txt adds this file to each): any run of a test program
// has them, ctest's listing of one too (GoogleTest's discovery runs it with
// --gtest_list_tests as ctest reads the tests, with none of a test's
// environment), as has a run by hand. ASAN_OPTIONS, UBSAN_OPTIONS and
// LSAN_OPTIONS given in the environment still come after these, and a
// suppressions file named there adds to the list below. AddressSanitizer's
// own defaults stand (leaks are looked for).

// Leaks of the system libraries the programs load, not of the program:
// fontconfig keeps what it reads of the font set until the process ends, and
// whether LeakSanitizer still finds a pointer to it depends on the memory
// around it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// A report ends the program (as the build's -fno-sanitize-recover does for
// the checks it names) and says where, with its stack.
extern "C" const char* __ubsan_default_options();
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
