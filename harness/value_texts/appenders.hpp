// The pieces that every value text is appended from, implemented in the
// library (value_text.cpp), so that the headers of the value texts need no
// string or stream header.
#pragma once

#include "harness/basics/size.hpp"
#include "harness/basics/standard_names.hpp"

namespace unittest::detail {

/// The text being built; complete only inside the library.
struct ValueText;

void appendText(ValueText& out, const char* text, Size size);
/// "nil" for a null pointer, else the text up to its null byte.
void appendCText(ValueText& out, const char* text);
void appendChar(ValueText& out, char c);
void appendSigned(ValueText& out, long long value);
void appendUnsigned(ValueText& out, unsigned long long value);
/// The shortest decimal text that reads back as `value`, in its own type:
/// a `float` is not widened first, which would show digits it never held.
/// A whole number keeps ".0", as in an `Option`'s text form.
void appendFloat(ValueText& out, float value);
void appendFloat(ValueText& out, double value);
void appendFloat(ValueText& out, long double value);
/// Between double quotes, escaped as in an `Option`'s text form.
void appendQuoted(ValueText& out, const char* text, Size size);
/// Between apostrophes, escaped.
void appendQuotedChar(ValueText& out, char c);
/// "nil", or the address in hexadecimal.
void appendPointer(ValueText& out, const volatile void* pointer);
/// What `write` writes of `value` to a stream.
void appendStreamed(ValueText& out, const void* value, void (*write)(OutStream&, const void*));

/// Appends the text of `value` as an element inside a container: texts and
/// characters quoted (value_text.hpp).
template <class T>
void writeNested(ValueText& out, const T& value);

}  // namespace unittest::detail
