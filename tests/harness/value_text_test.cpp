// The text of an operand's value in a failed check's line.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "harness/value_buffer.hpp"
#include "optional/options.hpp"

namespace {

using unittest::detail::valueText;

enum class Colour : std::uint8_t { red = 2 };
enum class Letter : char { a = 'a' };
enum class Flag : bool { on = true };
struct Streamed {
  int n;
};
std::ostream& operator<<(std::ostream& out, const Streamed& s) {
  return out << "Streamed " << s.n;
}
struct Opaque {};
int answer(int) {
  return 42;
}

struct Row {
  const char* operand;
  std::string text;
  std::string expected;
};

TEST(ValueText, FollowsTheOperandsType) {
  const std::string text = "as it is";
  const char* noText = nullptr;
  int target = 0;
  const Row rows[] = {
      {"int64 -7", valueText(std::int64_t{-7}), "-7"},
      {"uint8 200", valueText(std::uint8_t{200}), "200"},
      {"true", valueText(true), "true"},
      {"false", valueText(false), "false"},
      {"char", valueText('x'), "x"},
      {"string", valueText(text), "as it is"},
      {"string with a null byte", valueText(std::string("a\0b", 3)), std::string("a\0b", 3)},
      {"string_view", valueText(std::string_view("a \"view\"")), "a \"view\""},
      {"literal", valueText("a literal"), "a literal"},
      {"null char pointer", valueText(noText), "nil"},
      {"Option of text", valueText(options::some<std::string>("a")), "Some(\"a\")"},
      {"empty Option", valueText(options::none<std::int64_t>()), "None[int]"},
      {"double", valueText(2.5), "2.5"},
      // The float's own shortest text, not the widened double's digits.
      {"float 0.1", valueText(0.1f), "0.1"},
      {"float 1e-45", valueText(1e-45f), "1e-45"},
      {"float 16777216", valueText(16777216.0f), "16777216"},
      {"long double 0.5", valueText(0.5L), "0.5"},
      {"enum", valueText(Colour::red), "2"},
      {"enum of char", valueText(Letter::a), "97"},
      {"enum of bool", valueText(Flag::on), "1"},
      {"nullptr", valueText(nullptr), "nil"},
      {"null int pointer", valueText(static_cast<int*>(nullptr)), "nil"},
      {"int pointer", valueText(&target).substr(0, 2), "0x"},
      {"function pointer", valueText(&answer).substr(0, 2), "0x"},
      {"streamed", valueText(Streamed{3}), "Streamed 3"},
      {"no text form", valueText(Opaque{}), "(no text form)"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected) << "row: " << row.operand;
}

}  // namespace
