#include "runtime/thrown.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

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

}  // namespace
