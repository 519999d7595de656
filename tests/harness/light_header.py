#!/usr/bin/env python3
"""The header a test file includes stays light: compiled alone with -H, the
standard headers that this repository's headers include directly must all be
among the few cheap ones, so that a file of tests costs about its own code.

  light_header.py CXX [FLAG...]
"""

import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADER = "harness/test.hpp"
ALLOWED = {"cstddef", "cstdint", "type_traits", "iosfwd", "source_location"}


def included(compiler, flags):
    """(includer, header) for every header the compiler opens; the includer
    of a top-level one is None, the file compiled."""
    run = subprocess.run(
        [compiler, *flags, "-std=c++20", "-H", "-fsyntax-only", f"-I{ROOT}", "-x", "c++", "-"],
        input=f'#include "{HEADER}"\n', capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"{HEADER} does not compile alone:\n{run.stderr}")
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
    heavy = sorted({(header.name, str(includer.relative_to(ROOT)))
                    for includer, header in included(sys.argv[1], sys.argv[2:])
                    if ours(includer) and not ours(header) and header.name not in ALLOWED})
    for name, includer in heavy:
        print(f"{includer} includes <{name}>")
    return 1 if heavy else 0


if __name__ == "__main__":
    sys.exit(main())
