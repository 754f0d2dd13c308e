// A leak in this program's own code, for the check of the LeakSanitizer rules: it must be
// reported under them.
#include <cstdio>

namespace {

int* volatile last = nullptr;

[[gnu::noinline]] void lose_one() {
  last = new int[16]{42};
  last = nullptr;  // the only pointer to it goes: a leak
}

}  // namespace

int main() {
  lose_one();
  std::printf("lost\n");
  return 0;
}
