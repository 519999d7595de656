#!/usr/bin/env python3
"""A report that cannot be written is not a success: the self-check program
with standard output on a full device, or closed, ends with status 1 and one
line on standard error, in the plain and the coloured mode. The line names
the error of the failing write itself, also when a test left errno at
another error afterwards.

  lost_report.py BUILD_DIR
"""

import os
import pathlib
import subprocess
import sys

NO_SPACE = b"Error: the report could not be written to standard output: No space left on device\n"
BAD_DESCRIPTOR = b"Error: the report could not be written to standard output: Bad file descriptor\n"

# (program, environment, where standard output goes, expected standard error)
CASES = [
    ("options", {}, "full", NO_SPACE),
    ("options", {"ZUTTEST_COLOR": "always"}, "full", NO_SPACE),
    ("options", {"ZUTTEST_OUTPUT_LVL": "PRINT_NONE"}, "full", NO_SPACE),
    ("options", {}, "closed", BAD_DESCRIPTOR),
    ("options", {"ZUTTEST_COLOR": "always"}, "closed", BAD_DESCRIPTOR),
    # A test fails to open a missing file after the header was lost.
    ("fixtures/run_result", {"ZUTTEST_OUTPUT_LVL": "PRINT_NONE"}, "full", NO_SPACE),
    ("fixtures/run_result", {"ZUTTEST_OUTPUT_LVL": "PRINT_NONE"}, "closed", BAD_DESCRIPTOR),
]


def run(program, env, target):
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **env}
    if target == "full":
        with open("/dev/full", "wb") as full:
            done = subprocess.run([program], env=environment, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
    else:
        # Close descriptor 1 in the child before it starts.
        done = subprocess.run([program], env=environment, stderr=subprocess.PIPE, timeout=60,
                              preexec_fn=lambda: os.close(1))
    return done.returncode, done.stderr


def main():
    failures = []
    for program, env, target, expected in CASES:
        status, stderr = run(str(pathlib.Path(sys.argv[1]) / program), env, target)
        if (status, stderr) != (1, expected):
            failures.append(f"{program} {env} to {target}: status {status}, stderr {stderr!r}")
    print("\n".join(failures) or "all runs as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
