// The input of the passing-check benchmark, the same for every harness: the
// number of checks comes from the environment (the harnesses own the command
// line), and both operands are read through volatile variables on every
// iteration, so that no check can be folded away or hoisted out of the loop.
// With BENCH_FAILING set, the operands differ and every check fails.
//
// Every turn of the loop makes ten checks, in every harness alike: the
// loop's own instructions, which an unoptimised build makes many, then add
// a tenth of theirs to a check's figure. A count is a multiple of ten.
#pragma once

#include <cstdint>
#include <cstdlib>

#if defined(BENCH_STRINGS)
#include <string>
#endif

namespace bench {

// With BENCH_STRINGS the operands are `std::string`s, reached through
// volatile pointers and held by reference: `Held a = BENCH_LEFT;`.
#if defined(BENCH_STRINGS)
inline const std::string fortyTwo = "forty-two", fortyThree = "forty-three";
inline const std::string* volatile leftSource = &fortyTwo;
inline const std::string* volatile rightSource = &fortyTwo;
using Held = const std::string&;
#define BENCH_LEFT (*bench::leftSource)
#define BENCH_RIGHT (*bench::rightSource)
inline void makeFailing() {
  rightSource = &fortyThree;
}
#else
inline volatile std::int64_t leftSource = 42;
inline volatile std::int64_t rightSource = 42;
using Held = const std::int64_t;
#define BENCH_LEFT bench::leftSource
#define BENCH_RIGHT bench::rightSource
inline void makeFailing() {
  rightSource = 43;
}
#endif

inline constexpr std::int64_t checksPerTurn = 10;

// clang-format off
#define BENCH_TEN_TIMES(statement) \
  statement statement statement statement statement statement statement statement statement statement
// clang-format on

inline std::int64_t checkCount() {
  if (std::getenv("BENCH_FAILING") != nullptr) makeFailing();
  const char* text = std::getenv("BENCH_CHECKS");
  return text != nullptr ? std::strtoll(text, nullptr, 10) : 10'000'000;
}

}  // namespace bench
