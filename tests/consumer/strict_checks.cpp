// A file of tests under a strict project's warnings, reaching our headers
// as <options/...>: every check form, with operands of mixed widths and
// signedness as such a project writes them. Its CMake target gets our
// headers as system headers; the consumer matrix also compiles it with
// them as the project's own code, where they must not warn either.
#include <cstdint>
#include <options/harness/unittest.hpp>
#include <options/optional/options.hpp>
#include <options/runtime/checked.hpp>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, [] {
    unittest::runSuite("strict", [] {
      unittest::runTest("forms", [] {
        const std::vector<int> values{1, 2, 3};
        const std::string text = "abc";
        const auto small = std::uint8_t{7};
        const std::int64_t wide = 7;
        CHECK(values.size() == 3);
        CHECK(values.size() != 0U);
        CHECK(small == 7);
        CHECK(wide >= small);
        CHECK(text == "abc");
        CHECK(!text.empty());
        CHECK(values[0] < values[1] && values[1] < values[2]);
        CHECK_AS("size == 3", values.size() == 3);
        CHECK(0.1 + 0.2 == unittest::approx(0.3));
        CHECK(options::some<std::int64_t>(2) == options::some(wide - 5));
        unittest::checkpoint("context");
        REQUIRE(text.size() == 3);
        EXPECT(runtime::OverflowDefect) {
          (void)runtime::checkedAdd(INT64_MAX, wide);
        };
      });
    });
  });
}
