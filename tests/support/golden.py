#!/usr/bin/env python3
"""Golden runs: a program run with given arguments and environment, its
standard output, standard error and exit status compared byte for byte with
expected files.

A case is `<name>.json` beside `<name>.stdout` and `<name>.stderr` (a missing
file expects nothing):

  {"program": "options", "args": ["some"], "env": {"ZUTTEST_COLOR": "always"},
   "tty": false, "status": 0, "sources": ["tests/fixtures/checks.cpp"]}

`program` is relative to the build directory. The environment starts empty
but for PATH, so the host's settings never leak into a run. With `tty` the
program's standard output is a pseudo-terminal; with `"stdout": "full"` it is
/dev/full, and with `"stdout": "closed"` descriptor 1 is closed before the
program starts (both return empty standard output). Arguments and
environment values may be bytes, for text that is not UTF-8. In expected
files `{{name}}` stands for the line number of the line marked `// @name` in
one of the `sources`, or for a line that `"lines"` finds by its text, so
that an edit above a check does not break its case.

A build that records call traces (a GCC debug build) runs with `--frames`:
it compares with `<name>.frames.stdout` or `<name>.frames.stderr` where such a
file exists, since traces show there. A case with "frames": true or false runs
only in builds that do or do not record them (the CMake file decides).

A build with another compiler than GCC runs with `--any-column`: it counts
the column of a check's position differently, so columns are not compared.

An optimised build runs with `--trace-names`: its traces come from the
unwinder, where inlining folds routines away, so it compares with the
".frames." files but, in each block of trace lines, only that the block is
there, starts with the same outermost routine and shows the routines it
shares with the expected block in their order; the other lines byte for byte.

  golden.py BUILD_DIR CASE.json [--frames] [--any-column] [--trace-names] [--update]
"""

import json
import os
import pathlib
import pty
import re
import select
import subprocess
import sys
import tty

import target

ROOT = pathlib.Path(__file__).resolve().parents[2]
TIMEOUT = 60


def found_lines(found):
    """Maps each name of a case's "lines" to (source, line number): the line
    of the n-th occurrence of a text, for sources that carry no markers, such
    as the library's headers: {"get": ["optional/options.hpp", "text", n]}."""
    lines = {}
    for name, (source, text, occurrence) in found.items():
        numbers = [number for number, line in
                   enumerate((ROOT / source).read_text(encoding="utf-8").splitlines(), start=1)
                   if text in line]
        lines[name] = (source, str(numbers[occurrence - 1]))
    return lines


def markers(sources, found=None):
    """Maps each marker name to (source, line number)."""
    lines = found_lines(found or {})
    for source in sources:
        text = (ROOT / source).read_text(encoding="utf-8")
        for number, line in enumerate(text.splitlines(), start=1):
            for name in re.findall(r"// @([\w-]+)", line):
                lines[name] = (source, str(number))
    return lines


def unexpand(actual, lines):
    """Writes marked positions "source(line, " (checks) and "source(line)"
    (trace lines) back as "source({{name}}, " and "source({{name}})"."""
    for name, (source, number) in lines.items():
        for after in (", ", ")"):
            actual = actual.replace(f"{source}({number}{after}".encode(),
                                    f"{source}({{{{{name}}}}}{after}".encode())
    return actual


def expand(expected, lines):
    def line_of(match):
        name = match.group(1).decode()
        if name not in lines:
            sys.exit(f"unknown marker {name}")
        return lines[name][1].encode()

    return re.sub(rb"\{\{([\w-]+)\}\}", line_of, expected)


def run_on_pty(command, env, stdin):
    master, slave = pty.openpty()
    tty.setraw(slave)  # no translation of line breaks
    process = subprocess.Popen(command, env=env, stdin=stdin, stdout=slave,
                               stderr=subprocess.PIPE)
    os.close(slave)
    chunks = []
    while True:
        ready, _, _ = select.select([master], [], [], TIMEOUT)
        if not ready:
            process.kill()
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal closes when the program exits
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(master)
    stderr = process.stderr.read()
    process.stderr.close()
    return b"".join(chunks), stderr, process.wait(TIMEOUT)


def run(case, build_dir):
    command = target.command(build_dir, pathlib.Path(build_dir) / case["program"],
                             *case.get("args", []))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update(case.get("env", {}))
    env = {k.encode() if isinstance(k, str) else k:
           v.encode("utf-8", "surrogateescape") if isinstance(v, str) else v
           for k, v in env.items()}
    if case.get("tty"):
        return run_on_pty(command, env, subprocess.DEVNULL)
    if case.get("stdout") == "full":
        with open("/dev/full", "wb") as full:
            done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=full,
                                  stderr=subprocess.PIPE, timeout=TIMEOUT)
        return b"", done.stderr, done.returncode
    if case.get("stdout") == "closed":
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=TIMEOUT, preexec_fn=lambda: os.close(1))
        return b"", done.stderr, done.returncode
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=TIMEOUT)
    return done.stdout, done.stderr, done.returncode


def without_columns(text):
    """Positions "file(line, column)" with the column left out: compilers
    other than GCC count the column of a check differently."""
    return re.sub(rb"(\(\d+, )\d+\)", rb"\1*)", text)


TRACE_LINE = re.compile(rb"^[\w./+-]+\.(?:cpp|hpp|h)(?:\(\d+\))? +(.+)$")


def routine_of(line):
    """The routine name of a trace line: from byte 25, or after the one space
    that follows a longer location."""
    location = line.split(b" ", 1)[0]
    return line[25:] if len(location) < 25 else line[len(location) + 1:]


def trace_names_differ(expected, actual):
    """Compares as `--trace-names` says; returns what differs, or None."""
    want, got = expected.split(b"\n"), actual.split(b"\n")
    at = 0
    i = 0
    while i < len(want):
        if not TRACE_LINE.match(want[i]):
            if at >= len(got) or got[at] != want[i]:
                return f"line {at + 1}: expected {want[i]!r}"
            at, i = at + 1, i + 1
            continue
        block = []
        while i < len(want) and TRACE_LINE.match(want[i]):
            block.append(routine_of(want[i]))
            i += 1
        end = want[i] if i < len(want) else None
        shown = []
        while at < len(got) and got[at] != end:
            shown.append(routine_of(got[at]))
            at += 1
        if not shown or shown[0] != block[0]:
            return f"trace before line {at + 1}: {shown[:1]!r}, expected {block[0]!r} outermost"
        shared = [name for name in shown if name in block]
        if shared != [name for name in block if name in shown]:
            return f"trace before line {at + 1}: routines {shown!r} out of order"
    return None if at == len(got) else f"line {at + 1}: unexpected {got[at]!r}"


def main():
    build_dir, case_path = sys.argv[1], pathlib.Path(sys.argv[2])
    update = "--update" in sys.argv[3:]
    any_column = "--any-column" in sys.argv[3:]
    trace_names = "--trace-names" in sys.argv[3:]
    frames = "--frames" in sys.argv[3:] or trace_names
    case = json.loads(case_path.read_text(encoding="utf-8"))
    stdout, stderr, status = run(case, build_dir)
    lines = markers(case.get("sources", []), case.get("lines"))
    failed = False
    for stream, actual in (("stdout", stdout), ("stderr", stderr)):
        path = case_path.with_suffix("." + stream)
        variant = case_path.with_suffix(".frames." + stream)
        if frames and variant.exists():
            path = variant
        if update:
            if actual:
                path.write_bytes(unexpand(actual, lines))
            elif path.exists():
                path.unlink()
            continue
        expected = expand(path.read_bytes(), lines) if path.exists() else b""
        if any_column:
            expected, actual = without_columns(expected), without_columns(actual)
        if trace_names:
            difference = trace_names_differ(expected, actual)
            if difference:
                failed = True
                print(f"{stream} differs from {path.name}: {difference}")
                print("--- actual\n" + actual.decode(errors="backslashreplace"))
        elif actual != expected:
            failed = True
            print(f"{stream} differs from {path.name}")
            print("--- expected\n" + expected.decode(errors="backslashreplace"))
            print("--- actual\n" + actual.decode(errors="backslashreplace"))
    if not update and status != case.get("status", 0):
        failed = True
        print(f"exit status {status}, expected {case.get('status', 0)}")
    if update:
        print(f"updated {case_path.stem}; exit status {status}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
