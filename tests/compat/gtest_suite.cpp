// A suite written for GoogleTest, built with GoogleTest and with options::gtest.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
// Only its address is used, as a pointer that is surely not null.
static int suiteValue = 0;
TEST(Basic, Passes) {
  EXPECT_EQ(1 + 1, 2);
  ASSERT_TRUE(true);
}
TEST(Basic, Fails) {
  int x = 3;
  EXPECT_EQ(x, 4) << "x is " << x;
  EXPECT_TRUE(true);
}
// ASSERT_EQ returns from the test function when it fails, so the line after it never runs.
TEST(Basic, FatalEnds) {
  ASSERT_EQ(1, 2);
  FAIL() << "not reached";
}
TEST(Basic, Skips) {
  GTEST_SKIP() << "not today";
  FAIL();
}
TEST(Basic, DISABLED_Off) {
  FAIL();
}
TEST(Basic, Throws) {
  throw std::runtime_error("boom");
}
TEST(Basic, ThrowFamily) {
  EXPECT_THROW(throw std::logic_error("x"), std::logic_error);
  EXPECT_ANY_THROW(throw 1);
  EXPECT_NO_THROW((void)0);
}
// std::out_of_range derives from std::logic_error and not the reverse, so the thrown base object
// is the wrong kind and the check fails.
TEST(Basic, ThrowWrong) {
  EXPECT_THROW(throw std::logic_error("x"), std::out_of_range);
}
TEST(Basic, Strings) {
  EXPECT_STREQ("a", "a");
  EXPECT_STRCASEEQ("A", "a");
  EXPECT_NEAR(1.0, 1.05, 0.1);
  // 0.1 + 0.2 is not exactly 0.3 in binary, but it lies within the 4 units in the last place that
  // this comparison allows.
  EXPECT_DOUBLE_EQ(0.1 + 0.2, 0.3);
}
// Each statement runs in a child process, so neither the abort, the exit nor the signal ends the
// test program itself.
TEST(Basic, Death) {
  EXPECT_DEATH(std::abort(), "");
  EXPECT_EXIT(std::exit(3), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(std::raise(SIGSEGV), testing::KilledBySignal(SIGSEGV), "");
}
// The statement returns without ending the child process, which is a failure for a death test.
TEST(Basic, DeathFails) {
  EXPECT_DEATH((void)0, "");
}
struct Fix : testing::Test {
  int v = 0;
  void SetUp() override { v = 5; }
  void TearDown() override {}
};
TEST_F(Fix, SetUpRan) {
  EXPECT_EQ(v, 5);
}
struct P : testing::TestWithParam<int> {};
TEST_P(P, Even) {
  EXPECT_EQ(GetParam() % 2, 0);
}
// Makes three tests of Even; those for 2 and 4 pass, and the one for 5 fails with remainder 1.
INSTANTIATE_TEST_SUITE_P(Nums, P, testing::Values(2, 4, 5));
template <class T>
struct Typed : testing::Test {
  T value{};
};
using MyTypes = testing::Types<int, long>;
TYPED_TEST_SUITE(Typed, MyTypes);
TYPED_TEST(Typed, Zero) {
  // The base class depends on the type parameter, so value is found only through this->.
  EXPECT_EQ(this->value, TypeParam{});
}
TEST(Basic, Trace) {
  SCOPED_TRACE("in trace");
  EXPECT_EQ(1, 2);
}

TEST(Death, StandardErrorMatched) {
  EXPECT_DEATH(
      {
        std::fputs("bad thing happened", stderr);
        std::abort();
      },
      "bad thing");
}

// The child does abort, but its standard error does not match the pattern, and a death check needs
// both.
TEST(Death, StandardErrorNotMatched) {
  EXPECT_DEATH(
      {
        std::fputs("something else", stderr);
        std::abort();
      },
      "bad thing");
}

TEST(Death, WrongStatus) {
  EXPECT_EXIT(std::exit(2), testing::ExitedWithCode(3), "");
}

// SetUpTestSuite runs once before the first test of the suite, while every test gets a new object
// whose SetUp sets value to 7. TearDown checks that value after the body, so a test that leaves
// another number fails there.
struct Counted : testing::Test {
  static int suiteSetUps;
  int value = 0;
  static void SetUpTestSuite() { ++suiteSetUps; }
  void SetUp() override { value = 7; }
  void TearDown() override { EXPECT_EQ(value, 7); }
};
int Counted::suiteSetUps = 0;

TEST_F(Counted, FreshFixture) {
  EXPECT_EQ(suiteSetUps, 1);
  value = 7;
}

TEST_F(Counted, SuiteSetUpOnce) {
  EXPECT_EQ(suiteSetUps, 1);
}

TEST_F(Counted, TearDownFails) {
  // The body itself has no check; the failure comes from TearDown, which finds 8 instead of 7, and
  // it counts against this test.
  value = 8;
}

// A fatal failure in SetUp makes the framework skip the test body, so the test below reports this
// failure and not its own.
struct FailingSetUp : testing::Test {
  void SetUp() override { ASSERT_TRUE(false); }
};

TEST_F(FailingSetUp, BodySkipped) {
  ADD_FAILURE() << "the body does not run";
}

TEST(Basic, PredicatesAndMessages) {
  const auto even = [](int n) { return n % 2 == 0; };
  EXPECT_PRED1(even, 4);
  EXPECT_LT(1, 2) << "never shown";
  EXPECT_GE(2, 2);
  EXPECT_NE(nullptr, &suiteValue);
}

TEST(Basic, KnowsItsName) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // An ASSERT and not an EXPECT, because the lines after it dereference info.
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->name(), "KnowsItsName");
  EXPECT_STREQ(info->test_suite_name(), "Basic");
  EXPECT_EQ(testing::PrintToString(42), "42");
}

TEST(Basic, PredicateFails) {
  const auto even = [](int n) { return n % 2 == 0; };
  EXPECT_PRED1(even, 3);
}

struct Words : testing::TestWithParam<const char*> {};
TEST_P(Words, NotEmpty) {
  EXPECT_STRNE(GetParam(), "");
}
INSTANTIATE_TEST_SUITE_P(Some, Words, testing::Values("a", "b", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores, so they come from the index and not the value: word0,
                           // word1, word2.
                           return "word" + std::to_string(info.index);
                         });

template <class T>
struct Sized : testing::Test {};
TYPED_TEST_SUITE_P(Sized);
TYPED_TEST_P(Sized, AtLeastOneByte) {
  EXPECT_GE(sizeof(TypeParam), 1U);
}
TYPED_TEST_P(Sized, AtMostFourBytes) {
  EXPECT_LE(sizeof(TypeParam), 4U);
}
// Every pattern of the suite has to be listed here, after its definition and before the suite is
// instantiated with types.
REGISTER_TYPED_TEST_SUITE_P(Sized, AtLeastOneByte, AtMostFourBytes);
using SizedTypes = testing::Types<char, int, double>;
// Two patterns for three types make six tests. AtMostFourBytes fails for double where it has 8
// bytes.
INSTANTIATE_TYPED_TEST_SUITE_P(Scalars, Sized, SizedTypes);
