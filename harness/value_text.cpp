/*
 * Appends the text of single values to the string in a `ValueText`; nothing is cleared, so a
 * container's text grows over many calls. Integers and addresses go through `std::to_chars`, which
 * ignores the locale, while floating point and quoted text are left to `options::addQuoted`. Types
 * with only a stream operator pass through a temporary stream.
 */
#include "harness/value_text.hpp"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>

#include "harness/value_texts/buffer.hpp"
#include "optional/text.hpp"

namespace unittest::detail {

namespace {
template <class Number>
void appendNumber(ValueText& out, Number value) {
  // A 64-bit integer takes at most 20 characters, sign included, so the conversion cannot run out
  // of room.
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.text.append(digits, end);
}
}  // namespace

void appendText(ValueText& out, const char* text, std::size_t size) {
  out.text.append(text, size);
}

void appendCText(ValueText& out, const char* text) {
  out.text.append(text == nullptr ? "nil" : text);
}

void appendChar(ValueText& out, char c) {
  out.text.push_back(c);
}

void appendSigned(ValueText& out, long long value) {
  appendNumber(out, value);
}

void appendUnsigned(ValueText& out, unsigned long long value) {
  appendNumber(out, value);
}

// The rules of an `Option`'s text form, so that the two never differ.
void appendFloat(ValueText& out, float value) {
  options::addQuoted(out.text, value);
}

void appendFloat(ValueText& out, double value) {
  options::addQuoted(out.text, value);
}

void appendFloat(ValueText& out, long double value) {
  options::addQuoted(out.text, value);
}

void appendQuoted(ValueText& out, const char* text, std::size_t size) {
  options::addQuoted(out.text, std::string_view(text, size));
}

void appendQuotedChar(ValueText& out, char c) {
  options::addQuoted(out.text, c);
}

void appendPointer(ValueText& out, const volatile void* pointer) {
  if (pointer == nullptr) {
    out.text.append("nil");
    return;
  }
  // Two hex digits per byte after the prefix; address 31 gives "0x1f", without leading zeros or a
  // null byte.
  char digits[2 + 2 * sizeof(void*)] = {'0', 'x'};
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto end = std::to_chars(digits + 2, digits + sizeof digits, address, 16).ptr;
  out.text.append(digits, end);
}

// `write` casts `value` back to its real type, so the two must match.
void appendStreamed(ValueText& out, const void* value, void (*write)(std::ostream&, const void*)) {
  std::ostringstream stream;
  write(stream, value);
  out.text.append(stream.str());
}

}  // namespace unittest::detail
