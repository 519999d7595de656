// A suite written for doctest, on options::doctest.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

TEST_SUITE("numbers") {
  TEST_CASE("subcases") {
    int n = 1;
    SUBCASE("doubled") {
      CHECK(n * 2 == 2);
    }
    SUBCASE("negated") {
      CHECK(-n == -1);
    }
  }
}
