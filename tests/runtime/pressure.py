#!/usr/bin/env python3
"""Traces in a small address space: a frame whose debug information cannot
be read for want of memory shows as module and offset, and `addr2line -e
<module> <offset>` names the file and line that the trace shows with memory
enough; never a routine without its file and line, never no trace. A raise
(named in the program) and a signal (named by the namer process), each at
several limits, against the same run without a limit.

  pressure.py BUILD_DIR
"""

import pathlib
import re
import resource
import subprocess
import sys

CASES = [("unhandled", ["empty-message"]), ("fatal", ["SIGSEGV"])]
LIMITS_KIB = [12000, 20000, 60000]
NAMED = re.compile(r"^(\S+)\((\d+)\) (.+)$")
OFFSET = re.compile(r"^(\S+) +(0x[0-9a-f]+)$")


def run(program, args, limit_kib=None):
    def limit():
        if limit_kib is not None:
            size = limit_kib * 1024
            resource.setrlimit(resource.RLIMIT_AS, (size, size))

    done = subprocess.run([str(program), *args], capture_output=True, text=True,
                          preexec_fn=limit, timeout=60, check=False)
    return done.returncode, done.stderr.splitlines()


def source_line(module, offset):
    """(file, line) that addr2line reads at `offset` of `module`."""
    text = subprocess.run(["addr2line", "-e", str(module), offset], capture_output=True,
                          text=True, check=True).stdout.strip()
    place = re.match(r"^(.*):(\d+)", text)
    return (place.group(1), int(place.group(2))) if place else (text, 0)


def mismatch(folder, expected, found):
    """What is wrong with the line `found` where `expected` stood."""
    if found == expected:
        return None
    named = NAMED.match(expected)
    offset = OFFSET.match(found)
    if named is None or offset is None:
        return f"expected {expected!r}, found {found!r}"
    module, address = offset.groups()
    file, line = source_line(folder / module, address)
    if not file.endswith("/" + named.group(1)) or line != int(named.group(2)):
        return f"{found!r}: addr2line says {file}:{line}, expected {expected!r}"
    return None


def main():
    folder = pathlib.Path(sys.argv[1]) / "fixtures" / "runtime"
    failures = []
    fallbacks = 0
    for name, args in CASES:
        status, expected = run(folder / name, args)
        # A build without debug information shows routines alone: there
        # is nothing to lose, and the runs must agree all the same.
        if not any(NAMED.match(line) or line.startswith(name + " ") for line in expected):
            failures.append(f"{name} {args}: no trace with memory enough: {expected}")
            continue
        for limit_kib in LIMITS_KIB:
            found_status, found = run(folder / name, args, limit_kib)
            where = f"{name} {' '.join(args)} under {limit_kib} KiB"
            if found_status != status or len(found) != len(expected):
                failures.append(f"{where}: status {found_status}, lines\n  " + "\n  ".join(found))
                continue
            for want, got in zip(expected, found):
                fallbacks += OFFSET.match(got) is not None and got != want
                if (problem := mismatch(folder, want, got)) is not None:
                    failures.append(f"{where}: {problem}")
    for failure in failures:
        print(failure)
    print(f"{fallbacks} frames shown as module and offset")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
