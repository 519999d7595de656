// What the runtime knows of the machine, the C library and the compiler,
// in one place: x86-64 and aarch64 Linux, glibc, GCC and Clang.
#pragma once

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

namespace runtime::detail::platform {

/// The address inside the call instruction that returns to `returnAddress`,
/// whose line is the call's.
[[nodiscard]] constexpr std::uintptr_t callOf(std::uintptr_t returnAddress) noexcept {
  return returnAddress - 1;
}

/// The address inside the call that returns to `returnAddress`, as
/// `__builtin_return_address` gives it.
[[nodiscard]] inline std::uintptr_t callInto(const void* returnAddress) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): only read
  void* const address = __builtin_extract_return_addr(const_cast<void*>(returnAddress));
  return callOf(reinterpret_cast<std::uintptr_t>(address));
}

#if !defined(__x86_64__) && !defined(__aarch64__)
#error "the runtime knows the stacks of x86-64 and aarch64 only"
#endif

/// Where a fault stopped a call into no code (a null or dangling function
/// pointer: the fault is the fetch of the instruction itself), moves the
/// interrupted context back to the caller's call, as a debugger takes the
/// caller from the stack: the unwinder can read no frame at such an address.
/// Elsewhere than on x86-64 the context is kept. Async-signal-safe.
inline void leaveCallIntoNoCode(int signal, const siginfo_t* info, void* context) noexcept {
#if defined(__x86_64__)
  if (signal != SIGSEGV || info == nullptr || context == nullptr) return;
  auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const auto pc = static_cast<std::uintptr_t>(registers[REG_RIP]);
  if (reinterpret_cast<std::uintptr_t>(info->si_addr) != pc) return;
  // The call pushed its return address and nothing has run since.
  std::uintptr_t returnAddress = 0;
  std::memcpy(&returnAddress, reinterpret_cast<const void*>(registers[REG_RSP]),
              sizeof returnAddress);
  if (returnAddress == 0) return;
  registers[REG_RIP] = static_cast<greg_t>(callOf(returnAddress));
  registers[REG_RSP] += static_cast<greg_t>(sizeof returnAddress);
#else
  (void)signal;
  (void)info;
  (void)context;
#endif
}

/// What the unwinder's look-up of a routine's unwind information fills in.
struct UnwindBases {
  void* text;
  void* data;
  void* routine;
};

/// The first address of the C library's start of the program, which calls
/// main.
[[nodiscard]] std::uintptr_t programStartRoutine() noexcept;

/// Whether `routine` is one of the program's initialisers, which that start
/// calls before main.
[[nodiscard]] bool isInitialiser(std::uintptr_t routine) noexcept;

/// Whether it calls main through a routine of its own (glibc from 2.34 on),
/// whose frame stands between the two.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
inline constexpr bool mainCalledThroughOwnRoutine = true;
#else
inline constexpr bool mainCalledThroughOwnRoutine = false;
#endif

/// The C library's `pthread_create`.
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace runtime::detail::platform

#if defined(__GLIBC__)
// glibc's own name of pthread_create, which its static library defines
// beside the public one: a fully static program finds it there, where
// there is no next module to look it up in.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's name
extern "C" [[gnu::weak]] int __pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                              void*);
#endif

namespace runtime::detail::platform {

/// The `pthread_create` that a definition of its own in the program wraps:
/// the next module's, or in a fully static program the C library's own; null
/// where neither is known.
[[nodiscard]] inline ThreadCreate nextThreadCreate() noexcept {
  if (void* next = dlsym(RTLD_NEXT, "pthread_create")) return reinterpret_cast<ThreadCreate>(next);
#if defined(__GLIBC__)
  return &__pthread_create;
#else
  return nullptr;
#endif
}

/// Whether the unwinder can start a walk now: it finds the unwind
/// information of `code`, a routine of the runtime's. A static program
/// linked without a table of it registers that information only in its
/// initialisers, and the unwinder aborts the process when it finds none.
bool unwinderFinds(const void* code) noexcept;

/// The object an `exception_ptr` holds: its one word, in libstdc++'s and
/// libc++'s layout.
[[nodiscard]] inline const void* objectOf(const std::exception_ptr& caught) noexcept {
  static_assert(sizeof(std::exception_ptr) == sizeof(void*));
  const void* object = nullptr;
  // NOLINTNEXTLINE(bugprone-undefined-memory-manipulation): its one word is read, not copied
  std::memcpy(&object, &caught, sizeof object);
  return object;
}

/// The first address of the C++ runtime's own throw, behind every wrapper
/// of it (the runtime's hook, a sanitizer's); 0 where it cannot be told.
[[nodiscard]] inline std::uintptr_t cxxRuntimeThrow() noexcept {
#if defined(__GLIBC__) && defined(__GLIBCXX__)
  // Only libstdc++ defines it under its symbol version.
  return reinterpret_cast<std::uintptr_t>(dlvsym(RTLD_DEFAULT, "__cxa_throw", "CXXABI_1.3"));
#else
  return 0;
#endif
}

/// Whether the C++ runtime matches a handler through its type's virtual
/// `__do_catch`, which the escape probe's type information overrides
/// (libstdc++).
#if defined(__GLIBCXX__)
inline constexpr bool matchesThroughDoCatch = true;
#else
inline constexpr bool matchesThroughDoCatch = false;
#endif

/// What `stream` holds in its buffer, unwritten; read without its lock.
/// Empty where the C library's stream is not known.
[[nodiscard]] inline std::string_view pendingOutput(const FILE* stream) noexcept {
#if defined(__GLIBC__)
  if (stream->_IO_write_base != nullptr && stream->_IO_write_ptr > stream->_IO_write_base) {
    return {stream->_IO_write_base,
            static_cast<std::size_t>(stream->_IO_write_ptr - stream->_IO_write_base)};
  }
#else
  (void)stream;
#endif
  return {};
}

}  // namespace runtime::detail::platform

/// Where the caller's stack stood at its call of the routine that reads it,
/// without a frame of that routine's own: GCC's call frame address, the
/// stack pointer before the call on x86-64 and AArch64. Clang's builds a
/// frame record (on AArch64 it is that record's address), so with Clang
/// the hooks pass it from a stub (RUNTIME_WITH_CALLER_STACK).
#if defined(__GNUC__) && !defined(__clang__)
#define RUNTIME_CALLER_STACK() reinterpret_cast<std::uintptr_t>(__builtin_dwarf_cfa())
#endif

/// The instructions that pass where the caller's stack stood at the call
/// as a routine's second argument, then jump to the routine named next.
#if defined(__x86_64__)
#define RUNTIME_PASS_CALLER_STACK "lea 8(%rsp), %rsi\n  jmp "
#elif defined(__aarch64__)
#define RUNTIME_PASS_CALLER_STACK "mov x1, sp\n  b "
#endif

/// Defines the weak routine `name`, which calls `target` (a hidden routine of
/// the same first argument) with where its caller's stack stood at the call
/// as the second: every frame of a routine that the caller called and that
/// has ended lies below it, whether or not the caller keeps a frame record.
/// Read from the stack pointer at entry, as no compiler's builtin gives it
/// alike (Clang's CFA on AArch64 is the frame record's address).
#define RUNTIME_WITH_CALLER_STACK(name, target)                   \
  asm(".text\n.weak " #name "\n.type " #name ",%function\n" #name \
      ":\n  " RUNTIME_PASS_CALLER_STACK #target "\n.size " #name ",.-" #name "\n")

/// Defines the weak routine `name` as a jump to `target`, a hidden routine
/// of the same arguments: a hook whose work lives in another file.
#if defined(__x86_64__)
#define RUNTIME_JUMP "jmp "
#elif defined(__aarch64__)
#define RUNTIME_JUMP "b "
#endif
#define RUNTIME_JUMP_TO(name, target)                                                          \
  asm(".text\n.weak " #name "\n.type " #name ",%function\n" #name ":\n  " RUNTIME_JUMP #target \
      "\n.size " #name ",.-" #name "\n")

/// Defines the weak routine `name`, of three word arguments, which calls
/// `note` (a hidden routine of the same arguments that returns a pair of
/// words: the routine to go on in, and a new third argument), then jumps
/// there with the first two arguments as they came: a wrapper that leaves no
/// frame of its own on the stack of the routine it goes on in.
#if defined(__x86_64__)
#define RUNTIME_NOTE_THEN_JUMP(name, note)                        \
  asm(".text\n.weak " #name "\n.type " #name ",%function\n" #name \
      ":\n  .cfi_startproc\n"                                     \
      "  push %rdi\n  .cfi_adjust_cfa_offset 8\n"                 \
      "  push %rsi\n  .cfi_adjust_cfa_offset 8\n"                 \
      "  sub $8, %rsp\n  .cfi_adjust_cfa_offset 8\n"              \
      "  call " #note                                             \
      "\n"                                                        \
      "  add $8, %rsp\n  .cfi_adjust_cfa_offset -8\n"             \
      "  pop %rsi\n  .cfi_adjust_cfa_offset -8\n"                 \
      "  pop %rdi\n  .cfi_adjust_cfa_offset -8\n"                 \
      "  jmp *%rax\n  .cfi_endproc\n.size " #name ",.-" #name "\n")
#elif defined(__aarch64__)
#define RUNTIME_NOTE_THEN_JUMP(name, note)                                \
  asm(".text\n.weak " #name "\n.type " #name ",%function\n" #name         \
      ":\n  .cfi_startproc\n"                                             \
      "  stp x29, x30, [sp, #-32]!\n  .cfi_def_cfa_offset 32\n"           \
      "  .cfi_offset 29, -32\n  .cfi_offset 30, -24\n"                    \
      "  mov x29, sp\n  stp x0, x1, [sp, #16]\n"                          \
      "  bl " #note                                                       \
      "\n"                                                                \
      "  mov x16, x0\n  mov x2, x1\n  ldp x0, x1, [sp, #16]\n"            \
      "  ldp x29, x30, [sp], #32\n  .cfi_restore 30\n  .cfi_restore 29\n" \
      "  .cfi_def_cfa_offset 0\n  br x16\n  .cfi_endproc\n.size " #name ",.-" #name "\n")
#endif

// ---- The naming's specifics: the loader, the descriptors, the process.

namespace runtime::detail::platform {

/// The load bias of the module that holds `address`, from the loader;
/// false where the C library cannot say so safely in a signal handler.
[[nodiscard]] inline bool loaderBiasOf(std::uintptr_t address, std::uintptr_t& bias) noexcept {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 35)
  dl_find_object found{};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address of this process
  if (_dl_find_object(reinterpret_cast<void*>(address), &found) != 0) return false;
  bias = found.dlfo_link_map != nullptr ? found.dlfo_link_map->l_addr : 0;
  return found.dlfo_link_map != nullptr;
#else
  (void)address;
  (void)bias;
  return false;
#endif
}

/// Closes every descriptor from `first` on. Async-signal-safe.
inline void closeDescriptorsFrom(int first) noexcept {
#if defined(SYS_close_range)
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  for (int descriptor = first, end = static_cast<int>(sysconf(_SC_OPEN_MAX)); descriptor < end;
       ++descriptor) {
    close(descriptor);
  }
}

/// A child process that runs no handler of the parent's (fork's atfork
/// handlers may take locks the interrupted code holds). Async-signal-safe.
[[nodiscard]] inline pid_t forkForExec() noexcept {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  return _Fork();
#else
  return vfork();
#endif
}

}  // namespace runtime::detail::platform
