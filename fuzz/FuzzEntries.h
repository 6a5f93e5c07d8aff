// The entry points of the fuzz targets: one input in, 0 out. A broken
// property of the code under test is reported through FuzzCheck; any other
// way of failing (a sanitizer report, a fault) is a finding too.
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzArg(const uint8_t* pb, size_t cb);     // command line with the option table
int FuzzNumber(const uint8_t* pb, size_t cb);  // GetNumber and GetTime
int FuzzInput(const uint8_t* pb, size_t cb);   // terminal input decoder
int FuzzWav(const uint8_t* pb, size_t cb);     // WAV and Sun/NeXT headers through CWav

// Reports a broken property when fOk is false: ends the process under
// libFuzzer, throws std::runtime_error in the regression replay.
void FuzzCheck(bool fOk, const char* pszWhat);

#ifdef SONILO_LIBFUZZER
#define SONILO_FUZZ_TARGET(fn)                                                  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {         \
    return fn(pb, cb);                                                          \
  }
#else
#define SONILO_FUZZ_TARGET(fn)
#endif
