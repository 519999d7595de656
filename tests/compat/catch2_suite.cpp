// A suite written for Catch2 v2, built with Catch2 and with options::catch2.
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {
// The tests below compare the message "operand" whole or by its parts, so a change to the text
// changes their verdicts.
int throwing() {
  throw std::runtime_error("operand");
}
struct Counter {
  int count = 1;
};
}  // namespace

TEST_CASE("passes", "[basic]") {
  CHECK(1 + 1 == 2);
  REQUIRE(true);
  std::string s = "a";
  CHECK("a" == s);
  CHECK_FALSE(s.empty());
}

TEST_CASE("fails and goes on", "[basic]") {
  int x = 3;
  CHECK(x == 4);
  CHECK(x == 3);
}

// A failed REQUIRE leaves the test by an exception, so FAIL is never reached.
TEST_CASE("require ends the test", "[basic]") {
  REQUIRE(1 == 2);
  FAIL("not reached");
}

// CHECK catches what its operand throws and counts it as a failure; the next check still runs.
TEST_CASE("an operand throws, the test goes on") {
  CHECK(throwing() == 1);
  CHECK(true);
}

TEST_CASE("an exception escapes") {
  throw std::logic_error("escaped");
}

TEST_CASE("hidden", "[.]") {
  FAIL("hidden tests run only when named");
}

TEST_CASE("hidden by a named tag", "[.slow]") {
  CHECK(true);
}

// The body starts afresh for each section, with v back at {1, 2}. "push" grows it to 3 elements
// and fails against 4; "pop" then runs in a second pass and passes with 1.
TEST_CASE("sections: one failing leaf does not hide the next") {
  std::vector<int> v{1, 2};
  SECTION("push") {
    v.push_back(3);
    REQUIRE(v.size() == 4);
  }
  SECTION("pop") {
    v.pop_back();
    CHECK(v.size() == 1);
  }
}

// Three passes, one for each leaf. As depth is a local that starts at 0 in every pass, "inner b"
// sees 1 and not 2, and "other" sees 0.
TEST_CASE("nested sections pass") {
  int depth = 0;
  SECTION("outer") {
    ++depth;
    SECTION("inner a") {
      CHECK(depth == 1);
    }
    SECTION("inner b") {
      CHECK(depth == 1);
    }
  }
  SECTION("other") {
    CHECK(depth == 0);
  }
}

TEST_CASE("throws family") {
  CHECK_THROWS(throwing());
  CHECK_THROWS_AS(throwing(), std::runtime_error);
  CHECK_THROWS_AS(throwing(), std::exception);
  CHECK_THROWS_WITH(throwing(), Catch::Contains("oper"));
  CHECK_THROWS_WITH(throwing(), "operand");
  CHECK_THROWS_WITH(throwing(), Catch::Matchers::Contains("era"));
  CHECK_NOTHROW(std::string("no throw"));
}

TEST_CASE("throws the wrong kind") {
  CHECK_THROWS_AS(throwing(), std::logic_error);
}

TEST_CASE("matchers") {
  using namespace Catch::Matchers;
  CHECK_THAT(std::string("hello world"), StartsWith("hello") && EndsWith("world"));
  CHECK_THAT(std::string("abc"), !Contains("x"));
  CHECK_THAT(1.0, WithinAbs(1.05, 0.1));
  const std::vector<int> shuffled{3, 1, 2};
  const std::vector<int> sorted{1, 2, 3};
  CHECK_THAT(shuffled, VectorContains(2));
  CHECK_THAT(shuffled, UnorderedEquals(sorted));
}

TEST_CASE("a matcher fails") {
  CHECK_THAT(std::string("abc"), Catch::Matchers::Equals("abd"));
}

TEST_CASE("approx") {
  CHECK(0.1 + 0.2 == Approx(0.3));
  // The tolerance is relative: 0.01 of 100 allows a distance of about 1, so 100.5 is equal here,
  // while 101.5 in the next test is not.
  CHECK(100.5 == Approx(100).epsilon(0.01));
  CHECK(1.0 != Approx(1.1));
}

TEST_CASE("approx fails") {
  CHECK(101.5 == Approx(100).epsilon(0.01));
}

TEST_CASE_METHOD(Counter, "fixture") {
  CHECK(count == 1);
}

TEMPLATE_TEST_CASE("template", "[template]", int, long, double) {
  TestType value{};
  CHECK(value == TestType{});
}

using Listed = std::tuple<char, short, double>;
// Runs once for each type of the tuple: char and short fit in 2 bytes, while double, with 8 on the
// usual platforms, fails.
TEMPLATE_LIST_TEST_CASE("template list", "[template]", Listed) {
  CHECK(sizeof(TestType) <= 2);
}

TEST_CASE("generators") {
  const int value = GENERATE(2, 4, 6);
  CHECK(value % 2 == 0);
}

// Each GENERATE multiplies the passes: 2 table rows, 3 even numbers (2, 4 and 6, since range
// leaves out its end 7), 3 random numbers and 2 squares (4 and 9) make 36.
TEST_CASE("generators chained") {
  const auto [number, word] = GENERATE(table<int, const char*>({{1, "one"}, {2, "two"}}));
  CHECK(number > 0);
  CHECK(word != nullptr);
  const int even = GENERATE(filter([](int n) { return n % 2 == 0; }, range(1, 7)));
  CHECK(even % 2 == 0);
  const int small = GENERATE(take(3, random(-5, 5)));
  CHECK(small >= -5);
  CHECK(small <= 5);
  const int squared = GENERATE(map([](int n) { return n * n; }, values({2, 3})));
  CHECK(squared >= 4);
}

// The values are 1, 2 and 3. Only the pass with 2 fails, and the pass with 3 still follows it.
TEST_CASE("a generated value fails") {
  const int value = GENERATE(range(1, 4));
  CHECK(value != 2);
}

TEST_CASE("info and capture") {
  int answer = 42;
  INFO("the answer is " << answer);
  CAPTURE(answer);
  // clang-format off
  INFO("one"); INFO("two");
  // clang-format on
  CHECK(answer == 42);
}

TEST_CASE("must fail", "[!shouldfail]") {
  CHECK(false);
}

// The tag turns the verdict round, so a body without a failure makes this test fail.
TEST_CASE("must fail but passes", "[!shouldfail]") {
  CHECK(true);
}

TEST_CASE("may fail", "[!mayfail]") {
  CHECK(false);
}

SCENARIO("scenario") {
  GIVEN("a number") {
    int n = 1;
    WHEN("doubled") {
      n *= 2;
      THEN("it is two") {
        CHECK(n == 2);
      }
    }
  }
}
