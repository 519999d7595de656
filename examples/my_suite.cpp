// A test suite of your own with the harness.
//
//   build/examples/my_suite                  # every test; one of them fails
//   build/examples/my_suite 'words::*case'   # the tests whose names end in "case"
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "harness/program.hpp"  // main's runProgram; a file of tests alone needs only test.hpp
#include "harness/test.hpp"
#include "optional/options.hpp"
#include "runtime/exceptions.hpp"

namespace {

using options::none;
using options::Option;
using options::some;
using unittest::runTest;

std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

/// The first word of `text`, or nothing when it has none.
Option<std::string> firstWord(const std::string& text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string::npos) return none<std::string>();
  return some(text.substr(start, text.find(' ', start) - start));
}

void wordsSuite() {
  unittest::runSuite("words", [] {
    runTest("upper case", [] {
      CHECK(upperCase("abc") == "ABC");
      CHECK(upperCase("") == "");
    });
    runTest("first word", [] {
      CHECK(firstWord("  hello world") == some<std::string>("hello"));
      CHECK(firstWord("   ").isNone());
    });
    runTest("first word in upper case", [] {
      const Option<std::string> shout = firstWord("quiet please").map(upperCase);
      CHECK(shout == some<std::string>("QUIET PLEASE"));  // fails: only the first word
    });
    runTest("empty text", [] {
      EXPECT(runtime::UnpackDefect) {
        (void)firstWord("").get();
      };
    });
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, wordsSuite);
}
