// Run-time options of the sanitizer build, read by the sanitizers before main().

extern "C" {

// Leaks are findings too; a finding ends the program with a failure and a stack.
const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:"
           "strict_string_checks=1:check_initialization_order=1:strict_init_order=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __lsan_default_options() {
    return "suppressions=" VANTRELIC_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

} // extern "C"
