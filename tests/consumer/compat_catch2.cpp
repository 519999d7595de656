// A suite written for Catch2 v3, on options::catch2_main.
#include <catch2/catch_test_macros.hpp>
#include <catch2/matchers/catch_matchers_string.hpp>
#include <string>

TEST_CASE("sections", "[text]") {
  std::string text = "abc";
  SECTION("grows") {
    text += "d";
    REQUIRE_THAT(text, Catch::Matchers::EndsWith("cd"));
  }
  SECTION("stays") {
    CHECK(text.size() == 3);
  }
}
