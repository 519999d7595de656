/*
 * Holds the non-template work behind the matchers: reporting a failed match, comparing texts, and
 * counting the floating-point steps between two numbers. checkThat calls failMatch only once a
 * matcher has refused the value, passing value and description already as text.
 * TextMatcher::matchesText either hands over to regexMatches or compares copies, lowered if case
 * is ignored, while WithinUlps holds the result of ulpDistance against its limit.
 */
#include "harness/matchers.hpp"

#include <cstring>
#include <regex>

#include "harness/failure.hpp"
#include "runtime/assertion.hpp"

namespace unittest {

namespace detail {

void failMatch(const MatchCheck& check, const std::string& value, const std::string& description) {
  markHeadline();
  checkpoint(runtime::positionText(
                 runtime::SourceLocation(check.file, check.place.line, check.place.column)) +
             ": Check failed: " + check.value + " matches " + check.matcher);
  checkpoint(std::string(check.value) + " was " + value);
  checkpoint("expected: a value that " + description);
  reportFailure();
  // Comes last, so that the failure is already reported when the test is ended.
  if (check.endsTest) endRunningTest();
}

namespace {

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as
// they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
  std::string low(text);
  for (char& c : low) c = lower(c);
  return low;
}

/// Ordered as the integers: the distance between two values counts the
/// values that lie between them.
template <class Bits, class F>
std::int64_t ordered(F value) {
  const auto bits = std::bit_cast<Bits>(value);
  using Signed = std::make_signed_t<Bits>;
  const auto as = static_cast<Signed>(bits);
  // Negative floats have the sign bit set, and their bits as integers grow away from zero.
  // Subtracting from the minimum turns that order round: -0.0 becomes 0, equal to +0.0, and the
  // negative value next to it becomes -1.
  return as < 0 ? static_cast<std::int64_t>(std::numeric_limits<Signed>::min()) -
                      static_cast<std::int64_t>(as)
                : static_cast<std::int64_t>(as);
}

template <class Bits, class F>
std::int64_t distance(F a, F b) {
  // A NaN is as far as possible from everything, itself included.
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<std::int64_t>::max();
  const std::int64_t x = ordered<Bits>(a);
  const std::int64_t y = ordered<Bits>(b);
  // Both halves of the range of a double fit apart, but their difference may not.
  if ((x < 0) != (y < 0)) {
    // Adds the two distances to zero without sign; -(x + 1) cannot overflow, and the final + 1
    // makes up for it. For -2 and 3 that is 1 + 3 + 1 = 5. Sums beyond the signed maximum are cut
    // to it.
    const auto far = static_cast<unsigned long long>(x < 0 ? -(x + 1) : x) +
                     static_cast<unsigned long long>(y < 0 ? -(y + 1) : y) + 1;
    return far > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(far);
  }
  return x > y ? x - y : y - x;
}

}  // namespace

bool regexMatches(std::string_view text, const std::string& pattern, bool ignoreCase) {
  auto flags = std::regex::ECMAScript;
  if (ignoreCase) flags |= std::regex::icase;
  // regex_match needs the whole text to match, not a part. The pattern is compiled on each call,
  // and a malformed one throws std::regex_error.
  return std::regex_match(text.begin(), text.end(), std::regex(pattern, flags));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return lowered(a) == lowered(b);
}

std::int64_t ulpDistance(double a, double b) {
  return distance<std::uint64_t>(a, b);
}

std::int64_t ulpDistance(float a, float b) {
  return distance<std::uint32_t>(a, b);
}

}  // namespace detail

namespace matchers {

bool TextMatcher::matchesText(std::string_view value) const {
  // Case is left to the regex flag here, because lowering a pattern would change its meaning: \D
  // would become \d.
  if (test == TextTest::regex) return detail::regexMatches(value, text, ignoreCase);
  const std::string low = ignoreCase ? detail::lowered(value) : std::string(value);
  const std::string wanted = ignoreCase ? detail::lowered(text) : text;
  const std::string_view seen = low;
  switch (test) {
    case TextTest::contains:
      return seen.find(wanted) != std::string_view::npos;
    case TextTest::startsWith:
      return seen.starts_with(wanted);
    case TextTest::endsWith:
      return seen.ends_with(wanted);
    case TextTest::equals:
      return seen == wanted;
    case TextTest::regex:
      break;
  }
  return false;
}

std::string TextMatcher::describe() const {
  // Indexed by the value of TextTest, so the order must stay that of the enumerators.
  static constexpr const char* verbs[] = {"contains ", "starts with ", "ends with ", "equals ",
                                          "matches the regular expression "};
  std::string description = verbs[static_cast<int>(test)] + detail::quoted(text);
  if (ignoreCase) description += ", ignoring case";
  return description;
}

}  // namespace matchers

}  // namespace unittest
