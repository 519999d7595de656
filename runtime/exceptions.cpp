#include "runtime/exceptions.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runtime/internal/capture/thrown.hpp"

namespace runtime {

namespace {
/// Where a thrown object of ours keeps its trace: in itself.
detail::OwnTrace ownTraceOf(void* object, const std::type_info& type) noexcept {
  void* ours = object;
  if (!typeid(Exception).__do_catch(&type, &ours, 1)) return {};
  auto& e = *static_cast<Exception*>(ours);
  return {true, e.trace.empty() && e.rawTrace.empty() ? &e.rawTrace : nullptr};
}

// Before any static initialiser of the program, which may throw.
__attribute__((constructor(101))) void tellOwnTraces() {
  detail::setOwnTraceOf(ownTraceOf);
}

/// The readable name of a type, as the compiler's demangler spells it.
std::string typeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? readable.get() : type.name();
}

/// What `what()` says, also when it returns null or raises itself.
std::string whatOf(const std::exception& e) {
  try {
    const char* what = e.what();
    return what != nullptr ? std::string(what) : std::string("(what() returned a null pointer)");
  } catch (...) {
    return "(what() raised an exception)";
  }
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
    record = foreignRecord(typeid(e), whatOf(e));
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

// The raises below pass their own return address, so that a trace starts
// at their caller (raiseFor); out of line also where the program is built
// with the library in one optimisation.
namespace {
template <class E>
[[noreturn, gnu::always_inline]] inline void raiseFrom(const void* caller, std::string message) {
  detail::raiseFor(E(std::move(message)), E::kindName, caller);
}

/// `parts` one after another: one routine for the messages with numbers,
/// where each chain of std::string's `+` would be compiled into its raise.
[[gnu::noinline]] std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}
}  // namespace

[[gnu::noinline]] void reraiseException() {
  if (const std::exception_ptr current = std::current_exception()) {
    std::rethrow_exception(current);
  }
  raiseFrom<ReraiseDefect>(__builtin_return_address(0), "no exception to reraise");
}

[[gnu::noinline]] void raiseIndexError2(std::int64_t index, std::int64_t last) {
  if (last < 0) {
    raiseFrom<IndexDefect>(__builtin_return_address(0),
                           "index out of bounds, the container is empty");
  }
  raiseFrom<IndexDefect>(
      __builtin_return_address(0),
      joined({"index ", std::to_string(index), " not in 0 .. ", std::to_string(last)}));
}

[[gnu::noinline]] void raiseIndexError() {
  raiseFrom<IndexDefect>(__builtin_return_address(0), "index out of bounds");
}

[[gnu::noinline]] void raiseRangeErrorI(std::int64_t value, std::int64_t low, std::int64_t high) {
  raiseFrom<RangeDefect>(__builtin_return_address(0),
                         joined({"value out of range: ", std::to_string(value), " notin ",
                                 std::to_string(low), " .. ", std::to_string(high)}));
}

[[gnu::noinline]] void raiseOverflow() {
  raiseFrom<OverflowDefect>(__builtin_return_address(0), "over- or underflow");
}
[[gnu::noinline]] void raiseDivByZero() {
  raiseFrom<DivByZeroDefect>(__builtin_return_address(0), "division by zero");
}
[[gnu::noinline]] void raiseObjectConversionError() {
  raiseFrom<ObjectConversionDefect>(__builtin_return_address(0), "invalid object conversion");
}

}  // namespace runtime
