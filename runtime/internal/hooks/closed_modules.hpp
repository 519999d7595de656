// The dlclose hook, which records what each unload takes away.
#pragma once

namespace runtime::detail::hooks {

/// Whether a real dlclose is known for the hook to go on to. Named by the
/// start so that the hook is linked into every program: a program may
/// unload modules only through a library of its own, or find the C
/// library's dlclose, or a sanitizer's, ahead of an archive's member.
[[nodiscard]] bool closeHookActive() noexcept;

}  // namespace runtime::detail::hooks
