// The main function of `options::catch2_main`, as Catch2's own.
#include "catch2/catch.hpp"

int main(int argc, char* argv[]) {
  return Catch::Session().run(argc, argv);
}
