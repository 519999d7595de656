// An ordinary program: Option and a plain library of its own, no test.
#include <cstdio>

#include "optional/options.hpp"
#include "plain.hpp"

int main(int argc, char* /*argv*/[]) {
  const auto answer = options::some(plainAnswer(argc + 6));
  std::printf("%s\n", options::toString(answer).c_str());
  return 0;
}
