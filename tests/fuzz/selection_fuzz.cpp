// Test selection against a reference written from the rules, on names and
// filters of any bytes. Names are also built to match the filter, so that
// the matching side is explored as well as the failing one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness/selection.hpp"

namespace {

/// Index of the first `needle` in `text`, or text.size() when absent.
std::size_t firstOf(const std::string& text, const std::string& needle) {
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
  }
  return text.size();
}

/// A name matches a starred pattern when it is the prefix, some middle and
/// the suffix put together; tried for every middle the name can hold.
bool referenceGlob(const std::string& name, const std::string& pattern) {
  if (pattern.empty()) return true;
  const std::size_t star = firstOf(pattern, "*");
  if (star == pattern.size()) return name == pattern;
  const std::string prefix = pattern.substr(0, star);
  const std::string suffix = pattern.substr(star + 1);
  if (name.size() < prefix.size()) return false;
  for (std::size_t middle = 0; prefix.size() + middle + suffix.size() <= name.size(); ++middle) {
    if (prefix + name.substr(prefix.size(), middle) + suffix == name) return true;
  }
  return false;
}

bool referenceMatch(const std::string& suite, const std::string& test, const std::string& filter) {
  if (filter.empty() || test == filter) return true;
  const std::size_t cut = firstOf(filter, "::");
  if (cut == filter.size()) return referenceGlob(test, filter);
  return referenceGlob(suite, filter.substr(0, cut)) && referenceGlob(test, filter.substr(cut + 2));
}

/// `pattern` with its first "*" replaced by `middle`: a name it must match.
std::string instance(const std::string& pattern, const std::string& middle) {
  const std::size_t star = firstOf(pattern, "*");
  if (star == pattern.size()) return pattern;
  return pattern.substr(0, star) + middle + pattern.substr(star + 1);
}

void checkGlob(const std::string& name, const std::string& pattern) {
  if (unittest::glob(name, pattern) != referenceGlob(name, pattern)) std::abort();
}

void checkMatch(const std::string& suite, const std::string& test, const std::string& filter) {
  const bool expected = referenceMatch(suite, test, filter);
  if (unittest::matchFilter(suite, test, filter) != expected) std::abort();
  // The filter set, which cuts the filter once and looks plain ones up.
  if (unittest::FilterSet{filter}.selects(suite, test) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string filter = input.ConsumeRandomLengthString();
  const std::string suite = input.ConsumeRandomLengthString();
  const std::string test = input.ConsumeRandomLengthString();

  checkGlob(test, filter);
  checkGlob(suite, filter);
  checkMatch(suite, test, filter);

  // Names made from the filter's own patterns.
  const std::size_t cut = firstOf(filter, "::");
  const std::string suitePattern = cut == filter.size() ? std::string() : filter.substr(0, cut);
  const std::string testPattern = cut == filter.size() ? filter : filter.substr(cut + 2);
  const std::string madeSuite = instance(suitePattern, suite);
  const std::string madeTest = instance(testPattern, test);
  if (!unittest::glob(madeTest, testPattern) || !unittest::glob(madeSuite, suitePattern) ||
      !unittest::matchFilter(madeSuite, madeTest, filter)) {
    std::abort();
  }
  checkMatch(suite, madeTest, filter);
  checkMatch(madeSuite, test, filter);
  // A filter equal to the test name selects it, whatever it holds.
  if (!unittest::matchFilter(suite, filter, filter)) std::abort();
  // Names one byte short of the made ones, near the length rule.
  if (madeTest.size() > 0 && firstOf(testPattern, "*") != testPattern.size()) {
    checkGlob(madeTest.substr(1), testPattern);
    checkGlob(madeTest.substr(0, madeTest.size() - 1), testPattern);
  }
  return 0;
}
