// An ordinary program that uses Option alone, and nothing but its headers:
// it recurses far deeper than a test program's frame chain would allow.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "optional/options.hpp"

namespace {

options::Option<std::int64_t> sumTo(std::int64_t n) {
  if (n == 0) return options::some<std::int64_t>(0);
  return sumTo(n - 1).map([n](std::int64_t sum) { return sum + n; });
}

// The message without the position's numbers, which change with the header;
// its path must not.
std::string withoutPosition(std::string message) {
  const auto open = message.find('(');
  const auto close = message.find(')', open);
  if (open != std::string::npos && close != std::string::npos)
    message.erase(open, close - open + 1);
  return message;
}

}  // namespace

int main(int argc, char* /*argv*/[]) {
  // From the argument count, so the recursion is not folded at compile time.
  const std::int64_t depth = 10'000 * argc;
  std::printf("%s\n", options::toString(sumTo(depth)).c_str());
  try {
    (void)options::none<std::int64_t>().get();
  } catch (const runtime::UnpackDefect& e) {
    std::printf("%s [%s]\n", e.msg.c_str(), e.name.c_str());
  }
  try {
    (void)options::some<std::int64_t*>(nullptr);
  } catch (const runtime::AssertionDefect& e) {
    std::printf("%s[%s]\n", withoutPosition(e.msg).c_str(), e.name.c_str());
  }
  // The members that std::optional users expect.
  options::Option<std::string> name = std::nullopt;
  name = "tea";
  const std::optional<std::string> standard =
      name.transform([](const std::string& s) { return s + "!"; });
  std::printf("%s %d\n", options::toString(options::Option<std::string>(standard)).c_str(),
              static_cast<int>(name < "tee" && name != std::nullopt));
  return 0;
}
