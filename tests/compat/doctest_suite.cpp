// A suite written for doctest, built with doctest and with options::doctest.
// The program's own main, as a suite with set-up of its own writes it.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {
// The throw checks below compare the whole message "operand", so the text must stay in step with
// them.
int throwing() {
  throw std::runtime_error("operand");
}
struct Counter {
  int count = 1;
};
}  // namespace

TEST_CASE("passes") {
  CHECK(1 + 1 == 2);
  CHECK_EQ(2, 2);
  std::string s = "a";
  CHECK("a" == s);
  CHECK_FALSE(s.empty());
  // WARN reports a false condition without counting a failure, so the test still passes.
  WARN(false);
}

TEST_CASE("fails and goes on") {
  int x = 3;
  CHECK(x == 4);
  // The second of two failures in this test: 3 is neither 4 nor less than 2, and both are recorded
  // because CHECK goes on.
  CHECK_LT(x, 2);
  CHECK(x == 3);
}

TEST_CASE("require ends the test") {
  REQUIRE(1 == 2);
  FAIL("not reached");
}

TEST_CASE("an operand throws, the test goes on") {
  CHECK(throwing() == 1);
  CHECK(true);
}

TEST_CASE("an exception escapes") {
  throw std::logic_error("escaped");
}

// The decorator keeps the body from running by default, so FAIL does not count.
TEST_CASE("skipped" * doctest::skip()) {
  FAIL("skipped tests do not run");
}

// The body is entered again for each subcase with a new v of {1, 2}: "push" reaches 3 elements and
// fails against 4, then "pop" leaves 1 and passes.
TEST_CASE("subcases: one failing leaf does not hide the next") {
  std::vector<int> v{1, 2};
  SUBCASE("push") {
    v.push_back(3);
    REQUIRE(v.size() == 4);
  }
  SUBCASE("pop") {
    v.pop_back();
    CHECK(v.size() == 1);
  }
}

TEST_CASE("nested subcases pass") {
  int depth = 0;
  SUBCASE("outer") {
    ++depth;
    SUBCASE("inner a") {
      CHECK(depth == 1);
    }
    SUBCASE("inner b") {
      CHECK(depth == 1);
    }
  }
  SUBCASE("other") {
    CHECK(depth == 0);
  }
}

TEST_CASE("throws family") {
  CHECK_THROWS(throwing());
  CHECK_THROWS_AS(throwing(), std::runtime_error);
  // The thrown std::runtime_error derives from std::exception, so the base class matches too, here
  // written as a const reference.
  CHECK_THROWS_AS(throwing(), const std::exception&);
  CHECK_THROWS_WITH(throwing(), "operand");
  CHECK_THROWS_WITH_AS(throwing(), "operand", std::runtime_error);
  CHECK_NOTHROW(std::string("no throw"));
}

TEST_CASE("throws the wrong kind") {
  CHECK_THROWS_AS(throwing(), std::logic_error);
}

TEST_CASE("approx") {
  CHECK(0.1 + 0.2 == doctest::Approx(0.3));
  CHECK(100.5 == doctest::Approx(100).epsilon(0.01));
  // The distance 1.5 exceeds the tolerance of roughly 1 that epsilon 0.01 gives around 100, so the
  // values differ and this check passes.
  CHECK(101.5 != doctest::Approx(100).epsilon(0.01));
}

TEST_CASE("approx fails") {
  CHECK(101.5 == doctest::Approx(100).epsilon(0.01));
}

TEST_CASE_FIXTURE(Counter, "fixture") {
  CHECK(count == 1);
}

TEST_CASE_TEMPLATE("template", T, int, long, double) {
  T value{};
  CHECK(value == T{});
}

TEST_CASE_TEMPLATE_DEFINE("defined template", T, defined_template) {
  CHECK(sizeof(T) <= 4);
}
// The definition above runs nothing until this line names its types, and it has to come after it,
// with the same identifier. char passes with 1 byte; double, usually 8, fails the limit of 4.
TEST_CASE_TEMPLATE_INVOKE(defined_template, char, double);

TEST_CASE("info and capture") {
  int answer = 42;
  INFO("the answer is " << answer);
  CAPTURE(answer);
  // clang-format off
  INFO("one"); INFO("two");
  // clang-format on
  CHECK_MESSAGE(answer == 42, "a message");
}

TEST_CASE("must fail" * doctest::should_fail()) {
  CHECK(false);
}

TEST_CASE("must fail but passes" * doctest::should_fail()) {
  CHECK(true);
}

TEST_CASE("may fail" * doctest::may_fail()) {
  CHECK(false);
}

// Passes because exactly two checks fail; one more or one fewer would fail the test.
TEST_CASE("two failures expected" * doctest::expected_failures(2)) {
  CHECK(false);
  CHECK(false);
}

TEST_SUITE("numbers") {
  TEST_CASE("in a suite") {
    CHECK(2 > 1);
  }
  TEST_CASE("fails in a suite") {
    CHECK(2 < 1);
  }
}

int main(int argc, char** argv) {
  doctest::Context context;
  // The options must be applied before run(), or filters given on the command line have no effect
  // on it.
  context.applyCommandLine(argc, argv);
  const int status = context.run();
  if (context.shouldExit()) return status;
  return status;
}
