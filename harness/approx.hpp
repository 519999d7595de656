// Approximate comparison of floating-point values:
//
//   CHECK(y == unittest::approx(0.3));
//   CHECK(unittest::approx(100.0).epsilon(0.01) == measured);
//   CHECK(error != unittest::approx(0.0).margin(1e-9));
//
// Two values are equal when they differ by at most the margin (absolute,
// 0 unless given) or by at most epsilon times the larger magnitude
// (relative, 1e-05 unless given). A failed check's line shows the expected
// value and both tolerances.
#pragma once

#include "harness/basics/traits.hpp"
#include "harness/value_texts/appenders.hpp"

namespace unittest {

namespace detail {
constexpr double magnitude(double x) noexcept {
  return x < 0 ? -x : x;
}
}  // namespace detail

/// An expected floating-point value with its tolerances.
class Approx {
 public:
  constexpr explicit Approx(double value) noexcept : value_(value) {}

  /// The same value with the relative tolerance `relative`.
  [[nodiscard]] constexpr Approx epsilon(double relative) const noexcept {
    Approx changed = *this;
    changed.epsilon_ = relative;
    return changed;
  }
  /// The same value with the absolute tolerance `absolute`.
  [[nodiscard]] constexpr Approx margin(double absolute) const noexcept {
    Approx changed = *this;
    changed.margin_ = absolute;
    return changed;
  }

  [[nodiscard]] constexpr double value() const noexcept { return value_; }

  /// Whether `x` is within the tolerances; `!=` and the reversed forms
  /// follow from it.
  template <class T>
  requires detail::isArithmetic<T>
  friend constexpr bool operator==(T x, const Approx& expected) noexcept {
    const auto actual = static_cast<double>(x);
    const double difference = detail::magnitude(actual - expected.value_);
    const double larger = detail::magnitude(actual) > detail::magnitude(expected.value_)
                              ? detail::magnitude(actual)
                              : detail::magnitude(expected.value_);
    return difference <= expected.margin_ || difference <= expected.epsilon_ * larger;
  }

  /// "approx(0.3, epsilon: 1e-05, margin: 0.0)", in a failed check's line.
  friend void writeValueText(detail::ValueText& out, const Approx& expected) {
    detail::appendCText(out, "approx(");
    detail::appendFloat(out, expected.value_);
    detail::appendCText(out, ", epsilon: ");
    detail::appendFloat(out, expected.epsilon_);
    detail::appendCText(out, ", margin: ");
    detail::appendFloat(out, expected.margin_);
    detail::appendCText(out, ")");
  }

 private:
  double value_;
  double epsilon_ = 1e-05;
  double margin_ = 0.0;
};

/// `value` compared with the default tolerances; see `Approx`.
[[nodiscard]] constexpr Approx approx(double value) noexcept {
  return Approx(value);
}

}  // namespace unittest
