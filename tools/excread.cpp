// excread: prints a Sonilo trap report (".EXC") as text.
#include <cstdio>

#include "ExcReport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: excread REPORT.EXC\n");
    return 2;
  }
  exc::Report report;
  std::string error;
  if (!exc::ParseFile(argv[1], &report, &error)) {
    std::fprintf(stderr, "excread: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::fputs(exc::Format(report).c_str(), stdout);
  return 0;
}
