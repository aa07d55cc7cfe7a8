// Built instead of the program when the window libraries are missing from
// the build, so that the rest of it still builds.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Delvix was built without its window libraries.\n");
  return 1;
}
