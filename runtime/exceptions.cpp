#include "runtime/exceptions.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "runtime/internal/capture/thrown.hpp"

namespace runtime {

namespace {
/// The readable name of a type, as the compiler's demangler spells it.
std::string typeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? readable.get() : type.name();
}

/// An `Exception` standing for a caught value of a foreign type.
Exception foreignRecord(const std::type_info& type, std::string message) {
  Exception record(std::move(message));
  record.name = typeName(type);
  return record;
}
}  // namespace

Exception exceptionRecord(const std::exception_ptr& caught) {
  Exception record;
  try {
    std::rethrow_exception(caught);
  } catch (const Exception& e) {
    return e;
  } catch (const std::exception& e) {
    record = foreignRecord(typeid(e), e.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type != nullptr) record = foreignRecord(*type, {});
  }
  // A foreign object's trace is kept beside it.
  record.rawTrace = detail::thrownTrace(caught);
  return record;
}

std::exception_ptr getCurrentException() noexcept {
  return std::current_exception();
}

std::string getCurrentExceptionMsg() {
  const std::exception_ptr current = std::current_exception();
  return current ? exceptionRecord(current).msg : std::string();
}

void reraiseException() {
  if (const std::exception_ptr current = std::current_exception()) {
    std::rethrow_exception(current);
  }
  sysFatal<ReraiseDefect>("no exception to reraise");
}

void raiseIndexError2(std::int64_t index, std::int64_t last) {
  if (last < 0) sysFatal<IndexDefect>("index out of bounds, the container is empty");
  sysFatal<IndexDefect>("index " + std::to_string(index) + " not in 0 .. " + std::to_string(last));
}

void raiseIndexError() {
  sysFatal<IndexDefect>("index out of bounds");
}

void raiseRangeErrorI(std::int64_t value, std::int64_t low, std::int64_t high) {
  sysFatal<RangeDefect>("value out of range: " + std::to_string(value) + " notin " +
                        std::to_string(low) + " .. " + std::to_string(high));
}

void raiseOverflow() {
  sysFatal<OverflowDefect>("over- or underflow");
}
void raiseDivByZero() {
  sysFatal<DivByZeroDefect>("division by zero");
}
void raiseObjectConversionError() {
  sysFatal<ObjectConversionDefect>("invalid object conversion");
}

}  // namespace runtime
