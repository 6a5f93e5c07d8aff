// The failed-property exit of the fuzz entry points: under libFuzzer an
// abort (a crash it saves); in the regression replay an exception, so that
// the test names the input and goes on with the next.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "FuzzEntries.h"

void FuzzCheck(bool fOk, const char* pszWhat) {
  if (fOk) return;
#ifdef SONILO_LIBFUZZER
  std::fprintf(stderr, "fuzz property broken: %s\n", pszWhat);
  std::abort();
#else
  throw std::runtime_error(std::string("fuzz property broken: ") + pszWhat);
#endif
}
