#!/usr/bin/env python3
"""Runs the five benchmarks and prints their figures and ratios.

Instruction counts come from valgrind's callgrind and are the primary figure:
they repeat exactly from run to run. Wall times (median of several runs) are
secondary. The figures are also written to <out>/results.csv and
<out>/results.json.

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

    def add(self, bench, case, variant, metric, value, unit, base=None, ratio=None):
        self.rows.append({"benchmark": bench, "case": case, "variant": variant,
                          "metric": metric, "value": value, "unit": unit,
                          "ratio_to": base or ""})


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


# 1. Option at run time.
def bench_option(build, args, results):
    program = str(build / "option_bench")
    n, seed = args.values, args.seed
    rows = []
    for workload in ("Build", "Chain", "Equal"):
        ir = {}
        ns = {}
        for variant in ("ours", "std", "raw"):
            name = variant + workload
            ir[variant] = callgrind([program, name, str(n), str(seed)], toggle=name) / n
            times = []
            for _ in range(args.runs):
                out = subprocess.run([program, name, str(n), str(seed)], check=True,
                                     capture_output=True, text=True)
                times.append(int(out.stderr.split()[0]))
            ns[variant] = statistics.median(times) / n
            results.add("option", workload, variant, "instructions per element", ir[variant],
                        "Ir")
            results.add("option", workload, variant, "wall time per element", ns[variant], "ns")
        for peer in ("std", "raw"):
            results.add("option", workload, "ours", "instructions per element",
                        ratio(ir["ours"], ir[peer]), "x", peer, True)
            results.add("option", workload, "ours", "wall time per element",
                        ratio(ns["ours"], ns[peer]), "x", peer, True)
        rows.append([workload, fmt(ir["ours"]), fmt(ir["std"]), fmt(ir["raw"]),
                     fmt(ratio(ir["ours"], ir["std"])), fmt(ratio(ir["ours"], ir["raw"])),
                     fmt(ns["ours"]), fmt(ns["std"]), fmt(ns["raw"]),
                     fmt(ratio(ns["ours"], ns["std"])), fmt(ratio(ns["ours"], ns["raw"]))])
    table(f"1. Option at run time (Release, {n} values): instructions and ns per element",
          ["workload", "Ir ours", "Ir std", "Ir raw", "ours/std", "ours/raw",
           "ns ours", "ns std", "ns raw", "ours/std", "ours/raw"], rows)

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
            rows.append([kind, HARNESS_NAMES[harness], fmt(per_check),
                         "" if harness == "ours" else fmt(r_ir), fmt(allocations), fmt(ns),
                         "" if harness == "ours" else fmt(r_ns)])
    table(f"2. A passing check (instructions from {args.callgrind_checks} checks, wall time from "
          f"{args.checks}; a run of 1000 checks subtracted; allocations per check from 2000 - "
          "1000)",
          ["build", "harness", "Ir/check", "ours/peer", "allocs/check", "ns/check", "ours/peer"],
          rows)


# 3. Compile time.
TESTS, CHECKS = 50, 20


def generated_source(harness, with_checks):
    head = {
        "ours": '#include <cstdint>\n\n#include "harness/unittest.hpp"\n',
        "doctest": "#include <doctest/doctest.h>\n\n#include <cstdint>\n",
        "catch2": "#include <catch2/catch.hpp>\n#include <cstdint>\n",
        "gtest": "#include <gtest/gtest.h>\n\n#include <cstdint>\n",
    }[harness]
    if not with_checks:
        return head
    lines = [head, "volatile std::int64_t source = 1;\n"]
    if harness == "ours":
        lines.append("void runGenerated() {\n  unittest::runSuite(\"generated\", [] {\n")
    for t in range(TESTS):
        if harness == "ours":
            lines.append(f'    unittest::runTest("test {t}", [] {{\n')
        elif harness == "gtest":
            lines.append(f"TEST(Generated, Test{t}) {{\n")
        else:
            lines.append(f'TEST_CASE("test {t}") {{\n')
        lines.append("  const std::int64_t x = source;\n")
        for c in range(CHECKS):
            k = t * CHECKS + c
            if harness == "gtest":
                lines.append(f"  EXPECT_EQ(x + {k}, {k} + x);\n")
            else:
                lines.append(f"  CHECK(x + {k} == {k} + x);\n")
        lines.append("    });\n" if harness == "ours" else "}\n")
    if harness == "ours":
        lines.append("  });\n}\n")
    return "".join(lines)


def compile_sources(out, harnesses):
    """Writes the generated translation units; returns {harness: (header, checks)}."""
    directory = out / "compile"
    directory.mkdir(parents=True, exist_ok=True)
    sources = {}
    for harness in harnesses:
        pair = []
        for with_checks in (False, True):
            path = directory / f"{harness}_{'checks' if with_checks else 'header'}.cpp"
            path.write_text(generated_source(harness, with_checks))
            pair.append(path)
        sources[harness] = tuple(pair)
    return sources


def compile_command(source, compiler):
    # The same debug flags for every harness.
    return [compiler, "-std=c++20", "-O0", "-g", "-Wall", "-Wextra", "-Wpedantic",
            f"-I{REPO}", "-c", str(source), "-o", os.devnull]


def bench_compile(out, harnesses, args, results):
    sources = compile_sources(out, harnesses)
    figures = {}
    for harness, (header, checks) in sources.items():
        t_header = wall(compile_command(header, args.cxx), args.compile_runs)
        t_checks = wall(compile_command(checks, args.cxx), args.compile_runs)
        figures[harness] = (t_header, t_checks, t_checks - t_header)
        results.add("compile", "header alone", harness, "compile time", t_header, "s")
        results.add("compile", "1000 checks", harness, "compile time", t_checks, "s")
        results.add("compile", "1000 checks minus header", harness, "compile time",
                    t_checks - t_header, "s")
    ours = figures.get("ours")
    rows = []
    for harness, (t_header, t_checks, t_delta) in figures.items():
        r = ["", "", ""] if harness == "ours" or not ours else [
            fmt(ratio(ours[0], t_header)), fmt(ratio(ours[1], t_checks)),
            fmt(ratio(ours[2], t_delta))]
        if harness != "ours" and ours:
            for case, i in (("header alone", 0), ("1000 checks", 1),
                            ("1000 checks minus header", 2)):
                results.add("compile", case, "ours", "compile time",
                            ratio(ours[i], figures[harness][i]), "x", harness, True)
        rows.append([HARNESS_NAMES[harness], fmt(t_header), r[0], fmt(t_checks), r[1],
                     fmt(t_delta), r[2]])
    table(f"3. Compile time ({args.cxx} -O0 -g, seconds, median of {args.compile_runs}; "
          f"{TESTS} tests x {CHECKS} checks)",
          ["harness", "header", "ours/peer", "TU 1000 checks", "ours/peer", "checks only",
           "ours/peer"], rows)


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
    table(f"5. The self-check program (Debug, exit status {status}) against a process that does "
          "nothing",
          ["", "Ir options", "Ir nothing", "ratio", "ms options", "ms nothing", "ratio"],
          [["whole run", ir_program, ir_noop, fmt(ratio(ir_program, ir_noop)),
            fmt(t_program * 1e3), fmt(t_noop * 1e3), fmt(ratio(t_program, t_noop))]])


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=REPO / "build-bench")
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--values", type=int, default=4_000_000)
    parser.add_argument("--seed", type=int, default=20261220)
    parser.add_argument("--checks", type=int, default=10_000_000)
    parser.add_argument("--callgrind-checks", type=int, default=10_000_000)
    parser.add_argument("--frame-repeats", type=int, default=20_000)
    parser.add_argument("--frame-depth", type=int, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--compile-runs", type=int, default=5)
    parser.add_argument("--program-runs", type=int, default=20)
    parser.add_argument("--only", default="1,2,3,4,5")
    parser.add_argument("--syntax-only", action="store_true",
                        help="only check that the compile benchmark's sources compile")
    args = parser.parse_args()

    if args.syntax_only:
        harnesses = read_config(args.out / "debug")["harnesses"]
        for harness, pair in compile_sources(args.out, harnesses).items():
            for source in pair:
                subprocess.run(compile_command(source, args.cxx)[:-3] + [str(source),
                               "-fsyntax-only"], check=True)
        print(f"Benchmarks built; harnesses: {', '.join(harnesses)}")
        return 0

    debug, release = args.out / "debug", args.out / "release"
    results = Results()
    only = set(args.only.split(","))
    print(f"Benchmarks of {datetime.date.today()}; instructions (callgrind) first, wall time "
          "second")
    if "1" in only:
        bench_option(release, args, results)
    if "2" in only:
        bench_checks([debug, release], args, results)
    if "3" in only:
        bench_compile(args.out, read_config(debug)["harnesses"], args, results)
    if "4" in only:
        bench_frame_chain(debug, args, results)
    if "5" in only:
        bench_program(debug, args, results)

    # A row whose unit is "x" is the ratio of the variant to `ratio_to`.
    fields = ["benchmark", "case", "variant", "metric", "value", "unit", "ratio_to"]
    with open(args.out / "results.csv", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=fields)
        writer.writeheader()
        for row in results.rows:
            writer.writerow(row)
    (args.out / "results.json").write_text(json.dumps(results.rows, indent=1) + "\n")
    print(f"\nWritten: {args.out / 'results.csv'} and {args.out / 'results.json'}")


if __name__ == "__main__":
    sys.exit(main())
