#include "runtime/cmdline.hpp"

#include <cstdint>

#include "runtime/exceptions.hpp"

namespace runtime {

std::string programName;

int paramCount() noexcept {
  return cmdCount > 0 ? cmdCount - 1 : 0;
}

std::string paramStr(int i) {
  if (i < 0 || i >= cmdCount) raiseIndexError2(i, static_cast<std::int64_t>(cmdCount) - 1);
  return cmdLine[i];
}

}  // namespace runtime
