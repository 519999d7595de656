#!/usr/bin/env python3
"""The JUnit XML file of a run: it keeps the rules of the JUnit schema that
CI servers validate against, says what the console said, and is there, and
right, in the runs that end early.

  junit.py BUILD_DIR [--crash]

With --crash, only the run that stops on a fatal signal is checked.
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import golden
from junit_schema import schema_errors
import target

COUNT = re.compile(r"0|[1-9][0-9]*")
TIME = re.compile(r"[0-9]+\.[0-9]{3}")
TIMESTAMP = re.compile(r"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")

# Element -> (required attributes, further allowed attributes, child order).
SCHEMA = {
    "testsuites": ({"name", "tests", "failures", "errors", "time"}, {"disabled"},
                   ["testsuite"]),
    "testsuite": ({"name", "tests", "failures", "errors", "skipped", "time", "timestamp"},
                  {"hostname", "id", "package", "disabled"},
                  ["properties", "testcase", "system-out", "system-err"]),
    "testcase": ({"name", "classname", "time"}, {"assertions", "status"},
                 ["skipped", ("error", "failure"), "system-out", "system-err"]),
    "error": ({"message", "type"}, set(), []),
    "failure": ({"message"}, {"type"}, []),
    "skipped": (set(), {"message"}, []),
}
FORMATS = {"tests": COUNT, "failures": COUNT, "errors": COUNT, "skipped": COUNT, "time": TIME,
           "timestamp": TIMESTAMP}


def schema_problems(element, where="testsuites"):
    """The schema's rules, element by element: attributes, their forms, and
    which children come in which order."""
    problems = []
    required, allowed, order = SCHEMA[element.tag]
    attributes = set(element.attrib)
    if required - attributes:
        problems.append(f"{where}: lacks {sorted(required - attributes)}")
    if attributes - required - allowed:
        problems.append(f"{where}: does not allow {sorted(attributes - required - allowed)}")
    for name, value in element.attrib.items():
        if name in FORMATS and not FORMATS[name].fullmatch(value):
            problems.append(f"{where}: {name}={value!r}")
    # A tuple is one rank: failures and errors come in the order they happened.
    ranks = [next((i for i, names in enumerate(order)
                   if child.tag in (names if isinstance(names, tuple) else (names,))), -1)
             for child in element]
    if -1 in ranks or ranks != sorted(ranks):
        problems.append(f"{where}: children {[c.tag for c in element]}")
    for child in element:
        if child.tag in SCHEMA:
            problems += schema_problems(child, f"{where}/{child.tag}[{child.get('name', '')}]")
    return problems


def count_problems(root):
    """Each suite's counts are its test cases', and the root's their sums."""
    problems, totals = [], {"tests": 0, "failures": 0, "errors": 0}
    for suite in root.iter("testsuite"):
        cases = suite.findall("testcase")
        errors = sum(1 for c in cases if c.find("error") is not None)
        failures = sum(1 for c in cases if c.find("error") is None and c.find("failure") is not None)
        skipped = sum(1 for c in cases if c.find("skipped") is not None)
        counted = {"tests": len(cases), "failures": failures, "errors": errors, "skipped": skipped}
        for name, value in counted.items():
            if suite.get(name) != str(value):
                problems.append(f"suite {suite.get('name')}: {name}={suite.get(name)}, not {value}")
            if name in totals:
                totals[name] += value
    for name, value in totals.items():
        if root.get(name) != str(value):
            problems.append(f"testsuites: {name}={root.get(name)}, not {value}")
    return problems


def unindent(line):
    # Failure texts stand behind four spaces; their own later lines do not.
    return line[4:] if line.startswith("    ") else line


def console_results(stdout):
    """[(test name, status, [failure lines before its result line])]"""
    results, pending = [], []
    for line in stdout.decode().split("\n"):
        result = re.fullmatch(r"  \[(OK|FAILED|SKIPPED)\] (.*)", line)
        if result:
            results.append((result.group(2), result.group(1), pending))
            pending = []
        elif line and not line.startswith("[Suite] "):
            pending.append(unindent(line))
    return results


def junit_results(root):
    results = []
    for case in root.iter("testcase"):
        reported = case.findall("error") + case.findall("failure")
        texts = [unindent(line) for r in reported for line in r.text.split("\n") if line]
        results.append((case.get("name"), "FAILED" if reported else "OK", texts))
    return results


def run(program, build_dir, env, args=()):
    return golden.run({"program": program, "env": env, "args": list(args)}, build_dir)


def valid_report(path, problems, row):
    """The parsed report, after its schema and count checks; None when
    there is none."""
    if not path.exists():
        problems.append(f"{row}: no report at {path}")
        return None
    errors = schema_errors(path)
    if errors:
        problems.append(f"{row}: not valid against the schema: {errors}")
        return None
    root = ElementTree.parse(path).getroot()
    problems += [f"{row}: {p}" for p in schema_problems(root) + count_problems(root)]
    return root


def check_reports(build_dir, folder, problems):
    """A whole run of each fixture: the console unchanged, the report valid
    and saying the same."""
    for program in ("fixtures/checks", "fixtures/ci", "fixtures/threads", "options"):
        path = folder / (program.replace("/", "_") + ".xml")
        stdout, _, _ = run(program, build_dir, {"ZUTTEST_JUNIT_XML": str(path)})
        plain, _, _ = run(program, build_dir, {})
        if stdout != plain:
            problems.append(f"{program}: the console report changed with the JUnit reporter")
        root = valid_report(path, problems, program)
        # The console shows a name with a line break on two lines.
        if program == "fixtures/ci":
            continue
        reported, printed = (junit_results(root) if root is not None else []), console_results(stdout)
        # A nested suite is a suite of its own in the report, after the one
        # it runs in, whose later tests come first there.
        if program == "fixtures/threads":
            reported, printed = sorted(reported), sorted(printed)
        if root is not None and reported != printed:
            problems.append(f"{program}: results differ:\n{junit_results(root)}\n"
                            f"{console_results(stdout)}")


def check_elements(build_dir, folder, problems):
    """An escaped exception is an <error> with its message and kind; names
    with markup and line breaks come back as they were."""
    path = folder / "elements.xml"
    run("fixtures/ci", build_dir, {"ZUTTEST_JUNIT_XML": str(path)})
    root = valid_report(path, problems, "elements")
    if root is None:
        return
    cases = {c.get("name"): c for c in root.iter("testcase")}
    error = cases["throws"].find("error")
    expected = ("over- or underflow [OverflowDefect]", "OverflowDefect")
    if error is None or (error.get("message"), error.get("type")) != expected:
        problems.append(f"throws: {ElementTree.tostring(cases['throws'])}")
    elif not error.text.endswith("Unhandled exception: over- or underflow [OverflowDefect]\n"):
        problems.append(f"throws: the error's text {error.text!r}")
    failure = cases["fails"].find("failure")
    if failure is None or not re.fullmatch(r"tests/fixtures/ci\.cpp\(\d+, \d+\): Check failed: "
                                           r"1 \+ 1 == 3", failure.get("message")):
        problems.append(f"fails: {ElementTree.tostring(cases['fails'])}")
    for name in ("line\nbreak \\ end", '<xml & "quotes">', "a*b::c"):
        if name not in cases:
            problems.append(f"no test case named {name!r}: {sorted(cases)}")
    markup = cases.get('<xml & "quotes">')
    if markup is not None and "\\x01" not in markup.find("failure").text:
        problems.append(f"a control byte: {markup.find('failure').text!r}")
    # Characters that XML 1.0 does not allow are written as their bytes.
    not_xml = cases.get("not XML \\xEF\\xBF\\xBF")
    if not_xml is None or not not_xml.find("failure").text.endswith(
            ") was \\xEF\\xBF\\xBE\n"):
        problems.append(f"U+FFFF and U+FFFE: {sorted(cases)}")
    # A failure and then an error, in the order they happened.
    both = cases.get("fails, then throws")
    if both is None or [child.tag for child in both] != ["failure", "error"]:
        problems.append(f"fails, then throws: {both and [child.tag for child in both]}")


def check_abort(build_dir, folder, problems):
    """An aborted run writes the report of what ran, the aborting test failed."""
    path = folder / "aborted.xml"
    path.write_text("<testsuites/>")  # an earlier run's
    env = {"ZUTTEST_JUNIT_XML": str(path), "ZUTTEST_ABORT_ON_ERROR": ""}
    _, _, status = run("fixtures/ci", build_dir, env)
    root = valid_report(path, problems, "aborted")
    if root is not None:
        results = [(name, state) for name, state, _ in junit_results(root)]
        if (results, status) != ([("passes", "OK"), ("fails", "FAILED")], 1):
            problems.append(f"aborted: {results}, status {status}")
    if list(folder.glob("aborted.xml.tmp*")):
        problems.append("aborted: a temporary file was left behind")


def check_outside(build_dir, folder, problems):
    """A check that fails outside any test fails the run, and the report
    shows it in a test case of its own."""
    path = folder / "outside.xml"
    env = {"ZUTTEST_JUNIT_XML": str(path), "OUTSIDE_A_TEST": ""}
    _, _, status = run("fixtures/run_result", build_dir, env)
    root = valid_report(path, problems, "outside")
    if root is None:
        return
    results = [(name, state, len(texts)) for name, state, texts in junit_results(root)]
    expected = [("passes", "OK", 0), ("opens a missing file", "OK", 0),
                ("(outside any test)", "FAILED", 2), ("(outside any test)", "FAILED", 1)]
    if (results, status) != (expected, 1):
        problems.append(f"outside: {results}, status {status}")


def check_unwritable(build_dir, folder, problems):
    """A report that cannot be written: one line on standard error, status 1,
    also for a run whose tests all pass."""
    (folder / "file").write_text("")
    path = folder / "file" / "report.xml"
    out, err, status = run("fixtures/ci", build_dir, {"ZUTTEST_JUNIT_XML": str(path)}, ["more::*"])
    plain, _, _ = run("fixtures/ci", build_dir, {}, ["more::*"])
    expected = f"Error: cannot write the JUnit report {path}\n".encode()
    if (out, err, status) != (plain, expected, 1):
        problems.append(f"unwritable: status {status}, stderr {err!r}")
    # A folder named without its "/" is not a report to replace.
    (folder / "empty").mkdir()
    path = folder / "empty"
    _, err, status = run("fixtures/ci", build_dir, {"ZUTTEST_JUNIT_XML": str(path)}, ["more::*"])
    expected = f"Error: cannot write the JUnit report {path}\n".encode()
    if (err, status, path.is_dir()) != (expected, 1, True):
        problems.append(f"a folder as the path: status {status}, stderr {err!r}")


def check_folder(build_dir, folder, problems):
    """A path ending in "/" is a folder with one report per program, also
    for programs that run at the same time."""
    reports = folder / "reports"
    env = {"PATH": "/usr/bin:/bin", "ZUTTEST_JUNIT_XML": f"{reports}/"}
    programs = ["fixtures/checks", "fixtures/ci"]
    running = [subprocess.Popen(target.command(build_dir, pathlib.Path(build_dir) / p), env=env,
                                stdout=subprocess.DEVNULL) for p in programs]
    for process in running:
        process.wait(golden.TIMEOUT)
    names = sorted(p.name for p in reports.iterdir())
    if names != ["ci.xml", "options.xml"]:
        problems.append(f"folder: {names}")
    for name in names:
        root = valid_report(reports / name, problems, f"folder {name}")
        if root is not None and root.get("name") != name.removesuffix(".xml"):
            problems.append(f"folder {name}: testsuites named {root.get('name')}")


# Listed names that a report writes otherwise: the listing escapes a line
# break and a backslash, the report the characters XML cannot hold.
REPORTED_AS = {"ci::line\\x0Abreak \\x5C end": "ci::line\nbreak \\ end",
               "ci::not XML \uffff": "ci::not XML \\xEF\\xBF\\xBF"}


def check_processes(build_dir, folder, problems):
    """A process per test, as CTest runs them (exact filters, side by side,
    twice over): the folder then holds every test once with its verdict,
    each in a report of its own holding only the suite it ran in."""
    reports = folder / "per-test"
    program = pathlib.Path(build_dir) / "fixtures/ci"
    env = {"PATH": "/usr/bin:/bin", "ZUTTEST_JUNIT_XML": f"{reports}/",
           "ZUTTEST_EXACT_FILTERS": ""}
    listed = subprocess.run(target.command(build_dir, program),
                            env={"PATH": "/usr/bin:/bin", "ZUTTEST_LIST_TESTS": ""},
                            capture_output=True, check=True).stdout.decode().splitlines()
    for _ in range(2):
        running = [(name, subprocess.Popen(target.command(build_dir, program, name), env=env,
                                           stdout=subprocess.DEVNULL)) for name in listed]
        verdicts = {name: process.wait(golden.TIMEOUT) for name, process in running}
    found = {}
    for path in sorted(reports.iterdir()):
        root = valid_report(path, problems, f"per-test {path.name}")
        if root is None:
            continue
        suites = [suite.get("name") for suite in root.iter("testsuite")]
        for suite in root.iter("testsuite"):
            for case in suite.iter("testcase"):
                name = f"{suite.get('name')}::{case.get('name')}"
                failed = case.find("failure") is not None or case.find("error") is not None
                found.setdefault(name, []).append((failed, suites))
    for name in listed:
        cases = found.pop(REPORTED_AS.get(name, name), None)
        suite = name.split("::")[0]
        if cases != [(verdicts[name] != 0, [suite])]:
            problems.append(f"per-test {name!r}: {cases}, exit status {verdicts[name]}")
    if found:
        problems.append(f"per-test: reports of tests not listed: {sorted(found)}")


def check_missing(build_dir, folder, problems):
    """A process whose exact filters name a test that no longer exists fails,
    and its report says so with an error case of that name: a CI server that
    reads only the report must not see green."""
    path = folder / "missing.xml"
    env = {"ZUTTEST_JUNIT_XML": str(path), "ZUTTEST_EXACT_FILTERS": ""}
    _, err, status = run("fixtures/ci", build_dir, env, ["ci::passes", "ci::gone", "gone"])
    if status != 1 or b"no test is named ci::gone" not in err:
        problems.append(f"missing: status {status}, stderr {err!r}")
    root = valid_report(path, problems, "missing")
    if root is None:
        return
    cases = [(suite.get("name"), case.get("name"), [c.tag for c in case])
             for suite in root.iter("testsuite") for case in suite.iter("testcase")]
    expected = [("ci", "passes", []), ("ci", "gone", ["error"]), ("", "gone", ["error"])]
    if cases != expected or root.get("errors") != "2":
        problems.append(f"missing: cases {cases}, errors {root.get('errors')}")


def check_crash(build_dir, folder, problems):
    """A run that stops on a fatal signal outside any test leaves the report
    of what ran, and the stop as an error where it happened: not an earlier
    run's report, and none that reads green."""
    path = folder / "crashed.xml"
    path.write_text('<testsuites><testsuite name="ci" tests="0"/></testsuites>')
    env = {"ZUTTEST_JUNIT_XML": str(path), "CI_FIXTURE_CRASH": ""}
    _, err, status = run("fixtures/ci", build_dir, env, ["more::*", "ci::passes"])
    if status != 1 or b"SIGSEGV" not in err:
        problems.append(f"crash: status {status}, stderr {err!r}")
    root = valid_report(path, problems, "crash")
    if root is None:
        return
    cases = [(s.get("name"), c.get("name"), [(e.tag, e.get("message")) for e in c])
             for s in root.iter("testsuite") for c in s.iter("testcase")]
    stop = ("error", "SIGSEGV: Illegal storage access. (Attempt to read from nil?)")
    if cases != [("ci", "passes", []), ("more", "(outside any test)", [stop])]:
        problems.append(f"crash: {cases}")


def main():
    build_dir = sys.argv[1]
    checks = [check_crash] if "--crash" in sys.argv[2:] else [
        check_reports, check_elements, check_abort, check_outside, check_unwritable, check_folder,
        check_processes, check_missing]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for check in checks:
            check(build_dir, pathlib.Path(folder), problems)
    print("\n".join(problems) or "the JUnit reports as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
