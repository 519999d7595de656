#!/usr/bin/env python3
"""Listing, shards and exact filters of a test program, as CTest discovery
and Bazel use them, run against the fixture `fixtures/ci`.

  selection.py BUILD_DIR
"""

import pathlib
import re
import sys
import tempfile

import golden

PROGRAM = "fixtures/ci"
LISTED = [
    "ci::passes", "ci::fails", "ci::throws", "ci::a*b::c", "ci::aXb::c",
    "ci::line\\x0Abreak \\x5C end", 'ci::<xml & "quotes">', "ci::not XML \uffff",
    "ci::fails, then throws", "more::one", "more::two", "more::three", "more::four", "more::five", "more::six",
]
FAILING = {"ci::fails", "ci::throws", "ci::aXb::c", 'ci::<xml & "quotes">', "ci::not XML \uffff",
           "ci::fails, then throws"}

# Filters -> what the listing prints, in run order.
LISTINGS = [
    ([], LISTED),
    (["more::*"], LISTED[9:]),
    (["a*b::c"], ["ci::a*b::c"]),
    (["ci::a*b::c"], ["ci::a*b::c", "ci::aXb::c"]),
    (["nothing"], []),
]


def run(args=(), env=None):
    out, err, status = golden.run({"program": PROGRAM, "args": list(args), "env": env or {}},
                                  BUILD_DIR)
    return out.decode(), err.decode(), status


def lines(text):
    return [line for line in text.split("\n") if line]


def ran(stdout, suites):
    """The tests a run's report shows, as listed names."""
    names, suite = [], None
    # The name with a line break shows on two lines of the report.
    stdout = stdout.replace("line\nbreak \\ end", "line\\x0Abreak \\x5C end")
    for line in stdout.split("\n"):
        if line.startswith("[Suite] "):
            suite = line[len("[Suite] "):]
        result = re.fullmatch(r"  \[(?:OK|FAILED)\] (.*)", line)
        if result:
            names.append(f"{suite}::{result.group(1)}")
    return [n for n in names if n.split("::")[0] in suites]


def check_listings(problems):
    for args, expected in LISTINGS:
        out, err, status = run(args, {"ZUTTEST_LIST_TESTS": ""})
        if (lines(out), err, status) != (expected, "", 0):
            problems.append(f"listing {args}: {status} {lines(out)} {err!r}")


# TESTBRIDGE_TEST_ONLY (Bazel's --test_filter) and the arguments -> what runs.
BAZEL_FILTERS = [
    ({"TESTBRIDGE_TEST_ONLY": "more::t*"}, [], ["more::two", "more::three"]),
    ({"TESTBRIDGE_TEST_ONLY": "passes"}, [], ["ci::passes"]),
    ({"TESTBRIDGE_TEST_ONLY": "passes"}, ["more::one"], ["ci::passes", "more::one"]),
    ({"TESTBRIDGE_TEST_ONLY": ""}, [], LISTED),
    ({"TESTBRIDGE_TEST_ONLY": "more::two", "TEST_TOTAL_SHARDS": "2", "TEST_SHARD_INDEX": "1"},
     ["more::six"], ["more::six"]),
]


def check_bazel_filter(problems):
    for env, args, expected in BAZEL_FILTERS:
        listed, err, status = run(args, dict(env, ZUTTEST_LIST_TESTS=""))
        out, _, _ = run(args, env)
        if (lines(listed), err, status) != (expected, "", 0) or ran(out, {"ci", "more"}) != expected:
            problems.append(f"{env} {args}: lists {lines(listed)}, runs {ran(out, {'ci', 'more'})}")


def check_shards(problems):
    for filters in ([], ["more::*"]):
        selected = LISTINGS[0][1] if not filters else LISTINGS[1][1]
        for total in range(1, 6):
            union = []
            for index in range(total):
                with tempfile.TemporaryDirectory() as folder:
                    status_file = pathlib.Path(folder) / "shard"
                    env = {"TEST_TOTAL_SHARDS": str(total), "TEST_SHARD_INDEX": str(index),
                           "TEST_SHARD_STATUS_FILE": str(status_file)}
                    listed, _, _ = run(filters, dict(env, ZUTTEST_LIST_TESTS=""))
                    out, err, status = run(filters, env)
                    row = f"filters {filters} shard {index}/{total}"
                    mine = lines(listed)
                    if mine != selected[index::total]:
                        problems.append(f"{row}: lists {mine}")
                    if ran(out, {"ci", "more"}) != mine:
                        problems.append(f"{row}: ran {ran(out, {'ci', 'more'})}, listed {mine}")
                    if status != (1 if FAILING & set(mine) else 0):
                        problems.append(f"{row}: exit status {status}")
                    if not status_file.exists():
                        problems.append(f"{row}: the shard status file was not touched")
                    union += mine
            if sorted(union) != sorted(selected) or len(set(union)) != len(union):
                problems.append(f"filters {filters}, {total} shards: together {union}")


BAD_SHARDS = [
    ({"TEST_TOTAL_SHARDS": "3", "TEST_SHARD_INDEX": "3"},
     "TEST_SHARD_INDEX=3 and TEST_TOTAL_SHARDS=3 give no shard"),
    ({"TEST_TOTAL_SHARDS": "0", "TEST_SHARD_INDEX": "0"},
     "TEST_SHARD_INDEX=0 and TEST_TOTAL_SHARDS=0 give no shard"),
    ({"TEST_TOTAL_SHARDS": "2", "TEST_SHARD_INDEX": "-1"},
     "TEST_SHARD_INDEX=-1 and TEST_TOTAL_SHARDS=2 give no shard"),
    ({"TEST_TOTAL_SHARDS": "2x", "TEST_SHARD_INDEX": "0"},
     "TEST_SHARD_INDEX=0 and TEST_TOTAL_SHARDS=2x give no shard"),
    ({"TEST_SHARD_INDEX": "0"},
     "TEST_SHARD_INDEX=0 and TEST_TOTAL_SHARDS=(unset) give no shard"),
]


def check_bad_shards(problems):
    for env, message in BAD_SHARDS:
        out, err, status = run([], env)
        if (out, err, status) != ("", f"Error: {message}\n", 1):
            problems.append(f"shard {env}: {status} {out!r} {err!r}")


def check_exact_filters(problems):
    for name in LISTED:
        out, err, status = run([name], {"ZUTTEST_EXACT_FILTERS": ""})
        suite = name.split("::")[0]
        if ran(out, {suite}) != [name] or status != (1 if name in FAILING else 0):
            problems.append(f"exact {name!r}: ran {ran(out, {suite})}, status {status} {err!r}")
    out, err, status = run(["ci::nothing", "ci::passes"], {"ZUTTEST_EXACT_FILTERS": ""})
    if (ran(out, {"ci"}), err, status) != (["ci::passes"], "Error: no test is named ci::nothing\n",
                                           1):
        problems.append(f"an exact filter that names no test: {status} {err!r}")
    # Filters that name no test are told in the order they were given.
    absent = [f"ci::absent {i}" for i in (3, 1, 2, 0)]
    out, err, status = run(absent + ["ci::passes"], {"ZUTTEST_EXACT_FILTERS": ""})
    told = "".join(f"Error: no test is named {name}\n" for name in absent)
    if (ran(out, {"ci"}), err, status) != (["ci::passes"], told, 1):
        problems.append(f"exact filters that name no test, in order: {status} {err!r}")


def main():
    global BUILD_DIR
    BUILD_DIR = sys.argv[1]
    problems = []
    for check in (check_listings, check_shards, check_bad_shards, check_exact_filters,
                  check_bazel_filter):
        check(problems)
    print("\n".join(problems) or "listing, shards and exact filters as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
