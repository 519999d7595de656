#!/usr/bin/env python3
"""CTest discovery as a user meets it: the package installed into a
temporary prefix, a project that calls options_discover_tests on a program
of its own, and ctest reporting exactly that program's tests with their
verdicts, by label too; the JUnit folder form under `ctest -j 8`, twice in
a row, holding each test once with the verdict CTest gives, every file
valid against the schema; the direct run, the listing and CTest agreeing on
a test written inside a test; and under a multi-config generator, each
configuration running its own program.

  discovery.py BUILD_DIR
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from junit_schema import schema_errors  # noqa: E402
import target  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
# U+FFFF in a name, as ctest's own report writes it.
NOT_XML = "[NON-XML-CHAR-0xFFFF]"
# CTest test -> its verdict.
EXPECTED = {
    "unit.unit::passes": "run",
    "unit.unit::skips": "notrun",
    "unit.unit::fails": "fail",
    "unit.unit::throws": "fail",
    "unit.unit::a*b::c": "run",
    "unit.unit::aXb::c": "fail",
    "unit.unit::semi;colon [bracket": "run",
    "unit.unit::line\\x0Abreak": "run",
    f"unit.unit::not XML {NOT_XML}": "run",
    "unit.unit::fails in a thread": "fail",
    "unit.unit::fails in eight threads": "fail",
    "unit.unit::passes in eight threads": "run",
    "unit.unit::outer": "fail",
    "unit.unit::fails, then exits": "fail",
    "unit.unit::exits": "fail",
    "unit.unit::crashes": "fail",
    "unit.unit::requires in a thread": "fail",
    "unit.unit::debug only": "run",
    "unit.gone": "fail",
}
RELEASE = {("unit.unit::release only" if name == "unit.unit::debug only" else name): verdict
           for name, verdict in EXPECTED.items()}
# CTest names whose test our reports name otherwise.
REPORTED_AS = {"unit.unit::line\\x0Abreak": "unit::line\nbreak", "unit.gone": "unit::gone",
               f"unit.unit::not XML {NOT_XML}": "unit::not XML \\xEF\\xBF\\xBF"}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=600,
                          **kwargs)


def verdicts(build, *args, env=None):
    """{test name: verdict} from ctest's own JUnit file."""
    report = build / "ctest.xml"
    run(["ctest", "--test-dir", str(build), "-j8", "--output-junit", str(report), *args],
        env=env)
    root = ElementTree.parse(report).getroot()
    return {case.get("name"): case.get("status") for case in root.iter("testcase")}


def build(source, work, name, *args, configs=("Debug",)):
    steps = [["cmake", "-S", str(source), "-B", str(work / name), *args,
              f"-DCMAKE_PREFIX_PATH={work / 'prefix'}"]]
    steps += [["cmake", "--build", str(work / name), "--config", config] for config in configs]
    for step in steps:
        done = run(step)
        if done.returncode != 0:
            return f"{' '.join(step)} failed:\n{done.stdout}{done.stderr}"
    return ""


def report_problems(folder, ctest_verdicts):
    """Every report valid, and together each test once with CTest's verdict."""
    problems, reported = [], {}
    for path in sorted(folder.iterdir()):
        errors = schema_errors(path)
        if errors:
            problems.append(f"{path.name}: {errors}")
            continue
        for suite in ElementTree.parse(path).getroot().iter("testsuite"):
            for case in suite.iter("testcase"):
                failed = case.find("failure") is not None or case.find("error") is not None
                skipped = case.find("skipped") is not None
                if skipped and case.find("skipped").get("message") != "not here":
                    problems.append(f"{path.name}: {case.get('name')} skipped without its reason")
                reported.setdefault(f"{suite.get('name')}::{case.get('name')}", []).append(
                    "fail" if failed else "notrun" if skipped else "run")
    # "unit.gone" names a test that no longer exists: its report holds an
    # error case of that name, as CTest fails it.
    for name, verdict in ctest_verdicts.items():
        test = REPORTED_AS.get(name, name.removeprefix("unit."))
        if reported.pop(test, None) != [verdict]:
            problems.append(f"{test!r}: the reports say {reported.get(test)}, ctest {verdict}")
    if reported:
        problems.append(f"reports of tests that ctest did not run: {reported}")
    return problems


def nesting_problems(build_dir, program):
    """The direct run and the listing agree with CTest: "inner" is no test."""
    problems = []
    listing = run(target.command(build_dir, program),
                  env=dict(os.environ, ZUTTEST_LIST_TESTS="")).stdout.splitlines()
    if "unit::outer" not in listing or any("inner" in line for line in listing):
        problems.append(f"the listing: {listing}")
    direct = run(target.command(build_dir, program, "unit::outer"))
    results = [line for line in direct.stdout.splitlines() if line.startswith("  [")]
    if results != ["  [FAILED] outer"] or direct.returncode != 1:
        problems.append(f"the direct run: {direct.returncode} {direct.stdout}")
    return problems


def main():
    build_dir = pathlib.Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        done = run(["cmake", "--install", str(build_dir), "--prefix", str(work / "prefix")])
        failed = done.returncode != 0 and f"install failed:\n{done.stdout}{done.stderr}"
        failed = failed or build(HERE / "discovery", work, "build", "-G", "Ninja",
                                 "-DCMAKE_BUILD_TYPE=Debug",
                                 *target.configure_args(build_dir))
        if failed:
            print(failed)
            return 1
        problems = []
        found = verdicts(work / "build")
        if found != EXPECTED:
            problems.append(f"ctest ran {found}\nexpected {EXPECTED}")
        if verdicts(work / "build", "-L", "fast") != EXPECTED:
            problems.append("ctest -L fast does not select every test")
        if verdicts(work / "build", "-LE", "unit") != {}:
            problems.append("ctest -LE unit still selects tests")
        reports = work / "reports"
        env = dict(os.environ, ZUTTEST_JUNIT_XML=f"{reports}/")
        for turn in ("first", "second"):
            found = verdicts(work / "build", env=env)
            problems += [f"{turn} run with reports: {p}" for p in report_problems(reports, found)]
        problems += nesting_problems(build_dir, work / "build" / "unit_tests")

        # Listed when ctest runs, not by the build.
        failed = build(HERE / "discovery", work, "pretest", "-G", "Ninja",
                       "-DCMAKE_BUILD_TYPE=Debug", "-DUNIT_DISCOVERY_MODE=PRE_TEST",
                       *target.configure_args(build_dir))
        listed = work / "pretest" / "unit_tests_tests.cmake"
        if failed or listed.exists():
            problems.append(failed or "PRE_TEST: the build listed the tests")
        else:
            found = verdicts(work / "pretest")
            if found != EXPECTED or not listed.exists():
                problems.append(f"PRE_TEST: ctest ran {found}\nexpected {EXPECTED}")

        failed = build(HERE / "discovery", work, "multi", "-G", "Ninja Multi-Config",
                       *target.configure_args(build_dir), configs=("Debug", "Release"))
        if failed:
            problems.append(failed)
        else:
            for config, expected in (("Debug", EXPECTED), ("Release", RELEASE)):
                found = verdicts(work / "multi", "-C", config)
                if found != expected:
                    problems.append(f"ctest -C {config} ran {found}\nexpected {expected}")
    print("\n".join(problems) or "ctest reports each test with its verdict, in every layout")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
