#!/usr/bin/env python3
"""The trace matrix: a user's test program (program/) built in many ways,
each of its traces compared frame by frame with gdb's backtrace at the same
point. gdb is the judge of every routine, file and line.

Each cell is a build (compiler, configuration, flags, and a step after the
build such as stripping). Each case runs one test of the program: a raise of
the library, a foreign exception, a signal, the same in a shared library
and in a module loaded with dlopen, and a signal with standard input
closed. A case's trace is read from the program's report; gdb runs the same
test, stops at the throw or the signal and lists the stack, from which the
frames that a trace never shows are left out: the runtime's and the
harness's own and those outside main. One gdb session answers all the cases
of a program, and cells whose libraries compile alike build one after
another in one folder, each relinking only what its own flags change.

In a few cells the naming is also asked for every instruction address of
the program (naming_oracle.py), each answer checked whole against
addr2line -i's.

Faults known and not yet mended are listed in KNOWN with what is wrong;
each is run and printed, and one that passes fails the run, so that the
list only shrinks. Those that come and go with the code's layout are in
LAYOUT_DEPENDENT, where a pass is no fault.

  matrix.py SOURCE_DIR [--full] [--jobs N] [--cells NAME,...] [--keep DIR]
"""

import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
TIMEOUT = 120

# name: (compiler, configuration, compile flags, link flags, after-build step,
# flags of the user's code alone)
BASE_CELLS = {
    f"{compiler}-{config}": (compiler, config, "", "", None, "")
    for compiler in ("gcc", "clang")
    for config in ("Debug", "Release", "RelWithDebInfo")
}
VARIANTS = {
    "split-dwarf": ("-gsplit-dwarf", "", None),
    "lto": ("-flto", "-flto", None),
    "no-pie": ("-fno-pie", "-no-pie", None),
    "static-libstdc++": ("", "-static-libstdc++ -static-libgcc", None),
    "stripped": ("", "", "strip"),
    "no-frame-pointer": ("-fomit-frame-pointer", "", None),
    "Og": ("-Og", "", None),
    "O1": ("-O1", "", None),
    # The user's code alone with link-time optimisation, as when it links an
    # installed package built without: full LTO, with lld and with gold.
    "lld-lto": ("", "-fuse-ld=lld", None, "-flto=full"),
    "gold-lto": ("", "-fuse-ld=gold", None, "-flto=full"),
    "dwarf-4": ("-gdwarf-4", "", None),
    "sanitized": ("-fsanitize=address,undefined -fno-sanitize-recover=undefined",
                  "-fsanitize=address,undefined", None),
}
# Flags of the user's own code alone (the program and its libraries), by
# variant: the fourth field where there is one.
def program_flags(variant_fields):
    return variant_fields[3] if len(variant_fields) > 3 else ""

# The default run: every compiler and configuration, and each variant once,
# where users meet it most.
DEFAULT_VARIANTS = {
    "gcc-Debug-split-dwarf": "split-dwarf",
    "clang-Release-lto": "lto",
    "gcc-Debug-no-pie": "no-pie",
    "clang-Debug-static-libstdc++": "static-libstdc++",
    "gcc-Release-stripped": "stripped",
    "clang-Debug-stripped": "stripped",
    "gcc-Debug-no-frame-pointer": "no-frame-pointer",
    "clang-Debug-Og": "Og",
    "clang-Release-lld-lto": "lld-lto",
    "clang-Debug-sanitized": "sanitized",
    "gcc-RelWithDebInfo-dwarf-4": "dwarf-4",
}

# case: (test name, stops at, standard input closed)
CASES = {
    "raise": ("raise", "throw", False),
    "foreign": ("foreign", "throw", False),
    "signal": ("signal", "signal", False),
    "shared-raise": ("shared-raise", "throw", False),
    "shared-signal": ("shared-signal", "signal", False),
    "module-throw": ("module-throw", "throw", False),
    "module-signal": ("module-signal", "signal", False),
    "stdin-closed": ("signal", "signal", True),
    "stack-arguments": ("stack-arguments", "throw", False),
    "alloca": ("alloca", "throw", False),
    "null-function": ("null-function", "signal", False),
    "closed-module": ("closed-module", "signal", False),
    "qsort": ("qsort", "throw", False),
    "coroutine": ("coroutine", "signal", False),
    "static-library": ("static-library", "throw", False),
}

# Faults not yet mended: (cells, cases, what is wrong), the first two as
# patterns of names.
DEBUG = r"(gcc|clang)-Debug.*"
# A stripped cell compares no inlined frames, and GCC with LTO places the call
# in Option::get as gdb does: the first two do not hold there.
KNOWN = [
    (r"gcc-RelWithDebInfo(?!-stripped|-lto).*", "raise|stack-arguments|alloca",
     "gdb puts the call in Option::get at basic_string.tcc(238); "
     "addr2line -i, as the trace, at options.hpp(192)"),
    (r"gcc-Debug-(Og|O1)", ".*", "gdb gives a caller the line of the last statement row before "
     "its call, an inlined constructor's (condition_text.hpp, new_allocator.h); addr2line -i, as "
     "the trace, the call's own line"),
    (r"clang-RelWithDebInfo.*", "null-function", "Clang gives the call into no code, inlined, a "
     "line-0 row: the trace shows line 0 there, gdb the harness's frames.hpp(73)"),
    (r"(?!gcc-Debug-(Og|O1)|.*-stripped).*", "qsort", "the C library's frames: gdb reads its separate debug "
     "files (msort.c, inlined routines), which a trace never reads"),
    (r"(gcc|clang)-Debug.*-stripped", "static-library", "stripped: nothing tells the frames of a "
     "static library built without the instrumentation from the harness's, which a trace leaves "
     "out"),
    (r"clang-Debug-sanitized", "foreign|shared-raise|module-throw|static-library", "the address sanitizer's "
     "own wrapper of the C++ runtime's throw is linked ahead of the runtime's: a thrown object of "
     "a foreign type has no trace"),
    (r"gcc-(Release|RelWithDebInfo)-stripped", "raise|stack-arguments",
     "stripped: the harness's frame that the test body is inlined into shows as module and "
     "offset; without names nothing tells it from the program's own"),
]


# Differences that come and go as the code around them moves (what the
# compilers inline, where the reader's rows fall): a pass is a pass, a
# difference is known.
LAYOUT_DEPENDENT = [
    (r"gcc-RelWithDebInfo(?!-stripped).*", "signal|stdin-closed|coroutine", "gdb leaves out the "
     "routines inlined at the faulting instruction; addr2line -i shows them, as the trace does"),
]


def all_cells(full):
    cells = dict(BASE_CELLS)
    if full:
        for base, (compiler, config, *_) in BASE_CELLS.items():
            for variant, fields in VARIANTS.items():
                if variant.endswith("lto") and variant != "lto" and compiler != "clang":
                    continue  # full LTO is Clang's
                cells[f"{base}-{variant}"] = cell_of(compiler, config, fields)
    else:
        for name, variant in DEFAULT_VARIANTS.items():
            compiler, config = name.split("-")[:2]
            cells[name] = cell_of(compiler, config, VARIANTS[variant])
    return cells


def cell_of(compiler, config, fields):
    cflags, ldflags, step = fields[:3]
    return (compiler, config, cflags, ldflags, step, program_flags(fields))


def build_cell(source, work, folder, name, cell, jobs):
    """Builds a cell in `folder`, where an earlier cell of the same library
    build may have built: then only what the flags change is rebuilt."""
    compiler, config, cflags, ldflags, step, own_flags = cell
    build = work / folder
    cxx = {"gcc": os.environ.get("OPTIONS_GXX", "g++"),
           "clang": os.environ.get("OPTIONS_CLANGXX", "clang++")}[compiler]
    configure = ["cmake", "-S", str(HERE / "program"), "-B", str(build), "-G", "Ninja",
                 f"-DCMAKE_CXX_COMPILER={cxx}", f"-DCMAKE_BUILD_TYPE={config}",
                 f"-DOPTIONS_SOURCE_DIR={source}", f"-DCMAKE_CXX_FLAGS={cflags}",
                 f"-DCMAKE_EXE_LINKER_FLAGS={ldflags}", f"-DCMAKE_SHARED_LINKER_FLAGS={ldflags}",
                 f"-DCMAKE_MODULE_LINKER_FLAGS={ldflags}", f"-DTRACES_OWN_FLAGS={own_flags}"]
    if gcc_lto(name, compiler):
        configure += ["-DCMAKE_AR=gcc-ar", "-DCMAKE_RANLIB=gcc-ranlib"]
    log = work / f"{name}.log"
    with open(log, "w") as out:
        # The naming oracle only where it runs.
        targets = ["traces", "traces_module"] + (["naming_oracle"] if name in ORACLE_CELLS else [])
        for command in (configure, ["cmake", "--build", str(build), "-j", str(jobs),
                                    "--target", *targets]):
            if subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                return None, log.read_text()
    return build, ""


def gcc_lto(name, compiler):
    return "lto" in name and compiler == "gcc"


def library_key(name, cell):
    """What the libraries' objects are built from (the compiler, the
    configuration and the flags of every compile): cells alike in these
    share one build folder, one after another, and rebuild only their own
    code and links."""
    compiler, config, cflags = cell[:3]
    return compiler, config, cflags, gcc_lto(name, compiler)


def program_key(cell):
    """What the programs are built from: cells alike in this (differing in
    the step after the build alone) share the programs and gdb's stacks."""
    return cell[:4] + cell[5:]


def strip_copies(build):
    """The program runs stripped, from a folder of its own; gdb reads the
    build's copies, with their symbols."""
    (build / "stripped").mkdir(exist_ok=True)
    for module in ("traces", "libtraces_shared.so", "traces_module.so"):
        subprocess.run(["strip", "--strip-all", "-o", str(build / "stripped" / module),
                        str(build / module)], check=True)


# ---- our side: the trace in the program's report


TRACE_LINE = re.compile(r"^(?P<file>\S+?)(?:\((?P<line>\d+)\))? +(?P<name>\S.*)$")


def run_ours(folder, test, stdin_closed):
    command = ["./traces", test]
    if stdin_closed:
        command = ["bash", "-c", 'exec "$@" 0<&-', "-", *command]
    # The libraries beside the program come first (a stripped copy's).
    done = subprocess.run(command, cwd=folder, capture_output=True, timeout=TIMEOUT,
                          stdin=subprocess.DEVNULL,
                          env={"PATH": os.environ["PATH"], "LD_LIBRARY_PATH": str(folder)})
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def trace_lines(stdout, stderr):
    """The trace's lines, outermost first: the fatal report's on standard
    error, else the failure's in the console report."""
    lines = stderr.splitlines()
    if "Traceback (most recent call last)" in lines:
        start = lines.index("Traceback (most recent call last)") + 1
        end = next((i for i in range(start, len(lines))
                    if re.match(r"^(SIG[A-Z]+:|Error:)", lines[i])), len(lines))
        return lines[start:end]
    lines = stdout.splitlines()
    start = next((i + 1 for i, line in enumerate(lines) if line.startswith("[Suite]")), len(lines))
    end = next((i for i in range(start, len(lines)) if not lines[i]), len(lines))
    return lines[start:end]


def parse_trace(lines):
    frames = []
    for line in lines:
        found = TRACE_LINE.match(line)
        if not found:
            frames.append(("?", 0, line))
            continue
        frames.append((found["file"], int(found["line"] or 0), found["name"]))
    return frames


# ---- gdb's side


def run_gdb(build, program, plan):
    """gdb's stacks for each (test, stop) of `plan`, from one session that
    reads the program's debug information once: a dict keyed by the pair,
    each a list of frames or None, and gdb's output."""
    plan = sorted(set(plan))
    cases_file = build / "gdb-cases.json"
    frames_file = build / "gdb-frames.json"
    cases_file.write_text(json.dumps(plan))
    frames_file.unlink(missing_ok=True)
    command = ["gdb", "-nx", "-batch", "-iex", "set auto-load off",
               "-iex", "set debuginfod enabled off", "-ex", "set startup-with-shell off",
               "-ex", f"python CASES_FILE = {str(cases_file)!r}",
               "-ex", f"python FRAMES_FILE = {str(frames_file)!r}",
               "-ex", f"source {HERE / 'gdb_frames.py'}", "--args", program]
    try:
        done = subprocess.run(command, cwd=build, capture_output=True,
                              timeout=TIMEOUT * len(plan), stdin=subprocess.DEVNULL,
                              env={"PATH": os.environ["PATH"]})
        output = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired as expired:
        output = f"gdb timed out: {expired}"
    answers = json.loads(frames_file.read_text()) if frames_file.exists() else {}
    stacks = {}
    for test, stop in plan:
        found = answers.get(f"{test} {stop}", {})
        stacks[test, stop] = found.get("frames")
        if "error" in found:
            output += f"\n{test} ({stop}): {found['error']}"
    return stacks, output


def skip_balanced(text, i, opening, closing):
    depth = 0
    while i < len(text):
        depth += {opening: 1, closing: -1}.get(text[i], 0)
        i += 1
        if depth == 0:
            break
    return i


QUALIFIERS = re.compile(r"^(?: const| volatile| &&| &)+")


def normalise_name(name):
    """A demangled name as traces show it: lambdas as {lambda}, no
    parameter lists, no qualifiers, no return type."""
    name = re.sub(r"\{lambda\((?:[^()]|\([^()]*\))*\)#\d+\}|\$_\d+", "{lambda}", name)
    # A routine's cold part or clone is the routine.
    name = re.sub(r"( \[clone [^]]*\])+$|\.cold$|\[cold\]$", "", name)
    out, i, angle = [], 0, 0
    while i < len(name):
        if name.startswith("(anonymous namespace)", i):
            out.append("(anonymous namespace)")
            i += len("(anonymous namespace)")
            continue
        c = name[i]
        if c == "(" and angle == 0 and not "".join(out).endswith("operator"):
            i = skip_balanced(name, i, "(", ")")
            i += len(QUALIFIERS.match(name[i:]).group(0)) if QUALIFIERS.match(name[i:]) else 0
            continue
        angle += {"<": 1, ">": -1}.get(c, 0) if not "".join(out).endswith("operator") else 0
        out.append(c)
        i += 1
    name = "".join(out).replace("{lambda}::operator()", "{lambda}")
    # A return type stands before the name, outside any brackets.
    depth, last = 0, 0
    for i, c in enumerate(name):
        depth += {"<": 1, ">": -1, "(": 1, ")": -1}.get(c, 0)
        if c == " " and depth == 0:
            last = i + 1
    return name[last:]


HIDDEN = re.compile(r"^(runtime::|unittest::|__cxa_throw$|__cxa_rethrow$)")


def expected_frames(frames, build, source):
    """gdb's frames that a trace shows, outermost first, with the names,
    files and lines the trace must print."""
    main = next((i for i, f in enumerate(frames) if normalise_name(f["name"]) == "main"),
                len(frames) - 1)
    shown = []
    # A call into no code: the trace starts at its caller, which the report's
    # signal message follows.
    if frames and frames[0].get("no_code"):
        frames = frames[1:]
        main -= 1
    for frame in frames[:main + 1]:
        name = normalise_name(frame["name"])
        if HIDDEN.match(name):
            continue
        shown.append(dict(frame, name=name, file=relative_file(frame["file"], build, source)))
    shown.reverse()
    if shown and shown[0]["name"] == "main":
        shown[0]["name"] = "traces"
    return shown


def relative_file(path, build, source):
    if not path:
        return ""
    path = pathlib.Path(os.path.normpath(path))
    if path.is_absolute():
        for root, prefix in ((HERE / "program", ""), (source, "options/"), (build, "")):
            if path.is_relative_to(root):
                return prefix + str(path.relative_to(root))
    return str(path)


def module_name(frame, program):
    return pathlib.Path(frame["module"]).name if frame["module"] else program


def frame_matches(ours, expected, program, stripped):
    file, line, name = ours
    if stripped and not expected["inline"]:
        # Module and offset, but the top-level body, which bears the
        # program's name.
        # A library keeps its dynamic symbols.
        shown = program if expected["name"] == program else r"0x[0-9a-f]+"
        return file == module_name(expected, program) and (
            re.fullmatch(shown, name) is not None or (bool(expected["module"]) and
                                                      name == expected["name"]))
    if expected["file"]:
        if (file, line) != (expected["file"], expected["line"]):
            return False
    elif file != module_name(expected, program) or line != 0:
        return False
    elif not expected["name"]:
        return re.fullmatch(r"0x[0-9a-f]+", name) is not None
    # gdb names an inlined lambda by its operator alone; a trace names it
    # whole.
    if expected["inline"] and expected["name"] == "operator()":
        return name.endswith("{lambda}")
    return name == expected["name"]


def describe(frame):
    location = frame["file"] + (f"({frame['line']})" if frame["line"] else "")
    return f"{location} {frame['name']}{' [inlined]' if frame['inline'] else ''}"


def compare(ours, expected, stripped):
    if stripped:
        expected = [f for f in expected if not f["inline"]]
    lines = []
    ok = len(ours) == len(expected)
    for i in range(max(len(ours), len(expected))):
        mine = ours[i] if i < len(ours) else None
        theirs = expected[i] if i < len(expected) else None
        good = mine is not None and theirs is not None and frame_matches(
            mine, theirs, "traces", stripped)
        ok = ok and good
        shown = f"{mine[0]}({mine[1]}) {mine[2]}" if mine else "(none)"
        lines.append(f"  {'  ' if good else '!='} ours: {shown:60} gdb: "
                     f"{describe(theirs) if theirs else '(none)'}")
    return ok, "\n".join(lines)


def run_group(source, work, cells):
    """The cells of one library build, in their order, each built in the
    group's folder and its cases run before the next cell relinks: a dict
    of (cell, case) to whether the trace agrees with gdb and the
    comparison, and the builds that failed with their logs."""
    folder = next(iter(cells))
    results, failures, built, stacks, gdb_output = {}, {}, None, None, ""
    for name, cell in cells.items():
        if built != program_key(cell):
            build, log = build_cell(source, work, folder, name, cell, 2)
            if build is None:
                failures[name] = log
                built = None
                continue
            built = program_key(cell)
            stacks, gdb_output = run_gdb(build, "./traces",
                                         [(test, stop) for test, stop, _ in CASES.values()])
        step = cell[4]
        if step == "strip":
            strip_copies(build)
        for case in CASES:
            results[name, case] = run_case(build, source, step, case, stacks, gdb_output)
        if name in ORACLE_CELLS:
            results[name, "naming-oracle"] = run_oracle(build)
    return results, failures


def groups_of(cells):
    """The cells by library build, each group's first the one that builds
    its folder; those alike in their programs next to each other."""
    groups = {}
    for name, cell in cells.items():
        groups.setdefault(library_key(name, cell), {})[name] = cell
    ordered = []
    for group in groups.values():
        names = sorted(group, key=lambda name: (group[name][3], group[name][5],
                                                group[name][4] is not None, name))
        ordered.append({name: group[name] for name in names})
    # The longest groups first, so that none starts last.
    return sorted(ordered, key=len, reverse=True)


def run_case(build, source, step, case, stacks, gdb_output):
    test, stop, stdin_closed = CASES[case]
    stripped = step == "strip"
    status, stdout, stderr = run_ours(build / "stripped" if stripped else build, test,
                                      stdin_closed)
    frames = stacks[test, stop]
    if frames is None:
        return False, f"  gdb did not stop:\n{gdb_output}"
    if status != 1:
        return False, f"  exit status {status}, expected 1\n{stdout}{stderr}"
    ours = parse_trace(trace_lines(stdout, stderr))
    if any(inside(file, (build, source, HERE)) for file, _, _ in ours):
        return False, "  absolute path in the trace\n" + "\n".join(trace_lines(stdout, stderr))
    return compare(ours, expected_frames(frames, build.resolve(), source), stripped)


# The cells whose program's every address the naming is asked for and
# addr2line judges (naming_oracle.py): each compiler with and without
# optimisation, DWARF 5, and GCC's DWARF 4.
ORACLE_CELLS = {"gcc-Debug", "clang-Debug", "gcc-RelWithDebInfo", "clang-RelWithDebInfo",
                "gcc-RelWithDebInfo-dwarf-4", "clang-Debug-dwarf-4"}


def run_oracle(build):
    done = subprocess.run([sys.executable, str(HERE / "naming_oracle.py"),
                           str(build / "naming_oracle"), str(build / "traces")],
                          capture_output=True, text=True, timeout=TIMEOUT * 5)
    return done.returncode == 0, done.stdout + done.stderr


def inside(file, roots):
    """Whether `file` is an absolute path into one of `roots`, which a
    trace shows relative."""
    path = pathlib.Path(file)
    return path.is_absolute() and any(path.is_relative_to(root) for root in roots)


def case_order(case):
    return list(CASES).index(case) if case in CASES else len(CASES)


def known_fault(cell, case, faults=KNOWN):
    return next((reason for cells, cases, reason in faults
                 if re.fullmatch(cells, cell) and re.fullmatch(cases, case)), None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source", type=pathlib.Path)
    parser.add_argument("--full", action="store_true", help="every variant of every build")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--cells", help="only these cells, by name, comma-separated")
    parser.add_argument("--keep", type=pathlib.Path, help="build here and keep the builds")
    args = parser.parse_args()
    source = args.source.resolve()
    cells = all_cells(args.full)
    if args.cells:
        cells = {name: cells[name] for name in args.cells.split(",")}
    work = args.keep or pathlib.Path(tempfile.mkdtemp(prefix="traces-"))
    work.mkdir(parents=True, exist_ok=True)
    failed = passed = known_count = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            runs = [pool.submit(run_group, source, work, group) for group in groups_of(cells)]
            results = {}
            for future in runs:
                group_results, build_failures = future.result()
                results.update(group_results)
                for name, log in build_failures.items():
                    print(f"FAIL {name}: the build failed\n{log}")
                    failed += 1
            for name, case in sorted(results, key=lambda key: (list(cells).index(key[0]),
                                                                case_order(key[1]))):
                ok, report = results[name, case]
                known = known_fault(name, case)
                may_differ = known_fault(name, case, LAYOUT_DEPENDENT)
                if ok and known:
                    print(f"FAIL {name} {case}: passes, but is listed as known ({known})")
                    failed += 1
                elif ok:
                    print(f"pass {name} {case}")
                    passed += 1
                elif known or may_differ:
                    print(f"known {name} {case}: {known or may_differ}\n{report}")
                    known_count += 1
                else:
                    print(f"FAIL {name} {case}\n{report}")
                    failed += 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} traces agree with gdb, {known_count} differ as known, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
