#!/usr/bin/env python3
"""Discovery's cost per test: options_discover_tests's step after the build
(the listing, and the CTest script made from it) for a program of 10,000
tests against one of 1,000. Linear discovery gives a ratio near 10.

  discovery.py BUILD_DIR   (a bench build that has many_tests)
"""

import pathlib
import subprocess
import sys
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[1]
MODULE = REPO / "cmake" / "OptionsDiscoverTests.cmake"


def discovery_seconds(program, count, folder, runs=3):
    settings = folder / f"settings_{count}.cmake"
    tests = folder / f"tests_{count}.cmake"
    settings.write_text(
        "set(discovery_TEST_PREFIX [==[]==])\nset(discovery_TEST_SUFFIX [==[]==])\n"
        f"set(discovery_WORKING_DIRECTORY [==[{folder}]==])\nset(discovery_DISCOVERY_TIMEOUT 600)\n"
        "set(discovery_LABELS [==[]==])\nset(discovery_PROPERTIES [==[]==])\n"
        f"set(discovery_EXECUTABLE [==[{program}]==])\nset(discovery_EMULATOR [==[]==])\n"
        f"set(discovery_TESTS_FILE [==[{tests}]==])\n")
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(["cmake", f"-DOPTIONS_DISCOVERY_SETTINGS={settings}", "-P", str(MODULE)],
                       env={"PATH": "/usr/bin:/bin", "MANY_TESTS": str(count)}, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    listed = tests.read_text().count("add_test(")
    if listed != count:
        raise SystemExit(f"discovery listed {listed} tests of {count}")
    return best


def main():
    program = pathlib.Path(sys.argv[1]) / "many_tests"
    with tempfile.TemporaryDirectory() as name:
        few = discovery_seconds(program, 1000, pathlib.Path(name))
        many = discovery_seconds(program, 10000, pathlib.Path(name))
    print(f"Discovery: 1,000 tests {few:.2f} s, 10,000 tests {many:.2f} s, "
          f"ratio {many / few:.1f} (linear: about 10)")


if __name__ == "__main__":
    main()
