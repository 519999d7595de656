#!/usr/bin/env python3
"""A report that cannot be written is not a success: the self-check program
with standard output on a full device, or closed, ends with status 1 and one
line on standard error, in the plain and the coloured mode. The line names
the error of the failing write itself, also when a test left errno at
another error afterwards.

  lost_report.py BUILD_DIR
"""

import sys

import golden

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


def main():
    failures = []
    for program, env, target, expected in CASES:
        _, stderr, status = golden.run({"program": program, "env": env, "stdout": target},
                                       sys.argv[1])
        if (status, stderr) != (1, expected):
            failures.append(f"{program} {env} to {target}: status {status}, stderr {stderr!r}")
    print("\n".join(failures) or "all runs as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
