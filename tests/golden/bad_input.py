#!/usr/bin/env python3
"""Bad input, end to end: the self-check program run with hostile command
lines, environments and standard outputs must still end with the report and
status the rules give, within the driver's time limit.

  bad_input.py BUILD_DIR
"""

import errno
import os
import subprocess
import sys

import golden
from self_check import COLOURED, HEADER_ONLY, PLAIN, TESTS, report

VARIABLES = ["ZUTTEST_OUTPUT_LVL", "ZUTTEST_COLOR", "ZUTTEST_NO_COLOR", "ZUTTEST_ABORT_ON_ERROR"]


def fits(env):
    """Whether the system starts a program with this environment."""
    try:
        subprocess.run(["true"], env={**env, "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                       check=True)
        return True
    except OSError as error:
        if error.errno != errno.E2BIG:
            raise
        return False


def long_value(name, head=b""):
    """`head` filled up to 1 MB, or, where one variable may not be that long
    (Linux: 32 pages per string), to the longest value the system takes."""
    for size in (1 << 20, 32 * os.sysconf("SC_PAGE_SIZE") - len(name) - 2):
        value = head + b"x" * (size - len(head))
        if fits({name: value}):
            return value
    sys.exit(f"no long value of {name} fits")


# Filters that select nothing, of every shape.
MISSES = [f"no test {i}" if i % 4 == 0 else f"other{i}::*" if i % 4 == 1
          else f"*zz{i}" if i % 4 == 2 else f"some{i}*x" for i in range(5000)]
HUNDRED_KB = 100 * 1024
ONE_LINE = "one line on stderr saying the report could not be written"


def told(*filters, more=0):
    """The line that filters which select nothing give on standard error; a
    filter too long to name whole is cut, its quote followed by "..."."""
    named = [b' "' + f[:100] + (b'"...' if len(f) > 100 else b'"') for f in filters]
    line = b"No test matches the filters" + b"".join(named)
    return line + (b" and %d more" % more if more else b"") + b"\n"

# (what, case, expected stdout, expected status, expected stderr or ONE_LINE)
CASES = [
    ("5000 filters that match nothing", {"args": MISSES}, HEADER_ONLY, 0,
     told(*[m.encode() for m in MISSES[:10]], more=4990)),
    ("5000 misses and one hit", {"args": MISSES + ["some"]}, report(["some"]), 0, b""),
    ("5000 misses and an empty filter", {"args": MISSES + [""]}, PLAIN, 0, b""),
    ("a 100 kB name", {"args": ["a" * HUNDRED_KB]}, HEADER_ONLY, 0, told(b"a" * HUNDRED_KB)),
    ("a 100 kB starred pattern", {"args": ["*" + "e" * HUNDRED_KB]}, HEADER_ONLY, 0,
     told(b"*" + b"e" * HUNDRED_KB)),
    ("100 kB of stars", {"args": ["*" * HUNDRED_KB]}, HEADER_ONLY, 0, told(b"*" * HUNDRED_KB)),
    ("100 kB of colons", {"args": [":" * HUNDRED_KB]}, HEADER_ONLY, 0, told(b":" * HUNDRED_KB)),
    ("a 100 kB test pattern", {"args": ["options::" + "s" * HUNDRED_KB]}, HEADER_ONLY, 0,
     told(b"options::" + b"s" * HUNDRED_KB)),
    ("a 100 kB filter and a hit", {"args": ["m" * HUNDRED_KB, "map*"]},
     report(["map with a void result", "map"]), 0, b""),
    ("a byte that is not UTF-8", {"args": [b"\xff"]}, HEADER_ONLY, 0, told(b"\xff")),
    ("a name with a stray byte", {"args": [b"some\xff"]}, HEADER_ONLY, 0, told(b"some\xff")),
    ("a broken sequence", {"args": [b"\xc3\x28", b"\xe2\x82"]}, HEADER_ONLY, 0,
     told(b"\xc3\x28", b"\xe2\x82")),
    ("a stray byte in a suffix", {"args": [b"$*\x80"]}, HEADER_ONLY, 0, told(b"$*\x80")),
    ("a stray byte and a hit", {"args": [b"\x80", "none"]}, report(["none"]), 0, b""),
    ("a stray byte in the suite", {"args": [b"\xffoptions::some"]}, HEADER_ONLY, 0,
     told(b"\xffoptions::some")),
    ("escape bytes and a line break", {"args": ["\x1b[31m", "some\n", "\x1b"]},
     HEADER_ONLY, 0, told(b"\\x1B[31m", b"some\\x0A", b"\\x1B")),
    ("an empty filter among others", {"args": ["nothing", "", "-x"]}, PLAIN, 0, b""),
    ("options that are filters", {"args": ["-", "--", "--version", "-v", "--filter=some"]},
     HEADER_ONLY, 0, told(b"-", b"--", b"--version", b"-v", b"--filter=some")),
    ("no separator before a hit", {"args": ["--", "some"]}, report(["some"]), 0, b""),
    ("a dash and a star", {"args": ["-", "*"]}, PLAIN, 0, b""),
    ("every variable empty", {"env": dict.fromkeys(VARIABLES, "")}, PLAIN, 0, b""),
    ("every variable empty, terminal", {"env": dict.fromkeys(VARIABLES, ""), "tty": True},
     COLOURED, 0, b""),
    ("a long level", {"env": {"ZUTTEST_OUTPUT_LVL": long_value(b"ZUTTEST_OUTPUT_LVL",
                                                               b"PRINT_NONE")}},
     PLAIN, 0, b""),
    ("a long colour, terminal", {"env": {"ZUTTEST_COLOR": long_value(b"ZUTTEST_COLOR",
                                                                     b"never")}, "tty": True},
     COLOURED, 0, b""),
    ("a long no-colour, terminal",
     {"env": {"ZUTTEST_NO_COLOR": long_value(b"ZUTTEST_NO_COLOR")}, "tty": True}, PLAIN, 0, b""),
    ("a long abort setting", {"env": {"ZUTTEST_ABORT_ON_ERROR": long_value(
        b"ZUTTEST_ABORT_ON_ERROR")}}, PLAIN, 0, b""),
    ("escape bytes in the level", {"env": {"ZUTTEST_OUTPUT_LVL": "\x1b[31mPRINT_NONE"}},
     PLAIN, 0, b""),
    ("escape bytes after always", {"env": {"ZUTTEST_COLOR": "always\x1b[0m"}}, PLAIN, 0, b""),
    ("a line break after never", {"env": {"ZUTTEST_COLOR": "never\n"}, "tty": True},
     COLOURED, 0, b""),
    ("bytes that are not UTF-8", {"env": dict.fromkeys(VARIABLES, b"\xff\x1b\x9b")},
     PLAIN, 0, b""),
    ("standard output closed", {"stdout": "closed"}, b"", 1, ONE_LINE),
    ("standard output closed, coloured", {"stdout": "closed",
                                          "env": {"ZUTTEST_COLOR": "always"}}, b"", 1, ONE_LINE),
    ("standard output full", {"stdout": "full"}, b"", 1, ONE_LINE),
    ("standard output full, coloured", {"stdout": "full", "env": {"ZUTTEST_COLOR": "always"}},
     b"", 1, ONE_LINE),
]


def stderr_holds(expected, actual):
    if expected is ONE_LINE:
        return actual.count(b"\n") == 1 and actual.endswith(b"\n") and \
            b"report could not be written" in actual
    return actual == expected


def main():
    build_dir = sys.argv[1]
    failures = []
    for what, case, stdout, status, stderr in CASES:
        try:
            out, err, code = golden.run({"program": "options", **case}, build_dir)
        except subprocess.TimeoutExpired:
            failures.append(f"{what}: no end within {golden.TIMEOUT} s")
            continue
        if out != stdout or code != status or not stderr_holds(stderr, err):
            failures.append(f"{what}: status {code}, stdout {out[:300]!r}, stderr {err[:300]!r}")
    print("\n".join(failures) or "all runs as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
