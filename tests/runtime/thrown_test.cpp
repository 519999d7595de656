#include "runtime/internal/capture/thrown.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/internal/naming/symbolizer.hpp"

namespace {

using runtime::detail::keptTraceCount;
using runtime::detail::thrownTrace;

[[noreturn]] void throwForeign() {
  throw std::runtime_error("foreign");
}

std::exception_ptr caughtForeign() {
  try {
    throwForeign();
  } catch (...) {
    return std::current_exception();
  }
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
  ASSERT_TRUE(runtime::detail::throwHookActive());
  const std::exception_ptr first = caughtForeign();
  const auto trace = thrownTrace(first);
  EXPECT_FALSE(trace.empty());
  std::exception_ptr again;
  try {
    try {
      std::rethrow_exception(first);
    } catch (...) {
      throw;
    }
  } catch (...) {
    again = std::current_exception();
  }
  EXPECT_EQ(again, first);
  EXPECT_EQ(thrownTrace(again), trace);
}

TEST(ThrowHook, NestedExceptionsHaveTracesOfTheirOwn) {
  try {
    try {
      throwForeign();
    } catch (...) {
      std::throw_with_nested(std::logic_error("outer"));
    }
  } catch (const std::logic_error& outer) {
    const auto& nested = dynamic_cast<const std::nested_exception&>(outer);
    EXPECT_FALSE(thrownTrace(std::current_exception()).empty());
    EXPECT_FALSE(thrownTrace(nested.nested_ptr()).empty());
  }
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
  std::exception_ptr caught;
  try {
    (void)std::vector<int>().at(1);
  } catch (const std::out_of_range&) {
    caught = std::current_exception();
  }
  for (const runtime::TraceEntry& entry : runtime::detail::traceEntries(thrownTrace(caught))) {
    if (!entry.procname.starts_with("0x")) continue;
    const auto value = static_cast<std::uintptr_t>(std::stoull(entry.procname, nullptr, 16));
    Dl_info info{};
    // NOLINTNEXTLINE(performance-no-int-to-ptr): is it a live code address?
    EXPECT_EQ(dladdr(reinterpret_cast<void*>(value), &info), 0)
        << entry.filename << " " << entry.procname;
  }
}

}  // namespace
