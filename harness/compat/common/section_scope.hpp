// A section's scope and a generator's value, for the peers' SECTION,
// SUBCASE and GENERATE; light, as every test file includes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unittest::compat {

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
