// A library with a copy of the runtime of its own, which a program that
// holds the runtime too loads (layouts.cpp): its raises, its throws and its
// faults report once, with their traces.
#include <stdexcept>

#include "runtime/exceptions.hpp"

namespace {
int* volatile nowhere = nullptr;

[[gnu::noinline]] void raiseInCopy() {
  runtime::sysFatal<runtime::UnpackDefect>("raised in the copy");  // @copy-raise
}

[[gnu::noinline]] void throwInCopy() {
  throw std::runtime_error("thrown in the copy");  // @copy-throw
}

[[gnu::noinline]] void faultInCopy() {
  *nowhere = 1;  // @copy-fault
}
}  // namespace

extern "C" void copyRaise() {
  raiseInCopy();  // @copy-raise-inner
}

extern "C" void copyThrow() {
  throwInCopy();  // @copy-throw-inner
}

extern "C" void copyFault() {
  faultInCopy();  // @copy-fault-inner
}
