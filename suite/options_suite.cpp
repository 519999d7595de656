#include "suite/options_suite.hpp"

#include "harness/unittest.hpp"

namespace suite {

void runOptionsSuite() {
  unittest::runSuite("options", [] {});
}

}  // namespace suite
