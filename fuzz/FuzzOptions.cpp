// Sanitizer defaults of the fuzz targets. The layer installs its own fault
// handlers (they write trap reports); under the fuzzer the sanitizer keeps
// its own, so that a fault is reported with its stack and saved as a crash.
extern "C" const char* __asan_default_options() {
  return "allow_user_segv_handler=0:handle_abort=1:detect_leaks=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
