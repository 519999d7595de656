#include "harness/value_text.hpp"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>

namespace unittest::detail {

namespace {
template <class Float>
std::string shortestText(Float value) {
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, end};
}
}  // namespace

std::string floatText(float value) {
  return shortestText(value);
}

std::string floatText(double value) {
  return shortestText(value);
}

std::string floatText(long double value) {
  return shortestText(value);
}

std::string pointerText(const volatile void* pointer) {
  if (pointer == nullptr) return "nil";
  char digits[2 + 2 * sizeof(void*)] = {'0', 'x'};
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto end = std::to_chars(digits + 2, digits + sizeof digits, address, 16).ptr;
  return {digits, end};
}

std::string streamedText(const void* value, void (*write)(std::ostream&, const void*)) {
  std::ostringstream text;
  write(text, value);
  return text.str();
}

}  // namespace unittest::detail
