/*
 * Runs a statement through the harness's child runner and puts the way the child ended into words.
 */
#include "harness/compat/common/death.hpp"

#include <cstring>
#include <regex>

namespace unittest::compat {

ChildEnd runInChild(const std::function<void()>& statement) {
  // The callback receives a plain void*, so the const function is copied into a local whose
  // address can be passed without a const cast.
  std::function<void()> run = statement;
  return detail::runInChild(
      [](void* context) { (*static_cast<std::function<void()>*>(context))(); }, &run,
      detail::ChildRules::peer);
}

bool containsMatch(std::string_view text, const std::string& pattern) {
  try {
    return std::regex_search(text.begin(), text.end(), std::regex(pattern, std::regex::extended));
  } catch (const std::regex_error&) {
    // A malformed pattern counts as no match; the regex error does not reach the caller.
    return false;
  }
}

std::string describe(const ChildEnd& end) {
  if (end.returned) return "returned without dying";
  if (end.threw) return "threw an exception";
  if (end.signalled)
    return "was killed by signal " + std::to_string(end.number) + " (" + strsignal(end.number) +
           ")";
  return "exited with status " + std::to_string(end.number);
}

}  // namespace unittest::compat
