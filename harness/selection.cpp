#include "harness/selection.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "harness/run_state.hpp"
#include "harness/settings.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace {

/// The run's selection settings and what they have seen so far.
struct Selection {
  bool listing = false;
  bool exact = false;
  std::optional<Shard> shard;
  long selected = 0;  ///< tests selected so far, over every suite
  TextSet matched;    ///< exact filters that named a test
};

thread_local Selection selection;

void addHexByte(std::string& out, unsigned char byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

void addListed(std::string& out, std::string_view name, bool inSuite) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\' || (inSuite && c == ':')) {
      addHexByte(out, byte);
    } else {
      out += c;
    }
  }
}

void touch(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "a")) {
    std::fclose(file);
    return;
  }
  runtime::writeError("Error: cannot create the shard status file " + path + "\n");
}

}  // namespace

bool FilterSet::Pattern::matches(std::string_view name) const noexcept {
  if (!star) return prefix.empty() || name == prefix;
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

FilterSet::FilterSet(std::initializer_list<std::string> filters) {
  for (const std::string& filter : filters) insert(filter);
}

FilterSet::FilterSet(const std::unordered_set<std::string>& filters) {
  for (const std::string& filter : filters) insert(filter);
}

void FilterSet::insert(const std::string& filter) {
  if (!filters_.insert(filter).second) return;
  // A filter equal to the test name selects it before any cutting.
  testNames_.insert(filter);
  const auto cutPattern = [](std::string_view pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return Pattern{std::string(pattern), {}, false};
    return Pattern{std::string(pattern.substr(0, star)), std::string(pattern.substr(star + 1)),
                   true};
  };
  const std::size_t cut = filter.find("::");
  const std::string_view suite = cut == std::string::npos ? "" : filter.substr(0, cut);
  const std::string_view test = cut == std::string::npos ? filter : filter.substr(cut + 2);
  Pattern suitePattern = cutPattern(suite);
  Pattern testPattern = cutPattern(test);
  if (suitePattern.star || testPattern.star) {
    starred_.push_back({std::move(suitePattern), std::move(testPattern)});
  } else if (suite.empty() && test.empty()) {
    selectsAll_ = true;
  } else if (suite.empty()) {
    testNames_.emplace(test);
  } else if (test.empty()) {
    suites_.emplace(suite);
  } else {
    suiteTests_[std::string(suite)].emplace(test);
  }
}

bool FilterSet::selects(std::string_view suiteName, std::string_view testName) const {
  if (selectsAll_ || testNames_.contains(testName) || suites_.contains(suiteName)) return true;
  if (const auto tests = suiteTests_.find(suiteName);
      tests != suiteTests_.end() && tests->second.contains(testName)) {
    return true;
  }
  for (const Starred& filter : starred_) {
    if (filter.suite.matches(suiteName) && filter.test.matches(testName)) return true;
  }
  return false;
}

bool shouldRun(std::string_view suiteName, std::string_view testName) {
  if (!testsFilters || testsFilters->empty()) return true;
  if (!selection.exact) return testsFilters->selects(suiteName, testName);
  std::string name = listedName(suiteName, testName);
  if (!testsFilters->contains(name)) return false;
  selection.matched.insert(std::move(name));
  return true;
}

std::string listedName(std::string_view suiteName, std::string_view testName) {
  std::string line;
  line.reserve(suiteName.size() + 2 + testName.size());
  addListed(line, suiteName, true);
  line += "::";
  addListed(line, testName, false);
  return line;
}

namespace detail {

void configureSelection(const Settings& settings) {
  if (!settings.shardError.empty()) {
    runtime::writeError("Error: " + settings.shardError + "\n");
    std::exit(1);
  }
  selection = Selection{settings.listTests, settings.exactFilters, settings.shard, 0, {}};
  // Tells Bazel that the program runs only its share.
  if (settings.shard && !settings.shardStatusFile.empty()) touch(settings.shardStatusFile);
}

bool runsHere(std::string_view suiteName, std::string_view testName) {
  const long number = selection.selected++;
  if (selection.shard && number % selection.shard->total != selection.shard->index) return false;
  if (!selection.listing) return true;
  std::string line = listedName(suiteName, testName);
  line += '\n';
  // Unflushed: the end of the program flushes and tells a lost listing.
  std::fwrite(line.data(), 1, line.size(), stdout);
  return false;
}

bool everyExactFilterMatched() {
  if (!selection.exact || !testsFilters) return true;
  bool all = true;
  for (const std::string& filter : *testsFilters) {
    if (selection.matched.contains(filter)) continue;
    runtime::writeError("Error: no test is named " + filter + "\n");
    all = false;
  }
  return all;
}

}  // namespace detail

}  // namespace unittest
