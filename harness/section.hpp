// Sections: parts of a test that each run on their own. The test runs from
// the top once for each innermost section, entering that one alone (and the
// sections around it), so that every section starts from the same set-up:
//
//   runTest("a stack", [] {
//     Stack s;
//     SECTION("push") { s.push(1); CHECK(s.size() == 1); }
//     SECTION("pop of an empty stack") { CHECK_RAISES(s.pop()); }
//   });
//
// Sections nest. A section is known by its name among its siblings. A
// failed requirement or an exception ends only the run it happens in; the
// other sections still run. A failure inside a section says which one, as
// "In section: outer / inner" after its other lines.
#pragma once

#include "harness/condition_text.hpp"
#include "harness/logging.hpp"
#include "harness/macro_names.hpp"

namespace unittest {

namespace detail {
/// Whether this run of the running test enters the section `name`, inside
/// the sections it is in; an entered section is left by `leaveSection`.
[[nodiscard]] bool enterSection(TextRange name);
void leaveSection() noexcept;
/// After a run of the test's body: whether it must run again, for a section
/// it has not entered yet. Also ends the runs of a skipped test.
[[nodiscard]] bool anotherRun();
}  // namespace detail

/// A section while it is entered; false when this run passes it by.
class Section {
 public:
  explicit Section(detail::TextRange name) : entered_(detail::enterSection(name)) {}
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  ~Section() {
    if (entered_) detail::leaveSection();
  }
  explicit operator bool() const noexcept { return entered_; }

 private:
  bool entered_;
};

/// Runs `body` as the section `name`.
template <class Body>
void section(detail::TextRange name, Body&& body) {
  if (const Section entered{name}) static_cast<Body&&>(body)();
}

}  // namespace unittest

/// The section `name`, whose body follows in braces.
#define UNITTEST_SECTION(name) \
  if (const ::unittest::Section UNITTEST_DETAIL_UNIQUE(unittestSection){name})

#ifndef UNITTEST_NO_SHORT_MACROS
#define SECTION(name) UNITTEST_SECTION(name)
#endif
