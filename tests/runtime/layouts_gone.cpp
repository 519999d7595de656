// A module without the runtime that calls the program back, built twice
// under two names of its routine (layouts.cpp): a trace taken through one
// copy is named after it is unloaded and the other, of the same size, is
// loaded in its place.
extern "C" [[gnu::noinline]] void LAYOUTS_CALL_BACK(void (*back)()) {
  back();  // @gone-back
  // Not a tail call: the module's frame stays on the stack.
  asm volatile("" ::: "memory");
}
