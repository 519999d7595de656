// Test selection: glob and matchFilter over a table of cases.
#include "harness/selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using unittest::glob;
using unittest::matchFilter;

struct GlobCase {
  std::string_view name;
  std::string_view pattern;
  bool matches;
};

constexpr GlobCase globCases[] = {
    {"anything", "", true},
    {"", "", true},
    {"some", "some", true},
    {"SomePointer", "some", false},
    {"some", "Some", false},
    {"some", "*", true},
    {"", "*", true},
    {"map", "map*", true},
    {"map with a void result", "map*", true},
    {"map", "map*map", false},  // shorter than the pattern without its "*"
    {"mapmap", "map*map", true},
    {"$ on typed with .name", "*name", true},
    {"$ on typed with .name", "*name*", false},  // the second "*" is a plain character
    {"name*", "*name*", true},
    {"none[T]", "none[T]", true},
    {"abc", "a*c", true},
    {"ac", "a*c", true},
    {"a", "a*c", false},
    {"ab", "a*b*", false},
    {"ab*", "a*b*", true},
};

TEST(Glob, MatchesByTheFirstStarAndTheLengthRule) {
  for (const GlobCase& c : globCases) {
    EXPECT_EQ(glob(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
  }
}

struct FilterCase {
  std::string_view suite;
  std::string_view test;
  std::string_view filter;
  bool selects;
};

constexpr FilterCase filterCases[] = {
    {"options", "some", "", true},
    {"options", "some", "some", true},
    {"options", "some", "options::some", true},
    {"options", "some", "other::some", false},
    {"options", "some", "options::", true},
    {"options", "none", "::none", true},
    {"options", "some", "*::some", true},
    {"options", "some", "opt*::so*", true},
    {"options", "a::b", "a::b", true},           // equal to the name before any cut
    {"options", "x*y", "x*y", true},             // equal to the name before any glob
    {"options", "b::c", "options::b::c", true},  // later "::" belong to the test pattern
    {"options", "b::c", "a::b::c", false},
    {"options", "-h", "-h", true},
    {"options", "some", "-h", false},
    {"options", "some", ":some", false},
};

TEST(MatchFilter, CutsAtTheFirstDoubleColon) {
  for (const FilterCase& c : filterCases) {
    EXPECT_EQ(matchFilter(c.suite, c.test, c.filter), c.selects)
        << c.suite << " / " << c.test << " / " << c.filter;
  }
}

// The filter set answers as matchFilter over its filters, for every filter
// of the table alone and for every pair of them, on every test of the table.
TEST(FilterSet, SelectsAsOneOfItsFiltersWould) {
  for (const FilterCase& c : filterCases) {
    const unittest::FilterSet one{std::string(c.filter)};
    EXPECT_EQ(one.selects(c.suite, c.test), c.selects)
        << c.suite << " / " << c.test << " / " << c.filter;
  }
  for (const FilterCase& first : filterCases) {
    for (const FilterCase& second : filterCases) {
      const unittest::FilterSet both{std::string(first.filter), std::string(second.filter)};
      for (const FilterCase& test : filterCases) {
        const bool expected = matchFilter(test.suite, test.test, first.filter) ||
                              matchFilter(test.suite, test.test, second.filter);
        EXPECT_EQ(both.selects(test.suite, test.test), expected)
            << test.suite << " / " << test.test << " by " << first.filter << " and "
            << second.filter;
      }
    }
  }
  EXPECT_FALSE(unittest::FilterSet{}.selects("s", "t")) << "no filter selects nothing";
}

static_assert(glob("map", "map*"), "glob is usable at compile time");
static_assert(!matchFilter("options", "some", "options::none"));

}  // namespace
