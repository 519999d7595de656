#!/bin/sh
# Runs an aarch64 Linux program on another machine: qemu's user mode, the
# target's libraries from the cross packages' sysroot.
#
#   run-aarch64.sh PROGRAM [ARGUMENT...]
#
# A program that starts another program of the target (the runtime restarts
# the program to name a fatal report's trace) needs the kernel to hand such
# files to qemu as well. Where user namespaces are allowed, that rule is
# registered in a binfmt_misc instance of a namespace of the run's own, which
# the host never sees; the libraries' prefix reaches the restarted qemu
# through the environment. Elsewhere the program runs under qemu alone.
set -eu
qemu=${OPTIONS_QEMU_AARCH64:-$(command -v qemu-aarch64-static)}
export QEMU_LD_PREFIX="${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu}"

if [ "${1-}" = --in-namespace ]; then
  shift
  binfmt=/proc/sys/fs/binfmt_misc
  magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  if mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
    printf '%s' ":aarch64:M::$magic:$mask:$qemu:F" >"$binfmt/register" 2>/dev/null || true
  fi
  exec "$qemu" "$@"
fi

if unshare --user --map-root-user --mount true 2>/dev/null; then
  exec unshare --user --map-root-user --mount "$0" --in-namespace "$@"
fi
exec "$qemu" "$@"
