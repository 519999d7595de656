// Pure rules of the native checks, as tables: where approximate equality
// and the floating-point matchers turn, the text matchers, and the value
// texts of every scalar kind and of values that may hold an error.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "harness/matchers.hpp"
#include "harness/unittest.hpp"
#include "harness/value_buffer.hpp"

namespace {

using unittest::approx;
using unittest::detail::valueText;
namespace m = unittest::matchers;

// Each comparison runs while the table is built, so a row stores only its finished result and the
// loop at the end just compares two bools.
TEST(Approx, TurnsAtItsEpsilonAndMarginWhateverTheMagnitude) {
  struct Case {
    const char* name;
    bool equal;
    bool expected;
  };
  // With the default epsilon, 1e6 allows a difference of about 10, so 9 off is equal and 11 off is
  // not. A given epsilon of 0.011 allows about 1.1 near 100, which takes 101 and refuses 102.
  // Around zero the relative allowance shrinks with the value itself, so even 1e-300 differs from
  // 0 unless a margin is given. The large rows set epsilon to 0 because the default would allow
  // about 1e4 at 1e9 and hide the margin.
  const Case cases[] = {
      // Relative: epsilon times the larger magnitude.
      {"1e6 within 1e-5", 1e6 + 9.0 == approx(1e6), true},
      {"1e6 beyond 1e-5", 1e6 + 11.0 == approx(1e6), false},
      {"1e-6 within 1e-5", 1e-6 * (1 + 9e-6) == approx(1e-6), true},
      {"1e-6 beyond 1e-5", 1e-6 * (1 + 11e-6) == approx(1e-6), false},
      {"given epsilon, inside", 101.0 == approx(100.0).epsilon(0.011), true},
      {"given epsilon, outside", 102.0 == approx(100.0).epsilon(0.011), false},
      // Absolute: the margin, which matters where epsilon is too small.
      {"zero within margin", 1e-10 == approx(0.0).margin(1e-9), true},
      {"zero beyond margin", 2e-9 == approx(0.0).margin(1e-9), false},
      {"zero without margin", 1e-300 == approx(0.0), false},
      {"large within margin", 1e9 + 0.5 == approx(1e9).epsilon(0).margin(1.0), true},
      {"large beyond margin", 1e9 + 1.5 == approx(1e9).epsilon(0).margin(1.0), false},
      {"on the left", approx(1e6) == 1e6 + 9.0, true},
      {"not equal", 1e6 + 11.0 != approx(1e6), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.equal, c.expected) << c.name;
}

TEST(Matchers, FloatingPointTurnsAtItsBound) {
  struct Case {
    const char* name;
    bool matched;
    bool expected;
  };
  // The double directly above 1.0 is one representable step away and the next one two steps, so a
  // bound of 1 must take the first and refuse the second.
  const double next = std::nextafter(1.0, 2.0);
  const double nextNext = std::nextafter(next, 2.0);
  // The values 2.0, 0.25 and 2.25 are exact in binary, so the first row lies on the bound itself
  // and shows that the bound is included. Steps are counted through zero: the smallest denormal
  // and its negative are two apart, while 0.0 and -0.0 are none apart. The float row passes only
  // if steps are counted in float, since one float step at 1.0 is 2^29 double steps. The distance
  // between the two extremes does not fit a signed 64-bit integer, so a wrapped count could look
  // small.
  const Case cases[] = {
      {"abs, inside", m::withinAbs(2.0, 0.25).matches(2.25), true},
      {"abs, outside", m::withinAbs(2.0, 0.25).matches(2.2500001), false},
      {"abs, large", m::withinAbs(1e12, 1.0).matches(1e12 + 2.0), false},
      {"rel, large, inside", m::withinRel(1e6, 1e-6).matches(1e6 + 0.5), true},
      {"rel, large, outside", m::withinRel(1e6, 1e-6).matches(1e6 + 2.0), false},
      {"rel, small, inside", m::withinRel(1e-9, 1e-3).matches(1.0009e-9), true},
      {"rel, small, outside", m::withinRel(1e-9, 1e-3).matches(1.002e-9), false},
      {"rel of zero", m::withinRel(0.0, 0.1).matches(1e-300), false},
      {"ulps, same", m::withinUlps(1.0, 0).matches(1.0), true},
      {"ulps, next", m::withinUlps(1.0, 1).matches(next), true},
      {"ulps, two away", m::withinUlps(1.0, 1).matches(nextNext), false},
      {"ulps, signed zeros", m::withinUlps(0.0, 0).matches(-0.0), true},
      {"ulps, across zero",
       m::withinUlps(std::numeric_limits<double>::denorm_min(), 2)
           .matches(-std::numeric_limits<double>::denorm_min()),
       true},
      {"ulps, nan", m::withinUlps(1.0, 1000).matches(std::nan("")), false},
      {"ulps, float", m::withinUlps(1.0F, 1).matches(std::nextafter(1.0F, 2.0F)), true},
      {"ulps, extremes",
       m::withinUlps(std::numeric_limits<double>::max(), 1)
           .matches(-std::numeric_limits<double>::max()),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.matched, c.expected) << c.name;
}

TEST(Matchers, Texts) {
  struct Case {
    const char* name;
    bool matched;
    bool expected;
  };
  const std::string text = "Hello, World";
  // A pattern longer than the text has to fail rather than match its common beginning, and a regex
  // has to cover the whole text, which is why "World" alone fails. In the "and" row the left side
  // matches, so the result depends on the right one.
  const Case cases[] = {
      {"contains", m::contains("o, W").matches(text), true},
      {"contains, case", m::contains("hello").matches(text), false},
      {"contains, ignoring case", m::contains("hello", m::ignoreCase).matches(text), true},
      {"starts", m::startsWith("Hello").matches(text), true},
      {"starts, longer", m::startsWith(text + "!").matches(text), false},
      {"ends", m::endsWith("World").matches(text), true},
      {"equals, ignoring case", m::equals("HELLO, WORLD", m::ignoreCase).matches(text), true},
      {"regex, whole text", m::matchesRegex("H.*d").matches(text), true},
      {"regex, a part only", m::matchesRegex("World").matches(text), false},
      {"empty contains empty", m::contains("").matches(std::string()), true},
      {"and", (m::startsWith("H") && m::endsWith("x")).matches(text), false},
      {"or", (m::startsWith("x") || m::endsWith("d")).matches(text), true},
      {"not", (!m::isEmpty()).matches(text), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.matched, c.expected) << c.name;
  // A combined matcher builds its description from its parts: the pair is put in parentheses, the
  // negation rewrites the phrase of its operand, and the case option stays with the matcher it was
  // given to.
  EXPECT_EQ((m::startsWith("a") && !m::contains("b", m::ignoreCase)).describe(),
            "(starts with \"a\" and is not one that contains \"b\", ignoring case)");
}

/// An expected value of one's own, with a `void` value.
struct Done {
  // Zero means success. Both members below read this one field, so they cannot disagree. There is
  // no `operator*`, and a successful Done is written as "void".
  int code = 0;
  [[nodiscard]] bool has_value() const { return code == 0; }
  [[nodiscard]] int error() const { return code; }
};

// An empty problem text means that a value is held, so an error with an empty text cannot be
// expressed with this type.
struct Expected {
  std::string value;
  std::string problem;
  [[nodiscard]] bool has_value() const { return problem.empty(); }
  [[nodiscard]] const std::string& error() const { return problem; }
  // This does not check for an error first; the caller asks `has_value()` before using the result.
  const std::string& operator*() const { return value; }
};

TEST(ValueText, EveryScalarWidthAndValuesThatMayHoldAnError) {
  // The address is made from a number so that its text is known in advance. The pointer is only
  // printed and must not be dereferenced.
  const auto* pointer = reinterpret_cast<const int*>(std::uintptr_t{0xdeadbeef});
  // The 8-bit types are character types in C++, yet they have to appear as numbers: 250 gives
  // "250", not one byte. The smallest signed values matter because their magnitude does not fit
  // their own type, so simply negating them before writing the digits would overflow.
  const struct {
    std::string text;
    std::string expected;
  } rows[] = {
      {valueText(std::numeric_limits<std::int8_t>::min()), "-128"},
      {valueText(std::numeric_limits<std::uint8_t>::max()), "255"},
      {valueText(std::numeric_limits<std::int16_t>::min()), "-32768"},
      {valueText(std::numeric_limits<std::uint16_t>::max()), "65535"},
      {valueText(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {valueText(std::numeric_limits<std::uint32_t>::max()), "4294967295"},
      {valueText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {valueText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {valueText(static_cast<signed char>(-1)), "-1"},
      {valueText(static_cast<unsigned char>(250)), "250"},
      {valueText(pointer), "0xdeadbeef"},
      {valueText(Done{}), "void"},
      {valueText(Done{5}), "unexpected(5)"},
      {valueText(Expected{"tea", ""}), "\"tea\""},
      {valueText(Expected{"", "no cup"}), "unexpected(\"no cup\")"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.text, row.expected);
}

}  // namespace
