// oskelt-tiny-model OUT [--says TEXT] [--seed N]: writes a tiny whisper model with random weights
// (see oskelt_test/tiny_model.h). A test tool, not part of the program.

#include <cstdio>
#include <string>

#include "oskelt_test/tiny_model.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: oskelt-tiny-model OUT [--says TEXT] [--seed N]\n");
    return 2;
  }
  std::optional<std::string> says;
  unsigned seed = 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--says") says = argv[i + 1];
    else if (flag == "--seed") seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
  }
  if (!oskelt::test::write_tiny_model(argv[1], says, seed)) {
    std::fprintf(stderr, "oskelt-tiny-model: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
