// The text forms of standard containers and vocabulary types, found by their
// shape rather than their headers, which a file of tests need not include:
// sequences and built-in arrays as "[1, 2]", maps as {"k": 1}, pairs and
// tuples as (1, "x"), an optional as its value or "nullopt", an expected
// value as its value or "unexpected(<error>)", a variant as
// the value it holds. Elements are written as inside an `Option`'s text
// form: texts and characters quoted.
#pragma once

#include "harness/basics/size.hpp"
#include "harness/basics/traits.hpp"
#include "harness/value_texts/appenders.hpp"

namespace unittest::detail {

/// Anything `for` can walk; a built-in array of characters is a C string
/// instead.
template <class T>
concept Sequence = (isArray<T> && !isSame<RemoveCv<RemoveExtent<T>>, char>) ||
                   requires(const T& value) {
  value.begin() != value.end();
  *value.begin();
};

template <class T>
concept PairLike = requires(const T& value) {
  value.first;
  value.second;
};

/// A sequence of pairs that maps keys: `std::map`, `std::unordered_map`.
template <class T>
concept MapLike = Sequence<T> && requires(const T& value) {
  typename T::key_type;
  typename T::mapped_type;
  value.begin()->first;
  value.begin()->second;
};

/// Anything that may hold a value and says so: `std::optional`, or a type of
/// one's own with `has_value()` and `operator*`.
template <class T>
concept OptionalLike = requires(const T& value) {
  requires isConvertible<decltype(value.has_value()), bool>;
  *value;
};

/// A value or an error: `std::expected`, `tl::expected`, and their kin, of
/// which `error()` gives the error; also with a `void` value.
template <class T>
concept ExpectedLike = requires(const T& value) {
  requires isConvertible<decltype(value.has_value()), bool>;
  value.error();
};

template <class T>
concept VariantLike = requires(const T& value) {
  requires isConvertible<decltype(value.index()), Size>;
  requires isSame<decltype(value.valueless_by_exception()), bool>;
};

/// A `std::tuple`: `get` and `apply` of its own namespace take it.
template <class T>
concept TupleLike = !VariantLike<T> && requires(const T& value) {
  get<0>(value);
  apply([](const auto&...) {}, value);
};

/// Writes "(first, second, ...)" or "[...]": `open`, the elements joined by
/// ", ", `close`.
template <class Elements>
void writeJoined(ValueText& out, char open, const Elements& elements, char close) {
  appendChar(out, open);
  bool first = true;
  for (const auto& element : elements) {
    if (!first) appendCText(out, ", ");
    first = false;
    writeNested(out, element);
  }
  appendChar(out, close);
}

template <class T>
void writeStandard(ValueText& out, const T& value) {
  if constexpr (MapLike<T>) {
    appendChar(out, '{');
    bool first = true;
    for (const auto& [key, mapped] : value) {
      if (!first) appendCText(out, ", ");
      first = false;
      writeNested(out, key);
      appendCText(out, ": ");
      writeNested(out, mapped);
    }
    appendChar(out, '}');
  } else if constexpr (Sequence<T>) {
    writeJoined(out, '[', value, ']');
  } else if constexpr (PairLike<T>) {
    appendChar(out, '(');
    writeNested(out, value.first);
    appendCText(out, ", ");
    writeNested(out, value.second);
    appendChar(out, ')');
  } else if constexpr (ExpectedLike<T>) {
    if (!value.has_value()) {
      appendCText(out, "unexpected(");
      writeNested(out, value.error());
      appendChar(out, ')');
    } else if constexpr (requires { *value; }) {
      writeNested(out, *value);
    } else {
      appendCText(out, "void");
    }
  } else if constexpr (OptionalLike<T>) {
    if (value.has_value()) {
      writeNested(out, *value);
    } else {
      appendCText(out, "nullopt");
    }
  } else if constexpr (VariantLike<T>) {
    if (value.valueless_by_exception()) {
      appendCText(out, "valueless");
    } else {
      visit([&](const auto& held) { writeNested(out, held); }, value);
    }
  } else if constexpr (TupleLike<T>) {
    appendChar(out, '(');
    apply(
        [&](const auto&... elements) {
          bool first = true;
          const auto one = [&](const auto& element) {
            if (!first) appendCText(out, ", ");
            first = false;
            writeNested(out, element);
          };
          (one(elements), ...);
        },
        value);
    appendChar(out, ')');
  }
}

template <class T>
concept StandardShaped = Sequence<T> || PairLike<T> || ExpectedLike<T> || OptionalLike<T> ||
    VariantLike<T> || TupleLike<T>;

}  // namespace unittest::detail
