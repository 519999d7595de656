// The filters' set of texts: what it holds, in which order, and that its
// texts outlive every growth, copy and move.
#include "harness/text_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using unittest::TextTable;

std::vector<std::string> textsOf(const TextTable& table) {
  return {table.begin(), table.end()};
}

TEST(TextTable, HoldsEachTextOnceInTheOrderAdded) {
  TextTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains(""));
  const std::string big(100'000, 'x');  // longer than a block of the table
  for (const std::string_view text : {"b", "a", "", "b", "a::b", "", "", "a"}) table.insert(text);
  EXPECT_TRUE(table.insert(big));
  EXPECT_FALSE(table.insert(big));
  EXPECT_EQ(textsOf(table), (std::vector<std::string>{"b", "a", "", "a::b", big}));
  for (const std::string_view text : {"a", "b", "", "a::b"}) EXPECT_TRUE(table.contains(text));
  for (const std::string_view text : {"c", "a:", "ab", "B"}) EXPECT_FALSE(table.contains(text));
  EXPECT_TRUE(table.contains(std::string(100'000, 'x')));
  EXPECT_FALSE(table.contains(std::string(99'999, 'x')));
}

TEST(TextTable, KeepsItsTextsThroughGrowthCopiesAndMoves) {
  TextTable table;
  std::vector<std::string> added;
  for (int i = 0; i < 20'000; ++i) {
    added.push_back("test " + std::to_string(i));
    ASSERT_TRUE(table.insert(added.back()));
  }
  TextTable copy = table;
  TextTable moved = std::move(table);
  table = copy;  // assigned after the move: usable again
  table.insert("one more");
  for (const TextTable* t : {&copy, &moved}) {
    EXPECT_EQ(textsOf(*t), added);
    EXPECT_TRUE(t->contains("test 19999"));
    EXPECT_FALSE(t->contains("one more"));
  }
  EXPECT_EQ(table.size(), added.size() + 1);
  EXPECT_TRUE(table.contains("one more"));
}

}  // namespace
