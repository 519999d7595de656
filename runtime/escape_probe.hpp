// The handler that lets a guard's exceptions carry the traces of their
// throws, while a throw caught anywhere else pays nothing for one. Light:
// it includes nothing, for the harness's lightest header.
//
//   try {
//     body();
//   } catch (const runtime::EscapeProbe&) {  // takes the trace of what escapes
//   } catch (...) {
//     // runtime::getCurrentException() has the trace of the throw
//   }
#pragma once

namespace runtime {

/// The first handler of a guard that shows the traces of the exceptions it
/// receives: `catch (const runtime::EscapeProbe&) {}`. Nothing is of this
/// type; the search for a handler, which meets it while the stack of the
/// throw is still intact, takes there the trace of a thrown object that has
/// none yet. A throw that a handler further in receives pays nothing for a
/// trace.
struct EscapeProbe final {
  EscapeProbe() = delete;
  // Declared, never defined: the runtime gives the type its information.
  virtual void neverDefined();

 private:
  // Nothing is of this type, so nothing destroys one through a base.
  ~EscapeProbe() = default;
};

namespace detail {
/// The probe's earlier name.
using EscapeProbe = runtime::EscapeProbe;
}  // namespace detail

}  // namespace runtime
