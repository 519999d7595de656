#!/usr/bin/env python3
"""Tables of command lines and environments run against the self-check
program: which tests each filter selects, and which console settings each
environment gives.

  selection.py BUILD_DIR
"""

import sys

import golden
from self_check import COLOURED, HEADER_ONLY, PLAIN, TESTS, report


# Arguments -> the tests they select, in run order.
FILTERS = [
    ([], TESTS),
    (["some"], ["some"]),
    ([""], TESTS),
    (["*"], TESTS),
    (["options::"], TESTS),
    (["map*"], ["map with a void result", "map"]),
    (["$*"], ["$", "$ on typed with .name", "$ on type with name()"]),
    (["options::some"], ["some"]),
    (["other::some"], []),
    (["other::*"], []),
    (["::none"], ["none"]),
    (["none[T]"], ["none[T]"]),
    (["map*map"], []),
    (["*name*"], []),
    (["*name"], ["$ on typed with .name"]),
    (["some", "none"], ["some", "none"]),
    (["some", "some"], ["some"]),
    (["none", "some"], ["some", "none"]),
    (["-h"], []),
    (["--help"], []),
    (["Some"], []),
    (["some", "", "none"], TESTS),
    (["Ref type with overloaded `==`"], ["Ref type with overloaded `==`"]),
]


# (environment, on a terminal) -> the expected report.
ENVIRONMENTS = [
    ({}, False, PLAIN),
    ({}, True, COLOURED),
    ({"ZUTTEST_COLOR": "always"}, False, COLOURED),
    ({"ZUTTEST_COLOR": "Always"}, False, PLAIN),
    ({"ZUTTEST_COLOR": "Always"}, True, COLOURED),
    ({"ZUTTEST_COLOR": ""}, True, COLOURED),
    ({"ZUTTEST_COLOR": ""}, False, PLAIN),
    ({"ZUTTEST_COLOR": "never"}, True, PLAIN),
    ({"ZUTTEST_COLOR": "never"}, False, PLAIN),
    ({"ZUTTEST_COLOR": "", "ZUTTEST_NO_COLOR": ""}, True, COLOURED),
    ({"ZUTTEST_COLOR": "always", "ZUTTEST_NO_COLOR": "1"}, False, COLOURED),
    ({"ZUTTEST_NO_COLOR": ""}, True, PLAIN),
    ({"ZUTTEST_NO_COLOR": "0"}, True, PLAIN),
    ({"NO_COLOR": "1"}, True, PLAIN),
    ({"NO_COLOR": "0"}, True, PLAIN),
    ({"NO_COLOR": ""}, True, COLOURED),
    ({"NO_COLOR": "1", "ZUTTEST_COLOR": ""}, True, COLOURED),
    ({"NO_COLOR": "1", "ZUTTEST_COLOR": "always"}, False, COLOURED),
    ({"NO_COLOR": "1", "ZUTTEST_COLOR": "never"}, True, PLAIN),
    ({"NO_COLOR": "", "ZUTTEST_NO_COLOR": ""}, True, PLAIN),
    ({"ZUTTEST_OUTPUT_LVL": "PRINT_NONE"}, False, HEADER_ONLY),
    ({"ZUTTEST_OUTPUT_LVL": "PRINT_FAILURES"}, False, HEADER_ONLY),
    ({"ZUTTEST_OUTPUT_LVL": "PRINT_ALL"}, False, PLAIN),
    ({"ZUTTEST_OUTPUT_LVL": "print_none"}, False, PLAIN),
    ({"ZUTTEST_OUTPUT_LVL": " PRINT_NONE"}, False, PLAIN),
    ({"ZUTTEST_OUTPUT_LVL": "PRINT_NONE "}, False, PLAIN),
    ({"ZUTTEST_OUTPUT_LVL": ""}, False, PLAIN),
    ({"ZUTTEST_ABORT_ON_ERROR": ""}, False, PLAIN),
]




def main():
    build_dir = sys.argv[1]
    failures = []
    for args, selected in FILTERS:
        out, err, status = golden.run({"program": "options", "args": args}, build_dir)
        # Filters that select nothing say so, and the status stays 0.
        told = "".join(f' "{arg}"' for arg in dict.fromkeys(args))
        expected_err = b"" if selected else f"No test matches the filters{told}\n".encode()
        if (out, err, status) != (report(selected), expected_err, 0):
            failures.append(f"args {args!r}: status {status}, stdout {out!r}, stderr {err!r}")
    for env, on_tty, expected in ENVIRONMENTS:
        case = {"program": "options", "env": env, "tty": on_tty}
        out, err, status = golden.run(case, build_dir)
        if (out, err, status) != (expected, b"", 0):
            failures.append(f"env {env!r} tty {on_tty}: status {status}, stdout {out!r}")
    print("\n".join(failures) or "all runs as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
