// Sections (Catch2's SECTION, doctest's SUBCASE) and generators (GENERATE):
// a test body runs from the top once for each leaf section and each
// generated value. Each run enters at most one new section per level; a
// fatal failure ends only the run it happens in.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace unittest::compat {

/// Runs `body` until every section in it has run; a failure's lines name the
/// sections of its run.
void runSections(const std::function<void()>& body);

/// Whether the section `name` runs in this run; when it does, `leaveSection`
/// ends it.
[[nodiscard]] bool enterSection(std::string_view name);
void leaveSection();

/// The index of the value a generator of `count` values at `place` gives in
/// this run.
[[nodiscard]] std::size_t generatorIndex(std::string_view place, std::size_t count);

/// "A / B": the sections of the running run, for a failure's lines; empty
/// outside any.
[[nodiscard]] std::string sectionPath();

/// Enters a section for its scope (`if (SectionScope s{"name"})`).
class SectionScope {
 public:
  explicit SectionScope(std::string_view name) : entered_(enterSection(name)) {}
  SectionScope(const SectionScope&) = delete;
  SectionScope& operator=(const SectionScope&) = delete;
  ~SectionScope() {
    if (entered_) leaveSection();
  }
  explicit operator bool() const { return entered_; }

 private:
  bool entered_;
};

}  // namespace unittest::compat
