#include "harness/selection.hpp"

namespace unittest {

namespace detail {
void addHexByte(std::string& out, unsigned char byte, std::string_view lead) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  out += lead;
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

void addLineText(std::string& out, std::string_view text, char alsoEscaped) {
  // Runs of plain bytes are appended whole: every test's name passes here
  // at its start, selected or not.
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F || text[at] == '\\' || text[at] == alsoEscaped) {
      out.append(text.substr(plainFrom, at - plainFrom));
      addHexByte(out, byte);
      plainFrom = at + 1;
    }
  }
  out.append(text.substr(plainFrom));
}
}  // namespace detail

bool FilterSet::Pattern::matches(std::string_view name) const noexcept {
  return detail::matchesCut(name, prefix, suffix, star);
}

FilterSet::FilterSet(std::initializer_list<std::string> filters) {
  for (const std::string& filter : filters) insert(filter);
}

FilterSet::FilterSet(const std::unordered_set<std::string>& filters) {
  for (const std::string& filter : filters) insert(filter);
}

void FilterSet::reserve(std::size_t count) {
  filters_.reserve(count);
}

void FilterSet::insert(std::string_view text) {
  // A repeated filter stops here, so `starred_` gets no second copy to scan.
  if (!filters_.insert(text)) return;
  const auto cutPattern = [](std::string_view pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return Pattern{std::string(pattern), {}, false};
    return Pattern{std::string(pattern.substr(0, star)), std::string(pattern.substr(star + 1)),
                   true};
  };
  const auto [suite, test, cut] = detail::cutFilter(text);
  // Without "::" and "*", the lookup of the filter itself is the whole rule;
  // the empty filter selects every test.
  if (!cut && text.find('*') == std::string_view::npos) {
    selectsAll_ = selectsAll_ || text.empty();
    return;
  }
  // One "*" on either side sends both halves here: "io::read*" gives the suite "io" without a star
  // and the prefix "read" with one. For "read*" the suite pattern is empty and matches every
  // suite.
  if (suite.find('*') != std::string_view::npos || test.find('*') != std::string_view::npos) {
    starred_.push_back({cutPattern(suite), cutPattern(test)});
  } else if (suite.empty() && test.empty()) {
    // The filter is "::" alone, with both patterns empty.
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
  // A filter equal to the test name selects it before any cutting.
  if (selectsAll_ || filters_.contains(testName)) return true;
  // Each lookup hashes the name: the empty sets are not asked.
  if (!testNames_.empty() && testNames_.contains(testName)) return true;
  if (!suites_.empty() && suites_.contains(suiteName)) return true;
  if (!suiteTests_.empty()) {
    const auto tests = suiteTests_.find(suiteName);
    if (tests != suiteTests_.end() && tests->second.contains(testName)) return true;
  }
  for (const Starred& filter : starred_) {
    if (filter.suite.matches(suiteName) && filter.test.matches(testName)) return true;
  }
  return false;
}

std::string listedName(std::string_view suiteName, std::string_view testName) {
  std::string line;
  line.reserve(suiteName.size() + 2 + testName.size());
  // Escaping the suite's colons makes the first "::" the separator: suite "a::b" with test "c"
  // gives "a\x3A\x3Ab::c".
  detail::addLineText(line, suiteName, ':');
  line += "::";
  // The zero byte is escaped anyway, so passing it adds nothing, and colons in the test name stay.
  detail::addLineText(line, testName, '\0');
  return line;
}

}  // namespace unittest
