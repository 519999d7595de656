#!/usr/bin/env python3
"""The headers a test file includes stay light: compiled alone with -H, the
standard headers that this repository's headers include directly must all be
among the few cheap ones, so that a file of tests costs about its own code.
The lightest one, of suites, tests and checks, includes fewer still: no
<type_traits>, <iosfwd> or <cstddef>, which cost more than a file of one
check; libstdc++'s forward declarations of the string are allowed.

  light_header.py CXX [FLAG...]
"""

import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIGHTEST = {"cstdint", "source_location", "stringfwd.h"}
HEADERS = {
    "harness/basic_test.hpp": LIGHTEST,
    "harness/test.hpp": LIGHTEST | {"cstddef", "type_traits", "iosfwd"},
}


def included(header, compiler, flags):
    """(includer, header) for every header the compiler opens; the includer
    of a top-level one is None, the file compiled."""
    run = subprocess.run(
        [compiler, *flags, "-std=c++20", "-H", "-fsyntax-only", f"-I{ROOT}", "-x", "c++", "-"],
        input=f'#include "{header}"\n', capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"{header} does not compile alone:\n{run.stderr}")
    stack = []
    for line in run.stderr.splitlines():
        dots, _, path = line.partition(" ")
        if not dots or set(dots) != {"."}:
            continue
        depth = len(dots)
        del stack[depth - 1:]
        yield (stack[-1] if stack else None), pathlib.Path(path).resolve()
        stack.append(pathlib.Path(path).resolve())


def ours(path):
    return path is None or ROOT in path.parents


def main():
    status = 0
    for top, allowed in HEADERS.items():
        heavy = sorted({(header.name, str(includer.relative_to(ROOT)))
                        for includer, header in included(top, sys.argv[1], sys.argv[2:])
                        if ours(includer) and not ours(header) and header.name not in allowed})
        for name, includer in heavy:
            print(f"{top}: {includer} includes <{name}>")
        status |= 1 if heavy else 0
    return status


if __name__ == "__main__":
    sys.exit(main())
