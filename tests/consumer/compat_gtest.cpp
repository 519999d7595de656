// A suite written for GoogleTest, on options::gtest_main.
#include <gtest/gtest.h>

struct Numbers : testing::Test {
  int value = 0;
  void SetUp() override { value = 2; }
};

TEST_F(Numbers, Doubled) {
  EXPECT_EQ(value * 2, 4);
}

TEST(Plain, Skipped) {
  GTEST_SKIP() << "not here";
}
