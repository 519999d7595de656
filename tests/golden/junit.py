#!/usr/bin/env python3
"""The JUnit XML file of a run parses and says what the console said: the
same tests with the same statuses, and each failure's texts.

  junit.py BUILD_DIR
"""

import pathlib
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import golden


def unindent(line):
    # Failure texts stand behind four spaces; their own later lines do not.
    return line[4:] if line.startswith("    ") else line


def console_results(stdout):
    """[(test name, status, [failure lines before its result line])]"""
    results, pending = [], []
    for line in stdout.decode().split("\n")[2:]:
        result = re.fullmatch(r"  \[(OK|FAILED|SKIPPED)\] (.*)", line)
        if result:
            results.append((result.group(2), result.group(1), pending))
            pending = []
        elif line:
            pending.append(unindent(line))
    return results


def junit_results(path):
    root = ElementTree.parse(path).getroot()
    results = []
    for suite in root.iter("testsuite"):
        for case in suite.iter("testcase"):
            failures = case.findall("failure")
            texts = [unindent(line) for f in failures for line in f.text.split("\n") if line]
            status = "FAILED" if failures else "OK"
            results.append((case.get("name"), status, texts))
    return root, results


def main():
    build_dir = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "report.xml"
        case = {"program": "fixtures/checks", "env": {"ZUTTEST_JUNIT_XML": str(path)}}
        stdout, _, status = golden.run(case, build_dir)
        plain, _, _ = golden.run({"program": "fixtures/checks"}, build_dir)
        if stdout != plain:
            problems.append("the console report changed with the JUnit reporter")
        root, results = junit_results(path)
        if results != console_results(stdout):
            problems.append(f"JUnit results differ:\n{results}\n{console_results(stdout)}")
        suite = root.find("testsuite")
        if suite.get("failures") != str(sum(r[1] == "FAILED" for r in results)):
            problems.append("the failure count is wrong")

        aborted = pathlib.Path(folder) / "aborted.xml"
        env = {"ZUTTEST_JUNIT_XML": str(aborted), "ZUTTEST_ABORT_ON_ERROR": ""}
        golden.run({"program": "fixtures/checks", "env": env}, build_dir)
        if list(pathlib.Path(folder).glob("aborted*")):
            problems.append("an interrupted run left a file behind")
    print("\n".join(problems) or "the JUnit file says what the console said")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
