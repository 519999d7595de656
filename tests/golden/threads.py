#!/usr/bin/env python3
"""Eight threads that each fail 250 checks at once inside one test: every
failure reaches the console and the JUnit report whole, none lost and none
mixed with another's, and the test, the report and the exit status say
FAILED.

  threads.py BUILD_DIR
"""

import pathlib
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import golden
from junit_schema import schema_errors

THREADS, CHECKS = 8, 250
CHECK_LINE = re.compile(r"tests/fixtures/threads\.cpp\(\d+, \d+\): Check failed: sum == 5")


def console_problems(stdout):
    lines = stdout.decode().split("\n")
    start = lines.index("  [OK] passes in a thread") + 1
    end = lines.index("  [FAILED] fails in eight threads")
    failures = lines[start:end]
    pairs = [failures[i:i + 2] for i in range(0, len(failures), 2)]
    whole = all(len(p) == 2 and CHECK_LINE.fullmatch(p[0][4:]) and p[1] == "    sum was 4"
                for p in pairs)
    if len(pairs) != THREADS * CHECKS or not whole:
        return [f"the console shows {len(pairs)} failures, whole: {whole}"]
    return []


def report_problems(path):
    errors = schema_errors(path)
    if errors:
        return [f"the report is not valid: {errors}"]
    cases = {c.get("name"): c for c in ElementTree.parse(path).getroot().iter("testcase")}
    failures = cases["fails in eight threads"].findall("failure")
    whole = all(len(f.text.split("\n")) == 3 and f.text.endswith("\nsum was 4\n") for f in failures)
    if len(failures) != THREADS * CHECKS or not whole:
        return [f"the report holds {len(failures)} failures, whole: {whole}"]
    return []


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "threads.xml"
        env = {"THREAD_CHECKS": str(CHECKS), "ZUTTEST_JUNIT_XML": str(path)}
        stdout, stderr, status = golden.run({"program": "fixtures/threads", "env": env},
                                            sys.argv[1])
        problems = console_problems(stdout) + report_problems(path)
    if (status, stderr) != (1, b""):
        problems.append(f"exit status {status}, stderr {stderr[:2000]!r}")
    print("\n".join(problems) or f"{THREADS * CHECKS} failures from {THREADS} threads, each whole")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
