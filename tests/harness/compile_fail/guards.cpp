// Programs that must not build, one per GUARD value; each must stop with
// the one readable error that its test expects (tests/harness/CMakeLists.txt).
#include <cstdint>
#include <string>

#include "harness/check.hpp"
#include "optional/options.hpp"

namespace shop {
struct Untexted {};
struct Item {
  std::string name;
  Untexted detail;
};
#if GUARD == 5
OPTIONS_FIELDS(Item, name, detail);
#endif
}  // namespace shop

void guarded() {
  [[maybe_unused]] const std::int64_t a = 1;
  [[maybe_unused]] const std::int64_t b = 2;
#if GUARD == 1
  CHECK_AS("a == b", a < b);  // the text compares, the condition does not
#elif GUARD == 2
  CHECK_AS("not a", a == b);  // a negation's text for a comparison
#elif GUARD == 3
  (void)options::some("text");  // an array: the element type is not named
#elif GUARD == 4
  (void)options::some(nullptr);
#elif GUARD == 6
  (void)options::option(nullptr);
#endif
}
