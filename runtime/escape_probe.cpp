#include "runtime/escape_probe.hpp"

#include <cxxabi.h>

#include <typeinfo>

#include "runtime/internal/capture/thrown.hpp"
#include "runtime/internal/platform.hpp"

#if defined(__GLIBCXX__)
namespace runtime::detail {

static_assert(platform::matchesThroughDoCatch);

/// The escape probe's type information: its match of a thrown object takes
/// the object's trace and matches nothing.
class ProbeType final : public __cxxabiv1::__class_type_info {
 public:
  explicit ProbeType(const char* name) noexcept : __class_type_info(name) {}
  bool __do_catch(const std::type_info* thrown, void** object, unsigned /*outer*/) const override {
    if (thrown != nullptr && object != nullptr) takeEscapingTrace(*object, *thrown);
    return false;
  }
};

// The type information of `EscapeProbe`, under the name that the compiler
// gives it, which no other object file defines: the type's one virtual
// routine is never defined. Built before any static initialiser of the
// program, which may run a guard.
extern const ProbeType escapeProbeType __asm__("_ZTIN7runtime11EscapeProbeE");
__attribute__((init_priority(101))) const ProbeType escapeProbeType("N7runtime11EscapeProbeE");

}  // namespace runtime::detail
#else
// The probe's type information as the compiler makes it: it matches nothing
// thrown, and every trace is taken at the throw.
void runtime::EscapeProbe::neverDefined() {}
#endif
