// The text form of a user type that declares its fields for `Option`'s text
// form (OPTIONS_FIELDS): "(name: "tea", price: 3)", the same in a value line
// as inside "Some(...)". The declaration is found by argument-dependent
// lookup, so this header needs the optional-value library's none.
#pragma once

#include <cstddef>
#include <type_traits>

namespace unittest::detail {

struct ValueText;

void appendText(ValueText& out, const char* text, std::size_t size);
void appendCText(ValueText& out, const char* text);
void appendChar(ValueText& out, char c);

template <class T>
void writeNested(ValueText& out, const T& value);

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
    if constexpr (std::is_convertible_v<decltype(field), const char*>) {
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
