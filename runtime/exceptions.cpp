#include "runtime/exceptions.hpp"

#include <string>

namespace runtime {

namespace detail {
void takeTrace(Exception& /*e*/) noexcept {
  // Call traces are recorded by the frame chain, which is not built yet.
}
}  // namespace detail

void raiseIndexError2(std::int64_t index, std::int64_t last) {
  if (last < 0) sysFatal<IndexDefect>("index out of bounds, the container is empty");
  sysFatal<IndexDefect>("index " + std::to_string(index) + " not in 0 .. " +
                        std::to_string(last));
}

void raiseIndexError() { sysFatal<IndexDefect>("index out of bounds"); }

void raiseRangeErrorI(std::int64_t value, std::int64_t low, std::int64_t high) {
  sysFatal<RangeDefect>("value out of range: " + std::to_string(value) + " notin " +
                        std::to_string(low) + " .. " + std::to_string(high));
}

void raiseOverflow() { sysFatal<OverflowDefect>("over- or underflow"); }
void raiseDivByZero() { sysFatal<DivByZeroDefect>("division by zero"); }
void raiseObjectConversionError() { sysFatal<ObjectConversionDefect>("invalid object conversion"); }



}  // namespace runtime
