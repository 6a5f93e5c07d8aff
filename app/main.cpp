// Program entry. The run stages are not built yet.
#include <cstdio>

int main() {
  std::fprintf(stderr, "sonilo: not usable yet: the program's run stages are still being built\n");
  return 1;
}
