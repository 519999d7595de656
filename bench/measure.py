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
import datetime
import json
import os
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


def callgrind(command, toggle=None, env=None):
    """Instructions executed by `command`, or by the function `toggle` alone."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "callgrind.out"
        args = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
        if toggle:
            args.append(f"--toggle-collect={toggle}")
        subprocess.run(args + command, check=True, env=env, stdout=subprocess.DEVNULL,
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


def wall(command, runs, env=None):
    """Median wall time of `command` in seconds."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def inner_wall(command, runs):
    """Median of the wall times in ns that `command` reports on stderr."""
    times = []
    for _ in range(runs):
        out = subprocess.run(command, check=True, capture_output=True, text=True)
        times.append(int(out.stderr.split()[0]))
    return statistics.median(times)


class Results:
    def __init__(self):
        self.rows = []
        self.goals = []

    def add(self, bench, case, variant, metric, value, unit, base=None, ratio=None):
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
# goal compares with, and the goal.
OPTION_ROWS = [
    ("build and query", "oursBuild", "stdBuild", "rawBuild", "std", 1.0),
    ("map, filter, flatMap (std chained)", "oursChain", "stdChain", "rawChain", "std", 1.1),
    ("map, filter, flatMap (std with ifs)", "oursChain", "stdIfChain", "rawChain", None, None),
    ("`==` and `get` with a default", "oursEqual", "stdEqual", "rawEqual", "std", 1.0),
    ("`some` + `get` of a pointer", "oursPointer", "stdPointer", "rawPointer", "raw", 1.1),
    ("pointer chain (std chained)", "oursPointerChain", "stdPointerChain", "rawPointerChain",
     "std", 1.1),
    ("quoted text of a string, per byte", "oursQuote", None, "rawQuote", "raw", 1.0),
]


def bench_option(build, args, results):
    program = str(build / "option_bench")
    n, seed = args.values, args.seed
    ir, ns = {}, {}

    def measure(name):
        if name and name not in ir:
            ir[name] = callgrind([program, name, str(n), str(seed)], toggle=name) / n
            ns[name] = inner_wall([program, name, str(n), str(seed)], args.runs) / n
        return (ir[name], ns[name]) if name else (None, None)

    rows = []
    for label, ours, std, raw, peer, limit in OPTION_ROWS:
        figures = {"ours": measure(ours), "std": measure(std), "raw": measure(raw)}
        row = [label]
        for variant in ("ours", "std", "raw"):
            value = figures[variant][0]
            row.append("" if value is None else fmt(value))
            if value is not None:
                results.add("option", label, variant, "instructions per element", value, "Ir")
                results.add("option", label, variant, "wall time per element",
                            figures[variant][1], "ns")
        for other in ("std", "raw"):
            value = figures[other][0]
            r = None if value is None else ratio(figures["ours"][0], value)
            row.append("" if r is None else fmt(r))
            if r is not None:
                results.add("option", label, "ours", "instructions per element", r, "x", other,
                            True)
        for other in ("std", "raw"):
            value = figures[other][1]
            row.append("" if value is None else fmt(ratio(figures["ours"][1], value)))
        if peer:
            results.goal(f"Option: {label}, Ir ours/{peer}",
                         ratio(figures["ours"][0], figures[peer][0]), limit)
        rows.append(row)
    table(f"1. Option at run time (Release, {read_config(build)['compiler']}, {n} values): "
          "instructions and wall time per element",
          ["workload", "Ir ours", "Ir std", "Ir raw", "ours/std", "ours/raw", "ns ours/std",
           "ns ours/raw"], rows)

    sizes = subprocess.run([program, "sizes"], check=True, capture_output=True,
                           text=True).stdout.split()
    rows = []
    for line in sizes:
        name, ours, std = line.split(",")
        results.add("option size", name, "ours", "size", int(ours), "bytes")
        results.add("option size", name, "std", "size", int(std), "bytes")
        results.add("option size", name, "ours", "size", ratio(int(ours), int(std)), "x", "std",
                    True)
        rows.append([name, ours, std, fmt(ratio(int(ours), int(std)))])
    table("   Sizes in bytes (the last row is a raw pointer)",
          ["type", "Option", "std::optional", "ratio"], rows)


# 2. A passing check.
HARNESS_NAMES = {"ours": "ours CHECK", "doctest": "doctest CHECK", "catch2": "Catch2 CHECK",
                 "gtest": "GoogleTest EXPECT_EQ"}


def bench_checks(builds, args, results):
    rows = []
    for build in builds:
        config = read_config(build)
        kind = config["build_type"]
        figures = {}
        for harness in config["harnesses"]:
            program = [str(build / f"check_{harness}")]
            # The difference between a long and a short run leaves out start-up and
            # the end of the run, which some harnesses make differently for a test
            # without checks.
            few = 1000
            env = dict(os.environ, ZUTTEST_NO_COLOR="1")
            env_few = dict(env, BENCH_CHECKS=str(few))
            env_n = dict(env, BENCH_CHECKS=str(args.callgrind_checks))
            per_check = (callgrind(program, env=env_n) - callgrind(program, env=env_few)) / \
                (args.callgrind_checks - few)
            allocations = (heap_allocations(program, dict(env, BENCH_CHECKS=str(2 * few))) -
                           heap_allocations(program, env_few))
            env_w = dict(env, BENCH_CHECKS=str(args.checks))
            ns = (wall(program, args.runs, env_w) - wall(program, args.runs, env_few)) / \
                (args.checks - few) * 1e9
            figures[harness] = (per_check, allocations / 1000, ns)
            results.add("passing check", kind, harness, "instructions per check", per_check, "Ir")
            results.add("passing check", kind, harness, "allocations per check",
                        allocations / 1000, "allocs")
            results.add("passing check", kind, harness, "wall time per check", ns, "ns")
        ours = figures.get("ours")
        for harness, (per_check, allocations, ns) in figures.items():
            r_ir = ratio(ours[0], per_check) if ours else float("nan")
            r_ns = ratio(ours[2], ns) if ours else float("nan")
            if harness != "ours":
                results.add("passing check", kind, "ours", "instructions per check", r_ir, "x",
                            harness, True)
                results.add("passing check", kind, "ours", "wall time per check", r_ns, "x",
                            harness, True)
                results.goal(f"a passing check, {kind}, Ir ours/{HARNESS_NAMES[harness]}", r_ir,
                             1.0, below=True)
            else:
                results.goal(f"a passing check, {kind}, allocations (ours)", allocations, 0)
            rows.append([kind, HARNESS_NAMES[harness], fmt(per_check),
                         "" if harness == "ours" else fmt(r_ir), fmt(allocations), fmt(ns),
                         "" if harness == "ours" else fmt(r_ns)])
    table(f"2. A passing check (instructions from {args.callgrind_checks} checks, wall time from "
          f"{args.checks}; a run of 1000 checks subtracted; allocations per check from 2000 - "
          "1000)",
          ["build", "harness", "Ir/check", "ours/peer", "allocs/check", "ns/check", "ours/peer"],
          rows)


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
    """Wall time in seconds and peak resident size in MB of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise subprocess.CalledProcessError(child.returncode, command)
    return time.perf_counter() - start, usage.ru_maxrss / 1024


def bench_compile(out, harnesses, args, results):
    sources = compile_sources(out, harnesses)
    commands = {}
    for harness, (one, many) in sources.items():
        commands[(harness, 0)] = compile_command(one, args.cxx)
        commands[(harness, 1)] = compile_command(many, args.cxx)
    measured = compile_in_turns(commands, args.compile_runs)
    figures = {}
    for harness in sources:
        t_one, t_many = measured[(harness, 0)][0], measured[(harness, 1)][0]
        figures[harness] = (t_one, t_many, t_many - t_one)
        results.add("compile", "header and one check", harness, "compile time", t_one, "s")
        results.add("compile", "1000 checks", harness, "compile time", t_many, "s")
        results.add("compile", "1000 checks minus one", harness, "compile time", t_many - t_one,
                    "s")
    ours = figures.get("ours")
    rows = []
    for harness, values in figures.items():
        r = [ratio(ours[i], values[i]) if ours else float("nan") for i in range(3)]
        if harness != "ours" and ours:
            for case, i in (("header and one check", 0), ("1000 checks", 1),
                            ("1000 checks minus one", 2)):
                results.add("compile", case, "ours", "compile time", r[i], "x", harness, True)
            if harness == "doctest":
                results.goal("compile -O0: header and one check, ours/doctest", r[0], 1.5)
                results.goal("compile -O0: TU of 1000 checks, ours/doctest", r[1], 0.9)
            else:
                results.goal(f"compile -O0: TU of 1000 checks, ours/{HARNESS_NAMES[harness]}",
                             r[1], 1.0, below=True)
        cells = [""] * 3 if harness == "ours" else [fmt(x) for x in r]
        rows.append([HARNESS_NAMES[harness], fmt(values[0]), cells[0], fmt(values[1]), cells[1],
                     fmt(values[2]), cells[2]])
    table(f"3. Compile time ({args.cxx} -O0 -g, seconds, median of {args.compile_runs} in turns; "
          f"{TESTS} tests x {CHECKS} checks)",
          ["harness", "header + 1 check", "ours/peer", "TU 1000 checks", "ours/peer",
           "the checks alone", "ours/peer"], rows)


# 4. The frame chain.
def bench_frame_chain(build, args, results):
    config = read_config(build)
    on, off = str(build / "frame_chain_on"), str(build / "frame_chain_off")
    command = [str(args.frame_repeats), str(args.frame_depth)]
    out = subprocess.run([off] + command, check=True, capture_output=True, text=True).stdout
    calls = int(out.split()[1])
    ir_on = callgrind([on] + command, toggle="frameWorkload")
    ir_off = callgrind([off] + command, toggle="frameWorkload")
    t_on = inner_wall([on] + command, args.runs)
    t_off = inner_wall([off] + command, args.runs)
    symbols = subprocess.run(["nm", on], check=True, capture_output=True, text=True).stdout
    hooks = any(line.split()[-2:] == ["T", "__cyg_profile_func_enter"]
                for line in symbols.splitlines() if len(line.split()) >= 2)
    per_call = (ir_on - ir_off) / calls
    results.add("frame chain", "calls", "on", "instructions", ir_on, "Ir")
    results.add("frame chain", "calls", "off", "instructions", ir_off, "Ir")
    results.add("frame chain", "calls", "on", "instructions per call", ir_on / calls, "Ir")
    results.add("frame chain", "calls", "off", "instructions per call", ir_off / calls, "Ir")
    results.add("frame chain", "calls", "on", "added instructions per call", per_call, "Ir")
    results.add("frame chain", "calls", "on", "instructions", ratio(ir_on, ir_off), "x", "off",
                True)
    results.add("frame chain", "calls", "on", "wall time", ratio(t_on, t_off), "x", "off", True)
    results.add("frame chain", "calls", "on", "hooks from the runtime", int(hooks), "bool")
    results.goal("the frame chain's added Ir per call (31.9 before)", per_call, 31.9)
    table(f"4. The frame chain (Debug, {calls} calls; frame chain "
          f"{'built' if config['frame_chain'] == 'ON' else 'NOT built'}; hooks "
          f"{'from the runtime' if hooks else 'NOT from the runtime (C library no-ops)'})",
          ["", "Ir/call on", "Ir/call off", "added Ir/call", "on/off Ir", "on/off wall"],
          [["calls", fmt(ir_on / calls), fmt(ir_off / calls), fmt(per_call),
            fmt(ratio(ir_on, ir_off)), fmt(ratio(t_on, t_off))]])


# 5. The program.
def bench_program(build, args, results):
    config = read_config(build)
    program, noop = config["program"], str(build / "noop")
    env = dict(os.environ, ZUTTEST_NO_COLOR="1")
    status = subprocess.run([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    ir_program = callgrind_status([program], env)
    ir_noop = callgrind([noop], env=env)
    t_program = wall_status([program], args.program_runs, env)
    t_noop = wall([noop], args.program_runs, env)
    results.add("program", "whole run", "options", "instructions", ir_program, "Ir")
    results.add("program", "whole run", "noop", "instructions", ir_noop, "Ir")
    results.add("program", "whole run", "options", "instructions", ratio(ir_program, ir_noop),
                "x", "noop", True)
    results.add("program", "whole run", "options", "wall time", t_program, "s")
    results.add("program", "whole run", "noop", "wall time", t_noop, "s")
    results.add("program", "whole run", "options", "wall time", ratio(t_program, t_noop), "x",
                "noop", True)
    results.goal("the self-check program's whole run (Debug), wall time / no-op",
                 ratio(t_program, t_noop), 3.0)
    table(f"5. The self-check program (Debug, exit status {status}) against a process that does "
          "nothing",
          ["", "Ir options", "Ir nothing", "ratio", "ms options", "ms nothing", "ratio"],
          [["whole run", ir_program, ir_noop, fmt(ratio(ir_program, ir_noop)),
            fmt(t_program * 1e3), fmt(t_noop * 1e3), fmt(ratio(t_program, t_noop))]])


# 6. Traces: start-up, a raise, against the same in Release or a no-op.
def bench_traces(debug, release, generated_debug, args, results):
    env = dict(os.environ, ZUTTEST_NO_COLOR="1")
    program, noop = read_config(debug)["program"], str(debug / "noop")
    rows = []
    # A test program that selects no test, against a program that does nothing.
    start_ir = callgrind_status([program, "nosuch"], env)
    noop_ir = callgrind([noop], env=env)
    start_wall = wall_status([program, "nosuch"], args.program_runs, env)
    noop_wall = wall([noop], args.program_runs, env)
    results.add("traces", "start-up", "options nosuch", "instructions", start_ir, "Ir")
    results.add("traces", "start-up", "options nosuch", "wall time", start_wall, "s")
    results.add("traces", "start-up", "options nosuch", "wall time",
                ratio(start_wall, noop_wall), "x", "noop", True)
    results.goal("start-up of a Debug test program selecting no test, wall time / no-op",
                 ratio(start_wall, noop_wall), 2.0)
    rows.append(["start-up, no test selected (Debug)", fmt(start_ir), fmt(noop_ir),
                 fmt(ratio(start_ir, noop_ir)), fmt(start_wall * 1e3), fmt(noop_wall * 1e3),
                 fmt(ratio(start_wall, noop_wall))])
    # The share of that which loading the C++ library takes: the same against
    # a program that does nothing but use it.
    cxx = str(debug / "noop_cxx")
    cxx_ir = callgrind([cxx], env=env)
    cxx_wall = wall([cxx], args.program_runs, env)
    results.add("traces", "start-up", "options nosuch", "wall time", ratio(start_wall, cxx_wall),
                "x", "noop_cxx", True)
    results.add("traces", "start-up", "noop_cxx", "wall time", ratio(cxx_wall, noop_wall), "x",
                "noop", True)
    rows.append(["  a program that only uses the C++ library / no-op", fmt(cxx_ir), fmt(noop_ir),
                 fmt(ratio(cxx_ir, noop_ir)), fmt(cxx_wall * 1e3), fmt(noop_wall * 1e3),
                 fmt(ratio(cxx_wall, noop_wall))])
    rows.append(["  start-up, no test selected / that program", fmt(start_ir), fmt(cxx_ir),
                 fmt(ratio(start_ir, cxx_ir)), fmt(start_wall * 1e3), fmt(cxx_wall * 1e3),
                 fmt(ratio(start_wall, cxx_wall))])
    # The same program with and without its debug information: what start-up
    # costs per byte of it.
    if generated_debug:
        with tempfile.TemporaryDirectory() as tmp:
            stripped = Path(tmp) / generated_debug.name
            subprocess.run(["objcopy", "--strip-debug", str(generated_debug), str(stripped)],
                           check=True)
            full_ir = callgrind_status([str(generated_debug), "nosuch"], env)
            bare_ir = callgrind_status([str(stripped), "nosuch"], env)
            full_wall = wall_status([str(generated_debug), "nosuch"], args.program_runs, env)
            bare_wall = wall_status([str(stripped), "nosuch"], args.program_runs, env)
        megabytes = debug_info_bytes(generated_debug) / 1e6
        results.add("traces", "start-up with debug information", generated_debug.name,
                    "instructions", full_ir, "Ir")
        results.add("traces", "start-up with debug information", generated_debug.name,
                    "instructions", ratio(full_ir, bare_ir), "x", "stripped", True)
        results.goal(f"start-up with {megabytes:.1f} MB of debug information / stripped (Ir)",
                     ratio(full_ir, bare_ir), 1.1)
        rows.append([f"the same, {generated_debug.name}: {megabytes:.1f} MB debug information / "
                     "stripped", fmt(full_ir), fmt(bare_ir), fmt(ratio(full_ir, bare_ir)),
                     fmt(full_wall * 1e3), fmt(bare_wall * 1e3), fmt(ratio(full_wall, bare_wall))])
    # One raise at depth 20, caught: the difference of two counts.
    few, many = args.raises, 2 * args.raises
    per_raise = {}
    for build in (debug, release):
        command = [str(build / "raise_depth")]
        per_raise[build.name] = (
            (callgrind(command + [str(many)]) - callgrind(command + [str(few)])) / (many - few),
            (wall(command + [str(many)], args.runs) - wall(command + [str(few)], args.runs)) /
            (many - few))
        results.add("traces", "raise at depth 20", build.name, "instructions per raise",
                    per_raise[build.name][0], "Ir")
    ir_ratio = ratio(per_raise["debug"][0], per_raise["release"][0])
    results.add("traces", "raise at depth 20", "debug", "instructions per raise", ir_ratio, "x",
                "release", True)
    results.goal("a raise at depth 20, Debug / Release (Ir)", ir_ratio, 2.0)
    rows.append(["a raise at depth 20, Debug / Release", fmt(per_raise["debug"][0]),
                 fmt(per_raise["release"][0]), fmt(ir_ratio), fmt(per_raise["debug"][1] * 1e6),
                 fmt(per_raise["release"][1] * 1e6),
                 fmt(ratio(per_raise["debug"][1], per_raise["release"][1]))])
    table("6. Traces (Ir and ms; the raise in Ir and us per raise)",
          ["", "Ir", "Ir baseline", "ratio", "time", "time baseline", "ratio"], rows)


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
    env = dict(os.environ, ZUTTEST_NO_COLOR="1", ZUTTEST_OUTPUT_LVL="PRINT_FAILURES")
    rows = []
    jobs = 1 if args.size == "large" else 2
    for tests in generated_sizes(args.size):
        built = build_generated(release, directory, [f"{h}_tests_{tests}" for h in names], jobs)
        programs = {h: built[f"{h}_tests_{tests}"][0] for h in names}
        per_test = {}
        for harness, program in programs.items():
            ir = callgrind_status([str(program)], env)
            seconds = wall_status([str(program)], args.runs, env)
            per_test[harness] = (ir / tests, seconds / tests)
            results.add("scale", f"{tests} tests", harness, "instructions per test", ir / tests,
                        "Ir")
            results.add("scale", f"{tests} tests", harness, "build time",
                        built[f"{harness}_tests_{tests}"][1], "s")
        row_ratio = ratio(per_test["ours"][0], per_test["doctest"][0]) if "doctest" in names \
            else float("nan")
        # Kept from before: 0.26x doctest's at 10,000 tests; fewer at 1,000.
        results.goal(f"Release run of {tests} tests, Ir per test ours/doctest", row_ratio,
                     0.3 if tests >= 10000 else 1.0, below=tests < 10000)
        rows.append([f"{tests} tests, whole run, per test", fmt(per_test["ours"][0]),
                     fmt(per_test.get("doctest", (float("nan"),))[0]), fmt(row_ratio),
                     fmt(per_test["ours"][1] * 1e6),
                     fmt(per_test.get("doctest", (0, float("nan")))[1] * 1e6)])
        # Filters: one that selects one test, against as many filters as there
        # are tests, naming none of them, besides that one.
        one = ["test 7"]
        many = one + [f"absent {i}" for i in range(tests - 1)]
        ours = str(programs["ours"])
        ir_one = callgrind_status([ours] + one, env)
        ir_many = callgrind_status([ours] + many, env)
        results.add("scale", f"{tests} filters", "ours", "instructions", ir_many, "Ir")
        results.add("scale", "one filter", "ours", "instructions", ir_one, "Ir")
        results.goal(f"{tests} filters over {tests} tests / one filter (Ir)",
                     ratio(ir_many, ir_one), 2.0)
        doctest_one = (callgrind_status([str(programs["doctest"]), "--test-case=test 7"], env)
                       if "doctest" in names else float("nan"))
        rows.append([f"{tests} tests, one filter, whole run", fmt(ir_one), fmt(doctest_one),
                     fmt(ratio(ir_one, doctest_one)),
                     fmt(wall_status([ours] + one, args.runs, env) * 1e3),
                     fmt(wall_status([str(programs["doctest"]), "--test-case=test 7"], args.runs,
                                     env) * 1e3 if "doctest" in names else float("nan"))])
        pairs = tests * (len(many) - 1)
        results.add("scale", f"{tests} filters", "ours", "instructions per added pair",
                    (ir_many - ir_one) / pairs, "Ir")
        rows.append([f"{tests} tests, {tests} filters, whole run "
                     f"({fmt((ir_many - ir_one) / pairs)} Ir per added filter and test)",
                     fmt(ir_many), "", "", fmt(wall_status([ours] + many, args.runs, env) * 1e3),
                     ""])
    table(f"8. Generated programs of tests of {SCALE_CHECKS} checks (Release; Ir, and wall time "
          "in us per test or ms per run)",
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
        runs = 1 if tests > 1000 else args.body_runs
        measured = compile_in_turns({"one": compile_command(one, args.cxx),
                                     "split": compile_command(split, args.cxx)}, runs)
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
    table(f"9. One suite body against functions of 100 tests ({args.cxx} -O0 -g; seconds, "
          "median in turns; peak MB)",
          ["", "one body", "functions", "ratio", "MB one body", "MB functions"], rows)


def callgrind_status(command, env):
    # The program's exit status tells whether its tests passed; it is reported,
    # not required.
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "callgrind.out"
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for line in out.read_text().splitlines():
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError(f"no instruction count for {command}")


def wall_status(command, runs, env):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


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
        subprocess.run(compile_command(source, args.cxx)[:-3] + [str(source), "-fsyntax-only"],
                       check=True)
    print(f"Benchmarks built; harnesses: {', '.join(harnesses)}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=REPO / "build-bench")
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--values", type=int, default=4_000_000)
    parser.add_argument("--seed", type=int, default=20261220)
    parser.add_argument("--checks", type=int, default=10_000_000)
    parser.add_argument("--callgrind-checks", type=int, default=1_000_000)
    parser.add_argument("--frame-repeats", type=int, default=20_000)
    parser.add_argument("--frame-depth", type=int, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--compile-runs", type=int, default=5)
    parser.add_argument("--program-runs", type=int, default=20)
    parser.add_argument("--raises", type=int, default=200)
    parser.add_argument("--body-runs", type=int, default=1)
    parser.add_argument("--size", choices=["small", "large"], default="small",
                        help="small: generated programs of 1000 tests; large: also 10000 (the "
                        "10000-test programs need minutes and gigabytes to compile)")
    parser.add_argument("--only", default="1,2,3,4,5,6,7,8,9")
    parser.add_argument("--syntax-only", action="store_true",
                        help="only check that the compile benchmark's sources compile")
    args = parser.parse_args()

    if args.syntax_only:
        return syntax_only(args)

    debug, release = args.out / "debug", args.out / "release"
    results = Results()
    only = set(args.only.split(","))
    harnesses = read_config(debug)["harnesses"]
    print(f"Benchmarks of {datetime.date.today()}; instructions (callgrind) first, wall time "
          "second")
    if "1" in only:
        bench_option(release, args, results)
    if "2" in only:
        bench_checks([debug, release], args, results)
    if "3" in only:
        bench_compile(args.out, harnesses, args, results)
    if "4" in only:
        bench_frame_chain(debug, args, results)
    if "5" in only:
        bench_program(debug, args, results)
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
        bench_traces(debug, release, generated_debug, args, results)
    if "9" in only:
        bench_suite_body(generated, args, results)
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
