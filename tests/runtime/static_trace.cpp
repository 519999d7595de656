// A fully static program's traces: a raise's, caught and printed, and a
// null write's. Stripped, they show the frames of the named program, each
// as module and offset, from main: none of the C library's start.
#include <cstdio>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"
#include "runtime/trace.hpp"

namespace {

[[gnu::noinline]] void raiseIndex(int index) {
  runtime::raiseIndexError2(index, 1);
}

int* volatile nowhere = nullptr;

[[gnu::noinline]] void writeNull(int value) {
  *nowhere = value;
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::programName = "static_trace";
  runtime::startRuntime();
  const std::string_view name = argc > 1 ? argv[1] : "";
  if (name == "null-write") writeNull(argc);
  try {
    raiseIndex(argc + 3);
  } catch (const runtime::Exception& e) {
    std::fputs(runtime::getStackTrace(e).c_str(), stderr);
  }
  return 0;
}
