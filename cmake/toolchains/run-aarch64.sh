#!/bin/sh
# Runs an aarch64 Linux program on another machine, under qemu's user mode.
#
#   run-aarch64.sh PROGRAM [ARGUMENT...]
#
# The program's libraries are the multiarch packages of the target
# (libc6:arm64, libstdc++6:arm64, ...) where they are installed, else those
# of the cross packages' sysroot. Where user namespaces are allowed, the
# program runs in a user and mount namespace of its own, which the host
# never sees, with a binfmt_misc rule that hands aarch64 programs to qemu,
# so that a program can start another one (the runtime restarts the program
# to name a fatal report's trace); without the multiarch packages, that
# namespace also shows the sysroot's libraries and loader where an aarch64
# Debian system has them. Either way the program sees the paths it would see
# there. Elsewhere it runs under qemu alone.
set -eu
qemu=${OPTIONS_QEMU_AARCH64:-$(command -v qemu-aarch64-static)}
sysroot=${OPTIONS_AARCH64_SYSROOT:-/usr/aarch64-linux-gnu}
multiarch=/usr/lib/aarch64-linux-gnu
loader=ld-linux-aarch64.so.1

multiarch_installed() {
  [ -e "/usr/lib/$loader" ] && [ -e "$multiarch/libstdc++.so.6" ]
}

# In the namespace: the sysroot's libraries where the system has them.
place_libraries() {
  [ -d "$multiarch" ] && [ ! -e "/usr/lib/$loader" ] || return 1
  # A folder of our own for the loader's link, under the overlay of /usr/lib.
  mount -t tmpfs tmpfs "$multiarch" || return 1
  mkdir "$multiarch/layer"
  ln -s "aarch64-linux-gnu/$loader" "$multiarch/layer/$loader"
  mount -t overlay overlay -o "lowerdir=$multiarch/layer:/usr/lib" /usr/lib || return 1
  mount --bind "$sysroot/lib" "$multiarch"
}

register_qemu() {
  binfmt=/proc/sys/fs/binfmt_misc
  magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  mount -t binfmt_misc binfmt_misc "$binfmt" &&
    printf '%s' ":aarch64:M::$magic:$mask:$qemu:F" >"$binfmt/register"
}

if [ "${1-}" = --in-namespace ]; then
  shift
  multiarch_installed || place_libraries 2>/dev/null || export QEMU_LD_PREFIX="$sysroot"
  register_qemu 2>/dev/null || true
  exec "$qemu" "$@"
fi

if unshare --user --map-root-user --mount true 2>/dev/null; then
  exec unshare --user --map-root-user --mount "$0" --in-namespace "$@"
fi
multiarch_installed || export QEMU_LD_PREFIX="$sysroot"
exec "$qemu" "$@"
