"""The machine a build's programs are for, as the build's configuration
wrote it into `target.json`: its processor, the command that runs its
programs on this machine (an emulator for a cross build, nothing else for a
native one) and the toolchain file of nested builds. Every script that runs a built program builds its command line
here, as ctest does for a test whose command is a target.
"""

import json
import pathlib
import re


def _target(build_dir):
    path = pathlib.Path(build_dir) / "target.json"
    if not path.exists():
        return {"processor": "", "emulator": [], "toolchain": ""}
    return json.loads(path.read_text(encoding="utf-8"))


def command(build_dir, program, *args):
    """The command line that runs `program` (a path) with `args`."""
    return [*_target(build_dir)["emulator"], str(program), *args]


def emulated(build_dir):
    """Whether the build's programs run under an emulator here."""
    return bool(_target(build_dir)["emulator"])


def configure_args(build_dir):
    """What a nested CMake build needs to build for the same target."""
    toolchain = _target(build_dir)["toolchain"]
    return [f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"] if toolchain else []


def environment(build_dir, env):
    """`env` for a run of the target's programs: under an emulator, what is
    meant for the program's loader (LD_PRELOAD) goes to the emulated program
    only, not to the host programs that start the emulator."""
    if not emulated(build_dir) or "LD_PRELOAD" not in env:
        return env
    env = dict(env)
    env["QEMU_SET_ENV"] = "LD_PRELOAD=" + env.pop("LD_PRELOAD")
    return env


def without_emulator_messages(build_dir, stderr):
    """A run's standard error without what the emulator adds to it: qemu
    tells of a signal that ends the program, where a native run shows it in
    the exit status alone."""
    if not emulated(build_dir):
        return stderr
    return re.sub(rb"^qemu: uncaught target signal [^\n]*\n", b"", stderr, flags=re.M)


def processor(build_dir):
    """The target's processor, as CMake names it ("x86_64", "aarch64")."""
    return _target(build_dir)["processor"]


def skipped(what, reason):
    """Says, on standard output, that a case does not run here and why."""
    print(f"skipped: {what}: {reason}")
