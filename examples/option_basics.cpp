// Option in ordinary code: parsing, lookup and chaining.
//
//   build/examples/option_basics
#include <charconv>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "optional/options.hpp"

namespace {

using options::none;
using options::Option;
using options::some;

/// The number in `text`, or nothing when it is not one.
Option<std::int64_t> parseNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return none<std::int64_t>();
  return some(value);
}

/// The value stored under `key`, or nothing.
Option<std::string> lookup(const std::map<std::string, std::string>& settings,
                           const std::string& key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return none<std::string>();
  return some(found->second);
}

/// A port number from the settings: present, numeric and in range.
Option<std::int64_t> port(const std::map<std::string, std::string>& settings) {
  return lookup(settings, "port").flatMap(parseNumber).filter([](std::int64_t p) {
    return p > 0 && p < 65536;
  });
}

}  // namespace

int main() {
  const std::map<std::string, std::string> settings{
      {"host", "example.org"}, {"port", "8080"}, {"retries", "three"}};

  std::cout << "host:    " << lookup(settings, "host") << '\n';
  std::cout << "user:    " << lookup(settings, "user").get("anonymous") << '\n';
  std::cout << "port:    " << port(settings) << '\n';
  std::cout << "retries: " << lookup(settings, "retries").flatMap(parseNumber) << '\n';
  std::cout << "next:    " << port(settings).map([](std::int64_t p) { return p + 1; }) << '\n';

  // Reading an empty value is an error you can catch, never undefined.
  try {
    std::cout << parseNumber("forty").get() << '\n';
  } catch (const runtime::UnpackDefect& e) {
    std::cout << "error:   " << e.msg << '\n';
  }
}
