// The text of an operand's value in a failed check's line.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "harness/check.hpp"
#include "optional/options.hpp"

namespace {

using unittest::detail::valueText;

enum class Colour : std::uint8_t { red = 2 };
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

TEST(ValueText, FollowsTheOperandsType) {
  const std::string text = "as it is";
  const char* noText = nullptr;
  int target = 0;
  EXPECT_EQ(valueText(std::int64_t{-7}), "-7");
  EXPECT_EQ(valueText(std::uint8_t{200}), "200");
  EXPECT_EQ(valueText(true), "true");
  EXPECT_EQ(valueText(false), "false");
  EXPECT_EQ(valueText('x'), "x");
  EXPECT_EQ(valueText(text), "as it is");
  EXPECT_EQ(valueText(std::string_view("a \"view\"")), "a \"view\"");
  EXPECT_EQ(valueText("a literal"), "a literal");
  EXPECT_EQ(valueText(noText), "nil");
  EXPECT_EQ(valueText(options::some<std::string>("a")), "Some(\"a\")");
  EXPECT_EQ(valueText(options::none<std::int64_t>()), "None[int]");
  EXPECT_EQ(valueText(2.5), "2.5");
  EXPECT_EQ(valueText(0.1f), "0.10000000149011612");
  EXPECT_EQ(valueText(Colour::red), "2");
  EXPECT_EQ(valueText(nullptr), "nil");
  EXPECT_EQ(valueText(static_cast<int*>(nullptr)), "nil");
  EXPECT_EQ(valueText(&target).substr(0, 2), "0x");
  EXPECT_EQ(valueText(&answer).substr(0, 2), "0x");
  EXPECT_EQ(valueText(Streamed{3}), "Streamed 3");
  EXPECT_EQ(valueText(Opaque{}), "(no text form)");
}

}  // namespace
