// The suite and test frames: `runSuite` and `runTest` announce what they
// run, guard its body and turn what escapes it into a failure. The steps
// live in the library; the templates only call the body.
#pragma once

#include "harness/condition_text.hpp"
#include "runtime/escape_probe.hpp"

namespace unittest {

namespace detail {
// The steps of the suite and test frames live in the library; only the call
// of the body is left to the templates, which stay a few calls each, and a
// body inlined into them still shows as the user's own routine in a trace.
/// Steps 1 and 2 of the suite frame; false, after a failure of the running
/// test, when the suite would run inside a test.
[[nodiscard]] bool enterSuite(TextRange name);
void announceSuiteStarted(TextRange name);
void announceSuiteEnded();

/// Steps 1 to 5 of the test frame; false when the test is not selected, or,
/// after a failure of the running test, when it would run inside a test.
[[nodiscard]] bool beginTest(TextRange name);
/// Step 6, inside the handler of the exception that escaped the body (which
/// may be the harness's own end of the test); when its failure step raises,
/// the test ends first and the new exception goes on.
void failTest();
/// Step 7: the result and the announced end.
void endTest();
/// Whether the test runs again, for a section not yet entered (section.hpp).
[[nodiscard]] bool anotherRun();
}  // namespace detail

/// A suite's or a test's name: a C string, or any text with `data()` and `size()`.
using Name = detail::TextRange;

/// Runs a suite: announces its start, runs `body`, and announces its end,
/// also when an exception escapes `body` (which then goes on). A suite may
/// run inside another one, whose name it gives back when it ends; inside a
/// test it does not run, and that test fails. Like every template of the
/// harness that runs the program's code, it records no frame in the frame
/// chain.
template <class Body>
requires requires(Body&& body) {
  static_cast<Body&&>(body)();
}
[[gnu::no_instrument_function]] void runSuite(Name name, Body&& body) {
  if (!detail::enterSuite(name)) return;
  try {
    detail::announceSuiteStarted(name);
    static_cast<Body&&>(body)();
  } catch (const runtime::EscapeProbe&) {  // takes the trace of what escapes
  } catch (...) {
    detail::announceSuiteEnded();
    throw;
  }
  detail::announceSuiteEnded();
}

/// Runs one test when the filters select it. A failing check does not stop
/// `body`; an exception escaping it becomes a failure of the test, and the
/// test's end is announced in every case. A body with sections runs once
/// for each innermost section (harness/section.hpp). Inside another test it does not
/// run, and that test fails: a test in a test's body could be neither
/// listed nor selected.
template <class Body>
requires requires(Body&& body) {
  static_cast<Body&&>(body)();
}
[[gnu::no_instrument_function]] void runTest(Name name, Body&& body) {
  if (!detail::beginTest(name)) return;
  do {
    try {
      static_cast<Body&&>(body)();
    } catch (const runtime::EscapeProbe&) {  // takes the trace of what escapes
    } catch (...) {
      detail::failTest();
    }
  } while (detail::anotherRun());
  detail::endTest();
}

}  // namespace unittest
