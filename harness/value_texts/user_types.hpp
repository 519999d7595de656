// The text form of a user type that declares its fields for `Option`'s text
// form (OPTIONS_FIELDS): "(name: "tea", price: 3)", the same in a value line
// as inside "Some(...)". The declaration is found by argument-dependent
// lookup: this header needs nothing of the optional-value library.
#pragma once

#include "harness/basics/traits.hpp"
#include "harness/value_texts/appenders.hpp"

namespace unittest::detail {

/// Accepts any field; only used to ask whether a type describes its fields.
struct AnyField {
  template <class Name, class V>
  constexpr void operator()(const Name& /*field*/, const V& /*value*/) const noexcept {}
};

template <class T>
concept DescribedFields = requires(const T& value) {
  optionsForEachField(value, AnyField{});
};

template <DescribedFields T>
void writeFields(ValueText& out, const T& value) {
  appendChar(out, '(');
  bool first = true;
  optionsForEachField(value, [&](const auto& field, const auto& fieldValue) {
    if (!first) appendCText(out, ", ");
    first = false;
    if constexpr (isConvertible<decltype(field), const char*>) {
      appendCText(out, field);
    } else {
      appendText(out, field.data(), field.size());
    }
    appendCText(out, ": ");
    writeNested(out, fieldValue);
  });
  appendChar(out, ')');
}

}  // namespace unittest::detail
