#include "runtime/internal/capture/thrown.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/escape_probe.hpp"
#include "runtime/internal/hooks/throw.hpp"
#include "runtime/internal/naming/symbolizer.hpp"

namespace {

using runtime::detail::keptTraceCount;
using runtime::detail::thrownTrace;

[[noreturn, gnu::noinline]] void throwForeign() {
  throw std::runtime_error("foreign");
}

/// What `body` throws, caught as the harness's guards catch: with the
/// escape probe first, so that what they receive carries its trace.
template <class Body>
std::exception_ptr caughtByGuard(Body&& body) {
  try {
    body();
  } catch (const runtime::detail::EscapeProbe&) {
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::exception_ptr caughtForeign() {
  return caughtByGuard(throwForeign);
}

/// The routine of the innermost frame of `raw`.
std::string innermostRoutine(const std::vector<std::uintptr_t>& raw) {
  const auto entries = runtime::detail::nameFrames(raw);
  return entries.empty() ? std::string() : entries.back().procname;
}

// Throws and catches inside its destructor, while an exception unwinds it.
struct ThrowsWhileUnwound {
  ThrowsWhileUnwound() = default;
  ThrowsWhileUnwound(const ThrowsWhileUnwound&) = delete;
  ThrowsWhileUnwound& operator=(const ThrowsWhileUnwound&) = delete;
  ~ThrowsWhileUnwound() {
    try {
      throw 7;
    } catch (int) {  // dropped
    }
  }
};

TEST(ThrowHook, ForeignObjectsKeepOneTraceThroughRethrows) {
  ASSERT_TRUE(runtime::detail::hooks::throwHookActive());
  const std::exception_ptr first = caughtForeign();
  const auto trace = thrownTrace(first);
  EXPECT_FALSE(trace.empty());
  EXPECT_EQ(innermostRoutine(trace), "(anonymous namespace)::throwForeign");
  const std::exception_ptr again = caughtByGuard([&] {
    try {
      std::rethrow_exception(first);
    } catch (...) {
      throw;
    }
  });
  EXPECT_EQ(again, first);
  EXPECT_EQ(thrownTrace(again), trace);
}

// A throw that a handler other than a guard receives takes no trace: it
// costs what C++ charges. One that escapes to a guard after that handler
// rethrew it shows where it was rethrown.
TEST(ThrowHook, OnlyThrowsThatReachAGuardTakeTraces) {
  std::exception_ptr caught;
  try {
    throwForeign();
  } catch (...) {
    caught = std::current_exception();
  }
  EXPECT_TRUE(thrownTrace(caught).empty());
  const std::exception_ptr rethrown = caughtByGuard([&] {
    try {
      throwForeign();
    } catch (...) {
      throw;
    }
  });
  EXPECT_FALSE(thrownTrace(rethrown).empty());
}

TEST(ThrowHook, NestedExceptionsHaveTracesOfTheirOwn) {
  std::exception_ptr inner;
  const std::exception_ptr outer = caughtByGuard([&] {
    inner = caughtForeign();
    try {
      std::rethrow_exception(inner);
    } catch (...) {
      std::throw_with_nested(std::logic_error("outer"));
    }
  });
  ASSERT_TRUE(outer);
  try {
    std::rethrow_exception(outer);
  } catch (const std::logic_error& e) {
    const auto& nested = dynamic_cast<const std::nested_exception&>(e);
    EXPECT_EQ(nested.nested_ptr(), inner);
  }
  EXPECT_FALSE(thrownTrace(outer).empty());
  EXPECT_FALSE(thrownTrace(inner).empty());
  EXPECT_NE(thrownTrace(outer), thrownTrace(inner));
}

// Every trace kept for a thrown object goes with it: caught and dropped,
// rethrown, thrown in a destructor while unwinding, of a type without a
// destructor.
TEST(ThrowHook, TracesGoWithTheirObjects) {
  const std::size_t before = keptTraceCount();
  for (int i = 0; i < 100; ++i) {
    try {
      throwForeign();
    } catch (const std::exception&) {
    }
    try {
      try {
        throwForeign();
      } catch (...) {
        throw;
      }
    } catch (...) {
    }
    try {
      const ThrowsWhileUnwound unwound;
      throwForeign();
    } catch (...) {
    }
    try {
      throw 5;
    } catch (int) {
    }
    (void)caughtForeign();
  }
  EXPECT_EQ(keptTraceCount(), before);
  const std::exception_ptr held = caughtForeign();
  EXPECT_EQ(keptTraceCount(), before + 1);
}

// A routine that no symbol names (the C++ runtime's code that throws for
// `at`) shows its offset in its module, which addr2line takes, not an
// address that changes from run to run.
TEST(ThrowHook, UnnamedRoutinesShowTheirOffsetInTheirModule) {
  const std::exception_ptr caught = caughtByGuard([] { (void)std::vector<int>().at(1); });
  ASSERT_FALSE(thrownTrace(caught).empty());
  for (const runtime::detail::NamedFrame& entry :
       runtime::detail::nameFrames(thrownTrace(caught))) {
    if (!entry.procname.starts_with("0x")) continue;
    const auto value = static_cast<std::uintptr_t>(std::stoull(entry.procname, nullptr, 16));
    Dl_info info{};
    // NOLINTNEXTLINE(performance-no-int-to-ptr): is it a live code address?
    EXPECT_EQ(dladdr(reinterpret_cast<void*>(value), &info), 0)
        << entry.filename << " " << entry.procname;
  }
}

}  // namespace
