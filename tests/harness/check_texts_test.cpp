// How a condition text splits into its form and operand texts. The split
// runs at compile time in a check; here the table runs at run time, so that
// a failing row is named.
#include <gtest/gtest.h>

#include <string_view>

#include "harness/condition_text.hpp"

namespace {

using unittest::detail::CheckTexts;
using unittest::detail::Form;
using unittest::detail::splitCondition;
using unittest::detail::TextRange;

std::string_view view(TextRange text) {
  return {text.data(), text.size()};
}

struct Split {
  std::string_view condition;
  Form form;
  std::string_view left;
  bool leftLiteral;
  std::string_view right;
  bool rightLiteral;
};

constexpr Split splits[] = {
    {"a == b", Form::equal, "a", false, "b", false},
    {"some(7) != some(6)", Form::notEqual, "some(7)", false, "some(6)", false},
    {"\"abc\".find('c').get() == 2", Form::equal, "\"abc\".find('c').get()", false, "2", true},
    {"$(some(\"Correct\")) == \"Some(\\\"Correct\\\")\"", Form::equal, "$(some(\"Correct\"))",
     false, "\"Some(\\\"Correct\\\")\"", true},
    {"some(123).map(proc (v: int): int =\n  v * 2) ==\n    some(246)", Form::equal,
     "some(123).map(proc (v: int): int =\n  v * 2)", false, "some(246)", false},
    {"some(123).filter(proc (v: int): bool =\n  v == 123) ==\n    some(123)", Form::equal,
     "some(123).filter(proc (v: int): bool =\n  v == 123)", false, "some(123)", false},
    {"intNone.filter(proc (v: int): bool =\n  check false).isNone", Form::plain, "", false, "",
     false},
    {"not none(string).isSome", Form::negation, "none(string).isSome", false, "", false},
    {"!x.isSome()", Form::negation, "x.isSome()", false, "", false},
    {"!(a == b)", Form::negation, "(a == b)", false, "", false},
    {"!a == b", Form::equal, "!a", false, "b", false},
    {"nothing.isSome", Form::plain, "", false, "", false},
    {"false", Form::plain, "", false, "", false},
    {"a <= b", Form::lessEqual, "a", false, "b", false},
    {"a >= b", Form::greaterEqual, "a", false, "b", false},
    {"a < 2", Form::less, "a", false, "2", true},
    {"f(x) > -1", Form::greater, "f(x)", false, "-1", true},
    // Brackets and braces hide what they hold, as parentheses do.
    {"v[i == 0] == x", Form::equal, "v[i == 0]", false, "x", false},
    {"v[i < 0] < x", Form::less, "v[i < 0]", false, "x", false},
    {"std::vector<int>{1, 2} == v", Form::equal, "std::vector<int>{1, 2}", false, "v", false},
    {"S{a != b} != s", Form::notEqual, "S{a != b}", false, "s", false},
    {"[&] { return a == b; }() == c", Form::equal, "[&] { return a == b; }()", false, "c", false},
    // Equality binds more loosely than the relational operators.
    {"a < b == c", Form::equal, "a < b", false, "c", false},
    // The `<` and `>` of template arguments are no comparison: unsplit.
    {"f<int>(x) < 3", Form::plain, "", false, "", false},
    {"a << 2 < b", Form::less, "a << 2", false, "b", false},
    {"p->n > 3", Form::greater, "p->n", false, "3", true},
    {"(a <=> b) < 0", Form::less, "(a <=> b)", false, "0", true},
    {"a >> 1 >= b", Form::greaterEqual, "a >> 1", false, "b", false},
    // A condition joined by an operator that binds more loosely is tested as
    // written and shows no operand lines, whatever its split.
    {"a == b && c", Form::equal, "a", false, "b && c", false},
    {"a == &b", Form::equal, "a", false, "&b", false},
    {"s == \"a == b\"", Form::equal, "s", false, "\"a == b\"", true},
    {"c == '='", Form::equal, "c", false, "'='", true},
    {"c == '\\''", Form::equal, "c", false, "'\\''", true},
    {"n == 1'000", Form::equal, "n", false, "1'000", true},
    {"-1 == x", Form::equal, "-1", true, "x", false},
    {"x == 0x1F", Form::equal, "x", false, "0x1F", true},
    {"x == 2.5e3", Form::equal, "x", false, "2.5e3", true},
    {"b == true", Form::equal, "b", false, "true", true},
    {"p != nullptr", Form::notEqual, "p", false, "nullptr", true},
    {"s == u8\"x\"", Form::equal, "s", false, "u8\"x\"", true},
    {"f(a == b) == g[c != d]", Form::equal, "f(a == b)", false, "g[c != d]", false},
    {"x == -y", Form::equal, "x", false, "-y", false},
    {"sizeof(tmp) == sizeof(ptr int)", Form::equal, "sizeof(tmp)", false, "sizeof(ptr int)", false},
    // Computed text around literals is no literal; joined literals and suffixes are.
    {"s == \"a\" + s + \"b\"", Form::equal, "s", false, "\"a\" + s + \"b\"", false},
    {"s == \"a\" \"b\"", Form::equal, "s", false, "\"a\" \"b\"", true},
    {"s == \"y\"s", Form::equal, "s", false, "\"y\"s", true},
    {"s == \"y\"sv.size()", Form::equal, "s", false, "\"y\"sv.size()", false},
    {"s == R\"(a \"quoted\" b)\"", Form::equal, "s", false, "R\"(a \"quoted\" b)\"", true},
    {"s == R\"x(a)\" b)x\"", Form::equal, "s", false, "R\"x(a)\" b)x\"", true},
    {"s == \"a\\\"b\"", Form::equal, "s", false, "\"a\\\"b\"", true},
    {"c == L'x'", Form::equal, "c", false, "L'x'", true},
    {"d == 1e-3", Form::equal, "d", false, "1e-3", true},
    {"d == 0x1p-3", Form::equal, "d", false, "0x1p-3", true},
    {"d == 2e+10f", Form::equal, "d", false, "2e+10f", true},
    {"n == 1-3", Form::equal, "n", false, "1-3", false},
    {"n == 0x1e-3", Form::equal, "n", false, "0x1e-3", false},
    // A prefixed character literal is a literal, on either side; its quote
    // is no digit separator.
    {"L' ' == c", Form::equal, "L' '", true, "c", false},
    {"L'=' == c", Form::equal, "L'='", true, "c", false},
    {"c == u'='", Form::equal, "c", false, "u'='", true},
    {"U'!' != c", Form::notEqual, "U'!'", true, "c", false},
    {"u8'=' == c", Form::equal, "u8'='", true, "c", false},
    {"c == LR\"(==)\"", Form::equal, "c", false, "LR\"(==)\"", true},
    {"!L'x'", Form::negation, "L'x'", true, "", false},
};

TEST(ConditionText, SplitsIntoFormAndOperands) {
  for (const Split& expected : splits) {
    const CheckTexts texts = splitCondition(expected.condition);
    SCOPED_TRACE(testing::Message() << "row: " << expected.condition);
    EXPECT_EQ(view(texts.condition), expected.condition);
    EXPECT_EQ(texts.form, expected.form);
    EXPECT_EQ(view(texts.left.text), expected.left);
    EXPECT_EQ(texts.left.literal, expected.leftLiteral);
    EXPECT_EQ(view(texts.right.text), expected.right);
    EXPECT_EQ(texts.right.literal, expected.rightLiteral);
  }
}

// Checks split their texts while the program is built.
static_assert(splitCondition("L' ' == c").form == Form::equal);

}  // namespace
