// Comparisons of a `std::string` with another one or with a string literal,
// made by the library in an unoptimised build. There the string's own
// comparison is a chain of calls compiled into the file of tests, which the
// frame chain's instrumentation (Clang's cannot leave the standard headers
// out) makes several times dearer than the comparison itself. An optimised
// build compares inline, as written.
#pragma once

#include "harness/basics/standard_names.hpp"
#include "harness/basics/traits.hpp"
#include "harness/condition_text.hpp"

namespace unittest::detail {

/// One side of a comparison of texts: a `std::string` or a C string.
struct TextOperand {
  const void* address;
  bool standard;
};

/// Whether `left` and `right` compare as `form` asks, as `std::string`'s own
/// operators compare them (the C string up to its null byte).
[[nodiscard]] bool textsHold(Form form, TextOperand left, TextOperand right) noexcept;

template <class T>
inline constexpr bool isStandardString = isSame<RemoveCvref<T>, std::string>;

template <class T>
inline constexpr bool isCharArray =
    isArray<RemoveCvref<T>>&& isSame<RemoveCv<RemoveExtent<RemoveCvref<T>>>, char>;

/// Whether a comparison of operands of types `L` and `R` is made by the library.
template <class L, class R>
inline constexpr bool comparedByLibrary =
#if defined(__OPTIMIZE__)
    false;
#else
    (isStandardString<L> && (isStandardString<R> || isCharArray<R>)) ||
    (isCharArray<L> && isStandardString<R>);
#endif

[[gnu::always_inline]] inline TextOperand textOperand(const std::string& text) noexcept {
  return {&text, true};
}

[[gnu::always_inline]] inline TextOperand textOperand(const char* text) noexcept {
  return {text, false};
}

}  // namespace unittest::detail
