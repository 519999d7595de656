// map, filter, flatten and flatMap: results, and how often callbacks run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "optional/options.hpp"

namespace {

using options::none;
using options::Option;
using options::some;

using Int = std::int64_t;

// One row of the tables below. The expected field is the result of the operation, or for the void
// callback the value it was handed.
struct Case {
  Option<Int> input;
  Option<Int> expected;
  // 1 for a full input and 0 for an empty one, whether or not the callback's result is then kept.
  int calls;
};

TEST(Map, VoidCallbackRunsOnlyOnAFullValue) {
  for (const auto& [input, seen, calls] :
       {Case{some<Int>(123), some<Int>(123), 1}, Case{none<Int>(), none<Int>(), 0}}) {
    SCOPED_TRACE(toString(input));
    int ran = 0;
    // Starts empty, so for an empty input it matches only if the callback never wrote to it.
    Option<Int> stored;
    // The callback returns nothing, so its effects are seen only through the captured variables.
    input.map([&](Int v) {
      ++ran;
      stored = some(v);
    });
    EXPECT_EQ(ran, calls);
    EXPECT_EQ(stored, seen);
  }
}

TEST(Map, WrapsTheCallbackResult) {
  for (const auto& [input, expected, calls] :
       {Case{some<Int>(123), some<Int>(246), 1}, Case{none<Int>(), none<Int>(), 0}}) {
    SCOPED_TRACE(toString(input));
    int ran = 0;
    // 123 becomes 246, and the callback returns a plain integer that map wraps.
    EXPECT_EQ(input.map([&](Int v) {
      ++ran;
      return v * 2;
    }),
              expected);
    EXPECT_EQ(ran, calls);
  }
}

TEST(Map, EmptyResultIsStillHeld) {
  // map wraps whatever it is given, so an empty option returned by the callback ends up inside a
  // full one. flatMap is the operation that does not add this layer.
  const auto mapped = some<Int>(1).map([](Int) { return none<Int>(); });
  EXPECT_TRUE(mapped.isSome());
  EXPECT_TRUE(mapped.get().isNone());
}

struct Label {
  std::string text;
};

TEST(Map, TakesAnyInvocable) {
  // A pointer to a data member counts as a callback: invoking it on the held Label reads its text.
  EXPECT_EQ(some(Label{"a"}).map(&Label::text), some<std::string>("a"));
}

TEST(Filter, KeepsAcceptedValues) {
  // 123 is accepted and 456 rejected, each after one call; the empty input gives the same result
  // as the rejected one but with no call.
  for (const auto& [input, expected, calls] :
       {Case{some<Int>(123), some<Int>(123), 1}, Case{some<Int>(456), none<Int>(), 1},
        Case{none<Int>(), none<Int>(), 0}}) {
    SCOPED_TRACE(toString(input));
    int ran = 0;
    EXPECT_EQ(input.filter([&](Int v) {
      ++ran;
      return v == 123;
    }),
              expected);
    EXPECT_EQ(ran, calls);
  }
}

// Can return an empty option for a full input, which separates a callback that gave nothing from
// one that never ran.
Option<Int> addOneIfNotZero(Int v) {
  return v == 0 ? none<Int>() : some(v + 1);
}

TEST(FlatMap, PassesOnTheCallbackResult) {
  for (const auto& [input, expected, calls] :
       {Case{some<Int>(1), some<Int>(2), 1}, Case{some<Int>(0), none<Int>(), 1},
        Case{none<Int>(), none<Int>(), 0}}) {
    SCOPED_TRACE(toString(input));
    int ran = 0;
    EXPECT_EQ(input.flatMap([&](Int v) {
      ++ran;
      return addOneIfNotZero(v);
    }),
              expected);
    EXPECT_EQ(ran, calls);
  }
  // Each step receives the value of the one before: 1 becomes 2, then 3.
  EXPECT_EQ(some<Int>(1).flatMap(addOneIfNotZero).flatMap(addOneIfNotZero), some<Int>(3));
}

TEST(FlatMap, ChainStopsAtTheFirstEmptyResult) {
  const auto toText = [](Int v) { return v == 0 ? none<std::string>() : some(std::to_string(v)); };
  // Counts over the whole test and is not reset, so the second check also covers the chain before
  // it.
  int exclaimed = 0;
  const auto exclaim = [&](const std::string& text) {
    ++exclaimed;
    return text.empty() ? none<std::string>() : some(text + "!");
  };
  EXPECT_EQ(some<Int>(1).flatMap(toText), some<std::string>("1"));
  EXPECT_EQ(some<Int>(1).flatMap(toText).flatMap(exclaim), some<std::string>("1!"));
  EXPECT_EQ(exclaimed, 1);
  EXPECT_EQ(some<Int>(0).flatMap(toText).flatMap(exclaim), none<std::string>());
  // Zero already became empty in toText, so exclaim was not called and the count is still 1.
  EXPECT_EQ(exclaimed, 1);
}

TEST(Flatten, GivesTheInnerValueAsItIs) {
  // An empty outer option and a full one holding an empty option both flatten to empty; only the
  // full inner value survives.
  const struct {
    Option<Option<Int>> outer;
    Option<Int> expected;
  } cases[] = {
      {some(none<Int>()), none<Int>()},
      {some(some<Int>(5)), some<Int>(5)},
      {none<Option<Int>>(), none<Int>()},
  };
  for (const auto& [outer, expected] : cases) EXPECT_EQ(outer.flatten(), expected);
}

}  // namespace
