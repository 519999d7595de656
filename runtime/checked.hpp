// Integer arithmetic that raises `OverflowDefect` instead of overflowing.
#pragma once

#include <cstdint>

#include "runtime/exceptions.hpp"

namespace runtime {

/// a + b, or `OverflowDefect` ("over- or underflow") when it does not fit.
[[nodiscard]] constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) raiseOverflow();
  return sum;
}

/// a * b, or `OverflowDefect` when it does not fit.
[[nodiscard]] constexpr std::int64_t checkedMul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) raiseOverflow();
  return product;
}

}  // namespace runtime
