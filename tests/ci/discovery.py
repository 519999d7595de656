#!/usr/bin/env python3
"""CTest discovery as a user meets it: the package installed into a
temporary prefix, a project that calls options_discover_tests on a program
of its own, and ctest reporting exactly that program's tests with their
verdicts, by label too.

  discovery.py BUILD_DIR
"""

import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import target

HERE = pathlib.Path(__file__).resolve().parent
# CTest test -> its verdict.
EXPECTED = {
    "unit.unit::passes": "run",
    "unit.unit::fails": "fail",
    "unit.unit::throws": "fail",
    "unit.unit::a*b::c": "run",
    "unit.unit::aXb::c": "fail",
    "unit.unit::semi;colon [bracket": "run",
    "unit.unit::line\\x0Abreak": "run",
    "unit.gone": "fail",
}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **kwargs)


def verdicts(build, *args):
    """{test name: verdict} from ctest's own JUnit file."""
    report = build / "ctest.xml"
    run(["ctest", "--test-dir", str(build), "-j4", "--output-junit", str(report), *args])
    root = ElementTree.parse(report).getroot()
    return {case.get("name"): case.get("status") for case in root.iter("testcase")}


def main():
    build_dir = pathlib.Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        steps = [
            ["cmake", "--install", str(build_dir), "--prefix", str(work / "prefix")],
            ["cmake", "-S", str(HERE / "discovery"), "-B", str(work / "build"), "-G", "Ninja",
             f"-DCMAKE_PREFIX_PATH={work / 'prefix'}", "-DCMAKE_BUILD_TYPE=Debug",
             *target.configure_args(build_dir)],
            ["cmake", "--build", str(work / "build")],
        ]
        for step in steps:
            done = run(step)
            if done.returncode != 0:
                print(f"{' '.join(step)} failed:\n{done.stdout}{done.stderr}")
                return 1
        problems = []
        found = verdicts(work / "build")
        if found != EXPECTED:
            problems.append(f"ctest ran {found}\nexpected {EXPECTED}")
        if verdicts(work / "build", "-L", "fast") != EXPECTED:
            problems.append("ctest -L fast does not select every test")
        if verdicts(work / "build", "-LE", "unit") != {}:
            problems.append("ctest -LE unit still selects tests")
    print("\n".join(problems) or "ctest reports each test with its verdict")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
