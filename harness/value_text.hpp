// The text of an operand's value in a failed check's line: integers in
// decimal, booleans as "true"/"false", text as it is, floating point as
// inside an `Option`'s text form ("2.0"), pointers in hexadecimal ("nil"
// when null), a type with declared fields as "(name: value)", and otherwise
// the type's `toString` or stream output, or the form of a standard
// container (value_texts/standard.hpp). Inside a container, texts and
// characters are quoted as an `Option`'s text form quotes them.
//
// Every text is appended by a function of the library, so that this header,
// which each test file includes, needs no string or stream header: a class
// operand's `toString` result is handed over as its `data()` and `size()`,
// and a streamed one through a writer that only its own file instantiates.
#pragma once

#include "harness/basics/traits.hpp"
#include "harness/value_texts/appenders.hpp"
#include "harness/value_texts/standard.hpp"
#include "harness/value_texts/user_types.hpp"

namespace unittest::detail {

/// A standard string or string view of `char`.
template <class T>
concept CharString = isClass<T> && requires(const T& value) {
  typename T::traits_type;
  requires isSame<typename T::traits_type::char_type, char>;
  requires isConvertible<decltype(value.data()), const char*>;
  value.size();
};

/// A `toString` found by lookup whose result is text with a size.
template <class T>
concept HasTextToString = requires(const T& value) {
  requires isConvertible<decltype(toString(value).data()), const char*>;
  toString(value).size();
};

/// A `toString` that answers a C string.
template <class T>
concept HasCTextToString = requires(const T& value) {
  requires isConvertible<decltype(toString(value)), const char*>;
};

/// A text of its own for value lines, found by argument-dependent lookup:
/// `void writeValueText(unittest::detail::ValueText&, const T&)`.
template <class T>
concept HasValueText = requires(ValueText& out, const T& value) {
  writeValueText(out, value);
};

template <class T>
concept Streamable = requires(OutStream& out, const T& value) {
  out << value;
};

/// An `Option` without a text form of its own, its element having none
/// there: shown as "Some(" the element ")" or "None" rather than as the
/// range of zero or one element that it also is.
template <class T>
concept OptionShaped = requires(const T& value) {
  requires isSame<decltype(value.isSome()), bool>;
  value.unsafeGet();
};

template <class T>
void writeValue(ValueText& out, const T& value) {
  if constexpr (isSame<T, bool>) {
    appendCText(out, value ? "true" : "false");
  } else if constexpr (isSame<T, char>) {
    appendChar(out, value);
  } else if constexpr (isIntegral<T> && isSigned<T>) {
    appendSigned(out, value);
  } else if constexpr (isIntegral<T>) {
    appendUnsigned(out, value);
  } else if constexpr (isFloatingPoint<T>) {
    appendFloat(out, value);
  } else if constexpr (isEnum<T>) {
    // The number, also when the underlying type is `char` or `bool`.
    using Number = UnderlyingType<T>;
    if constexpr (isSigned<Number>) {
      appendSigned(out, static_cast<Number>(value));
    } else {
      appendUnsigned(out, static_cast<Number>(value));
    }
  } else if constexpr (isNullPointer<T>) {
    appendCText(out, nullptr);
  } else if constexpr (!isClass<T> && isConvertible<const T&, const char*>) {
    appendCText(out, value);
  } else if constexpr (CharString<T>) {
    appendText(out, value.data(), value.size());
  } else if constexpr (isPointer<T> && isFunction<RemovePointer<T>>) {
    appendPointer(out, reinterpret_cast<const volatile void*>(value));
  } else if constexpr (isPointer<T>) {
    appendPointer(out, value);
  } else if constexpr (isArray<T>) {
    // Before the stream, which would show the address it decays to.
    writeStandard(out, value);
  } else if constexpr (HasValueText<T>) {
    writeValueText(out, value);
  } else if constexpr (DescribedFields<T>) {
    writeFields(out, value);
  } else if constexpr (HasTextToString<T>) {
    const auto& text = toString(value);
    appendText(out, text.data(), text.size());
  } else if constexpr (HasCTextToString<T>) {
    appendCText(out, toString(value));
  } else if constexpr (Streamable<T>) {
    appendStreamed(out, &value, [](OutStream& stream, const void* erased) {
      stream << *static_cast<const T*>(erased);
    });
  } else if constexpr (OptionShaped<T>) {
    if (value.isSome()) {
      appendCText(out, "Some(");
      writeNested(out, value.unsafeGet());
      appendChar(out, ')');
    } else {
      appendCText(out, "None");
    }
  } else if constexpr (StandardShaped<T>) {
    writeStandard(out, value);
  } else {
    appendCText(out, "(no text form)");
  }
}

/// An element inside a container: texts and characters quoted.
template <class T>
void writeNested(ValueText& out, const T& value) {
  if constexpr (isSame<T, char>) {
    appendQuotedChar(out, value);
  } else if constexpr (CharString<T>) {
    appendQuoted(out, value.data(), value.size());
  } else if constexpr (!isClass<T> && !isNullPointer<T> && isConvertible<const T&, const char*>) {
    const char* text = value;
    if (text == nullptr) {
      appendCText(out, nullptr);
    } else {
      appendQuoted(out, text, __builtin_strlen(text));
    }
  } else {
    writeValue(out, value);
  }
}

}  // namespace unittest::detail
