#!/usr/bin/env python3
"""Runs the benchmarks and prints their figures, their ratios and the goals.

Instruction counts come from valgrind's callgrind and are the primary figure:
they repeat exactly from run to run. Wall times (median of several runs) are
secondary. Every figure that has a goal is listed at the end with its limit
and whether it is met. The figures and goals are also written to
<out>/results.csv and <out>/results.json.

Called by bench/run.sh, which builds <out>/debug and <out>/release first.
"""

import argparse
import csv
import itertools
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import generate

REPO = Path(__file__).resolve().parent.parent


def read_config(build):
    config = {}
    for line in (build / "bench_config.txt").read_text().splitlines():
        key, _, value = line.partition("=")
        config[key] = value
    config["harnesses"] = [h for h in config.get("harnesses", "").split(";") if h]
    return config


def compiler_of(build):
    """"GCC" or "Clang": the compiler of a build, as the rows name it."""
    return "GCC" if read_config(build)["compiler"].startswith("GNU") else "Clang"


def find_builds(out):
    """{(compiler, build type): directory} of the builds bench/run.sh made:
    debug/ and release/ with GCC, clang-debug/ and clang-release/ with Clang."""
    builds = {}
    for prefix in ("", "clang-"):
        for kind in ("debug", "release"):
            build = out / f"{prefix}{kind}"
            if (build / "bench_config.txt").exists():
                builds[(compiler_of(build), read_config(build)["build_type"])] = build
    return builds


def builds_of_type(builds, kind):
    """[(compiler, directory)] of the builds of one type, GCC first."""
    return [(compiler, build) for (compiler, k), build in builds.items() if k == kind]


def callgrind(command, toggle=None, env=None, check=True):
    """Instructions executed by `command`, or by the function `toggle` alone.
    Without `check`, the program's exit status is not required to be 0 (a
    run of tests that fail on purpose)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "callgrind.out"
        args = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
        if toggle:
            args.append(f"--toggle-collect={toggle}")
        subprocess.run(args + command, check=check, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for line in out.read_text().splitlines():
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError(f"no instruction count for {command}")


def heap_allocations(command, env=None):
    """The number of heap allocations made by `command`, from memcheck."""
    result = subprocess.run(["valgrind", "--tool=memcheck", "--leak-check=no"] + command,
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, check=True)
    for line in result.stderr.splitlines():
        if "total heap usage:" in line:
            return int(line.split("total heap usage:")[1].split()[0].replace(",", ""))
    raise RuntimeError(f"no heap summary for {command}")


class Run:
    """One timed command. With `inner`, the time is the one the program
    reports on stderr (in ns); otherwise the process's wall time. Without
    `check`, a nonzero exit status is accepted."""

    def __init__(self, command, env=None, inner=False, check=True):
        self.command, self.env, self.inner, self.check = command, env, inner, check

    def seconds(self):
        if self.inner:
            return self.inner_seconds()[0]
        start = time.perf_counter()
        subprocess.run(self.command, env=self.env, check=self.check, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return time.perf_counter() - start

    def inner_seconds(self):
        """Every time the program reports, "<ns> ns" a line, in seconds."""
        out = subprocess.run(self.command, env=self.env, check=True, capture_output=True,
                             text=True)
        return [int(line.split()[0]) * 1e-9 for line in out.stderr.splitlines()]


def samples(runs, commands, measure=Run.seconds):
    """{key: [measure(run) of every round]} of `commands` ({key: Run}), run
    in turns (each once, then each again), so that a change of the machine's
    load falls on all of them alike."""
    times = {key: [] for key in commands}
    for _ in range(runs):
        for key, run in commands.items():
            times[key].append(measure(run))
    return times


def walls(runs, commands):
    """{key: median seconds} of `commands` ({key: Run}), timed in turns."""
    return {key: statistics.median(values) for key, values in samples(runs, commands).items()}


class Results:
    def __init__(self):
        self.rows = []
        self.goals = []

    def add(self, bench, case, variant, metric, value, unit, base=None):
        self.rows.append({"benchmark": bench, "case": case, "variant": variant,
                          "metric": metric, "value": value, "unit": unit,
                          "ratio_to": base or ""})

    def goal(self, what, value, limit, below=False):
        """A figure and its goal: at most `limit`, or under it with `below`."""
        met = value < limit if below else value <= limit
        self.goals.append({"goal": what, "value": value,
                           "limit": f"{'<' if below else '<='} {fmt(limit)}",
                           "met": "yes" if met else "NO"})
        return met

    def print_goals(self):
        table("Goals: each figure above that has one",
              ["goal", "measured", "limit", "met"],
              [[g["goal"], fmt(g["value"]), g["limit"], g["met"]] for g in self.goals])


# The output level our test programs run at unless a benchmark says
# otherwise. Every run's environment sets it, so that the level a row's label
# names holds whatever the caller's environment says.
LEVEL = "PRINT_ALL"
# What the peers' rows say of theirs.
PEER_LEVEL = "its default"


def test_env(level=LEVEL, **variables):
    """The environment of a run of a test program: no colour, at `level`."""
    return dict(os.environ, ZUTTEST_NO_COLOR="1", ZUTTEST_OUTPUT_LVL=level, **variables)


def ratio(a, b):
    return a / b if b else float("nan")


def fmt(value):
    if isinstance(value, float):
        return f"{value:.3f}" if abs(value) < 1000 else f"{value:.0f}"
    return str(value)


def table(title, header, rows):
    print(f"\n{title}")
    widths = [max(len(str(c)) for c in col) for col in zip(header, *rows)]
    line = "  ".join(h.ljust(w) for h, w in zip(header, widths))
    print(line)
    print("-" * len(line))
    for row in rows:
        print("  ".join(str(c).rjust(w) if i else str(c).ljust(w)
                        for i, (c, w) in enumerate(zip(row, widths))))


# 1. Option at run time. Each row: its label, our workload, the std::optional
# one and the hand-written one (None where there is none), the peer that the
# goals compare with, and the goals: at most `ir` times the peer's
# instructions and, where given, `ns` times its wall time.
OPTION_ROWS = [
    ("build and query", "oursBuild", "stdBuild", "rawBuild", "std", 1.0, 1.1),
    ("build into an array", "oursFill", "stdFill", "rawFill", "std", 1.0, 1.1),
    ("map, filter, flatMap (std chained)", "oursChain", "stdChain", "rawChain", "std", 1.0, 1.1),
    ("map, filter, flatMap (std with ifs)", "oursChain", "stdIfChain", "rawChain", "std", 1.0,
     1.1),
    ("map, flatMap, get with a default", "oursMapGet", "stdMapGet", "rawMapGet", "std", 1.0, 1.1),
    ("map, flatMap, map", "oursMapFlatMapMap", "stdMapFlatMapMap", "rawMapFlatMapMap", "std",
     1.0, 1.1),
    ("map, flatMap, map (std with ifs)", "oursMapFlatMapMap", "stdIfMapFlatMapMap",
     "rawMapFlatMapMap", "std", 1.0, 1.1),
    ("transform, and_then, transform (members)", "oursMembers", "stdMapFlatMapMap",
     "rawMapFlatMapMap", "std", 1.0, 1.1),
    ("`==` and `get` with a default", "oursEqual", "stdEqual", "rawEqual", "std", 1.0, 1.1),
    ("`some` + `get` of a pointer", "oursPointer", "stdPointer", "rawPointer", "raw", 1.1, None),
    ("pointer chain (std chained)", "oursPointerChain", "stdPointerChain", "rawPointerChain",
     "std", 1.0, 1.1),
    ("quoted text of a string, per byte", "oursQuote", None, "rawQuote", "raw", 1.0, None),
]


def check_option_results(program, seed):
    """Fails unless every row's versions compute the same result: a ratio of
    two workloads that do different work would compare nothing."""
    for label, *names in OPTION_ROWS:
        chosen = [name for name in names[:3] if name]
        results = subprocess.run([program, ",".join(chosen), "10001", str(seed)], check=True,
                                 capture_output=True, text=True).stdout.split()
        if len(results) != len(chosen) or len(set(results)) != 1:
            raise RuntimeError(f"{program}: the versions of \"{label}\" ({', '.join(chosen)}) "
                               f"differ: {', '.join(results)}")


def bench_option(build, args, results):
    program = str(build / "option_bench")
    compiler = compiler_of(build)
    check_option_results(program, args.seed)
    n, seed = args.values, args.seed
    names = sorted({name for row in OPTION_ROWS for name in row[1:4] if name})
    # Instructions per element are the same at any count: callgrind counts fewer.
    counted = args.callgrind_values
    ir = {name: callgrind([program, name, str(counted), str(seed)], toggle=name) / counted
          for name in names}
    # The versions of a row run in one process, in turns, each the fastest of
    # 5 runs; the rows' processes run in turns too. A wall-time ratio is the
    # median of the processes' ratios: its two sides were timed moments apart,
    # on the same input, never seconds apart in different processes.
    versions = {row[0]: [name for name in row[1:4] if name] for row in OPTION_ROWS}
    timed = samples(args.option_runs,
                    {label: Run([program, ",".join(chosen), str(n), str(seed), "5"], inner=True)
                     for label, chosen in versions.items()}, Run.inner_seconds)

    rows = []
    for label, ours, std, raw, peer, ir_limit, ns_limit in OPTION_ROWS:
        workloads = {"ours": ours, "std": std, "raw": raw}
        processes = [dict(zip(versions[label], seconds)) for seconds in timed[label]]
        ns = {name: statistics.median(p[name] for p in processes) * 1e9 / n
              for name in versions[label]}
        ns_ratio = {other: statistics.median(ratio(p[ours], p[name]) for p in processes)
                    for other, name in workloads.items() if name}
        case = f"{label} ({compiler})"
        row = [label]
        for variant, name in workloads.items():
            row.append(fmt(ir[name]) if name else "")
            if name:
                results.add("option", case, variant, "instructions per element", ir[name], "Ir")
                results.add("option", case, variant, "wall time per element", ns[name], "ns")
        for other in ("std", "raw"):
            name = workloads[other]
            row.append(fmt(ratio(ir[ours], ir[name])) if name else "")
        for other in ("std", "raw"):
            row.append(fmt(ns_ratio[other]) if workloads[other] else "")
        for other in ("std", "raw"):
            if workloads[other]:
                results.add("option", case, "ours", "instructions per element",
                            ratio(ir[ours], ir[workloads[other]]), "x", other)
                results.add("option", case, "ours", "wall time per element", ns_ratio[other],
                            "x", other)
        results.goal(f"Option ({compiler}): {label}, Ir ours/{peer}",
                     ratio(ir[ours], ir[workloads[peer]]), ir_limit)
        if ns_limit:
            results.goal(f"Option ({compiler}): {label}, wall time ours/{peer}", ns_ratio[peer],
                         ns_limit)
        rows.append(row)
    table(f"1. Option at run time ({compiler}, Release; {counted} values counted, {n} timed): "
          "instructions per element, and the ratios of instructions and of wall times (a "
          "row's versions in turns in one process, each the fastest of 5 runs; the median of "
          f"the ratios of {args.option_runs} processes, the rows' processes in turns)",
          ["workload", "Ir ours", "Ir std", "Ir raw", "ours/std", "ours/raw", "ns ours/std",
           "ns ours/raw"], rows)

    sizes = subprocess.run([program, "sizes"], check=True, capture_output=True,
                           text=True).stdout.split()
    rows = []
    for line in sizes:
        name, ours, std = line.split(",")
        results.add("option size", name, "ours", "size", int(ours), "bytes")
        results.add("option size", name, "std", "size", int(std), "bytes")
        results.add("option size", name, "ours", "size", ratio(int(ours), int(std)), "x", "std")
        rows.append([name, ours, std, fmt(ratio(int(ours), int(std)))])
    table(f"   Sizes in bytes ({compiler}; the last row is a raw pointer)",
          ["type", "Option", "std::optional", "ratio"], rows)


# 2. A passing check, and a failing one.
HARNESS_NAMES = {"ours": "ours CHECK", "doctest": "doctest CHECK", "catch2": "Catch2 CHECK",
                 "gtest": "GoogleTest EXPECT_EQ"}

# What the check programs are built with, by build type (bench/CMakeLists.txt).
CHECK_LEVELS = {"Debug": "-O0", "Release": "-O2"}
# The most a passing check of ours may cost, in Ir, by optimisation level.
PASSING_LIMITS = {"-O0": 30, "-O2": 6}


def harness_label(harness, level=LEVEL):
    """A harness's check as a row names it, with the output level it ran at."""
    return f"{HARNESS_NAMES[harness]} at {level if harness == 'ours' else PEER_LEVEL}"


def per_added(measure, few, many):
    """(measure(many) - measure(few)) / (many - few): the cost of one more,
    without the program's start and end."""
    return (measure(many) - measure(few)) / (many - few)


def check_env(count, failing=False):
    env = test_env(BENCH_CHECKS=str(count))
    if failing:
        env["BENCH_FAILING"] = "1"
    return env


def check_walls(programs, few, many, runs, failing=False):
    """{harness: ns per added check}, every program and count timed in turns."""
    commands = {(harness, count): Run(program, check_env(count, failing), check=not failing)
                for harness, program in programs.items() for count in (few, many)}
    seconds = walls(runs, commands)
    return {harness: (seconds[(harness, many)] - seconds[(harness, few)]) / (many - few) * 1e9
            for harness in programs}


# The checks' operands: integers, and std::string (programs check_<harness>_strings).
OPERANDS = {"": "", "_strings": ", on std::string"}


def bench_checks(builds, args, results):
    rows = []
    few = 1000
    for (compiler, kind), build in builds.items():
        for suffix, on in OPERANDS.items():
            check_row(compiler, kind, build, suffix, on, few, args, results, rows)
    table(f"2. A passing check (ours at {LEVEL}, the peers at {PEER_LEVEL}; instructions from "
          f"{args.callgrind_checks} checks, wall time from "
          f"{args.checks}, median of {args.runs} in turns; a run of {few} checks subtracted; "
          f"allocations per check from {2 * few} - {few})",
          ["build", "harness", "Ir/check", "ours/peer", "allocs/check", "ns/check", "ours/peer"],
          rows)
    bench_failing_checks(builds, args, results)


def scoped_row(where, build, plain_ir, few, args, results):
    """A passing check inside a section and a scope of context, beside a plain one."""
    scoped = [str(build / "check_ours_scoped")]
    scoped_ir = per_added(lambda count: callgrind(scoped, env=check_env(count)), few,
                          args.callgrind_checks)
    r_scoped = ratio(scoped_ir, plain_ir)
    results.add("passing check", where, "ours in a section, with INFO",
                "instructions per check", scoped_ir, "Ir")
    results.add("passing check", where, "ours in a section, with INFO",
                "instructions per check", r_scoped, "x", "ours")
    results.goal(f"a passing check ({where}) in a section with INFO / a plain one, Ir",
                 r_scoped, 1.5)


def check_row(compiler, kind, build, suffix, on, few, args, results, rows):
    """The passing check's rows and goals of one build, on one kind of operand."""
    level = CHECK_LEVELS[kind]
    where = f"{compiler} {kind} {level}{on}"
    programs = {h: [str(build / f"check_{h}{suffix}")]
                for h in read_config(build)["harnesses"]}
    ns = check_walls(programs, few, args.checks, args.runs)
    figures = {}
    for harness, program in programs.items():
        # The difference between a long and a short run leaves out start-up and
        # the end of the run, which some harnesses make differently for a test
        # without checks.
        per_check = per_added(lambda count: callgrind(program, env=check_env(count)), few,
                              args.callgrind_checks)
        allocations = per_added(lambda count: heap_allocations(program, check_env(count)),
                                few, 2 * few)
        figures[harness] = (per_check, allocations, ns[harness])
        results.add("passing check", where, harness, "instructions per check", per_check,
                    "Ir")
        results.add("passing check", where, harness, "allocations per check", allocations,
                    "allocs")
        results.add("passing check", where, harness, "wall time per check", ns[harness],
                    "ns")
    ours = figures["ours"]
    if not suffix:
        results.goal(f"a passing check ({where}), Ir (ours)", ours[0],
                     PASSING_LIMITS[level])
        scoped_row(where, build, ours[0], few, args, results)
    results.goal(f"a passing check ({where}), allocations (ours)", ours[1], 0)
    for harness, (per_check, allocations, wall_ns) in figures.items():
        r_ir, r_ns = ratio(ours[0], per_check), ratio(ours[2], wall_ns)
        if harness != "ours":
            results.add("passing check", where, "ours", "instructions per check", r_ir, "x",
                        harness)
            results.add("passing check", where, "ours", "wall time per check", r_ns, "x",
                        harness)
            results.goal(f"a passing check ({where}), Ir ours/{HARNESS_NAMES[harness]}",
                         r_ir, 1.0, below=True)
        rows.append([where, harness_label(harness), fmt(per_check),
                     "" if harness == "ours" else fmt(r_ir), fmt(allocations), fmt(wall_ns),
                     "" if harness == "ours" else fmt(r_ns)])


def bench_failing_checks(builds, args, results):
    """A failing check of ours against doctest's, each printing its failure
    texts to /dev/null."""
    rows = []
    few, many = 1000, 1000 + args.failing_checks
    for ((compiler, kind), build), (suffix, on) in itertools.product(builds.items(),
                                                                     OPERANDS.items()):
        # On strings Catch2's failing check too, which is cheaper than doctest's there.
        peers = ("ours", "doctest", "catch2") if suffix else ("ours", "doctest")
        names = [h for h in peers if h in read_config(build)["harnesses"]]
        if "doctest" not in names:
            continue
        where = f"{compiler} {kind} {CHECK_LEVELS[kind]}{on}"
        programs = {h: [str(build / f"check_{h}{suffix}")] for h in names}
        ns = check_walls(programs, few, many, args.runs, failing=True)
        ir = {h: per_added(lambda count: callgrind(program, env=check_env(count, True),
                                                   check=False), few, many)
              for h, program in programs.items()}
        r_ir, r_ns = ratio(ir["ours"], ir["doctest"]), ratio(ns["ours"], ns["doctest"])
        for harness in names:
            results.add("failing check", where, harness, "instructions per check", ir[harness],
                        "Ir")
            results.add("failing check", where, harness, "wall time per check", ns[harness],
                        "ns")
        results.add("failing check", where, "ours", "instructions per check", r_ir, "x",
                    "doctest")
        results.add("failing check", where, "ours", "wall time per check", r_ns, "x", "doctest")
        results.goal(f"a failing check ({where}), Ir ours/doctest", r_ir, 0.5)
        if "catch2" in ir:
            r_catch2 = ratio(ir["ours"], ir["catch2"])
            results.add("failing check", where, "ours", "instructions per check", r_catch2, "x",
                        "catch2")
            results.goal(f"a failing check ({where}), Ir ours/Catch2", r_catch2, 1.0)
        rows.append([f"{where}, ours at {LEVEL}, doctest at {PEER_LEVEL}", fmt(ir["ours"]),
                     fmt(ir["doctest"]), fmt(r_ir),
                     fmt(ratio(ir["ours"], ir["catch2"])) if "catch2" in ir else "",
                     fmt(ns["ours"]), fmt(ns["doctest"]), fmt(r_ns)])
    table(f"   A failing check, ours (at {LEVEL}) against doctest's CHECK (at {PEER_LEVEL}), "
          f"both texts written to /dev/null (per added check from {many} - {few}; "
          f"wall time median of {args.runs} in turns)",
          ["build", "Ir ours", "Ir doctest", "ours/doctest", "Ir ours/Catch2", "ns ours",
           "ns doctest", "ours/doctest"], rows)


# 3. Compile time: the harness's header with one check, and a translation
# unit of 50 tests of 20 checks, compiled in turns (every harness once, then
# again), so that a change of the machine's load falls on all of them.
TESTS, CHECKS = 50, 20


def compile_sources(out, harnesses):
    """Writes the generated translation units; returns {harness: (one check, checks)}."""
    directory = out / "compile"
    directory.mkdir(parents=True, exist_ok=True)
    sources = {}
    for harness in harnesses:
        one = directory / f"{harness}_one_check.cpp"
        one.write_text(generate.header_and_checks(harness, 1))
        many = directory / f"{harness}_checks.cpp"
        many.write_text(generate.source(harness, TESTS, CHECKS))
        sources[harness] = (one, many)
    return sources


def compile_command(source, compiler, optimisation="-O0"):
    # The same debug flags for every harness.
    return [compiler, "-std=c++20", optimisation, "-g", "-Wall", "-Wextra", "-Wpedantic",
            f"-I{REPO}", "-c", str(source), "-o", os.devnull]


def compile_in_turns(commands, runs):
    """{key: (median seconds, largest resident size in MB)} of `commands`
    ({key: command}), run in turns."""
    times = {key: [] for key in commands}
    memory = {key: 0.0 for key in commands}
    for _ in range(runs):
        for key, command in commands.items():
            seconds, megabytes = timed_child(command)
            times[key].append(seconds)
            memory[key] = max(memory[key], megabytes)
    return {key: (statistics.median(times[key]), memory[key]) for key in commands}


def timed_child(command):
    """Processor time in seconds (user and system, of the compiler and the
    processes it ran) and peak resident size in MB of one run. A compiler
    runs on one core, where its processor time is its wall time; on a
    machine shared with other builds the wall time also counts the waits
    for a core, which fall on one compile and not the next."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise subprocess.CalledProcessError(child.returncode, command)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


COMPILER_NAMES = {"g++": "GCC", "clang++": "Clang"}


def bench_compile(out, harnesses, args, results):
    sources = compile_sources(out, harnesses)
    for cxx in args.compilers.split(","):
        if shutil.which(cxx):
            bench_compile_with(cxx, sources, args, results)


def bench_compile_with(cxx, sources, args, results):
    compiler = COMPILER_NAMES.get(cxx, cxx)
    commands = {}
    for harness, (one, many) in sources.items():
        commands[(harness, 0)] = compile_command(one, cxx)
        commands[(harness, 1)] = compile_command(many, cxx)
    measured = compile_in_turns(commands, args.compile_runs)
    figures = {}
    for harness in sources:
        t_one, t_many = measured[(harness, 0)][0], measured[(harness, 1)][0]
        figures[harness] = (t_one, t_many, t_many - t_one)
        for case, value in (("header and one check", t_one), ("1000 checks", t_many),
                            ("1000 checks minus one", t_many - t_one)):
            results.add("compile", f"{case} ({compiler})", harness, "compile time", value, "s")
    ours = figures.get("ours")
    rows = []
    for harness, values in figures.items():
        r = [ratio(ours[i], values[i]) if ours else float("nan") for i in range(3)]
        if harness != "ours" and ours:
            for case, i in (("header and one check", 0), ("1000 checks", 1),
                            ("1000 checks minus one", 2)):
                results.add("compile", f"{case} ({compiler})", "ours", "compile time", r[i], "x",
                            harness)
            if harness == "doctest":
                results.goal(f"compile -O0 ({compiler}): header and one check, ours/doctest",
                             r[0], 1.0)
                results.goal(f"compile -O0 ({compiler}): TU of 1000 checks, ours/doctest", r[1],
                             0.9)
            else:
                results.goal(f"compile -O0 ({compiler}): TU of 1000 checks, "
                             f"ours/{HARNESS_NAMES[harness]}", r[1], 1.0, below=True)
        cells = [""] * 3 if harness == "ours" else [fmt(x) for x in r]
        rows.append([HARNESS_NAMES[harness], fmt(values[0]), cells[0], fmt(values[1]), cells[1],
                     fmt(values[2]), cells[2]])
    table(f"3. Compile time ({cxx} -O0 -g, processor seconds, median of {args.compile_runs} in "
          f"turns; {TESTS} tests x {CHECKS} checks)",
          ["harness", "header + 1 check", "ours/peer", "TU 1000 checks", "ours/peer",
           "the checks alone", "ours/peer"], rows)


# 4. The frame chain, in each Debug build.
def bench_frame_chain(debug_builds, args, results):
    rows = []
    for compiler, build in debug_builds:
        rows.append(frame_chain_row(compiler, build, args, results))
    table("4. The frame chain (Debug; frame chain built or not, and whether the hooks are the "
          "runtime's or the C library's no-ops; wall time median of "
          f"{args.runs} in turns)",
          ["", "Ir/call on", "Ir/call off", "added Ir/call", "on/off Ir", "on/off wall"], rows)


def frame_chain_row(compiler, build, args, results):
    config = read_config(build)
    on, off = str(build / "frame_chain_on"), str(build / "frame_chain_off")
    command = [str(args.frame_repeats), str(args.frame_depth)]
    out = subprocess.run([off] + command, check=True, capture_output=True, text=True).stdout
    calls = int(out.split()[1])
    ir_on = callgrind([on] + command, toggle="frameWorkload")
    ir_off = callgrind([off] + command, toggle="frameWorkload")
    t = walls(args.runs, {"on": Run([on] + command, inner=True),
                          "off": Run([off] + command, inner=True)})
    symbols = subprocess.run(["nm", on], check=True, capture_output=True, text=True).stdout
    hooks = any(line.split()[-2:] == ["T", "__cyg_profile_func_enter"]
                for line in symbols.splitlines() if len(line.split()) >= 2)
    per_call = (ir_on - ir_off) / calls
    case = f"calls ({compiler})"
    results.add("frame chain", case, "on", "instructions", ir_on, "Ir")
    results.add("frame chain", case, "off", "instructions", ir_off, "Ir")
    results.add("frame chain", case, "on", "instructions per call", ir_on / calls, "Ir")
    results.add("frame chain", case, "off", "instructions per call", ir_off / calls, "Ir")
    results.add("frame chain", case, "on", "added instructions per call", per_call, "Ir")
    results.add("frame chain", case, "on", "instructions", ratio(ir_on, ir_off), "x", "off")
    results.add("frame chain", case, "on", "wall time", ratio(t["on"], t["off"]), "x", "off")
    results.add("frame chain", case, "on", "hooks from the runtime", int(hooks), "bool")
    if compiler == "GCC":
        results.goal("the frame chain's added Ir per call (GCC; 31.9 before)", per_call, 31.9)
    built = "built" if config["frame_chain"] == "ON" else "NOT built"
    source = "runtime's" if hooks else "NOT the runtime's"
    return [f"{compiler}, {calls} calls (chain {built}, hooks {source})", fmt(ir_on / calls),
            fmt(ir_off / calls), fmt(per_call), fmt(ratio(ir_on, ir_off)),
            fmt(ratio(t["on"], t["off"]))]


# 5. The program.
def bench_program(debug_builds, args, results):
    rows = []
    for compiler, build in debug_builds:
        program, noop = read_config(build)["program"], str(build / "noop")
        env = test_env()
        status = subprocess.run([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        ir_program = callgrind([program], env=env, check=False)
        ir_noop = callgrind([noop], env=env)
        t = walls(args.program_runs, {"program": Run([program], env, check=False),
                                      "noop": Run([noop], env)})
        case = f"whole run ({compiler})"
        results.add("program", case, "options", "instructions", ir_program, "Ir")
        results.add("program", case, "noop", "instructions", ir_noop, "Ir")
        results.add("program", case, "options", "instructions", ratio(ir_program, ir_noop), "x",
                    "noop")
        results.add("program", case, "options", "wall time", t["program"], "s")
        results.add("program", case, "noop", "wall time", t["noop"], "s")
        results.add("program", case, "options", "wall time", ratio(t["program"], t["noop"]), "x",
                    "noop")
        results.goal(f"the self-check program's whole run ({compiler} Debug, {LEVEL}), wall "
                     "time / no-op", ratio(t["program"], t["noop"]), 3.0)
        rows.append([f"whole run ({compiler}, {LEVEL}, exit status {status})", ir_program,
                     ir_noop, fmt(ratio(ir_program, ir_noop)), fmt(t["program"] * 1e3),
                     fmt(t["noop"] * 1e3), fmt(ratio(t["program"], t["noop"]))])
    table(f"5. The self-check program (Debug) against a process that does nothing (wall time "
          f"median of {args.program_runs} in turns)",
          ["", "Ir options", "Ir nothing", "ratio", "ms options", "ms nothing", "ratio"], rows)


# 6. Start-up, against a no-op.
def bench_startup(debug, generated_debug, args, results):
    env = test_env()
    program, noop, cxx = read_config(debug)["program"], str(debug / "noop"), \
        str(debug / "noop_cxx")
    runs = {"start": Run([program, "nosuch"], env, check=False), "noop": Run([noop], env),
            "cxx": Run([cxx], env)}
    if generated_debug:
        tmp = tempfile.TemporaryDirectory()
        stripped = Path(tmp.name) / generated_debug.name
        subprocess.run(["objcopy", "--strip-debug", str(generated_debug), str(stripped)],
                       check=True)
        runs["full"] = Run([str(generated_debug), "nosuch"], env, check=False)
        runs["bare"] = Run([str(stripped), "nosuch"], env, check=False)
    ir = {key: callgrind(run.command, env=env, check=False) for key, run in runs.items()}
    t = walls(args.program_runs, runs)
    rows = []

    def row(label, key, base):
        rows.append([label, fmt(ir[key]), fmt(ir[base]), fmt(ratio(ir[key], ir[base])),
                     fmt(t[key] * 1e3), fmt(t[base] * 1e3), fmt(ratio(t[key], t[base]))])

    # A test program that selects no test, against a program that does nothing.
    results.add("traces", "start-up", "options nosuch", "instructions", ir["start"], "Ir")
    results.add("traces", "start-up", "options nosuch", "wall time", t["start"], "s")
    results.add("traces", "start-up", "options nosuch", "wall time",
                ratio(t["start"], t["noop"]), "x", "noop")
    results.goal("start-up of a Debug test program selecting no test (GCC), wall time / no-op",
                 ratio(t["start"], t["noop"]), 2.0)
    row(f"start-up, no test selected (GCC Debug, {LEVEL})", "start", "noop")
    # The share of that which loading the C++ library takes: the same against
    # a program that does nothing but use it.
    results.add("traces", "start-up", "options nosuch", "wall time", ratio(t["start"], t["cxx"]),
                "x", "noop_cxx")
    results.add("traces", "start-up", "noop_cxx", "wall time", ratio(t["cxx"], t["noop"]), "x",
                "noop")
    row("  a program that only uses the C++ library / no-op", "cxx", "noop")
    row("  start-up, no test selected / that program", "start", "cxx")
    # Loading nothing it does not need (libdw opens at the first named trace).
    results.goal("start-up of a Debug test program selecting no test (GCC), instructions / "
                 "a program of the C++ library", ratio(ir["start"], ir["cxx"]), 1.12)
    # The same program with and without its debug information: what start-up
    # costs per byte of it.
    if generated_debug:
        megabytes = debug_info_bytes(generated_debug) / 1e6
        results.add("traces", "start-up with debug information", generated_debug.name,
                    "instructions", ir["full"], "Ir")
        results.add("traces", "start-up with debug information", generated_debug.name,
                    "instructions", ratio(ir["full"], ir["bare"]), "x", "stripped")
        results.goal(f"start-up with {megabytes:.1f} MB of debug information / stripped (Ir)",
                     ratio(ir["full"], ir["bare"]), 1.1)
        row(f"the same, {generated_debug.name} at {LEVEL}: {megabytes:.1f} MB debug "
            "information / stripped",
            "full", "bare")
        tmp.cleanup()
    table(f"6. Start-up (Ir and ms, median of {args.program_runs} in turns)",
          ["", "Ir", "Ir baseline", "ratio", "time", "time baseline", "ratio"], rows)


# 10. Throws 20 calls deep, caught at once. Each figure is per added throw:
# the difference of two runs, divided by the difference of their counts.
def throw_runs(build, names):
    """{name: (command, env of a count)} of the throw programs present."""
    ours = [str(build / "throw_ours")]
    table_ = {
        # Our raise of an UnpackDefect, caught by its kind.
        "raise": (lambda n: [str(build / "raise_depth"), str(n)], lambda n: None),
        # std::runtime_error, in a program without our runtime.
        "plain": (lambda n: [str(build / "throw_plain")], lambda n: throw_env(n)),
        # The same in a program that links our runtime and starts it, but
        # runs no test.
        "linked": (lambda n: [str(build / "throw_linked")], lambda n: throw_env(n)),
        # The same caught in a test of ours.
        "caught": (lambda n: ours + ["caught"], lambda n: throw_env(n)),
        # The same expected with EXPECT, and with doctest's CHECK_THROWS_AS.
        "expected": (lambda n: ours + ["expected"], lambda n: throw_env(n)),
        "doctest": (lambda n: [str(build / "throw_doctest"), "--test-case=expected"],
                    lambda n: throw_env(n)),
    }
    return {name: table_[name] for name in names if Path(table_[name][0](1)[0]).exists()}


def throw_env(count):
    return test_env(BENCH_THROWS=str(count))


def bench_throws(builds, args, results):
    few, many = args.raises, 2 * args.raises
    # Timed with ten times as many throws: the difference must stand well
    # above the noise of starting a process.
    timed = (10 * few, 10 * many)
    per_throw = {}
    for (compiler, kind), build in builds.items():
        programs = throw_runs(build, ["raise", "plain", "linked", "caught", "expected",
                                      "doctest"])
        ir = {name: per_added(lambda n: callgrind(command(n), env=env(n)), few, many)
              for name, (command, env) in programs.items()}
        seconds = walls(args.runs, {(name, n): Run(command(n), env(n))
                                    for name, (command, env) in programs.items()
                                    for n in timed})
        us = {name: (seconds[(name, timed[1])] - seconds[(name, timed[0])]) /
              (timed[1] - timed[0]) * 1e6 for name in programs}
        per_throw[(compiler, kind)] = (ir, us)
        for name in programs:
            results.add("throws", f"20 deep, {name}", f"{compiler} {kind}",
                        "instructions per throw", ir[name], "Ir")
            results.add("throws", f"20 deep, {name}", f"{compiler} {kind}", "wall time per throw",
                        us[name] * 1e-6, "s")
    rows = []
    for (compiler, kind), (ir, us) in per_throw.items():
        where = f"{compiler} {kind}"

        def row(label, key, base, limit=None, goal=None):
            if key not in ir or base not in ir:
                return
            r = ratio(ir[key], ir[base])
            if limit:
                results.goal(f"{goal} ({where}), Ir", r, limit)
            rows.append([f"{where}: {label}", fmt(ir[key]), fmt(ir[base]), fmt(r),
                         fmt(us[key]), fmt(us[base]), fmt(ratio(us[key], us[base]))])

        row(f"std::runtime_error caught in a test at {LEVEL} / in a program without the "
            "runtime", "caught",
            "plain", 1.2, "a foreign throw 20 deep caught in a test / without the runtime")
        row("std::runtime_error caught in a program that links the runtime but runs no test / "
            "without the runtime", "linked", "plain", 1.05,
            "a foreign throw 20 deep, runtime linked, no test run / without the runtime")
        row(f"EXPECT(std::runtime_error) at {LEVEL} / doctest CHECK_THROWS_AS at {PEER_LEVEL}",
            "expected", "doctest", 1.1,
            "EXPECT of a throw 20 deep / doctest CHECK_THROWS_AS")
        if "plain" in ir:
            rows.append([f"{where}: a plain throw (std::runtime_error) without the runtime",
                         fmt(ir["plain"]), "", "", fmt(us["plain"]), "", ""])
        row("our raise (UnpackDefect) / a plain throw without the runtime", "raise", "plain")
    for compiler in sorted({c for c, _ in per_throw}):
        debug, release = per_throw.get((compiler, "Debug")), per_throw.get((compiler, "Release"))
        if debug and release:
            r = ratio(debug[0]["raise"], release[0]["raise"])
            results.goal(f"a raise at depth 20, Debug / Release ({compiler}, Ir)", r, 2.0)
            rows.append([f"{compiler}: our raise, Debug / Release", fmt(debug[0]["raise"]),
                         fmt(release[0]["raise"]), fmt(r), fmt(debug[1]["raise"]),
                         fmt(release[1]["raise"]), fmt(ratio(debug[1]["raise"],
                                                             release[1]["raise"]))])
    table(f"10. Throws 20 calls deep, caught at once (per added throw: Ir from {many} - {few}, "
          f"wall time from {timed[1]} - {timed[0]}, median of {args.runs} in turns; ours at "
          f"{LEVEL}, one test selected)",
          ["", "Ir", "Ir baseline", "ratio", "us", "us baseline", "ratio"], rows)


# 11. The size of a small test program: two tests of one check, Debug and Release.
def bench_program_size(builds, directory, harnesses, results):
    names = [h for h in ("ours", "doctest") if h in harnesses]
    rows = []
    for (compiler, kind), build in builds.items():
        built = build_generated(build, directory, [f"{h}_two_tests" for h in names], 2)
        sizes = {}
        with tempfile.TemporaryDirectory() as tmp:
            for harness in names:
                program = built[f"{harness}_two_tests"][0]
                stripped = Path(tmp) / program.name
                subprocess.run(["strip", "-o", str(stripped), str(program)], check=True)
                sizes[harness] = (program.stat().st_size, stripped.stat().st_size)
                results.add("program size", f"two tests ({compiler} {kind})", harness, "size",
                            sizes[harness][0], "bytes")
                results.add("program size", f"two tests ({compiler} {kind}), stripped", harness,
                            "size", sizes[harness][1], "bytes")
        if "doctest" in sizes:
            r = ratio(sizes["ours"][1], sizes["doctest"][1])
            results.goal(f"a stripped two-test {kind} program ({compiler}), size ours/doctest", r,
                         1.0)
            rows.append([f"{compiler} {kind}", fmt(sizes["ours"][0]), fmt(sizes["doctest"][0]),
                         fmt(ratio(sizes["ours"][0], sizes["doctest"][0])), fmt(sizes["ours"][1]),
                         fmt(sizes["doctest"][1]), fmt(r)])
    table("11. A program of two tests of one check (bytes, as built and stripped)",
          ["build", "ours", "doctest", "ratio", "ours stripped", "doctest stripped", "ratio"],
          rows)


def debug_info_bytes(program):
    """The size of a program's .debug_* sections."""
    return sum(size for name, size in section_sizes(program).items()
               if name.startswith(".debug_"))


def section_sizes(program):
    out = subprocess.run(["readelf", "-S", "-W", str(program)], check=True, capture_output=True,
                         text=True).stdout
    sizes = {}
    for line in out.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 6 and fields[0].startswith("[") and fields[1].startswith("."):
            sizes[fields[1]] = int(fields[5], 16)
    return sizes


def relocation_count(program):
    out = subprocess.run(["readelf", "-r", "-W", str(program)], check=True, capture_output=True,
                         text=True).stdout
    return sum(int(line.split(" contains ")[1].split()[0]) for line in out.splitlines()
               if " contains " in line)


# The sections that hold a program's fixed data, relocation records included.
DATA_SECTIONS = (".rodata", ".data.rel.ro", ".data", ".rela.dyn")


def fixed_data(program):
    sizes = section_sizes(program)
    return sum(sizes.get(name, 0) for name in DATA_SECTIONS)


def object_data(program):
    """The fixed data of a program's own translation units, as compiled: every
    .rodata* and .data* section of its object files. Exact, where the linked
    program's sections also hold the alignment padding that the linker puts
    between the parts it joins (up to 32 bytes here and there)."""
    objects = (program.parent / "CMakeFiles" / f"{program.name}.dir").rglob("*.o")
    return sum(size for obj in objects for name, size in section_sizes(obj).items()
               if name.startswith((".rodata", ".data")))


# 7. Generated programs: tests of 10 checks at scale.
SCALE_CHECKS = 10


def generated_sizes(size):
    return [1000] if size == "small" else [1000, 10000]


def write_generated(out, harnesses, size):
    """Writes the generated programs' sources; returns their directory."""
    directory = out / "generated"
    directory.mkdir(parents=True, exist_ok=True)
    wanted = {}
    for harness in ("ours", "doctest"):
        if harness not in harnesses:
            continue
        for checks in (1000, 2000):
            wanted[f"{harness}_relocations_{checks}"] = generate.source(
                harness, checks // SCALE_CHECKS, SCALE_CHECKS, program=True)
        for tests in generated_sizes(size):
            wanted[f"{harness}_tests_{tests}"] = generate.source(harness, tests, SCALE_CHECKS,
                                                                 program=True)
        wanted[f"{harness}_two_tests"] = generate.source(harness, 2, 1, program=True)
    for name, text in wanted.items():
        path = directory / f"{name}.cpp"
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    return directory


def build_generated(build, directory, targets, jobs):
    """Configures `build` with the generated programs and builds `targets`
    one at a time (a large one needs gigabytes)."""
    subprocess.run(["cmake", "-S", str(REPO / "bench"), "-B", str(build),
                    f"-DOPTIONS_BENCH_GENERATED={directory}"], check=True,
                   stdout=subprocess.DEVNULL)
    built = {}
    for target in targets:
        start = time.perf_counter()
        subprocess.run(["cmake", "--build", str(build), "--target", target, "-j", str(jobs)],
                       check=True, stdout=subprocess.DEVNULL)
        built[target] = (build / target, time.perf_counter() - start)
    return built


def bench_relocations(release, directory, harnesses, results):
    names = [h for h in ("ours", "doctest") if h in harnesses]
    targets = [f"{h}_relocations_{c}" for h in names for c in (1000, 2000)]
    built = build_generated(release, directory, targets, 2)
    rows = []
    per_check = {}
    for harness in names:
        small, large = (built[f"{harness}_relocations_{c}"][0] for c in (1000, 2000))
        counts = [relocation_count(small), relocation_count(large)]
        sizes = [fixed_data(small), fixed_data(large)]
        compiled = [object_data(small), object_data(large)]
        relocations = (counts[1] - counts[0]) / 1000
        data = (compiled[1] - compiled[0]) / 1000
        linked = (sizes[1] - sizes[0]) / 1000
        per_check[harness] = (relocations, data)
        results.add("relocations", "per added check", harness, "relocations", relocations,
                    "relocations")
        results.add("relocations", "per added check", harness, "fixed data", data, "bytes")
        results.add("relocations", "per added check", harness, "fixed data, linked", linked,
                    "bytes")
        rows.append([HARNESS_NAMES[harness], *counts, fmt(relocations), *compiled, fmt(data),
                     fmt(linked)])
    results.goal("relocations per added check (ours)", per_check["ours"][0], 0)
    if "doctest" in per_check:
        results.goal("fixed data per check, ours/doctest",
                     ratio(per_check["ours"][1], per_check["doctest"][1]), 1.0)
    table("7. Relocations and fixed data (Release; programs of 1000 and 2000 checks; data = the "
          ".rodata* and .data* sections of their translation units, in bytes; linked = "
          f"{' + '.join(DATA_SECTIONS)} of the programs, padding included)",
          ["harness", "relocs 1000", "relocs 2000", "relocs/check", "data 1000", "data 2000",
           "data/check", "linked/check"], rows)


def bench_scale(debug, release, directory, harnesses, args, results):
    """Returns the Debug program of the smallest size, for the start-up figure."""
    names = [h for h in ("ours", "doctest") if h in harnesses]
    # doctest prints no line for a test that passes; ours does so only at
    # PRINT_ALL, so it runs at PRINT_FAILURES here.
    level = "PRINT_FAILURES"
    env = test_env(level)
    rows = []
    jobs = 1 if args.size == "large" else 2
    for tests in generated_sizes(args.size):
        built = build_generated(release, directory, [f"{h}_tests_{tests}" for h in names], jobs)
        programs = {h: str(built[f"{h}_tests_{tests}"][0]) for h in names}
        # Filters: one that selects one test, against as many filters as there
        # are tests, naming none of them, besides that one.
        one = ["test 7"]
        many = one + [f"absent {i}" for i in range(tests - 1)]
        runs = {(h, "all"): Run([program], env, check=False) for h, program in programs.items()}
        runs[("ours", "one")] = Run([programs["ours"]] + one, env, check=False)
        runs[("ours", "many")] = Run([programs["ours"]] + many, env, check=False)
        if "doctest" in names:
            runs[("doctest", "one")] = Run([programs["doctest"], "--test-case=test 7"], env,
                                           check=False)
        ir = {key: callgrind(run.command, env=env, check=False) for key, run in runs.items()}
        seconds = walls(args.runs, runs)
        nan = float("nan")
        for harness in names:
            results.add("scale", f"{tests} tests", harness, "instructions per test",
                        ir[(harness, "all")] / tests, "Ir")
            # One build, not runs in turns: what the run took, not a figure to compare.
            results.add("scale", f"{tests} tests", harness, "build time, one build",
                        built[f"{harness}_tests_{tests}"][1], "s")
        row_ratio = ratio(ir[("ours", "all")], ir.get(("doctest", "all"), nan))
        # Kept from before: 0.26x doctest's at 10,000 tests; fewer at 1,000.
        results.goal(f"Release run of {tests} tests, Ir per test ours/doctest", row_ratio,
                     0.3 if tests >= 10000 else 1.0, below=tests < 10000)
        rows.append([f"{tests} tests, whole run, per test (ours at {level}, doctest at "
                     f"{PEER_LEVEL})", fmt(ir[("ours", "all")] / tests),
                     fmt(ir.get(("doctest", "all"), nan) / tests), fmt(row_ratio),
                     fmt(seconds[("ours", "all")] / tests * 1e6),
                     fmt(seconds.get(("doctest", "all"), nan) / tests * 1e6)])
        ir_one, ir_many = ir[("ours", "one")], ir[("ours", "many")]
        results.add("scale", f"{tests} filters", "ours", "instructions", ir_many, "Ir")
        results.add("scale", "one filter", "ours", "instructions", ir_one, "Ir")
        results.goal(f"{tests} filters over {tests} tests / one filter (Ir)",
                     ratio(ir_many, ir_one), 2.0)
        doctest_one = ir.get(("doctest", "one"), nan)
        rows.append([f"{tests} tests, one filter, whole run (ours at {level})", fmt(ir_one),
                     fmt(doctest_one),
                     fmt(ratio(ir_one, doctest_one)), fmt(seconds[("ours", "one")] * 1e3),
                     fmt(seconds.get(("doctest", "one"), nan) * 1e3)])
        pairs = tests * (len(many) - 1)
        results.add("scale", f"{tests} filters", "ours", "instructions per added pair",
                    (ir_many - ir_one) / pairs, "Ir")
        rows.append([f"{tests} tests, {tests} filters, whole run at {level} "
                     f"({fmt((ir_many - ir_one) / pairs)} Ir per added filter and test)",
                     fmt(ir_many), "", "", fmt(seconds[("ours", "many")] * 1e3), ""])
    table(f"8. Generated programs of tests of {SCALE_CHECKS} checks (Release; ours at "
          f"{level}, doctest at {PEER_LEVEL}, which prints no line for a passing test; Ir, "
          f"and wall time in us per test or ms per run, median of {args.runs} in turns)",
          ["", "Ir ours", "Ir doctest", "ours/doctest", "time ours", "time doctest"], rows)
    built = build_generated(debug, directory, ["ours_tests_1000"], jobs)
    return built["ours_tests_1000"][0]


def bench_suite_body(directory, args, results):
    """Compile time of one suite body of many tests against the same tests in
    functions of 100, in turns."""
    rows = []
    for tests in generated_sizes(args.size):
        one = directory / f"body_one_{tests}.cpp"
        one.write_text(generate.source("ours", tests, SCALE_CHECKS))
        split = directory / f"body_split_{tests}.cpp"
        split.write_text(generate.source("ours", tests, SCALE_CHECKS, per_function=100))
        measured = compile_in_turns({"one": compile_command(one, "g++"),
                                     "split": compile_command(split, "g++")}, args.body_runs)
        (t_one, m_one), (t_split, m_split) = measured["one"], measured["split"]
        results.add("suite body", f"{tests} tests", "one body", "compile time", t_one, "s")
        results.add("suite body", f"{tests} tests", "functions of 100", "compile time", t_split,
                    "s")
        results.add("suite body", f"{tests} tests", "one body", "peak memory", m_one, "MB")
        results.add("suite body", f"{tests} tests", "functions of 100", "peak memory", m_split,
                    "MB")
        results.goal(f"compile -O0: {tests} tests in one suite body / in functions of 100",
                     ratio(t_one, t_split), 1.1)
        rows.append([f"{tests} tests x {SCALE_CHECKS} checks", fmt(t_one), fmt(t_split),
                     fmt(ratio(t_one, t_split)), fmt(m_one), fmt(m_split)])
    table(f"9. One suite body against functions of 100 tests (g++ -O0 -g; processor seconds, "
          f"median of {args.body_runs} in turns; peak MB)",
          ["", "one body", "functions", "ratio", "MB one body", "MB functions"], rows)


def syntax_only(args):
    """The build check: the generated sources compile, at their smallest for
    the generated programs."""
    harnesses = read_config(args.out / "debug")["harnesses"]
    sources = [source for pair in compile_sources(args.out, harnesses).values() for source in pair]
    directory = args.out / "compile"
    for harness in ("ours", "doctest"):
        if harness in harnesses:
            for name, text in (
                    (f"{harness}_program.cpp", generate.source(harness, 3, 2, program=True)),
                    (f"{harness}_split.cpp",
                     generate.source(harness, 3, 2, per_function=2, program=True))):
                (directory / name).write_text(text)
                sources.append(directory / name)
    for source in sources:
        subprocess.run(compile_command(source, "g++")[:-3] + [str(source), "-fsyntax-only"],
                       check=True)
    for build in find_builds(args.out).values():
        check_option_results(str(build / "option_bench"), args.seed)
    print(f"Benchmarks built; harnesses: {', '.join(harnesses)}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=REPO / "build-bench")
    parser.add_argument("--compilers", default="g++,clang++",
                        help="the compilers whose compile times are measured")
    parser.add_argument("--values", type=int, default=4_000_000)
    parser.add_argument("--callgrind-values", type=int, default=1_000_000)
    parser.add_argument("--seed", type=int, default=20261220)
    parser.add_argument("--checks", type=int, default=10_000_000)
    parser.add_argument("--callgrind-checks", type=int, default=1_000_000)
    parser.add_argument("--frame-repeats", type=int, default=20_000)
    parser.add_argument("--frame-depth", type=int, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--option-runs", type=int, default=7)
    parser.add_argument("--failing-checks", type=int, default=10_000)
    parser.add_argument("--compile-runs", type=int, default=5)
    parser.add_argument("--program-runs", type=int, default=20)
    parser.add_argument("--raises", type=int, default=200)
    parser.add_argument("--body-runs", type=int, default=5)
    parser.add_argument("--size", choices=["small", "large"], default="small",
                        help="small: generated programs of 1000 tests; large: also 10000 (the "
                        "10000-test programs need minutes and gigabytes to compile)")
    parser.add_argument("--only", default="1,2,3,4,5,6,7,8,9,10,11")
    parser.add_argument("--syntax-only", action="store_true",
                        help="only check that the compile benchmark's sources compile")
    args = parser.parse_args()

    if args.syntax_only:
        return syntax_only(args)

    builds = find_builds(args.out)
    debug, release = builds[("GCC", "Debug")], builds[("GCC", "Release")]
    debug_builds = builds_of_type(builds, "Debug")
    results = Results()
    only = set(args.only.split(","))
    harnesses = read_config(debug)["harnesses"]
    print(f"Benchmarks of {datetime.date.today()}; instructions (callgrind) first, wall time "
          "second; builds: " + ", ".join(f"{c} {k}" for c, k in builds))
    if "1" in only:
        for _, build in builds_of_type(builds, "Release"):
            bench_option(build, args, results)
    if "2" in only:
        bench_checks(builds, args, results)
    if "3" in only:
        bench_compile(args.out, harnesses, args, results)
    if "4" in only:
        bench_frame_chain(debug_builds, args, results)
    if "5" in only:
        bench_program(debug_builds, args, results)
    generated = write_generated(args.out, harnesses, args.size)
    generated_debug = None
    if "7" in only:
        bench_relocations(release, generated, harnesses, results)
    if "8" in only:
        generated_debug = bench_scale(debug, release, generated, harnesses, args, results)
    if "6" in only:
        if generated_debug is None:
            generated_debug = build_generated(debug, generated, ["ours_tests_1000"],
                                              2)["ours_tests_1000"][0]
        bench_startup(debug, generated_debug, args, results)
    if "9" in only:
        bench_suite_body(generated, args, results)
    if "10" in only:
        bench_throws(builds, args, results)
    if "11" in only:
        bench_program_size(builds, generated, harnesses, results)
    results.print_goals()

    # A row whose unit is "x" is the ratio of the variant to `ratio_to`.
    fields = ["benchmark", "case", "variant", "metric", "value", "unit", "ratio_to"]
    with open(args.out / "results.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=fields)
        writer.writeheader()
        for row in results.rows:
            writer.writerow(row)
        for goal in results.goals:
            writer.writerow({"benchmark": "goal", "case": goal["goal"], "variant": goal["met"],
                             "metric": goal["limit"], "value": goal["value"], "unit": "",
                             "ratio_to": ""})
    (args.out / "results.json").write_text(
        json.dumps({"figures": results.rows, "goals": results.goals}, indent=1) + "\n")
    print(f"\nWritten: {args.out / 'results.csv'} and {args.out / 'results.json'}")


if __name__ == "__main__":
    sys.exit(main())
