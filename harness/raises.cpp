/*
 * Reports failed checks on what an expression raises, and fetches the raised message for a
 * matcher. raisedMessage, and failRaise when `raised` is true, must be called while the exception
 * is being handled, since they rethrow it and read std::current_exception. An EndTest passes
 * through both before anything is recorded.
 */
#include "harness/raises.hpp"

#include <exception>
#include <string>
#include <string_view>

#include "harness/failure.hpp"
#include "harness/value_buffer.hpp"
#include "runtime/assertion.hpp"
#include "runtime/exceptions.hpp"

namespace unittest::detail {

namespace {

/// The message of the exception being handled, kept for the matcher.
thread_local std::string lastMessage;

/// Lets an end of the test that was raised inside the expression go on.
void passOnEndOfTest() {
  // Rethrows only to learn the type: EndTest leaves this function, anything else is swallowed here
  // and remains the caller's current exception.
  try {
    throw;
  } catch (const EndTest&) {
    throw;
  } catch (...) {
  }
}

std::string conditionLine(const RaiseCheck& check) {
  std::string line = runtime::positionText(runtime::SourceLocation(check.file, check.place.line,
                                                                   check.place.column)) +
                     ": Check failed: " + check.expression + " raises";
  if (check.want == RaiseWant::nothing) return line + " nothing";
  // An absent kind or matcher is an empty string, not null, as both are dereferenced here.
  if (*check.kind != '\0') line += std::string(" ") + check.kind;
  if (*check.matcher != '\0') line += std::string(" with ") + check.matcher;
  return line;
}

std::string raisedLine(const RaiseCheck& check, bool raised) {
  std::string line = std::string(check.expression) + " raised ";
  if (!raised) return line + "nothing";
  const runtime::Exception record = runtime::exceptionRecord(std::current_exception());
  ValueText out{line + record.name + ": "};
  appendQuoted(out, record.msg.data(), record.msg.size());
  return std::move(out.text);
}

}  // namespace

void failRaise(const RaiseCheck& check, bool raised, const void* matcher,
               MessageDescription describe) {
  if (raised) passOnEndOfTest();
  markHeadline();
  checkpoint(conditionLine(check));
  checkpoint(raisedLine(check, raised));
  // `describe` is null when there is no message to expect, and the line is then left out.
  if (describe != nullptr) {
    ValueText expected{"expected: a message that "};
    describe(matcher, expected);
    checkpoint(expected.text);
  }
  reportFailure();
  if (check.endsTest) endRunningTest();
}

TextRange raisedMessage() {
  passOnEndOfTest();
  // Thread-local storage lets the text outlive this call; the next call on the same thread
  // overwrites it.
  lastMessage = runtime::exceptionRecord(std::current_exception()).msg;
  return lastMessage;
}

}  // namespace unittest::detail
