// The text of an operand's value in a failed check's line: integers in
// decimal, booleans as "true"/"false", text as it is, pointers in
// hexadecimal ("nil" when null), and otherwise the type's `toString` or
// stream output.
#pragma once

#include <concepts>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace unittest::detail {

template <class T>
concept HasToString = requires(const T& value) {
  { toString(value) } -> std::convertible_to<std::string>;
};

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

/// The shortest decimal text that reads back as `value`, in its own type:
/// a `float` is not widened first, which would show digits it never held.
std::string floatText(float value);
std::string floatText(double value);
std::string floatText(long double value);
/// "nil", or the address in hexadecimal.
std::string pointerText(const volatile void* pointer);

/// What `write` writes of `value` to a stream; out of line, so that this
/// header needs no stream header.
std::string streamedText(const void* value, void (*write)(std::ostream&, const void*));

template <class T>
std::string valueText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return floatText(value);
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_null_pointer_v<T>) {
    return "nil";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    if constexpr (std::is_pointer_v<T>) {
      if (value == nullptr) return "nil";
    }
    return std::string(std::string_view(value));
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    return pointerText(reinterpret_cast<const volatile void*>(value));
  } else if constexpr (std::is_pointer_v<T>) {
    return pointerText(value);
  } else if constexpr (HasToString<T>) {
    return toString(value);
  } else if constexpr (Streamable<T>) {
    return streamedText(&value, [](std::ostream& out, const void* erased) {
      out << *static_cast<const T*>(erased);
    });
  } else {
    return "(no text form)";
  }
}

}  // namespace unittest::detail
