// An ordinary program that uses Option alone, and nothing but its headers:
// it recurses far deeper than a test program's frame chain would allow.
#include <cstdint>
#include <cstdio>

#include "optional/options.hpp"

namespace {

options::Option<std::int64_t> sumTo(std::int64_t n) {
  if (n == 0) return options::some<std::int64_t>(0);
  return sumTo(n - 1).map([n](std::int64_t sum) { return sum + n; });
}

}  // namespace

int main(int argc, char* /*argv*/[]) {
  // From the argument count, so the recursion is not folded at compile time.
  const std::int64_t depth = 10'000 * argc;
  std::printf("%s\n", options::toString(sumTo(depth)).c_str());
  try {
    (void)options::none<std::int64_t>().get();
  } catch (const runtime::UnpackDefect& e) {
    std::printf("%s [%s]\n", e.msg.c_str(), e.name.c_str());
  }
  return 0;
}
