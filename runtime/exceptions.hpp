// The exception record and its kinds.
//
// Every error is raised as an `Exception` that carries its kind name, a
// message and the call trace of the place where it was raised. Kinds form a
// hierarchy of C++ classes, so a handler for a base (`Defect`,
// `ArithmeticDefect`, `RecoverableError`) catches every kind under it, and
// `Exception` derives from `std::exception` so ordinary C++ code can catch it.
//
// Raise through the operations at the end of this header rather than with a
// bare `throw`: they fill in the kind name and take the call trace.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

/// One line of a call trace: a routine, the line it was at and its file.
struct TraceEntry {
  std::string procname;
  std::int64_t line = 0;
  std::string filename;
};

class Exception : public std::exception {
 public:
  static constexpr std::string_view kindName = "Exception";

  explicit Exception(std::string message = {}) : Exception(kindName, std::move(message)) {}

  [[nodiscard]] const char* what() const noexcept override { return msg.c_str(); }

  std::exception_ptr parent;      ///< raised from; every raise here leaves it empty
  std::string name;               ///< the kind name, set when raised
  std::string msg;                ///< the message, possibly empty
  std::vector<TraceEntry> trace;  ///< outermost routine first; given, or named from `rawTrace`
  std::exception_ptr up;          ///< the exception current when this one was caught

  /// Where it was raised, as the runtime captured it: addresses only, named
  /// when the trace's text is first needed (`getStackTrace`).
  std::vector<std::uintptr_t> rawTrace;

 protected:
  Exception(std::string_view kind, std::string message) : name(kind), msg(std::move(message)) {}
};

namespace detail {
/// A string literal usable as a template argument, for the kind names.
template <std::size_t N>
struct KindName {
  consteval KindName(const char (&text)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  char chars[N]{};
};
}  // namespace detail

/// Defines one kind of exception under `Base`, named `Name`.
template <class Base, detail::KindName Name>
class ExceptionKind : public Base {
 public:
  static constexpr std::string_view kindName{Name.chars, sizeof(Name.chars) - 1};

  explicit ExceptionKind(std::string message = {}) : Base(kindName, std::move(message)) {}

 protected:
  ExceptionKind(std::string_view kind, std::string message) : Base(kind, std::move(message)) {}
};

// The bases of the hierarchy.
struct Defect : ExceptionKind<Exception, "Defect"> {
  using ExceptionKind::ExceptionKind;
};
struct ArithmeticDefect : ExceptionKind<Defect, "ArithmeticDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct RecoverableError : ExceptionKind<Exception, "RecoverableError"> {
  using ExceptionKind::ExceptionKind;
};

// The kinds.
struct AssertionDefect : ExceptionKind<Defect, "AssertionDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct UnpackDefect : ExceptionKind<Defect, "UnpackDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct IndexDefect : ExceptionKind<Defect, "IndexDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct RangeDefect : ExceptionKind<Defect, "RangeDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct OverflowDefect : ExceptionKind<ArithmeticDefect, "OverflowDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct DivByZeroDefect : ExceptionKind<ArithmeticDefect, "DivByZeroDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct NilAccessDefect : ExceptionKind<Defect, "NilAccessDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct ObjectConversionDefect : ExceptionKind<Defect, "ObjectConversionDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct ReraiseDefect : ExceptionKind<Defect, "ReraiseDefect"> {
  using ExceptionKind::ExceptionKind;
};
struct IOError : ExceptionKind<RecoverableError, "IOError"> {
  using ExceptionKind::ExceptionKind;
};

namespace detail {
/// Takes the current call trace into `e.trace` when it is still empty, from
/// the frame that `caller`, a return address, leads into outward: the
/// frames inward of it are the raise's own. Null until the runtime library
/// is linked and fills it in: raising works without the library (header-only
/// users of the kinds), just without traces.
inline void (*traceTaker)(Exception& e, const void* caller) noexcept = nullptr;

/// Raises `e` for the code that `caller` returns into; each raise passes
/// its own return address, so that a trace starts at its caller also where
/// there are no names to leave the raise's routines out by. Out of line, as
/// the raises are, which keeps that address their caller's; never in the
/// frame chain either, as the runtime's own routines never show.
template <class E>
[[noreturn, gnu::noinline, gnu::no_instrument_function]] void raiseFor(E e,
                                                                       std::string_view kindName,
                                                                       const void* caller) {
  if (e.name.empty()) e.name = kindName;
  if (traceTaker != nullptr) traceTaker(e, caller);
  if (!e.up) e.up = std::current_exception();
  throw e;
}
}  // namespace detail

/// Raises `e`, an exception built elsewhere: sets its kind name when it is
/// empty, takes the call trace when it has none, and links the exception
/// being handled, if any, as `up`.
template <class E>
requires std::derived_from<E, Exception>
[[noreturn, gnu::noinline, gnu::no_instrument_function]] void raiseExceptionEx(
    E e, std::string_view kindName) {
  detail::raiseFor(std::move(e), kindName, __builtin_return_address(0));
}

/// Creates an exception of kind `E` with `message` and raises it.
template <class E>
requires std::derived_from<E, Exception>
[[noreturn, gnu::noinline, gnu::no_instrument_function]] void sysFatal(std::string message) {
  detail::raiseFor(E(std::move(message)), E::kindName, __builtin_return_address(0));
}

/// The record of a caught exception of any type: our kinds as they are; a
/// `std::exception` by its dynamic type's name and `what()`; any other value
/// by its type's name with an empty message.
[[nodiscard]] Exception exceptionRecord(const std::exception_ptr& caught);

/// The exception being handled; null when none is.
[[nodiscard]] std::exception_ptr getCurrentException() noexcept;
/// The message of the exception being handled; empty when none is.
[[nodiscard]] std::string getCurrentExceptionMsg();
/// Raises the exception being handled again, unchanged, trace included;
/// `ReraiseDefect` when none is being handled.
[[noreturn]] void reraiseException();

/// `IndexDefect` for `index` outside 0 .. `last`; a negative `last` means the
/// container is empty.
[[noreturn]] void raiseIndexError2(std::int64_t index, std::int64_t last);
/// `IndexDefect` with the short message.
[[noreturn]] void raiseIndexError();
/// `RangeDefect` for `value` outside `low` .. `high`.
[[noreturn]] void raiseRangeErrorI(std::int64_t value, std::int64_t low, std::int64_t high);
[[noreturn]] void raiseOverflow();
[[noreturn]] void raiseDivByZero();
[[noreturn]] void raiseObjectConversionError();

/// Raises `NilAccessDefect` when `target` is null. Always inline: the raise
/// is its caller's.
[[gnu::always_inline]] inline void chckNilDisp(const void* target) {
  if (target == nullptr) sysFatal<NilAccessDefect>("cannot dispatch; dispatcher is nil");
}

}  // namespace runtime
